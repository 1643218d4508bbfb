#pragma once
// A long list of messages (the structures a layout places but does not hold, for
// one) shown in a read-only text that scrolls. A message box grows with its text
// and would stand taller than the screen, its OK button out of reach.
#include <wx/dialog.h>

class wxTextCtrl;

// Longer than this many lines, a message goes into a scrolling text.
constexpr int kMessageBoxLines = 15;

// Whether `text` has more lines than a message box shows well.
bool IsLongMessage(const wxString& text);

// The read-only, scrolling text of a long message, sized to show a screenful of it.
wxTextCtrl* NewMessageListText(wxWindow* parent, const wxString& text);

class CDlgMessageList : public wxDialog {
public:
    // `style`: the icon of the message box it stands for (wxICON_INFORMATION ...).
    CDlgMessageList(wxWindow* parent, const wxString& title, const wxString& text, long style);
    wxString GetText() const;
    wxTextCtrl* GetTextCtrl() const { return m_text; }

private:
    wxTextCtrl* m_text = nullptr;

    wxDECLARE_CLASS(CDlgMessageList);
};
