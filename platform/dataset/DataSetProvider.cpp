/*
 * Passes rows from one source at a time to a sink. A query is wrapped in an adapter the provider
 * owns, while any other source is only pointed at.
 */
#include "dataset/DataSetProvider.h"

#include "dataset/QueryRowSource.h"
#include "dbx/DatabaseError.h"

namespace ds {

DataSetProvider::DataSetProvider(const QString& name, QObject* owner) : QObject(owner)
{
    setObjectName(name);
}

// Defined here, where QueryRowSource is complete, because destroying the unique_ptr needs its full
// type.
DataSetProvider::~DataSetProvider() = default;

void DataSetProvider::setDataSet(dbx::SqlQuery* query)
{
    m_query = query ? std::make_unique<QueryRowSource>(*query) : nullptr;
    m_source = m_query.get();
}

dbx::SqlQuery* DataSetProvider::dataSet() const
{
    return m_query && m_source == m_query.get() ? &m_query->query() : nullptr;
}

void DataSetProvider::setRowSource(RowSource* source)
{
    // Drops the owned query adapter, so dataSet() then answers null.
    m_query.reset();
    m_source = source;
}

void DataSetProvider::fetch(const QString& commandText, dbx::driver::RowSink& sink)
{
    if (!m_source)
        throw dbx::EDatabaseError(QStringLiteral("%1: Missing DataSet property").arg(objectName()));
    m_source->fetch(commandText, sink);
}

dbx::TextEncoding DataSetProvider::textEncoding() const
{
    return m_source ? m_source->textEncoding() : dbx::TextEncoding::Big5;
}

} // namespace ds
