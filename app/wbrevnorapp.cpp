#include "app/wbrevnorapp.h"
#include <wx/frame.h>

bool CWBrevnorApp::OnInit()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "QVREdit");
    frame->Show();
    SetTopWindow(frame);
    return true;
}

int CWBrevnorApp::OnExit()
{
    return wxApp::OnExit();
}
