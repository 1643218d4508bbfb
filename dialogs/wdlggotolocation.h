#pragma once
// "Go to Location": zooms its canvas to an area given by its centre and size in user
// units. Modeless, one per canvas (the canvas dialog hook makes it at the first Go To
// and shows it again later); the four number fields keep what was typed between showings.
// A field that is no finite number, or a size that is not positive, is refused with the
// field's message and the dialog is shown again.
#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"
#include "dialogs/structuresdocument.h"

class CWBrevnorScrWindow;
class ICanvasDocument;

class CWDlgGoToLocation : public wxDialog, public ICanvasDialog, public IStructureNameField {
public:
    explicit CWDlgGoToLocation(wxWindow* parent);
    ~CWDlgGoToLocation() override;
    bool IsLoaded() const { return m_loaded; }

    // The opener: document, canvas, the active structure's name, the title
    // "Go to Location in:%s" and the width.
    void Present(const CanvasDialogRequest& request) override;
    void Release() override;
    // The structure field (the structure selection writes it when it switches).
    void SetStructureName(const char* name) override;
    // Reads the four fields and zooms; false (with the field's message, the dialog shown
    // again) when a field is refused. Nothing without a document.
    bool Go();
    bool HasGone() const { return m_went; }

    static void RegisterForCanvases();

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnChooseStructure(wxCommandEvent& event);

    bool m_loaded = false;
    ICanvasDocument* m_document = nullptr;
    CWBrevnorScrWindow* m_canvas = nullptr;
    bool m_went = false;  // set by the first successful go, never cleared
};
