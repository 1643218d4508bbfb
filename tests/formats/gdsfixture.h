/*
 * Builds GDS-II byte streams record by record, writes and reads plain or gzip files, and pulls
 * PATH records straight out of bytes so a writer's output can be checked without the reader.
 * FakeLoadDocument answers the loader's document calls from its own fields and a real style table,
 * and lists structures only through an optional CLoader. FakeLoadFrame and LogCapture each install
 * themselves as the active load frame or wx log target when built and put the previous one back
 * when destroyed, so nested instances must be destroyed in reverse order. Both keep every call
 * they receive in public fields for the test to inspect.
 */
#pragma once
// Helpers of the GDS-II reader, writer and loader tests: a record builder for byte
// fixtures, temporary files, test doubles of the document and the main frame, and a log
// target that keeps the messages.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include <zlib.h>

#include <wx/log.h>

#include "database/gdslib.h"
#include "database/layerstyletable.h"
#include "formats/gdsbody.h"
#include "formats/gdsstream.h"
#include "formats/loader.h"
#include "formats/loadservices.h"
#include "formats/scancatalogue.h"
#include "tempfile.h"

namespace gdstest {

using Bytes = std::vector<uint8_t>;

// Builds a GDS-II stream record by record.
class GdsBuilder {
public:
    // The length in the 2-byte big-endian header counts the 4 header bytes too, so two data bytes
    // give length 6, written as 0x00 0x06; only the low 16 bits of the length are kept.
    GdsBuilder& Raw(uint8_t type, uint8_t dataType, const Bytes& data)
    {
        const size_t len = data.size() + 4;
        b.push_back(uint8_t(len >> 8));
        b.push_back(uint8_t(len));
        b.push_back(type);
        b.push_back(dataType);
        b.insert(b.end(), data.begin(), data.end());
        return *this;
    }
    GdsBuilder& None(uint8_t type) { return Raw(type, 0, {}); }
    // Each value becomes two big-endian bytes of its low 16 bits, so -1 gives FF FF, under
    // datatype 2.
    GdsBuilder& I16(uint8_t type, std::initializer_list<int> v)
    {
        Bytes d;
        for (int x : v) {
            d.push_back(uint8_t(x >> 8));
            d.push_back(uint8_t(x));
        }
        return Raw(type, 2, d);
    }
    // Each value becomes four big-endian bytes of its low 32 bits, so -2 gives FF FF FF FE, under
    // datatype 3.
    GdsBuilder& I32(uint8_t type, std::initializer_list<int64_t> v)
    {
        Bytes d;
        for (int64_t x : v)
            for (int s = 24; s >= 0; s -= 8)
                d.push_back(uint8_t(uint32_t(x) >> s));
        return Raw(type, 3, d);
    }
    // Each value takes 8 bytes in the GDS real format produced by DoubleToGdsReal8, under datatype
    // 5.
    GdsBuilder& Real(uint8_t type, std::initializer_list<double> v)
    {
        Bytes d;
        for (double x : v) {
            uint8_t r[8];
            DoubleToGdsReal8(x, r);
            d.insert(d.end(), r, r + 8);
        }
        return Raw(type, 5, d);
    }
    // An odd-length string gets one zero byte so the record length stays even: "LIB" gives 4 data
    // bytes and a record length of 8.
    GdsBuilder& Str(uint8_t type, const std::string& s)
    {
        Bytes d(s.begin(), s.end());
        if (d.size() & 1)
            d.push_back(0);
        return Raw(type, 6, d);
    }
    // Twelve 16-bit values, the sequence year, 1..5 given twice.
    GdsBuilder& Dates(uint8_t type, int year = 124)
    {
        return I16(type, {year, 1, 2, 3, 4, 5, year, 1, 2, 3, 4, 5});
    }
    // HEADER, BGNLIB, LIBNAME and UNITS.
    GdsBuilder& Begin(double u1 = 0.001, double u2 = 1e-9)
    {
        // Both unit values go into one record of two reals.
        I16(0, {600});
        Dates(1);
        Str(2, "LIB");
        return Real(3, {u1, u2});
    }
    // The structure name record (type 6) is the one ScanPaths takes as the current structure.
    GdsBuilder& Struct(const std::string& name)
    {
        Dates(5);
        return Str(6, name);
    }
    GdsBuilder& EndStruct() { return None(7); }
    GdsBuilder& End() { return None(4); }
    // The caller gives xy flat as x, y, x, y; no closing point is added.
    GdsBuilder& Boundary(int layer, int datatype, std::initializer_list<int64_t> xy)
    {
        None(8);
        I16(13, {layer});
        I16(14, {datatype});
        I32(16, xy);
        return None(17);
    }
    // One XY point between the reference's name record and the end-of-element record.
    GdsBuilder& SRef(const std::string& name, int x, int y)
    {
        None(10);
        Str(18, name);
        I32(16, {x, y});
        return None(17);
    }

