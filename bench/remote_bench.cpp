// Times the remote-control answers that walk a whole document: the layers
// (30), structures (32) and hierarchy (40) documents, built by CWXmlObj from a
// layout loaded through the real loader, and the hierarchy of a chain of
// structures each placing the next twice (2^(levels-1) arrivals at the bottom).
// Prints one JSON line; each time is the best of --runs builds.
//
//   remote_bench FILE [--runs N] [--chain LEVELS]
//   remote_bench --chain LEVELS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "formats/loader.h"
#include "remote/wxmlobj.h"

using namespace bench;

namespace {

struct Timing {
    double ms = 0;
    std::size_t bytes = 0;
};

// Runs the build the given number of times and keeps the fastest time in milliseconds; bytes is
// the output size of the last run. With runs of 0 the loop never runs, leaving ms at 1e300 and
// bytes at 0, so main keeps runs at least 1.
Timing Best(int runs, const std::function<void(std::string&)>& build)
{
    Timing t;
    // Starting at 1e300 makes the first run's time always replace it through the min below.
    t.ms = 1e300;
    for (int i = 0; i < runs; ++i) {
        // Each run builds into a fresh string, so one run's output is not appended to the last and
        // bytes measures one build.
        std::string out;
        const auto t0 = std::chrono::steady_clock::now();
        build(out);
        t.ms = std::min(t.ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        t.bytes = out.size();
    }
    return t;
}

// Returns a fragment that begins with a comma, so it must follow a field already in the JSON. For
// example, name get_layers with 1.5 ms and 900 bytes gives
// ,"get_layers_ms":1.500,"get_layers_bytes":900.
std::string Figures(const char* name, const Timing& t)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, ",\"%s_ms\":%.3f,\"%s_bytes\":%zu", name, t.ms, name, t.bytes);
    return buf;
}

// L0 holds nothing; every further level places the one below twice.
CGDSStructure* BuildChain(CGDSLib& lib, int levels)
{
    // Structures are named L0 up to L(levels-1). For 3 levels, L2 places L1 twice and L1 places L0
    // twice, so L0 is reached 2^(3-1) = 4 times.
    for (int i = 0; i < levels; ++i) {
        const std::string name = "L" + std::to_string(i);
        lib.AddNewStructure();
        lib.SetStrName(name.data(), int(name.size()));
        if (i > 0) {
            const std::string below = "L" + std::to_string(i - 1);
            for (int x = 0; x < 2; ++x) {
                lib.NewSRef();
                lib.SetSName(below.data(), int(below.size()));
                lib.SetNumXY(1);
                // The two placements of the level below differ only in x, at (0,0) and (1,0).
                lib.SetXY(0, x, 0);
                lib.EndElement(nullptr, nullptr);
            }
        }
        lib.EndStructure(nullptr);
    }
    // Returns the highest level; main keeps levels at least 1, so the name L0 or above was
    // created.
    return lib.FindStructure(("L" + std::to_string(levels - 1)).c_str());
}


}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    int runs = 3;
    // By default the chain has 40 levels, so the bottom structure is reached 2^39 times.
    int chain = 40;
    for (int i = 1; i < argc; ++i) {
        // Any argument other than the two options is taken as the file, and a later one replaces
        // an earlier one. A non-numeric value gives 0 through atoi and is raised to 1.
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--chain") && i + 1 < argc)
            chain = std::max(1, std::atoi(argv[++i]));
        else
            file = argv[i];
    }
    wxLog::DisableTimestamp();
    // Log messages are gathered here, and the previous log target is deleted. A failed load
    // reports log->last as its error.
    CollectLog* log = new CollectLog;
    delete wxLog::SetActiveTarget(log);
    CWXmlObj xml;

    std::string json = "{";
    bool ok = true;
    std::string error;
    if (file) {
        CLoader loader;
        BenchDocument doc(loader);
        const auto t0 = std::chrono::steady_clock::now();
        const int type = CLoader::GetFileType(file);
        // A type of 0 means the file was not recognised; LoadFile is then not called.
        ok = type != 0 && loader.LoadFile(&doc, file, type);
        const double loadS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, ",\"load_s\":%.3f", loadS);
        json += "\"file\":" + Json(file) + buf;
        if (ok) {
            std::vector<CGDSStructure*> structures;
            loader.GetStructures(file, structures, type);
            CGDSStructure* top = FirstTop(structures);
            LayerMap layers;
            loader.CollectLayers(&doc, layers);
            const std::string name(file);
            json += ",\"structures\":" + std::to_string(structures.size()) + ",\"layers\":" +
                    std::to_string(layers.size()) + ",\"top\":" + Json(top && top->GetName() ? top->GetName() : "");
            // The same CWXmlObj builds every answer in every run.
            json += Figures("get_layers", Best(runs, [&](std::string& out) {
                                xml.BuildLayers(name, true, layers, false, out);
                            }));
            json += Figures("get_structures", Best(runs, [&](std::string& out) {
                                xml.BuildStructures(name, structures, top ? top->GetName() : "", false, out);
                            }));
            json += Figures("get_hierarchy", Best(runs, [&](std::string& out) {
                                xml.BuildHierarchy(name, top, false, out);
                            }));
        } else {
            error = log->last.empty() ? std::string("unrecognised file") : log->last;
        }
        // The comma lets chain_levels follow the file fields, whether or not the load succeeded.
        json += ",";
    }
    // The chain lives in its own library, apart from the file, so it is timed even without a file
    // or after a failed load.
    CGDSLib lib;
    CGDSStructure* chainTop = BuildChain(lib, chain);
    json += "\"chain_levels\":" + std::to_string(chain);
    json += Figures("chain_hierarchy", Best(runs, [&](std::string& out) { xml.BuildHierarchy("chain", chainTop, false, out); }));
    // ok and error reflect only the file load; the chain build has no failure path here.
    json += std::string(",\"ok\":") + (ok ? "true" : "false") + ",\"error\":" + (ok ? std::string("null") : Json(error));
    json += ",\"peak_rss_kb\":" + std::to_string(PeakRssKb()) + "}";
    std::puts(json.c_str());
    lib.Clear();
    return ok ? 0 : 1;
}
