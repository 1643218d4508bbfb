// The document's editing operations: a new document, new cells, the elements drawn on
// the canvas, placed cells, changes the Object Properties dialog makes, new UNITS, and
// the boxes every one of them renews. Each stops the drawing of the canvas and tells the
// 3D view before anything of the layout changes.
#include <cmath>
#include <ctime>

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/cellplacement.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "dialogs/dialogend.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/wdlgnewcell.h"
#include "formats/loader.h"

namespace {

// Counts the new documents made in this run: OnNewDocument takes the current value and increments
// it, so the first new document is named Doc0.gds, and a number stays used even when that document
// then fails to get its structure.
int g_nextDocument = 0;

// An empty reason is dropped silently, so a refusal without a reason leaves no message.
void ReportRefusal(const std::string& why)
{
    if (!why.empty())
        wxLogMessage("%s", wxString::FromUTF8(why.c_str()));
}

// Only an array keeps the placement's columns and rows; a single reference gets 1 by 1 (a
// placement with 3 columns and array false gives columns 1). The step vectors are copied in both
// cases, and any nonzero reflectX counts as reflected.
EditPlacement ToEditPlacement(const CellPlacement& p, bool array)
{
    EditPlacement e;
    e.array = array;
    e.magnification = p.magnification;
    e.angle = p.angle;
    e.reflected = p.reflectX != 0;
    e.columns = array ? p.columns : 1;
    e.rows = array ? p.rows : 1;
    e.colStepX = p.colVectorX;
    e.colStepY = p.colVectorY;
    e.rowStepX = p.rowVectorX;
    e.rowStepY = p.rowVectorY;
    return e;
}

// The view size of the New Cell dialog; false (after the message) for a bad one.
bool ReadViewSize(const CWDlgNewCell& dlg, double& w, double& h)
{
    // Both getters must succeed and both values must be positive: a width of 0, or a height that
    // does not parse, shows the message and returns false.
    if (dlg.GetViewWidth(w) && dlg.GetViewHeight(h) && w > 0 && h > 0)
        return true;
    ShowFieldMessage(GetMainFrame(), "Enter the view width > 0 and the view height > 0");
    return false;
}

}  // namespace

// Reports the number the next new document will take, without consuming it.
int CWBrevnorDoc::GetNextDocumentNumber()
{
    return g_nextDocument;
}

// ------------------------------------------------------------------ new documents and cells

bool CWBrevnorDoc::OnNewDocument()
{
    // Builds a whole new document from the New Cell dialog: it checks the answers, keeps the
    // units, makes a library holding one top structure, and enables the frame's tools for it.
    CWMainFrame* frame = GetMainFrame();
    CWDlgNewCell dlg(frame);
    if (!dlg.IsLoaded() || dlg.ShowModal() != wxID_OK)
        return false;
    // An empty name ends here quietly, with no message.
    const std::string name = dlg.GetStructNameBytes();
    if (name.empty())
        return false;
    // The dialog's OK tested the fields; an answer that did not pass there is tested here.
    double units = 0, meters = 0, w = 0, h = 0;
    std::string why;
    // The checks short-circuit in this order, so why holds the first refusal; when a getter fails,
    // why stays empty and the generic dbunits message is shown instead.
    if (!dlg.GetNumDbUnits(units) || !dlg.GetSizeDbUnits(meters) ||
        !CLayoutEditor::CheckUnits(units, meters, &why) || !CLayoutEditor::CheckName(name, &why)) {
        ShowFieldMessage(frame, why.empty() ? wxString("Enter the number of dbunits > 0")
                                            : wxString::FromUTF8(why.c_str()));
        return false;
    }
    if (!ReadViewSize(dlg, w, h))
        return false;
    // The size is stored before CreateNewLibrary because AddNewTopStructure reads the box back
    // through GetNewCellBox.
    CWDlgNewCell::SetNewCellSize(w, h);
    m_userUnits = units;
    m_meters = meters;

    const int n = g_nextDocument++;
    const std::string path = "Doc" + std::to_string(n) + ".gds";
    SetTitle(path);
    CreateNewLibrary(path, name);
    // No active top means the reader could not be had or the structure was refused; the document
    // is then not marked loaded.
    if (!GetActiveTopStructure())
        return false;
    m_loaded = true;
    m_newCell = true;
    UpdateViewTitle(GetActiveTopStructure());
    ComputeZoomLimits();
    if (frame) {
        // A fresh cell has one level, and the range is held at 2 at least, the same floor
        // SetCanvasDepth keeps.
        frame->SetDepthRange(2);
        frame->SetDepth(1);
        frame->EnableTools(true);
        wxGetApp().EnableDocumentMenus(true, frame);
    }
    if (auto* v = wxDynamicCast(GetFirstView(), CWBrevnorView))
        v->ShowAndActivate();
    return true;
}

