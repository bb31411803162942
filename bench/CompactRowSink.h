#pragma once

#include "dbx/DriverApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The barest way to keep a fetched result in memory: each row one run of bytes (per cell a
/// one- or two-byte length, then the text's bytes as delivered or the number in binary) in
/// large blocks. It also counts what the rows hold, the yardstick for any in-memory list.
class CompactRowSink final : public dbx::driver::RowSink
{
public:
    void columns(const std::vector<dbx::driver::Column>& columns) override;
    void row(const dbx::driver::RowView& row) override;
    void restart() override;

    std::int64_t rowCount() const { return std::int64_t(m_rows.size()); }
    int columnCount() const { return int(m_columns.size()); }
    /// Bytes of text (in the connection's character set: Big5 by default) in all cells.
    std::int64_t textBytes() const { return m_textBytes; }
    /// Bytes of the numbers at their database width (DOUBLE PRECISION 8, INTEGER 4, ...).
    std::int64_t numberBytes() const { return m_numberBytes; }
    /// Bytes this sink keeps: the rows' runs and their index.
    std::int64_t storedBytes() const;

private:
    char* allocate(std::size_t size);

    std::vector<dbx::driver::Column> m_columns;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_free = 0;
    char* m_next = nullptr;
    std::int64_t m_used = 0;
    std::vector<const char*> m_rows;
    std::string m_row;
    std::int64_t m_textBytes = 0;
    std::int64_t m_numberBytes = 0;
};
