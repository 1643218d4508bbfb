// Loads a layout through the real loader and runs the display-free walk over one
// structure: the polygon vertex text export (Export Vertices), or its figures alone, or
// the ruler's nearest-vertex search. Prints one JSON line; exits 1 on any error.
//
//   flatten_bench FILE [--structure NAME | --all] [--no-flatten] [--orient asis|cw|ccw] [--precision N]
//                      [--text OUT.txt | --count-only]
//   flatten_bench FILE [--structure NAME] [--overlay NAME] (--nearest X,Y | --nearest-random N [--seed S]
//                      [--answers OUT.jsonl])
//
// Vertex mode prints load_s, flatten_s, boundaries, vertices, bytes and pairs
// [[layer, datatype, boundaries, area]] (areas of the polygons as written, not merged);
// --count-only (the default) runs the same walk with no file. Nearest mode prints the
// answer of one point (nearest [x, y] or null, distance) or, for N random points in the
// structure's box, the median and largest time of one search (median_ms, max_ms); the
// answers go to OUT.jsonl, one line per point, for checking.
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
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "drawing/nearestvertex.h"
#include "drawing/vertexwriter.h"
#include "formats/loader.h"

using namespace bench;

namespace {

// Returns the seconds from t0 to now, as a double.
double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// With 17 significant digits a double prints back to the same value, so the answers file keeps
// coordinates and distances exactly for checking.
std::string Number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* structure = nullptr;
    const char* overlayName = nullptr;
    const char* textOut = nullptr;
    const char* answers = nullptr;
    const char* nearest = nullptr;
    bool all = false, flatten = true;
    int orient = 0, precision = 4;
    long randomPoints = 0;
    unsigned long long seed = 1;
    // Later options override earlier ones, so "--text a.txt --count-only" writes no file, while
    // "--count-only --text a.txt" writes one.
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        const char* a = argv[i];
        if (!std::strcmp(a, "--structure") && more) {
            structure = argv[++i];
        } else if (!std::strcmp(a, "--all")) {
            all = true;
        } else if (!std::strcmp(a, "--no-flatten")) {
            flatten = false;
        } else if (!std::strcmp(a, "--orient") && more) {
            const char* o = argv[++i];
            // The orientation becomes the writer's code: asis 0, cw 1, ccw 2. Any other word maps
            // to -1 and is refused.
            orient = !std::strcmp(o, "cw") ? 1 : !std::strcmp(o, "ccw") ? 2 : !std::strcmp(o, "asis") ? 0 : -1;
            if (orient < 0)
                return FailJson(std::string("bad --orient: ") + o);
        } else if (!std::strcmp(a, "--precision") && more) {
            // atoi turns text that is not a number into 0, and that value goes to the writer as it
            // is.
            precision = std::atoi(argv[++i]);
        } else if (!std::strcmp(a, "--text") && more) {
            textOut = argv[++i];
        } else if (!std::strcmp(a, "--count-only")) {
            textOut = nullptr;
        } else if (!std::strcmp(a, "--nearest") && more) {
            nearest = argv[++i];
        } else if (!std::strcmp(a, "--nearest-random") && more) {
            // atol gives 0 for text that is not a number, so that is refused along with zero and
            // negative counts.
            randomPoints = std::atol(argv[++i]);
            if (randomPoints <= 0)
                return FailJson("bad --nearest-random count");
        } else if (!std::strcmp(a, "--seed") && more) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (!std::strcmp(a, "--answers") && more) {
            answers = argv[++i];
        } else if (!std::strcmp(a, "--overlay") && more) {
            overlayName = argv[++i];
        } else if (a[0] == '-' || file) {
            return FailJson(std::string("bad argument: ") + a);
        } else {
            file = a;
        }
    }
    if (!file)
        return FailJson("usage: flatten_bench FILE [options] (see the source)");
    double px = 0, py = 0;
    // "%lf,%lf" needs a comma between the two numbers. Text after the second number is not
    // checked.
    if (nearest && std::sscanf(nearest, "%lf,%lf", &px, &py) != 2)
        return FailJson(std::string("bad --nearest: ") + nearest);
    wxLog::EnableLogging(false);

    const auto t0 = std::chrono::steady_clock::now();
    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return FailJson(std::string("cannot load ") + file);
    std::vector<CGDSStructure*> structures;
    loader.GetStructures(file, structures, type);
    CGDSStructure* top = structure ? Named(structures, structure) : FirstTop(structures);
    if (!top || !top->GetLibrary())
        return FailJson(structure ? std::string("no structure ") + structure : std::string("no structure"));
    CGDSStructure* overlay = nullptr;
    // The overlay is looked up in the same file's structures, and an unknown name fails before any
    // boxes are computed.
    if (overlayName && !(overlay = Named(structures, overlayName)))
        return FailJson(std::string("no structure ") + overlayName);
    try {
        // Boxes and styles as the document makes them when it opens a file.
        top->GetLibrary()->CalcBBoxesByDepth(top);
        if (overlay)
            overlay->GetLibrary()->CalcBBoxesByDepth(overlay);
        LayerMap layers;
        loader.CollectLayers(&doc, layers);
    } catch (const CGDSError& e) {
        return FailJson(e.GetMessage());
    }
    const double loadS = Seconds(t0);

    // Nearest mode runs instead of the vertex walk whenever either nearest option is given. In
    // that case --text, --orient, --precision, --all and --no-flatten have no effect.
    if (nearest || randomPoints > 0) {
        double box[4];
        if (!top->GetBBox(&box[0], &box[1], &box[2], &box[3]))
            return FailJson("the structure has no box");
        // The search window is the union of the top's box and the overlay's box. For example, a
        // top box of 0,0,10,10 and an overlay box of 5,5,20,8 give 0,0,20,10.
        double search[4] = {box[0], box[1], box[2], box[3]};
        double ob[4];
        if (overlay && overlay->GetBBox(&ob[0], &ob[1], &ob[2], &ob[3])) {
            search[0] = std::min(search[0], ob[0]);
            search[1] = std::min(search[1], ob[1]);
            search[2] = std::max(search[2], ob[2]);
            search[3] = std::max(search[3], ob[3]);
        }
        std::vector<std::pair<double, double>> points;
        if (nearest) {
            points.emplace_back(px, py);
        } else {
            std::mt19937_64 rng(seed);
            // The random points come only from the top's box, not from the wider search window.
            std::uniform_real_distribution<double> ux(box[0], box[2]), uy(box[1], box[3]);
            for (long i = 0; i < randomPoints; ++i) {
                // x is drawn in its own statement because the order in which function arguments
                // are evaluated is unspecified. Drawing x before y keeps the same seed giving the
                // same points.
                const double x = ux(rng);
                points.emplace_back(x, uy(rng));
            }
        }
        FILE* out = answers ? std::fopen(answers, "w") : nullptr;
        if (answers && !out)
            return FailJson(std::string("cannot write ") + answers);
        std::vector<double> ms;
        NearestVertex last;
        for (const auto& p : points) {
            const auto t1 = std::chrono::steady_clock::now();
            // Only the search is timed. The answer line is written after the time is taken. last
            // keeps the answer for the final point, which in --nearest mode is the only point.
            last = FindNearestVertex(&doc, top, overlay, p.first, p.second, search);
            ms.push_back(Seconds(t1) * 1000);
            if (out)
                std::fprintf(out, "{\"x\":%s,\"y\":%s,\"nearest\":%s,\"distance\":%s,\"ms\":%.3f}\n",
                             Number(p.first).c_str(), Number(p.second).c_str(),
                             last.found ? ("[" + Number(last.x) + "," + Number(last.y) + "]").c_str() : "null",
                             last.found ? Number(last.distance).c_str() : "null", ms.back());
        }
        if (out && std::fclose(out) != 0)
            return FailJson(std::string("cannot write ") + answers);
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // An odd count takes the middle time, and an even count averages the two middle times. For
        // example, 1, 3, 5, 7 ms gives (3+5)/2 = 4. With one point, median_ms equals max_ms.
        const double median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                                : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
        std::printf("{\"ok\":true,\"error\":null,\"file\":%s,\"structure\":%s,\"load_s\":%.3f,\"points\":%zu,",
                    Json(file).c_str(), Json(top->GetName()).c_str(), loadS, points.size());
        if (nearest)
            std::printf("\"nearest\":%s,\"distance\":%s,",
                        last.found ? ("[" + Number(last.x) + "," + Number(last.y) + "]").c_str() : "null",
                        last.found ? Number(last.distance).c_str() : "null");
        std::printf("\"median_ms\":%.3f,\"max_ms\":%.3f,\"peak_rss_kb\":%ld}\n", median, sorted.back(), PeakRssKb());
        return 0;
    }

    CWPolygVrtxWriter writer(top->GetLibrary(), &doc);
    writer.SetOrientation(orient);
    // With --all the writer gets no top structure, and the output prints structure as null.
    writer.SetTopStructure(all ? nullptr : top);
    writer.SetPrecision(precision);
    writer.SetFlatten(flatten);
    const auto t1 = std::chrono::steady_clock::now();
    try {
        // Count runs the same walk as Write but writes no file, so bytes is taken from the writer
        // in both cases.
        if (textOut)
            writer.Write(textOut);
        else
            writer.Count();
    } catch (const CGDSError& e) {
        return FailJson(e.GetMessage());
    } catch (const std::bad_alloc&) {
        return FailJson("out of memory");
    }
    const double flattenS = Seconds(t1);
    std::string pairs;
    for (const auto& kv : writer.GetPairs()) {
        char buf[128];
        // Each pair prints as [layer, datatype, boundaries, area]. For example, layer 1 datatype 0
        // with 12 boundaries of total area 3.5 prints [1,0,12,3.500000]. Entries after the first
        // are joined by commas.
        std::snprintf(buf, sizeof buf, "%s[%d,%d,%lld,%.6f]", pairs.empty() ? "" : ",", kv.first.first,
                      kv.first.second, (long long)kv.second.count, kv.second.area);
        pairs += buf;
    }
    std::printf("{\"ok\":true,\"error\":null,\"file\":%s,\"structure\":%s,\"load_s\":%.3f,\"flatten_s\":%.3f,"
                "\"peak_rss_kb\":%ld,\"boundaries\":%lld,\"vertices\":%llu,\"bytes\":%llu,\"pairs\":[%s]}\n",
                Json(file).c_str(), all ? "null" : Json(top->GetName()).c_str(), loadS, flattenS, PeakRssKb(),
                (long long)writer.GetBoundaryCount(), (unsigned long long)writer.GetVertexCount(),
                (unsigned long long)writer.GetBytesWritten(), pairs.c_str());
    return 0;
}
