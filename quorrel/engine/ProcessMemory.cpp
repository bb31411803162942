#include "quorrel/engine/ProcessMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorrel {

// Measured over 100,000 customers: 10,000 envelopes were painted into a PDF in a tenth to a
// fifth less time with the heap's top kept, and the preview's peak was some 5 MB lower with
// large blocks and the layout threads' memory given back. A threshold set by hand stops the
// allocator from adapting it to large blocks, which makes reading and sorting the customers
// slower: the preview sets it once the report is open.
void ProcessMemory::keepHeapTop()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

void ProcessMemory::returnLargeBlocks()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    malloc_trim(0);
#endif
}

void ProcessMemory::giveBackFreed()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace quorrel
