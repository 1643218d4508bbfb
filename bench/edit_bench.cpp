// Times the editing operations on a loaded layout, as the document runs them: each edit
// through the editing core the document uses, followed by the document's renewal of its
// box table for every structure whose box changed. Then saves the edited library with the
// GDS-II writer, reads the file back and compares the element counts.
//
//   edit_bench FILE [--ops N] [--write OUT.gds] [--seed S]
//
// Kinds, N edits each, in this order: "box" (a rectangle into the top structure), "sref"
// (a leaf cell placed in the top), "aref" (a 1000 x 1000 array of the leaf in the top),
// "vertex" (a vertex of a boundary of the leaf moved by up to 50 units, which may change
// the leaf's box and so the boxes of every structure placing it), "layer" (a boundary of
// the leaf moved to another layer). The leaf is the first structure, in file order, that
// places nothing, has boundaries and is placed by another one.
//
// Prints one JSON line: per kind median_ms, p90_ms, max_ms and total_ms; edits_s (all
// edits); save0_s (the file as loaded, written) and save_s (after the edits), each the best
// of three writes, and save_ratio; reload_s and counts_equal; place_start_ms (the outline of
// a 32767 x 32767 placement of the leaf). bench/klayout/edit_ops.py makes the same edits
// and write with KLayout.
// Without --write the files go to the temporary folder and are removed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/benchsupport.h"
#include "canvas/cellplacement.h"
#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "database/layoutedit.h"
#include "database/shellservices.h"
#include "formats/gdswriter.h"
#include "formats/loader.h"

using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Counts {
    long long boundary = 0, path = 0, text = 0, sref = 0, aref = 0;
    bool operator==(const Counts& o) const
    {
        return boundary == o.boundary && path == o.path && text == o.text && sref == o.sref && aref == o.aref;
    }
};

Counts CountAll(const std::vector<CGDSStructure*>& all)
{
    Counts c;
    auto take = [&c](const CGDSElement* e) {
        switch (e->GetKind()) {
        case ELEM_BOUNDARY:
        case ELEM_BOX: ++c.boundary; break;
        case ELEM_PATH: ++c.path; break;
        case ELEM_TEXT: ++c.text; break;
        case ELEM_SREF: ++c.sref; break;
        case ELEM_AREF: ++c.aref; break;
        default: break;
        }
    };
    for (const CGDSStructure* s : all) {
        if (s->GetLayerLists())
            for (const LayerElemList* l : *s->GetLayerLists())
                for (const CGDSElement* e : l->elements)
                    take(e);
        if (s->GetReferences())
            for (const CGDSElement* e : *s->GetReferences())
                take(e);
    }
    return c;
}

// The leaf to edit: places nothing, has boundaries of 4 points or more, is placed.
CGDSStructure* ChooseLeaf(CGDSLib* lib)
{
    std::vector<char> placed(lib->GetStructures().size(), 0);
    for (CGDSStructure* s : lib->GetStructures())
        ForEachRefTarget(s, lib, [&](CGDSStructure* t, CGDSElement*) {
            if (t->GetIndex() >= 0 && size_t(t->GetIndex()) < placed.size())
                placed[size_t(t->GetIndex())] = 1;
        });
    for (CGDSStructure* s : lib->GetStructures()) {
        if (!placed[size_t(s->GetIndex())] || (s->GetReferences() && !s->GetReferences()->empty()) || !s->GetLayerLists())
            continue;
        for (const LayerElemList* l : *s->GetLayerLists())
            for (const CGDSElement* e : l->elements)
                if (e->GetKind() == ELEM_BOUNDARY && e->GetNumPoints() >= 4)
                    return s;
    }
    return nullptr;
}

