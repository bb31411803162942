#include "CompactRowSink.h"

#include <cstring>

using dbx::driver::ColumnKind;

namespace {

constexpr std::size_t kBlockSize = 1024 * 1024;

// Length + 1 (0 is null) in one byte up to 127, else in two or more.
void appendLength(std::string& out, std::size_t value)
{
    while (value >= 0x80) {
        out.push_back(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

template <typename T> void appendBinary(std::string& out, T value)
{
    appendLength(out, sizeof value + 1);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

void CompactRowSink::columns(const std::vector<dbx::driver::Column>& columns)
{
    m_columns = columns;
}

void CompactRowSink::restart()
{
    m_blocks.clear();
    m_free = 0;
    m_next = nullptr;
    m_used = 0;
    m_rows.clear();
    m_textBytes = 0;
    m_numberBytes = 0;
}

char* CompactRowSink::allocate(std::size_t size)
{
    if (size > m_free) {
        const std::size_t blockSize = std::max(size, kBlockSize);
        m_blocks.push_back(std::make_unique<char[]>(blockSize));
        m_next = m_blocks.back().get();
        m_free = blockSize;
    }
    char* at = m_next;
    m_next += size;
    m_free -= size;
    m_used += std::int64_t(size);
    return at;
}

void CompactRowSink::row(const dbx::driver::RowView& row)
{
    m_row.clear();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (row.isNull(i)) {
            m_row.push_back('\0');
            continue;
        }
        switch (m_columns[std::size_t(i)].kind) {
        case ColumnKind::Text:
        case ColumnKind::FixedText:
        case ColumnKind::Memo:
        case ColumnKind::Blob: {
            const std::string_view bytes = row.bytes(i);
            appendLength(m_row, bytes.size() + 1);
            m_row.append(bytes);
            m_textBytes += std::int64_t(bytes.size());
            break;
        }
        case ColumnKind::Float:
            appendBinary(m_row, row.toDouble(i));
            m_numberBytes += 8;
            break;
        case ColumnKind::Integer:
            appendBinary(m_row, std::int32_t(row.toInt64(i)));
            m_numberBytes += 4;
            break;
        case ColumnKind::BigInt:
        case ColumnKind::Fixed:
            appendBinary(m_row, row.toInt64(i));
            m_numberBytes += 8;
            break;
        default: {
            const std::string text = row.toText(i);
            appendLength(m_row, text.size() + 1);
            m_row.append(text);
            m_textBytes += std::int64_t(text.size());
            break;
        }
        }
    }
    char* at = allocate(m_row.size());
    std::memcpy(at, m_row.data(), m_row.size());
    m_rows.push_back(at);
}

std::int64_t CompactRowSink::storedBytes() const
{
    return m_used + std::int64_t(m_rows.capacity() * sizeof(const char*));
}
