#include "quorrel/engine/ProcessMemory.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

using quorrel::ProcessMemory;

namespace {

#ifdef __GLIBC__
constexpr qint64 kPageBuffer = 16 << 20; ///< what the PDF writer takes and frees for every page

/// The process's resident memory in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

/// How much of the resident memory a block of size, written all over, gives back when it is
/// freed (and afterwards is called, when given).
qint64 releasedOnFreeing(qint64 size, void (*afterwards)() = nullptr)
{
    void* block = std::malloc(std::size_t(size));
    std::memset(block, 1, std::size_t(size));
    asm volatile("" : : "r"(block) : "memory"); // as if read: the compiler may not leave it out
    const qint64 held = residentBytes();
    std::free(block);
    if (afterwards)
        afterwards();
    return held - residentBytes();
}

bool kept(qint64 size)
{
    return releasedOnFreeing(size) < size / 10;
}

bool givenBack(qint64 size, void (*afterwards)() = nullptr)
{
    return releasedOnFreeing(size, afterwards) > size * 9 / 10;
}
#endif

} // namespace

/// The allocator settings the previewer and quorrel-render make take effect, seen in the
/// process's resident memory: they are the C library's, and a setting that is never made fails
/// silently. The tests run in this order, each in the state the one before left: a setting is
/// process-wide and stays.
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
    void largeBlocksGoBackOnceReturned()
    {
        // A process that keeps large blocks in its heap, as the allocator may learn to.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        QVERIFY(kept(4 << 20));
        ProcessMemory::returnLargeBlocks();
        QVERIFY(givenBack(4 << 20));
    }

    void heapTopIsKeptPageAfterPage()
    {
        QVERIFY(givenBack(kPageBuffer));
        ProcessMemory::keepHeapTop();
        QVERIFY(kept(kPageBuffer));
    }

    void freedMemoryIsGivenBack()
    {
        QVERIFY(givenBack(kPageBuffer, &ProcessMemory::giveBackFreed));
    }

    void wholeJobKeepsTheHeapUntilItEnds()
    {
        ProcessMemory::returnLargeBlocks(); // as the preview has it
        QVERIFY(givenBack(kPageBuffer));
        const qint64 before = residentBytes();
        {
            const ProcessMemory::WholeJob job;
            QVERIFY(kept(kPageBuffer));
        }
        QCOMPARE_LT(residentBytes() - before, kPageBuffer / 10);
        QVERIFY(givenBack(kPageBuffer));
    }
#endif
};

QTEST_APPLESS_MAIN(tst_ProcessMemory)
#include "tst_processmemory.moc"
