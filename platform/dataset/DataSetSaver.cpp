/*
 * Writes an open data set to an exchange file: first a description of each column, then the rows,
 * then one commit. Columns are written whether a field shows them or not; a field only supplies
 * the size of a text column and the required flag. Cells are read as raw bytes in the data set's
 * storage form and turned into what the format takes, with Big5 text becoming UTF-8. An error
 * thrown on the way skips the commit.
 */
#include "dataset/DataSetSaver.h"

#include "core/Big5Codec.h"
#include "dataset/ClientDataSet.h"
#include "exchange/ExchangeWriter.h"

#include <cstring>

namespace ds {
namespace {

// The kind declared here must agree with the setter save() calls for the same column kind, so the
// two switches change together.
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

// Text that passes reads the same in Big5 and UTF-8 and needs no conversion. A two-byte Big5
// character cannot slip through, since its lead byte is above 0x80 even when its second byte is
// not.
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
    // Position 8 is the point, so the digits start at 9. Missing digits become zeros and a fourth
    // is cut, not rounded: 08:05:09.5 gives 08:05:09.500, and 08:05:09.1239 gives 08:05:09.123.
    const std::string_view fraction = text.size() > 9 ? text.substr(9) : std::string_view();
    for (std::size_t i = 0; i < 3; ++i)
        out += i < fraction.size() ? fraction[i] : '0';
    return out;
}

template <typename T> T fromBytes(std::string_view bytes)
{
    // Copied rather than cast, as the bytes may not be aligned for T; a cell of any other length
    // gives zero.
    T value{};
    if (bytes.size() == sizeof value)
        std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

} // namespace

void DataSetSaver::save(ClientDataSet& dataSet, const QString& fileName)
{
    if (!dataSet.isActive())
        return;
    exchange::ExchangeWriter writer(fileName);
    // Settles the row being edited before anything is read: a post or a cancelled insert can
    // change cells and the row count, and byte views taken earlier would go stale.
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
    // A limit of -1 leaves the column uncut. Field sizes count Big5 bytes, so UTF-8 data gets no
    // limits.
    for (std::size_t i = 0; i < columns.size() && !utf8; ++i) {
        const Field* shown = dataSet.findField(columns[i].name);
        if (shown && shown->kind() == Field::Kind::Text && shown->size() > 0)
            cutAt[i] = shown->size();
    }
    // Converted values live until their row is written.
    std::vector<std::string> converted(columns.size());
    const int rows = columns.empty() ? 0 : dataSet.rowCount(); // no columns, nothing to keep
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < int(columns.size()); ++i) {
            std::optional<std::string_view> cell = dataSet.cellBytes(row, i);
            if (!cell) {
                writer.setNull(i);
                continue;
            }
            // The cut goes through the codec instead of falling at the plain byte count, since a
            // Big5 character may take two bytes and half of one could not be decoded.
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
                    converted[std::size_t(i)] =
                        kovrin::Big5Codec::decode(QByteArrayView(cell->data(), qsizetype(cell->size())))
                            .toStdString();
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
                // The row keeps the word, the format a number; anything but True counts as 0.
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
                // The first 11 characters are the date and its blank, so 2024-03-05 08:05:09.12
                // becomes 2024-03-05 08:05:09.120.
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

} // namespace ds
