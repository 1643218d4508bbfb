#pragma once
// The modeless "Overlay Structures Selection" dialog of a canvas (View > Overlay
// Structures): picks the active top structure and a second one drawn over it. The two
// fields are editable; ">>" puts the selected row's name into one, and the bytes it took
// are kept, so that a name that is not UTF-8 still finds its structure. The canvas makes
// it at the first request and keeps it, hidden between showings, until the canvas goes.
#include <memory>
#include <string>

#include "dialogs/structuredialog.h"

class wxListEvent;
class wxTextCtrl;

class CWDlgOvlStructures : public CStructureDialog {
public:
    CWDlgOvlStructures(wxWindow* parent, std::unique_ptr<IStructuresDocument> document);

    // ">>" of field 0 (the active structure) or 1 (the overlaid one): the selected row's
    // name, refused with a box when the other field holds it.
    void SetField(int field);
    void ClearField(int field);
    // What OK does: hidden; when either choice differs from the document's, the overlay
    // and the active structure are set, and the canvas redraws (fitted with fit view).
    void Accept();
    // A field's name as bytes: those ">>" took while the text is unchanged, else the text.
    std::string FieldName(int field) const;
    void SelectRow(long row);

private:
    wxTextCtrl* Field(int field) const;
    void SetFieldName(int field, const std::string& name);
    // A hidden dialog is initialised anew (the first field shows the active structure
    // again, the second keeps what it held); a shown one selects the active row again.
    void Initialise(bool shownAlready) override;
    void OnListSelected(wxListEvent& event);
    void OnOK(wxCommandEvent&) { Accept(); }
    void OnSetFirst(wxCommandEvent&) { SetField(0); }
    void OnSetSecond(wxCommandEvent&) { SetField(1); }
    void OnClearFirst(wxCommandEvent&) { ClearField(0); }
    void OnClearSecond(wxCommandEvent&) { ClearField(1); }
    void OnFitView(wxCommandEvent& event) { m_fit = event.IsChecked(); }

    long m_selection = -1;
    bool m_fit = true;
    std::string m_names[2];  // the bytes a field was last given

    wxDECLARE_EVENT_TABLE();
};