// Gives the document a library through the loader's reader, stamps it with the local time, sets
// its units from the dialog, and adds the first top structure to it.
void CWBrevnorDoc::CreateNewLibrary(const std::string& path, const std::string& name)
{
    // The reader of the path stores it as the document's file path.
    CGDSReader* reader = m_loader->GetOrCreateGDSReader(this, path.c_str(), LOAD_TYPE_GDS);
    if (!reader)
        return;
    auto* lib = new CGDSLib();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is POSIX; tm_year counts from 1900 and tm_mon from 0, which is why 1900 and 1
    // are added in the format below.
    localtime_r(&now, &local);
    char date[80];
    std::snprintf(date, sizeof date, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    lib->SetModTime(date);
    lib->SetAccessTime(date);
    reader->SetLibrary(lib);
    lib->SetLibName("Default");
    lib->SetUnit(m_userUnits);
    lib->SetMetersPerUnit(m_meters);
    // AddNewTopStructure finds the library through GetLibrary, so it must come after the reader
    // holds the library.
    reader->EndLibrary();
    AddNewTopStructure(name, CWDlgNewCell::GetNewCellBox());
}

// Appends a top entry and makes it active. The structure's index is its position in the list (with
// two tops, the new one gets 2), and the box table grows to match before the four values box[0..3]
// are stored. A missing library or box gives false without a message; a refused name shows the
// editor's reason.
bool CWBrevnorDoc::AddNewTopStructure(const std::string& name, const double* box)
{
    CGDSLib* lib = GetLibrary();
    if (!lib || !box)
        return false;
    std::string why;
    CGDSStructure* s = CLayoutEditor::AddStructure(lib, name, &why);
    if (!s) {
        ShowFieldMessage(GetMainFrame(), wxString::FromUTF8(why.c_str()));
        return false;
    }
    auto entry = std::make_unique<CTopStructure>();
    entry->topFlag = 1;
    entry->structure = s;
    m_tops.push_back(std::move(entry));
    m_activeIndex = int(m_tops.size()) - 1;
    s->SetIndex(m_activeIndex);
    m_boxes.Resize(m_tops.size());
    if (CTopBoxTable::Box* b = m_boxes.At(m_activeIndex))
        *b = CTopBoxTable::Box{box[0], box[1], box[2], box[3]};
    return true;
}

bool CWBrevnorDoc::HasStructure(const std::string& name)
{
    CGDSLib* lib = GetLibrary();
    return lib && lib->FindStructure(std::string_view(name));
}

// Adds a structure to an open library: units and size are locked in the dialog, and only the name
// and view size are read.
bool CWBrevnorDoc::NewCell(const std::string& name)
{
    CWMainFrame* frame = GetMainFrame();
    CWDlgNewCell dlg(frame);
    if (!dlg.IsLoaded())
        return false;
    dlg.SetStructName(StructureNameToUi(name.c_str()));
    // A GDS-II library keeps its units: only the name is asked for.
    dlg.DisableUnitsAndSize();
    if (dlg.ShowModal() != wxID_OK)
        return false;
    const std::string chosen = dlg.GetStructNameBytes();
    double w = 0, h = 0;
    if (chosen.empty() || !ReadViewSize(dlg, w, h))
        return false;
    CWDlgNewCell::SetNewCellSize(w, h);
    // The structure list changes under a drawing that may read it.
    BeginLayoutChange();
    if (!AddNewTopStructure(chosen, CWDlgNewCell::GetNewCellBox()))
        return false;
    Modify(true);
    m_loaded = true;
    if (auto* v = wxDynamicCast(GetFirstView(), CWBrevnorView))
        v->ShowAndActivate();
    // With resetView true the new structure gets its depth and boxes computed, and the canvas fits
    // it to the window.
    SetActiveTopStructure(m_activeIndex, true);
    return true;
}

// ------------------------------------------------------------------ the toolkit's save

bool CWBrevnorDoc::DoSaveDocument(const wxString&)
{
    // The toolkit would truncate the file and write nothing into it: the layout is
    // written by File > Save to File, never here.
    wxLogMessage("Use File > Save > Save to File to write the layout.");
    // Returning false tells the toolkit the save did not happen.
    return false;
}

// Save and SaveAs both go through the canvas's SaveAsGds; the modified flag is cleared only when
// that succeeds.
bool CWBrevnorDoc::Save()
{
    return SaveAs();
}

bool CWBrevnorDoc::SaveAs()
{
    CWBrevnorScrWindow* canvas = GetCanvas();
    if (!canvas || !canvas->SaveAsGds())
        return false;
    Modify(false);
    return true;
}

// ------------------------------------------------------------------ changes of the layout

void CWBrevnorDoc::BeginLayoutChange()
{
    // Stops the canvas drawing first, then NoteLayoutChange warns the 3D canvas and counts the
    // change.
    if (CWBrevnorScrWindow* canvas = GetCanvas())
        canvas->StopDrawing();
    NoteLayoutChange();
}

// Only a structure that sits in the top list at its own index gets a new box. A null one, one out
// of range, or one whose index holds another structure is skipped, and a failed GetBBox keeps the
// old box. Zoom limits are recomputed whenever the list is nonempty, even if no box changed.
void CWBrevnorDoc::RenewBoxes(const std::vector<CGDSStructure*>& changed)
{
    for (CGDSStructure* s : changed) {
        const int i = s ? s->GetIndex() : -1;
        if (i < 0 || size_t(i) >= m_tops.size() || m_tops[size_t(i)]->structure != s)
            continue;
        double b[4];
        CTopBoxTable::Box* entry = m_boxes.At(i);
        if (entry && s->GetBBox(&b[0], &b[1], &b[2], &b[3]))
            *entry = CTopBoxTable::Box{b[0], b[1], b[2], b[3]};
    }
    if (!changed.empty())
        ComputeZoomLimits();
}

// An existing map entry is never replaced; the top structures are told of the layer only the first
// time it appears.
void CWBrevnorDoc::EnsureLayerKnown(int layer, int datatype)
{
    LayerStatus* st = GetOrCreateLayerStyle(layer, datatype);
    const LayerKey key = MakeLayerKey(layer, datatype);
    if (st && m_layerMap.find(key) == m_layerMap.end())
        m_layerMap[key] = st;
    if (!HasLayerPresence(layer, datatype))
        AddLayerToTopStructures(layer, datatype);
}

// Runs only for the cell of a new document. On the first successful edit it puts back the dialog's
// box over the one RenewBoxes just computed, then clears the flag so later edits keep computed
// boxes.
void CWBrevnorDoc::AdoptNewCellBox()
{
    if (!m_newCell)
        return;
    CGDSStructure* s = GetActiveTopStructure();
    if (s && m_activeIndex >= 0) {
        m_tops[size_t(m_activeIndex)]->topFlag = 1;
        s->SetIndex(m_activeIndex);
        const double* box = CWDlgNewCell::GetNewCellBox();
        if (CTopBoxTable::Box* b = m_boxes.At(m_activeIndex))
            *b = CTopBoxTable::Box{box[0], box[1], box[2], box[3]};
    }
    m_newCell = false;
}

void CWBrevnorDoc::RecalcStructureExtent(CGDSStructure* s)
{
    if (!s)
        return;
    m_editor.SetRegistry(GetLibraryReader());
    m_editor.AfterChange(s);
    RenewBoxes(m_editor.TakeChanged());
    Modify(true);
}

// ------------------------------------------------------------------ elements drawn on the canvas

bool CWBrevnorDoc::PrepareAdd(CGDSStructure*& s, int& layer, int& datatype)
{
    // Fails without touching the drawing when there is no drawing style, no active structure or
    // library, or the unit is zero; on success the drawing is already stopped.
    LayerStatus* style = GetDrawingLayerStyle();
    s = GetActiveTopStructure();
    CGDSLib* lib = s ? s->GetLibrary() : nullptr;
    if (!style || !lib || lib->GetUnit() == 0)
        return false;
    layer = style->m_layer;
    // A style of a layer without datatype draws elements of datatype 0.
    datatype = std::max(0, style->m_datatype);
    m_editor.SetRegistry(GetLibraryReader());
    BeginLayoutChange();
    return true;
}

// A null element means the editor refused, and its reason is logged. References carry no layer of
// their own, so only other elements register theirs.
void CWBrevnorDoc::FinishEdit(CGDSElement* added, const std::string& why)
{
    if (!added) {
        ReportRefusal(why);
        return;
    }
    int layer = 0, datatype = 0;
    if (!added->IsReference() && added->GetLayerDataType(layer, datatype))
        EnsureLayerKnown(layer, datatype);
    RenewBoxes(m_editor.TakeChanged());
    AdoptNewCellBox();
    Modify(true);
}

template <class Add>
void CWBrevnorDoc::AddOnDrawingLayer(Add&& add)
{
    CGDSStructure* s = nullptr;
    int layer = 0, datatype = 0;
    if (!PrepareAdd(s, layer, datatype))
        return;
    std::string why;
    FinishEdit(add(s, layer, datatype, &why), why);
}

void CWBrevnorDoc::AddBox(const double* p0, const double* p1)
{
    // Null points return before the drawing is stopped.
    if (!p0 || !p1)
        return;
    AddOnDrawingLayer([&](CGDSStructure* s, int layer, int datatype, std::string* why) {
        return m_editor.AddBox(s, layer, datatype, p0[0], p0[1], p1[0], p1[1], why);
    });
}

void CWBrevnorDoc::AddBoundary(const std::vector<double>& pts)
{
    AddOnDrawingLayer([&](CGDSStructure* s, int layer, int datatype, std::string* why) {
        return m_editor.AddBoundary(s, layer, datatype, pts, why);
    });
}

void CWBrevnorDoc::AddPath(const std::vector<double>& pts)
{
    AddOnDrawingLayer([&](CGDSStructure* s, int layer, int datatype, std::string* why) {
        return m_editor.AddPath(s, layer, datatype, pts, why);
    });
}

void CWBrevnorDoc::AddText(const std::vector<double>& pts)
{
    CGDSStructure* s = nullptr;
    int layer = 0, datatype = 0;
    if (pts.size() < 2 || !PrepareAdd(s, layer, datatype))
        return;
    CWMainFrame* frame = GetMainFrame();
    const std::string text = frame ? frame->GetNextText() : std::string();
    // Coordinates are taken as x,y pairs, one text per pair with the same string, and an odd last
    // value is ignored: 5 values give 2 texts. Each text is finished on its own, so a refused one
    // is reported and the rest go on.
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        std::string why;
        FinishEdit(m_editor.AddText(s, layer, datatype, pts[i], pts[i + 1], text, &why), why);
    }
}

