/*
 * Opens one layout file and serves it to the view, the canvas and the 3D window. OnOpenDocument
 * checks the path and the type the loader detects, has the loader read it, picks the structure to
 * show (the Load Selection dialog or the file's first structure), and then, with input disabled,
 * computes boxes, classifies the top structures, builds the top-structure list and the layer map,
 * and sets depth, menus, title and zoom limits. The entries in m_tops and the boxes in m_boxes are
 * picked by the active and overlay indices. Layer styles live in a style table, and the presence
 * of each (layer, datatype) pair is kept in a fixed table or, for pairs outside it, in a set.
 */
#include "app/wbrevnordoc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include <wx/busyinfo.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/framehosts.h"
#include "app/mainframe.h"
#include "app/memoryreturn.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"
#include "canvas/selectcond.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "dialogs/dlgloadselection.h"
#include "dialogs/structlistctrl.h"
#include "formats/loader.h"

// Pairs with the header's wxDECLARE_DYNAMIC_CLASS so that the document manager can create this
// class from its class info.
wxIMPLEMENT_DYNAMIC_CLASS(CWBrevnorDoc, wxDocument);

namespace {

// Lets only paint and size events run: menus, keys, timers and sockets wait, so
// nothing can re-enter a document that is half built.
void YieldForRepaint()
{
    // Without an active event loop nothing is processed, so a call made before the main loop runs
    // does nothing.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI);
}

bool IsEmptyBox(const CTopBoxTable::Box* b)
{
    // A null box from an index outside the table counts as empty, so callers report no extent.
    return !b || b->IsEmpty();
}

}  // namespace

// Both units start at FLT_MAX until a reader sets them. GetMetersPerUserUnit then gives FLT_MAX /
// FLT_MAX = 1.
CWBrevnorDoc::CWBrevnorDoc()
    : m_presence(size_t(kLayerTableSize), 0), m_loader(new CLoader), m_userUnits(FLT_MAX), m_meters(FLT_MAX)
{
    EnsureFrameHosts();
}

CWBrevnorDoc::~CWBrevnorDoc()
{
    // The 3D view reads the layout on a thread of its own: it stops before anything goes.
    Close3DView();
    // The view and its canvas (and with it the drawing) are gone before the document.
    m_selection.reset();
    m_hasBand = false;
    m_tops.clear();
    // The layer map holds pointers to styles in m_styles (GetDrawingLayerStyle stores them there),
    // so it is emptied before the style table is cleared.
    m_layerMap.clear();
    m_styles.Clear();
    // m_tops, which does not own its structure pointers, is emptied above, before the loader that
    // produced them is cleared and destroyed.
    if (m_loader)
        m_loader->Clear();
    m_loader.reset();
    if (CWMainFrame* f = GetMainFrame()) {
        // Blanks status fields 0 and 2, the fields OnOpenDocument writes its scanning and loading
        // messages to.
        f->SetStatusMessage(" ", 0);
        f->SetStatusMessage(" ", 2);
        // When the last document goes, the document tools and menus have nothing to act on.
        f->UpdateToolsForDocuments(this);
    }
    ReturnMemoryWhenIdle();
}

// ------------------------------------------------------------------ styles

LayerStatus* CWBrevnorDoc::GetLayerStyle(std::int32_t layer, std::int32_t datatype)
{
    return m_styles.Get(layer, datatype);
}

LayerStatus* CWBrevnorDoc::GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype)
{
    return m_styles.GetOrCreate(layer, datatype);
}

void CWBrevnorDoc::SetLayerStyle(LayerStatus* style)
{
    m_styles.Set(style);
}

void CWBrevnorDoc::SetLayers(const LayerMap& layers)
{
    // Only keys the document already has are updated, and null styles on either side are skipped.
    // A key the document lacks is never added here.
    for (const auto& kv : layers) {
        auto it = m_layerMap.find(kv.first);
        if (it == m_layerMap.end() || !kv.second || !it->second)
            continue;
        // A description read from a layer table reaches the document as well.
        if (!(*it->second == *kv.second) || !it->second->SameDescription(*kv.second))
            it->second->Assign(*kv.second);
    }
}

