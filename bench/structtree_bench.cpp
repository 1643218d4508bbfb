// Loads a layout through the real loader and builds the reference tree and statistics
// line of the hierarchy dialogs (Structure Hierarchy, Structure Selection) for one
// structure, as a row click does. Prints one JSON line; exits 1 on any error.
//
//   structtree_bench FILE [--top NAME] [--dialogs]
//
// Prints structures (of the file), tree_items, arrivals (placed instances below the
// structure), levels, model_ms (the tree) and stats_ms (the element statistics), the
// best of three runs each. Without --top the first structure that nothing places.
// --dialogs (needs a display) also opens the Structure Hierarchy, Structure Selection
// and Overlay Structures dialogs over the file as the canvas does and clicks the
// structure's row: hierarchy_open_ms, hierarchy_click_ms, switch_open_ms,
// switch_click_ms, overlay_open_ms (each up to the first paint).
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include "XRC_resource/dialogresources.h"
#include "bench/benchsupport.h"
#include "database/gdserror.h"
#include "dialogs/structuresdocument.h"
#include "dialogs/wdlgovlstructures.h"
#include "dialogs/wdlgstructures.h"
#include "dialogs/wdlgswitchstructures.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/structuretree.h"
#include "formats/loader.h"

using namespace bench;

namespace {

// Milliseconds since t0 on the steady clock, kept as a double so that runs under a millisecond
// still register.
double Ms(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The loaded file as the structure dialogs ask for it; switching only remembers.
class BenchStructures : public IStructuresDocument {
public:
    // m_active comes from TopIndexOf, which reads m_all. This works only because m_all is
    // declared, and so initialised, before m_active. A top that is not in the list leaves no
    // active structure (-1).
    BenchStructures(BenchDocument& doc, std::vector<CGDSStructure*> all, CGDSStructure* top)
        : m_doc(doc), m_all(std::move(all)), m_active(TopIndexOf(top))
    {
    }
    // Hands out a copy of the list. Each BenchStructures holds its own list and indices, so one
    // dialog's active or overlay choice never reaches another.
    void GetStructureList(std::vector<CGDSStructure*>& out) override { out = m_all; }
    const char* GetFilePath() override { return m_doc.GetFilePath(); }
    CGDSStructure* GetActiveTopStructure() override { return At(m_active); }
    int GetActiveTopIndex() override { return m_active; }
    int TopIndexOf(const CGDSStructure* s) override
    {
        for (size_t i = 0; i < m_all.size(); ++i)
            if (m_all[i] == s)
                return int(i);
        return -1;
    }
    // A null or empty name finds nothing. Structures without a name are skipped, and when names
    // repeat the first match wins.
    int FindTopStructure(const char* name) override
    {
        for (size_t i = 0; name && *name && i < m_all.size(); ++i)
            if (m_all[i]->GetName() && !std::strcmp(m_all[i]->GetName(), name))
                return int(i);
        return -1;
    }
    // The bool is ignored: switching only records the index.
    void SetActiveTopStructure(int index, bool) override { SetActiveTopIndex(index); }
    void SetActiveTopIndex(int index) override
    {
        // An index outside the list is ignored, and the previous active structure stays.
        if (At(index))
            m_active = index;
    }
    // Updating the bounding box, preparing the overlay and retitling the view do nothing here.
    void UpdateActiveTopBBox() override {}
    int GetOverlayTopIndex() override { return m_overlay; }
    // An index outside the list clears the overlay to -1, whereas SetActiveTopIndex keeps the old
    // value.
    void SetOverlayTopIndex(int index) override { m_overlay = At(index) ? index : -1; }
    CGDSStructure* GetOverlayTopStructure() override { return At(m_overlay); }
    void PrepareOverlayTopStructure() override {}
    void UpdateViewTitle() override {}
    IShellDocument* GetShellDocument() override { return &m_doc; }
    ILoadDocument* GetLoadDocument() override { return &m_doc; }

private:
    // Bounds-checked lookup: a negative or too-large index gives nullptr, which the setters use as
    // their validity test.
    CGDSStructure* At(int i) const { return i >= 0 && size_t(i) < m_all.size() ? m_all[size_t(i)] : nullptr; }
    BenchDocument& m_doc;
    std::vector<CGDSStructure*> m_all;
    int m_active = -1;
    int m_overlay = -1;
};

// When error is empty, the five figures are milliseconds; when it is set, they are not used.
struct DialogFigures {
    std::string error;
    double hierarchyOpen = 0, hierarchyClick = 0, switchOpen = 0, switchClick = 0, overlayOpen = 0;
};

// Shown as the canvas shows its dialogs, up to the first paint.
template <class Dialog>
Dialog* Open(wxFrame* frame, BenchDocument& doc, const std::vector<CGDSStructure*>& all, CGDSStructure* top,
             double& ms)
{
    // The clock starts before construction, so the open time covers building the dialog's contents
    // as well as showing it.
    const auto t0 = std::chrono::steady_clock::now();
    auto* dlg = new Dialog(frame, std::make_unique<BenchStructures>(doc, all, top));
    if (!dlg->IsLoaded())
        return nullptr;
    CanvasDialogRequest r(CanvasDialogKind::kHierarchy, frame, nullptr, nullptr);
    r.title = "structtree_bench";
    r.size = wxSize(400, 400);
    // The dialog is hidden, presented with the request's title and size, raised and shown. Update
    // and Yield(true) then paint it and run pending events before the clock stops.
    dlg->Hide();
    dlg->Present(r);
    dlg->Raise();
    dlg->Show();
    dlg->Update();
    wxTheApp->Yield(true);
    ms = Ms(t0);
    return dlg;
}

template <class Dialog, class Click>
double Time(Dialog* dlg, Click click)
{
    // The click and the repaint it causes are timed together: Update paints at once, and
    // Yield(true) handles the events the click queued.
    const auto t0 = std::chrono::steady_clock::now();
    click(dlg);
    dlg->Update();
    wxTheApp->Yield(true);
    return Ms(t0);
}

DialogFigures TimeDialogs(BenchDocument& doc, const std::vector<CGDSStructure*>& all, CGDSStructure* top,
                          char* program)
{
    DialogFigures f;
    // The toolkit must be running before the dialog resources load or any window exists. A failure
    // is reported in error rather than thrown.
    if (!StartToolkit(program)) {
        f.error = "cannot start the toolkit (no display?)";
        return f;
    }
    wxLog::EnableLogging(false);
    if (!QvrInitDialogResources()) {
        f.error = "cannot load the dialog resources";
        return f;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "structtree_bench");
    // The three dialogs open one after another over the same frame, each with a document object of
    // its own.
    auto* hierarchy = Open<CWDlgStructures>(frame, doc, all, top, f.hierarchyOpen);
    auto* selection = Open<CWDlgSwitchStructures>(frame, doc, all, top, f.switchOpen);
    auto* overlay = Open<CWDlgOvlStructures>(frame, doc, all, top, f.overlayOpen);
    if (!hierarchy || !selection || !overlay) {
        f.error = "a dialog did not load";
        return f;
    }
    // Clicks on the structure's row (another row first, so that the click is a change).
    const long row = hierarchy->Rows().RowOf(top);
    // For a top at row 0 the other row is 1; for any other row it is 0.
    const long other = row == 0 ? 1 : 0;
    hierarchy->SelectRow(other);
    f.hierarchyClick = Time(hierarchy, [&](CWDlgStructures* d) { d->SelectRow(row); });
    selection->ClickRow(other);
    f.switchClick = Time(selection, [&](CWDlgSwitchStructures* d) { d->ClickRow(row); });
    // Destroying the frame takes the dialogs with it, and the Yield lets that deferred destruction
    // run before the figures are returned.
    frame->Destroy();
    wxTheApp->Yield(true);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* topName = nullptr;
    bool dialogs = false;
    // Options and the single file may come in any order. An unknown option, a second file, or
    // --top as the last argument (then read as an unknown option) each end with a JSON error line.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--top") && i + 1 < argc)
            topName = argv[++i];
        else if (!std::strcmp(argv[i], "--dialogs"))
            dialogs = true;
        else if (argv[i][0] == '-' || file)
            return FailJson(std::string("bad argument: ") + argv[i]);
        else
            file = argv[i];
    }
    if (!file)
        return FailJson("usage: structtree_bench FILE [--top NAME]");
    wxLog::EnableLogging(false);

    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return FailJson(std::string("cannot load ") + file);
    std::vector<CGDSStructure*> structures;
    loader.GetStructures(file, structures, type);
    // With --top the structure is looked up by name; otherwise the first top structure is used.
    CGDSStructure* top = topName ? Named(structures, topName) : FirstTop(structures);
    if (!top || !top->GetLibrary())
        return FailJson(topName ? std::string("no structure ") + topName : std::string("no structure"));

    // Both best times start far above any real figure, so the first run always replaces them.
    double modelMs = 1e300, statsMs = 1e300;
    CStructureTree tree;
    StructTotals totals;
    // Build and GetStatistics may throw CGDSError, and its message becomes the error line.
    try {
        // The tree and totals printed are those of the last of the three runs.
        for (int run = 0; run < 3; ++run) {
            auto t0 = std::chrono::steady_clock::now();
            if (!tree.Build(top))
                return FailJson(tree.Error().empty() ? "no tree" : tree.Error());
            modelMs = std::min(modelMs, Ms(t0));
            t0 = std::chrono::steady_clock::now();
            // The totals are reset on every run, so the statistics do not add up across runs.
            totals = StructTotals();
            int depth = 1;
            top->GetStatistics(totals, nullptr, &depth);
            statsMs = std::min(statsMs, Ms(t0));
        }
    } catch (const CGDSError& e) {
        return FailJson(e.GetMessage());
    }
    std::string dialogFigures;
    // The dialog timings run only with --dialogs, after the tree timings, and reuse the loaded
    // document and structure list.
    if (dialogs) {
        const DialogFigures d = TimeDialogs(doc, structures, top, argv[0]);
        if (!d.error.empty())
            return FailJson(d.error);
        char buf[256];
        // The fragment starts with a comma so that it joins the JSON object right after stats_ms;
        // without --dialogs it stays empty.
        std::snprintf(buf, sizeof buf,
                      ",\"hierarchy_open_ms\":%.1f,\"hierarchy_click_ms\":%.1f,\"switch_open_ms\":%.1f,"
                      "\"switch_click_ms\":%.1f,\"overlay_open_ms\":%.1f",
                      d.hierarchyOpen, d.hierarchyClick, d.switchOpen, d.switchClick, d.overlayOpen);
        dialogFigures = buf;
    }
    // Json quotes and escapes the strings, and arrivals is a 64-bit count, hence PRIu64. The line
    // field is built from the last run's tree and totals.
    std::printf("{\"ok\":true,\"error\":null,\"file\":%s,\"top\":%s,\"structures\":%zu,\"tree_items\":%zu,"
                "\"arrivals\":%" PRIu64 ",\"levels\":%d,\"model_ms\":%.3f,\"stats_ms\":%.3f%s,\"line\":%s}\n",
                Json(file).c_str(), Json(top->GetName()).c_str(), structures.size(), tree.Items().size(),
                tree.Arrivals(), tree.Levels(), modelMs, statsMs, dialogFigures.c_str(),
                Json(StructureStatisticsLine(tree, totals, false)).c_str());
    return 0;
}
