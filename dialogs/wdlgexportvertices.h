#pragma once
// The modal "Export to Text" dialog (the canvas's context command 309): the options of
// the polygon vertex text export, which it then runs (ExportPolygonVertices) on the
// library of the active top structure, GDS-II or OASIS alike. The numerical precision
// is the opener's, kept for the run.
#include <memory>

#include <wx/dialog.h>

class CWBrevnorScrWindow;
class IStructuresDocument;

class CWDlgExportVertices : public wxDialog {
public:
    // `precision`: the start value, written back when the dialog ends with OK (may be null).
    CWDlgExportVertices(wxWindow* parent, std::unique_ptr<IStructuresDocument> document, CWBrevnorScrWindow* canvas,
                        int* precision);
    ~CWDlgExportVertices() override;
    bool IsLoaded() const { return m_loaded; }

    void SetPrecision(int digits);
    int GetPrecision() const;

    // What OK does: an empty file name is refused with a box (the dialog stays open);
    // otherwise the dialog ends with OK and the file is written, the outcome logged.
    // False when the dialog stays open.
    bool Accept();

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnBrowseOutput(wxCommandEvent& event);

    bool m_loaded = false;
    std::unique_ptr<IStructuresDocument> m_document;
    CWBrevnorScrWindow* m_canvas = nullptr;
    int* m_precisionOut = nullptr;

    wxDECLARE_EVENT_TABLE();
};
