// Loads one layout file through the real loader (default load path: the whole file is
// read) and prints one JSON line of figures. --detail adds per-cell counts and boxes;
// --write OUT.gds then saves the library with the GDS-II writer. --scan NAME loads with
// scanning instead: the file is scanned, NAME is picked in stage 2, and only NAME and what
// lies below it is read (all of an OASIS file).
//
//   layout_bench FILE [--detail] [--write OUT.gds] [--scan NAME] [--threads N]
// --threads N reads GDS-II structure bodies on N worker threads (0: on the loading thread).
//
// load_s and cpu_s cover type detection and the load (read and reference-cycle check;
// with --scan the scan stages too); main_cpu_s is the loading thread's own CPU time (the
// steadiest figure on a busy machine); vertices counts the points of the non-reference
// elements; bbox is in database units. heap_mapped_kb and malloc_used_kb say where the
// layout's bytes are: the layout heap's mappings and the general heap's blocks in use.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstyletable.h"
#include "database/layoutheap.h"
#include "formats/gdsbody.h"
#include "formats/gdsreader.h"
#include "formats/gdswriter.h"
#include "formats/loader.h"
#include "formats/loadservices.h"
#include "formats/scancatalogue.h"

using namespace bench;

namespace {

// The first structure of the file is the active one.
class LayoutDocument : public BenchDocument {
public:
    using BenchDocument::BenchDocument;
    CGDSStructure* GetActiveTopStructure() override
    {
        std::vector<CGDSStructure*> all;
        GetStructureList(all);
        return all.empty() ? nullptr : all.front();
    }
};

struct Counts {
    long long boundary = 0, box = 0, path = 0, text = 0, sref = 0, aref = 0, vertices = 0;
};

void CountElement(const CGDSElement* e, Counts& c)
{
    switch (e->GetKind()) {
    case ELEM_BOUNDARY: ++c.boundary; break;
    case ELEM_BOX: ++c.box; break;
    case ELEM_PATH: ++c.path; break;
    case ELEM_TEXT: ++c.text; break;
    case ELEM_SREF: ++c.sref; return;
    case ELEM_AREF: ++c.aref; return;
    default: return;
    }
    c.vertices += e->GetNumPoints();
}

// CPU time of the calling thread alone (the load's own work, without helper threads).
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// The main frame of a load with scanning: no dialogs, and stage 2 picks the named
// structure (Cancel when the scan did not find it).
class ScanFrame : public ILoadFrame {
public:
    explicit ScanFrame(std::string name) : m_name(std::move(name)) { m_previous = SetLoadFrame(this); }
    ~ScanFrame() override { SetLoadFrame(m_previous); }
    void CreateProgressDialog(const std::string&, const std::string&, wxWindow*) override {}
    void ShowProgressDialog(bool) override {}
    bool UpdateProgress(int) override { return true; }
    bool AskResumeProgress() override { return true; }
    void DestroyProgressDialog() override {}
    void SetStatusMessage(const char*, int) override {}
    void SetBusyCursor() override {}
    bool IsSkipScanning() const override { return false; }
    float Get3DHeightStep() const override { return 1.0f; }
    bool ChooseScannedStructure(const std::vector<CGDSScanStructure*>& structures, const std::string&,
                                CGDSScanStructure*& chosen) override
    {
        chosen = nullptr;
        for (CGDSScanStructure* s : structures)
            if (s->GetName() && m_name == s->GetName())
                chosen = s;
        scanned = structures.size();
        return chosen != nullptr;
    }
    size_t scanned = 0;

private:
    std::string m_name;
    ILoadFrame* m_previous = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    qvr::FixHeapThresholds();
    const char* file = nullptr;
    const char* out = nullptr;
    const char* scan = nullptr;
    bool detail = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--detail"))
            detail = true;
        else if (!std::strcmp(argv[i], "--write") && i + 1 < argc)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--scan") && i + 1 < argc)
            scan = argv[++i];
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            CGdsBodyPool::SetDefaultWorkers(std::atoi(argv[++i]));
        else
            file = argv[i];
    }
    if (!file) {
        std::fprintf(stderr, "usage: layout_bench FILE [--detail] [--write OUT.gds] [--scan NAME] [--threads N]\n");
        return 2;
    }
    std::unique_ptr<ScanFrame> scanFrame(scan ? new ScanFrame(scan) : nullptr);
    LastLog* log = InstallLastLog();

    CLoader loader;
    LayoutDocument doc(loader);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuSeconds();
    const double m0 = ThreadCpuSeconds();
    const int type = CLoader::GetFileType(file);
    bool ok = type != 0 && loader.LoadFile(&doc, file, type);
    const double loadS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpuS = CpuSeconds() - c0;
    const double mainCpuS = ThreadCpuSeconds() - m0;
    std::string error;
    if (!ok) {
        error = log->last.empty() ? std::string("unrecognised file") : log->last;
        if (scanFrame && scanFrame->scanned && loader.GetLastChosenStructure().empty())
            error = std::string("no structure ") + scan + " in the file";
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
    }

