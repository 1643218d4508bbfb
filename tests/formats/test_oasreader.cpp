// The OASIS reader on hand-made files: the standard's behaviour where files rely on it
// (compressed blocks, names defined late, modal cell and text, any angle, circles,
// extensions per end, units) and the refusal of damaged or absurd input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <zlib.h>

#include "database/gdserror.h"
#include "database/support_fakeshelldoc.h"
#include "oastestutil.h"

using namespace oastest;

namespace {

enum { CELLNAME = 3, TEXTSTRING = 5, CELL_REF = 13, CELL = 14, XYRELATIVE = 16, PLACEMENT = 17, PLACEMENT_MA = 18,
       TEXT = 19, RECTANGLE = 20, POLYGON = 21, PATH = 22, CIRCLE = 27, CBLOCK = 34 };

std::string ErrorOf(const std::vector<uint8_t>& bytes)
{
    try {
        ReadBytes(bytes);
    } catch (const COASError& e) {
        return e.GetMessage();
    } catch (const CGDSError& e) {
        return e.GetMessage();
    }
    return "";
}

std::vector<std::string> Cell(const COASReader& r, const char* name)
{
    CGDSStructure* s = r.GetLibrary() ? r.GetLibrary()->FindStructure(name) : nullptr;
    return s ? ListStructure(s) : std::vector<std::string>{"missing"};
}

// A 10 x 20 rectangle on layer 1/2 at (x, y).
OasBytes& Rect(OasBytes& b, int64_t x, int64_t y)
{
    return b.U(RECTANGLE).Raw({0x7B}).U(1).U(2).U(10).U(20).S(x).S(y);
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw)
{
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(raw.size() + 64);
    zs.next_in = const_cast<uint8_t*>(raw.data());
    zs.avail_in = uInt(raw.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace

TEST(OasReader, RecordsInsideCompressedBlocksAreRead)
{
    OasBytes inner;
    inner.U(CELL).Str("TOP");
    Rect(inner, 5, 6);
    const std::vector<uint8_t> packed = Deflate(inner.data);
    OasBytes b;
    b.Header().U(CBLOCK).U(0).U(inner.data.size()).U(packed.size()).Append(packed).End();
    std::unique_ptr<COASReader> r = ReadBytes(b.data);
    EXPECT_EQ(Cell(*r, "TOP"), (std::vector<std::string>{"boundary 1 2 5 6 15 6 15 26 5 26 5 6"}));

    // A wrong inflated size or damaged data is an error, not a silent loss.
    OasBytes wrong;
    wrong.Header().U(CBLOCK).U(0).U(inner.data.size() + 1).U(packed.size()).Append(packed).End();
    EXPECT_NE(ErrorOf(wrong.data).find("CBLOCK"), std::string::npos);
    std::vector<uint8_t> damaged = packed;
    damaged[damaged.size() / 2] ^= 0xFF;
    OasBytes bad;
    bad.Header().U(CBLOCK).U(0).U(inner.data.size()).U(damaged.size()).Append(damaged).End();
    EXPECT_NE(ErrorOf(bad.data), "");
    OasBytes method;
    method.Header().U(CBLOCK).U(1).U(inner.data.size()).U(packed.size()).Append(packed).End();
    EXPECT_NE(ErrorOf(method.data), "");
}

// Blocks after the one being parsed are read and inflated ahead: what they hold, the
// CELL records between them and any error must still come in file order.
TEST(OasReader, BlocksReadAheadKeepFileOrder)
{
    // Cells 0-11, each a CELL record and one or two blocks of rectangles; every fourth
    // cell by reference number, one after a record that is not read ahead.
    OasBytes packedFile, plainFile;
    packedFile.Header();
    plainFile.Header();
    for (int k = 0; k < 12; ++k) {
        OasBytes cell;
        if (k % 4 == 1)
            cell.U(CELL_REF).U(uint64_t(k));
        else
            cell.U(CELL).Str("C" + std::to_string(k));
        if (k == 6)
            cell.U(XYRELATIVE);
        cell.Raw({0});  // padding
        packedFile.Append(cell.data);
        plainFile.Append(cell.data);
        for (int part = 0; part < (k % 3 == 0 ? 2 : 1); ++part) {
            OasBytes inner;
            for (int i = 0; i <= k; ++i)
                Rect(inner, 100 * k + i, part);
            const std::vector<uint8_t> packed = Deflate(inner.data);
            packedFile.U(CBLOCK).U(0).U(inner.data.size()).U(packed.size()).Append(packed);
            plainFile.Append(inner.data);
        }
    }
    for (int k = 1; k < 12; k += 4) {
        packedFile.U(CELLNAME + 1).Str("C" + std::to_string(k)).U(uint64_t(k));
        plainFile.U(CELLNAME + 1).Str("C" + std::to_string(k)).U(uint64_t(k));
    }
    packedFile.End();
    plainFile.End();
    const std::vector<std::string> expected = ListAll(*ReadBytes(plainFile.data));
    // 12 cells; cell k holds k + 1 rectangles per block, cells 0, 3, 6 and 9 two blocks.
    ASSERT_EQ(expected.size(), size_t(12 + 78 + (1 + 4 + 7 + 10)));
    EXPECT_EQ(ListAll(*ReadBytes(packedFile.data)), expected);

    // Errors: a record error in an early block wins over damage in a later one; damage
    // after good blocks is reported; a file cut inside a block read ahead ends as one
    // cut anywhere else.
    auto block = [](OasBytes& b, const OasBytes& inner, int method = 0) {
        const std::vector<uint8_t> packed = Deflate(inner.data);
        b.U(CBLOCK).U(uint64_t(method)).U(inner.data.size()).U(packed.size()).Append(packed);
    };
    OasBytes good, unknown;
    Rect(good, 1, 2);
    unknown.U(99);
    OasBytes order;
    order.Header().U(CELL).Str("A");
    block(order, good);
    block(order, unknown);
    block(order, good, 1);
    order.End();
    EXPECT_EQ(ErrorOf(order.data), "record type 99 is unknown");
    OasBytes late;
    late.Header().U(CELL).Str("A");
    for (int i = 0; i < 6; ++i)
        block(late, good);
    OasBytes wrongSize = late;
    const std::vector<uint8_t> packed = Deflate(good.data);
    wrongSize.U(CBLOCK).U(0).U(good.data.size() + 3).U(packed.size()).Append(packed).End();
    EXPECT_NE(ErrorOf(wrongSize.data).find("CBLOCK data is damaged"), std::string::npos);
    OasBytes cut = late;
    cut.U(CBLOCK).U(0).U(good.data.size()).U(packed.size()).Append(packed);
    cut.data.resize(cut.data.size() - 2);
    EXPECT_EQ(ErrorOf(cut.data), "Unexpected end of file");
}

TEST(OasReader, NamesDefinedAfterTheirUseAreResolved)
{
    // Cells, placements and texts by reference number; the tables come at the end.
    OasBytes b;
    b.Header();
    b.U(CELL_REF).U(1);
    Rect(b, 0, 0);
    b.U(CELL_REF).U(0);
    b.U(PLACEMENT).Raw({0xF0}).U(1).S(100).S(200);  // C N X Y: cell 1
    b.U(TEXT).Raw({0x7B}).U(0).U(7).U(8).S(1).S(2);  // C N X Y T L: string 0
    b.U(CELLNAME).Str("TOP").U(CELLNAME).Str("CHILD");
    b.U(TEXTSTRING).Str("").U(TEXTSTRING).Str("LABEL");
    b.End();
    std::unique_ptr<COASReader> r = ReadBytes(b.data);
    EXPECT_EQ(Cell(*r, "CHILD"), (std::vector<std::string>{"boundary 1 2 0 0 10 0 10 20 0 20 0 0"}));
    EXPECT_EQ(Cell(*r, "TOP"), (std::vector<std::string>{"text 7 8 1 2 ", "sref CHILD 0 1 0 100 200"}));

    // The empty TEXTSTRING takes number 0, so "LABEL" is number 1.
    OasBytes t;
    t.Header().U(CELL).Str("TOP").U(TEXT).Raw({0x7B}).U(1).U(7).U(8).S(1).S(2);
    t.U(TEXTSTRING).Str("").U(TEXTSTRING).Str("LABEL").End();
    EXPECT_EQ(Cell(*ReadBytes(t.data), "TOP"), (std::vector<std::string>{"text 7 8 1 2 LABEL"}));

    // Numbers that no table defines are errors once the file is read.
    OasBytes cell;
    cell.Header().U(CELL_REF).U(5).End();
    EXPECT_NE(ErrorOf(cell.data).find("refnum 5"), std::string::npos);
    OasBytes place;
    place.Header().U(CELL).Str("TOP").U(PLACEMENT).Raw({0xC0}).U(3).End();
    EXPECT_NE(ErrorOf(place.data).find("could not find ref 3"), std::string::npos);
    OasBytes text;
    text.Header().U(CELL).Str("TOP").U(TEXT).Raw({0x63}).U(2).U(1).U(1).End();
    EXPECT_NE(ErrorOf(text.data).find("could not find ref 2"), std::string::npos);
}

TEST(OasReader, CellNameUsedTwiceGivesTheLaterCellANameOfItsOwn)
{
    OasBytes b;
    b.Header().U(CELLNAME).Str("A").U(CELLNAME).Str("A").U(CELLNAME).Str("TOP");
    b.U(CELL_REF).U(0);
    Rect(b, 0, 0);
    b.U(CELL_REF).U(1);
    Rect(b, 50, 0);
    b.U(CELL_REF).U(2).U(PLACEMENT).Raw({0xC0}).U(1).End();
    std::unique_ptr<COASReader> r = ReadBytes(b.data);
    EXPECT_EQ(Cell(*r, "A"), (std::vector<std::string>{"boundary 1 2 0 0 10 0 10 20 0 20 0 0"}));
    EXPECT_EQ(Cell(*r, "A$1"), (std::vector<std::string>{"boundary 1 2 50 0 60 0 60 20 50 20 50 0"}));
    EXPECT_EQ(Cell(*r, "TOP"), (std::vector<std::string>{"sref A$1 0 1 0 0 0"}));
    // Cell 1 placed before it is read (by its name then) and after: the later placement
    // names the cell by its new name, not by the one the reader kept from before.
    OasBytes early;
    early.Header().U(CELLNAME).Str("A").U(CELLNAME).Str("A").U(CELLNAME).Str("TOP").U(CELLNAME).Str("LATER");
    early.U(CELL_REF).U(0);
    Rect(early, 0, 0);
    early.U(CELL_REF).U(2).U(PLACEMENT).Raw({0xC0}).U(1);
    early.U(CELL_REF).U(1);
    Rect(early, 50, 0);
    early.U(CELL_REF).U(3).U(PLACEMENT).Raw({0xC0}).U(1).U(PLACEMENT).Raw({0xC0}).U(0).End();
    EXPECT_EQ(Cell(*ReadBytes(early.data), "LATER"), (std::vector<std::string>{"sref A$1 0 1 0 0 0", "sref A 0 1 0 0 0"}));
    // Two cells named by string are one name twice: refused.
    OasBytes s;
    s.Header().U(CELL).Str("A").U(CELL).Str("A").End();
    EXPECT_NE(ErrorOf(s.data).find("found again"), std::string::npos);
}

TEST(OasReader, PlacementCellAndTextStringAreModalWithinACell)
{
    OasBytes b;
    b.Header().U(CELL).Str("TOP");
    b.U(PLACEMENT).Raw({0xB0}).Str("A").S(10).S(0);  // C X Y, cell by name
    b.U(PLACEMENT).Raw({0x30}).S(20).S(0);           // no C: the same cell
    b.U(TEXT).Raw({0x5B}).Str("T1").U(1).U(0).S(0).S(5);
    b.U(TEXT).Raw({0x10}).S(7);  // no C, L, T: the same string, layer and type
    b.End();
    EXPECT_EQ(Cell(*ReadBytes(b.data), "TOP"),
              (std::vector<std::string>{"text 1 0 0 5 T1", "text 1 0 7 5 T1", "sref A 0 1 0 10 0", "sref A 0 1 0 20 0"}));

    // A CELL resets them: using them undefined is an error.
    OasBytes p;
    p.Header().U(CELL).Str("A").U(PLACEMENT).Raw({0xB0}).Str("B").S(0).S(0).U(CELL).Str("C");
    p.U(PLACEMENT).Raw({0x30}).S(0).S(0).End();
    EXPECT_NE(ErrorOf(p.data).find("placement-cell"), std::string::npos);
    OasBytes t;
    t.Header().U(CELL).Str("A").U(TEXT).Raw({0x1B}).U(1).U(0).S(0).S(0).End();
    EXPECT_NE(ErrorOf(t.data).find("text-string"), std::string::npos);
}

TEST(OasReader, PlacementAnglesAndMagnifications)
{
    struct Case {
        double angle, mag;
        const char* expected;  // element, or the start of the error
    };
    const Case cases[] = {
        {-90.0, 1.0, "sref A 0 1 270 0 0"},
        {450.0, 0.5, "sref A 0 0.5 90 0 0"},
        {30.0, 2.0, "sref A 0 2 30 0 0"},
        {-720.0, 1.0, "sref A 0 1 0 0 0"},
        {90.0, 0.0, "bad magnif. value:"},
        {90.0, -2.0, "bad magnif. value:"},
        {NAN, 1.0, "bad angle"},
        {0.0, INFINITY, "bad magnif. value NaN or Inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        OasBytes b;
        b.Header().U(CELL).Str("TOP").U(PLACEMENT_MA).Raw({0x86}).Str("A").Real(c.mag).Real(c.angle).End();
        const std::string error = ErrorOf(b.data);
        if (std::string(c.expected).rfind("sref", 0) == 0) {
            ASSERT_EQ(error, "");
            EXPECT_EQ(Cell(*ReadBytes(b.data), "TOP"), (std::vector<std::string>{c.expected}));
        } else {
            EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        }
    }
    // Record 17: quadrant and flip.
    OasBytes q;
    q.Header().U(CELL).Str("TOP").U(PLACEMENT).Raw({0x87}).Str("A").End();
    EXPECT_EQ(Cell(*ReadBytes(q.data), "TOP"), (std::vector<std::string>{"sref A 1 1 270 0 0"}));
}

TEST(OasReader, CircleIsAPolygonCentredOnItsPosition)
{
    for (int radius : {1, 5, 100, 100000}) {
        SCOPED_TRACE(radius);
        OasBytes b;
        b.Header().U(CELL).Str("TOP").U(CIRCLE).Raw({0x3B}).U(1).U(2).U(radius).S(1000).S(-500).End();
        std::unique_ptr<COASReader> r = ReadBytes(b.data);
        CGDSStructure* s = r->GetLibrary()->FindStructure("TOP");
        ASSERT_TRUE(s && s->GetLayerLists() && s->GetLayerLists()->size() == 1);
        const CGDSElement* e = s->GetLayerLists()->front()->elements.at(0);
        ASSERT_EQ(e->GetKind(), ELEM_BOUNDARY);
        EXPECT_TRUE(e->IsCircleForm());   // kept as its box: the outline is regenerated
        EXPECT_EQ(e->BoxXMin(), 1000 - radius);
        EXPECT_EQ(e->BoxXMax(), 1000 + radius);
        EXPECT_EQ(e->BoxYMin(), -500 - radius);
        EXPECT_EQ(e->BoxYMax(), -500 + radius);
        const int n = e->GetNumPoints();
        EXPECT_GE(n, 9);
        EXPECT_LE(n, 1025);
        std::vector<int32_t> xy(size_t(n) * 2);
        e->DecodeXY(xy.data());
        EXPECT_EQ(xy[0], xy[2 * n - 2]);
        EXPECT_EQ(xy[1], xy[2 * n - 1]);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(std::hypot(xy[2 * i] - 1000.0, xy[2 * i + 1] + 500.0), radius, 1.0);
        // The chord between neighbours stays within one unit of the circle where the
        // vertex count allows it.
        if (n < 1025) {
            const double sagitta = radius * (1 - std::cos(M_PI / (n - 1)));
            EXPECT_LT(sagitta, 1.0);
        }
    }
}

TEST(OasReader, EveryCopyOfARepeatedCircleKeepsOnlyItsBox)
{
    // Repetition type 1: 3 x 2 positions, spaces 1000 and 500.
    OasBytes b;
    b.Header().U(CELL).Str("TOP").U(CIRCLE).Raw({0x3F}).U(1).U(2).U(40).S(0).S(0).U(1).U(1).U(0).U(1000).U(500).End();
    std::unique_ptr<COASReader> r = ReadBytes(b.data);
    CGDSStructure* s = r->GetLibrary()->FindStructure("TOP");
    ASSERT_TRUE(s && s->GetLayerLists() && s->GetLayerLists()->size() == 1);
    const auto& elements = s->GetLayerLists()->front()->elements;
    ASSERT_EQ(elements.size(), 6u);
    std::vector<int32_t> first(size_t(elements[0]->GetNumPoints()) * 2);
    ASSERT_TRUE(elements[0]->DecodeXY(first.data()));
    for (const CGDSElement* e : elements) {
        EXPECT_TRUE(e->IsCircleForm());
        ASSERT_EQ(e->GetNumPoints(), int(first.size() / 2));
        std::vector<int32_t> xy(first.size());
        ASSERT_TRUE(e->DecodeXY(xy.data()));
        const int32_t dx = e->BoxXMin() + 40, dy = e->BoxYMin() + 40;
        for (size_t i = 0; i < xy.size(); i += 2) {
            EXPECT_EQ(xy[i] - dx, first[i]);
            EXPECT_EQ(xy[i + 1] - dy, first[i + 1]);
        }
    }
}

TEST(OasReader, PathExtensionsAreModalPerEnd)
{
    OasBytes b;
    b.Header().U(CELL).Str("TOP");
    // Half-width 5, start flush, end explicit 7; point list type 0: +100 along x.
    b.U(PATH).Raw({0xFB}).U(1).U(2).U(5).U(0x07).S(7).U(0).U(1).U(100 << 1).S(0).S(0);
    // No E: both ends keep their extensions.
    b.U(PATH).Raw({0x08}).S(50);
    // Both half-width, then both flush.
    b.U(PATH).Raw({0x88}).U(0x0A).S(100);
    b.U(PATH).Raw({0x88}).U(0x05).S(150);
    b.End();
    EXPECT_EQ(Cell(*ReadBytes(b.data), "TOP"),
              (std::vector<std::string>{"path 1 2 4 10 0 7 0 0 100 0", "path 1 2 4 10 0 7 0 50 100 50",
                                        "path 1 2 2 10 0 0 0 100 100 100", "path 1 2 0 10 0 0 0 150 100 150"}));
    // An undefined half-width is an error, not a width.
    OasBytes u;
    u.Header().U(CELL).Str("TOP").U(PATH).Raw({0x3B}).U(1).U(2).U(0).U(1).U(20).S(0).S(0).End();
    EXPECT_NE(ErrorOf(u.data).find("path-halfwidth"), std::string::npos);
}

TEST(OasReader, StartUnitSetsTheLibraryAndDocumentUnits)
{
    OasBytes b;
    b.Header(2000.0).U(CELL).Str("TOP");
    Rect(b, 0, 0).End();
    FakeShellDocument doc;
    COASReader r;
    r.SetDocument(&doc);
    COASMemStream in(b.data.data(), b.data.size());
    r.ParseInput(in, "t.oas", b.data.size());
    ASSERT_TRUE(r.GetLibrary());
    EXPECT_DOUBLE_EQ(r.GetLibrary()->GetUnit(), 1.0 / 2000.0);
    EXPECT_DOUBLE_EQ(r.GetLibrary()->GetMetersPerUnit(), 1e-6 / 2000.0);
    EXPECT_DOUBLE_EQ(doc.userUnits, 1.0 / 2000.0);
    EXPECT_DOUBLE_EQ(doc.meters, 1e-6 / 2000.0);
    OasBytes zero;
    zero.Header(0.0).End();
    EXPECT_NE(ErrorOf(zero.data).find("Invalid unit"), std::string::npos);
}

TEST(OasReader, LatticePlacementsBecomeArraysSplitToSixteenBitCounts)
{
    OasBytes b;
    b.Header().U(CELL).Str("TOP");
    // Repetition type 1: 40000 x 3 positions, spaces 10 and 20.
    b.U(PLACEMENT).Raw({0xB8}).Str("A").S(5).S(5).U(1).U(40000 - 2).U(1).U(10).U(20);
    // Type 4: explicit x spaces become single references.
    b.U(PLACEMENT).Raw({0x38}).S(0).S(100).U(4).U(1).U(10).U(20);
    b.End();
    EXPECT_EQ(Cell(*ReadBytes(b.data), "TOP"),
              (std::vector<std::string>{"aref A 0 1 0 32767 3 5 5 327675 5 5 65", "aref A 0 1 0 7233 3 327675 5 400005 5 327675 65",
                                        "sref A 0 1 0 0 100", "sref A 0 1 0 10 100", "sref A 0 1 0 30 100"}));
}

TEST(OasReader, ArbitraryRepetitionKeepsACopyPerPositionEvenWhereTheyCoincide)
{
    // Type 10, dimension 1: three positions, here all on one spot (zero g-deltas, as one
    // writer stores coincident texts). Each position is a copy; none is merged away.
    OasBytes b;
    b.Header().U(CELL).Str("TOP");
    b.U(TEXT).Raw({0x77}).U(0).U(1).U(0).S(100001).U(10).U(1).Raw({0x02, 0x02});  // C N X R T L
    b.U(PLACEMENT).Raw({0x8C}).Str("A").U(10).U(1).Raw({0x02, 0x02});             // C R, 180 degrees
    b.U(TEXTSTRING).Str("").End();
    EXPECT_EQ(Cell(*ReadBytes(b.data), "TOP"),
              (std::vector<std::string>{"text 1 0 100001 0 ", "text 1 0 100001 0 ", "text 1 0 100001 0 ",
                                        "sref A 0 1 180 0 0", "sref A 0 1 180 0 0", "sref A 0 1 180 0 0"}));
}

TEST(OasReader, NameTablesKeepToOneNumberingAndOneNameANumber)
{
    struct Case {
        std::function<void(OasBytes&)> records;
        const char* error;
    };
    const Case cases[] = {
        {[](OasBytes& b) { b.U(CELLNAME).Str("A").U(CELLNAME + 1).Str("B").U(7); },
         "while parsing rec.type 4, already encountered rec.type 3"},
        {[](OasBytes& b) { b.U(CELLNAME + 1).Str("B").U(7).U(CELLNAME).Str("A"); },
         "while parsing rec.type 3, already encountered rec.type 4"},
        {[](OasBytes& b) { b.U(TEXTSTRING + 1).Str("B").U(7).U(TEXTSTRING).Str("A"); },
         "while parsing rec.type 5, already encountered rec.type 6"},
        {[](OasBytes& b) { b.U(CELLNAME + 1).Str("A").U(2).U(CELLNAME + 1).Str("B").U(2); },
         "reference_number 2 already occured"},
        {[](OasBytes& b) { b.U(TEXTSTRING + 1).Str("A").U(9).U(TEXTSTRING + 1).Str("B").U(9); },
         "reference_number 9 already occured"},
    };
    for (const Case& c : cases) {
        OasBytes b;
        b.Header();
        c.records(b);
        b.End();
        EXPECT_EQ(ErrorOf(b.data), c.error);
    }
}

TEST(OasReader, AbsurdCountsAndUndefinedModalsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        const char* error;
    };
    auto body = [](const std::function<void(OasBytes&)>& f) {
        OasBytes b;
        b.Header().U(CELL).Str("TOP");
        f(b);
        b.End();
        return b.data;
    };
    const Case cases[] = {
        {"huge lattice",
         body([](OasBytes& b) { b.U(RECTANGLE).Raw({0x7F}).U(1).U(2).U(10).U(20).S(0).S(0).U(1).U(1u << 30).U(1u << 30).U(1).U(1); }),
         "repetition of"},
        {"dimension past 32 bits",
         body([](OasBytes& b) { b.U(RECTANGLE).Raw({0x7F}).U(1).U(2).U(10).U(20).S(0).S(0).U(2).U(uint64_t(1) << 56).U(1); }),
         "repetition dimension"},
        {"list longer than the file",
         body([](OasBytes& b) { b.U(RECTANGLE).Raw({0x7F}).U(1).U(2).U(10).U(20).S(0).S(0).U(4).U(1000000); }),
         "repetition of"},
        {"point list longer than the file",
         body([](OasBytes& b) { b.U(POLYGON).Raw({0x23}).U(1).U(2).U(4).U(1000000); }), "point list count"},
        {"reuse without a repetition", body([](OasBytes& b) { b.U(RECTANGLE).Raw({0x7F}).U(1).U(2).U(10).U(20).S(0).S(0).U(0); }),
         "rpt type 0"},
        {"undefined width", body([](OasBytes& b) { b.U(RECTANGLE).Raw({0x03}).U(1).U(2); }), "COASReader undefined geometry-w"},
        {"undefined textlayer", body([](OasBytes& b) { b.U(TEXT).Raw({0x42}).Str("X").U(0); }), "COASReader undefined layer"},
        {"undefined texttype", body([](OasBytes& b) { b.U(TEXT).Raw({0x41}).Str("X").U(0); }), "COASReader undefined datatype"},
        {"undefined layer", body([](OasBytes& b) { b.U(RECTANGLE).Raw({0x62}).U(2).U(1).U(1); }), "COASReader undefined layer"},
        {"coordinate past 32 bits", body([](OasBytes& b) { Rect(b, int64_t(1) << 40, 0); }), "coordinate out of range"},
        {"relative overflow", body([](OasBytes& b) {
             b.U(XYRELATIVE);
             Rect(b, INT64_MAX / 2, 0);
             Rect(b, INT64_MAX / 2, 0);
             Rect(b, INT64_MAX / 2, 0);
         }), "coordinate out of range"},
        {"unknown record", body([](OasBytes& b) { b.U(35); }), "record type 35 is unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(ErrorOf(c.body).find(c.error), std::string::npos) << ErrorOf(c.body);
    }
}

TEST(OasReader, TruncatedAndEmptyFilesAreErrors)
{
    OasBytes b;
    b.Header().U(CELL).Str("TOP");
    Rect(b, 0, 0);
    // No END record: an error rather than a layout without a library.
    EXPECT_NE(ErrorOf(b.data).find("ends without an END record"), std::string::npos);
    EXPECT_EQ(ErrorOf({}), "Unexpected end of OASIS-file!");
    std::vector<uint8_t> magic(b.data.begin(), b.data.begin() + 13);
    magic[3] = 'X';
    EXPECT_EQ(ErrorOf(magic), "Invalid start of OASIS-file!");
    b.End();
    for (size_t cut = 13; cut < b.data.size(); ++cut)
        EXPECT_NE(ErrorOf(std::vector<uint8_t>(b.data.begin(), b.data.begin() + cut)), "") << cut;
    EXPECT_EQ(ErrorOf(b.data), "");
}
