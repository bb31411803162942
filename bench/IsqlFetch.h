#pragma once

#include <QString>

#include <cstdint>

/// isql-fb fetching a statement's rows to /dev/null: the yardstick for the program's own fetch.
namespace IsqlFetch {

struct Run
{
    double seconds = 0;         ///< from starting isql-fb to its end
    double cpuSeconds = 0;      ///< isql-fb's own CPU time (a server's is not included)
    std::int64_t peakBytes = 0; ///< isql-fb's peak resident set
};

/// Runs select with isql-fb against connectString as SYSDBA; a server password goes in through
/// the environment, never on the command line. Throws kovrin::Exception when isql-fb fails.
/// Meant for a process of its own: the peak is that of the largest child process so far.
Run run(const QString& connectString, const QString& password, const QString& select);

} // namespace IsqlFetch
