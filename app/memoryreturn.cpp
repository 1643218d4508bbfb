/*
 * Merges requests to give memory back into one pass queued on the event loop, and runs the pass at
 * once when there is no application object.
 */
#include "app/memoryreturn.h"

#include <wx/app.h>

#include "database/layoutheap.h"
#include "platform/heapreturn.h"

namespace {

bool g_returnPending = false;

void ReturnFreeMemory()
{
    // Cleared before the work, so a request made after this point queues a fresh pass.
    g_returnPending = false;
    LayoutHeapTrim();
    qvr::ReturnFreeHeapPages();
}

}  // namespace

void ReturnMemoryWhenIdle()
{
    if (g_returnPending)
        return;
    if (!wxTheApp) {
        ReturnFreeMemory();
        return;
    }
    g_returnPending = true;
    wxTheApp->CallAfter([] { ReturnFreeMemory(); });
}
