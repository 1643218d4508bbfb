#include "view3d/wglframe.h"

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "view3d/w3dcanvas.h"

namespace {

// The window's icon: a box in perspective.
const char* const kCubeIcon[] = {
    "16 16 4 1",
    "  c None",
    ". c #202020",
    "+ c #6FA0E0",
    "@ c #3A68B0",
    "                ",
    "     .........  ",
    "    .+++++++..  ",
    "   .+++++++.@.  ",
    "  .+++++++.@@.  ",
    " .........@@@.  ",
    " .@@@@@@@.@@@.  ",
    " .@@@@@@@.@@@.  ",
    " .@@@@@@@.@@@.  ",
    " .@@@@@@@.@@.   ",
    " .@@@@@@@.@.    ",
    " .@@@@@@@..     ",
    " .........      ",
    "                ",
    "                ",
    "                ",
};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CWGLFrame, wxFrame)
    EVT_CLOSE(CWGLFrame::OnClose)
    EVT_MENU(ID_3D_OPTIONS, CWGLFrame::OnOptions)
    EVT_MENU_RANGE(ID_3D_ZOOM_IN, ID_3D_RESET, CWGLFrame::OnZoomItem)
wxEND_EVENT_TABLE()
// clang-format on

CWGLFrame::CWGLFrame(wxWindow* parent, const wxString& title, I3DDocument* document, const C3DViewOptions& options,
                     float depth)
    // The toolkit's default frame size (400 x 250 here) leaves the layout a few pixels.
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN,
              "frame"),
      m_document(document)
{
    SetIcon(wxIcon(kCubeIcon));
    m_canvas = new CW3DCanvas(this, document, options, depth);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_canvas, 1, wxEXPAND);
    SetSizer(sizer);
}

CWGLFrame::~CWGLFrame()
{
    // Destroyed with its parent, before the document heard of a close.
    if (m_document)
        m_document->On3DFrameGone();
    m_document = nullptr;
}

void CWGLFrame::DetachDocument()
{
    if (m_canvas)
        m_canvas->DetachDocument();
    m_document = nullptr;
}

void CWGLFrame::OnClose(wxCloseEvent&)
{
    // The document hears of it now, not when the window is deleted at idle time.
    I3DDocument* doc = m_document;
    DetachDocument();
    if (doc)
        doc->On3DFrameGone();
    Destroy();
}

void CWGLFrame::OnOptions(wxCommandEvent&)
{
    if (!m_document)
        return;
    // The dialog runs after this handler has returned: the document may close while it is
    // open, and this window with it.
    wxWeakRef<wxEvtHandler> life(m_document->Get3DLife());
    I3DDocument* doc = m_document;
    wxTheApp->CallAfter([life, doc] {
        if (life)
            doc->Edit3DSettings();
    });
}

void CWGLFrame::OnZoomItem(wxCommandEvent& event)
{
    static const int kKeys[] = {'Z', 'z', 'f', 'r'};
    const int i = event.GetId() - ID_3D_ZOOM_IN;
    if (m_canvas && i >= 0 && i < 4)
        m_canvas->HandleKey(kKeys[i]);
}
