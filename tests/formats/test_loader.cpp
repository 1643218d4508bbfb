/*
 * Tests CLoader's entry points in the order a document uses them. GetFileType decides from a
 * file's first bytes what kind of file it is. LoadFile reads the file into a document once,
 * CollectLayers gives each layer and data type pair a style, and AddFile merges another file's
 * structures into the library already loaded. Inputs are built with GdsBuilder and written plain
 * or gzipped, and each failure is checked through the message it logs. A failed merge must leave
 * the library with only its original structures.
 */
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "formats/gdsreader.h"
#include "formats/loader.h"
#include "gdsfixture.h"

using namespace gdstest;

namespace {

// One closed triangle on the given layer; the units are parameters so a merge can be handed units
// that differ from the loaded file's.
Bytes SimpleLib(const std::string& cell, int layer = 1, double u1 = 0.001, double u2 = 1e-9)
{
    GdsBuilder g;
    g.Begin(u1, u2).Struct(cell).Boundary(layer, 0, {0, 0, 10, 0, 10, 10, 0, 0}).EndStruct().End();
    return g.b;
}

}  // namespace

TEST(Loader, FileTypeFromContent)
{
    const std::string oasis = "%SEMI-OASIS\r\n";
    struct Case {
        const char* name;
        Bytes bytes;
        bool gzip;
        int type;
    };
    // Types as these cases and the real files show: 1 plain GDS-II, 2 plain OASIS, 3 and 4 their
    // gzipped forms, 0 for anything else.
    const Case cases[] = {
        {"gds", {0, 6, 0, 2, 2, 0x58, 0, 0x1c}, false, 1},
        {"version 0", {0, 6, 0, 2, 0, 0, 0, 0x1c}, false, 0},
        {"BGNSTR first", {0, 6, 5, 2, 2, 0x58, 0, 0}, false, 0},
        {"six bytes", {0, 6, 0, 2, 2, 0x58}, false, 0},
        {"oasis 16", Bytes(Bytes(oasis.begin(), oasis.end())) , false, 0},
        {"gz gds", {0, 6, 0, 2, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9}, true, 3},
        {"gz header of length 8", {0, 8, 0, 2, 0, 0, 2, 0x58, 9, 9, 9, 9, 9, 9}, true, 0},
        {"gz short", {0, 6, 0, 2, 2, 0x58}, true, 0},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'}, false, 0},
    };
    // A zero version gives 0 for a plain file but 3 once gzipped; a first record of length 8, a
    // first record of another type, six header bytes alone and the 13-byte OASIS magic alone all
    // give 0.
    for (const Case& c : cases) {
        const TempFile path(std::string("type_") + c.name);
        if (c.gzip)
            WriteGzip(path, c.bytes);
        else
            WriteFile(path, c.bytes);
        EXPECT_EQ(CLoader::GetFileType(path.c_str()), c.type) << c.name;
    }
    // 15 bytes of OASIS magic are too short, 16 enough; compressed OASIS is type 4.
    Bytes o(oasis.begin(), oasis.end());
    o.push_back(0);
    o.push_back(1);
    const TempFile oas16("type_oas16"), oas15("type_oas15"), oasgz("type_oasgz");
    WriteFile(oas16, Bytes(o.begin(), o.begin() + 16));
    WriteFile(oas15, Bytes(o.begin(), o.begin() + 15));
    o.resize(20, 0);
    WriteGzip(oasgz, o);
    EXPECT_EQ(CLoader::GetFileType(oas16.c_str()), 2);
    EXPECT_EQ(CLoader::GetFileType(oas15.c_str()), 0);
    EXPECT_EQ(CLoader::GetFileType(oasgz.c_str()), 4);

    // Real files: the type comes from the content, not the name.
    const std::string data = QVR_TESTDATA_DIR;
    EXPECT_EQ(CLoader::GetFileType((data + "/gz/klayout/t166.oas.gz").c_str()), 4);
    EXPECT_EQ(CLoader::GetFileType((data + "/gz/klayout/meander.gds.gz").c_str()), 3);
    EXPECT_EQ(CLoader::GetFileType((data + "/oasis/klayout/issue-1214_au_NOT_GZIP.oas.gz").c_str()), 2);
    EXPECT_EQ(CLoader::GetFileType((data + "/gds/klayout/t9.gds").c_str()), 1);

    // Captures log output so the messages of the failing opens below can be checked.
    LogCapture log;
    const TempFile empty("type_empty");
    WriteFile(empty, {});
    EXPECT_EQ(CLoader::GetFileType(empty.c_str()), 0);
    EXPECT_EQ(CLoader::GetFileType((empty.Folder() + "type_missing").c_str()), 0);
    // A null path, like a missing file, an empty file or a directory, gives 0.
    EXPECT_EQ(CLoader::GetFileType(nullptr), 0);
    EXPECT_EQ(CLoader::GetFileType(empty.Folder().c_str()), 0);
    const TempFile fifo("type_fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(CLoader::GetFileType(fifo.c_str()), 0);  // must not wait for a writer
    EXPECT_TRUE(log.Contains("Empty file:")) << log.All();
    EXPECT_TRUE(log.Contains("Failed to open file:")) << log.All();
}

TEST(Loader, LoadsPlainAndGzipOnceAndCollectsLayers)
{
    GdsBuilder g;
    g.Begin().Struct("A").Boundary(5, 0, {0, 0, 1, 0, 1, 1, 0, 0}).Boundary(1, 2, {0, 0, 1, 0, 1, 1, 0, 0});
    g.Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).Boundary(300, 1000, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    const TempFile plainFile("load_plain.gds"), gzFile("load_gz.gds.gz");
    const std::string plain = plainFile, gz = gzFile;
    WriteFile(plain, g.b);
    WriteGzip(gz, g.b);
    for (const std::string& path : {plain, gz}) {
        FakeLoadFrame frame;
        // The z-levels checked below are multiples of this step.
        frame.heightStep = 0.5f;
        CLoader loader;
        FakeLoadDocument doc(&loader);
        const int type = CLoader::GetFileType(path.c_str());
        ASSERT_TRUE(loader.LoadFile(&doc, path.c_str(), type)) << path;
        EXPECT_EQ(doc.path, path);
        EXPECT_EQ(doc.type, type);
        EXPECT_EQ(frame.busy, 1);
        LogCapture log;
        // A second load of the same path into the same loader fails with this message.
        EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), type));
        EXPECT_TRUE(log.Contains("has been already loaded!")) << log.All();

        LayerMap map;
        loader.CollectLayers(&doc, map);
        // Four distinct pairs: (5,0), (1,2), (1,0), (300,1000).
        ASSERT_EQ(map.size(), 4u);
        // New styles in key order: 3D order 0, 1, 2, ... and z-levels in height steps.
        int order = 0;
        // The i-th style in key order gets order i and z-level 0.5 × i: 0, 0.5, 1.0, 1.5.
        for (const auto& kv : map) {
            LayerStatus* s = kv.second;
            EXPECT_EQ(s, doc.GetLayerStyle(s->m_layer, s->m_datatype));
            EXPECT_EQ(s->m_order3D, order);
            EXPECT_FLOAT_EQ(s->m_zLevel3D, 0.5f * float(order));
            EXPECT_FLOAT_EQ(s->m_height3D, 0.5f);
            EXPECT_TRUE(s->m_visible);
            ++order;
        }
        // The last key is the pair with layer 300.
        EXPECT_EQ(map.rbegin()->second->m_layer, 300);
        EXPECT_EQ(map.rbegin()->second->m_datatype, 1000);
        EXPECT_EQ(doc.topLayers.size(), 4u);
        std::vector<CGDSStructure*> structures;
        loader.GetStructures(path.c_str(), structures, type);
        EXPECT_EQ(structures.size(), 1u);
    }
}

