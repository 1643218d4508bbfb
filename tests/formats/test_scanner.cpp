// The pre-scan of GDS-II and OASIS files into the scan catalogue: what the catalogue
// records, the sums and trees over it, damaged input, and parity with the readers on the
// test data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/byteinput.h"
#include "formats/gdsscanner.h"
#include "formats/loader.h"
#include "formats/oasscanner.h"
#include "formats/scancatalogue.h"
#include "gdsfixture.h"
#include "oastestutil.h"
#include "testfiles.h"

using namespace gdstest;

namespace {

GdsBuilder& Text(GdsBuilder& g, int layer, int texttype)
{
    g.None(12).I16(13, {layer}).I16(22, {texttype}).I32(16, {0, 0}).Str(25, "hi");
    return g.None(17);
}

GdsBuilder& ARef(GdsBuilder& g, const std::string& name, int cols, int rows)
{
    g.None(11).Str(18, name).I16(19, {cols, rows}).I32(16, {0, 0, 100 * cols, 0, 0, 100 * rows});
    return g.None(17);
}

// A scan with its document; the scanner goes first, as it withdraws from the document.
template <class Scanner>
struct Scan {
    FakeLoadDocument doc;
    std::unique_ptr<Scanner> scanner{new Scanner()};
    std::vector<CGDSScanStructure*> list;

    CGDSScanStructure* Find(const std::string& name) const
    {
        for (CGDSScanStructure* s : list)
            if (s->GetName() && name == s->GetName())
                return s;
        return nullptr;
    }
    std::set<std::string> Roots() const
    {
        std::set<std::string> out;
        for (CGDSScanStructure* s : list)
            if (s->IsRoot())
                out.insert(s->GetName());
        return out;
    }
};

std::unique_ptr<Scan<CGDSScanner>> ScanGds(const Bytes& bytes)
{
    std::unique_ptr<Scan<CGDSScanner>> s(new Scan<CGDSScanner>());
    s->scanner->SetDocument(&s->doc);
    CMemoryInput in(bytes.data(), bytes.size());
    s->scanner->ScanInput(in, "test.gds", bytes.size());
    s->scanner->CollectStructures(s->list);
    s->doc.FlagUnreferencedStructures();
    return s;
}

std::unique_ptr<Scan<COASScanner>> ScanOas(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<Scan<COASScanner>> s(new Scan<COASScanner>());
    s->scanner->SetDocument(&s->doc);
    COASMemStream in(bytes.data(), bytes.size());
    s->scanner->ScanInput(in, "test.oas", bytes.size());
    s->scanner->CollectStructures(s->list);
    s->doc.FlagUnreferencedStructures();
    return s;
}

// The message of the scan's failure ("" when it succeeded).
template <class Fn>
std::string ErrorOf(const Fn& fn)
{
    try {
        fn();
    } catch (const CGDSError& e) {
        return e.GetMessage();
    } catch (const COASError& e) {
        return e.GetMessage();
    }
    return "";
}

}  // namespace

