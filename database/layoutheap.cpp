#include "database/layoutheap.h"

#include "platform/pagesource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kSpan = 256 * 1024;         // span size and alignment of every mapping
constexpr size_t kSpansPerSegment = 8;       // 2 MiB segments: one huge page each
constexpr size_t kSegment = kSpan * kSpansPerSegment;
constexpr size_t kHeader = 128;              // span header, at the start of every span
constexpr size_t kTrimThreshold = 2 * 1024 * 1024;
constexpr size_t kTrimSpans = kTrimThreshold / kSpan;
constexpr uint32_t kMagic = 0x4c594850;      // "LYHP"

enum SpanKind : uint8_t { kSmall = 1, kLarge = 2, kFree = 3 };

struct Segment;

struct SpanHeader {
    uint32_t magic;
    uint8_t kind;
    uint8_t cls;
    uint8_t discarded;   // pages after the header were handed back while free
    uint8_t pad;
    uint32_t blockSize;
    uint32_t used;
    uint32_t capacity;
    char* bump;          // next never-used block
    void* freeList;      // freed blocks, linked through their first word
    SpanHeader* prev;
    SpanHeader* next;
    Segment* segment;
    size_t mapLength;    // large blocks: the whole mapping
};
static_assert(sizeof(SpanHeader) <= kHeader, "span header too large");

struct Segment {
    char* base;
    size_t carved;       // spans handed out from the start of the segment
    size_t freeSpans;    // of those, how many sit in the free pool
    Segment* prev;
    Segment* next;
    bool populated;      // every page already in place (prepared ahead)
};

// Block sizes: 8-byte steps up to 256, then four steps per doubling up to 32 KiB (at
// least seven blocks per span, at most an eighth of a span wasted).
constexpr size_t kSmallClasses = 32;
constexpr size_t kClasses = kSmallClasses + 28;

struct ClassTable {
    uint32_t size[kClasses] = {};
    uint8_t ofSize[kLayoutHeapMaxSpanBlock / 8 + 1] = {};
    constexpr ClassTable()
    {
        size_t c = 0;
        for (; c < kSmallClasses; ++c)
            size[c] = uint32_t((c + 1) * 8);
        for (size_t base = 256; base < kLayoutHeapMaxSpanBlock; base *= 2)
            for (size_t q = 1; q <= 4; ++q)
                size[c++] = uint32_t(base + base * q / 4);
        size_t cls = 0;
        for (size_t i = 0; i <= kLayoutHeapMaxSpanBlock / 8; ++i) {
            while (size[cls] < i * 8)
                ++cls;
            ofSize[i] = uint8_t(cls);
        }
    }
};
constexpr ClassTable kTable;
constexpr size_t kCachedClasses = 16;   // blocks up to 128 bytes
static_assert(kTable.size[kClasses - 1] == kLayoutHeapMaxSpanBlock, "class table");

class SpinLock {
public:
    void lock()
    {
        while (m_flag.exchange(true, std::memory_order_acquire)) {
            int spins = 0;
            while (m_flag.load(std::memory_order_relaxed)) {
                if (++spins > 64) {
                    sched_yield();
                    spins = 0;
                }
            }
        }
    }
    void unlock() { m_flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_flag{false};
};

using Guard = std::lock_guard<SpinLock>;

// Blocks a thread keeps while a LayoutHeapThreadCache lives on it: per class a list of
// blocks taken from the shared spans in batches, and of blocks the thread freed. Counted
// as in use by the heap until they go back. Spans stay shared, so that several threads
// filling the heap leave no half-empty spans of their own behind (spans of their own cost
// about 4 MB more on a 200 MB file read by three threads).
constexpr uint32_t kBatch = 256;
struct ThreadCache {
    void* list[kCachedClasses] = {};
    uint32_t count[kCachedClasses] = {};
};
thread_local ThreadCache* t_cache = nullptr;

// The span header of a block: every span starts on a span boundary.
SpanHeader* SpanOf(const void* block)
{
    return reinterpret_cast<SpanHeader*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(kSpan) - 1));
}

