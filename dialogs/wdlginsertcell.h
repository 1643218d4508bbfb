#pragma once
// The modal "Insert Cell/Structure" dialog: either a new, empty structure under a typed
// name (the document adds it), or an existing structure placed as a single or an array
// reference with a magnification, an angle and an X reflection. For the second it fills
// a CellPlacement and hands it through the document to the canvas, where the user places
// it with the mouse. Every typed value is checked before anything reaches the document:
// a bad one is reported and the dialog stays open as typed.
// User-interface thread only.
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"
#include "dialogs/structurerows.h"

class CGDSStructure;
class CWBrevnorScrWindow;
class IEditDocument;
class myListCtrl3;
class wxListEvent;
struct CellPlacement;

class CWDlgInsertCell : public wxDialog {
public:
    // Makes this the frame's Insert Cell dialog (canvas/canvasdialogs.h).
    static void RegisterForCanvases();

    explicit CWDlgInsertCell(wxWindow* parent);
    ~CWDlgInsertCell() override;
    bool IsLoaded() const { return m_loaded; }

    void SetDocument(IEditDocument* document, CWBrevnorScrWindow* canvas);
    void SetStructures(const std::vector<CGDSStructure*>& structures) { m_structures = structures; }
    // Lists the structures that have a name and selects the row last selected (the first).
    void Prepare();
    CGDSStructure* GetSelectedStructure() const;
    void SelectRow(long row);
    void EnableArrayFields(bool enable);

    // The buttons' work (public for the tests that press them).
    void NewCell();
    void PlaceOldCell();

private:
    void OnOldCellSelected(wxListEvent& event);
    void OnNewCell(wxCommandEvent& event);
    void OnOldCell(wxCommandEvent& event);
    void OnPlacementKind(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // The record from the transformation and array fields; null (after the message)
    // when a field is bad.
    std::unique_ptr<CellPlacement> ReadPlacement();

    bool m_loaded = false;
    std::vector<CGDSStructure*> m_structures;
    long m_selected = -1;
    IEditDocument* m_document = nullptr;
    CWBrevnorScrWindow* m_canvas = nullptr;
    CStructureRows m_rows;
};