TEST(ScanCatalogue, WhatAGdsScanRecords)
{
    GdsBuilder g;
    g.Begin();
    g.Struct("LEAF").Boundary(1, 0, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    Text(g, 5, 7).Boundary(5, 7, {0, 0, 5, 0, 5, 5, 0, 5, 0, 0}).EndStruct();
    // Three references to one cell, a 10 x 10 array of it and a cell nobody defines.
    g.Struct("TOP").SRef("LEAF", 0, 0).SRef("LEAF", 10, 0).SRef("LEAF", 20, 0);
    ARef(g, "LEAF", 10, 10).SRef("GHOST", 0, 0).EndStruct();
    g.Struct("EMPTY").EndStruct();
    // Odd-length names are padded with a NUL in both records.
    g.Struct("ODD").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("REFS_ODD").SRef("ODD", 0, 0).EndStruct();
    // A name outside any reference element still names its structure.
    g.Struct("STRAYED").Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("HOLDER").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).Str(18, "STRAYED").EndStruct();
    g.End();
    auto s = ScanGds(g.b);

    ASSERT_EQ(s->list.size(), 7u);
    EXPECT_EQ(s->Roots(), (std::set<std::string>{"TOP", "EMPTY", "REFS_ODD", "HOLDER"}));
    EXPECT_TRUE(s->Find("EMPTY")->IsEmpty());
    EXPECT_FALSE(s->Find("REFS_ODD")->IsEmpty());
    EXPECT_FALSE(s->Find("HOLDER")->HasReferences());
    EXPECT_EQ(s->doc.scanNames.RefCount("GHOST"), 1u);
    EXPECT_EQ(s->doc.scanNames.RefCount("LEAF"), 4u);

    // The text (5, 7) and the boundary (5, 7) share one record.
    const std::vector<ScanLayerCounts> leaf = s->Find("LEAF")->GetLayerCounts();
    ASSERT_EQ(leaf.size(), 2u);
    EXPECT_EQ(leaf[1].layer, 5);
    EXPECT_EQ(leaf[1].datatype, 7);
    EXPECT_EQ(leaf[1].texts, 1u);
    EXPECT_EQ(leaf[1].boundaries, 1u);
    EXPECT_EQ(s->Find("LEAF")->GetXYPairs(), 11u);

    // Each reference record counts its target once: three SREFs and the array.
    const CGDSScanStructure* top = s->Find("TOP");
    EXPECT_EQ(top->GetSRefCount(), 4u);
    EXPECT_EQ(top->GetARefCount(), 1u);
    ScanTotals t;
    std::set<LayerKey> pairs;
    top->GetStatistics(t, &pairs);
    EXPECT_EQ(t.boundaries, 8u);
    EXPECT_EQ(t.texts, 4u);
    EXPECT_EQ(t.srefs, 4u);
    EXPECT_EQ(t.arefs, 1u);
    EXPECT_EQ(t.xyPairs, 44u);
    EXPECT_EQ(pairs, (std::set<LayerKey>{MakeLayerKey(1, 0), MakeLayerKey(5, 7)}));

    // The undefined cell adds nothing, to the sums or to the names to read.
    std::set<std::string> names;
    uint32_t counter = 0;
    EXPECT_TRUE(top->CollectNames(names, counter, 7));
    EXPECT_EQ(names, (std::set<std::string>{"TOP", "LEAF"}));
    EXPECT_EQ(counter, 2u);

    ScanHierarchy h;
    top->BuildHierarchy(h);
    ASSERT_EQ(h.items.size(), 2u);
    EXPECT_EQ(h.items[1].structure, s->Find("LEAF"));
    EXPECT_EQ(h.items[1].count, 4u);
    EXPECT_EQ(h.referencesVisited, 4u);
    EXPECT_EQ(h.deepestLevel, 1u);
    s->Find("LEAF")->BuildHierarchy(h);
    EXPECT_EQ(h.items.size(), 1u);
    EXPECT_EQ(h.deepestLevel, 0u);
}