// ------------------------------------------------------------------ placed cells

void CWBrevnorDoc::PrepareToPlace(CGDSStructure* s)
{
    // A structure not below the shown one has no box yet: computed now, with everything
    // below it.
    if (s && !s->IsBBoxValid() && s->GetElementCount() > 0)
        s->UpdateBBox();
}

// Asks whether placing target inside the active structure would make a structure contain itself,
// checked through the active structure's library.
bool CWBrevnorDoc::WouldPlaceItself(CGDSStructure* target)
{
    CGDSStructure* active = GetActiveTopStructure();
    return active && target && CLayoutEditor::WouldPlaceItself(active, target, active->GetLibrary());
}

bool CWBrevnorDoc::StartInsertCell(CGDSStructure* s, std::unique_ptr<CellPlacement> placement)
{
    CWBrevnorScrWindow* canvas = GetCanvas();
    if (!s || !placement || !canvas)
        return false;
    // The canvas takes ownership of the placement; on an early false the placement is destroyed
    // with the parameter.
    return canvas->BeginCellPlacement(s, std::move(placement));
}

bool CWBrevnorDoc::InsertSRef(const CellPlacement& placement, const double* point)
{
    return InsertReference(placement, point, false);
}

bool CWBrevnorDoc::InsertARef(const CellPlacement& placement, const double* point)
{
    return InsertReference(placement, point, true);
}

