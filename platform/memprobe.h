#pragma once
#include <cstdint>

// Available address space for the layout: the headroom under RLIMIT_AS, or "plenty" when
// no limit is set. Read through one replaceable function so that tests can simulate a
// nearly exhausted process.
namespace qvr {

using AvailableMemoryFn = uint64_t (*)();

// The value reported when the process has no address-space limit.
constexpr uint64_t kPlentyOfMemory = uint64_t(1) << 46;

// Bytes of address space this process may still map.
uint64_t AvailableAddressSpace();

// Replaces the probe; null restores the system probe. Returns the previous probe.
AvailableMemoryFn SetAvailableMemoryProbe(AvailableMemoryFn fn);

// The system probe itself (RLIMIT_AS minus the current virtual size).
uint64_t SystemAvailableAddressSpace();

// Bytes of this process resident in memory now (what the system reports as VmRSS); 0
// when the system does not say.
uint64_t ResidentBytes();

} // namespace qvr
