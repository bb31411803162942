#pragma once

#include "dbx/DriverApi.h"
#include "dbx/SqlConnection.h"

#include <QString>

namespace ds {

/// Where a data set provider takes its rows from: a database query, or a table in memory.
class RowSource
{
public:
    virtual ~RowSource() = default;

    /// Hands every row of commandText (or, when it is empty, the source's own rows) to sink,
    /// columns first, as a driver hands a query's result.
    virtual void fetch(const QString& commandText, dbx::driver::RowSink& sink) = 0;
    /// The encoding of the text bytes the rows carry.
    virtual dbx::TextEncoding textEncoding() const = 0;
};

} // namespace ds
