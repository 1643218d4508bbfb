#pragma once

// Giving the general heap's free memory back to the system (glibc's allocator).
//
// glibc serves a block of M_MMAP_THRESHOLD bytes or more with a mapping of its own, and
// raises that threshold to the size of every such block freed (up to 32 MiB), together
// with the trim threshold. After a document has been closed once, the large buffers of
// the next one (vertex scratch, pixel buffers, tables of the readers) come from the heap
// instead, and their pages stay with the process after they are freed. The threads'
// arenas are only trimmed at their top, so pages freed in the middle stay as well.
namespace qvr {

// Fixes both thresholds at 1 MiB (which also stops the raising): a block of 1 MiB or
// more is mapped and unmapped on its own, and a heap top with 1 MiB free is trimmed.
// Call once at start-up, before the threads that allocate start.
void FixHeapThresholds();

// Hands the free pages of every arena back to the system now (they stay mapped and
// read as new when used again). Takes each arena's lock in turn; meant for an idle
// moment such as the end of a document's close.
void ReturnFreeHeapPages();

} // namespace qvr
