#pragma once
// CWGLFrame: the top-level window of a document's 3D view (at most one per document). It
// holds one CW3DCanvas and handles the canvas popup's "Options" and zoom items itself, so
// that they act on this document's view whatever document is current in the main frame.
// The mouse-mode items travel on to the main frame.
//
// Closing the window tells the document at once; the document's teardown detaches and
// destroys the window. User-interface thread only.
#include <wx/frame.h>

#include "view3d/view3dhost.h"

class CW3DCanvas;

class CWGLFrame : public wxFrame {
public:
    CWGLFrame(wxWindow* parent, const wxString& title, I3DDocument* document, const C3DViewOptions& options,
              float depth);
    ~CWGLFrame() override;

    CW3DCanvas* GetCanvas() const { return m_canvas; }
    I3DDocument* GetDocument() const { return m_document; }
    // The document is going: the scene build stops and the window forgets it (the caller
    // then destroys the window).
    void DetachDocument();

private:
    void OnClose(wxCloseEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnZoomItem(wxCommandEvent& event);

    I3DDocument* m_document = nullptr;
    CW3DCanvas* m_canvas = nullptr;  // a child window

    wxDECLARE_EVENT_TABLE();
};