std::string Stats(std::vector<double> ms)
{
    if (ms.empty())
        return "null";
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    char text[160];
    std::snprintf(text, sizeof text, "{\"median_ms\":%.3f,\"p90_ms\":%.3f,\"max_ms\":%.3f,\"total_ms\":%.1f}",
                  ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), sum);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* out = nullptr;
    int ops = 100;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ops") && i + 1 < argc)
            ops = std::max(1, std::min(1000000, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--write") && i + 1 < argc)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else
            file = argv[i];
    }
    if (!file) {
        std::fprintf(stderr, "usage: edit_bench FILE [--ops N] [--write OUT.gds] [--seed S]\n");
        return 2;
    }
    LastLog* log = InstallLastLog();

    // ---- load, as File > Open does: the top structure's boxes, the layer styles
    CLoader loader;
    BenchDocument doc(loader);
    const auto t0 = Clock::now();
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return FailJson("edit_bench", file, log->last.empty() ? "cannot read the file" : log->last);
    std::vector<CGDSStructure*> all;
    loader.GetStructures(file, all, type);
    doc.m_active = FirstTop(all);
    CLibraryReader* reader = loader.FindReaderOfType(file, type);
    CGDSLib* lib = reader && !reader->GetLibraries().empty() ? reader->GetLibraries().front() : nullptr;
    if (!doc.m_active || !lib)
        return FailJson("edit_bench", file, "no structure to edit");
    CGDSStructure* top = doc.m_active;
    LayerMap layers;
    try {
        loader.CalcStructureBBoxes(&doc, file, top);
        loader.CollectLayers(&doc, layers);
    } catch (const CGDSError& e) {
        return FailJson("edit_bench", file, e.GetMessage());
    }
    const double loadS = Ms(t0, Clock::now()) / 1000;
    CGDSStructure* leaf = ChooseLeaf(lib);
    double topBox[4], leafBox[4];
    if (!leaf || !top->GetBBox(&topBox[0], &topBox[1], &topBox[2], &topBox[3]) ||
        !leaf->GetBBox(&leafBox[0], &leafBox[1], &leafBox[2], &leafBox[3]))
        return FailJson("edit_bench", file, "no placed leaf cell with boundaries");
    std::vector<CGDSElement*> leafBoundaries;
    for (const LayerElemList* l : *leaf->GetLayerLists())
        for (CGDSElement* e : l->elements)
            if (e->GetKind() == ELEM_BOUNDARY && e->GetNumPoints() >= 4)
                leafBoundaries.push_back(e);

    // The document's box table: one entry per structure, renewed for every structure whose
    // box an edit changed.
    CTopBoxTable boxes;
    boxes.Resize(lib->GetStructures().size());
    CLayoutEditor editor(reader);
    auto renew = [&] {
        for (CGDSStructure* s : editor.TakeChanged()) {
            double b[4];
            if (CTopBoxTable::Box* entry = boxes.At(s->GetIndex()))
                if (s->GetBBox(&b[0], &b[1], &b[2], &b[3]))
                    *entry = CTopBoxTable::Box{b[0], b[1], b[2], b[3]};
        }
    };

    const std::string tmp = std::string(P_tmpdir) + "/edit_bench_" + std::to_string(getpid());
    const std::string save0Path = tmp + "_0.gds";
    const std::string savePath = out ? std::string(out) : tmp + "_1.gds";
    // Best of three writes: the machine is shared and the first write meets a cold cache.
    auto save = [&](const std::string& path) {
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            const auto s0 = Clock::now();
            CDBGDSWriter w;
            w.SetDocument(&doc);
            w.WriteFile(path.c_str());
            const double s = Ms(s0, Clock::now()) / 1000;
            best = run == 0 ? s : std::min(best, s);
        }
        return best;
    };
    double save0S = 0;
    try {
        save0S = save(save0Path);
    } catch (const CGDSError& e) {
        return FailJson("edit_bench", file, e.GetMessage());
    }
    std::remove(save0Path.c_str());

    // ---- the edits
    std::mt19937 rng(seed);
    const double unit = lib->GetUnit();
    auto within = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<double> times[5];
    std::string error;
    const auto e0 = Clock::now();
    for (int i = 0; i < ops && error.empty(); ++i) {
        const double x = within(topBox[0], topBox[2]), y = within(topBox[1], topBox[3]);
        const auto a = Clock::now();
        if (!editor.AddBox(top, 100, 0, x, y, x + 50 * unit, y + 20 * unit, &error))
            break;
        renew();
        times[0].push_back(Ms(a, Clock::now()));
    }
    doc.GetOrCreateLayerStyle(100, 0);
    for (int i = 0; i < ops && error.empty(); ++i) {
        const double x = within(topBox[0], topBox[2]), y = within(topBox[1], topBox[3]);
        const auto a = Clock::now();
        if (!editor.AddReference(top, leaf, EditPlacement(), x, y, &error))
            break;
        renew();
        times[1].push_back(Ms(a, Clock::now()));
    }
    EditPlacement array;
    array.array = true;
    array.columns = array.rows = 1000;
    array.colStepX = leafBox[2] - leafBox[0];
    array.rowStepY = leafBox[3] - leafBox[1];
    for (int i = 0; i < ops && error.empty(); ++i) {
        const double x = within(topBox[0], topBox[2]), y = within(topBox[1], topBox[3]);
        const auto a = Clock::now();
        if (!editor.AddReference(top, leaf, array, x, y, &error))
            break;
        renew();
        times[2].push_back(Ms(a, Clock::now()));
    }
    std::uniform_int_distribution<int> offset(-50, 50);
    for (int i = 0; i < ops && error.empty(); ++i) {
        CGDSElement* e = leafBoundaries[size_t(i) % leafBoundaries.size()];
        const int32_t* xy = e->GetXY();
        const int k = 1 + int(size_t(i) % size_t(e->GetNumPoints() - 2));
        const int32_t nx = xy[2 * k] + offset(rng), ny = xy[2 * k + 1] + offset(rng);
        const auto a = Clock::now();
        // What Object Properties does with an edited vertex.
        e->MoveVertex(k, nx, ny);
        editor.AfterChange(leaf);
        renew();
        times[3].push_back(Ms(a, Clock::now()));
    }
    for (int i = 0; i < ops && error.empty(); ++i) {
        CGDSElement* e = leafBoundaries[size_t(i) % leafBoundaries.size()];
        const int layer = 200 + i % 10;
        doc.GetOrCreateLayerStyle(layer, 0);
        const auto a = Clock::now();
        leaf->MoveElementToLayer(e, layer, 0, reader);
        editor.AfterChange(leaf);
        renew();
        times[4].push_back(Ms(a, Clock::now()));
    }
    const double editsS = Ms(e0, Clock::now()) / 1000;
    if (!error.empty())
        return FailJson("edit_bench", file, error);

    // ---- a placement of the largest array starts: box and outline
    const auto p0 = Clock::now();
    CellPlacement placement;
    placement.kind = CellPlacement::kArray;
    placement.columns = placement.rows = CLayoutEditor::kMaxArrayCount;
    placement.colVectorX = array.colStepX;
    placement.rowVectorY = array.rowStepY;
    placement.BuildOutline(leafBox);
    const double placeMs = Ms(p0, Clock::now());

    // ---- save, read back, compare
    double saveS = 0;
    try {
        saveS = save(savePath);
    } catch (const CGDSError& e) {
        return FailJson("edit_bench", file, e.GetMessage());
    }
    const Counts edited = CountAll(lib->GetStructures());
    const auto r0 = Clock::now();
    CLoader back;
    BenchDocument backDoc(back);
    if (!back.LoadFile(&backDoc, savePath.c_str(), 1))
        return FailJson("edit_bench", file, "cannot read the saved file back: " + log->last);
    const double reloadS = Ms(r0, Clock::now()) / 1000;
    std::vector<CGDSStructure*> backAll;
    back.GetStructures(savePath.c_str(), backAll, 1);
    const bool countsEqual = CountAll(backAll) == edited && backAll.size() == all.size();
    if (!out)
        std::remove(savePath.c_str());

    static const char* const kKinds[5] = {"box", "sref", "aref", "vertex", "layer"};
    std::string kinds;
    for (int k = 0; k < 5; ++k)
        kinds += std::string(k ? "," : "") + "\"" + kKinds[k] + "\":" + Stats(times[k]);
    std::printf("{\"file\":%s,\"ok\":true,\"error\":null,\"ops\":%d,\"leaf\":%s,\"load_s\":%.3f,%s,\"edits_s\":%.3f,"
                "\"save0_s\":%.3f,\"save_s\":%.3f,\"save_ratio\":%.3f,\"edits_and_save_s\":%.3f,\"reload_s\":%.3f,"
                "\"counts_equal\":%s,\"place_start_ms\":%.3f}\n",
                Json(file).c_str(), ops, Json(leaf->GetName() ? leaf->GetName() : "").c_str(), loadS, kinds.c_str(),
                editsS, save0S, saveS, save0S > 0 ? saveS / save0S : 0.0, editsS + saveS, reloadS,
                countsEqual ? "true" : "false", placeMs);
    return countsEqual ? 0 : 1;
}
