#pragma once

#include "ChildRun.h"

#include <QString>

namespace dbx {
class SqlConnection;
}

/// Every customer fetched through the database layer, measured in the process that runs it.
///
/// Each gives "connect" and "total" (seconds; total from opening the connection on), "rows",
/// "columns", "cpu" (seconds of the process so far) and the resident set in bytes: "rss_connected"
/// once connected, "rss_after" and "peak_after" once the rows are in.
namespace LayerFetch {

/// Opens the connection through the settings files in settingsDir; returns the seconds it took.
double connect(dbx::SqlConnection& connection, const QString& settingsDir);

/// Into the customer list the window holds; also "stored" (the rows' bytes).
ChildRun::Figures intoDataSet(const QString& settingsDir);
/// Into the barest compact rows; also "stored", and "text" and "numbers": the bytes they hold.
ChildRun::Figures intoCompactRows(const QString& settingsDir);
/// Fetched and dropped at once: what the fetch itself costs (with the embedded engine, its page
/// cache lives in the process too).
ChildRun::Figures dropped(const QString& settingsDir);

} // namespace LayerFetch
