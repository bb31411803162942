#include "quorrel/engine/PdfUnicodeMap.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace quorrel {

namespace {

/// Radicals of the CJK Radicals Supplement that common CJK fonts draw with an ideograph's glyph.
constexpr char16_t supplementRadicals[][2] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8B, 0x353E},
    {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A},
    {0x2E94, 0x5F51}, {0x2E95, 0x5F50}, {0x2E96, 0x5FC4}, {0x2E98, 0x624C}, {0x2E99, 0x6535},
    {0x2E9B, 0x65E1}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35},
    {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD}, {0x2EAB, 0x7F52},
    {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52},
    {0x2EB3, 0x34C1}, {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279},
    {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2},
    {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6},
    {0x2ECE, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
    {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963},
    {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F},
    {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589},
    {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99},
    {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F},
};

struct Edit
{
    qsizetype position;
    qsizetype length;
    QByteArray replacement;
};

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

/// The glyph-to-text entries of a ToUnicode CMap, or nothing when it is not in the form we know.
std::optional<std::map<uint, QByteArray>> parseMap(const QByteArray& cmap)
{
    std::map<uint, QByteArray> entries; // glyph -> UTF-16BE hex digits
    qsizetype pos = 0;
    auto token = [&](QByteArray* text) -> char {
        while (pos < cmap.size() && QChar::isSpace(uchar(cmap[pos])))
            ++pos;
        if (pos >= cmap.size())
            return 0;
        const char c = cmap[pos];
        if (c == '<') {
            const qsizetype end = cmap.indexOf('>', pos);
            if (end < 0)
                return 0;
            *text = cmap.mid(pos + 1, end - pos - 1);
            pos = end + 1;
            return '<';
        }
        if (c == '[' || c == ']') {
            ++pos;
            return c;
        }
        const qsizetype start = pos;
        while (pos < cmap.size() && !QChar::isSpace(uchar(cmap[pos])) && cmap[pos] != '<' && cmap[pos] != '[')
            ++pos;
        *text = cmap.mid(start, pos - start);
        return 'w';
    };
    bool ok = true;
    QByteArray text;
    for (;;) {
        const char kind = token(&text);
        if (kind == 0)
            break;
        if (kind != 'w')
            continue;
        if (text == "beginbfchar") {
            QByteArray glyph, value;
            while (token(&glyph) == '<') {
                if (token(&value) != '<')
                    return std::nullopt;
                entries[glyph.toUInt(&ok, 16)] = value;
                if (!ok)
                    return std::nullopt;
            }
            if (glyph != "endbfchar")
                return std::nullopt;
        } else if (text == "beginbfrange") {
            QByteArray low, high, value;
            while (token(&low) == '<') {
                if (token(&high) != '<')
                    return std::nullopt;
                const uint from = low.toUInt(&ok, 16);
                const uint to = ok ? high.toUInt(&ok, 16) : 0;
                if (!ok || to < from || to - from > 0xFFFF)
                    return std::nullopt;
                const char next = token(&value);
                if (next == '<') {
                    const uint start = value.toUInt(&ok, 16);
                    if (!ok || value.size() > 4)
                        return std::nullopt;
                    for (uint g = from; g <= to; ++g)
                        entries[g] = hex4(start + (g - from));
                } else if (next == '[') {
                    uint g = from;
                    while (token(&value) == '<')
                        entries[g++] = value;
                } else {
                    return std::nullopt;
                }
            }
            if (low != "endbfrange")
                return std::nullopt;
        }
    }
    return entries;
}

