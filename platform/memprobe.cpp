#include "platform/memprobe.h"

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace qvr {

static std::atomic<AvailableMemoryFn> g_probe{&SystemAvailableAddressSpace};

static uint64_t CurrentVirtualSize()
{
    // First field of statm: total program size in pages.
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    long page = sysconf(_SC_PAGESIZE);
    return got == 1 && page > 0 ? pages * uint64_t(page) : 0;
}

uint64_t SystemAvailableAddressSpace()
{
    struct rlimit lim;
    if (getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return kPlentyOfMemory;
    uint64_t limit = lim.rlim_cur;
    uint64_t used = CurrentVirtualSize();
    return used < limit ? limit - used : 0;
}

uint64_t AvailableAddressSpace()
{
    return g_probe.load(std::memory_order_acquire)();
}

AvailableMemoryFn SetAvailableMemoryProbe(AvailableMemoryFn fn)
{
    return g_probe.exchange(fn ? fn : &SystemAvailableAddressSpace, std::memory_order_acq_rel);
}

} // namespace qvr
