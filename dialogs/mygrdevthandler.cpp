/*
 * Handles a grid's events on behalf of the dialog that owns it. Scroll and key events make the
 * owner repaint at once, and in the layers dialog a check-box event becomes a cell click at the
 * grid cursor. Each event then goes on to wxEvtHandler's normal processing.
 */
#include "dialogs/mygrdevthandler.h"

#include <wx/grid.h>

#include "dialogs/wdlglayerssettings.h"

namespace {

bool IsScrollWinEvent(wxEventType t)
{
    return t == wxEVT_SCROLLWIN_TOP || t == wxEVT_SCROLLWIN_BOTTOM || t == wxEVT_SCROLLWIN_LINEUP ||
           t == wxEVT_SCROLLWIN_LINEDOWN || t == wxEVT_SCROLLWIN_PAGEUP || t == wxEVT_SCROLLWIN_PAGEDOWN ||
           t == wxEVT_SCROLLWIN_THUMBTRACK || t == wxEVT_SCROLLWIN_THUMBRELEASE;
}

bool IsKeyEvent(wxEventType t)
{
    return t == wxEVT_KEY_DOWN || t == wxEVT_KEY_UP || t == wxEVT_CHAR || t == wxEVT_CHAR_HOOK;
}

}  // namespace

MyGrdEvtHandler::MyGrdEvtHandler(wxGrid* grid, wxWindow* owner) : m_owner(owner), m_grid(grid) {}

bool MyGrdEvtHandler::ProcessEvent(wxEvent& event)
{
    // Without a grid or an owner, events are not processed at all, not even passed on.
    if (!m_grid || !m_owner)
        return false;
    if (!GetEvtHandlerEnabled())
        return wxEvtHandler::ProcessEvent(event);
    const wxEventType type = event.GetEventType();
    const bool scroll = IsScrollWinEvent(type);
    // Update repaints the owner's pending areas now; scroll events get it both before and after
    // they are handled.
    if (scroll || IsKeyEvent(type))
        m_owner->Update();
    // Only the layers dialog toggles cells on a click; other dialogs with a grid
    // (the patterns dialog) have nothing to toggle.
    if (type == wxEVT_CHECKBOX) {
        if (auto* layers = dynamic_cast<CWDlgLayersSettings*>(m_owner)) {
            // Built from the grid cursor's row and column, because the check-box event names no
            // cell.
            wxGridEvent click(m_grid->GetId(), wxEVT_CHECKBOX, m_owner, m_grid->GetGridCursorRow(),
                              m_grid->GetGridCursorCol(), -1, -1, true, wxKeyboardState());
            layers->OnCellLeftClick(click);
        }
    }
    const bool handled = wxEvtHandler::ProcessEvent(event);
    if (scroll)
        m_owner->Update();
    return handled;
}
