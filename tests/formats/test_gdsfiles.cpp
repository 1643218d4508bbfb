// Real files written by other tools: every GDS-II file of the test data loads, and a
// written copy reads back with the same structures, element counts and boxes. Damaged
// copies give an error or load, never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/byteinput.h"
#include "formats/gdsreader.h"
#include "formats/gdsscanner.h"
#include "formats/gdswriter.h"
#include "formats/loader.h"
#include "gdsfixture.h"
#include "testfiles.h"

using namespace gdstest;
using namespace testfiles;

namespace {

// What a structure holds: element counts by kind, references that lead somewhere, box.
struct Summary {
    std::map<int, int> kinds;
    int refs = 0;
    double box[4] = {0, 0, 0, 0};
    bool hasBox = false;
    bool operator==(const Summary& o) const
    {
        if (kinds != o.kinds || refs != o.refs || hasBox != o.hasBox)
            return false;
        for (int i = 0; i < 4; ++i)
            if (hasBox && std::abs(box[i] - o.box[i]) > 1e-9 * std::max(1.0, std::abs(box[i])))
                return false;
        return true;
    }
};

std::map<std::string, Summary> Summarise(CGDSLib* lib)
{
    std::map<std::string, Summary> out;
    for (CGDSStructure* s : lib->GetStructures())
        lib->CalcBBoxesByDepth(s);
    for (CGDSStructure* s : lib->GetStructures()) {
        Summary& m = out[s->GetName()];
        if (s->GetLayerLists())
            for (const LayerElemList* l : *s->GetLayerLists())
                for (const CGDSElement* e : l->elements)
                    ++m.kinds[e->GetKind()];
        if (s->GetReferences())
            for (const CGDSElement* e : *s->GetReferences())
                if (CGDSStructure::RefTarget(e, lib))
                    ++m.refs;
        m.hasBox = s->GetBBox(&m.box[0], &m.box[1], &m.box[2], &m.box[3]);
    }
    return out;
}

class GdsTestFile : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(GdsTestFile, LoadsAndRoundTrips)
{
    const std::string& path = GetParam();
    LogCapture log;
    CLoader loader;
    FakeLoadDocument doc(&loader);
    const int type = CLoader::GetFileType(path.c_str());
    ASSERT_TRUE(type == 1 || type == 3) << path;
    ASSERT_TRUE(loader.LoadFile(&doc, path.c_str(), type)) << log.All();
    CGDSLib* lib = loader.FindGDSReader(path.c_str())->GetLibrary();
    EXPECT_FALSE(lib->GetStructures().empty());
    EXPECT_FALSE(log.Contains("not correct")) << log.All();
    LayerMap layers;
    loader.CollectLayers(&doc, layers);

    const TempFile out("roundtrip.gds");
    CDBGDSWriter writer;
    writer.SetDocument(&doc);
    writer.WriteFile(out.c_str());

    CLoader again;
    FakeLoadDocument doc2(&again);
    ASSERT_TRUE(again.LoadFile(&doc2, out.c_str(), 1)) << log.All();
    CGDSLib* lib2 = again.FindGDSReader(out.c_str())->GetLibrary();
    EXPECT_DOUBLE_EQ(lib2->GetUnit(), lib->GetUnit());
    EXPECT_DOUBLE_EQ(lib2->GetMetersPerUnit(), lib->GetMetersPerUnit());
    const auto before = Summarise(lib), after = Summarise(lib2);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& kv : before) {
        auto it = after.find(kv.first);
        ASSERT_NE(it, after.end()) << kv.first;
        EXPECT_TRUE(kv.second == it->second) << "structure " << kv.first;
    }
}

INSTANTIATE_TEST_SUITE_P(TestData, GdsTestFile, ::testing::ValuesIn(GdsTestDataFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return TestDataName(info.param); });

