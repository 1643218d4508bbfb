/*
 * Keeps the one registered host; setting it returns the previous one.
 */
#include "view3d/view3dhost.h"

namespace {
I3DFrameHost* g_host = nullptr;
}

I3DFrameHost* Get3DFrameHost()
{
    return g_host;
}

I3DFrameHost* Set3DFrameHost(I3DFrameHost* host)
{
    I3DFrameHost* old = g_host;
    g_host = host;
    return old;
}
