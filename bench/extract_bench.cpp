// Loads a layout through the real loader and extracts a window of one structure into a
// new GDS-II file through the real extraction (the Extract Layout command's entry point).
// Prints one JSON line of figures; exits 1 on any error.
//
//   extract_bench FILE --window X1,Y1,X2,Y2 [--structure NAME] [--name REQNAME] [-o OUT.gds] [--hide L/D,...]
//
// NAME becomes the active top structure (default: the first one no other references);
// REQNAME is the structure the request names (default NAME). Without -o the file is
// written to a temporary file and removed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "drawing/windowextract.h"
#include "formats/loader.h"

using namespace bench;

namespace {

bool ParseWindow(const char* text, WindowRecord& w)
{
    char* end = nullptr;
    double v[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        v[i] = std::strtod(p, &end);
        // A field that holds no number leaves end equal to p, so an empty field as in "1,,3,4" or
        // a missing value is rejected here rather than read as 0.
        if (end == p)
            return false;
        p = end;
        if (i < 3) {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    // Anything after the fourth number is refused, so "0,0,100,50x" or a fifth value fails. The
    // values go into the window in the order given, so "0,0,100,50" gives xmin 0, ymin 0, xmax
    // 100, ymax 50, and no order between the corners is checked.
    if (*p)
        return false;
    w.xmin = v[0], w.ymin = v[1], w.xmax = v[2], w.ymax = v[3];
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* window = nullptr;
    const char* structure = nullptr;
    const char* reqName = nullptr;
    const char* out = nullptr;
    std::vector<std::pair<int, int>> hidden;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--window") && more) {
            window = argv[++i];
        } else if (!std::strcmp(argv[i], "--structure") && more) {
            structure = argv[++i];
        } else if (!std::strcmp(argv[i], "--name") && more) {
            reqName = argv[++i];
        } else if (!std::strcmp(argv[i], "-o") && more) {
            out = argv[++i];
        } else if (!std::strcmp(argv[i], "--hide") && more) {
            // Each pass reads one L/D pair, and %n reports how many characters it used so p can
            // step past it. "10/0,20/5" gives (10,0), then skips the comma and gives (20,5). A
            // separator other than a comma leaves p on that character, so the next sscanf returns
            // fewer than 2 and the whole value is refused.
            for (const char* p = argv[++i]; *p;) {
                int l, d, used = 0;
                if (std::sscanf(p, "%d/%d%n", &l, &d, &used) != 2)
                    return FailJson(std::string("bad --hide value: ") + argv[i]);
                hidden.emplace_back(l, d);
                p += used;
                if (*p == ',')
                    ++p;
            }
        } else if (argv[i][0] == '-' || file) {
            std::fprintf(stderr, "usage: extract_bench FILE --window X1,Y1,X2,Y2 [--structure NAME] [--name REQNAME] "
                                 "[-o OUT.gds] [--hide L/D,...]\n");
            return FailJson(std::string("bad argument: ") + argv[i]);
        } else {
            file = argv[i];
        }
    }
    if (!file || !window)
        return FailJson("a file and --window X1,Y1,X2,Y2 are needed");
    ExtractRequest req;
    if (!ParseWindow(window, req.window))
        return FailJson(std::string("bad --window: ") + window);
    wxLog::EnableLogging(false);

    const auto t0 = std::chrono::steady_clock::now();
    CLoader loader;
    BenchDocument doc(loader);
    const int type = CLoader::GetFileType(file);
    if (type == 0 || !loader.LoadFile(&doc, file, type))
        return FailJson(std::string("cannot load ") + file);
    std::vector<CGDSStructure*> all;
    loader.GetStructures(file, all, type);
    // Without --structure the active structure is FirstTop's choice. A name that is not found
    // fails at once, so it never falls back to the default.
    CGDSStructure* top = structure ? Named(all, structure) : FirstTop(all);
    if (structure && !top)
        return FailJson(std::string("no structure ") + structure);
    // The library is needed for the box pass below, so a structure without one cannot be
    // extracted.
    if (!top || !top->GetLibrary())
        return FailJson("no structure to extract");
    try {
        // Boxes and styles as the document makes them when it opens a file.
        top->GetLibrary()->CalcBBoxesByDepth(top);
        LayerMap layers;
        loader.CollectLayers(&doc, layers);
    } catch (const CGDSError& e) {
        return FailJson(e.GetMessage());
    }
    // The active structure and the hidden styles are set before the extraction, which reads them
    // from the document.
    doc.m_active = top;
    // GetOrCreate makes a style even for a layer the file does not use, so any L/D pair given to
    // --hide is marked invisible without an error.
    for (auto& h : hidden)
        doc.m_styles.GetOrCreate(h.first, h.second)->m_visible = false;
    // load_s covers the read, the box pass and the style collection. It does not cover the --hide
    // settings made just above.
    const double loadS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // The request may name a structure other than the active one through --name, and otherwise it
    // names the active structure.
    req.structureName = reqName ? reqName : top->GetName();
    std::string tmp;
    if (out) {
        req.outputPath = out;
    } else {
        // mkstemp creates the file and returns an open descriptor. Only the path is needed,
        // because the extraction writes to req.outputPath itself, so the descriptor is closed. A
        // non-empty tmp marks the file for removal on every exit below.
        char name[] = "/tmp/extract_bench_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return FailJson("cannot make a temporary file");
        close(fd);
        tmp = req.outputPath = name;
    }
    const auto t1 = std::chrono::steady_clock::now();
    ExtractResult r;
    try {
        // Only CGDSError and std::bad_alloc are turned into JSON failures, and both remove the
        // temporary file first. Any other exception leaves this function uncaught.
        r = ExtractLayoutWindow(&doc, req);
    } catch (const CGDSError& e) {
        if (!tmp.empty())
            unlink(tmp.c_str());
        return FailJson(e.GetMessage());
    } catch (const std::bad_alloc&) {
        if (!tmp.empty())
            unlink(tmp.c_str());
        return FailJson("out of memory");
    }
    const double extractS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    // The temporary file is removed only after extract_s has been taken, so the unlink is not part
    // of the timing.
    if (!tmp.empty())
        unlink(tmp.c_str());
    // peak_rss_kb is read once, after the load and the extraction together, so it is the higher of
    // the two.
    std::printf("{\"ok\":true,\"error\":null,\"file\":%s,\"structure\":%s,\"load_s\":%.3f,\"extract_s\":%.3f,"
                "\"peak_rss_kb\":%ld,\"bytes\":%llu,\"polygons\":%llu,\"paths\":%llu,\"texts\":%llu,\"boxes\":%llu,"
                "\"references\":%llu}\n",
                Json(file).c_str(), Json(top->GetName()).c_str(), loadS, extractS, PeakRssKb(),
                (unsigned long long)r.bytes, (unsigned long long)r.polygons, (unsigned long long)r.paths,
                (unsigned long long)r.texts, (unsigned long long)r.boxes, (unsigned long long)r.references);
    return 0;
}