TEST(ScanCatalogue, SharedHierarchiesSumOncePerStructure)
{
    // C0 places C1 twice, C1 places C2 twice, ... : 2^60 paths reach the leaf.
    const int depth = 60;
    GdsBuilder g;
    g.Begin();
    for (int i = depth; i >= 0; --i) {
        g.Struct("C" + std::to_string(i)).Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0});
        if (i < depth)
            g.SRef("C" + std::to_string(i + 1), 0, 0).SRef("C" + std::to_string(i + 1), 5, 0);
        g.EndStruct();
    }
    g.End();
    auto s = ScanGds(g.b);
    const CGDSScanStructure* top = s->Find("C0");
    ScanTotals t;
    top->GetStatistics(t, nullptr);
    EXPECT_EQ(t.boundaries, (uint64_t(1) << (depth + 1)) - 1);
    ScanHierarchy h;
    top->BuildHierarchy(h);
    // One item per level; the deepest counts every path, saturating past 2^64.
    ASSERT_EQ(h.items.size(), size_t(depth + 1));
    EXPECT_EQ(h.items[1].count, 2u);
    EXPECT_EQ(h.items[10].count, uint64_t(1) << 10);
    EXPECT_EQ(h.deepestLevel, uint32_t(depth));
    EXPECT_EQ(h.referencesVisited, (uint64_t(1) << (depth + 1)) - 2);

    // A structure met twice on one level: its children hang under its first item only.
    GdsBuilder d;
    d.Begin();
    d.Struct("L").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    d.Struct("M").SRef("L", 0, 0).EndStruct();
    d.Struct("A").SRef("M", 0, 0).EndStruct();
    d.Struct("B").SRef("M", 0, 0).SRef("M", 1, 0).EndStruct();
    d.Struct("T").SRef("A", 0, 0).SRef("B", 0, 0).EndStruct();
    d.End();
    auto s2 = ScanGds(d.b);
    s2->Find("T")->BuildHierarchy(h);
    std::vector<std::pair<int, std::string>> items;
    for (const ScanTreeItem& i : h.items)
        items.push_back({i.parent, std::string(i.structure->GetName()) + ":" + std::to_string(i.count)});
    EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{
                         {-1, "T:1"}, {0, "A:1"}, {1, "M:1"}, {2, "L:3"}, {0, "B:1"}, {4, "M:2"}}));
    EXPECT_EQ(h.referencesVisited, 1u + 1 + 1 + 2 + 3);
    EXPECT_EQ(h.deepestLevel, 3u);
}

TEST(ScanCatalogue, DamagedGdsInput)
{
    auto lib = [](const std::function<void(GdsBuilder&)>& body) {
        GdsBuilder g;
        g.Begin().Struct("A");
        body(g);
        g.Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().Struct("B").EndStruct().End();
        return g.b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;  // "" : the scan succeeds and lists A and B
    };
    Bytes shortRecord = lib([](GdsBuilder&) {});
    shortRecord.insert(shortRecord.begin() + 34, {0, 2, 0x11, 0});  // after HEADER and BGNLIB
    Bytes truncated = lib([](GdsBuilder&) {});
    truncated.resize(truncated.size() - 4);
    GdsBuilder cycle;
    cycle.Begin().Struct("A").SRef("B", 0, 0).EndStruct().Struct("B").SRef("A", 0, 0).EndStruct().End();
    GdsBuilder units;
    units.Begin(0.0, 1e-9).End();
    GdsBuilder bgnlib28;
    bgnlib28.I16(0, {600}).I16(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    const Case cases[] = {
        {"type 69 skipped", lib([](GdsBuilder& g) { g.Raw(69, 2, {0, 1}); }), ""},
        {"type 70", lib([](GdsBuilder& g) { g.Raw(70, 2, {0, 1}); }), "CGDSScanner found unsupported record type 70"},
        {"XY of 12", lib([](GdsBuilder& g) { g.None(8).I16(13, {1}).I16(14, {0}).I32(16, {0, 0, 1}); }),
         "Uneven number of coord pairs!"},
        {"BGNLIB of 28", bgnlib28.b, "Incorrect size of BGNLIB record!"},
        {"length 2", shortRecord, "Incorrect record length 2"},
        // Data behind a data type 0 is stepped over; read as records it would be an ENDLIB.
        {"data type 0 with data", lib([](GdsBuilder& g) { g.Raw(50, 0, {0, 4, 4, 0}); }), ""},
        {"truncated", truncated, "is truncated"},
        {"cycle", cycle.b, "Reference cycle: structure 'A'"},
        {"zero units", units.b, "Invalid units (0, 1e-09)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Scan<CGDSScanner>> s;
        const std::string error = ErrorOf([&] { s = ScanGds(c.bytes); });
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->list.size(), 2u);
        EXPECT_TRUE(s->Find("B"));
    }
}

TEST(ScanCatalogue, SecondLibraryReplacesTheFirstInTheDocument)
{
    // The first library dies at the second BGNLIB: the document must forget its names
    // (run under ASan, a name left behind is a use after free when roots are flagged).
    GdsBuilder g;
    g.Begin().Struct("FIRST").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).SRef("LOST", 0, 0).EndStruct();
    g.Dates(1).Str(2, "LIB2").Real(3, {0.001, 1e-9});
    g.Struct("SECOND").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    auto s = ScanGds(g.b);
    ASSERT_EQ(s->list.size(), 1u);
    EXPECT_STREQ(s->list[0]->GetName(), "SECOND");
    EXPECT_TRUE(s->list[0]->IsRoot());
    EXPECT_EQ(s->doc.scanNames.NameCount(), 1u);
    EXPECT_EQ(s->doc.scanNames.RefCount("LOST"), 0u);
    // The scanner withdraws its library when it dies.
    s->scanner.reset();
    EXPECT_TRUE(s->doc.scanNames.IsEmpty());
}