bool CWBrevnorDoc::HasLayerPresence(int layer, int datatype) const
{
    // LayerTableSlot gives a negative slot for pairs outside the fixed table; those pairs are
    // looked up in m_presenceOutside.
    const int slot = LayerTableSlot(layer, datatype);
    if (slot >= 0)
        return m_presence[size_t(slot)] != 0;
    return m_presenceOutside.count(MakeLayerKey(layer, datatype)) != 0;
}

double CWBrevnorDoc::GetMetersPerUserUnit() const
{
    // Meters per db unit divided by user units per db unit. For example, 1e-9 / 0.001 = 1e-6 m per
    // user unit. User units of zero or less give 0 instead of a division.
    return m_userUnits > 0 ? m_meters / m_userUnits : 0.0;
}

// ------------------------------------------------------------------ boxes

void CWBrevnorDoc::AddTopBBox(const double* box, CGDSStructure* structure)
{
    // Grows the box of the structure's own index by `box`. A call with a null box or a null
    // structure changes nothing.
    if (box && structure)
        m_boxes.Unite(structure->GetIndex(), box);
}

void CWBrevnorDoc::UpdateFeatureSizes(CGDSStructure* structure)
{
    // A structure without a library leaves the feature sizes that ComputeZoomLimitsForScreen reads
    // unchanged.
    CGDSLib* lib = structure ? structure->GetLibrary() : nullptr;
    if (lib)
        m_features.Raise(lib->GetUnit(), lib->GetMinStepX(), lib->GetMinStepY());
}

void CWBrevnorDoc::UpdateActiveTopBBox()
{
    // Indexes the box table by m_activeIndex. RefreshActiveStructureBBox uses the structure's own
    // GetIndex instead. Both replace the box only when GetBBox succeeds and xmin is not kUnsetBox.
    CGDSStructure* s = GetActiveTopStructure();
    double b[4];
    CTopBoxTable::Box* box = m_boxes.At(m_activeIndex);
    if (s && box && s->GetBBox(&b[0], &b[1], &b[2], &b[3]) && b[0] != kUnsetBox)
        *box = CTopBoxTable::Box{b[0], b[1], b[2], b[3]};
}

void CWBrevnorDoc::RefreshActiveStructureBBox()
{
    CGDSStructure* s = GetActiveTopStructure();
    double b[4];
    CTopBoxTable::Box* box = s ? m_boxes.At(s->GetIndex()) : nullptr;
    if (box && s->GetBBox(&b[0], &b[1], &b[2], &b[3]) && b[0] != kUnsetBox)
        *box = CTopBoxTable::Box{b[0], b[1], b[2], b[3]};
}

// ------------------------------------------------------------------ file

void CWBrevnorDoc::SetFilePath(const char* path)
{
    if (path)
        m_filePath = path;
}

CGDSLib* CWBrevnorDoc::GetLibrary() const
{
    // The document's own reader, whichever format its file has.
    CLibraryReader* r = GetLibraryReader();
    if (!r)
        return nullptr;
    if (!r->GetLibraries().empty())
        return r->GetLibraries().front();
    // A reader that lists no libraries may still be a GDS reader whose GetLibrary throws
    // CGDSError. That failure reads as no library.
    auto* gds = dynamic_cast<CGDSReader*>(r);
    try {
        return gds ? gds->GetLibrary() : nullptr;
    } catch (const CGDSError&) {
        return nullptr;
    }
}

CLibraryReader* CWBrevnorDoc::GetLibraryReader() const
{
    // The reader is found by path and file type, so there is none before a path is set.
    return m_loader && !m_filePath.empty() ? m_loader->FindReaderOfType(m_filePath.c_str(), m_fileType) : nullptr;
}

void CWBrevnorDoc::AddLayerToTopStructures(int layer, int datatype)
{
    // With no top-structure entries the pair is not recorded anywhere, not even in the presence
    // table.
    if (m_tops.empty())
        return;
    // Every call appends, so a pair reported twice appears twice in each entry's list.
    for (auto& t : m_tops)
        t->layers.push_back({layer, short(datatype)});
    const int slot = LayerTableSlot(layer, datatype);
    if (slot >= 0)
        m_presence[size_t(slot)] = 1;
    else
        m_presenceOutside.insert(MakeLayerKey(layer, datatype));
}

void CWBrevnorDoc::GetStructureList(std::vector<CGDSStructure*>& out)
{
    if (m_loader && !m_filePath.empty())
        m_loader->GetStructures(m_filePath.c_str(), out, m_fileType);
}

// ------------------------------------------------------------------ top structures