TEST(GdsDamagedFiles, TruncatedAndCorruptedCopiesFailCleanly)
{
    // Small files of varied content; every damaged copy must give CGDSError or load.
    const char* names[] = {"gds/klayout/t11.gds", "gds/ihp/S387.gds", "gds/klayout/texts.gds",
                           "gds/gdsfactory/ring_single_pn.gds", "gds/caravel/digital_pll.xor.gds"};
    std::mt19937 rng(12345);
    LogCapture log;  // keeps the model's messages out of the output
    int loaded = 0, refused = 0;
    auto attempt = [&](const Bytes& b) {
        CGDSReader r;
        CMemoryInput in(b.data(), b.size());
        try {
            r.ParseInput(in, "damaged.gds", b.size());
            r.CheckReferenceCycles();
            // What loaded must also survive the hierarchy passes.
            for (CGDSLib* lib : r.GetLibraries())
                for (CGDSStructure* s : lib->GetStructures())
                    lib->CalcBBoxesByDepth(s);
            ++loaded;
        } catch (const CGDSError&) {
            ++refused;
        }
    };
    for (const char* name : names) {
        const Bytes orig = ReadFile(std::string(QVR_TESTDATA_DIR) + "/" + name);
        ASSERT_FALSE(orig.empty()) << name;
        const size_t limit = std::min<size_t>(orig.size(), 40000);
        // Cut at many offsets.
        for (int i = 0; i < 120; ++i)
            attempt(Bytes(orig.begin(), orig.begin() + std::uniform_int_distribution<size_t>(0, orig.size() - 1)(rng)));
        // Flip bytes: single bytes, runs, and record headers in particular.
        for (int i = 0; i < 200; ++i) {
            Bytes b(orig.begin(), orig.begin() + limit);
            b.insert(b.end(), orig.end() - 4, orig.end());  // usually ENDLIB
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f)
                b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            if (i % 4 == 0)
                b[(rng() % (b.size() / 2)) * 2] = uint8_t(rng());
            attempt(b);
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(GdsDamagedFiles, CorruptCompressedData)
{
    const Bytes orig = ReadFile(std::string(QVR_TESTDATA_DIR) + "/gz/caravel/advSeal_6um_gen.gds.gz");
    ASSERT_FALSE(orig.empty());
    std::mt19937 rng(7);
    LogCapture log;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        Bytes b = orig;
        if (i % 2)
            b.resize(std::uniform_int_distribution<size_t>(20, b.size() - 1)(rng));
        else
            b[20 + rng() % (b.size() - 20)] ^= 0x5a;
        const TempFile path("damaged.gds.gz");
        WriteFile(path, b);
        CGDSReader r;
        r.SetFileType(3);
        try {
            r.ParseFile(path.c_str());
            r.CheckReferenceCycles();
        } catch (const CGDSError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

namespace {

// The names of the structures a read or a scan gave, or the error it ended with.
template <class Structure>
std::string Names(const std::vector<Structure*>& structures)
{
    std::string out;
    for (const Structure* s : structures)
        out += (out.empty() ? "" : " ") + std::string(s->GetName());
    return out;
}

template <class Fn>
std::string NamesOrError(const Fn& fn)
{
    try {
        return fn();
    } catch (const CGDSError& e) {
        return "error: " + e.GetMessage();
    }
}

}  // namespace

TEST(GdsDamagedFiles, FoundFilesAreReadCleanlyOrRefused)
{
    // Damaged files that once made a reader misbehave. A .gds goes through the loader as
    // File > Open reads it; a file without HEADER (the loader does not take it) through the
    // reader's input. Both on one thread and with body workers, and through the scanner.
    struct Case {
        const char* file;
        const char* result;  // the names read, or the start of the error
    };
    const Case cases[] = {
        // A structure holding a reference, never ended, then a second library: the first
        // library is dropped with it, as a library never ended is.
        {"found/second_bgnlib_open_structure.gds", "SUB"},
        // The same records without HEADER, cut after the second BGNLIB.
        {"found/second_bgnlib_open_structure_noheader.bin",
         "error: File found/second_bgnlib_open_structure_noheader.bin is truncated"},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(QVR_TESTDATA_DIR) + "/" + c.file;
        const Bytes bytes = ReadFile(path);
        ASSERT_FALSE(bytes.empty());
        for (int threads : {0, 3}) {
            SCOPED_TRACE(threads);
            const std::string read = NamesOrError([&] {
                std::vector<CGDSStructure*> structures;
                if (HasSuffix(path, ".gds")) {
                    CLoader loader;
                    FakeLoadDocument doc(&loader);
                    if (!LoadWithBodyThreads(loader, doc, path, threads))
                        throw CGDSError(log.All());
                    loader.GetStructures(path.c_str(), structures, LOAD_TYPE_GDS);
                    return Names(structures);
                }
                CGDSReader r;
                r.SetBodyThreads(threads);
                CMemoryInput in(bytes.data(), bytes.size());
                r.ParseInput(in, c.file, bytes.size());
                r.CheckReferenceCycles();
                r.CollectStructures(structures);
                return Names(structures);
            });
            EXPECT_EQ(read.rfind(c.result, 0), 0u) << read;
        }
        const std::string scanned = NamesOrError([&] {
            FakeLoadDocument doc;
            CGDSScanner scanner;
            scanner.SetDocument(&doc);
            CMemoryInput in(bytes.data(), bytes.size());
            scanner.ScanInput(in, c.file, bytes.size());
            std::vector<CGDSScanStructure*> structures;
            scanner.CollectStructures(structures);
            return Names(structures);
        });
        EXPECT_EQ(scanned.rfind(c.result, 0), 0u) << scanned;
    }
}
