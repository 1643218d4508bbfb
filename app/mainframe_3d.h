#pragma once
// The main frame's 3D View command (Ctrl+3) and what the 3D view asks of the frame.
#include <wx/string.h>

class CWMainFrame;
class wxWindow;

// Binds the 3D View command and registers the frame as the 3D view's host. Called once
// from the frame's constructor.
void Bind3DCommands(CWMainFrame* frame);

// Whether the OpenGL library loads and the display offers a pixel format with double
// buffering and a depth buffer; otherwise says "Library %s is not loaded!" (caption
// "Load error!") and answers false.
bool CheckOpenGL(wxWindow* parent);
// Tests: the library the probe loads (empty: the real one).
void SetOpenGLProbeLibrary(const wxString& name);