void CWBrevnorDoc::SetActiveTopIndex(int index)
{
    // An index outside the list is ignored and the active index stays as it was.
    if (index >= 0 && size_t(index) < m_tops.size())
        m_activeIndex = index;
}

CGDSStructure* CWBrevnorDoc::GetActiveTopStructure()
{
    if (m_activeIndex < 0 || size_t(m_activeIndex) >= m_tops.size())
        return nullptr;
    return m_tops[size_t(m_activeIndex)]->structure;
}

const char* CWBrevnorDoc::GetActiveTopStructureName()
{
    CGDSStructure* s = GetActiveTopStructure();
    return s ? s->GetName() : nullptr;
}

void CWBrevnorDoc::SetOverlayTopIndex(int index)
{
    // -1 clears the overlay. Any other out-of-range value is ignored.
    if (index == -1 || (index >= 0 && size_t(index) < m_tops.size()))
        m_overlayIndex = index;
}

CGDSStructure* CWBrevnorDoc::GetOverlayTopStructure()
{
    if (m_overlayIndex < 0 || size_t(m_overlayIndex) >= m_tops.size())
        return nullptr;
    return m_tops[size_t(m_overlayIndex)]->structure;
}

int CWBrevnorDoc::FindTopStructure(const char* name) const
{
    if (!name)
        return -1;
    // Linear search with an exact byte compare. The first matching entry wins, and a null name or
    // no match gives -1.
    for (size_t i = 0; i < m_tops.size(); ++i) {
        const CGDSStructure* s = m_tops[i]->structure;
        const char* n = s ? s->GetName() : nullptr;
        if (n && std::strcmp(n, name) == 0)
            return int(i);
    }
    return -1;
}

const char* CWBrevnorDoc::GetActiveLibModDate()
{
    CGDSStructure* s = GetActiveTopStructure();
    return s && s->GetLibrary() ? s->GetLibrary()->GetModTime() : nullptr;
}

const char* CWBrevnorDoc::GetActiveLibAccessDate()
{
    CGDSStructure* s = GetActiveTopStructure();
    return s && s->GetLibrary() ? s->GetLibrary()->GetAccessTime() : nullptr;
}

const double* CWBrevnorDoc::GetActiveExtent()
{
    // Copies the box into m_extent, in the order xmin, ymin, xmax, ymax. The returned pointer is
    // overwritten by the next call.
    const CTopBoxTable::Box* b = m_boxes.At(m_activeIndex);
    if (IsEmptyBox(b))
        return nullptr;
    m_extent[0] = b->xmin;
    m_extent[1] = b->ymin;
    m_extent[2] = b->xmax;
    m_extent[3] = b->ymax;
    return m_extent;
}

