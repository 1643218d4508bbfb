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
