/*
 * The Extract Layout dialog. Present fills in the structure name and the band's centre and size
 * from the canvas request. OK hides the dialog; Extract then checks the four number fields, the
 * name and the output path, clamps the window to the GDS-II coordinate range at the file's unit,
 * and writes the file through ExtractLayoutWindow. A refused field brings the dialog back with a
 * message. The canvas pointer is kept until Release, the document for the dialog's whole life.
 */
#include "dialogs/wdlgextractlayout.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <new>

#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "database/gdserror.h"
#include "database/gdsstructure.h"
#include "drawing/windowextract.h"
#include "formats/loadservices.h"
#include "dialogs/dialogsupport.h"
#include "dialogs/numbertext.h"

namespace {

// kNumberFields and kNumberMessages share one index (X, Y, Width, Height), the same order as
// m_bandValues and m_bandTexts.
const char* const kNumberFields[4] = {"extrlyt_out_locx_txtctrl", "extrlyt_out_locy_txtctrl",
                                      "extrlyt_out_width_txtctrl", "extrlyt_out_height_txtctrl"};
const char* const kNumberMessages[4] = {"Enter the number for location X", "Enter the number for location Y",
                                        "Enter the number for width", "Enter the number for height"};

void Message(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, "Message", wxOK, parent);
}

// The window inside the coordinates a GDS-II file can hold at this unit, so that
// neither the clipper nor the file can overflow; an unusable unit is left to the
// extraction to refuse.
WindowRecord ClampToDatabase(WindowRecord w, double unit)
{
    // A unit that is not finite, zero or negative is passed through unchanged; this includes the
    // 0.0 used when there is no load document.
    if (!std::isfinite(unit) || !(unit > 0))
        return w;
    // With unit 0.001 the limit is (2147483647 - 1) * 0.001 = 2147483.646 user units, so 3e6
    // becomes 2147483.646 and -3e6 becomes -2147483.646.
    const double limit = double(INT32_MAX - 1) * unit;
    for (double* v : {&w.xmin, &w.ymin, &w.xmax, &w.ymax})
        *v = std::min(std::max(*v, -limit), limit);
    return w;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CWDlgExtractLayout, wxDialog)
    EVT_BUTTON(wxID_OK, CWDlgExtractLayout::OnOK)
    EVT_BUTTON(wxID_CANCEL, CWDlgExtractLayout::OnCancel)
    EVT_CLOSE(CWDlgExtractLayout::OnClose)
    EVT_BUTTON(XRCID("extrlyt_out_struc_choose_btn"), CWDlgExtractLayout::OnChooseStructure)
    EVT_BUTTON(XRCID("extrlyt_out_fname_saveas_btn"), CWDlgExtractLayout::OnBrowseOutput)
wxEND_EVENT_TABLE()

CWDlgExtractLayout::CWDlgExtractLayout(wxWindow* parent, std::unique_ptr<IStructuresDocument> document)
    : m_document(std::move(document))
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_extract_layout");
}

CWDlgExtractLayout::~CWDlgExtractLayout() = default;

void CWDlgExtractLayout::Present(const CanvasDialogRequest& request)
{
    // A dialog whose layout failed to load has no fields to fill.
    if (!m_loaded)
        return;
    m_canvas = request.canvas;
    if (m_document)
        if (CGDSStructure* s = m_document->GetActiveTopStructure())
            SetStructureName(s->GetName());
    if (!request.title.empty())
        SetTitle(request.title);
    // Only the size changes; the dialog keeps its position.
    if (request.size != wxDefaultSize) {
        const wxPoint at = GetPosition();
        SetSize(at.x, at.y, request.size.x, request.size.y);
    }
    SetWindowRect(request.band);
}

void CWDlgExtractLayout::SetStructureName(const char* name)
{
    auto* field = wxDynamicCast(FindWindow(XRCID("extrlyt_out_struc_name")), wxTextCtrl);
    // m_name, not the field's text, is what Extract sends. A null name or a missing field keeps
    // both as they were.
    if (!field || !name)
        return;
    m_name = name;
    field->ChangeValue(TextFromBytes(name));
}

