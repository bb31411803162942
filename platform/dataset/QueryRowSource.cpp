#include "dataset/QueryRowSource.h"

#include "dbx/SqlQuery.h"

namespace ds {

void QueryRowSource::fetch(const QString& commandText, dbx::driver::RowSink& sink)
{
    if (commandText.isEmpty()) {
        m_query.fetch(sink);
        return;
    }
    // The client's command runs on the same connection; the query keeps its own text.
    dbx::SqlQuery replaced(m_query.name(), m_query.connection());
    replaced.setSql(commandText);
    replaced.fetch(sink);
}

dbx::TextEncoding QueryRowSource::textEncoding() const
{
    return m_query.connection() ? m_query.connection()->textEncoding() : dbx::TextEncoding::Big5;
}

} // namespace ds
