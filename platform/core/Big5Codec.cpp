#include "core/Big5Codec.h"

#include "core/Exception.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace kovrin {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Standard Big5: symbols, frequent and less frequent hanzi. The ETEN extensions and later
// additions (the euro sign among them) are refused by BIG_5 databases, so they are not encoded.
bool isStandardBig5(quint16 code)
{
    return (code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E) ||
           (code >= 0xC940 && code <= 0xF9D5);
}

bool isTrailByte(uchar b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// Both directions, built once from the system's converter: a lookup per character is far
// cheaper than a converter call per value when a hundred thousand rows are decoded.
struct Tables
{
    std::vector<char16_t> toUnicode = std::vector<char16_t>(0x10000, kReplacement); // by Big5 code
    std::vector<quint16> fromUnicode = std::vector<quint16>(0x10000, 0);            // 0: no code

    Tables()
    {
        iconv_t cd = iconv_open("UTF-16LE", "BIG5");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            const int error = errno;
            throw Exception(QStringLiteral("Cannot convert Big5 text: the system's character set "
                                           "converter (iconv) has no BIG5 (%1)")
                                .arg(QString::fromLocal8Bit(std::strerror(error))));
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (!isTrailByte(uchar(trail)))
                    continue;
                char in[2] = {char(lead), char(trail)};
                char16_t out[2] = {};
                char* inPtr = in;
                char* outPtr = reinterpret_cast<char*>(out);
                size_t inLeft = 2;
                size_t outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 2)
                    continue; // no code, or one that decodes to more than one UTF-16 unit
                const quint16 code = quint16(lead << 8 | trail);
                toUnicode[code] = out[0];
                if (isStandardBig5(code) && fromUnicode[out[0]] == 0)
                    fromUnicode[out[0]] = code;
            }
        }
        iconv_close(cd);
    }
};

// A failed build throws out of the initialisation, which the next use then tries again.
const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

void Big5Codec::requireConverter()
{
    tables();
}

QString Big5Codec::decode(QByteArrayView bytes)
{
    const Tables& t = tables();
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    qsizetype n = 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const uchar b = *p++;
        if (b < 0x80) {
            out[n++] = b;
        } else if (isLeadByte(b) && p < end && isTrailByte(*p)) {
            out[n++] = t.toUnicode[quint16(b << 8 | *p++)];
        } else {
            out[n++] = kReplacement;
        }
    }
    result.truncate(n);
    return result;
}

std::optional<QByteArray> Big5Codec::encode(QStringView text)
{
    const Tables& t = tables();
    QByteArray result;
    result.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            result.append(char(u));
            continue;
        }
        const quint16 code = t.fromUnicode[u];
        if (code == 0)
            return std::nullopt;
        result.append(char(code >> 8));
        result.append(char(code & 0xFF));
    }
    return result;
}

QString Big5Codec::firstUnencodable(QStringView text)
{
    const Tables& t = tables();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80 && t.fromUnicode[u] == 0) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            return text.mid(i, pair ? 2 : 1).toString();
        }
    }
    return {};
}

qsizetype Big5Codec::wholeCharPrefix(QByteArrayView bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes.size();
    qsizetype i = 0;
    while (i < maxBytes) {
        const qsizetype width = isLeadByte(uchar(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return i;
}

qsizetype Big5Codec::fittingLength(QStringView text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype width = text[i].unicode() < 0x80 ? 1 : 2;
        if (bytes + width > maxBytes)
            return i;
        bytes += width;
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ++i; // a character outside the basic plane: both halves go or stay together
    }
    return text.size();
}

} // namespace kovrin
