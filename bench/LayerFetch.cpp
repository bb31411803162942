/*
 * Times fetching every customer with three ends for the rows: the program's data set, compact
 * rows, and nothing. The runs follow the same steps: start the clock, connect, note the resident
 * set, fetch, stop the clock, then gather the memory and CPU figures. Peak and CPU cover the whole
 * process so far, so a second run in the same process would carry the first one's share.
 */
#include "LayerFetch.h"

#include "BenchSettings.h"
#include "CompactRowSink.h"
#include "ProcessUsage.h"

#include "data/CustomerList.h"
#include "data/CustomerRecord.h"
#include "dataset/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

#include <QElapsedTimer>

using ChildRun::Figures;

namespace LayerFetch {
namespace {

double since(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Call it while the rows are still alive, or rss_after would miss them. residentConnected is
// passed in because it has to be read before the fetch.
void addMemory(Figures& figures, std::int64_t residentConnected)
{
    figures[QStringLiteral("rss_connected")] = double(residentConnected);
    figures[QStringLiteral("rss_after")] = double(ProcessUsage::resident());
    figures[QStringLiteral("peak_after")] = double(ProcessUsage::peakResident());
    figures[QStringLiteral("cpu")] = ProcessUsage::cpuSeconds();
}

} // namespace

// Times configuring and opening together. The fetch functions start their own clock earlier, so
// their total includes this time.
double connect(dbx::SqlConnection& connection, const QString& settingsDir)
{
    QElapsedTimer timer;
    timer.start();
    BenchSettings::configure(connection, settingsDir);
    connection.open();
    return since(timer);
}

/// Every customer into the customer list the window holds.
Figures intoDataSet(const QString& settingsDir)
{
    QElapsedTimer timer;
    timer.start();
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    Figures figures;
    figures[QStringLiteral("connect")] = connect(connection, settingsDir);
    // Read after connecting, so that the connection's memory is not charged to the rows: rss_after
    // less this value is the growth since then.
    const std::int64_t residentConnected = ProcessUsage::resident();

    // The list is made after the baseline, so its own memory counts as growth too.
    CustomerList list(&connection);
    ds::ClientDataSet* customers = list.dataSet();
    customers->open();

    // Taken before the other figures, so that gathering them adds nothing to the time.
    figures[QStringLiteral("total")] = since(timer);
    figures[QStringLiteral("rows")] = customers->rowCount();
    figures[QStringLiteral("columns")] = double(customers->columns().size());
    figures[QStringLiteral("stored")] = double(customers->storedBytes());
    addMemory(figures, residentConnected);
    return figures;
}

/// Every customer into the barest compact rows.
Figures intoCompactRows(const QString& settingsDir)
{
    QElapsedTimer timer;
    timer.start();
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    Figures figures;
    figures[QStringLiteral("connect")] = connect(connection, settingsDir);
    const std::int64_t residentConnected = ProcessUsage::resident();

    dbx::SqlQuery query(QStringLiteral("SQL_Cust"), &connection);
    // The same statement as in dropped, so the two runs differ in the sink alone.
    query.setSql(CustomerRecord::kSelectAll);
    CompactRowSink rows;
    query.fetch(rows);

    figures[QStringLiteral("total")] = since(timer);
    figures[QStringLiteral("rows")] = double(rows.rowCount());
    figures[QStringLiteral("columns")] = rows.columnCount();
    figures[QStringLiteral("stored")] = double(rows.storedBytes());
    // The payload is text plus numbers; what stored has beyond them is overhead, such as the row
    // index.
    figures[QStringLiteral("text")] = double(rows.textBytes());
    figures[QStringLiteral("numbers")] = double(rows.numberBytes());
    addMemory(figures, residentConnected);
    return figures;
}

/// Every customer fetched and dropped: what the fetch itself costs in time and memory (the
/// embedded engine's page cache lives in this process too).
Figures dropped(const QString& settingsDir)
{
    // Counts rows without touching their cells, so no cell is converted or copied on this side.
    class DropRows final : public dbx::driver::RowSink
    {
    public:
        void columns(const std::vector<dbx::driver::Column>& columns) override
        {
            count = double(columns.size());
        }
        void row(const dbx::driver::RowView&) override { ++rows; }
        // The column count stays as it is; a restart takes back just the rows seen so far.
        void restart() override { rows = 0; }
        double rows = 0;
        double count = 0;
    };

    QElapsedTimer timer;
    timer.start();
    dbx::SqlConnection connection(QStringLiteral("SQLConnection1"));
    Figures figures;
    figures[QStringLiteral("connect")] = connect(connection, settingsDir);
    const std::int64_t residentConnected = ProcessUsage::resident();

    dbx::SqlQuery query(QStringLiteral("SQL_Cust"), &connection);
    query.setSql(CustomerRecord::kSelectAll);
    DropRows rows;
    query.fetch(rows);

    figures[QStringLiteral("total")] = since(timer);
    figures[QStringLiteral("rows")] = rows.rows;
    figures[QStringLiteral("columns")] = rows.count;
    addMemory(figures, residentConnected);
    return figures;
}

} // namespace LayerFetch
