/*
 * Holds the registered load frame in an atomic pointer, which is read with acquire and swapped
 * with acq_rel so the previous frame comes back, and gives the scan-stage document hooks empty
 * defaults.
 */
#include "formats/loadservices.h"

#include <atomic>

namespace {
std::atomic<ILoadFrame*> g_frame{nullptr};
}

ILoadFrame* GetLoadFrame()
{
    return g_frame.load(std::memory_order_acquire);
}

ILoadFrame* SetLoadFrame(ILoadFrame* frame)
{
    return g_frame.exchange(frame, std::memory_order_acq_rel);
}

void ILoadDocument::AssignStrName(std::string_view, CGDSScanStructure*) {}
void ILoadDocument::AddStrRef(std::string_view, uint64_t) {}
void ILoadDocument::FlagUnreferencedStructures() {}
void ILoadDocument::WithdrawScanLib(const CGDSScanLib&) {}