// A segment on a huge-page boundary, with huge pages asked for where the system offers
// them (far fewer TLB misses and faults while millions of records are written).
char* MapSegment()
{
    constexpr size_t kHugePage = 2 * 1024 * 1024;
    void* base = qvr::MapPages(kSegment, kHugePage, false);
    if (!base)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(base, kSegment, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(base);
}

// A range about to be filled is populated at once: one call is much cheaper than a page
// fault per page. Without fill-ahead only the spans in use become resident.
void Populate(char* from, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    madvise(from, bytes, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)bytes;
#endif
}

[[noreturn]] void Corrupt()
{
    // A foreign or already freed block: a programming error that must not go on silently.
    std::abort();
}

class Heap {
public:
    void* Alloc(size_t size);
    void Free(void* p);
    void* CachedAlloc(ThreadCache& c, size_t cls);
    void CachedFree(ThreadCache& c, SpanHeader* s, void* p);
    void FlushCache(ThreadCache& c);
    LayoutHeapStats Stats();
    void Trim();
    void StartFillAhead();
    void StopFillAhead();
    void FillAheadEnough()
    {
        std::lock_guard<std::mutex> lk(m_fillMutex);
        m_fillEnough = m_fillScopes > 0;
    }

private:
    void* AllocLarge(size_t size);
    // wake: set when the segment prepared ahead was taken (the filler makes the next one).
    SpanHeader* TakeSpan(size_t cls, bool& wake);
    Segment* NewSegment(bool& wake);
    void FillLoop(uint64_t run);
    void WakeFiller();
    void ReleaseSpan(SpanHeader* s);
    void TrimLocked(bool discardSpans);
    void* CachedRefill(ThreadCache& c, size_t cls);
    void FreeSmallLocked(SpanHeader* s, void* p);
    // A block of the class from the shared spans (under the lock); null when refused.
    void* TakeBlockLocked(size_t cls, bool& wake);

    // Doubly linked lists of spans and of segments.
    template <class Node>
    static void Unlink(Node*& head, Node* s)
    {
        if (s->prev)
            s->prev->next = s->next;
        else
            head = s->next;
        if (s->next)
            s->next->prev = s->prev;
        s->prev = s->next = nullptr;
    }
    template <class Node>
    static void PushFront(Node*& head, Node* s)
    {
        s->prev = nullptr;
        s->next = head;
        if (head)
            head->prev = s;
        head = s;
    }

    SpinLock m_lock;
    SpanHeader* m_partial[kClasses] = {};
    SpanHeader* m_freePool = nullptr;
    size_t m_freeSpans = 0;
    size_t m_trimAt = kTrimSpans;
    Segment* m_segments = nullptr;
    Segment* m_carving = nullptr;   // segment with spans not yet carved
    size_t m_segmentCount = 0;
    size_t m_largeBlocks = 0;
    size_t m_largeBytes = 0;
    size_t m_blocksInUse = 0;

    // Fill-ahead: while a reader fills the heap, a helper thread keeps the next segment
    // mapped with its pages in place, so that the reader never waits for the system to
    // clear fresh pages (the larger part of a big load's time otherwise).
    std::atomic<char*> m_ready{nullptr};   // a populated segment not yet carved
    std::mutex m_fillMutex;                // guards the fields below and the wake-ups
    std::condition_variable m_fillWake;
    std::thread m_filler;
    int m_fillScopes = 0;
    // Which filler runs: a stopped one may still be on its way out when the next scope
    // starts another, and must not take the new run for its own.
    uint64_t m_fillRun = 0;
    bool m_fillEnough = false;             // no more segments until the scopes end
};

Heap& TheHeap()
{
    // Never destroyed: blocks may be freed by static destructors after main, and an exit in
    // the middle of a load must not meet a running filler thread's destructor.
    alignas(Heap) static unsigned char storage[sizeof(Heap)];
    static Heap* heap = new (storage) Heap;
    return *heap;
}

Segment* Heap::NewSegment(bool& wake)
{
    // The segment prepared ahead when there is one, else a fresh one.
    char* base = m_ready.exchange(nullptr, std::memory_order_acq_rel);
    const bool populated = base != nullptr;
    if (populated)
        wake = true;
    else if (!(base = MapSegment()))
        return nullptr;
    Segment* seg = new (std::nothrow) Segment{base, 0, 0, nullptr, nullptr, populated};
    if (!seg) {
        qvr::UnmapPages(base, kSegment);
        return nullptr;
    }
    PushFront(m_segments, seg);
    ++m_segmentCount;
    m_trimAt = m_freeSpans + kTrimSpans;   // new system memory: trimming may pay again
    return seg;
}

SpanHeader* Heap::TakeSpan(size_t cls, bool& wake)
{
    SpanHeader* s = m_freePool;
    if (s) {
        Unlink(m_freePool, s);
        --m_freeSpans;
        --s->segment->freeSpans;
    } else {
        if (!m_carving || m_carving->carved == kSpansPerSegment) {
            Segment* seg = NewSegment(wake);
            if (!seg)
                return nullptr;
            m_carving = seg;
        }
        s = reinterpret_cast<SpanHeader*>(m_carving->base + m_carving->carved * kSpan);
        if (!m_carving->populated)
            Populate(reinterpret_cast<char*>(s), kSpan);
        ++m_carving->carved;
        s->segment = m_carving;
    }
    s->magic = kMagic;
    s->kind = kSmall;
    s->cls = uint8_t(cls);
    s->blockSize = kTable.size[cls];
    s->used = 0;
    s->capacity = uint32_t((kSpan - kHeader) / s->blockSize);
    s->bump = reinterpret_cast<char*>(s) + kHeader;
    s->freeList = nullptr;
    s->mapLength = 0;
    s->discarded = 0;
    s->prev = s->next = nullptr;
    return s;
}

void Heap::ReleaseSpan(SpanHeader* s)
{
    s->kind = kFree;
    PushFront(m_freePool, s);
    ++m_freeSpans;
    ++s->segment->freeSpans;
    if (m_freeSpans > m_trimAt)
        TrimLocked(false);
}

// Unmaps every segment without a block in use; with discardSpans the pages of the other
// free spans go back too (each such call costs a TLB flush, so not on every free).
void Heap::TrimLocked(bool discardSpans)
{
    // Whole segments without a block in use go back to the system.
    for (Segment* seg = m_segments; seg;) {
        Segment* next = seg->next;
        if (seg->carved > 0 && seg->freeSpans == seg->carved) {
            for (size_t i = 0; i < seg->carved; ++i) {
                SpanHeader* s = reinterpret_cast<SpanHeader*>(seg->base + i * kSpan);
                Unlink(m_freePool, s);
                --m_freeSpans;
            }
            Unlink(m_segments, seg);
            if (m_carving == seg)
                m_carving = nullptr;
            qvr::UnmapPages(seg->base, kSegment);
            delete seg;
            --m_segmentCount;
        }
        seg = next;
    }
    // The remaining free spans keep their header page and give their other pages back.
    const size_t page = qvr::PageSize();
    if (discardSpans && page < kSpan) {
        for (SpanHeader* s = m_freePool; s; s = s->next) {
            if (!s->discarded) {
                char* from = reinterpret_cast<char*>(s) + page;
#ifdef MADV_NOHUGEPAGE
                // Otherwise the kernel may gather the range back into a huge page and
                // fill the handed-back pages again.
                madvise(from, kSpan - page, MADV_NOHUGEPAGE);
#endif
                qvr::DiscardPages(from, kSpan - page);
                s->discarded = 1;
            }
        }
    }
    // Try again once another 2 MiB of spans have become free.
    m_trimAt = m_freeSpans + kTrimSpans;
}

void* Heap::AllocLarge(size_t size)
{
    if (size > (SIZE_MAX >> 2))
        return nullptr;
    size_t page = qvr::PageSize();
    size_t len = (size + kHeader + page - 1) & ~(page - 1);
    char* base = static_cast<char*>(qvr::MapPages(len, kSpan));
    if (!base)
        return nullptr;
    SpanHeader* h = reinterpret_cast<SpanHeader*>(base);
    h->magic = kMagic;
    h->kind = kLarge;
    h->mapLength = len;
    {
        Guard g(m_lock);
        ++m_largeBlocks;
        m_largeBytes += len;
    }
    return base + kHeader;
}

void* Heap::Alloc(size_t size)
{
    if (size > kLayoutHeapMaxSpanBlock)
        return AllocLarge(size);
    const size_t cls = kTable.ofSize[(size + 7) >> 3];
    // Only record-sized blocks are kept by threads: a batch of large blocks would hold
    // much memory for nothing at the end of a read.
    if (ThreadCache* c = t_cache; c && cls < kCachedClasses)
        return CachedAlloc(*c, cls);
    bool wake = false;
    void* p;
    {
        Guard g(m_lock);
        p = TakeBlockLocked(cls, wake);
    }
    // Outside the spin lock: the filler takes the heap's lock while holding its own.
    if (wake)
        WakeFiller();
    return p;
}

void* Heap::CachedAlloc(ThreadCache& c, size_t cls)
{
    if (void* p = c.list[cls]) {
        c.list[cls] = *static_cast<void**>(p);
        --c.count[cls];
        return p;
    }
    return CachedRefill(c, cls);
}

void* Heap::TakeBlockLocked(size_t cls, bool& wake)
{
    SpanHeader* s = m_partial[cls];
    if (!s) {
        s = TakeSpan(cls, wake);
        if (!s)
            return nullptr;
        PushFront(m_partial[cls], s);
    }
    void* p;
    if (s->freeList) {
        p = s->freeList;
        s->freeList = *static_cast<void**>(p);
    } else {
        p = s->bump;
        s->bump += s->blockSize;
    }
    if (++s->used == s->capacity)
        Unlink(m_partial[cls], s);   // full spans leave the list until a block comes back
    ++m_blocksInUse;
    return p;
}

// The thread's list of the class is empty: a batch of blocks comes from the shared spans.
void* Heap::CachedRefill(ThreadCache& c, size_t cls)
{
    bool wake = false;
    void* first = nullptr;
    {
        Guard g(m_lock);
        first = TakeBlockLocked(cls, wake);
        for (uint32_t i = 1; first && i < kBatch; ++i) {
            void* p = TakeBlockLocked(cls, wake);
            if (!p)
                break;
            *static_cast<void**>(p) = c.list[cls];
            c.list[cls] = p;
            ++c.count[cls];
        }
    }
    if (wake)
        WakeFiller();
    return first;
}

void Heap::CachedFree(ThreadCache& c, SpanHeader* s, void* p)
{
    const size_t cls = s->cls;
    *static_cast<void**>(p) = c.list[cls];
    c.list[cls] = p;
    if (++c.count[cls] <= 2 * kBatch)
        return;
    // Too many kept: half go back.
    Guard g(m_lock);
    for (uint32_t i = 0; i < kBatch; ++i) {
        void* q = c.list[cls];
        c.list[cls] = *static_cast<void**>(q);
        --c.count[cls];
        FreeSmallLocked(SpanOf(q), q);
    }
}

void Heap::FlushCache(ThreadCache& c)
{
    Guard g(m_lock);
    for (size_t cls = 0; cls < kCachedClasses; ++cls) {
        while (void* q = c.list[cls]) {
            c.list[cls] = *static_cast<void**>(q);
            FreeSmallLocked(SpanOf(q), q);
        }
        c.count[cls] = 0;
    }
}

void Heap::WakeFiller()
{
    {
        std::lock_guard<std::mutex> lk(m_fillMutex);
    }
    m_fillWake.notify_all();
}

void Heap::FillLoop(uint64_t run)
{
    std::unique_lock<std::mutex> lk(m_fillMutex);
    while (m_fillRun == run) {
        if (m_ready.load(std::memory_order_acquire) || m_fillEnough) {
            m_fillWake.wait(lk);
            continue;
        }
        lk.unlock();
        char* base = MapSegment();
        if (base)
            Populate(base, kSegment);
        lk.lock();
        if (!base) {
            // The system refuses memory: the heap's own attempts will say so; try again
            // only when it has taken a segment or the reading ends.
            m_fillWake.wait(lk);
            continue;
        }
        char* expected = nullptr;
        if (!m_ready.compare_exchange_strong(expected, base, std::memory_order_acq_rel))
            qvr::UnmapPages(base, kSegment);
    }
}

void Heap::StartFillAhead()
{
    std::lock_guard<std::mutex> lk(m_fillMutex);
    if (m_fillScopes++ > 0)
        return;
    const uint64_t run = ++m_fillRun;
    m_fillEnough = false;
    try {
        m_filler = std::thread([this, run] { FillLoop(run); });
    } catch (const std::system_error&) {
        // No thread: the heap populates as it carves, as without fill-ahead.
    }
}

std::atomic<void (*)()> g_fillStopHook{nullptr};

void Heap::StopFillAhead()
{
    std::thread filler;
    {
        std::lock_guard<std::mutex> lk(m_fillMutex);
        if (m_fillScopes == 0 || --m_fillScopes > 0)
            return;
        ++m_fillRun;
        filler.swap(m_filler);
    }
    if (void (*hook)() = g_fillStopHook.load())
        hook();
    m_fillWake.notify_all();
    if (filler.joinable())
        filler.join();
}

void Heap::Free(void* p)
{
    if (!p)
        return;
    uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    SpanHeader* s = SpanOf(p);
    if (s->magic != kMagic)
        Corrupt();
    if (s->kind == kLarge) {
        if (addr != reinterpret_cast<uintptr_t>(s) + kHeader)
            Corrupt();
        size_t len = s->mapLength;
        s->magic = 0;
        qvr::UnmapPages(s, len);
        Guard g(m_lock);
        --m_largeBlocks;
        m_largeBytes -= len;
        return;
    }
    if (s->kind != kSmall || (addr - reinterpret_cast<uintptr_t>(s) - kHeader) % s->blockSize != 0 ||
        addr < reinterpret_cast<uintptr_t>(s) + kHeader)
        Corrupt();
    if (ThreadCache* c = t_cache; c && s->cls < kCachedClasses) {
        CachedFree(*c, s, p);
        return;
    }
    Guard g(m_lock);
    FreeSmallLocked(s, p);
}

void Heap::FreeSmallLocked(SpanHeader* s, void* p)
{
    if (s->kind != kSmall || s->used == 0 || static_cast<char*>(p) >= s->bump)
        Corrupt();
    const size_t cls = s->cls;
    if (s->used == s->capacity)
        PushFront(m_partial[cls], s);
    *static_cast<void**>(p) = s->freeList;
    s->freeList = p;
    --m_blocksInUse;
    if (--s->used == 0) {
        Unlink(m_partial[cls], s);
        ReleaseSpan(s);
    }
}

LayoutHeapStats Heap::Stats()
{
    Guard g(m_lock);
    LayoutHeapStats st;
    st.segments = m_segmentCount;
    st.largeBlocks = m_largeBlocks;
    st.mappedBytes = m_segmentCount * kSegment + m_largeBytes;
    if (m_ready.load(std::memory_order_acquire))
        st.mappedBytes += kSegment;
    st.freeSpans = m_freeSpans;
    st.blocksInUse = m_blocksInUse;
    return st;
}

void Heap::Trim()
{
    char* ready = nullptr;
    {
        std::lock_guard<std::mutex> lk(m_fillMutex);
        // A segment prepared ahead is free memory too, unless a reader is still filling.
        if (m_fillScopes == 0)
            ready = m_ready.exchange(nullptr, std::memory_order_acq_rel);
    }
    if (ready)
        qvr::UnmapPages(ready, kSegment);
    Guard g(m_lock);
    TrimLocked(true);
}

} // namespace