void CWDlgExtractLayout::SetWindowRect(const double* box)
{
    if (!box)
        return;
    // Box (0, 0, 10, 4) gives X 5, Y 2, Width 10 and Height 4; fabs gives a box with swapped
    // corners the same size.
    const double values[4] = {(box[0] + box[2]) * 0.5, (box[1] + box[3]) * 0.5, std::fabs(box[2] - box[0]),
                              std::fabs(box[3] - box[1])};
    for (int i = 0; i < 4; ++i) {
        m_bandValues[i] = values[i];
        m_bandTexts[i] = FormatFieldShort(values[i]);
        auto* field = wxDynamicCast(FindWindow(XRCID(kNumberFields[i])), wxTextCtrl);
        // The value and text for this index are already stored; a missing field leaves the rest of
        // the fields as they were.
        if (!field)
            return;
        field->ChangeValue(m_bandTexts[i]);
    }
}

bool CWDlgExtractLayout::Accept()
{
    // Refused while the canvas draws, and the dialog stays shown.
    if (m_canvas && m_canvas->IsDrawing()) {
        Message(this, "Please wait for drawing to finish");
        return false;
    }
    // Hidden before the extraction; Extract shows it again when it refuses a field.
    Hide();
    const bool done = Extract();
    RaiseMainFrame(this);
    return done;
}

bool CWDlgExtractLayout::Extract()
{
    if (!m_document)
        return false;
    wxBusyCursor busy;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        auto* field = wxDynamicCast(FindWindow(XRCID(kNumberFields[i])), wxTextCtrl);
        wxString text = field ? field->GetValue() : wxString();
        // Six digits would move the band's edges: a field left as it was shown keeps
        // the band's own value.
        if (field && !m_bandTexts[i].empty() && text == m_bandTexts[i]) {
            v[i] = m_bandValues[i];
            continue;
        }
        text.Trim(true).Trim(false);
        // "nan", "inf" and what overflows to them make no window.
        if (!text.ToCDouble(&v[i]) || !std::isfinite(v[i])) {
            Message(this, kNumberMessages[i]);
            Show();
            return false;
        }
    }
    if (m_name.empty()) {
        Message(this, "Please specify a structure name");
        Show();
        return false;
    }
    auto* output = wxDynamicCast(FindWindow(XRCID("extrlyt_output_fname")), wxTextCtrl);
    const wxString path = output ? output->GetValue() : wxString();
    if (path.empty()) {
        Message(this, "Please specify an output file name");
        Show();
        return false;
    }
    // Without a canvas the fields are checked but nothing is written.
    if (!m_canvas)
        return false;
    ILoadDocument* doc = m_document->GetLoadDocument();
    ExtractRequest request;
    // WindowFromCentre turns the centre and size into the box; without a load document the unit is
    // 0.0, which ClampToDatabase passes through.
    request.window = ClampToDatabase(WindowFromCentre(v[0], v[1], v[2], v[3]),
                                     doc ? doc->GetUserUnitsPerDbUnit() : 0.0);
    // The writer refuses a name that is not the active structure's.
    request.structureName = m_name;
    request.outputPath = std::string(path.fn_str());
    try {
        const ExtractResult r = ExtractLayoutWindow(doc, request);
        Message(this, wxString::Format("Finished writing file\n'%s'\n%" PRIu64 " bytes total.\n%" PRIu64
                                       " polygons, %" PRIu64 " paths, %" PRIu64 " texts.",
                                       path, r.bytes, r.polygons, r.paths, r.texts));
    } catch (const CGDSError& e) {
        Message(this, wxString::Format("Error:%s\n", TextFromBytes(e.GetMessage().c_str())));
    } catch (const std::bad_alloc&) {
        FatalOutOfMemory();
    }
    // True after a write error too: the error was shown in a box and the dialog stays hidden.
    return true;
}

void CWDlgExtractLayout::OnOK(wxCommandEvent&)
{
    Accept();
}

void CWDlgExtractLayout::OnCancel(wxCommandEvent&)
{
    // Cancel only hides the dialog, so it is kept for the next band.
    Hide();
    RaiseMainFrame(this);
}

void CWDlgExtractLayout::OnClose(wxCloseEvent&)
{
    // The close box also only hides the dialog; it is not destroyed here.
    Hide();
    RaiseMainFrame(this);
}

void CWDlgExtractLayout::OnChooseStructure(wxCommandEvent&)
{
    // Opens the canvas's structure selection, which can pass a new name to SetStructureName.
    if (m_canvas)
        m_canvas->ShowStructureSelection();
}

void CWDlgExtractLayout::OnBrowseOutput(wxCommandEvent&)
{
    // Given the output file name field that Extract reads the path from.
    ChooseOutputFile(this, "extrlyt_output_fname", "GDS files (*.gds)|*.gds|all files (*.*)|*.*");
}