TEST(ScanCatalogue, OasisCellsNamedAtTheEndAndEachRecordCountedOnce)
{
    using oastest::OasBytes;
    OasBytes o;
    // START with its unit as a real of type 0 (a whole number), as KLayout writes it.
    const char magic[] = "%SEMI-OASIS\r\n";
    o.data.assign(magic, magic + 13);
    o.U(1).Str("1.0").U(0).U(1000).U(0);
    for (int i = 0; i < 12; ++i)
        o.U(0);
    o.U(13).U(0);                                                    // CELL by number 0
    o.U(20).Raw({0x7B}).U(1).U(0).U(10).U(10).S(0).S(0);             // RECTANGLE
    o.U(20).Raw({0x7F}).U(1).U(0).U(10).U(10).S(0).S(0).U(1).U(3).U(3).U(20).U(20); // in a 5 x 5 lattice
    o.U(27).Raw({0x3B}).U(1).U(0).U(5).S(0).S(0);                    // CIRCLE
    o.U(23).Raw({0x7B}).U(1).U(0).U(10).U(5).S(1).S(1).S(0).S(0);    // TRAPEZOID
    o.U(21).Raw({0x3F}).U(1).U(0).U(0).U(2).U(10).U(10).S(50).S(0).U(4).U(1).U(5).U(5); // POLYGON, 3 positions
    o.U(19).Raw({0x5F}).Str("T").U(1).U(0).S(0).S(0).U(4).U(1).U(5).U(5); // TEXT, 3 positions
    o.U(17).Raw({0xF0}).U(1).S(0).S(0);                              // PLACEMENT of cell 1
    o.U(17).Raw({0x30}).S(5).S(5);                                   // the modal cell again
    o.U(17).Raw({0x38}).S(0).S(0).U(1).U(1).U(0).U(10).U(10);        // a 3 x 2 lattice
    o.U(17).Raw({0x3C}).S(0).S(0).U(4).U(1).U(5).U(5);               // a list of 3 positions
    o.U(18).Raw({0xC2}).U(1).Real(-90.0);                            // a negative angle
    o.U(13).U(1);                                                    // CELL by number 1
    o.U(20).Raw({0x7B}).U(2).U(0).U(1).U(1).S(0).S(0);
    o.U(3).Str("TOP").U(3).Str("CHILD");                             // the names come last
    o.End();
    auto s = ScanOas(o.data);
    ASSERT_EQ(s->list.size(), 2u);
    const CGDSScanStructure* top = s->Find("TOP");
    ASSERT_TRUE(top);
    EXPECT_EQ(s->Roots(), std::set<std::string>{"TOP"});
    // A repeated placement is one array reference, whatever its positions.
    EXPECT_EQ(top->GetSRefCount(), 3u);
    EXPECT_EQ(top->GetARefCount(), 2u);
    ASSERT_EQ(top->GetChildren().size(), 1u);
    EXPECT_EQ(top->GetChildren()[0].refs, 5u);
    // Rectangles count as boxes; trapezoids, circles and polygons as boundaries; every
    // record once; no vertices.
    const std::vector<ScanLayerCounts> c = top->GetLayerCounts();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].boxes, 2u);
    EXPECT_EQ(c[0].boundaries, 3u);
    EXPECT_EQ(c[0].texts, 1u);
    EXPECT_EQ(top->GetXYPairs(), 0u);
    ScanTotals t;
    top->GetStatistics(t, nullptr);
    EXPECT_EQ(t.boxes, 2u + 5);
    EXPECT_EQ(t.xyPairs, 0u);

    // A cell of circles or trapezoids only is not empty.
    OasBytes circles;
    circles.Header().U(14).Str("ROUND").U(27).Raw({0x3B}).U(1).U(0).U(5).S(0).S(0).End();
    EXPECT_FALSE(ScanOas(circles.data)->Find("ROUND")->IsEmpty());
    OasBytes trapezoids;
    trapezoids.Header().U(14).Str("TRAP").U(24).Raw({0x7B}).U(1).U(0).U(10).U(5).S(1).S(0).S(0).End();
    auto trap = ScanOas(trapezoids.data);
    EXPECT_FALSE(trap->Find("TRAP")->IsEmpty());
    EXPECT_EQ(trap->Find("TRAP")->GetLayerCounts().at(0).boundaries, 1u);
}

