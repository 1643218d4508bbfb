// Loads a layout through the real loader, fits its first top structure into a
// picture and draws it through the real hierarchy walk and painters into the raster
// device, on the calling thread. Prints one JSON line of figures.
//
//   draw_bench FILE [--size WxH] [--png OUT.png] [--fill] [--minfeature PX] [--mode 0|1|2] [--repeat N]
//              [--select X0,Y0,X1,Y1 [--delete]] [--grid S] [--axes]
//
// --repeat N draws the picture N times, each with a fresh walk, and reports the fastest
// (steadier figures on a busy machine, and a draw-only profile).
// --select draws with a window selection (corners as fractions of the top structure's
// box) and hands the hits to a selection as the canvas does at the end of a drawing:
// draw_s is then that drawing, plain_draw_s the same picture without a selection, and
// hits and distinct count what was selected. --delete then deletes the selected elements
// and computes the structure's box again (delete_s).
// --grid S draws the grid of spacing S (user units) before the layout, --axes the axes and
// the origin sign after it, as the canvas does: draw_s is then the whole picture, and
// plain_draw_s the layout alone (decor_s the difference).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "canvas/overlays.h"
#include "canvas/selectcond.h"
#include "canvas/viewtransform.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstyletable.h"
#include "drawing/canvasservices.h"
#include "drawing/drawwalk.h"
#include "formats/loader.h"
#include "formats/loadservices.h"
#include "platform/pngwrite.h"
#include "platform/rasterdevice.h"

using namespace bench;

