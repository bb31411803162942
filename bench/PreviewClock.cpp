// A previewer library for the print benchmark: ShowPreview only writes the monotonic clock's
// reading, in nanoseconds, to the file named by KOVRIN_BENCH_PREVIEW_CLOCK, and returns.

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" __attribute__((visibility("default"))) void ShowPreview()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* path = std::getenv("KOVRIN_BENCH_PREVIEW_CLOCK")) {
        if (std::FILE* out = std::fopen(path, "w")) {
            std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fclose(out);
        }
    }
}
