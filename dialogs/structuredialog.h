#pragma once
// What the three structure dialogs of a canvas share (Structure Hierarchy, Structure
// Selection, Overlay Structures): the document they were made for, the canvas of the
// last request, the structure list handed in at every request and the rows of their
// list. Cancel and the close box hide them; the canvas destroys them when it goes.
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"
#include "dialogs/structurerows.h"

class CGDSStructure;
class CWBrevnorScrWindow;
class IStructuresDocument;

class CStructureDialog : public wxDialog, public ICanvasDialog {
public:
    ~CStructureDialog() override;
    bool IsLoaded() const { return m_loaded; }
    // The canvas's request: its canvas, title and size, a fresh structure list, then the
    // dialog's initialisation.
    void Present(const CanvasDialogRequest& request) override;
    void Release() override { Cleanup(); }
    // Forgets the structure list and the rows (the canvas's teardown).
    void Cleanup();
    const CStructureRows& Rows() const { return m_rows; }

protected:
    explicit CStructureDialog(std::unique_ptr<IStructuresDocument> document);
    // Builds the dialog from its resource, with the list control and title line named.
    bool Load(wxWindow* parent, const char* resource, const char* list, const char* title);
    // Runs at every request; `shownAlready` when the dialog is visible.
    virtual void Initialise(bool shownAlready) = 0;
    // The rows of the structure list (a hand cursor over them), the active structure's
    // row selected; its row, or 0 when it has none and `orFirst`.
    long ShowRows(bool orFirst);

    std::unique_ptr<IStructuresDocument> m_document;
    CWBrevnorScrWindow* m_canvas = nullptr;
    std::vector<CGDSStructure*> m_structures;
    CStructureRows m_rows;

private:
    void OnHide(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    bool m_loaded = false;
    bool m_sized = false;
};
