// Structure bodies read on worker threads: the library, the written file and every error
// are those of a read on one thread, whatever the file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/byteinput.h"
#include "formats/gdsbody.h"
#include "formats/gdsreader.h"
#include "formats/gdswriter.h"
#include "formats/loader.h"
#include "gdsfixture.h"
#include "testfiles.h"

using namespace gdstest;
using namespace testfiles;

namespace {

// Everything a read builds, in order, as text.
std::string Dump(const CGDSReader& r)
{
    std::ostringstream out;
    for (CGDSLib* lib : r.GetLibraries()) {
        out << "lib " << (lib->GetLibName() ? lib->GetLibName() : "") << ' ' << lib->GetUnit() << ' '
            << lib->GetMetersPerUnit() << " steps " << lib->GetMinStepX() << ',' << lib->GetMinStepY() << '\n';
        for (CGDSStructure* s : lib->GetStructures()) {
            out << "str " << (s->GetName() ? s->GetName() : "?") << ' ' << s->GetElementCount() << '\n';
            auto element = [&](const CGDSElement* e) {
                out << ' ' << int(e->GetKind()) << ' ' << e->GetLayer() << '/' << e->GetDataType();
                if (e->IsReference())
                    out << " -> " << (lib->GetSNameString(e->GetSNameIndex()) ? lib->GetSNameString(e->GetSNameIndex()) : "?");
                if (e->GetString())
                    out << " '" << e->GetString() << "'";
                const int32_t* xy = e->GetXY();
                for (int i = 0; xy && i < 2 * e->GetNumPoints(); ++i)
                    out << ' ' << xy[i];
                out << '\n';
            };
            if (s->GetLayerLists())
                for (const LayerElemList* l : *s->GetLayerLists())
                    for (const CGDSElement* e : l->elements)
                        element(e);
            if (s->GetReferences())
                for (const CGDSElement* e : *s->GetReferences())
                    element(e);
        }
    }
    out << "nodes " << r.GetSkippedNodes() << '\n';
    return out.str();
}

// The dump of a read with `threads` workers, or the error it ended with.
std::string Read(const Bytes& b, int threads)
{
    CGDSReader r;
    r.SetBodyThreads(threads);
    CMemoryInput in(b.data(), b.size());
    try {
        r.ParseInput(in, "fixture.gds", b.size());
        r.CheckReferenceCycles();
    } catch (const CGDSError& e) {
        return "error: " + e.GetMessage();
    }
    return Dump(r);
}

// Structures big enough to be split over several chunks, elements across the splits.
GdsBuilder Many(int structures, int boundaries)
{
    GdsBuilder g;
    g.Begin();
    for (int s = 0; s < structures; ++s) {
        g.Struct("S" + std::to_string(s));
        for (int i = 0; i < boundaries; ++i)
            g.Boundary(1 + i % 3, s, {0, 0, i + 1, 0, i + 1, 7, 0, 7, 0, 0});
        if (s > 0)
            g.SRef("S" + std::to_string(s - 1), s, -s);
        g.EndStruct();
    }
    return g;
}

}  // namespace

