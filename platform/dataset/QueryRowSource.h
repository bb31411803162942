#pragma once

#include "dataset/RowSource.h"

namespace dbx {
class SqlQuery;
}

namespace ds {

/// The rows of an SQL query: its own statement, or a command given instead that runs on the
/// query's connection.
class QueryRowSource final : public RowSource
{
public:
    explicit QueryRowSource(dbx::SqlQuery& query) : m_query(query) {}

    dbx::SqlQuery& query() const { return m_query; }

    void fetch(const QString& commandText, dbx::driver::RowSink& sink) override;
    dbx::TextEncoding textEncoding() const override;

private:
    dbx::SqlQuery& m_query;
};

} // namespace ds
