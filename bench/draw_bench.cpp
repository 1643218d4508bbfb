// Loads a layout through the real loader, fits its first top structure into a
// picture and draws it through the real hierarchy walk and painters into the raster
// device, on the calling thread. Prints one JSON line of figures.
//
//   draw_bench FILE [--size WxH] [--png OUT.png] [--fill] [--minfeature PX] [--mode 0|1|2] [--repeat N]
//
// --repeat N draws the picture N times, each with a fresh walk, and reports the fastest
// (steadier figures on a busy machine, and a draw-only profile).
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
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstyletable.h"
#include "drawing/canvasservices.h"
#include "drawing/drawwalk.h"
#include "formats/gdserror.h"
#include "formats/loader.h"
#include "formats/loadservices.h"
#include "platform/pngwrite.h"
#include "platform/rasterdevice.h"

using namespace bench;

namespace {

// The canvas side without a window: everything runs on this thread.
class BenchCanvas : public ICanvasServices {
public:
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
    void RecordSelectionHit(const CGDSElement*) override {}
    void DrawBackground(CRasterDevice& dev, const DrawParams& p) override { dev.Clear(p.background); }
    void DrawGrid(CRasterDevice&, const DrawParams&) override {}
    void DrawAxes(CRasterDevice&, const DrawParams&) override {}
    void DrawOrigin(CRasterDevice&, const DrawParams&) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    const char* file = nullptr;
    const char* png = nullptr;
    int width = 1920, height = 1080;
    bool fill = false;
    double minFeature = 1.0;
    int mode = 0;
    int repeat = 1;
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
        } else {
            file = argv[i];
        }
    }
    if (!file) {
        std::fprintf(stderr, "usage: draw_bench FILE [--size WxH] [--png OUT.png] [--fill] [--minfeature PX] [--mode 0|1|2] [--repeat N]\n");
        return 2;
    }
    wxLog::EnableLogging(false);

    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type)) {
        std::fprintf(stderr, "draw_bench: cannot load %s\n", file);
        return 1;
    }
    std::vector<CGDSStructure*> all;
    loader.GetStructures(file, all, type);
    CGDSStructure* top = FirstTop(all);
    if (!top || !top->GetLibrary()) {
        std::fprintf(stderr, "draw_bench: no structure in %s\n", file);
        return 1;
    }
    try {
        top->GetLibrary()->CalcBBoxesByDepth(top);
    } catch (const CGDSError& e) {
        std::fprintf(stderr, "draw_bench: %s\n", e.GetMessage().c_str());
        return 1;
    }
    double b[4];
    if (!top->GetBBox(&b[0], &b[1], &b[2], &b[3]) || b[0] == kUnsetBox) {
        std::fprintf(stderr, "draw_bench: empty top structure\n");
        return 1;
    }
    if (fill)
        for (LayerStatus* st : doc.m_styles.AllStyles())
            st->m_fillSolid = true;

    DrawParams p;
    p.width = width;
    p.height = height;
    const double bw = std::max(b[2] - b[0], 1e-9), bh = std::max(b[3] - b[1], 1e-9);
    p.scale = 0.98 * std::min(width / bw, height / bh);
    p.originX = b[0] - (width / p.scale - bw) / 2;
    p.originY = b[1] - (height / p.scale - bh) / 2;
    p.flipHeight = height;
    p.minFeature = minFeature;
    p.arrayMode = mode;
    p.outlineOnly = !fill;
    p.background = RasterRGB(255, 255, 255);
    p.textFont.pixelSize = 11;
    if (std::getenv("QVR_NOTEXT"))
        p.showText = false;
    p.tops.push_back(top);
    p.document = &doc;
    ComputeVisibleWorldBox(p);

    CRasterDevice dev(width, height);
    BenchCanvas canvas;
    double drawS = 0, drawCpu = 0;
    std::unique_ptr<CDrawWalk> walkPtr;
    for (int run = 0; run < repeat; ++run) {
        walkPtr.reset();
        timespec c0{}, c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        const auto t0 = std::chrono::steady_clock::now();
        canvas.DrawBackground(dev, p);
        walkPtr.reset(new CDrawWalk(dev, p, &canvas, nullptr));
        walkPtr->DrawLayout();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        const double cpu = double(c1.tv_sec - c0.tv_sec) + double(c1.tv_nsec - c0.tv_nsec) * 1e-9;
        if (run == 0 || s < drawS)
            drawS = s;
        if (run == 0 || cpu < drawCpu)
            drawCpu = cpu;
    }
    const CDrawWalk& walk = *walkPtr;

    long long pixelsSet = 0;
    const std::uint32_t* px = dev.GetPixels();
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i)
        pixelsSet += px[i] != p.background;
    if (png && !WritePng(png, dev))
        std::fprintf(stderr, "draw_bench: cannot write %s\n", png);
    std::printf("{\"file\":%s,\"draw_s\":%.3f,\"elements_drawn\":%llu,\"pixels_set\":%lld,\"peak_rss_kb\":%ld}\n",
                Json(file).c_str(), drawS, static_cast<unsigned long long>(walk.Stats().elementsDrawn), pixelsSet,
                PeakRssKb());
    if (std::getenv("QVR_DRAWSTATS")) {
        const DrawStats& st = walk.Stats();
        std::fprintf(stderr, "cpu %.3f s; ", drawCpu);
        std::fprintf(stderr, "scanned %llu ", (unsigned long long)st.elementsScanned);
        std::fprintf(stderr, "visited %llu instances %llu points %llu polygons %llu paths %llu texts %llu culled %llu\n",
                     (unsigned long long)st.elementsVisited, (unsigned long long)st.instancesWalked,
                     (unsigned long long)st.pointsDrawn, (unsigned long long)st.polygons, (unsigned long long)st.paths,
                     (unsigned long long)st.texts, (unsigned long long)st.refsCulled);
    }
    return 0;
}
