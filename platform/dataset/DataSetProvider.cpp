#include "dataset/DataSetProvider.h"

#include "dbx/DatabaseError.h"
#include "dbx/SqlQuery.h"

namespace ds {

DataSetProvider::DataSetProvider(const QString& name, QObject* owner) : QObject(owner)
{
    setObjectName(name);
}

void DataSetProvider::fetch(const QString& commandText, dbx::driver::RowSink& sink)
{
    if (!m_query)
        throw dbx::EDatabaseError(QStringLiteral("%1: Missing DataSet property").arg(objectName()));
    if (commandText.isEmpty()) {
        m_query->fetch(sink);
        return;
    }
    // The client's command runs on the same connection; the query keeps its own text.
    dbx::SqlQuery replaced(m_query->name(), m_query->connection());
    replaced.setSql(commandText);
    replaced.fetch(sink);
}

dbx::TextEncoding DataSetProvider::textEncoding() const
{
    return m_query && m_query->connection() ? m_query->connection()->textEncoding() : dbx::TextEncoding::Big5;
}

} // namespace ds