    // Every call appends here; nothing is ever removed.
    Bytes b;
};

// Truncates any file already at path.
inline void WriteFile(const std::string& path, const Bytes& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline void WriteGzip(const std::string& path, const Bytes& b)
{
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, b.data(), unsigned(b.size()));
    gzclose(f);
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A file gzopen cannot open gives empty bytes; otherwise 64 KiB chunks are appended until gzread
// returns zero or less.
inline Bytes ReadGunzip(const std::string& path)
{
    Bytes out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

// One PATH element as its records give it; a record the element lacks stays absent.
struct PathRecords {
    std::string structure;
    // -1 marks a record the element lacks.
    int layer = -1, datatype = -1, pathtype = -1;
    int64_t width = -1, bgnextn = -1, endextn = -1;  // -1: no such record
    std::vector<int32_t> xy;
    // Tying every field makes sorting and equality compare structure and all points, not only the
    // records.
    auto Key() const { return std::tie(structure, layer, datatype, pathtype, width, bgnextn, endextn, xy); }
    bool operator<(const PathRecords& o) const { return Key() < o.Key(); }
    bool operator==(const PathRecords& o) const { return Key() == o.Key(); }
};

// Every PATH of a GDS-II stream, read straight from its records, in file order.
inline std::vector<PathRecords> ScanPaths(const Bytes& b)
{
    // i16 reads a signed big-endian 16-bit value, u16 an unsigned one and i32 a signed 32-bit one.
    auto i16 = [&](size_t at) { return int(int16_t(uint16_t(b[at] << 8 | b[at + 1]))); };
    auto u16 = [&](size_t at) { return int(uint16_t(b[at] << 8 | b[at + 1])); };
    auto i32 = [&](size_t at) { return int32_t(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]); };
    std::vector<PathRecords> out;
    std::string structure;
    bool inPath = false;
    PathRecords cur;
    // Stops at a length below 4 or a record running past the end, since either would make the next
    // header unreadable.
    for (size_t at = 0; at + 4 <= b.size();) {
        const size_t len = size_t(u16(at));
        const int type = b[at + 2];
        if (len < 4 || at + len > b.size())
            break;
        const size_t d = at + 4, n = len - 4;
        if (type == 6)
            structure.assign(reinterpret_cast<const char*>(&b[d]), strnlen(reinterpret_cast<const char*>(&b[d]), n));
        else if (type == 9) {
            // A new PATH starts from all fields absent and takes the latest structure name.
            inPath = true;
            cur = PathRecords();
            cur.structure = structure;
        } else if (inPath && n >= 2 && type == 13)
            cur.layer = u16(d);
        else if (inPath && n >= 2 && type == 14)
            cur.datatype = u16(d);
        else if (inPath && n >= 2 && type == 33)
            cur.pathtype = i16(d);
        else if (inPath && n >= 4 && type == 15)
            cur.width = i32(d);
        else if (inPath && n >= 4 && type == 48)
            cur.bgnextn = i32(d);
        else if (inPath && n >= 4 && type == 49)
            cur.endextn = i32(d);
        else if (inPath && type == 16)
            for (size_t k = 0; k + 4 <= n; k += 4)
                cur.xy.push_back(i32(d + k));
        else if (inPath && type == 17) {
            // A path is output only when its end record arrives; one cut off before it never
            // appears.
            out.push_back(cur);
            inPath = false;
        }
        at += len;
        // Record type 4 ends the scan even if bytes follow.
        if (type == 4)
            break;
    }
    return out;
}

// The document side of a load, with a real style table.
class FakeLoadDocument : public ILoadDocument {
public:
    // With no loader, GetStructureList adds nothing.
    explicit FakeLoadDocument(CLoader* loader = nullptr) : loader(loader) {}
    LayerStatus* GetLayerStyle(std::int32_t layer, std::int32_t datatype) override { return styles.Get(layer, datatype); }
    LayerStatus* GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype) override { return styles.GetOrCreate(layer, datatype); }
    void SetLayerStyle(LayerStatus* style) override { styles.Set(style); }
    double GetUserUnitsPerDbUnit() const override { return units; }
    void SetUserUnitsPerDbUnit(double v) override { units = v; }
    double GetMetersPerDbUnit() const override { return meters; }
    void SetMetersPerDbUnit(double v) override { meters = v; }
    void AddTopBBox(const double*, CGDSStructure*) override {}
    void UpdateFeatureSizes(CGDSStructure*) override {}
    // A null path is ignored, and an empty path reads back as null.
    void SetFilePath(const char* p) override { if (p) path = p; }
    const char* GetFilePath() const override { return path.empty() ? nullptr : path.c_str(); }
    void SetFileType(int t) override { type = t; }
    void AddLayerToTopStructures(int layer, int datatype) override { topLayers.push_back({layer, datatype}); }
    void AddFileTopStructures(CLoader*) override { ++addedFiles; }
    // An explicitly set activeTop wins; otherwise the first listed structure, or null when there
    // is none.
    CGDSStructure* GetActiveTopStructure() override
    {
        if (activeTop)
            return activeTop;
        std::vector<CGDSStructure*> all;
        GetStructureList(all);
        return all.empty() ? nullptr : all.front();
    }
    void GetStructureList(std::vector<CGDSStructure*>& out) override
    {
        // Asks the loader with the current path and the file type last set.
        if (loader)
            loader->GetStructures(GetFilePath(), out, type);
    }

    // The scan-name calls go straight to scanNames.
    void AssignStrName(std::string_view name, CGDSScanStructure* s) override { scanNames.AssignStrName(name, s); }
    void AddStrRef(std::string_view name, uint64_t count) override { scanNames.AddStrRef(name, count); }
    void FlagUnreferencedStructures() override { scanNames.FlagUnreferencedStructures(); }
    void WithdrawScanLib(const CGDSScanLib& lib) override { scanNames.Withdraw(lib); }

    CLoader* loader;
    CScanNameIndex scanNames;
    CLayerStyleTable styles;
    // These hold until the loader sets units.
    double units = 1.0, meters = 1e-9;
    std::string path;
    int type = 0;
    std::vector<std::pair<int, int>> topLayers;
    int addedFiles = 0;
    CGDSStructure* activeTop = nullptr;
};

// Loads the file through the loader as File > Open does, with `threads` workers reading
// structure bodies (instead of the count the loader picks by size).
inline bool LoadWithBodyThreads(CLoader& loader, FakeLoadDocument& doc, const std::string& path, int threads)
{
    // The worker count is set to -1 again after the load whether it succeeded or not.
    CGdsBodyPool::SetDefaultWorkers(threads);
    const bool ok = loader.LoadFile(&doc, path.c_str(), CLoader::GetFileType(path.c_str()));
    CGdsBodyPool::SetDefaultWorkers(-1);
    return ok;
}

// The main frame side: records what a load shows and answers Cancel as told.
class FakeLoadFrame : public ILoadFrame {
public:
    // Becomes the active load frame and remembers the previous one for the destructor.
    FakeLoadFrame() { previous = SetLoadFrame(this); }
    ~FakeLoadFrame() override { SetLoadFrame(previous); }
    void CreateProgressDialog(const std::string& t, const std::string& m, wxWindow* parent) override
    {
        // Every title and parent is kept, but only the last message.
        titles.push_back(t);
        message = m;
        parents.push_back(parent);
        ++open;
    }
    void ShowProgressDialog(bool show) override { shown += show ? 1 : 0; }
    bool UpdateProgress(int value) override
    {
        progress.push_back(value);
        // Reports Cancel once the number of updates exceeds cancelAt: with cancelAt 2 the third
        // call returns false, with 0 the first.
        return !(cancelAt >= 0 && int(progress.size()) > cancelAt);
    }
    bool AskResumeProgress() override
    {
        // Counts the question and answers with resume.
        ++asked;
        return resume;
    }
    void DestroyProgressDialog() override
    {
        ++destroyed;
        open = 0;
    }
    // Each entry is the field number, a colon and the text, such as "0:" followed by the message.
    void SetStatusMessage(const char* text, int field) override { status.push_back(std::to_string(field) + ":" + text); }
    void SetBusyCursor() override { ++busy; }
    bool IsSkipScanning() const override { return skipScan; }
    // Stage 2: `choose` answers (Cancel when unset); the list offered and the title are kept.
    bool ChooseScannedStructure(const std::vector<CGDSScanStructure*>& structures, const std::string& title,
                                CGDSScanStructure*& chosen) override
    {
        // chosen is cleared first, so it stays null when choose is unset or leaves it alone.
        chosen = nullptr;
        offered = structures;
        choiceTitle = title;
        ++stage2;
        return choose ? choose(structures, chosen) : false;
    }
    float Get3DHeightStep() const override { return heightStep; }

