/*
 * Tests the replaceable probe of available memory, its headroom under an address-space limit, and
 * aligned page mappings. The limit test runs in a child process through EXPECT_EXIT.
 */
#include "platform/memprobe.h"
#include "platform/pagesource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

uint64_t FakeLow() { return 1000; }

TEST(MemProbe, ReplaceableProbe)
{
    EXPECT_GT(qvr::AvailableAddressSpace(), 0u);
    // SetAvailableMemoryProbe returns the previous probe, and nullptr brings back the system one.
    qvr::AvailableMemoryFn old = qvr::SetAvailableMemoryProbe(&FakeLow);
    EXPECT_EQ(qvr::AvailableAddressSpace(), 1000u);
    EXPECT_EQ(qvr::SetAvailableMemoryProbe(old), &FakeLow);
    qvr::SetAvailableMemoryProbe(nullptr);
    EXPECT_EQ(qvr::AvailableAddressSpace(), qvr::SystemAvailableAddressSpace());
}

// Run in a child process: the limit must not leak into other tests.
void ProbeUnderLimit()
{
    struct rlimit none;
    getrlimit(RLIMIT_AS, &none);
    // Limit to what is in use now plus 256 MiB; the headroom must then be about 256 MiB.
    uint64_t used = 0;
    // The first field of statm is the process's total size in pages.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(f, "%llu", &pages) == 1)
            used = pages * qvr::PageSize();
        std::fclose(f);
    }
    struct rlimit lim = none;
    lim.rlim_cur = used + (256u << 20);
    // Exit code 2 marks a failed setrlimit and 1 a headroom out of range; only 0 passes.
    if (setrlimit(RLIMIT_AS, &lim) != 0)
        std::exit(2);
    uint64_t head = qvr::SystemAvailableAddressSpace();
    bool near = head > (200u << 20) && head <= (256u << 20);
    std::exit(near ? 0 : 1);
}

TEST(MemProbeDeath, HeadroomUnderAddressSpaceLimit)
{
    EXPECT_EXIT(ProbeUnderLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(PageSource, AlignedMapAndUnmap)
{
    const size_t align = 64 * 1024;
    // The size is not a page multiple, and the byte at offset 99999 reads zero.
    char* p = static_cast<char*>(qvr::MapPages(100000, align));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    EXPECT_EQ(p[99999], 0);
    p[0] = 1;
    EXPECT_TRUE(qvr::PagesMapped(p, 100000));
    qvr::UnmapPages(p, 100000);
    EXPECT_FALSE(qvr::PagesMapped(p, 100000));
    EXPECT_EQ(qvr::MapPages(SIZE_MAX - 10, align), nullptr);
}

} // namespace
