#pragma once

#include <cstdint>

/// What the running process has used so far: memory in bytes, CPU in seconds. The one place
/// where the benchmarks ask the operating system.
namespace ProcessUsage {

/// The resident set now.
std::int64_t resident();
/// The highest resident set since the process started.
std::int64_t peakResident();
/// The highest resident set of the largest child process waited for so far (or its children).
std::int64_t peakOfChildren();

/// CPU time (user and system) of this process.
double cpuSeconds();
/// CPU time of the child processes waited for so far.
double childrenCpuSeconds();

} // namespace ProcessUsage
