#include "quorrel/engine/ProcessMemory.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorrel {

void ProcessMemory::keepCompact()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        // Measured on the preview of 100,000 customers: with the defaults, the tiles and the
        // layout thread leave some 15 MB free but held.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 4 << 20);
        mallopt(M_ARENA_MAX, 2);
    });
#endif
}

} // namespace quorrel