void CWBrevnorDoc::AddOverlayExtent(double* box)
{
    CGDSStructure* o = GetOverlayTopStructure();
    if (!box || !o)
        return;
    double b[4];
    if (!o->GetBBox(&b[0], &b[1], &b[2], &b[3]) || b[0] == kUnsetBox)
        return;
    // The overlay's own entry is replaced, the caller's box is widened, and the active entry is
    // united with the overlay box so that later GetActiveExtent calls include it. For example,
    // {0,0,10,10} with overlay {5,-2,20,8} becomes {0,-2,20,10}.
    if (CTopBoxTable::Box* ob = m_boxes.At(m_overlayIndex))
        *ob = CTopBoxTable::Box{b[0], b[1], b[2], b[3]};
    box[0] = std::min(box[0], b[0]);
    box[1] = std::min(box[1], b[1]);
    box[2] = std::max(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
    m_boxes.Unite(m_activeIndex, b);
}

// ------------------------------------------------------------------ open

void CWBrevnorDoc::ClassifyStructures(std::vector<CGDSStructure*>& out)
{
    CWMainFrame* frame = GetMainFrame();
    // The rule comes from an interactive load (3), else from the frame's choice, else defaults to
    // 1 without a frame. Values outside 0-3 fall back to 0.
    int rule = 1;
    if (m_interactive)
        rule = 3;
    else if (frame)
        rule = frame->GetTopStructureChoice();
    if (rule < 0 || rule > 3)
        rule = 0;
    static const std::vector<std::string> kNoNames;
    // Without a chosen-names list an empty one is used, so rule 3 then adds nothing.
    ClassifyByRule(rule, m_chosenNames ? *m_chosenNames : kNoNames, out);
}

void CWBrevnorDoc::ClassifyByRule(int rule, const std::vector<std::string>& names, std::vector<CGDSStructure*>& out)
{
    // A list that already holds the structure to show keeps it active (a switch
    // to another structure): the rules' own choice would show another one than
    // the view is titled with.
    const bool keepActive = !out.empty();
    const int active = m_activeIndex;
    const size_t first = out.size();
    // Seeded with what `out` already holds, so add never appends a structure twice.
    std::unordered_set<const CGDSStructure*> listed(out.begin(), out.end());
    auto add = [&out, &listed](CGDSStructure* s) {
        if (listed.insert(s).second)
            out.push_back(s);
    };
    const char* path = m_filePath.c_str();
    // Rule 3: each root whose name is among `names`. The active index ends on the last match.
    if (rule == 3) {
        std::vector<CGDSStructure*> all;
        m_loader->GetStructures(path, all, m_fileType);
        if (!names.empty())
            for (CGDSStructure* s : all) {
                const char* n = s ? s->GetName() : nullptr;
                if (!s || !s->IsRoot() || !n)
                    continue;
                if (std::find(names.begin(), names.end(), std::string(n)) != names.end()) {
                    add(s);
                    m_activeIndex = s->GetIndex();
                }
            }
    } else {
        // Placement nodes are never roots: the first two rules need the structures alone
        // (asking for every node would make a node per reference of the whole layout).
        std::vector<CGDSStructure*> nodes;
        if (rule == 1 || rule == 2)
            m_loader->GetStructures(path, nodes, m_fileType);
        else
            m_loader->GetAllNodes(path, nodes);
        // Rule 1 adds every root and makes the first one active; rule 2 stops after that first
        // root.
        if (rule == 1 || rule == 2) {
            bool found = false;
            for (CGDSStructure* n : nodes)
                if (n && n->IsRoot()) {
                    if (!found)
                        m_activeIndex = n->GetIndex();
                    found = true;
                    add(n);
                    if (rule == 2)
                        break;
                }
        } else {
            // Rule 0: the node with the most ancestors wins, and ties keep the earlier node
            // because the test is strict. For example, with A (0 ancestors), B (2) and C (2), B
            // wins and its root is added.
            CGDSStructure* best = nullptr;
            size_t bestCount = 0;
            for (CGDSStructure* n : nodes) {
                if (!n)
                    continue;
                std::vector<CGDSStructure*> anc;
                n->CollectAncestors(anc);
                if (!best || anc.size() > bestCount) {
                    best = n;
                    bestCount = anc.size();
                }
            }
            // A winning node with no ancestors gets its show flag set directly.
            if (best && bestCount == 0)
                best->SetShow(1);
            if (best) {
                CGDSStructure* root = best->GetRoot();
                add(root);
                m_activeIndex = root->GetIndex();
            }
        }
    }
    // When the list came in non-empty, the active index any rule set is undone.
    if (keepActive)
        m_activeIndex = active;
    // Only the structures appended by this call get their show flags set.
    for (size_t i = first; i < out.size(); ++i)
        ShowWithEverythingBelow(out[i]);
}

void CWBrevnorDoc::ShowWithEverythingBelow(CGDSStructure* s)
{
    // Sets the show flag on s and on each structure that CollectChildren returns.
    s->SetShow(1);
    std::vector<CGDSStructure*> below;
    s->CollectChildren(below);
    for (CGDSStructure* c : below)
        c->SetShow(1);
}

void CWBrevnorDoc::MakeTopStructureList(CLoader* loader, const char* path, bool add)
{
    // With `add` false, or a null loader or path, the list and the box table stay as they are.
    if (!add || !loader || !path)
        return;
    std::vector<CGDSStructure*> all;
    loader->GetStructures(path, all, m_fileType);
    // Entries follow the order GetStructures gives. ReportTopStructures finds an entry by the
    // structure's GetIndex.
    for (CGDSStructure* s : all)
        if (s) {
            auto t = std::make_unique<CTopStructure>();
            t->structure = s;
            m_tops.push_back(std::move(t));
        }
    // The box table restarts, sized to one box per structure. ReportTopStructures refills it
    // through the loader.
    m_boxes = CTopBoxTable();
    m_boxes.Resize(all.size());
}

void CWBrevnorDoc::ReportTopStructures(const char* path, const std::vector<CGDSStructure*>& classified)
{
    // The loader reports the classified structures' boxes to this document first. Then each
    // classified root gets topFlag 1. Non-roots and indices outside the list are skipped.
    m_loader->ReportBBoxes(this, path, m_fileType, classified);
    for (CGDSStructure* s : classified) {
        const int i = s ? s->GetIndex() : -1;
        if (s && s->IsRoot() && i >= 0 && size_t(i) < m_tops.size())
            m_tops[size_t(i)]->topFlag = 1;
    }
}

void CWBrevnorDoc::SetOpenTitle(const char* path, CGDSStructure* structure)
{
    if (!path || !structure)
        return;
    // The title uses the file name without its extension: "/x/chip.gds" with structure TOP gives
    // "chip:TOP". UpdateViewTitle gives "chip.gds:TOP", plus ":OVL" when there is an overlay.
    wxFileName fn(wxString(path, wxConvFile));
    SetViewTitle(fn.GetName() + ":" + StructureNameToUi(structure->GetName()));
}

void CWBrevnorDoc::UpdateViewTitle(CGDSStructure* structure)
{
    if (!structure || m_filePath.empty())
        return;
    wxString title = wxFileName(wxString(m_filePath.c_str(), wxConvFile)).GetFullName() + ":" +
                     StructureNameToUi(structure->GetName());
    if (CGDSStructure* o = GetOverlayTopStructure())
        if (o->GetName())
            title += ":" + StructureNameToUi(o->GetName());
    SetViewTitle(title);
}

void CWBrevnorDoc::SetViewTitle(const wxString& title)
{
    // Only a first view that is a CWBrevnorView gets the title.
    if (auto* v = wxDynamicCast(GetFirstView(), CWBrevnorView))
        v->SetTitle(title);
}

void CWBrevnorDoc::ComputeZoomLimits()
{
    ComputeZoomLimitsForScreen(wxSystemSettings::GetMetric(wxSYS_SCREEN_X));
}

void CWBrevnorDoc::ComputeZoomLimitsForScreen(int screenWidth)
{
    const double* e = GetActiveExtent();
    if (!e) {
        m_maxScale = m_minScale = 1.0;
        return;
    }
    // For example, width 1920 and finest feature 0.001 give max 1920e6 / 0.001 = 1.92e12. An
    // extent of 1000 with factor 10 gives min 10e-6 / 1000 = 1e-8. Widths below 1 count as 1.
    const double w = std::max(1, screenWidth);
    const double f = std::min(m_features.x, m_features.y);
    m_maxScale = f > 0 ? w * 1000000.0 / f : w * 1000000.0;
    const double ext = std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]));
    m_minScale = ext > 0 ? m_minScaleFactor * 0.000001 / ext : m_minScaleFactor * 0.000001;
    // Infinite or NaN results, for example from huge widths over tiny features, are pinned to
    // 1e300 and 0.
    if (!std::isfinite(m_maxScale))
        m_maxScale = 1e300;
    if (!std::isfinite(m_minScale))
        m_minScale = 0;
}

