#pragma once
// The modal "Object Properties" dialog of a canvas's selection: the selected elements one
// at a time, each on the notebook page of its kind, stepped through with "<<" and ">>";
// "Apply" and OK write the shown page into the element. Lengths are shown in database
// units or in user units ("Use Db Units").
//
// Nothing the user left alone is ever written back: every field remembers what it
// showed, and a field whose text is still that text keeps the stored value exactly
// (a "%g" text of a long coordinate, of a quotient, of an angle, or a Latin-1 string
// re-encoded, would otherwise move or change the element on a bare OK). Every edited
// field is checked before anything changes: a value that is no number, out of range
// (layers and data types 0..65535, counts 1..32767, magnification > 0) or a point
// outside the 32-bit coordinates is reported, and the dialog stays open with nothing
// applied. The document stops the drawing before the element changes and renews the
// boxes of its structure and of every structure placing it afterwards.
// User-interface thread only.
#include <map>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"

class CGDSElement;
class CGDSStructure;
class CWBrevnorScrWindow;
class ICanvasDocument;
class IEditDocument;
class wxGrid;
class wxTextCtrl;

class CWDlgSelObjProps : public wxDialog {
public:
    // Makes this the canvases' properties dialog (canvas/canvasdialogs.h).
    static void RegisterForCanvases();

    // start: the context-menu point (client pixels) that picks the element shown first.
    CWDlgSelObjProps(wxWindow* parent, const wxPoint& start, ICanvasDocument* selectionDocument,
                     IEditDocument* document, CWBrevnorScrWindow* canvas);
    ~CWDlgSelObjProps() override;
    bool IsLoaded() const { return m_loaded; }
    // Collects the selected elements and shows the one at the start point (the first
    // without one).
    void Prepare();

    // --- stepping (direction -1, 0 or +1)
    void Step(int direction);
    CGDSElement* GetElement() const { return m_pos >= 0 && size_t(m_pos) < m_set.size() ? m_set[size_t(m_pos)].element : nullptr; }
    int GetPosition() const { return m_pos; }
    int GetCount() const { return int(m_set.size()); }

    // --- units and applying
    void SetUseDbUnits(bool on);
    bool IsUseDbUnits() const { return m_dbUnits; }
    // Writes the shown page into the element; false (after a message, nothing changed)
    // when a field is refused.
    bool Apply();
    // The two coordinate tables (for tests and the page code).
    wxGrid* GetBoundaryGrid() const { return m_grids[0]; }
    wxGrid* GetPathGrid() const { return m_grids[1]; }

private:
    struct Entry {
        CGDSElement* element;
        CGDSStructure* owner;
    };
    // One remembered field: what it showed, and the value (database units for lengths).
    struct Shown {
        wxString text;
        double value = 0;
    };

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnPrev(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnUseDbUnits(wxCommandEvent& event);

    void ShowElement();
    void UpdateButtons();
    void FillBoundary(CGDSElement* e);
    void FillSRef(CGDSElement* e);
    void FillARef(CGDSElement* e);
    void FillPath(CGDSElement* e);
    void FillText(CGDSElement* e);
    void FillGrid(wxGrid* grid, CGDSElement* e);
    bool ApplyBoundary(CGDSElement* e, CGDSStructure* owner);
    bool ApplyPath(CGDSElement* e, CGDSStructure* owner);
    bool ApplyText(CGDSElement* e, CGDSStructure* owner);
    bool ApplySRef(CGDSElement* e, CGDSStructure* owner);
    bool ApplyARef(CGDSElement* e, CGDSStructure* owner);
    // The grid's points back; changed tells whether any differs. False after a message.
    bool ReadGrid(wxGrid* grid, CGDSElement* e, std::vector<std::int32_t>& xy, bool& changed);
    // The transform fields of a page ("sref", "aref", "text"); false after a message.
    struct Transform {
        double mag = 1, angle = 0;
        bool reflected = false, absMag = false, absAngle = false;
        bool changed = false;
    };
    void FillTransform(const char* page, CGDSElement* e);
    bool ReadTransform(const char* page, CGDSElement* e, Transform& t);
    static void WriteTransform(CGDSElement* e, const Transform& t);

    // --- fields
    wxTextCtrl* Text(const char* name) const;
    wxString LengthText(double db) const;
    wxString LengthText(double db, bool dbUnits) const;
    void SetLength(const char* name, double db);
    void SetNumber(const char* name, double v, const wxString& text);
    // The field's value: the remembered one while its text is as shown, else the text read
    // (a length in the current units, as database units). False after a message.
    bool ReadLength(const char* name, double& db, bool& edited);
    // The field's text and what it showed; false when it shows nothing of the element.
    bool ShownField(const char* name, wxString& text, const Shown*& shown) const;
    bool ReadNumber(const char* name, double& v, bool& edited);
    bool ReadInteger(const char* name, long long lo, long long hi, const wxString& message, long long& v,
                     bool& edited);
    void Refuse(const wxString& text);

    bool m_loaded = false;
    wxPoint m_start;
    ICanvasDocument* m_selectionDocument = nullptr;
    IEditDocument* m_document = nullptr;
    CWBrevnorScrWindow* m_canvas = nullptr;
    std::vector<Entry> m_set;
    int m_pos = -1;
    bool m_dbUnits = false;
    double m_unit = 0;  // user units per database unit of the element shown
    wxGrid* m_grids[2] = {nullptr, nullptr};
    std::map<const wxWindow*, Shown> m_shown;
    std::vector<Shown> m_cells[2];  // X and Y of every row of each grid
};
