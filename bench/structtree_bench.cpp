// Loads a layout through the real loader and builds the reference tree and statistics
// line of the hierarchy dialogs (Structure Hierarchy, Structure Selection) for one
// structure, as a row click does. Prints one JSON line; exits 1 on any error.
//
//   structtree_bench FILE [--top NAME]
//
// Prints structures (of the file), tree_items, arrivals (placed instances below the
// structure), levels, model_ms (the tree) and stats_ms (the element statistics), the
// best of three runs each. Without --top the first structure that nothing places.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/structuretree.h"
#include "formats/gdserror.h"
#include "formats/loader.h"

using namespace bench;

namespace {

int Fail(const std::string& error)
{
    std::printf("{\"ok\":false,\"error\":%s}\n", Json(error).c_str());
    return 1;
}

double Ms(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* file = nullptr;
    const char* topName = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--top") && i + 1 < argc)
            topName = argv[++i];
        else if (argv[i][0] == '-' || file)
            return Fail(std::string("bad argument: ") + argv[i]);
        else
            file = argv[i];
    }
    if (!file)
        return Fail("usage: structtree_bench FILE [--top NAME]");
    wxLog::EnableLogging(false);

    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return Fail(std::string("cannot load ") + file);
    std::vector<CGDSStructure*> structures;
    loader.GetStructures(file, structures, type);
    CGDSStructure* top = nullptr;
    if (topName) {
        for (CGDSStructure* s : structures)
            if (s->GetName() && !std::strcmp(s->GetName(), topName))
                top = s;
    } else {
        top = FirstTop(structures);
    }
    if (!top || !top->GetLibrary())
        return Fail(topName ? std::string("no structure ") + topName : std::string("no structure"));

    double modelMs = 1e300, statsMs = 1e300;
    CStructureTree tree;
    StructTotals totals;
    try {
        for (int run = 0; run < 3; ++run) {
            auto t0 = std::chrono::steady_clock::now();
            if (!tree.Build(top))
                return Fail(tree.Error().empty() ? "no tree" : tree.Error());
            modelMs = std::min(modelMs, Ms(t0));
            t0 = std::chrono::steady_clock::now();
            totals = StructTotals();
            int depth = 1;
            top->GetStatistics(totals, nullptr, &depth);
            statsMs = std::min(statsMs, Ms(t0));
        }
    } catch (const CGDSError& e) {
        return Fail(e.GetMessage());
    }
    std::printf("{\"ok\":true,\"error\":null,\"file\":%s,\"top\":%s,\"structures\":%zu,\"tree_items\":%zu,"
                "\"arrivals\":%" PRIu64 ",\"levels\":%d,\"model_ms\":%.3f,\"stats_ms\":%.3f,\"line\":%s}\n",
                Json(file).c_str(), Json(top->GetName()).c_str(), structures.size(), tree.Items().size(),
                tree.Arrivals(), tree.Levels(), modelMs, statsMs,
                Json(StructureStatisticsLine(tree, totals, false)).c_str());
    return 0;
}