void CWBrevnorDoc::RestoreAfterFailedOpen(const wxCursor& cursor)
{
    // Each failed open passes through here: the progress dialog closes, the saved cursor returns,
    // and the chosen names are emptied for the next load.
    if (CWMainFrame* f = GetMainFrame()) {
        f->DestroyProgressDialog();
        f->SetCursor(cursor);
    }
    if (m_chosenNames)
        m_chosenNames->clear();
}

bool CWBrevnorDoc::OnOpenDocument(const wxString& wxpath)
{
    CWMainFrame* frame = GetMainFrame();
    if (!frame)
        return false;
    frame->SetStatusMessage(" ", 2);
    // Points at the application's list, which outlives this document and is emptied at the end of
    // each load.
    m_chosenNames = &wxGetApp().GetChosenNames();
    m_interactive = frame->m_interactiveLoadSelection;
    if (wxpath.empty())
        return false;
    // fn_str gives the path's bytes in the file-name encoding. A null buffer becomes an empty
    // path.
    const wxScopedCharBuffer pathBuf = wxpath.fn_str();
    const std::string path(pathBuf.data() ? pathBuf.data() : "");
    if (!wxFileName::FileExists(wxpath)) {
        wxLogMessage("File %s does not exist!", wxpath);
        return false;
    }
    // The cursor is saved before the wait cursor so that every exit can restore it.
    const wxCursor cursor = frame->GetModeCursor();
    frame->SetCursor(wxCursor(wxCURSOR_WAIT));
    frame->SetStatusMessage(wxString::Format("Scanning %s", wxpath), 0);

    // The loader's type codes 1-4 are accepted; anything else ends the open.
    const int type = CLoader::GetFileType(path.c_str());
    if (type < 1 || type > 4) {
        wxLogMessage("Unsupported file type %d", type);
        RestoreAfterFailedOpen(cursor);
        return false;
    }
    m_fileType = type;
    if (!m_loader->LoadFile(this, path.c_str(), type)) {
        RestoreAfterFailedOpen(cursor);
        return false;
    }
    // A path the loader set during LoadFile (through SetFilePath) is kept.
    if (m_filePath.empty())
        m_filePath = path;

    std::vector<CGDSStructure*> structures;
    m_loader->GetStructures(m_filePath.c_str(), structures, m_fileType);
    CGDSStructure* show = nullptr;
    if (m_interactive) {
        CDlgLoadSelection dlg(nullptr);
        if (!dlg.IsLoaded()) {
            RestoreAfterFailedOpen(cursor);
            return false;
        }
        dlg.SetStructures(&structures);
        dlg.SetPreselectedName(m_loader->GetLastChosenStructure());
        dlg.SetTitle("Load Selection: " + wxFileName(wxpath).GetFullName());
        dlg.Prepare();
        if (dlg.ShowModal() != wxID_OK) {
            RestoreAfterFailedOpen(cursor);
            return false;
        }
        show = dlg.GetChosenStructure();
        // The chosen name is what rule 3 in ClassifyStructures looks up.
        if (show && show->GetName())
            m_chosenNames->push_back(show->GetName());
    } else if (!structures.empty()) {
        show = structures.front();
        m_activeIndex = 0;
    }
    if (structures.empty())
        wxLogMessage("File %s holds no structures.", wxpath);

    frame->DestroyProgressDialog();
    frame->SetStatusMessage("processing...", 2);
    {
        // Only repaints run while the document is half built: no menu, tool,
        // key, timer or socket event can reach it.
        wxWindowDisabler disableInput;
        // Two yields, one before and one after the busy window is created, so that it gets painted
        // before the long work starts.
        YieldForRepaint();
        wxBusyInfo busy("Please wait, while processing data...\nYou may minimize window", frame);
        YieldForRepaint();

        try {
            // With a structure to show, only its boxes are computed; without one, every reference
            // of the file is resolved.
            if (show)
                m_loader->CalcStructureBBoxes(this, m_filePath.c_str(), show);
            else
                m_loader->ResolveAllRefs(this, m_filePath.c_str());
            // Order matters: classification sets the active index and show flags, the list then
            // builds m_tops and the box table, and CollectLayers fills the layer map.
            std::vector<CGDSStructure*> classified;
            ClassifyStructures(classified);
            MakeTopStructureList(m_loader.get(), m_filePath.c_str(), true);
            m_loader->CollectLayers(this, m_layerMap);
            // A load-only open sets the title but reports no boxes and leaves depth, tools and
            // menus alone.
            if (frame->IsOnlyLoad()) {
                SetOpenTitle(m_filePath.c_str(), show);
            } else {
                ReportTopStructures(m_filePath.c_str(), classified);
                CGDSStructure* t = show ? show : (classified.empty() ? nullptr : classified.front());
                if (t) {
                    // Depth is at least 1 and the range at least 2. A depth of 0 gives depth 1
                    // with range 2; a depth of 5 gives 5 and 5.
                    const int depth = std::max(1, int(t->GetDepth()));
                    frame->SetDepthRange(std::max(depth, 2));
                    frame->SetDepth(depth);
                    frame->EnableTools(true);
                    wxGetApp().EnableDocumentMenus(true, frame);
                    SetOpenTitle(m_filePath.c_str(), t);
                }
            }
            // Reads the active entry's box, so it runs after ReportTopStructures has filled it.
            ComputeZoomLimits();
        } catch (const CGDSError& e) {
            wxLogError("%s", wxString::FromUTF8(e.GetMessage().c_str()));
            RestoreAfterFailedOpen(cursor);
            return false;
        }
    }
    frame->SetStatusMessage(wxString::Format("Done Loading file:%s", wxpath), 2);
    if (m_chosenNames)
        m_chosenNames->clear();
    frame->SetCursor(cursor);
    m_loaded = true;
    frame->DestroyProgressDialog();
    if (auto* v = wxDynamicCast(GetFirstView(), CWBrevnorView))
        v->ShowAndActivate();
    return true;
}

