#pragma once

// Giving the general heap's free memory back to the system (glibc's allocator).
//
// glibc serves a block of M_MMAP_THRESHOLD bytes or more with a mapping of its own, and
// raises that threshold to the size of every such block freed (up to 32 MiB), together
// with the trim threshold. After a document has been closed once, the large buffers of
// the next one come from the heap instead, and their pages stay with the process after
// they are freed. glibc's trim hands back the free pages inside every arena, but not the
// free top of a thread's arena: that shrinks only when a free merges into it, and small
// blocks freed onto the fast lists do not merge. The small records a finished reader or
// drawing thread left, freed later by the user-interface thread, keep its arena's top
// in place for good.
namespace qvr {

// Fixes both thresholds at 1 MiB (which also stops the raising): a block of 1 MiB or
// more is mapped and unmapped on its own, and a heap top with 1 MiB free is trimmed.
// Turns the fast lists off, so that freed small blocks merge at once (loading and
// drawing measured no slower for it).
// Call once at start-up, before the threads that allocate start. False when the
// allocator in use is not glibc's (a sanitizer's, for one) and nothing was set.
bool FixHeapThresholds();

// Hands the free pages of every arena back to the system now (they stay mapped and
// read as new when used again). Takes each arena's lock in turn; meant for an idle
// moment such as the end of a document's close.
void ReturnFreeHeapPages();

} // namespace qvr
