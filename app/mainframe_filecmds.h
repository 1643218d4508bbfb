#pragma once
// The main frame's file and printing commands: Add file (202, tool 1000), Close (203,
// tool 1001), Close All (204), Save As Image (208), Save to File (209), Preview (211),
// Printer Setup (212), Page Setup (213), Print (214) and Check for Upgrade (227).
#include <wx/string.h>

class CWMainFrame;

// Binds the commands; called once from the frame's constructor.
void BindFileCommands(CWMainFrame* frame);

// Print Preview's title: "Print Preview", with the active structure's name as
// :"NAME" when there is one.
wxString PrintPreviewTitle(const char* structureName);
