// Times the measuring ruler's snap: loads a layout through the real loader, fits its first
// top structure into a picture as the canvas does (zoomed about the centre), and snaps N
// random points of the picture, each as one drag step of the ruler does (the nearest point
// of the shown geometry, and the grid when asked). Prints one JSON line: milliseconds per
// snap, min, median and max.
//
//   snap_bench FILE --size WxH [--zoom F] --points N [--grid S] [--seed S]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "canvas/overlays.h"
#include "canvas/rulersnap.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/loader.h"

using namespace bench;

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    int width = 1600, height = 1000, points = 0;
    double zoom = 1.0, grid = 0;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
                width > 16384 || height > 16384)
                return FailJson("snap_bench", file, "bad --size");
        } else if (!std::strcmp(argv[i], "--zoom") && i + 1 < argc) {
            zoom = std::atof(argv[++i]);
            if (!(zoom > 0) || zoom > 1e12)
                return FailJson("snap_bench", file, "bad --zoom");
        } else if (!std::strcmp(argv[i], "--points") && i + 1 < argc) {
            points = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--grid") && i + 1 < argc) {
            grid = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else {
            file = argv[i];
        }
    }
    if (!file || points <= 0 || points > 10000000) {
        std::fprintf(stderr, "usage: snap_bench FILE --size WxH [--zoom F] --points N [--grid S] [--seed S]\n");
        return 2;
    }
    wxLog::EnableLogging(false);

    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    const auto l0 = std::chrono::steady_clock::now();
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return FailJson("snap_bench", file, "cannot load the file");
    const double loadS = std::chrono::duration<double>(std::chrono::steady_clock::now() - l0).count();
    std::vector<CGDSStructure*> all;
    loader.GetStructures(file, all, type);
    CGDSStructure* top = FirstTop(all);
    if (!top || !top->GetLibrary())
        return FailJson("snap_bench", file, "no structure in the file");
    double b[4];
    try {
        top->GetLibrary()->CalcBBoxesByDepth(top);
    } catch (const CGDSError& e) {
        return FailJson("snap_bench", file, e.GetMessage());
    }
    if (!top->GetBBox(&b[0], &b[1], &b[2], &b[3]) || b[0] == kUnsetBox)
        return FailJson("snap_bench", file, "empty top structure");

    DrawParams p;
    FitPicture(p, b, width, height, zoom);
    const CCanvasMapping m = MappingOf(p);

    RulerSnapRequest rq;
    rq.document = &doc;
    rq.active = top;
    rq.searchBox = p.visible;
    rq.gridShown = grid > 0;
    rq.gridSpacing = grid;

    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> px(0, width - 1), py(0, height - 1);
    std::vector<double> ms;
    ms.reserve(size_t(points));
    int found = 0;
    for (int i = 0; i < points; ++i) {
        double w[2], out[2];
        if (!m.DeviceToWorld(px(rng), py(rng), w[0], w[1]))
            return FailJson("snap_bench", file, "the view has no mapping");
        const auto t0 = std::chrono::steady_clock::now();
        found += SnapRulerWorldPoint(rq, w[0], w[1], out);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("{\"file\":%s,\"size\":\"%dx%d\",\"zoom\":%g,\"points\":%d,\"found\":%d,\"load_s\":%.3f,"
                "\"snap_ms_min\":%.3f,\"snap_ms_median\":%.3f,\"snap_ms_max\":%.3f,\"peak_rss_kb\":%ld,"
                "\"ok\":true,\"error\":null}\n",
                Json(file).c_str(), width, height, zoom, points, found, loadS, ms.front(), ms[ms.size() / 2],
                ms.back(), PeakRssKb());
    return 0;
}