// ------------------------------------------------------------------ canvas

CWBrevnorScrWindow* CWBrevnorDoc::GetCanvas() const
{
    // Null when the first view is missing or is not a CWBrevnorView.
    auto* v = wxDynamicCast(GetFirstView(), CWBrevnorView);
    return v ? v->GetCanvas() : nullptr;
}

void CWBrevnorDoc::ActivateCanvas(CWBrevnorScrWindow* canvas, bool reset)
{
    CGDSStructure* s = GetActiveTopStructure();
    // The first drawing of a canvas goes down the whole hierarchy.
    if (canvas && s && reset && canvas == GetCanvas())
        SetCanvasDepth(std::max(1, int(s->GetDepth())));
}

// ------------------------------------------------------------------ canvas services

void CWBrevnorDoc::ShowUnitsInStatus()
{
    CWMainFrame* f = GetMainFrame();
    if (!f)
        return;
    f->SetStatusMessage(UnitStatusText(GetMetersPerUserUnit()), 1);
}

wxString UnitStatusText(double metersPerUserUnit)
{
    // %g prints six significant digits, so 1.0000000000000002e-06 reads "1e-06" and shows "[µm]",
    // while 2.5e-07 shows "[2.5e-07 m]".
    const wxString metres = wxString::Format("%g", metersPerUserUnit);
    // A unit computed from the file's (an OASIS unit, 1e-9 / 0.001) is a rounding away
    // from 1e-6: whatever reads as a micrometre is one. The micro sign is shown as
    // the character it stands for.
    return metres == "1e-06" ? wxString::FromUTF8("[\xC2\xB5m]") : "[" + metres + " m]";
}

