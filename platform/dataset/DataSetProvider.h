#pragma once

#include "dataset/RowSource.h"

#include <QObject>

#include <memory>

namespace dbx {
class SqlQuery;
}

namespace ds {

class QueryRowSource;

/// Feeds a client data set from a row source: an SQL query (its own command, or one the
/// client data set gives instead) or any other source, such as a table in memory.
class DataSetProvider : public QObject
{
    Q_OBJECT

public:
    explicit DataSetProvider(const QString& name, QObject* owner = nullptr);
    ~DataSetProvider() override;

    /// Takes the rows from query; null leaves the provider without a source.
    void setDataSet(dbx::SqlQuery* query);
    /// The query the rows come from, or null when they come from another source.
    dbx::SqlQuery* dataSet() const;
    /// Takes the rows from source, which the caller keeps alive while the provider uses it.
    void setRowSource(RowSource* source);
    RowSource* rowSource() const { return m_source; }

    /// Hands every row of commandText (or, when empty, the source's own rows) to sink.
    void fetch(const QString& commandText, dbx::driver::RowSink& sink);
    dbx::TextEncoding textEncoding() const;

private:
    std::unique_ptr<QueryRowSource> m_query;
    RowSource* m_source = nullptr;
};

} // namespace ds
