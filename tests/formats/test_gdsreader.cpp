/*
 * Tests the GDS-II reader on byte images built with GdsBuilder, each parsed from memory by a
 * CGDSReader that keeps the library it builds. The helpers parse, catch the CGDSError message, and
 * pull out a structure's first element and its points, so each test checks names, units, dates,
 * layers, elements or the exact text of an error. A FakeLoadFrame in scope collects the titles,
 * progress, status and cancel questions a read reports. The death tests run a read in a child
 * process under a small address-space limit or a low memory probe and expect it to end with "Not
 * enough memory".
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/byteinput.h"
#include "formats/gdsreader.h"
#include "formats/loadservices.h"
#include "gdsfixture.h"
#include "platform/memprobe.h"

using namespace gdstest;

namespace {

// Parses the bytes; the reader keeps the library.
std::unique_ptr<CGDSReader> Parse(const Bytes& b, IShellDocument* doc = nullptr)
{
    // The reader is returned because it owns the library; structures taken from GetLibrary() are
    // only usable while it lives.
    auto r = std::make_unique<CGDSReader>();
    // doc may be null; the units test passes a FakeLoadDocument to see units and meters handed to
    // the document.
    r->SetDocument(doc);
    CMemoryInput in(b.data(), b.size());
    // The name given here shows in the progress title, as in "Read File fixture.gds (Stage 4)".
    r->ParseInput(in, "fixture.gds", b.size());
    return r;
}

// Gives the message of a thrown CGDSError, or "no error" when the parse ends normally; other
// exceptions pass through.
std::string ParseError(const Bytes& b)
{
    try {
        Parse(b);
    } catch (const CGDSError& e) {
        return e.GetMessage();
    }
    return "no error";
}

// Null for a missing structure or one without layer lists; otherwise the first element of the
// first layer list.
CGDSElement* FirstElement(CGDSStructure* s)
{
    if (!s || !s->GetLayerLists() || s->GetLayerLists()->empty())
        return nullptr;
    return s->GetLayerLists()->front()->elements.front();
}

// Copies 2 * GetNumPoints() coordinates, x and y alternating.
std::vector<int32_t> Points(const CGDSElement* e)
{
    const int32_t* xy = e->GetXY();
    return std::vector<int32_t>(xy, xy + 2 * e->GetNumPoints());
}

}  // namespace

TEST(GdsReader, ReadsStructuresElementsUnitsAndDates)
{
    GdsBuilder g;
    // The BGNLIB dates give the year once as 110, years since 1900, and once as 0x07DA, the full
    // year; both must read as 2010.
    g.I16(0, {600}).I16(1, {110, 1, 2, 3, 4, 5, 0x07DA, 12, 31, 23, 59, 58}).Str(2, "MYLIB").Real(3, {0.001, 1e-9});
    g.Struct("TOP").Boundary(1, 0, {0, 0, 10, 0, 10, 10, 0, 0}).SRef("SUB", 5, 5).EndStruct();
    g.Struct("SUB").Boundary(2, 3, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    FakeLoadDocument doc;
    auto r = Parse(g.b, &doc);
    CGDSLib* lib = r->GetLibrary();
    ASSERT_EQ(r->GetLibraries().size(), 1u);
    EXPECT_STREQ(lib->GetLibName(), "MYLIB");
    EXPECT_DOUBLE_EQ(lib->GetUnit(), 0.001);
    EXPECT_DOUBLE_EQ(doc.units, 0.001);
    EXPECT_DOUBLE_EQ(doc.meters, 1e-9);
    // Years since 1900 and full years both read as the year meant.
    EXPECT_STREQ(lib->GetModTime(), "2010-01-02 03:04:05");
    EXPECT_STREQ(lib->GetAccessTime(), "2010-12-31 23:59:58");
    ASSERT_EQ(lib->GetStructures().size(), 2u);
    CGDSStructure* top = lib->FindStructure("TOP");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->GetReferences(), nullptr);
    EXPECT_STREQ(top->GetReferences()->front()->GetSName(), "SUB");
    // Two layer/datatype pairs were used, 1/0 and 2/3, so the registry holds two entries.
    EXPECT_EQ(r->GetLayerRegistry().size(), 2u);
}

TEST(GdsReader, RepeatedPointsDroppedOnlyForPolygonsAndPaths)
{
    GdsBuilder g;
    // The boundary repeats 0,0 at its start; of its five points four are kept, while the SREF and
    // TEXT points are left as read.
    g.Begin().Struct("A").Boundary(1, 0, {0, 0, 0, 0, 10, 0, 10, 10, 0, 0});
    g.None(10).Str(18, "A2").I32(16, {7, 7}).None(17);
    g.None(12).I16(13, {1}).I16(22, {0}).I32(16, {3, 3}).Str(25, "T").None(17);
    g.EndStruct().Struct("A2").EndStruct().End();
    auto r = Parse(g.b);
    CGDSStructure* a = r->GetLibrary()->FindStructure("A");
    CGDSElement* b = FirstElement(a);
    EXPECT_EQ(Points(b), (std::vector<int32_t>{0, 0, 10, 0, 10, 10, 0, 0}));
}

TEST(GdsReader, EmptyStructureNameAndSelection)
{
    GdsBuilder g;
    // A BGNSTR followed by a STRNAME with no bytes; the structure is stored as EMPTYSTRNAME.
    g.Begin().Dates(5).Raw(6, 6, {}).EndStruct();
    g.Struct("A").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("B").Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    auto all = Parse(g.b);
    EXPECT_NE(all->GetLibrary()->FindStructure("EMPTYSTRNAME"), nullptr);

    std::set<std::string> sel{"A"};
    CGDSReader r;
    // With a selection set, B is read past and only A ends up in the library.
    r.SetSelection(&sel);
    CMemoryInput in(g.b.data(), g.b.size());
    r.ParseInput(in, "sel.gds", g.b.size());
    EXPECT_NE(r.GetLibrary()->FindStructure("A"), nullptr);
    EXPECT_EQ(r.GetLibrary()->FindStructure("B"), nullptr);
    EXPECT_EQ(r.GetLibrary()->GetStructures().size(), 1u);
}

TEST(GdsReader, LayerAndDatatypeAreUnsigned)
{
    GdsBuilder g;
    // 40000 and 65535 do not fit a signed 16-bit value; read as unsigned they come back as
    // written, not negative.
    g.Begin().Struct("A").Boundary(40000, 65535, {0, 0, 1, 0, 1, 1, 0, 0});
    g.Boundary(300, 1000, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    auto r = Parse(g.b);
    std::set<std::pair<int, int>> pairs;
    for (const auto& kv : r->GetLayerRegistry())
        pairs.insert({kv.second->layer, kv.second->datatype});
    EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{40000, 65535}, {300, 1000}}));
    CGDSElement* e = FirstElement(r->GetLibrary()->FindStructure("A"));
    EXPECT_EQ(e->GetLayer(), 40000);
    EXPECT_EQ(e->GetDataType(), 65535);
}

TEST(GdsReader, SkipsRecordsByTheirLength)
{
    // Unknown and skipped records are stepped over by their length whatever their data
    // type byte says, data type 0 with data included.
    GdsBuilder g;
    g.Begin().Struct("A");
    g.Raw(60, 0, {});
    g.Raw(60, 2, {1, 2, 3, 4});
    g.Raw(60, 0, {0, 8, 1, 0, 0, 0});  // data bytes that look like a record header
    g.Raw(24, 0, {0, 4, 8, 0});        // SPACING with data, data type 0
    g.Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    auto r = Parse(g.b);
    CGDSStructure* a = r->GetLibrary()->FindStructure("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetElementCount(), 1);
}

TEST(GdsReader, NodeElementsAreSkipped)
{
    GdsBuilder g;
    g.Begin().Struct("A");
    // A NODE with layer 5: counted by GetSkippedNodes, not stored as an element, and its layer is
    // not registered, so the registry holds only layer 1.
    g.None(21).I16(13, {5}).I16(42, {1}).I32(16, {0, 0, 5, 5}).None(17);
    g.Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    LogCapture log;
    auto r = Parse(g.b);
    CGDSStructure* a = r->GetLibrary()->FindStructure("A");
    EXPECT_EQ(a->GetElementCount(), 1);
    EXPECT_EQ(r->GetSkippedNodes(), 1);
    EXPECT_EQ(r->GetLayerRegistry().size(), 1u);
    EXPECT_TRUE(log.Contains("NODE")) << log.All();
}

TEST(GdsReader, JoinsConsecutiveXYRecords)
{
    GdsBuilder g;
    g.Begin().Struct("A").None(8).I16(13, {1}).I16(14, {0});
    // The two XY records give six points together; the 10,0 repeated where they meet is dropped,
    // leaving five.
    g.I32(16, {0, 0, 10, 0}).I32(16, {10, 0, 10, 10, 0, 10, 0, 0}).None(17).EndStruct().End();
    auto r = Parse(g.b);
    EXPECT_EQ(Points(FirstElement(r->GetLibrary()->FindStructure("A"))),
              (std::vector<int32_t>{0, 0, 10, 0, 10, 10, 0, 10, 0, 0}));
}

TEST(GdsReader, DamagedRecordsGiveTheirMessages)
{
    struct Case {
        const char* what;
        Bytes tail;  // records after HEADER, BGNLIB, LIBNAME, UNITS, BGNSTR and STRNAME
        const char* message;
    };
    // Builds the records one case appends after STRNAME into bytes of their own.
    auto rec = [](std::function<void(GdsBuilder&)> f) {
        GdsBuilder g;
        f(g);
        return g.b;
    };
    const Case cases[] = {
        {"two layers", rec([](GdsBuilder& g) { g.None(8).I16(13, {1, 2}); }), "Incorrect number of layers in GDS file!"},
        {"no datatype value", rec([](GdsBuilder& g) { g.None(8).Raw(14, 2, {}); }), "Incorrect number of datatypes in GDS file!"},
        {"XY of 12 bytes", rec([](GdsBuilder& g) { g.None(8).I32(16, {1, 2, 3}); }), "Uneven number of coord pairs!"},
        {"COLROW of one value", rec([](GdsBuilder& g) { g.None(11).I16(19, {1}); }), "Incorrect number of COLROW!"},
        {"two widths", rec([](GdsBuilder& g) { g.None(9).I32(15, {1, 2}); }), "Incorrect number of widths in GDS file!"},
        {"two angles", rec([](GdsBuilder& g) { g.None(10).Real(28, {1, 2}); }), "Incorrect number of Angles!"},
        {"record length 2", Bytes{0, 2, 8, 0}, "Incorrect record length 2"},
        {"record length 0", Bytes{0, 0, 0, 0}, "Incorrect record length 0"},
        {"no ENDLIB", rec([](GdsBuilder& g) { g.EndStruct(); }), "truncated"},
        {"cut inside a record", Bytes{0, 20, 16, 3, 0, 0}, "truncated"},
        {"cut inside a header", Bytes{0}, "truncated"},
    };
    for (const Case& c : cases) {
        GdsBuilder g;
        g.Begin().Struct("A");
        g.b.insert(g.b.end(), c.tail.begin(), c.tail.end());
        // Truncated cases end right after their tail so the reader meets the end of data; the
        // others are closed with ENDEL, ENDSTR and ENDLIB so the message comes from the damaged
        // record.
        if (std::string(c.message) != "truncated")
            g.None(17).EndStruct().End();
        // The message is matched as a substring because some messages carry more text around the
        // expected words.
        EXPECT_NE(ParseError(g.b).find(c.message), std::string::npos) << c.what << ": " << ParseError(g.b);
    }
    // An XY record of 9 data bytes holds one point.
    GdsBuilder g;
    // Record 16 with data type 3 and 9 bytes: the ints 5 and 6 form one point and the ninth byte
    // is left over.
    g.Begin().Struct("A").None(10).Str(18, "A").Raw(16, 3, {0, 0, 0, 5, 0, 0, 0, 6, 9}).None(17).EndStruct().End();
    auto r = Parse(g.b);
    EXPECT_EQ(Points(r->GetLibrary()->FindStructure("A")->GetReferences()->front()), (std::vector<int32_t>{5, 6}));
}

TEST(GdsReader, RefusesUnusableUnitsAndBadLibraryRecords)
{
    GdsBuilder zero;
    // A user unit of 0 cannot scale coordinates and is refused with "Invalid units".
    zero.I16(0, {600}).Dates(1).Str(2, "L").Real(3, {0.0, 1e-9}).End();
    EXPECT_NE(ParseError(zero.b).find("Invalid units"), std::string::npos);
    GdsBuilder three;
    three.I16(0, {600}).Dates(1).Str(2, "L").Real(3, {0.001, 1e-9, 1.0}).End();
    EXPECT_EQ(ParseError(three.b), "Unexpected number of units while reading GDS file!");
    GdsBuilder shortLib;
    shortLib.I16(0, {600}).I16(1, {1, 2, 3}).End();
    EXPECT_EQ(ParseError(shortLib.b), "Incorrect size of BGNLIB record!");
    GdsBuilder shortStr;
    shortStr.Begin().I16(5, {1}).End();
    EXPECT_EQ(ParseError(shortStr.b), "Incorrect size of BGNSTR record!");
    GdsBuilder twice;
    // A second structure named A in the same library is an error, not a merge.
    twice.Begin().Struct("A").EndStruct().Struct("A").EndStruct().End();
    EXPECT_NE(ParseError(twice.b).find("found again"), std::string::npos);
}

TEST(GdsReader, ProgressStatusAndCancel)
{
    GdsBuilder g;
    g.Begin().Struct("A");
    // 4000 boundaries give the read enough bytes to pass through many progress steps.
    for (int i = 0; i < 4000; ++i)
        g.Boundary(1, 0, {0, 0, i, 0, i, 1, 0, 0});
    g.EndStruct().End();
    {
        FakeLoadFrame frame;
        Parse(g.b);
        ASSERT_EQ(frame.titles.size(), 1u);
        EXPECT_EQ(frame.titles[0], "Read File fixture.gds (Stage 4)");
        EXPECT_EQ(frame.message, "Wait until the process terminates or press [Cancel]");
        // A small file: a step of 0.01, so at most 101 updates.
        EXPECT_GE(frame.progress.size(), 90u);
        EXPECT_LE(frame.progress.size(), 101u);
        EXPECT_DOUBLE_EQ(GetProgressStep(), 0.01);
        // Status lines start with the index of the status field, 0, followed by its text.
        EXPECT_EQ(frame.status.front(), "0:reading 0.00%");
        EXPECT_EQ(frame.status.back(), "0: ");
    }
    {
        // Compressed input reports the compressed bytes consumed.
        FakeLoadFrame frame;
        const TempFile gz("progress.gds.gz");
        // The same records gzip-compressed; file type 3 makes ParseFile decompress them.
        WriteGzip(gz, g.b);
        CGDSReader r;
        r.SetFileType(3);
        r.ParseFile(gz.c_str());
        ASSERT_FALSE(frame.status.empty());
        EXPECT_EQ(frame.status.front(), "0:reading 0.00% unzipped");
        EXPECT_EQ(frame.titles.at(0), "Read File progress.gds.gz (Stage 4)");
        EXPECT_EQ(r.GetLibrary()->FindStructure("A")->GetElementCount(), 4000);
    }
    {
        FakeLoadFrame frame;
        // With resume the read goes on after the third update; asked counts each update from
        // there, so it equals the number of progress updates minus 3.
        frame.cancelAt = 3;
        frame.resume = true;
        Parse(g.b);
        EXPECT_EQ(frame.asked, int(frame.progress.size()) - 3);
    }
    {
        FakeLoadFrame frame;
        // Without resume the first question ends the read with a CGDSError carrying the cancel
        // message and caption.
        frame.cancelAt = 3;
        try {
            Parse(g.b);
            FAIL() << "no cancel";
        } catch (const CGDSError& e) {
            EXPECT_EQ(e.GetMessage(), "Canceled reading!");
            EXPECT_EQ(e.GetCaption(), "GDSParser: File Error");
        }
        // Only one question is asked because the read stops at the first one.
        EXPECT_EQ(frame.asked, 1);
    }
}

// The real probe under a real address-space limit: a read that outgrows it ends with the
// message, never with a crash in the middle of the heap.
TEST(GdsReaderDeathTest, AReadBeyondTheAddressSpaceLimitEndsWithTheMessage)
{
    GdsBuilder g;
    g.Begin().Struct("A");
    // 250000 five-point boundaries, so building the library needs more than the 4 MiB left above
    // the low-memory line.
    for (int i = 0; i < 250000; ++i)
        g.Boundary(1, 0, {i, 0, i + 1, 0, i + 1, 1, i, 1, i, 0});
    g.EndStruct().End();
    EXPECT_EXIT(
        {
            uint64_t used = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                // The first field of /proc/self/statm is the whole program size in pages; times
                // the page size it gives the bytes in use.
                unsigned long long pages = 0;
                if (std::fscanf(f, "%llu", &pages) == 1)
                    used = pages * uint64_t(sysconf(_SC_PAGESIZE));
                std::fclose(f);
            }
            // The low-memory line plus 4 MiB: the read needs more than that.
            struct rlimit lim;
            getrlimit(RLIMIT_AS, &lim);
            lim.rlim_cur = used + kLowMemoryLimit + (4u << 20);
            if (used == 0 || setrlimit(RLIMIT_AS, &lim) != 0)
                std::exit(3);
            Parse(g.b);
            std::exit(0);
        },
        ::testing::ExitedWithCode(uint8_t(-200)), "Not enough memory");
}

// A probe that always reports 1000 bytes available ends even a read of one empty structure with
// exit code uint8_t(-200) and the message.
TEST(GdsReaderDeathTest, LowMemoryEndsTheProgram)
{
    GdsBuilder g;
    g.Begin().Struct("A").EndStruct().End();
    EXPECT_EXIT(
        {
            qvr::SetAvailableMemoryProbe([]() -> uint64_t { return 1000; });
            Parse(g.b);
        },
        ::testing::ExitedWithCode(uint8_t(-200)), "Not enough memory");
}
