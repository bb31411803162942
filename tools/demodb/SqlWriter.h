#pragma once

#include "Column.h"

#include <QString>

#include <span>

namespace demodb {

/// Turns rows into INSERT statements for isql-fb with connection character set UTF8.
///
/// Every text is checked against what the BIG_5 database can store: a character outside
/// standard Big5 is an error (it would be refused by the server), and a text longer than its
/// column, counted in Big5 bytes, is cut at a character boundary.
class SqlWriter
{
public:
    /// The text as it will be stored in the column: cut to the column's size in Big5 bytes.
    static QString fitText(const Column& column, const QString& text);

    static QString literal(const Column& column, const Value& value);

    static QString insert(const char* table, std::span<const Column> columns, const Row& row);

    /// A quoted SQL string literal.
    static QString quoted(const QString& text);
};

} // namespace demodb
