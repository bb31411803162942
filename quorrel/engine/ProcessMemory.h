#pragma once

namespace quorrel {

/// How the process's allocator treats what the previewer frees.
class ProcessMemory
{
public:
    /// Asks the C library to give freed memory back to the system promptly, once a process:
    /// large blocks (pictures of pages) come straight from the system and go back when freed,
    /// and the threads share two pools instead of one each, where what a painting thread frees
    /// would stay for that thread alone. Small blocks freed at the top of the heap are kept up
    /// to a few megabytes, so that writing a page after page does not ask the system for the
    /// same memory again each time. Without the GNU C library it does nothing.
    static void keepCompact();
};

} // namespace quorrel
