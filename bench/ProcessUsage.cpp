/*
 * Reads memory and CPU use from /proc/self/status and getrusage and returns bytes and seconds.
 * Figures for the process itself describe it up to the moment of the call; those for children
 * cover children that have ended and been waited for. A figure that cannot be read is -1, never 0.
 */
#include "ProcessUsage.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

namespace ProcessUsage {
namespace {

// A "Name:   1234 kB" line of /proc/self/status; -1 where the system has no such file.
std::int64_t statusValue(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole name match, not just the start of a longer one.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A value of 1234 kB becomes 1234 * 1024 = 1263616 bytes.
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool usageOf(int who, rusage& usage)
{
    usage = rusage{};
    return getrusage(who, &usage) == 0;
}

std::int64_t maxResident(int who)
{
    rusage usage;
    return usageOf(who, usage) ? std::int64_t(usage.ru_maxrss) * 1024 : -1; // kilobytes on Linux
}

double cpuOf(int who)
{
    rusage usage;
    if (!usageOf(who, usage))
        return -1;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // User and system time together.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

std::int64_t resident()
{
    return statusValue("VmRSS");
}

std::int64_t peakResident()
{
    const std::int64_t hwm = statusValue("VmHWM");
    // Falls back on getrusage where the status file gives no peak.
    return hwm >= 0 ? hwm : maxResident(RUSAGE_SELF);
}

std::int64_t peakOfChildren()
{
    // The largest single child's peak, not a sum over the children.
    return maxResident(RUSAGE_CHILDREN);
}

double cpuSeconds()
{
    return cpuOf(RUSAGE_SELF);
}

double childrenCpuSeconds()
{
    return cpuOf(RUSAGE_CHILDREN);
}

} // namespace ProcessUsage
