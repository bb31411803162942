#pragma once

#include "dataset/RowStore.h"
#include "dbx/DriverApi.h"

#include <cstdint>
#include <vector>

/// The barest way to keep a fetched result in memory: each row one run of bytes in the data
/// set's own row store (per cell a length, then the text's bytes as delivered or the number in
/// binary). It also counts what the rows hold, the yardstick for any in-memory list.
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
    std::vector<dbx::driver::Column> m_columns;
    ds::RowStore m_store;
    std::vector<const char*> m_rows;
    ds::RowStore::Builder m_row;
    std::int64_t m_textBytes = 0;
    std::int64_t m_numberBytes = 0;
};
