/*
 * Runs the modal Export to Text dialog. The constructor loads the layout and sets the precision
 * spin control. OK reads the file name, orientation, top structure choice and flatten box into
 * VertexExportOptions, ends the modal run, then writes the vertices of the active structure's
 * library. The chosen precision goes back through the opener's pointer before the export, so it is
 * kept even when the export fails.
 */
#include "dialogs/wdlgexportvertices.h"

#include <new>
#include <string>

#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/dbutils.h"
#include "database/gdserror.h"
#include "database/gdsstructure.h"
#include "dialogs/dialogend.h"
#include "dialogs/dialogsupport.h"
#include "dialogs/structuresdocument.h"
#include "drawing/vertexwriter.h"

wxBEGIN_EVENT_TABLE(CWDlgExportVertices, wxDialog)
    EVT_BUTTON(wxID_OK, CWDlgExportVertices::OnOK)
    EVT_BUTTON(wxID_CANCEL, CWDlgExportVertices::OnCancel)
    EVT_BUTTON(XRCID("dlg_export_vertices_out_fname_saveas_btn"), CWDlgExportVertices::OnBrowseOutput)
wxEND_EVENT_TABLE()

CWDlgExportVertices::CWDlgExportVertices(wxWindow* parent, std::unique_ptr<IStructuresDocument> document,
                                         CWBrevnorScrWindow* canvas, int* precision)
    : m_document(std::move(document)), m_canvas(canvas), m_precisionOut(precision)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_export_vertices");
    // The spin control exists only once the layout has loaded.
    if (m_loaded && precision)
        SetPrecision(*precision);
}

CWDlgExportVertices::~CWDlgExportVertices()
{
    m_document.reset();
    m_canvas = nullptr;
}

void CWDlgExportVertices::SetPrecision(int digits)
{
    if (auto* spin = wxDynamicCast(FindWindow(XRCID("dlg_export_vertices_precision_spinctrl")), wxSpinCtrl))
        spin->SetValue(digits);
}

int CWDlgExportVertices::GetPrecision() const
{
    auto* spin = wxDynamicCast(FindWindow(XRCID("dlg_export_vertices_precision_spinctrl")), wxSpinCtrl);
    // Without the spin control the precision is 6 digits.
    return spin ? spin->GetValue() : 6;
}

bool CWDlgExportVertices::Accept()
{
    wxBusyCursor busy;
    auto* name = wxDynamicCast(FindWindow(XRCID("dlg_export_vertices_output_fname")), wxTextCtrl);
    const wxString path = name ? name->GetValue() : wxString();
    // Refused before the dialog ends, so the user can still type a name.
    if (path.empty()) {
        wxMessageBox("Please specify the output file name!", "Message", wxOK, this);
        return false;
    }
    auto* orient = wxDynamicCast(FindWindow(XRCID("dlg_export_vertices_orient_rdbox")), wxRadioBox);
    auto* tops = wxDynamicCast(FindWindow(XRCID("dlg_export_topcells_rdbox")), wxRadioBox);
    auto* flatten = wxDynamicCast(FindWindow(XRCID("dlg_export_vertices_flatten_chkbox")), wxCheckBox);
    VertexExportOptions options;
    options.path = std::string(path.fn_str());
    options.orientation = orient ? orient->GetSelection() : 0;
    options.precision = GetPrecision();
    options.flatten = flatten && flatten->GetValue();
    // Selection 1 of the top-cell radio box limits the export to the active structure; any other
    // selection, or no radio box, leaves topStructure unset.
    const bool current = tops && tops->GetSelection() == 1;

    if (m_precisionOut)
        *m_precisionOut = options.precision;
    // The modal run ends with OK before the export (hiding a modal dialog would end it
    // as cancelled).
    EndDialogToFrame(this, wxID_OK);
    // The active structure's library is the file's, whatever reader made it.
    CGDSStructure* active = m_document ? m_document->GetActiveTopStructure() : nullptr;
    CGDSLib* lib = active ? active->GetLibrary() : nullptr;
    // With no active structure, or one without a library, the dialog has already ended, so true
    // comes back with only a log line.
    if (!lib) {
        wxLogMessage("Nothing to export: no structure is shown.");
        return true;
    }
    if (current)
        options.topStructure = active;
    try {
        // Only a positive result is logged as saved; a zero result writes no message.
        if (ExportPolygonVertices(lib, m_document->GetShellDocument(), options) > 0)
            wxLogMessage("Output has been saved to file:\n'%s'", path);
    } catch (const CGDSError& e) {
        wxLogMessage("Error:%s\n", TextFromBytes(e.GetMessage().c_str()));
    } catch (const std::bad_alloc&) {
        // Running out of memory goes to FatalOutOfMemory, not to a log line.
        FatalOutOfMemory();
    }
    // True even after a failed export, because the dialog has ended either way.
    return true;
}

void CWDlgExportVertices::OnOK(wxCommandEvent&)
{
    Accept();
}

void CWDlgExportVertices::OnCancel(wxCommandEvent&)
{
    EndDialogToFrame(this, wxID_CANCEL);
}

void CWDlgExportVertices::OnBrowseOutput(wxCommandEvent&)
{
    // Given the output file name field that Accept reads the path from.
    ChooseOutputFile(this, "dlg_export_vertices_output_fname", "txt files (*.txt)|*.txt|all files (*.*)|*.*");
}
