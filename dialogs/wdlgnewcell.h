#pragma once
// The modal "New Cell" dialog: the name of a new structure and, for a new document, its
// two UNITS values (a database unit in user units and in metres) and the size of the
// view it starts with. OK tests every field: the name must be a valid structure name,
// the numbers finite and greater than 0; a bad field is reported and the dialog stays.
// User-interface thread only.
#include <string>

#include <wx/dialog.h>

class CWDlgNewCell : public wxDialog {
public:
    explicit CWDlgNewCell(wxWindow* parent);
    // False when the resource could not be loaded (the dialog must not be shown).
    bool IsLoaded() const { return m_loaded; }

    void SetStructName(const wxString& name);
    wxString GetStructName() const;
    // The name as the bytes a structure name is kept in (UTF-8).
    std::string GetStructNameBytes() const;
    // The fields as numbers; false when a field does not hold one.
    bool GetNumDbUnits(double& v) const;
    bool GetSizeDbUnits(double& v) const;
    bool GetViewWidth(double& v) const;
    bool GetViewHeight(double& v) const;
    // The units and the view size of an open document do not change.
    void DisableUnitsAndSize();
    // The test OK runs: false, after one message for the name and one for the first bad
    // number, when the dialog must stay open.
    bool Validate() override;

    // The program-wide new-cell box (0, 0, width, height; 200 x 200 until a new cell is
    // made): a new document's extent until its first element, and the dialog's default
    // view size.
    static const double* GetNewCellBox();
    static void SetNewCellSize(double width, double height);

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    bool FieldNumber(const char* name, double& v) const;

    bool m_loaded = false;
};