void* LayoutHeapAlloc(size_t size)
{
    return TheHeap().Alloc(size);
}

void* LayoutHeapCalloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
        return nullptr;
    void* p = TheHeap().Alloc(total);
    // Large blocks are fresh mappings and already zero.
    if (p && total <= kLayoutHeapMaxSpanBlock)
        std::memset(p, 0, total);
    return p;
}

void LayoutHeapFree(void* block)
{
    TheHeap().Free(block);
}

LayoutHeapStats LayoutHeapGetStats()
{
    return TheHeap().Stats();
}

void LayoutHeapTrim()
{
    TheHeap().Trim();
}

LayoutHeapThreadCache::LayoutHeapThreadCache()
{
    if (t_cache)
        return;   // the outer object serves
    m_cache = new ThreadCache;
    t_cache = static_cast<ThreadCache*>(m_cache);
}

LayoutHeapThreadCache::~LayoutHeapThreadCache()
{
    if (!m_cache)
        return;
    ThreadCache* c = static_cast<ThreadCache*>(m_cache);
    TheHeap().FlushCache(*c);
    t_cache = nullptr;
    delete c;
}

void LayoutHeapFillAheadEnough()
{
    TheHeap().FillAheadEnough();
}

void LayoutHeapSetFillStopHook(void (*hook)())
{
    g_fillStopHook = hook;
}

LayoutHeapFillAhead::LayoutHeapFillAhead()
{
    TheHeap().StartFillAhead();
}

LayoutHeapFillAhead::~LayoutHeapFillAhead()
{
    TheHeap().StopFillAhead();
}