/// The CMap with its entries corrected, or nothing when none needed it.
std::optional<QByteArray> correctedMap(const QByteArray& cmap)
{
    auto entries = parseMap(cmap);
    const qsizetype bodyStart = cmap.indexOf("endcodespacerange");
    const qsizetype bodyEnd = cmap.indexOf("endcmap");
    if (!entries || bodyStart < 0 || bodyEnd < bodyStart)
        return std::nullopt;
    bool changed = false;
    for (auto& [glyph, value] : *entries) {
        if (value.size() != 4)
            continue;
        bool ok = false;
        const uint code = value.toUInt(&ok, 16);
        if (!ok)
            continue;
        uint fixed = PdfUnicodeMap::ideograph(code);
        if (code >= 0x09 && code <= 0x0D)
            fixed = 0x20; // the blank shares its glyph with the tab
        if (fixed != code) {
            value = hex4(fixed);
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    QByteArray body = "endcodespacerange\n";
    auto it = entries->begin();
    while (it != entries->end()) {
        QByteArray block;
        int n = 0;
        for (; it != entries->end() && n < 100; ++it, ++n)
            block += '<' + hex4(it->first) + "> <" + it->second + ">\n";
        body += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    return cmap.left(bodyStart) + body + cmap.mid(bodyEnd);
}

} // namespace

char32_t PdfUnicodeMap::ideograph(char32_t codePoint)
{
    if (codePoint >= 0x2F00 && codePoint <= 0x2FDF) {
        const QString decomposed =
            QString(QChar(char16_t(codePoint))).normalized(QString::NormalizationForm_KC);
        if (decomposed.size() == 1)
            return decomposed[0].unicode();
    }
    for (const auto& [radical, ideograph] : supplementRadicals) {
        if (radical == codePoint)
            return ideograph;
    }
    return codePoint;
}

QByteArray PdfUnicodeMap::correct(const QByteArray& pdf)
{
    QList<Edit> edits;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype begin = pdf.indexOf("begincmap", pos);
        if (begin < 0)
            break;
        const qsizetype streamKeyword = pdf.lastIndexOf("stream\n", begin);
        const qsizetype end = pdf.indexOf("endstream", begin);
        const qsizetype lengthKey = pdf.lastIndexOf("/Length ", streamKeyword);
        pos = begin + 9;
        if (streamKeyword < 0 || end < 0 || lengthKey < 0 || streamKeyword - lengthKey > 64)
            continue;
        const qsizetype contentStart = streamKeyword + 7;
        qsizetype numberStart = lengthKey + 8, numberEnd = numberStart;
        while (numberEnd < pdf.size() && std::isdigit(uchar(pdf[numberEnd])))
            ++numberEnd;
        bool ok = false;
        const qsizetype length = pdf.mid(numberStart, numberEnd - numberStart).toLongLong(&ok);
        if (!ok || contentStart + length > end)
            continue;
        const auto fixed = correctedMap(pdf.mid(contentStart, length));
        if (!fixed)
            continue;
        edits.append({numberStart, numberEnd - numberStart, QByteArray::number(fixed->size())});
        edits.append({contentStart, length, *fixed});
        pos = end;
    }
    if (edits.isEmpty())
        return pdf;

    // The cross-reference table: every object's offset moves with the edits before it.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return pdf;
    bool ok = false;
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= pdf.size() || !pdf.mid(xref).startsWith("xref"))
        return pdf;
    auto moved = [&](qsizetype offset) {
        qsizetype shifted = offset;
        for (const Edit& edit : std::as_const(edits)) {
            if (edit.position < offset)
                shifted += edit.replacement.size() - edit.length;
        }
        return shifted;
    };
    qsizetype line = pdf.indexOf('\n', xref) + 1;
    const qsizetype headerEnd = pdf.indexOf('\n', line);
    const QList<QByteArray> header = pdf.mid(line, headerEnd - line).trimmed().split(' ');
    const int count = header.size() == 2 ? header[1].toInt(&ok) : 0;
    if (!ok || count <= 0)
        return pdf;
    line = headerEnd + 1;
    for (int i = 0; i < count; ++i, line += 20) {
        if (line + 20 > pdf.size() || pdf[line + 17] != 'n')
            continue;
        const qsizetype offset = pdf.mid(line, 10).toLongLong(&ok);
        if (ok)
            edits.append({line, 10, QByteArray::number(moved(offset)).rightJustified(10, '0')});
    }
    const qsizetype xrefNumber = pdf.indexOf(QByteArray::number(xref), startxref);
    edits.append({xrefNumber, QByteArray::number(xref).size(), QByteArray::number(moved(xref))});

    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.position < b.position; });
    QByteArray result;
    result.reserve(pdf.size() + 4096);
    qsizetype copied = 0;
    for (const Edit& edit : std::as_const(edits)) {
        result += pdf.mid(copied, edit.position - copied);
        result += edit.replacement;
        copied = edit.position + edit.length;
    }
    result += pdf.mid(copied);
    return result;
}

} // namespace quorrel
