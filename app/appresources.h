#pragma once
// The program's own images: tool-bar bitmaps, icons and named cursors, drawn
// once at first use. Names are matched without regard to case. User-interface
// thread only (wx bitmaps are GUI objects).
#include <vector>

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/icon.h>
#include <wx/string.h>

// A 16 x 16 bitmap resource ("NEW", "ZOOMIN", "IDB_GRIDSETUP", "IDB_ABOUT_APP"...);
// wxNullBitmap for an unknown name.
wxBitmap QvrLoadBitmapResource(const wxString& name);

// "MDI_ICN" (main window) or "CHRT_ICN" (child windows); wxNullIcon otherwise.
wxIcon QvrLoadIconResource(const wxString& name);

// A named cursor resource ("CURSOR_MYCROSS", "WXCURSOR_MAGNIFIER"...);
// wxNullCursor for an unknown name.
wxCursor QvrLoadCursorResource(const wxString& name);

// Names of every bitmap resource (for tests).
std::vector<wxString> QvrBitmapResourceNames();