TEST(GdsBodyThreads, OddFilesReadAsOnOneThread)
{
    struct Case {
        const char* what;
        GdsBuilder g;
        const char* holds = "";  // a line of the dump
    };
    std::vector<Case> cases;
    cases.push_back({"plain", Many(6, 6000)});
    {
        // A NODE with an XY of its own, then elements again.
        GdsBuilder g = Many(2, 4000);
        g.Struct("N").None(21).I16(13, {5}).I16(42, {0}).I32(16, {1, 2}).None(17);
        g.Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
        cases.push_back({"node", g});
    }
    {
        // Named after its first element; units again inside a structure.
        GdsBuilder g = Many(2, 4000);
        g.Dates(5).Boundary(3, 0, {0, 0, 2, 0, 2, 2, 0, 0}).Str(6, "LATE").Real(3, {0.001, 1e-9});
        g.Boundary(3, 1, {0, 0, 4, 0, 4, 4, 0, 0}).EndStruct();
        cases.push_back({"late name", g});
    }
    {
        // A structure left open, elements outside any structure, an element left open.
        GdsBuilder g = Many(2, 4000);
        g.Struct("OPEN").Boundary(4, 0, {0, 0, 3, 0, 3, 3, 0, 0}).None(8).I16(13, {4});
        g.Struct("NEXT").Boundary(4, 1, {0, 0, 5, 0, 5, 5, 0, 0}).EndStruct();
        g.Boundary(9, 9, {0, 0, 1, 0, 1, 1, 0, 0});
        cases.push_back({"open", g});
    }
    {
        // A structure with a reference left open, then a second library: the first
        // library goes, the open structure with it.
        GdsBuilder g = Many(2, 4000);
        g.Struct("OPEN").SRef("S1", 0, 0);
        g.Dates(1).Str(2, "LIB2").Real(3, {0.001, 1e-9});
        g.Struct("SUB").Boundary(1, 0, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}).EndStruct();
        cases.push_back({"second library after an open structure", g});
    }
    {
        // The second library places a name the first one placed last: it must resolve in
        // its own library.
        GdsBuilder g = Many(2, 4000);
        g.Struct("OPEN").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).SRef("S1", 0, 0).EndStruct();
        g.Dates(1).Str(2, "LIB2").Real(3, {0.001, 1e-9});
        g.Struct("S1").Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
        g.Struct("TOP2").SRef("S1", 5, 5).EndStruct();
        cases.push_back({"second library placing the same name", g, "-> S1 5 5\n"});
    }
    for (Case& c : cases) {
        c.g.End();
        const std::string one = Read(c.g.b, 0);
        EXPECT_NE(one.rfind("error:", 0), 0u) << c.what << ": " << one.substr(0, 200);
        EXPECT_NE(one.find(c.holds), std::string::npos) << c.what;
        for (int threads : {1, 3})
            EXPECT_EQ(Read(c.g.b, threads), one) << c.what << " on " << threads << " threads";
    }
}

TEST(GdsBodyThreads, FirstErrorInTheFileIsReported)
{
    // Every structure but the first is damaged; only the earliest damage may be reported,
    // also when a later structure fails first on its worker.
    GdsBuilder g = Many(1, 20000);
    g.Struct("BAD1");
    for (int i = 0; i < 20000; ++i)
        g.Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0});
    g.Raw(13, 2, {0, 1, 0, 2}).EndStruct();
    g.Struct("BAD2").Raw(16, 3, {0, 0, 0, 1, 0, 0}).EndStruct();
    g.End();
    const std::string one = Read(g.b, 0);
    EXPECT_EQ(one, "error: Incorrect number of layers in GDS file!");
    EXPECT_EQ(Read(g.b, 3), one);

    // Cut inside a big structure: the end of the data is the error.
    Bytes cut(Many(4, 8000).b);
    cut.resize(cut.size() * 2 / 3);
    EXPECT_EQ(Read(cut, 3), Read(cut, 0));
    EXPECT_EQ(Read(cut, 0).rfind("error:", 0), 0u);
}

TEST(GdsBodyThreads, DamagedCopiesGiveWhatOneThreadGives)
{
    const char* names[] = {"gds/klayout/t11.gds", "gds/ihp/S387.gds", "gds/klayout/texts.gds"};
    std::mt19937 rng(2024);
    LogCapture log;
    for (const char* name : names) {
        const Bytes orig = ReadFile(std::string(QVR_TESTDATA_DIR) + "/" + name);
        ASSERT_FALSE(orig.empty()) << name;
        for (int i = 0; i < 60; ++i) {
            Bytes b = orig;
            if (i % 3 == 0)
                b.resize(std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng));
            for (int f = 0; f < 1 + i % 4; ++f)
                b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            EXPECT_EQ(Read(b, 2), Read(b, 0)) << name << " copy " << i;
        }
    }
}

namespace {

// Loads the file through the loader with `threads` body workers and writes it again.
Bytes LoadAndWrite(const std::string& path, int threads)
{
    CLoader loader;
    FakeLoadDocument doc(&loader);
    if (!LoadWithBodyThreads(loader, doc, path, threads))
        return {};
    const TempFile out("threads" + std::to_string(threads) + ".gds");
    CDBGDSWriter writer;
    writer.SetDocument(&doc);
    writer.WriteFile(out.c_str());
    return ReadFile(out);
}

class GdsBodyThreadsFile : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(GdsBodyThreadsFile, WritesTheSameFile)
{
    LogCapture log;
    const Bytes one = LoadAndWrite(GetParam(), 0);
    ASSERT_FALSE(one.empty()) << log.All();
    EXPECT_TRUE(LoadAndWrite(GetParam(), 3) == one);
}

INSTANTIATE_TEST_SUITE_P(TestData, GdsBodyThreadsFile, ::testing::ValuesIn(GdsTestDataFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return TestDataName(info.param); });
