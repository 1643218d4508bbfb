#pragma once
#include <cstddef>

// The layout heap: a private heap for the bulk records of the layout database (element and
// structure records, vertex bytes), apart from the general heap.
//
// Requests up to 32 KiB come from 256 KiB spans of one block size each, with no
// per-block overhead; a freed record goes back to its span's free list and is reused at
// once. Larger requests get a mapping of their own that is returned to the system the
// moment the block is freed. Spans left entirely free are collected for reuse; each time
// another 2 MiB of them has gathered, every 2 MiB segment without a block in use is
// unmapped. LayoutHeapTrim also hands back the pages of the remaining free spans (the
// loader can call it when a document is closed).
//
// Thread safety: every operation takes one internal spin lock, so a drawing thread can
// allocate and free placement nodes while the user-interface thread loads or closes
// another document. The lock is uncontended almost always and costs one atomic exchange.
//
// All blocks are 8-byte aligned.

void* LayoutHeapAlloc(size_t size);
// count * size zeroed bytes; null when the product overflows or memory is refused.
void* LayoutHeapCalloc(size_t count, size_t size);
// Null is ignored. Freeing a block the heap did not hand out, or freeing it twice, aborts
// when the span checks notice it.
void LayoutHeapFree(void* block);

struct LayoutHeapStats {
    size_t mappedBytes = 0;   // all system memory the heap holds (segments and large blocks)
    size_t segments = 0;      // span segments mapped
    size_t largeBlocks = 0;   // blocks with a mapping of their own
    size_t freeSpans = 0;     // spans without any block in use
    size_t blocksInUse = 0;   // small blocks handed out and not yet freed
};
LayoutHeapStats LayoutHeapGetStats();

// Gives all free memory back to the system now: free segments and the pages of free spans.
void LayoutHeapTrim();

// While an object of this class lives, a helper thread keeps the next 2 MiB segment of
// the heap mapped with its pages in place, ahead of the allocations: a reader filling the
// heap with millions of records then never waits for the system to clear fresh pages.
// Objects nest (one helper for all of them) and may live on any thread; the segment
// prepared last stays for the next allocations (LayoutHeapTrim gives it back).
class LayoutHeapFillAhead {
public:
    LayoutHeapFillAhead();
    ~LayoutHeapFillAhead();
    LayoutHeapFillAhead(const LayoutHeapFillAhead&) = delete;
    LayoutHeapFillAhead& operator=(const LayoutHeapFillAhead&) = delete;
};

// A reader near the end of its input: no further segment is prepared ahead, so that a
// populated segment nobody needs does not stand at the end of the read (the one already
// prepared serves the last records). Until the last LayoutHeapFillAhead ends.
void LayoutHeapFillAheadEnough();

// Tests only: called when the last LayoutHeapFillAhead has told its helper to stop and
// before it waits for the helper to end (null: nothing).
void LayoutHeapSetFillStopHook(void (*hook)());

// While an object of this class lives on a thread, the thread takes record-sized blocks
// (up to 128 bytes) in batches from the heap's shared spans and keeps the blocks it frees
// for its next requests: the heap's lock once per batch instead of once per block, for
// readers filling the heap from several threads at once. Blocks may still be freed on any
// thread. On destruction the blocks kept go back. One object per thread counts: a nested
// one does nothing. It must be destroyed on the thread that made it.
class LayoutHeapThreadCache {
public:
    LayoutHeapThreadCache();
    ~LayoutHeapThreadCache();
    LayoutHeapThreadCache(const LayoutHeapThreadCache&) = delete;
    LayoutHeapThreadCache& operator=(const LayoutHeapThreadCache&) = delete;

private:
    void* m_cache = nullptr;
};

// The largest request served from spans; anything larger is mapped directly.
constexpr size_t kLayoutHeapMaxSpanBlock = 32768;
