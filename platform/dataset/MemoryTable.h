#pragma once

#include "dataset/RowSource.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {

/// Rows held in memory, handed to a data set exactly as a query's result is: for lists that
/// come from no database, and for tests of the data set, its models and views.
///
/// Values are given in the text form a driver reads them in, and are checked against their
/// column as they are added; a table runs no commands.
class MemoryTable final : public RowSource
{
public:
    explicit MemoryTable(std::vector<dbx::driver::Column> columns,
                         dbx::TextEncoding encoding = dbx::TextEncoding::Big5);

    /// Appends a row of one value per column, a null QString giving NULL: texts as they
    /// read (a fixed-size text is blank-padded to its size, as a CHAR column is; a blob's bytes
    /// are its characters' Latin-1 codes), numbers as "12.5" or "-3", a fixed-point number with
    /// exactly its scale's digits after the point ("1.25"), dates as "2026-12-15", times as
    /// "13:05:00" with up to four digits of fractions, timestamps as a date and a time with
    /// one space between, booleans as "True" or "False". Throws dbx::EDatabaseError naming the
    /// column and the value when a value does not fit its column, and adds nothing then.
    void addRow(const QStringList& values);

    const std::vector<dbx::driver::Column>& columns() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }

    /// Hands the table's rows to sink; a command is refused, as no SQL runs here.
    void fetch(const QString& commandText, dbx::driver::RowSink& sink) override;
    dbx::TextEncoding textEncoding() const override { return m_encoding; }

private:
    struct Cell
    {
        std::optional<std::string> text; ///< the value's bytes or text form; nothing for NULL
        std::int64_t integer = 0;        ///< integers, and fixed-point numbers unscaled
        double number = 0;               ///< every number
    };
    class View;

    Cell cellFor(const dbx::driver::Column& column, const QString& value) const;

    std::vector<dbx::driver::Column> m_columns;
    dbx::TextEncoding m_encoding;
    std::vector<std::vector<Cell>> m_rows;
};

} // namespace ds
