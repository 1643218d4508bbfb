// Times the layer table file on a layer map of N (layer, datatype) pairs, and
// optionally the Layers dialog over the same map. Prints one JSON line.
//
//   layers_bench --pairs N [--form 2d|3d] [--csv OUT] [--read FILE] [--dialog]
//
// The first 65,792 pairs are those of the style table (layers 0-255, datatypes
// -1..255), later ones have layers from 256 on. write_s writes the map to OUT
// (a temporary file when not given); read_s reads FILE (else the file just
// written) and applies it to the map; rows counts the rows read, rows_changed
// the rows applied to a layer of the map. A refused file gives ok false and
// rows_changed 0. --dialog (needs a display) opens the Layers dialog over the
// map: dialog_open_s (copies, grid, backup, show and first paint), the resident
// memory the copies, the grid and the backup added, and visible_all_s (Visible
// All off, applied to the map).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "bench/benchsupport.h"
#include "database/layertablefile.h"
#include "dialogs/layersdocument.h"
#include "dialogs/wdlglayerssettings.h"

using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

long RssKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The map of the run, owning its styles; a document to the dialog.
class MapDocument : public ILayersDocument {
public:
    explicit MapDocument(long pairs)
    {
        for (long i = 0; i < pairs; ++i) {
            const int layer = int(i / kLayerTableDatatypes);
            const int datatype = int(i % kLayerTableDatatypes) - 1;
            LayerStatus* s = LayerStatus::CreateDefault(layer, datatype);
            s->m_fillSolid = i % 3 == 0;
            s->m_penWidth = int(i % 5);
            s->m_height3D = 0.5f + float(i % 7);
            if (i % 7 == 0)
                s->SetDescription(("layer " + std::to_string(layer) + ", \"dt\" " + std::to_string(datatype)).c_str());
            m_map.emplace(s->GetKey(), s);
        }
    }
    ~MapDocument() override
    {
        for (auto& kv : m_map)
            delete kv.second;
    }
    LayerMap& GetLayerMap() override { return m_map; }
    void SetLayers(const LayerMap& layers) override { ApplyLayerMap(layers, m_map); }
    const char* GetFilePath() const override { return "bench.gds"; }

private:
    LayerMap m_map;
};

struct DialogFigures {
    bool ok = false;
    std::string error;
    double openS = 0, visibleAllS = 0;
    long copiesKb = 0, gridKb = 0, backupKb = 0;
};

DialogFigures TimeDialog(MapDocument& doc, char* program)
{
    DialogFigures f;
    if (!StartToolkit(program)) {
        f.error = "cannot start the toolkit (no display?)";
        return f;
    }
    if (!QvrInitDialogResources()) {
        f.error = "cannot load the dialog resources";
        return f;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layers_bench");
    const auto t0 = Clock::now();
    const long rss0 = RssKb();
    auto* dlg = new CWDlgLayersSettings(frame, nullptr, &doc);
    if (!dlg->IsLoaded()) {
        f.error = "the Layers dialog did not load";
        return f;
    }
    dlg->LoadLayers(doc.GetLayerMap());
    const long rss1 = RssKb();
    dlg->FillGrid();
    const long rss2 = RssKb();
    dlg->ShowForCanvas();
    dlg->Update();
    wxTheApp->Yield(true);
    f.openS = Since(t0);
    f.copiesKb = rss1 - rss0;
    f.gridKb = rss2 - rss1;
    f.backupKb = RssKb() - rss2;

    auto* all = wxDynamicCast(dlg->FindWindow(XRCID("checkbox_select_all")), wxCheckBox);
    const auto t1 = Clock::now();
    if (all) {
        all->SetValue(false);
        wxCommandEvent ev(wxEVT_CHECKBOX, all->GetId());
        ev.SetInt(0);
        all->GetEventHandler()->ProcessEvent(ev);
    }
    f.visibleAllS = Since(t1);
    const bool applied = doc.GetLayerMap().empty() || !doc.GetLayerMap().rbegin()->second->m_visible;
    dlg->Destroy();
    frame->Destroy();
    wxTheApp->Yield(true);
    f.ok = all && applied;
    if (!f.ok)
        f.error = "Visible All did not reach the map";
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    long pairs = kLayerTableSize;
    LayerTableForm form = LayerTableForm::Form2D;
    std::string csv, readPath;
    bool dialog = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pairs" && i + 1 < argc)
            pairs = std::atol(argv[++i]);
        else if (a == "--form" && i + 1 < argc)
            form = std::strcmp(argv[++i], "3d") == 0 ? LayerTableForm::Form3D : LayerTableForm::Form2D;
        else if (a == "--csv" && i + 1 < argc)
            csv = argv[++i];
        else if (a == "--read" && i + 1 < argc)
            readPath = argv[++i];
        else if (a == "--dialog")
            dialog = true;
        else {
            std::fprintf(stderr, "usage: layers_bench --pairs N [--form 2d|3d] [--csv OUT] [--read FILE] [--dialog]\n");
            return 2;
        }
    }
    if (pairs < 0 || pairs > 10000000) {
        std::printf("{\"ok\":false,\"error\":%s}\n", Json("--pairs must be 0 to 10000000").c_str());
        return 1;
    }
    MapDocument doc(pairs);
    const bool tempCsv = csv.empty();
    if (tempCsv)
        csv = "/tmp/layers_bench_" + std::to_string(getpid()) + ".csv";

    std::string error;
    LayerTableError err;
    auto t = Clock::now();
    bool ok = WriteLayerTableFile(csv, doc.GetLayerMap(), form, err);
    const double writeS = Since(t);
    if (!ok)
        error = err.message;

    std::vector<LayerTableRow> rows;
    int changed = 0;
    bool readOk = false;
    double readS = 0;
    if (ok) {
        t = Clock::now();
        ok = ReadLayerTableFile(readPath.empty() ? csv : readPath, form, rows, err);
        if (ok)
            changed = ApplyLayerTableRows(rows, doc.GetLayerMap());
        readOk = ok;
        readS = Since(t);
        if (!ok)
            error = err.message;
    }
    if (tempCsv)
        std::remove(csv.c_str());

    DialogFigures d;
    if (ok && dialog) {
        d = TimeDialog(doc, argv[0]);
        ok = d.ok;
        error = d.error;
    }
    std::printf("{\"ok\":%s,\"error\":%s,\"pairs\":%ld,\"form\":\"%s\",\"rows\":%zu,\"rows_changed\":%d,"
                "\"write_s\":%.3f,\"read_s\":%.3f",
                ok ? "true" : "false", Json(error).c_str(), pairs, form == LayerTableForm::Form3D ? "3d" : "2d",
                rows.size(), readOk ? changed : 0, writeS, readS);
    if (dialog)
        std::printf(",\"dialog_open_s\":%.3f,\"copies_kb\":%ld,\"grid_kb\":%ld,\"backup_show_kb\":%ld,"
                    "\"visible_all_s\":%.3f",
                    d.openS, d.copiesKb, d.gridKb, d.backupKb, d.visibleAllS);
    std::printf(",\"peak_rss_kb\":%ld}\n", PeakRssKb());
    return ok ? 0 : 1;
}
