#pragma once
// The one notice of the remote control: what a request has to tell the user
// ("Attention" when a request names no file, the test message, a remote
// load's log messages). Modeless and reused: it is shown after the answer has
// left, a new notice replaces the text of the last one, and no client can pile
// boxes on the desktop or keep remote control waiting on one. OK hides it. A
// long text (a load's list of missing structures) is shown in a scrolling text.
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CDlgRemoteNotice : public wxDialog {
public:
    explicit CDlgRemoteNotice(wxWindow* parent);

    // Shows `text` under `caption`, in place of what the notice showed.
    void ShowNotice(const wxString& caption, const wxString& text);
    wxString GetMessage() const;
    // The scrolling text of a long notice; null while the notice is short.
    wxTextCtrl* GetListText() const;

private:
    wxStaticText* m_text = nullptr;
    wxTextCtrl* m_list = nullptr;
};
