// Loads a layout through the real loader and builds the 3D scene of a top structure, as
// the 3D view does on its worker thread. Prints one JSON line of figures.
//
//   scene3d_bench FILE [--top NAME] [--depth N] [--array-mode M] [--solid] [--budget N] [--repeat N]
//
// placed: shapes (boundaries and boxes) the top structure places, all levels and array
// instances counted; shown: prisms in the scene; threshold: shapes smaller than this (user
// units) were left out to keep within the budget. --repeat N builds N times and reports the
// fastest build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/loader.h"
#include "view3d/scene3d.h"

using namespace bench;

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* topName = nullptr;
    C3DSceneParams params;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--top") && more)
            topName = argv[++i];
        else if (!std::strcmp(argv[i], "--depth") && more)
            params.depth = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--array-mode") && more)
            params.arrayMode = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--solid"))
            params.solidFaces = true;
        else if (!std::strcmp(argv[i], "--budget") && more)
            params.budget = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--repeat") && more)
            repeat = std::max(1, std::min(100, std::atoi(argv[++i])));
        else if (argv[i][0] != '-' && !file)
            file = argv[i];
        else {
            std::fprintf(stderr, "usage: scene3d_bench FILE [--top NAME] [--depth N] [--array-mode M] [--solid] "
                                 "[--budget N] [--repeat N]\n");
            return 2;
        }
    }
    if (!file) {
        std::fprintf(stderr, "usage: scene3d_bench FILE [--top NAME] [--depth N] [--array-mode M] [--solid] "
                             "[--budget N] [--repeat N]\n");
        return 2;
    }
    wxLog::EnableLogging(false);

    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return FailJson(nullptr, file, "cannot load the file");
    std::vector<CGDSStructure*> all;
    loader.GetStructures(file, all, type);
    CGDSStructure* top = topName ? Named(all, topName) : FirstTop(all);
    if (!top || !top->GetLibrary())
        return FailJson(nullptr, file, topName ? std::string("no structure ") + topName : "no structure");
    try {
        top->GetLibrary()->CalcBBoxesByDepth(top);
    } catch (const CGDSError& e) {
        return FailJson(nullptr, file, e.GetMessage());
    }
    // As the document does for the structure it shows.
    top->SetShow(1);
    params.top = top;

    std::unique_ptr<C3DScene> scene;
    double buildS = 0;
    for (int run = 0; run < repeat; ++run) {
        scene.reset();
        const auto t0 = std::chrono::steady_clock::now();
        scene = C3DSceneBuilder(params).Build();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (run == 0 || s < buildS)
            buildS = s;
    }
    if (!scene)
        return FailJson(nullptr, file, "the build was cancelled");
    std::printf("{\"file\":%s,\"ok\":true,\"error\":null,\"top\":%s,\"placed\":%llu,\"shown\":%llu,\"left_out\":%llu,"
                "\"threshold\":%g,\"triangles\":%llu,\"build_s\":%.3f,\"scene_bytes\":%llu,\"peak_rss_kb\":%ld}\n",
                Json(file).c_str(), Json(top->GetName() ? top->GetName() : "").c_str(),
                static_cast<unsigned long long>(scene->placed), static_cast<unsigned long long>(scene->shown),
                static_cast<unsigned long long>(scene->leftOut), scene->threshold,
                static_cast<unsigned long long>(scene->triangles), buildS,
                static_cast<unsigned long long>(scene->Bytes()), PeakRssKb());
    return 0;
}
