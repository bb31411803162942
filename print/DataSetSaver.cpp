#include "print/DataSetSaver.h"

#include "core/Big5Codec.h"
#include "dataset/ClientDataSet.h"
#include "exchange/ExchangeWriter.h"

#include <string>
#include <vector>

using ds::ClientDataSet;
using ds::ColumnDefinition;
using ds::Field;
using ds::FieldKind;
using ds::fromBytes;

namespace {

exchange::FieldKind exchangeKind(FieldKind kind)
{
    using X = exchange::FieldKind;
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::FixedText:
    case FieldKind::Unknown:
        return X::Text;
    case FieldKind::Memo:
        return X::Memo;
    case FieldKind::Blob:
        return X::Blob;
    case FieldKind::Float:
        return X::Float;
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Boolean: // stored as 1 or 0
        return X::Integer;
    case FieldKind::Decimal:
        return X::Decimal;
    case FieldKind::Date:
        return X::Date;
    case FieldKind::Time:
        return X::Time;
    case FieldKind::Timestamp:
        return X::Timestamp;
    }
    return X::Text;
}

bool isAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A time of day as the exchange format has it, "HH:mm:ss.zzz", from the data set's
// "HH:mm:ss" with up to four digits of fractions.
std::string timeOfDay(std::string_view text)
{
    std::string out(text.substr(0, 8));
    out += '.';
    const std::string_view fraction = text.size() > 9 ? text.substr(9) : std::string_view();
    for (std::size_t i = 0; i < 3; ++i)
        out += i < fraction.size() ? fraction[i] : '0';
    return out;
}

void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8 into a buffer that keeps its capacity from row to row.
void toUtf8(const QString& text, std::string& out)
{
    out.clear();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        appendUtf8(c, out);
    }
}

// Big5 straight to UTF-8, a hundred thousand rows of names and addresses without a string made
// per value. Each double-byte code decodes as the codec decodes it; a value with anything the
// table does not hold (a cut character, a code that is not one UTF-16 unit) goes through the
// codec whole.
class Big5ToUtf8
{
public:
    Big5ToUtf8() : m_table(0x10000, 0)
    {
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const QString decoded = kovrin::Big5Codec::decode(QByteArrayView(pair, 2));
                if (decoded.size() == 1 && !decoded[0].isSurrogate())
                    m_table[std::size_t(lead << 8 | trail)] = decoded[0].unicode();
            }
        }
    }

    void convert(std::string_view big5, std::string& out) const
    {
        out.clear();
        for (std::size_t i = 0; i < big5.size(); ++i) {
            const auto byte = static_cast<unsigned char>(big5[i]);
            if (byte < 0x80) {
                out += char(byte);
                continue;
            }
            const char16_t c = i + 1 < big5.size()
                                   ? m_table[std::size_t(byte << 8 | static_cast<unsigned char>(big5[i + 1]))]
                                   : 0;
            if (c == 0) {
                toUtf8(kovrin::Big5Codec::decode(QByteArrayView(big5.data(), qsizetype(big5.size()))), out);
                return;
            }
            appendUtf8(c, out);
            ++i;
        }
    }

private:
    std::vector<char16_t> m_table; // by double-byte code; 0: not a single character
};

} // namespace

void DataSetSaver::save(ClientDataSet& dataSet, const QString& fileName)
{
    if (!dataSet.isActive())
        return;
    exchange::ExchangeWriter writer(fileName);
    dataSet.checkBrowseMode();

    const std::vector<ColumnDefinition>& columns = dataSet.columns();
    std::vector<exchange::FieldDescription> fields;
    fields.reserve(columns.size());
    for (const ColumnDefinition& c : columns) {
        exchange::FieldDescription f;
        f.name = c.name;
        f.kind = exchangeKind(c.kind);
        // A text shown by a field holds what the field holds; another, what its column does.
        const Field* shown = dataSet.findField(c.name);
        const bool text = c.kind == FieldKind::Text || c.kind == FieldKind::FixedText;
        f.size = text ? (shown && shown->size() > 0 ? shown->size() : c.size) : 0;
        f.scale = c.kind == FieldKind::Decimal ? c.scale : 0;
        f.required = shown && shown->required();
        fields.push_back(f);
    }
    writer.begin(fields);

    const bool utf8 = dataSet.textEncoding() == dbx::TextEncoding::Utf8;
    // A text column shown by a text field is written as the field holds it: at most the field's
    // size (a CHAR column comes blank-padded to its byte length, wider than the field).
    std::vector<qsizetype> cutAt(columns.size(), -1);
    for (std::size_t i = 0; i < columns.size() && !utf8; ++i) {
        const Field* shown = dataSet.findField(columns[i].name);
        if (shown && shown->kind() == FieldKind::Text && shown->size() > 0)
            cutAt[i] = shown->size();
    }
    static const Big5ToUtf8 big5ToUtf8;
    // Converted values live until their row is written.
    std::vector<std::string> converted(columns.size());
    const int rows = columns.empty() ? 0 : dataSet.rowCount(); // no columns, nothing to keep
    std::vector<std::optional<std::string_view>> cells(columns.size());
    for (int row = 0; row < rows; ++row) {
        dataSet.rowBytes(row, cells);
        for (int i = 0; i < int(columns.size()); ++i) {
            std::optional<std::string_view> cell = cells[std::size_t(i)];
            if (!cell) {
                writer.setNull(i);
                continue;
            }
            if (const qsizetype cut = cutAt[std::size_t(i)]; cut >= 0 && qsizetype(cell->size()) > cut)
                cell = cell->substr(0, std::size_t(kovrin::Big5Codec::wholeCharPrefix(
                                           QByteArrayView(cell->data(), qsizetype(cell->size())), cut)));
            switch (columns[std::size_t(i)].kind) {
            case FieldKind::Text:
            case FieldKind::FixedText:
            case FieldKind::Memo:
                if (utf8 || isAscii(*cell)) {
                    writer.setText(i, *cell);
                } else {
                    big5ToUtf8.convert(*cell, converted[std::size_t(i)]);
                    writer.setText(i, converted[std::size_t(i)]);
                }
                break;
            case FieldKind::Blob:
                writer.setBlob(i, *cell);
                break;
            case FieldKind::Float:
                writer.setFloat(i, fromBytes<double>(*cell));
                break;
            case FieldKind::Integer:
            case FieldKind::LargeInt:
                writer.setInteger(i, fromBytes<qint64>(*cell));
                break;
            case FieldKind::Boolean:
                writer.setInteger(i, *cell == "True" ? 1 : 0);
                break;
            case FieldKind::Time:
                if (cell->size() < 8) {
                    writer.setText(i, *cell);
                    break;
                }
                converted[std::size_t(i)] = timeOfDay(*cell);
                writer.setText(i, converted[std::size_t(i)]);
                break;
            case FieldKind::Timestamp:
                if (cell->size() < 19) { // not "yyyy-MM-dd HH:mm:ss": kept as it is
                    writer.setText(i, *cell);
                    break;
                }
                converted[std::size_t(i)] = std::string(cell->substr(0, 11)) + timeOfDay(cell->substr(11));
                writer.setText(i, converted[std::size_t(i)]);
                break;
            case FieldKind::Decimal:
            case FieldKind::Date:
            case FieldKind::Unknown:
                writer.setText(i, *cell); // already in the format's text form
                break;
            }
        }
        writer.writeRow();
    }
    writer.commit();
}