    std::string json = "{\"file\":" + Json(file) + ",\"type\":" + std::to_string(type);
    json += std::string(",\"ok\":") + (ok ? "true" : "false") + ",\"error\":" + (ok ? std::string("null") : Json(error));
    char num[160];
    std::snprintf(num, sizeof num, ",\"load_s\":%.3f,\"cpu_s\":%.3f,\"main_cpu_s\":%.3f", loadS, cpuS, mainCpuS);
    json += num;
    if (scanFrame) {
        std::snprintf(num, sizeof num, ",\"scanned_structures\":%zu", scanFrame->scanned);
        json += ",\"scan\":" + Json(scan) + num;
    }

    std::vector<CGDSStructure*> structures;
    if (ok)
        loader.GetStructures(file, structures, type);
    Counts total;
    std::map<LayerKey, std::vector<long long>> pairs;  // key -> layer, datatype, count
    std::string cells;
    for (CGDSStructure* s : structures) {
        Counts c;
        if (s->GetLayerLists())
            for (const LayerElemList* list : *s->GetLayerLists())
                for (const CGDSElement* e : list->elements) {
                    CountElement(e, c);
                    if (e->IsReference())
                        continue;
                    auto& p = pairs[MakeLayerKey(e->GetLayer(), e->GetDataType())];
                    if (p.empty())
                        p = {e->GetLayer(), e->GetDataType(), 0};
                    ++p[2];
                }
        if (s->GetReferences())
            for (const CGDSElement* e : *s->GetReferences())
                CountElement(e, c);
        total.boundary += c.boundary;
        total.box += c.box;
        total.path += c.path;
        total.text += c.text;
        total.sref += c.sref;
        total.aref += c.aref;
        total.vertices += c.vertices;
        if (detail) {
            CGDSLib* lib = s->GetLibrary();
            std::string bbox = "null";
            try {
                if (lib)
                    lib->CalcBBoxesByDepth(s);
                double b[4];
                const double u = lib ? lib->GetUnit() : 1.0;
                if (s->GetBBox(&b[0], &b[1], &b[2], &b[3]) && u > 0) {
                    std::snprintf(num, sizeof num, "[%.0f,%.0f,%.0f,%.0f]", std::round(b[0] / u), std::round(b[1] / u),
                                  std::round(b[2] / u), std::round(b[3] / u));
                    bbox = num;
                }
            } catch (const CGDSError&) {
            }
            if (!cells.empty())
                cells += ",";
            const char* name = s->GetName();
            std::snprintf(num, sizeof num, ",\"boundary\":%lld,\"box\":%lld,\"path\":%lld,\"text\":%lld,\"sref\":%lld,\"aref\":%lld",
                          c.boundary, c.box, c.path, c.text, c.sref, c.aref);
            cells += "{\"name\":" + Json(name ? name : "") + num + ",\"bbox\":" + bbox + "}";
        }
    }

    double writeS = -1;
    if (ok && out) {
        LayerMap layerMap;
        loader.CollectLayers(&doc, layerMap);
        const auto w0 = std::chrono::steady_clock::now();
        try {
            CDBGDSWriter writer;
            writer.SetDocument(&doc);
            writer.WriteFile(out);
        } catch (const CGDSError& e) {
            ok = false;
            error = e.GetMessage();
        }
        writeS = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        if (!ok) {
            json = "{\"file\":" + Json(file) + ",\"type\":" + std::to_string(type) + ",\"ok\":false,\"error\":" + Json(error);
            std::snprintf(num, sizeof num, ",\"load_s\":%.3f,\"cpu_s\":%.3f", loadS, cpuS);
            json += num;
        }
    }

    std::snprintf(num, sizeof num, ",\"peak_rss_kb\":%ld,\"structures\":%zu", PeakRssKb(), structures.size());
    json += num;
    const LayoutHeapStats heap = LayoutHeapGetStats();
    const struct mallinfo2 mi = mallinfo2();
    std::snprintf(num, sizeof num, ",\"heap_mapped_kb\":%zu,\"malloc_used_kb\":%zu,\"malloc_mapped_kb\":%zu",
                  heap.mappedBytes / 1024, size_t(mi.uordblks + mi.hblkhd) / 1024, size_t(mi.hblkhd) / 1024);
    json += num;
    std::snprintf(num, sizeof num,
                  ",\"boundary\":%lld,\"box\":%lld,\"path\":%lld,\"text\":%lld,\"sref\":%lld,\"aref\":%lld,\"vertices\":%lld",
                  total.boundary, total.box, total.path, total.text, total.sref, total.aref, total.vertices);
    json += num;
    json += ",\"pairs\":[";
    bool first = true;
    for (const auto& kv : pairs) {
        std::snprintf(num, sizeof num, "%s[%lld,%lld,%lld]", first ? "" : ",", kv.second[0], kv.second[1], kv.second[2]);
        json += num;
        first = false;
    }
    json += "]";
    if (detail)
        json += ",\"cells\":[" + cells + "]";
    if (writeS >= 0) {
        std::snprintf(num, sizeof num, ",\"write_s\":%.3f", writeS);
        json += num;
    }
    json += "}";
    std::printf("%s\n", json.c_str());
    return ok ? 0 : 1;
}
