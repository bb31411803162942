#pragma once

#include "dbx/DriverApi.h"
#include "dbx/SqlConnection.h"

#include <QObject>

namespace dbx {
class SqlQuery;
}

namespace ds {

/// Feeds a client data set from an SQL query: the query's own command, or one the client
/// data set gives instead.
class DataSetProvider : public QObject
{
    Q_OBJECT

public:
    explicit DataSetProvider(const QString& name, QObject* owner = nullptr);

    void setDataSet(dbx::SqlQuery* query) { m_query = query; }
    dbx::SqlQuery* dataSet() const { return m_query; }

    /// Runs commandText (or, when empty, the query's own statement) and hands every row to sink.
    void fetch(const QString& commandText, dbx::driver::RowSink& sink);
    dbx::TextEncoding textEncoding() const;

private:
    dbx::SqlQuery* m_query = nullptr;
};

} // namespace ds