namespace {

// The canvas side without a window: everything runs on this thread.
class BenchCanvas : public ICanvasServices, public ISelectionCanvas {
public:
    explicit BenchCanvas(const DrawParams& p) : m_mapping(MappingOf(p)) {}
    void SetStatusText(const std::string&, int) override {}
    void SetWaitCursor() override {}
    void RestoreModeCursor() override {}
    void LogMessage(const std::string& text, int level) override
    {
        if (level == 0)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    void OnDrawingEnd() override {}
    void CreateMissingLayerStyle(std::int32_t, std::int32_t) override {}
    // As the canvas does: the hits of a drawing wait in a buffer.
    void RecordSelectionHit(const SelectionHit& hit) override { hits.push_back(hit); }
    void WorldToDevice(const double* p, int* out) const override
    {
        m_mapping.WorldToDeviceInt(p[0], p[1], out[0], out[1]);
    }
    void DrawBackground(CRasterDevice& dev, const DrawParams& p) override { dev.Clear(p.background); }
    void DrawGrid(CRasterDevice& dev, const DrawParams& p) override { DrawGridCrosses(dev, p); }
    void DrawAxes(CRasterDevice& dev, const DrawParams& p) override { DrawCanvasAxes(dev, p); }
    void DrawOrigin(CRasterDevice& dev, const DrawParams& p) override { DrawOriginSign(dev, p); }

    std::vector<SelectionHit> hits;

private:
    CCanvasMapping m_mapping;
};

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* png = nullptr;
    int width = 1920, height = 1080;
    bool fill = false;
    double minFeature = 1.0;
    int mode = 0;
    int repeat = 1;
    double select[4] = {0, 0, 0, 0};
    bool selecting = false, deleting = false;
    double gridSpacing = 0;
    bool axes = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 16384 ||
                height > 16384) {
                std::fprintf(stderr, "draw_bench: bad --size\n");
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
            png = argv[++i];
        } else if (!std::strcmp(argv[i], "--fill")) {
            fill = true;
        } else if (!std::strcmp(argv[i], "--minfeature") && i + 1 < argc) {
            minFeature = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
            mode = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) {
            repeat = std::max(1, std::min(1000, std::atoi(argv[++i])));
        } else if (!std::strcmp(argv[i], "--select") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &select[0], &select[1], &select[2], &select[3]) != 4) {
                std::fprintf(stderr, "draw_bench: bad --select\n");
                return 2;
            }
            selecting = true;
        } else if (!std::strcmp(argv[i], "--delete")) {
            deleting = true;
        } else if (!std::strcmp(argv[i], "--grid") && i + 1 < argc) {
            gridSpacing = std::atof(argv[++i]);
            if (!(gridSpacing > 0)) {
                std::fprintf(stderr, "draw_bench: bad --grid\n");
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--axes")) {
            axes = true;
        } else {
            file = argv[i];
        }
    }
    if (!file) {
        std::fprintf(stderr, "usage: draw_bench FILE [--size WxH] [--png OUT.png] [--fill] [--minfeature PX] "
                             "[--mode 0|1|2] [--repeat N] [--select X0,Y0,X1,Y1 [--delete]] [--grid S] [--axes]\n");
        return 2;
    }
    wxLog::EnableLogging(false);

    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type)) {
        return FailJson("draw_bench", file, "cannot load the file");
    }
    std::vector<CGDSStructure*> all;
    loader.GetStructures(file, all, type);
    CGDSStructure* top = FirstTop(all);
    if (!top || !top->GetLibrary()) {
        return FailJson("draw_bench", file, "no structure in the file");
    }
    try {
        top->GetLibrary()->CalcBBoxesByDepth(top);
    } catch (const CGDSError& e) {
        return FailJson("draw_bench", file, e.GetMessage());
    }
    double b[4];
    if (!top->GetBBox(&b[0], &b[1], &b[2], &b[3]) || b[0] == kUnsetBox) {
        return FailJson("draw_bench", file, "empty top structure");
    }
    if (fill)
        for (LayerStatus* st : doc.m_styles.AllStyles())
            st->m_fillSolid = true;

    DrawParams p;
    FitPicture(p, b, width, height);
    p.minFeature = minFeature;
    p.arrayMode = mode;
    p.outlineOnly = !fill;
    p.background = RasterRGB(255, 255, 255);
    p.textFont.pixelSize = 11;
    if (std::getenv("QVR_NOTEXT"))
        p.showText = false;
    p.tops.push_back(top);
    p.document = &doc;
    p.drawGrid = gridSpacing > 0;
    p.gridSpacing = gridSpacing;
    p.drawAxes = p.drawOrigin = axes;
    p.axisFont.pixelSize = 13;

    CRasterDevice dev(width, height);
    BenchCanvas canvas(p);
    std::unique_ptr<CSelectCond> selection;
    if (selecting) {
        // The window in user units: corners as fractions of the top structure's box.
        const double w1[2] = {b[0] + select[0] * (b[2] - b[0]), b[1] + select[1] * (b[3] - b[1])};
        const double w2[2] = {b[0] + select[2] * (b[2] - b[0]), b[1] + select[3] * (b[3] - b[1])};
        int d1[2], d2[2];
        canvas.WorldToDevice(w1, d1);
        canvas.WorldToDevice(w2, d2);
        selection = CSelectCond::Make(&canvas, CSelectCond::kModeWindow, w1, w2, d1, d2);
    }
    // One drawing with fresh walks, best of `repeat`: with the selection, the hits go to
    // it at the end as on the canvas.
    std::unique_ptr<CDrawWalk> walkPtr;
    const bool decor = p.drawGrid || p.drawAxes;
    auto timeDrawing = [&](bool withExtras, double& bestS, double& bestCpu) {
        DrawParams q = p;
        if (!withExtras)
            q.drawGrid = q.drawAxes = q.drawOrigin = false;
        const bool withSelection = withExtras && selection;
        if (withSelection) {
            q.selection.mode = SelectionQuery::kWindow;
            q.selection.minX = selection->world[0];
            q.selection.minY = selection->world[1];
            q.selection.maxX = selection->world[2];
            q.selection.maxY = selection->world[3];
        }
        for (int run = 0; run < repeat; ++run) {
            walkPtr.reset();
            canvas.hits.clear();
            timespec c0{}, c1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
            const auto t0 = std::chrono::steady_clock::now();
            canvas.DrawBackground(dev, q);
            if (q.drawGrid)
                canvas.DrawGrid(dev, q);
            walkPtr.reset(new CDrawWalk(dev, q, &canvas, nullptr));
            walkPtr->drawThreads = DefaultDrawThreads();
            walkPtr->DrawLayout();
            if (q.drawAxes)
                canvas.DrawAxes(dev, q);
            if (q.drawOrigin)
                canvas.DrawOrigin(dev, q);
            if (withSelection) {
                selection->ClearHits();
                selection->RecordHits(canvas.hits);
            }
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
            const double cpu = double(c1.tv_sec - c0.tv_sec) + double(c1.tv_nsec - c0.tv_nsec) * 1e-9;
            if (run == 0 || s < bestS)
                bestS = s;
            if (run == 0 || cpu < bestCpu)
                bestCpu = cpu;
        }
    };
    double plainS = 0, plainCpu = 0, drawS = 0, drawCpu = 0;
    if (selecting || decor)
        timeDrawing(false, plainS, plainCpu);
    timeDrawing(true, drawS, drawCpu);
    const CDrawWalk& walk = *walkPtr;
    std::string selectFigures;
    if (selecting || decor) {
        char text[256];
        std::snprintf(text, sizeof text, ",\"plain_draw_s\":%.3f,\"plain_draw_cpu_s\":%.3f", plainS, plainCpu);
        selectFigures = text;
    }
    if (decor) {
        char text[128];
        std::snprintf(text, sizeof text, ",\"decor_cpu_ratio\":%.4f", plainCpu > 0 ? drawCpu / plainCpu : 0.0);
        selectFigures += text;
    }
    if (selection) {
        const auto distinct = selection->Distinct();
        char text[256];
        std::snprintf(text, sizeof text, ",\"hits\":%d,\"distinct\":%zu", selection->GetCount(), distinct.size());
        selectFigures += text;
        if (deleting) {
            timespec c0{}, c1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<CGDSStructure*> touched;
            selection->DeleteSelected(&touched);
            if (std::getenv("QVR_DRAWSTATS"))
                std::fprintf(stderr, "delete without boxes %.3f s\n",
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            // What the document does after a Delete: the structure's box again.
            for (CGDSStructure* s : touched) {
                s->InvalidateBBox();
                s->UpdateBBox();
            }
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
            const double cpu = double(c1.tv_sec - c0.tv_sec) + double(c1.tv_nsec - c0.tv_nsec) * 1e-9;
            std::snprintf(text, sizeof text, ",\"delete_s\":%.3f,\"delete_cpu_s\":%.3f,\"elements_left\":%d", s, cpu,
                          top->GetElementCount());
            selectFigures += text;
        }
    }

    long long pixelsSet = 0;
    const std::uint32_t* px = dev.GetPixels();
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
        pixelsSet += px[i] != p.background;
    if (png && !WritePng(png, dev))
        std::fprintf(stderr, "draw_bench: cannot write %s\n", png);
    std::printf("{\"file\":%s,\"draw_s\":%.3f,\"draw_cpu_s\":%.3f,\"elements_drawn\":%llu,\"pixels_set\":%lld%s,"
                "\"peak_rss_kb\":%ld,\"ok\":true,\"error\":null}\n",
                Json(file).c_str(), drawS, drawCpu, static_cast<unsigned long long>(walk.Stats().elementsDrawn),
                pixelsSet, selectFigures.c_str(), PeakRssKb());
    if (std::getenv("QVR_DRAWSTATS")) {
        const DrawStats& st = walk.Stats();
        std::fprintf(stderr, "cpu %.3f s; ", drawCpu);
        std::fprintf(stderr, "scanned %llu ", (unsigned long long)st.elementsScanned);
        std::fprintf(stderr, "visited %llu instances %llu points %llu polygons %llu paths %llu texts %llu culled %llu\n",
                     (unsigned long long)st.elementsVisited, (unsigned long long)st.instancesWalked,
                     (unsigned long long)st.pointsDrawn, (unsigned long long)st.polygons, (unsigned long long)st.paths,
                     (unsigned long long)st.texts, (unsigned long long)st.refsCulled);
        std::fprintf(stderr, "highlight outlines %llu signs %llu\n", (unsigned long long)st.highlightOutlines,
                     (unsigned long long)st.highlightSigns);
    }
    return 0;
}
