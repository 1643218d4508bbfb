/*
 * Maps, releases and discards anonymous private pages with mmap, munmap and madvise, and uses
 * mincore to check whether a range is still mapped. Sizes are rounded up to whole pages with an
 * overflow check. Alignment above the page size is met by mapping extra and trimming both ends, so
 * UnmapPages later needs only the rounded length.
 */
#include "platform/pagesource.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace qvr {

size_t PageSize()
{
    static const size_t page = [] {
        long v = sysconf(_SC_PAGESIZE);
        return v > 0 ? size_t(v) : size_t(4096);
    }();
    return page;
}

static size_t RoundUp(size_t n, size_t unit, bool& ok)
{
    // With unit 4096, any n above SIZE_MAX - 4095 would wrap past zero, so ok becomes false
    // instead. The mask that follows assumes unit is a power of two.
    if (n > SIZE_MAX - (unit - 1)) {
        ok = false;
        return 0;
    }
    return (n + unit - 1) & ~(unit - 1);
}

static void Populate(void* p, size_t len)
{
#ifdef MADV_POPULATE_WRITE
    if (madvise(p, len, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Older kernels: the pages fault in one by one as they are used.
    (void)p;
    (void)len;
}

void* MapPages(size_t bytes, size_t align, bool populate)
{
    const size_t page = PageSize();
    if (align < page)
        align = page;
    if (align & (align - 1))
        return nullptr;
    bool ok = true;
    size_t len = RoundUp(bytes ? bytes : 1, page, ok);
    if (!ok || len > SIZE_MAX - align)
        return nullptr;
    // Map with room to spare, then cut the unaligned head and the tail away.
    size_t span = align == page ? len : len + align;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (span == len) {
        if (populate)
            Populate(p, len);
        return p;
    }
    uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    // Example: with page 4096, align 65536 and raw 0x7f0000003000, start rounds up to
    // 0x7f0000010000. The head is then 0xd000 bytes and the tail is the remaining 0x3000 of the
    // spare 65536.
    uintptr_t start = (raw + align - 1) & ~(uintptr_t(align) - 1);
    size_t head = start - raw;
    size_t tail = span - head - len;
    if (head)
        munmap(p, head);
    if (tail)
        munmap(reinterpret_cast<void*>(start + len), tail);
    if (populate)
        Populate(reinterpret_cast<void*>(start), len);
    return reinterpret_cast<void*>(start);
}

void UnmapPages(void* base, size_t bytes)
{
    if (!base || !bytes)
        return;
    bool ok = true;
    size_t len = RoundUp(bytes, PageSize(), ok);
    if (ok)
        munmap(base, len);
}

void DiscardPages(void* base, size_t bytes)
{
    if (base && bytes)
        madvise(base, bytes, MADV_DONTNEED);
}

bool PagesMapped(const void* base, size_t bytes)
{
    const size_t page = PageSize();
    uintptr_t start = reinterpret_cast<uintptr_t>(base) & ~(uintptr_t(page) - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(base) + bytes;
    // start is rounded down to a page boundary, so a two-byte range straddling a boundary counts
    // as two pages. n is 0 only for an empty range at an aligned base, and the vector is still
    // given one byte.
    size_t n = (end - start + page - 1) / page;
    std::vector<unsigned char> vec(n ? n : 1);
    // mincore fails with ENOMEM for any unmapped page in the range.
    if (mincore(reinterpret_cast<void*>(start), end - start, vec.data()) == 0)
        return true;
    return errno != ENOMEM;
}

} // namespace qvr