TEST(ScanCatalogue, DamagedOasisInput)
{
    using oastest::OasBytes;
    const char magic[] = "%SEMI-OASIS\r\n";
    OasBytes flag2;
    flag2.data.assign(magic, magic + 13);
    flag2.U(1).Str("1.0").Real(1000).U(2);
    OasBytes type35;
    type35.Header().U(35);
    OasBytes noEnd;
    noEnd.Header().U(14).Str("A");
    OasBytes twice;
    twice.Header().U(14).Str("A").U(14).Str("A").End();
    OasBytes unnamed;
    unnamed.Header().U(13).U(7).End();
    // A geometry record without a layer or datatype before any was given in its cell.
    auto cell = [](std::initializer_list<int> record) {
        OasBytes b;
        b.Header().U(14).Str("A").Raw(record).End();
        return b;
    };
    const std::pair<OasBytes, const char*> cases[] = {
        {flag2, "unknown table offset value 2"},
        {type35, "record type 35 is unknown"},
        {noEnd, "ends without an END record"},
        {twice, "Structure A repeated again!"},
        {unnamed, "could not find accoc.str name for refnum 7"},
        {cell({21, 0x3A, 0, 4, 1, 2, 2}), "COASReader undefined layer at line:1811\n"},
        {cell({21, 0x39, 1, 4, 1, 2, 2}), "COASReader undefined datatype at line:1815\n"},
        {cell({20, 0x62, 0, 1, 1}), "COASReader undefined layer at line:2001\n"},
        {cell({20, 0x61, 1, 1, 1}), "COASReader undefined datatype at line:2004\n"},
        {cell({22, 0x62, 0, 2}), "COASReader undefined layer at line:2098\n"},
        {cell({22, 0x61, 1, 2}), "COASReader undefined datatype at line:2101\n"},
        {cell({23, 0x62, 0, 4, 2, 2, 2}), "COASReader undefined layer at line:2215\n"},
        {cell({25, 0x61, 1, 4, 2, 2}), "COASReader undefined datatype at line:2219\n"},
        {cell({26, 0x60, 4, 2}), "COASReader undefined layer at line:2369\n"},
        {cell({26, 0x61, 1, 4, 2}), "COASReader undefined datatype at line:2372\n"},
        {cell({27, 0x20, 3}), "COASReader undefined layer at line:2754\n"},
        {cell({27, 0x21, 1, 3}), "COASReader undefined datatype at line:2757\n"},
        {cell({33, 0x02, 0, 0, 0}), "COASReader undefined layer at line:2972\n"},
        {cell({33, 0x01, 0, 1, 0}), "COASReader undefined datatype at line:2975\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        const std::string error = ErrorOf([&] { ScanOas(c.first.data); });
        EXPECT_NE(error.find(c.second), std::string::npos) << error;
    }
}

namespace {

// Root names as the read layout has them: structures no reference element names.
std::set<std::string> ReaderRoots(const std::vector<CGDSStructure*>& all)
{
    std::set<std::string> named, roots;
    for (CGDSStructure* s : all) {
        auto note = [&](const CGDSElement* e) {
            if (e->IsReference() && e->GetSName())
                named.insert(e->GetSName());
        };
        if (s->GetLayerLists())
            for (const LayerElemList* l : *s->GetLayerLists())
                for (const CGDSElement* e : l->elements)
                    note(e);
        if (s->GetReferences())
            for (const CGDSElement* e : *s->GetReferences())
                note(e);
    }
    for (CGDSStructure* s : all)
        if (!named.count(s->GetName()))
            roots.insert(s->GetName());
    return roots;
}

}  // namespace

TEST(ScanCatalogue, EveryFileTheReadersLoadScansToTheSameNamesAndRoots)
{
    std::vector<std::string> files;
    auto layout = [](const std::string& n) {
        return n.find(".gds") != std::string::npos || n.find(".oas") != std::string::npos;
    };
    testfiles::FindFiles(std::string(QVR_TESTDATA_DIR) + "/gds", layout, files);
    testfiles::FindFiles(std::string(QVR_TESTDATA_DIR) + "/oasis", layout, files);
    testfiles::FindFiles(std::string(QVR_TESTDATA_DIR) + "/gz", layout, files);
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 120u);
    LogCapture log;
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const int type = CLoader::GetFileType(path.c_str());
        CLoader loader;
        FakeLoadDocument doc(&loader);
        if (type == 0 || !loader.LoadFile(&doc, path.c_str(), type))
            continue;
        std::vector<CGDSStructure*> read;
        loader.GetStructures(path.c_str(), read, type);
        std::set<std::string> readNames;
        for (CGDSStructure* s : read)
            readNames.insert(s->GetName());

        FakeLoadDocument scanDoc;
        std::vector<CGDSScanStructure*> scanned;
        std::unique_ptr<CGDSScanner> gds;
        std::unique_ptr<COASScanner> oas;
        const std::string error = ErrorOf([&] {
            if (type == LOAD_TYPE_GDS || type == LOAD_TYPE_GDS_GZ) {
                gds.reset(new CGDSScanner());
                gds->SetDocument(&scanDoc);
                gds->SetFileType(type);
                gds->ScanFile(path.c_str());
                gds->CollectStructures(scanned);
            } else {
                oas.reset(new COASScanner());
                oas->SetDocument(&scanDoc);
                oas->SetFileType(type);
                oas->ScanFile(path.c_str());
                oas->CollectStructures(scanned);
            }
        });
        ASSERT_EQ(error, "");
        scanDoc.FlagUnreferencedStructures();
        std::set<std::string> scanNames, scanRoots;
        for (CGDSScanStructure* s : scanned) {
            scanNames.insert(s->GetName());
            if (s->IsRoot())
                scanRoots.insert(s->GetName());
        }
        EXPECT_EQ(scanNames, readNames);
        EXPECT_EQ(scanRoots, ReaderRoots(read));
        ++compared;
    }
    EXPECT_GT(compared, 110);
}
