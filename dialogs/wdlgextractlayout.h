#pragma once
// The modeless "Extract Layout" dialog of a canvas: writes a window of the active top
// structure, given by its centre and size in user units, into a new GDS-II file
// (ExtractLayoutWindow). The canvas opens it at the end of an extraction band, with the
// band filled in, and keeps it, hidden between uses, until the canvas goes.
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "canvas/canvasdialogs.h"
#include "dialogs/structuresdocument.h"

class CWBrevnorScrWindow;

class CWDlgExtractLayout : public wxDialog, public ICanvasDialog, public IStructureNameField {
public:
    CWDlgExtractLayout(wxWindow* parent, std::unique_ptr<IStructuresDocument> document);
    ~CWDlgExtractLayout() override;
    bool IsLoaded() const { return m_loaded; }

    // The band's request: the active structure's name, the title and the band.
    void Present(const CanvasDialogRequest& request) override;
    void Release() override { m_canvas = nullptr; }

    // The structure to extract, as bytes (the name field shows it).
    void SetStructureName(const char* name) override;
    const std::string& GetStructureName() const { return m_name; }
    // X and Y the centre, Width and Height the size of the box (x0, y0, x1, y1), in six
    // digits; a field the user leaves as it is stands for its exact value. Nothing for a
    // null box.
    void SetWindowRect(const double* box);

    // What OK does: refused with a box while the canvas draws; otherwise hidden, and the
    // extraction runs. False when the dialog stays open or was shown again.
    bool Accept();

private:
    // The fields checked and the file written; false when a field was refused (the
    // dialog is shown again).
    bool Extract();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnChooseStructure(wxCommandEvent& event);
    void OnBrowseOutput(wxCommandEvent& event);

    bool m_loaded = false;
    std::unique_ptr<IStructuresDocument> m_document;
    CWBrevnorScrWindow* m_canvas = nullptr;
    std::string m_name;  // bytes of the structure in the name field
    // X, Y, Width and Height of the band, and the texts the fields were given for them.
    double m_bandValues[4] = {0, 0, 0, 0};
    wxString m_bandTexts[4];

    wxDECLARE_EVENT_TABLE();
};
