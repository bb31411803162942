/*
 * Packs fetched rows into the row store as they arrive and counts their payload on the way.
 * columns must come before the first row, since row walks the column list to choose how a cell is
 * stored. A restart drops the rows and the counts but keeps the columns, so a fetch that starts
 * over is not counted twice.
 */
#include "CompactRowSink.h"

#include <string>
#include <string_view>

using dbx::driver::ColumnKind;

namespace {

template <typename T> void addBinary(ds::RowStore::Builder& row, T value)
{
    row.add(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

} // namespace

void CompactRowSink::columns(const std::vector<dbx::driver::Column>& columns)
{
    m_columns = columns;
}

void CompactRowSink::restart()
{
    m_store.clear();
    m_rows.clear();
    m_textBytes = 0;
    m_numberBytes = 0;
}

void CompactRowSink::row(const dbx::driver::RowView& row)
{
    m_row.clear();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (row.isNull(i)) {
            m_row.addNull();
            continue;
        }
        switch (m_columns[std::size_t(i)].kind) {
        case ColumnKind::Text:
        case ColumnKind::FixedText:
        case ColumnKind::Memo:
        case ColumnKind::Blob: {
            const std::string_view bytes = row.bytes(i);
            m_row.add(bytes);
            m_textBytes += std::int64_t(bytes.size());
            break;
        }
        case ColumnKind::Float:
            addBinary(m_row, row.toDouble(i));
            m_numberBytes += 8;
            break;
        case ColumnKind::Integer:
            // The cast picks the width: addBinary stores as many bytes as its argument's type has,
            // here 4, to match the count below.
            addBinary(m_row, std::int32_t(row.toInt64(i)));
            m_numberBytes += 4;
            break;
        case ColumnKind::BigInt:
        case ColumnKind::Fixed:
            addBinary(m_row, row.toInt64(i));
            m_numberBytes += 8;
            break;
        // Kinds without a case of their own are kept as text and counted as text bytes.
        default: {
            const std::string text = row.toText(i);
            m_row.add(text);
            m_textBytes += std::int64_t(text.size());
            break;
        }
        }
    }
    m_rows.push_back(m_store.store(m_row));
}

std::int64_t CompactRowSink::storedBytes() const
{
    // Capacity, not size, so the index's unused growth room counts too.
    return std::int64_t(m_store.bytesUsed()) + std::int64_t(m_rows.capacity() * sizeof(const char*));
}
