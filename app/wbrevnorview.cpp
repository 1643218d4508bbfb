#include "app/wbrevnorview.h"

#include "app/wbrdocmdichildframe.h"
#include "app/wbrevnorapp.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWBrevnorView, wxView);

bool CWBrevnorView::OnCreate(wxDocument* doc, long)
{
    m_childFrame = wxGetApp().CreateChildFrame(doc, this);
    if (!m_childFrame)
        return false;
    SetFrame(m_childFrame);
    m_childFrame->Show(true);
    Activate(true);
    return true;
}

void CWBrevnorView::OnDraw(wxDC*) {}

bool CWBrevnorView::OnClose(bool deleteWindow)
{
    if (!GetDocument()->Close())
        return false;
    Activate(false);
    if (deleteWindow && m_childFrame) {
        m_childFrame->Destroy();
        m_childFrame = nullptr;
        SetFrame(nullptr);
    }
    return true;
}
