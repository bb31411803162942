#include "quorrel/engine/ProcessMemory.h"

#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

using quorrel::ProcessMemory;

namespace {

volatile char sink; // keeps the compiler from leaving out an allocation that is never read

char* take(std::size_t size)
{
    auto* block = static_cast<char*>(std::malloc(size));
    block[0] = 1;
    block[size - 1] = 2;
    sink = char(block[0] + block[size - 1]);
    return block;
}

#ifdef __GLIBC__
/// How much of the process's memory the allocator holds as blocks mapped from the system.
std::size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}

/// How far the heap's top falls when count blocks of size are freed, the last taken first (and
/// then, when given, afterwards is called). The blocks are too large for the allocator's
/// per-thread cache, which would keep them from the top.
std::intptr_t heapTopFallAfterFreeing(int count, std::size_t size, void (*afterwards)() = nullptr)
{
    std::vector<char*> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(take(size));
    const auto top = reinterpret_cast<std::intptr_t>(sbrk(0));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    if (afterwards)
        afterwards();
    return top - reinterpret_cast<std::intptr_t>(sbrk(0));
}
#endif

} // namespace

/// The allocator settings the previewer and quorrel-render make take effect: they are the C
/// library's, and a setting that is never made fails silently. The tests run in this order,
/// each in the state the one before left: a setting is process-wide and stays.
class tst_ProcessMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(__GLIBC__)
        QSKIP("the allocator settings are the GNU C library's");
#elif defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer brings an allocator of its own");
#endif
    }

#ifdef __GLIBC__
    void largeBlocksComeFromTheSystemOnceReturned()
    {
        // A process that keeps large blocks in its heap, as the allocator may learn to.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        std::size_t mapped = mappedBytes();
        std::free(take(2 << 20));
        QCOMPARE(mappedBytes(), mapped);

        ProcessMemory::returnLargeBlocks();
        // Larger than all the heap has free, so that it cannot come from there.
        const std::size_t size = mallinfo2().fordblks + (2 << 20);
        mapped = mappedBytes();
        char* block = take(size);
        QCOMPARE_GE(mappedBytes(), mapped + size);
        std::free(block);
    }

    void heapTopIsKeptPageAfterPage()
    {
        ProcessMemory::keepHeapTop();
        // As large as the buffer the PDF writer takes and frees for every page: from the heap,
        // and kept there when freed.
        const std::size_t mapped = mappedBytes();
        char* buffer = take(16 << 20);
        QCOMPARE(mappedBytes(), mapped);
        const auto top = sbrk(0);
        std::free(buffer);
        QCOMPARE(sbrk(0), top);
    }

    void freedMemoryIsGivenBack()
    {
        QCOMPARE(heapTopFallAfterFreeing(32, 64 << 10), 0); // kept, as the test before left it
        QVERIFY(heapTopFallAfterFreeing(32, 64 << 10, &ProcessMemory::giveBackFreed) > 0);
    }
#endif
};

QTEST_APPLESS_MAIN(tst_ProcessMemory)
#include "tst_processmemory.moc"
