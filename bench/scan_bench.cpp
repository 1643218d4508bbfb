// Pre-scans one layout file (stage 1 of a load with scanning) and prints one JSON line:
// the scan time, the structures found, how many are empty and how many are roots, and
// the sums below every root. --dump adds one line per structure (name, flags, counts and
// the sums below it) before the JSON line.
//
//   scan_bench FILE [--dump]
//
// scan_s covers type detection, the scan, the cycle check and the root flags.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchsupport.h"
#include "database/gdserror.h"
#include "formats/gdsreader.h"
#include "formats/gdsscanner.h"
#include "formats/loader.h"
#include "formats/oasscanner.h"
#include "formats/oasstream.h"
#include "formats/scancatalogue.h"

using namespace bench;

namespace {

// Formats the seven scan sums as a JSON object. The 320-byte buffer fits the keys plus seven
// 20-digit 64-bit values.
std::string TotalsJson(const ScanTotals& t)
{
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "{\"boundaries\":%" PRIu64 ",\"boxes\":%" PRIu64 ",\"texts\":%" PRIu64 ",\"paths\":%" PRIu64
                  ",\"srefs\":%" PRIu64 ",\"arefs\":%" PRIu64 ",\"xy_pairs\":%" PRIu64 "}",
                  t.boundaries, t.boxes, t.texts, t.paths, t.srefs, t.arefs, t.xyPairs);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    bool dump = false;
    // Any argument other than --dump is taken as the file, and a later one replaces an earlier
    // one.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dump"))
            dump = true;
        else
            file = argv[i];
    }
    if (!file) {
        std::fprintf(stderr, "usage: scan_bench FILE [--dump]\n");
        return 2;
    }
    LastLog* log = InstallLastLog();

    CLoader loader;
    BenchDocument doc(loader);
    std::unique_ptr<CGDSScanner> gds;
    std::unique_ptr<COASScanner> oas;
    std::vector<CGDSScanStructure*> structures;
    std::string error;
    // The clock starts before type detection, so scan_s includes it along with the scan, the cycle
    // check and the root flags.
    const auto t0 = std::chrono::steady_clock::now();
    const int type = CLoader::GetFileType(file);
    try {
        // Compressed and plain GDS-II go through the same scanner, which is told the type.
        if (type == LOAD_TYPE_GDS || type == LOAD_TYPE_GDS_GZ) {
            gds.reset(new CGDSScanner());
            gds->SetDocument(&doc);
            gds->SetFileType(type);
            gds->ScanFile(file);
            gds->CollectStructures(structures);
        } else if (type == LOAD_TYPE_OASIS || type == LOAD_TYPE_OASIS_GZ) {
            oas.reset(new COASScanner());
            oas->SetDocument(&doc);
            oas->SetFileType(type);
            oas->ScanFile(file);
            oas->CollectStructures(structures);
        } else {
            // For an unrecognised type, no scanner runs and structures stays empty; the error
            // comes from the last log message.
            error = log->last.empty() ? std::string("unrecognised file") : log->last;
        }
        // This sets the root flags that IsRoot reads below, and it also runs when no scanner was
        // used.
        doc.FlagUnreferencedStructures();
    } catch (const CGDSError& e) {
        error = e.GetMessage();
    } catch (const COASError& e) {
        error = e.GetMessage();
    }
    const double scanS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Success means no error was recorded. ok is decided before the message is trimmed.
    const bool ok = error.empty();
    // Trailing newlines and spaces are removed from the message before it is printed.
    while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
        error.pop_back();

    size_t empty = 0, roots = 0;
    ScanTotals rootSums;
    // This loop runs even after a failure, over whatever structures were collected.
    for (const CGDSScanStructure* s : structures) {
        empty += s->IsEmpty() ? 1 : 0;
        if (s->IsRoot()) {
            ++roots;
            // The same rootSums is passed for every root, giving the sums below all roots
            // together.
            s->GetStatistics(rootSums, nullptr);
        }
        if (dump) {
            // Each structure gets fresh totals, so its dump line shows only what lies below it.
            ScanTotals below;
            s->GetStatistics(below, nullptr);
            // Dump lines go to stdout ahead of the summary line, one JSON object per structure.
            std::printf("{\"name\":%s,\"empty\":%s,\"root\":%s,\"srefs\":%" PRIu64 ",\"arefs\":%" PRIu64
                        ",\"xy_pairs\":%" PRIu64 ",\"pairs\":%zu,\"below\":%s}\n",
                        Json(s->GetName() ? s->GetName() : "").c_str(), s->IsEmpty() ? "true" : "false",
                        s->IsRoot() ? "true" : "false", s->GetSRefCount(), s->GetARefCount(), s->GetXYPairs(),
                        s->GetLayerCounts().size(), TotalsJson(below).c_str());
        }
    }
    // error is printed as null on success, otherwise as a JSON string.
    std::printf("{\"file\":%s,\"type\":%d,\"ok\":%s,\"error\":%s,\"scan_s\":%.3f,\"peak_rss_kb\":%ld,"
                "\"structures\":%zu,\"empty\":%zu,\"roots\":%zu,\"root_sums\":%s}\n",
                Json(file).c_str(), type, ok ? "true" : "false", ok ? "null" : Json(error).c_str(), scanS, PeakRssKb(),
                structures.size(), empty, roots, TotalsJson(rootSums).c_str());
    return ok ? 0 : 1;
}