// Checks the target again, adds the single or array reference at point, renews the boxes, and
// widens the Depth control when the structure grew deeper.
bool CWBrevnorDoc::InsertReference(const CellPlacement& placement, const double* point, bool array)
{
    CGDSStructure* target = placement.structure;
    CGDSStructure* active = GetActiveTopStructure();
    CGDSLib* lib = active ? active->GetLibrary() : nullptr;
    if (!target || !target->GetName() || !point || !lib || lib->GetUnit() == 0)
        return false;
    m_editor.SetRegistry(GetLibraryReader());
    BeginLayoutChange();
    std::string why;
    // The active structure may have changed since the dialog checked for a cycle.
    CGDSElement* e = m_editor.AddReference(active, target, ToEditPlacement(placement, array), point[0], point[1], &why);
    if (!e) {
        ReportRefusal(why);
        return false;
    }
    RenewBoxes(m_editor.TakeChanged());
    Modify(true);
    // Deeper now than the Depth control reaches: the control and the canvas follow.
    CWMainFrame* frame = GetMainFrame();
    // For example, an active depth of 5 with a control reaching 3 sets range 5 and depth 5; a
    // depth of 1 only fills a range that is already at least 2.
    const int depth = std::max(1, int(active->GetDepth()));
    if (frame && depth > frame->GetHierarchyDepth()) {
        frame->SetDepthRange(std::max(depth, 2));
        frame->SetDepth(depth);
        if (CWBrevnorScrWindow* canvas = GetCanvas())
            canvas->SetDisplayDepthQuiet(depth);
    }
    return true;
}

