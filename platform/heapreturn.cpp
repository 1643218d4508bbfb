/*
 * Fixes glibc's heap thresholds at start-up and trims free arena pages on demand; without glibc
 * both calls do nothing.
 */
#include "platform/heapreturn.h"

#include <cstdlib>   // defines __GLIBC__ with the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qvr {

namespace {
constexpr int kThresholdBytes = 1024 * 1024;
}

bool FixHeapThresholds()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kThresholdBytes) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kThresholdBytes) == 1;
    const bool fastSet = mallopt(M_MXFAST, 0) == 1;
    // True only when all three settings took, since mallopt returns 1 on success.
    return mmapSet && trimSet && fastSet;
#else
    return false;
#endif
}

void ReturnFreeHeapPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace qvr
