/*
 * Decides when a message is too long for a message box and builds the read-only, scrolling text
 * that shows it instead, sized from the font and capped at half the display's client area.
 * CDlgMessageList puts the message box's icon beside that text, with an OK button under both, in a
 * resizable dialog fitted to its contents and centred on the parent.
 */
#include "dialogs/dlgmessagelist.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(CDlgMessageList, wxDialog);

namespace {

// Error wins over warning when both bits are set; any other style, none included, gives the
// information icon.
wxArtID IconOf(long style)
{
    if (style & wxICON_ERROR)
        return wxART_ERROR;
    if (style & wxICON_WARNING)
        return wxART_WARNING;
    return wxART_INFORMATION;
}

}  // namespace

bool IsLongMessage(const wxString& text)
{
    // The lines a box shows: a closing line break adds none.
    wxString body = text;
    while (body.EndsWith("\n"))
        body.RemoveLast();
    // Example: "a\nb\n\n" trims to "a\nb", one break and so two lines; with the limit at 15,
    // sixteen lines are needed before this answers true. Empty text counts as one line.
    return int(body.Freq('\n')) + 1 > kMessageBoxLines;
}

wxTextCtrl* NewMessageListText(wxWindow* parent, const wxString& text)
{
    auto* ctrl = new wxTextCtrl(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    // About twenty lines of sixty-odd characters, never more than half the screen.
    const int line = ctrl->GetCharHeight();
    const wxRect screen = wxDisplay(parent).GetClientArea();
    // Example: 8-pixel characters on a 1920-pixel-wide area give min(512, 960) = 512.
    const int width = std::min(ctrl->GetCharWidth() * 64, screen.width / 2);
    const int height = std::min(line * 20, screen.height / 2);
    ctrl->SetMinSize(wxSize(width, height));
    // Puts the caret at the start so the first lines show rather than the end.
    ctrl->SetInsertionPoint(0);
    return ctrl;
}

CDlgMessageList::CDlgMessageList(wxWindow* parent, const wxString& title, const wxString& text, long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(IconOf(style), wxART_MESSAGE_BOX)), 0,
             wxALL | wxALIGN_TOP, 10);
    m_text = NewMessageListText(this, text);
    row->Add(m_text, 1, wxTOP | wxRIGHT | wxEXPAND, 10);
    sizer->Add(row, 1, wxEXPAND);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTRE, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

wxString CDlgMessageList::GetText() const
{
    return m_text->GetValue();
}
