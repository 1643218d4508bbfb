#pragma once
// What the bench programs share: a document without a window and the JSON output.
// Every bench starts with qvr::FixHeapThresholds(), so that its figures come from the
// allocator settings the viewer runs with.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "database/layerstyletable.h"
#include "drawing/canvasservices.h"
#include "formats/loader.h"
#include "formats/loadservices.h"
#include "formats/scancatalogue.h"
#include "platform/heapreturn.h"

namespace bench {

// The document side of a load without a window.
class BenchDocument : public ILoadDocument {
public:
    explicit BenchDocument(CLoader& loader) : m_loader(loader) {}
    LayerStatus* GetLayerStyle(std::int32_t layer, std::int32_t datatype) override { return m_styles.Get(layer, datatype); }
    LayerStatus* GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype) override
    {
        return m_styles.GetOrCreate(layer, datatype);
    }
    void SetLayerStyle(LayerStatus* style) override { m_styles.Set(style); }
    double GetUserUnitsPerDbUnit() const override { return m_units; }
    void SetUserUnitsPerDbUnit(double v) override { m_units = v; }
    double GetMetersPerDbUnit() const override { return m_meters; }
    void SetMetersPerDbUnit(double v) override { m_meters = v; }
    void AddTopBBox(const double*, CGDSStructure*) override {}
    void UpdateFeatureSizes(CGDSStructure*) override {}
    void SetFilePath(const char* path) override { if (path) m_path = path; }
    const char* GetFilePath() const override { return m_path.c_str(); }
    void SetFileType(int type) override { m_type = type; }
    void AddLayerToTopStructures(int, int) override {}
    void AddFileTopStructures(CLoader*) override {}
    CGDSStructure* GetActiveTopStructure() override { return m_active; }
    void GetStructureList(std::vector<CGDSStructure*>& out) override { m_loader.GetStructures(m_path.c_str(), out, m_type); }
    void AssignStrName(std::string_view name, CGDSScanStructure* s) override { m_scanNames.AssignStrName(name, s); }
    void AddStrRef(std::string_view name, uint64_t count) override { m_scanNames.AddStrRef(name, count); }
    void FlagUnreferencedStructures() override { m_scanNames.FlagUnreferencedStructures(); }
    void WithdrawScanLib(const CGDSScanLib& lib) override { m_scanNames.Withdraw(lib); }

    CLayerStyleTable m_styles;
    CGDSStructure* m_active = nullptr;
    CScanNameIndex m_scanNames;

private:
    CLoader& m_loader;
    double m_units = 1e-3, m_meters = 1e-9;
    std::string m_path;
    int m_type = 0;
};

// Keeps the last log message, so that a failed load can report its reason.
class CollectLog : public wxLog {
public:
    std::string last;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { last = msg.ToStdString(); }
};

// The first structure that no other one places (the first structure when every one is placed).
inline CGDSStructure* FirstTop(const std::vector<CGDSStructure*>& all)
{
    std::set<const CGDSStructure*> referenced;
    for (CGDSStructure* s : all)
        ForEachRefTarget(s, s->GetLibrary(), [&](CGDSStructure* t, CGDSElement*) {
            if (t != s)
                referenced.insert(t);
        });
    for (CGDSStructure* s : all)
        if (!referenced.count(s))
            return s;
    return all.empty() ? nullptr : all.front();
}

// The structure of that name; null when there is none.
inline CGDSStructure* Named(const std::vector<CGDSStructure*>& all, const char* name)
{
    for (CGDSStructure* s : all)
        if (s->GetName() && !std::strcmp(s->GetName(), name))
            return s;
    return nullptr;
}

// Keeps the last wx log message, so that a failed load can report its reason. Install
// with InstallLastLog(), which makes it the active target.
class LastLog : public wxLog {
public:
    std::string last;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { last = msg.ToStdString(); }
};

inline LastLog* InstallLastLog()
{
    wxLog::DisableTimestamp();
    LastLog* log = new LastLog;
    delete wxLog::SetActiveTarget(log);
    return log;
}

inline long PeakRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The string as a JSON string literal.
inline std::string Json(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += char(ch);
        }
    }
    return out + "\"";
}

// The JSON line of a failed run; the exit code to return (1).
inline int FailJson(const std::string& error)
{
    std::printf("{\"ok\":false,\"error\":%s}\n", Json(error).c_str());
    return 1;
}

// The same for a run on FILE; with a bench name the reason goes to stderr as well.
inline int FailJson(const char* bench, const char* file, const std::string& error)
{
    if (bench)
        std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
    std::printf("{\"file\":%s,\"ok\":false,\"error\":%s}\n", Json(file ? file : "").c_str(), Json(error).c_str());
    return 1;
}

// Starts the toolkit for a bench that opens windows; false without a display. The
// toolkit sees no option of the bench.
inline bool StartToolkit(char* program)
{
    wxApp::SetInstance(new wxApp);
    int argc = 1;
    char* argv[] = {program, nullptr};
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

// A picture of w x h pixels showing the box (user units) at 0.98 of the fit, centred,
// zoomed by `zoom` about the picture's centre; the visible box is computed.
inline void FitPicture(DrawParams& p, const double* box, int w, int h, double zoom = 1.0)
{
    p.width = w;
    p.height = h;
    const double bw = std::max(box[2] - box[0], 1e-9), bh = std::max(box[3] - box[1], 1e-9);
    p.scale = 0.98 * std::min(w / bw, h / bh);
    p.originX = box[0] - (w / p.scale - bw) / 2;
    p.originY = box[1] - (h / p.scale - bh) / 2;
    p.flipHeight = h;
    p.view = CViewTransformer();
    if (zoom != 1.0) {
        p.view.sx = p.view.sy = zoom;
        p.view.tx = (1 - zoom) * w / 2;
        p.view.ty = (1 - zoom) * h / 2;
    }
    ComputeVisibleWorldBox(p);
}

}  // namespace bench