TEST(Loader, FailuresSayWhatWentWrong)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    GdsBuilder truncated;
    // No End call: the stream stops after the structure.
    truncated.Begin().Struct("A").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    GdsBuilder noLayers;
    // A library with no structures at all.
    noLayers.Begin().End();
    GdsBuilder cycle;
    cycle.Begin().Struct("A").SRef("B", 0, 0).Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    // B places C and C places B.
    cycle.Struct("B").SRef("C", 0, 0).EndStruct().Struct("C").SRef("B", 1, 1).EndStruct().End();
    const Case cases[] = {
        {"truncated", truncated.b, "truncated"},
        {"no layers", noLayers.b, "No layers have been loaded for file:"},
        {"cycle", cycle.b, "Reference cycle"},
    };
    for (const Case& c : cases) {
        const TempFile path(std::string("fail_") + c.what + ".gds");
        WriteFile(path, c.bytes);
        CLoader loader;
        FakeLoadDocument doc(&loader);
        LogCapture log;
        EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), CLoader::GetFileType(path.c_str()))) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.All();
    }
    // Structures without any shape (references to cells kept elsewhere, an empty cell:
    // what an extraction of an empty window or a new layout saved early writes) still load.
    GdsBuilder refsOnly;
    refsOnly.Begin().Struct("A").SRef("ELSEWHERE", 0, 0).EndStruct().Struct("E").EndStruct().End();
    const TempFile refsOnlyFile("refs_only.gds");
    WriteFile(refsOnlyFile, refsOnly.b);
    {
        CLoader loader;
        FakeLoadDocument doc(&loader);
        // Loads although no shape gives it a layer, unlike the library with no structures above.
        EXPECT_TRUE(loader.LoadFile(&doc, refsOnlyFile.c_str(), 1));
    }
    CLoader loader;
    FakeLoadDocument doc(&loader);
    LogCapture log;
    const TempFile wrongType("fail_type.gds");
    // A missing path fails with its own message.
    EXPECT_FALSE(loader.LoadFile(&doc, (wrongType.Folder() + "fail_missing.gds").c_str(), 1));
    EXPECT_TRUE(log.Contains("File not found")) << log.All();
    WriteFile(wrongType, SimpleLib("A"));
    // 7 is not among the types GetFileType gives in the cases above, and loading with it fails.
    EXPECT_FALSE(loader.LoadFile(&doc, wrongType.c_str(), 7));
    EXPECT_TRUE(log.Contains("Unsupported file type:7")) << log.All();
}