void CWBrevnorDoc::CreateSelectCond(CWBrevnorScrWindow* canvas, int mouseMode, const double* w1, const double* w2,
                                    const int* d1, const int* d2)
{
    // Needs a canvas, the first world point and the first device point. w2 and d2 are passed on as
    // they are, and any earlier selection is destroyed.
    if (!canvas || !w1 || !d1)
        return;
    m_selection = CSelectCond::Make(canvas, mouseMode, w1, w2, d1, d2);
}

void CWBrevnorDoc::DeleteSelectCond()
{
    m_selection.reset();
}

void CWBrevnorDoc::UpdateSelectCondDevice(CWBrevnorScrWindow* canvas)
{
    if (!m_selection || !canvas)
        return;
    // Device corners are recomputed from the stored world corners through the canvas's current
    // mapping. The second corner goes to device[2..3].
    const double a[2] = {m_selection->world[0], m_selection->world[1]};
    const double b[2] = {m_selection->world[2], m_selection->world[3]};
    canvas->WorldToDevice(a, m_selection->device);
    canvas->WorldToDevice(b, m_selection->device + 2);
}

void CWBrevnorDoc::ClearSelectionHits()
{
    if (m_selection)
        m_selection->ClearHits();
}

void CWBrevnorDoc::SetExtractBand(const double* band)
{
    if (!band)
        return;
    // Four values, the same number GetExtractBand's callers read from m_band.
    std::copy(band, band + 4, m_band);
    m_hasBand = true;
}

LayerStatus* CWBrevnorDoc::GetDrawingLayerStyle()
{
    CWMainFrame* f = GetMainFrame();
    const LayerStatus* chosen = f ? f->GetSelectedGlobalLayer() : nullptr;
    if (!chosen) {
        wxLogMessage("Need to have some layers!\nPlease add one layer!");
        return nullptr;
    }
    const LayerKey key = MakeLayerKey(chosen->m_layer, chosen->m_datatype);
    // A style the map already holds for the selected pair is reused. Otherwise the table's style
    // is created if needed and entered into the map.
    auto it = m_layerMap.find(key);
    if (it != m_layerMap.end() && it->second)
        return it->second;
    LayerStatus* st = GetOrCreateLayerStyle(chosen->m_layer, chosen->m_datatype);
    if (st)
        m_layerMap[key] = st;
    return st;
}
