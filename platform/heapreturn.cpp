#include "platform/heapreturn.h"

#include <cstdlib>   // defines __GLIBC__ with the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qvr {

namespace {
constexpr int kThresholdBytes = 1024 * 1024;
}

void FixHeapThresholds()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kThresholdBytes);
    mallopt(M_MXFAST, 0);
#endif
}

void ReturnFreeHeapPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace qvr
