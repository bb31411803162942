#pragma once

namespace quorrel {

/// How the previewer has the C library's allocator treat what it frees. Without the GNU C
/// library these do nothing.
class ProcessMemory
{
public:
    /// For a whole job written page after page (quorrel-render), set before it starts: blocks
    /// up to 32 MB come from the heap, and freed memory at its top is kept, so that the PDF
    /// writer, which frees and takes back the same blocks for every page, does not have the
    /// system clear them again each time.
    static void keepHeapTop();
    /// For the preview, set once its report is open: large blocks come straight from the
    /// system and go back when freed, the heap's top is given back as it frees, and what opening
    /// freed is given back. (Its tiles are
    /// mapped from the system by the page view itself: measured, with this setting alone the
    /// preview's peak was 1 to 4 MB higher.)
    static void returnLargeBlocks();
    /// Gives what every thread has freed back to the system: a thread's pool keeps it
    /// otherwise, for that thread alone, after a run of pages has been painted there.
    static void giveBackFreed();

    /// While one lives, a whole job printed or exported from the preview has the heap kept as
    /// keepHeapTop() keeps it; when it ends, large blocks are returned again and what the job
    /// freed is given back.
    class WholeJob
    {
    public:
        WholeJob() { keepHeapTop(); }
        ~WholeJob() { returnLargeBlocks(); }
        WholeJob(const WholeJob&) = delete;
        WholeJob& operator=(const WholeJob&) = delete;
    };
};

} // namespace quorrel