// ------------------------------------------------------------------ Object Properties

bool CWBrevnorDoc::MoveElementToLayer(CGDSElement* e, CGDSStructure* owner, int layer, int datatype)
{
    // The layer pair is checked first, and the registry is required; the layer becomes known only
    // after the element has moved.
    if (!e || !owner || !CLayoutEditor::CheckLayer(layer, datatype))
        return false;
    CLibraryReader* registry = GetLibraryReader();
    if (!registry)
        return false;
    owner->MoveElementToLayer(e, layer, datatype, registry);
    EnsureLayerKnown(layer, datatype);
    return true;
}

void CWBrevnorDoc::EndElementEdit(CGDSElement* e, CGDSStructure* owner)
{
    if (!owner)
        return;
    // A reference is resolved again against its owner so that what it points to is current; the
    // layer counts gathered by the resolve are discarded.
    if (e && e->IsReference()) {
        LayerCountsMap map;
        e->ResolveRef(owner, &map);
    }
    RecalcStructureExtent(owner);
    if (CWBrevnorScrWindow* canvas = GetCanvas())
        canvas->Invalidate();
}

// ------------------------------------------------------------------ Layout Options

bool CWBrevnorDoc::ApplyUnits(double userUnits, double meters, bool* changed, std::string* why)
{
    // Returns true with changed false when there is no library or the units are the same as
    // before; it returns false only when CheckUnits refuses, and why then carries the reason.
    if (changed)
        *changed = false;
    CGDSLib* lib = GetLibrary();
    if (!lib)
        return true;
    if (!CLayoutEditor::CheckUnits(userUnits, meters, why))
        return false;
    const double u0 = lib->GetUnit();
    if (userUnits == u0 && meters == lib->GetMetersPerUnit())
        return true;
    BeginLayoutChange();
    // The top boxes scale by the ratio of the units: going from 0.001 to 0.002 multiplies them by
    // 2. With an old unit of 0 they are left as they are.
    if (u0 > 0)
        ScaleTopBBoxes(userUnits / u0);
    SetUserUnitsPerDbUnit(userUnits);
    SetMetersPerDbUnit(meters);
    CLayoutEditor::ApplyUnits(lib, userUnits, meters);
    // The smallest features scale with the unit.
    m_features = CFeatureSizes();
    UpdateFeatureSizes(GetActiveTopStructure());
    ComputeZoomLimits();
    Modify(true);
    if (changed)
        *changed = true;
    return true;
}

// ------------------------------------------------------------------ Add file

void CWBrevnorDoc::AddFileTopStructures(CLoader* loader)
{
    // Adds top entries only for structures whose index is at or past the old count: with 3 tops
    // before and indices 0 to 5 returned, entries for 3, 4 and 5 are added. The layers are then
    // collected into the map, and the frame's progress dialog is closed.
    if (!loader || m_filePath.empty())
        return;
    std::vector<CGDSStructure*> all;
    loader->GetStructures(m_filePath.c_str(), all, m_fileType);
    const size_t before = m_tops.size();
    for (CGDSStructure* s : all)
        if (s && s->GetIndex() >= 0 && size_t(s->GetIndex()) >= before) {
            auto entry = std::make_unique<CTopStructure>();
            entry->structure = s;
            m_tops.push_back(std::move(entry));
        }
    // The old boxes stay, the new ones start empty.
    m_boxes.Resize(std::max(all.size(), m_tops.size()));
    loader->CollectLayers(this, m_layerMap);
    if (CWMainFrame* frame = GetMainFrame())
        frame->DestroyProgressDialog();
}
