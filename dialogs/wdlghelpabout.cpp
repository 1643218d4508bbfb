/*
 * Loads the About dialog from its resource and, only when that succeeds, fills the product line,
 * gives the support button a hand cursor and writes the legal notice. The support button opens the
 * Support dialog modally on top of this one.
 */
#include "dialogs/wdlghelpabout.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/dbutils.h"
#include "dialogs/wdlghelpsupport.h"

wxBEGIN_EVENT_TABLE(CWDlgHelpAbout, wxDialog)
    EVT_BUTTON(XRCID("about_help_techsupp"), CWDlgHelpAbout::OnTechSupport)
wxEND_EVENT_TABLE()

wxString CWDlgHelpAbout::ProductLine()
{
    // The version is fixed as 3 and 0, with the minor number padded to two digits (3.00). Only the
    // bit count comes from the running system.
    return wxString::Format("%s  %d.%02d (%s on %d-bit OS platform)", kQvrAppName, 3, 0, "x64",
                            wxIsPlatform64Bit() ? 64 : 32);
}

CWDlgHelpAbout::CWDlgHelpAbout(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_about_comp");
    if (!m_loaded)
        return;
    // Filled here rather than at the dialog's initialisation: the texts are there
    // however the dialog is run.
    if (auto* name = wxDynamicCast(FindWindow(XRCID("about_comp_name")), wxStaticText))
        name->SetLabel(ProductLine());
    if (auto* support = FindWindow(XRCID("about_help_techsupp")))
        support->SetCursor(wxCursor(wxCURSOR_HAND));
    if (auto* law = wxDynamicCast(FindWindow(XRCID("about_copyright_law")), wxTextCtrl)) {
        // ChangeValue replaces whatever text the resource gave the field without sending a change
        // event, and the notice is then appended after the single space.
        law->ChangeValue(" ");
        law->AppendText(
            "Warning: this computer program is protected by copyright law and international treaties.\n"
            "Unauthorized reproduction or distribution of this program, or any portion of it, is prohibited by law.");
    }
}

void CWDlgHelpAbout::OnTechSupport(wxCommandEvent& event)
{
    // The button's top-level window is this dialog. Without an event source, this dialog is used
    // as the parent.
    auto* parent = wxDynamicCast(event.GetEventObject(), wxWindow);
    RunSupportDialog(parent ? wxGetTopLevelParent(parent) : this);
}
