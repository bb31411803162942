#include "quorrel/engine/ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorrel {

// QPdfWriter takes two 16 MB buffers for every page and frees them again. By default they
// come from the heap, whose top is given back and cleared again each page: 10,000 envelopes
// took 8.5 s with 240,000 page faults. Kept in the heap with its top (the largest threshold
// the allocator allows), 2.3 s with 2,400, and no more memory: only what a page writes into
// the buffers is ever touched. A threshold set by hand stops the allocator from adapting it to
// large blocks, which makes reading and sorting the customers slower: the preview sets its
// own once the report is open.
void ProcessMemory::keepHeapTop()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void ProcessMemory::returnLargeBlocks()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 10); // the allocator's own, which a whole job raises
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
