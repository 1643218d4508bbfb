/*
 * Reports how much address space the process may still map: the RLIMIT_AS soft limit minus the
 * program size read from /proc/self/statm, and the resident size from the same file. Callers go
 * through an atomic function pointer, so a test can swap in its own probe and restore the system
 * one by passing null.
 */
#include "platform/memprobe.h"

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace qvr {

static std::atomic<AvailableMemoryFn> g_probe{&SystemAvailableAddressSpace};

// Field `field` (0: program size, 1: resident) of /proc/self/statm, in bytes; 0 when unread.
static uint64_t StatmBytes(int field)
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages[2] = {0, 0};
    int got = std::fscanf(f, "%llu %llu", &pages[0], &pages[1]);
    std::fclose(f);
    long page = sysconf(_SC_PAGESIZE);
    // The count check stops a short or failed read from reporting a field it never parsed. For
    // example, if fscanf returns 1, the program size is reported but the resident size is 0.
    return got > field && page > 0 ? pages[field] * uint64_t(page) : 0;
}

static uint64_t CurrentVirtualSize()
{
    return StatmBytes(0);
}

uint64_t ResidentBytes()
{
    return StatmBytes(1);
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