    ILoadFrame* previous = nullptr;
    std::vector<std::string> titles;
    std::string message;
    std::vector<int> progress;
    std::vector<std::string> status;
    int cancelAt = -1;  // progress updates before Cancel is pressed; -1 never
    bool resume = false;
    int asked = 0, destroyed = 0, busy = 0, shown = 0;
    int open = 0;  // progress dialogs made since the last destroy
    std::vector<wxWindow*> parents;
    float heightStep = 1.0f;
    bool skipScan = true;
    std::function<bool(const std::vector<CGDSScanStructure*>&, CGDSScanStructure*&)> choose;
    std::vector<CGDSScanStructure*> offered;
    std::string choiceTitle;
    int stage2 = 0;
};

// Keeps the log messages of a test.
class LogCapture : public wxLog {
public:
    // Becomes the active wx log target until destroyed.
    LogCapture() { previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(previous); }
    // Matches any message containing text as a substring.
    bool Contains(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        // Each message is followed by "|", so "a" and "b" give "a|b|".
        std::string s;
        for (const std::string& m : messages)
            s += m + "|";
        return s;
    }
    std::vector<std::string> messages;

protected:
    // Messages of every level are kept; the level is not recorded.
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { messages.push_back(msg.ToStdString()); }

private:
    wxLog* previous = nullptr;
};

}  // namespace gdstest
