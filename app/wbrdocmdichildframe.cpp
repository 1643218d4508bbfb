#include "app/wbrdocmdichildframe.h"

CWBrDocMDIChildFrame::CWBrDocMDIChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent,
                                           wxWindowID id, const wxString& title, const wxPoint& pos,
                                           const wxSize& size, long style, const wxString& name)
    : wxDocMDIChildFrame(doc, view, parent, id, title, pos, size, style, name)
{
}
