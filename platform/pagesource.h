#pragma once
#include <cstddef>

// Page source of the layout heap: whole pages straight from the system, outside the
// general heap, so that large blocks and free segments can really go back to it.
namespace qvr {

// The system page size (a power of two).
size_t PageSize();

// Maps `bytes` (rounded up to whole pages) of zeroed read/write memory whose start is a
// multiple of `align` (a power of two, at least the page size). Null when the system
// refuses or the size overflows.
// With `populate` the pages are faulted in at once (one system call instead of one fault
// per page), for memory that is about to be filled anyway.
void* MapPages(size_t bytes, size_t align, bool populate = false);

// Returns a mapping made by MapPages (same address and size).
void UnmapPages(void* base, size_t bytes);

// Hands the physical pages of a range back to the system while keeping the range mapped;
// the range reads as zeros afterwards.
void DiscardPages(void* base, size_t bytes);

// True when every page of the range is mapped in this process (used by tests to see that a
// region was really returned).
bool PagesMapped(const void* base, size_t bytes);

} // namespace qvr