TEST(Loader, AddFileMergesAllOrNothing)
{
    const TempFile base("add_base.gds");
    WriteFile(base, SimpleLib("A"));
    CLoader loader;
    FakeLoadDocument doc(&loader);
    ASSERT_TRUE(loader.LoadFile(&doc, base.c_str(), 1));
    // The loaded library; every failed merge below must leave it with only A.
    CGDSLib* lib = loader.FindGDSReader(base.c_str())->GetLibrary();

    // B is new, A is not: nothing of the file may be merged.
    GdsBuilder clash;
    clash.Begin().Struct("B").Boundary(7, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    clash.Struct("A").Boundary(7, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    // Damaged after a good structure: what was merged is taken back.
    GdsBuilder damaged;
    damaged.Begin().Struct("B").Boundary(7, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    // B is a good structure, but C holds records that do not make a valid element, so the file
    // fails after B was taken and B must be taken back.
    damaged.Struct("C").None(8).I16(13, {1, 2}).None(17).EndStruct().End();
    GdsBuilder cut;
    cut.Begin().Struct("C").Boundary(7, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"clash", clash.b, "Structure A found again!"},
        {"units", SimpleLib("D", 1, 0.01, 1e-8), "do not match"},
        {"truncated", cut.b, "truncated"},
        {"damaged", damaged.b, "Incorrect number of layers"},
    };
    // Each file fails with its message and leaves only A: no B, no C.
    for (const Case& c : cases) {
        const TempFile path(std::string("add_") + c.what + ".gds");
        WriteFile(path, c.bytes);
        LogCapture log;
        EXPECT_FALSE(loader.AddFile(path.c_str(), &doc)) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.All();
        EXPECT_EQ(lib->GetStructures().size(), 1u) << c.what;
        EXPECT_EQ(lib->FindStructure("B"), nullptr);
        EXPECT_EQ(lib->FindStructure("C"), nullptr);
    }
    // Failed merges are not counted as added files.
    EXPECT_EQ(doc.addedFiles, 0);

    const TempFile good("add_good.gds.gz");
    WriteGzip(good, SimpleLib("E", 9));
    // A gzipped file with a new structure E merges, and layer 9 joins layer 1 in the loader's map.
    ASSERT_TRUE(loader.AddFile(good.c_str(), &doc));
    EXPECT_NE(lib->FindStructure("E"), nullptr);
    EXPECT_EQ(doc.addedFiles, 1);
    EXPECT_EQ(loader.GetLayerMap().size(), 2u);

    // A new document's empty library takes an added file too.
    {
        CLoader fresh;
        FakeLoadDocument created(&fresh);
        // A reader for a new document, given an empty library with units 0.001 and 1e-9, the same
        // as SimpleLib's defaults, so the merge's unit check passes.
        CGDSReader* r = fresh.GetOrCreateGDSReader(&created, "new.gds", 1);
        CGDSLib* empty = new CGDSLib();
        empty->SetUnit(0.001);
        empty->SetMetersPerUnit(1e-9);
        r->SetLibrary(empty);
        ASSERT_TRUE(fresh.AddFile(good.c_str(), &created));
        EXPECT_NE(empty->FindStructure("E"), nullptr);
    }

    LogCapture log;
    CLoader other;
    FakeLoadDocument empty(&other);
    empty.path = base;
    // The document names the loaded path, but this loader never loaded it, and AddFile fails with
    // this message.
    EXPECT_FALSE(other.AddFile(good.c_str(), &empty));
    EXPECT_TRUE(log.Contains("Cannot add file")) << log.All();
}
