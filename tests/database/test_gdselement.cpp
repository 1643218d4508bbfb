#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/layoutheap.h"

#include <gtest/gtest.h>

#include "database/modelbuilder.h"

#include <climits>
#include <string>
#include <vector>

namespace {

// An element from the layout heap, cleared and returned at the end of the test.
class Elem {
public:
    explicit Elem(int recordType)
    {
        m_e = CGDSElement::Create(recordType);
    }
    ~Elem()
    {
        CGDSElement::Destroy(m_e);
    }
    CGDSElement* operator->() { return m_e; }
    CGDSElement& operator*() { return *m_e; }

    void Points(std::vector<int32_t> xy) { m_e->SetAllXY(xy.data(), int(xy.size() / 2)); }

private:
    CGDSElement* m_e;
};

struct ExpectedBox {
    int32_t x0, y0, x1, y1;
};

struct BoxCase {
    const char* name;
    int record;
    std::vector<int32_t> xy;
    int width;
    int pathtype;
    int bgnextn, endextn;
    ExpectedBox expect;
};

TEST(ElementBox, Table)
{
    const BoxCase cases[] = {
        {"one-vertex path", GDS_REC_PATH, {5, 5}, 10, 0, 0, 0, {5, 5, 6, 6}},
        {"horizontal flush", GDS_REC_PATH, {0, 0, 100, 0}, 10, 0, 0, 0, {0, -5, 100, 5}},
        {"horizontal half-width ends", GDS_REC_PATH, {0, 0, 100, 0}, 10, 2, 0, 0, {-5, -5, 105, 5}},
        {"horizontal round ends", GDS_REC_PATH, {0, 0, 100, 0}, 10, 1, 0, 0, {-5, -5, 105, 5}},
        {"leftward half-width ends", GDS_REC_PATH, {100, 0, 0, 0}, 10, 2, 0, 0, {-5, -5, 105, 5}},
        {"explicit extensions", GDS_REC_PATH, {0, 0, 100, 0}, 10, 4, 7, 3, {-7, -5, 103, 5}},
        {"vertical half-width ends", GDS_REC_PATH, {0, 0, 0, 100}, 10, 2, 0, 0, {-5, -5, 5, 105}},
        {"downward explicit extensions", GDS_REC_PATH, {0, 100, 0, 0}, 10, 4, 7, 3, {-5, -3, 5, 107}},
        {"extensions into the wire", GDS_REC_PATH, {0, 0, 100, 0}, 10, 4, -20, -30, {0, -5, 100, 5}},
        // The middle segment of a U lies outside the box of its two end segments.
        {"U shape", GDS_REC_PATH, {0, 0, 0, 100, 100, 100, 100, 0}, 20, 0, 0, 0, {-10, 0, 110, 110}},
        {"U shape, odd width", GDS_REC_PATH, {0, 0, 0, 100, 100, 100, 100, 0}, 21, 2, 0, 0, {-10, -10, 110, 110}},
        // Diagonal ends are widened across the segment (h / sqrt 2 = 7.07 each way).
        {"diagonal flush", GDS_REC_PATH, {0, 0, 100, 100}, 20, 0, 0, 0, {-8, -8, 108, 108}},
        {"diagonal half-width ends", GDS_REC_PATH, {0, 0, 100, 100}, 20, 2, 0, 0, {-15, -15, 115, 115}},
        {"last segment diagonal", GDS_REC_PATH, {0, 0, 100, 0, 200, 100}, 20, 0, 0, 0, {0, -10, 208, 108}},
        {"zero-length two vertices", GDS_REC_PATH, {5, 5, 5, 5}, 10, 0, 0, 0, {5, 0, 6, 10}},
        {"zero-width path on a line", GDS_REC_PATH, {0, 0, 100, 0}, 0, 0, 0, 0, {0, 0, 100, 0}},
        {"text", GDS_REC_TEXT, {10, 10}, 0, 0, 0, 0, {7, 7, 13, 13}},
        {"boundary", GDS_REC_BOUNDARY, {0, 0, 0, 50, 80, 50, 80, 0, 0, 0}, 0, 0, 0, 0, {0, 0, 80, 50}},
        {"near the int32 limits", GDS_REC_PATH, {INT_MAX - 1, 0, INT_MAX - 1, 10}, 100, 2, 0, 0, {INT_MAX - 51, -50, INT_MAX, 60}},
    };
    for (const BoxCase& c : cases) {
        Elem e(c.record);
        e->SetWidth(c.width);
        e->SetPathType(c.pathtype);
        e->SetBgnExtn(c.bgnextn);
        e->SetEndExtn(c.endextn);
        e.Points(c.xy);
        for (bool compressed : {false, true}) {
            if (compressed)
                e->CompressXY();
            e->CalcBBox();
            EXPECT_TRUE(e->IsBBoxValid()) << c.name;
            EXPECT_EQ(e->BoxXMin(), c.expect.x0) << c.name << (compressed ? " compressed" : "");
            EXPECT_EQ(e->BoxYMin(), c.expect.y0) << c.name;
            EXPECT_EQ(e->BoxXMax(), c.expect.x1) << c.name;
            EXPECT_EQ(e->BoxYMax(), c.expect.y1) << c.name;
        }
    }
}

// A straight wire has the box of the same wire with a vertex in its middle (whose box is
// found the general way, segment by segment).
TEST(ElementBox, WireOfOneSegmentAsWithAMiddleVertex)
{
    const std::vector<int32_t> ends[] = {{0, 0, 100, 0}, {100, 0, 0, 0}, {0, 0, 0, 100}, {0, 100, 0, 0},
                                         {-7, 3, -7, -93}, {INT_MAX - 100, 0, INT_MAX - 2, 0}};
    const int extensions[][2] = {{0, 0}, {7, 3}, {-20, 4}, {60, -70}};
    for (const auto& xy : ends)
        for (int type : {0, 1, 2, 4})
            for (int width : {0, 10, 21})
                for (const auto& ext : extensions) {
                    const std::vector<int32_t> three = {xy[0], xy[1], xy[0] + (xy[2] - xy[0]) / 2,
                                                        xy[1] + (xy[3] - xy[1]) / 2, xy[2], xy[3]};
                    int32_t box[2][4];
                    for (int k = 0; k < 2; ++k) {
                        Elem e(GDS_REC_PATH);
                        e->SetWidth(width);
                        e->SetPathType(type);
                        e->SetBgnExtn(ext[0]);
                        e->SetEndExtn(ext[1]);
                        e.Points(k == 0 ? xy : three);
                        e->CalcBBox();
                        const int32_t b[4] = {e->BoxXMin(), e->BoxYMin(), e->BoxXMax(), e->BoxYMax()};
                        std::copy(b, b + 4, box[k]);
                    }
                    EXPECT_TRUE(std::equal(box[0], box[0] + 4, box[1]))
                        << xy[0] << "," << xy[1] << " " << xy[2] << "," << xy[3] << " type " << type << " width "
                        << width << " ext " << ext[0] << "/" << ext[1];
                }
}

TEST(ElementBox, AcuteMitredJoinIsCovered)
{
    // A sharp turn: the mitre reaches about 21 units past the vertex.
    Elem e(GDS_REC_PATH);
    e->SetWidth(10);
    e.Points({0, 0, 100, 0, 0, 50});
    e->CalcBBox();
    EXPECT_EQ(e->BoxXMax(), 122);
    // Beyond the mitre limit the join is bevelled and adds nothing past the bands.
    Elem b(GDS_REC_PATH);
    b->SetWidth(10);
    b.Points({0, 0, 100, 0, 0, 2});
    b->CalcBBox();
    EXPECT_LE(b->BoxXMax(), 101);
}

TEST(ElementBox, EmptyAndUnset)
{
    Elem e(GDS_REC_BOUNDARY);
    double x0, y0, x1, y1;
    EXPECT_FALSE(e->GetBBox(x0, y0, x1, y1));
    EXPECT_EQ(x0, 2147483647.0);
    e->CalcBBox();   // no vertices: box and flags kept
    EXPECT_FALSE(e->IsBBoxValid());
    e->OffsetBBox(-10, -10);
    EXPECT_TRUE(e->IsBoxEmpty());
    e.Points({1, 2, 3, 4});
    e->CalcBBox();
    ASSERT_TRUE(e->GetBBox(x0, y0, x1, y1));
    EXPECT_EQ(x0, 1.0);
    EXPECT_EQ(y1, 4.0);
    e->OffsetBBox(10, -10);
    EXPECT_EQ(e->BoxXMin(), 11);
    EXPECT_EQ(e->BoxYMax(), -6);
}

TEST(Element, KindsAndDefaults)
{
    struct KindCase {
        int record;
        ElemKind kind;
        bool ref;
    } cases[] = {
        {GDS_REC_BOUNDARY, ELEM_BOUNDARY, false}, {GDS_REC_BOX, ELEM_BOX, false},
        {GDS_REC_PATH, ELEM_PATH, false},         {GDS_REC_TEXT, ELEM_TEXT, false},
        {GDS_REC_SREF, ELEM_SREF, true},          {GDS_REC_AREF, ELEM_AREF, true},
    };
    for (const KindCase& c : cases) {
        Elem e(c.record);
        EXPECT_EQ(e->GetKind(), c.kind);
        EXPECT_EQ(e->IsReference(), c.ref);
        EXPECT_EQ(e->GetLayer(), -1);
        EXPECT_EQ(e->GetColumns(), c.ref ? 0 : -1);
        EXPECT_EQ(e->GetMag(), 1.0);
        EXPECT_EQ(e->GetAngle(), 0.0);
        EXPECT_EQ(e->GetRawWidth(), c.kind == ELEM_PATH ? 0.0 : 1.0);
        EXPECT_EQ(e->GetUnit(), 1.0);
        EXPECT_EQ(e->GetSName(), nullptr);
    }
}

TEST(Element, NodeIsRefused)
{
    CGDSElement* e = static_cast<CGDSElement*>(LayoutHeapAlloc(sizeof(CGDSElement)));
    e->Init();
    try {
        e->SetElemType(GDS_REC_NODE);
        FAIL() << "NODE accepted";
    } catch (const CGDSError& err) {
        EXPECT_EQ(err.GetMessage(), "CGDSElement::SetElemType unknown elem. type 21 line 347");
        EXPECT_EQ(err.GetCaption(), "GDSError");
        EXPECT_EQ(err.GetCode(), 0);
    }
    e->Clear();
    LayoutHeapFree(e);
}

TEST(Element, WideLayerAndDatatypeKeptUnchanged)
{
    // GDS-II numbers are unsigned 16-bit; OASIS ones can be larger still.
    for (int v : {0, 255, 256, 32768, 65535, 70000, 1 << 30}) {
        Elem e(GDS_REC_BOUNDARY);
        e->SetLayer(v);
        e->SetDataType(v + 1);
        int l, d;
        ASSERT_TRUE(e->GetLayerDataType(l, d));
        EXPECT_EQ(l, v);
        EXPECT_EQ(d, v + 1);
    }
    Elem t(GDS_REC_TEXT);
    t->SetTextType(7);
    t->SetDataType(3);
    EXPECT_EQ(t->GetDataType(), 7);
}

TEST(Element, PathWidth)
{
    const struct {
        int in;
        int32_t stored;
    } cases[] = {{200, 200}, {-200, 200}, {0, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    for (auto c : cases) {
        Elem e(GDS_REC_PATH);
        e->SetWidth(c.in);
        EXPECT_EQ(e->GetRawWidth(), double(c.stored)) << c.in;
        EXPECT_EQ(e->GetWidth(), double(c.stored)) << c.in;
    }
    Elem b(GDS_REC_BOUNDARY);
    b->SetWidth(50);   // ignored for other kinds
    EXPECT_EQ(b->GetRawWidth(), 1.0);
}

TEST(Element, Presentation)
{
    const struct {
        std::vector<unsigned char> bytes;
        int font, v, h;
    } cases[] = {
        {{0x00, 0x00}, 0, 0, 0},
        {{0x00, 0x15}, 1, 1, 1},
        {{0x00, 0x3A}, 3, 2, 2},
        {{0x00, 0x0C}, 0, 1, 0},   // both vertical bits: middle
        {{0x00, 0x03}, 0, 0, 1},   // both horizontal bits: centre
        {{0x15}, 0, 0, 0},         // short record: nothing past its end is read
        {{}, 0, 0, 0},
        {{0x00, 0x15, 1, 2, 3, 4, 5, 6}, 1, 1, 1},      // the longest kept in the record
        {{0x00, 0x3A, 1, 2, 3, 4, 5, 6, 7, 8}, 3, 2, 2},   // a damaged long record
    };
    for (const auto& c : cases) {
        Elem e(GDS_REC_TEXT);
        if (!c.bytes.empty())   // (no bytes at all are ignored)
            e->SetPresentation(reinterpret_cast<const unsigned char*>("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09"), 10);
        e->SetPresentation(c.bytes.data(), int(c.bytes.size()));   // replaces the first
        EXPECT_EQ(e->GetFont(), c.font);
        EXPECT_EQ(e->GetVertJustification(), c.v);
        EXPECT_EQ(e->GetHorzJustification(), c.h);
        int len = -1;
        const unsigned char* bytes = e->GetPresentation(&len);
        EXPECT_EQ(len, int(c.bytes.size()));
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + len), c.bytes);
    }
}

TEST(Element, StransMagAngle)
{
    Elem e(GDS_REC_SREF);
    e->SetReflected(true);   // no transform yet: nothing happens
    EXPECT_EQ(e->GetStransData(), nullptr);

    e->SetMag(2.0);
    e->SetAngle(90.0);
    const unsigned char absAngle[2] = {0x00, 0x02};
    e->SetStrans(absAngle, 2);   // a STRANS after MAG and ANGLE resets them
    EXPECT_EQ(e->GetMag(), 1.0);
    EXPECT_EQ(e->GetAngle(), 0.0);
    EXPECT_TRUE(e->IsAbsAngle());
    EXPECT_FALSE(e->IsAbsMag());
    EXPECT_FALSE(e->IsReflected());
    e->SetMag(3.0);   // and MAG after STRANS keeps the flags
    EXPECT_TRUE(e->IsAbsAngle());
    EXPECT_EQ(e->GetMag(), 3.0);

    const unsigned char absMagRefl[2] = {0x80, 0x04};
    e->SetStrans(absMagRefl, 2);
    EXPECT_TRUE(e->IsAbsMag());
    EXPECT_FALSE(e->IsAbsAngle());
    EXPECT_TRUE(e->IsReflected());
    e->SetReflected(false);
    e->SetAbsAngle(true);
    EXPECT_FALSE(e->IsReflected());
    EXPECT_TRUE(e->IsAbsAngle());

    // A one-byte STRANS (damaged file): the missing byte reads as 0.
    const unsigned char one[1] = {0x80};
    e->SetStrans(one, 1);
    EXPECT_TRUE(e->IsReflected());
    EXPECT_FALSE(e->IsAbsMag());

    // Transform flags created by the setters when only MAG was given.
    Elem t(GDS_REC_TEXT);
    t->SetMag(0.5);
    t->SetAbsMag(true);
    EXPECT_TRUE(t->IsAbsMag());
    EXPECT_EQ(t->GetMag(), 0.5);
}

TEST(Element, StringsAndReferences)
{
    Elem t(GDS_REC_TEXT);
    t->SetString(nullptr);
    EXPECT_EQ(t->GetString(), nullptr);
    t->SetString("PAD\0\0", 5);
    EXPECT_STREQ(t->GetString(), "PAD");
    t->SetString("VDD");
    EXPECT_STREQ(t->GetString(), "VDD");

    Elem a(GDS_REC_AREF);
    a->SetColRow(0, 3);
    a->SetSNameIndex(4);
    a.Points({0, 0, 0, 0, 0, 30});
    EXPECT_FALSE(a->IsValidARef());   // zero columns
    a->SetColRow(-2, 3);
    EXPECT_FALSE(a->IsValidARef());
    a->SetColRow(2, 3);
    EXPECT_TRUE(a->IsValidARef());
    EXPECT_EQ(a->GetSNameIndex(), 4);
    EXPECT_EQ(a->GetSName(), nullptr);   // no owner library
    int l, d;
    EXPECT_FALSE(a->GetLayerDataType(l, d));
    EXPECT_EQ(l, -1);
    a->CalcBBox();   // references get no box from their vertices
    EXPECT_TRUE(a->IsBoxEmpty());
}

} // namespace


namespace {

// With an owner in a library: user units and the library's smallest coordinate steps.
TEST(Element, OwnedByALibrary)
{
    ModelBuilder b;
    b.lib.SetUnit(0.001);
    b.Begin("TOP");
    CGDSElement* e = b.Boundary(1, 0, {{0, 0}, {0, 7}, {300, 7}, {300, 0}, {0, 0}});
    b.End();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetUnit(), 0.001);
    EXPECT_EQ(b.lib.GetMinStepX(), 300);
    EXPECT_EQ(b.lib.GetMinStepY(), 7);
    double x0, y0, x1, y1;
    ASSERT_TRUE(e->GetBBox(x0, y0, x1, y1));
    EXPECT_DOUBLE_EQ(x1, 0.3);
    EXPECT_DOUBLE_EQ(y1, 0.007);
    // Edits go through the same step bookkeeping.
    e->MoveVertex(2, 302, 7);
    EXPECT_EQ(b.lib.GetMinStepX(), 2);
}

} // namespace

// Records made with room keep their kind data in the same block; a kind that does not fit
// (a later SetElemType) falls back to a block of its own. Nothing leaks or is freed twice.
TEST(Element, KindDataInTheRecordsRoom)
{
    struct Case {
        int first, second;
        bool fits;   // the second kind's data fits the room the first kind's record has
    };
    const Case cases[] = {
        {GDS_REC_PATH, GDS_REC_PATH, true},     {GDS_REC_TEXT, GDS_REC_TEXT, true},
        {GDS_REC_SREF, GDS_REC_SREF, true},     {GDS_REC_AREF, GDS_REC_BOUNDARY, true},
        {GDS_REC_TEXT, GDS_REC_PATH, true},     {GDS_REC_TEXT, GDS_REC_AREF, true},
        {GDS_REC_AREF, GDS_REC_SREF, true},     {GDS_REC_PATH, GDS_REC_TEXT, false},
        {GDS_REC_BOUNDARY, GDS_REC_SREF, true}, {GDS_REC_BOUNDARY, GDS_REC_AREF, false},
        {GDS_REC_SREF, GDS_REC_AREF, false},
    };
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        CGDSElement* e = CGDSElement::Create(c.first);
        ASSERT_NE(e, nullptr);
        const size_t bytes = CGDSElement::RecordSize(c.first);
        const unsigned char* lo = reinterpret_cast<unsigned char*>(e);
        if (!c.fits) {
            // No second block is taken: the kind stays as it was.
            const ElemKind kind = e->GetKind();
            EXPECT_THROW(e->SetElemType(c.second), CGDSError);
            EXPECT_EQ(e->GetKind(), kind);
            CGDSElement::Destroy(e);
            continue;
        }
        e->SetElemType(c.second);
        const void* data = e->GetPathData() ? static_cast<void*>(e->GetPathData())
                           : e->GetTextData() ? static_cast<void*>(e->GetTextData())
                                              : static_cast<void*>(e->GetRefData());
        if (data) {
            const auto* d = static_cast<const unsigned char*>(data);
            EXPECT_TRUE(d >= lo + sizeof(CGDSElement) && d < lo + bytes);
        }
        e->SetWidth(-40);
        e->SetString("label");
        e->SetStrans(reinterpret_cast<const unsigned char*>("\x80\x06"), 2);
        e->SetMag(2.5);
        e->SetColRow(3, 4);
        if (c.second == GDS_REC_PATH) {
            EXPECT_EQ(e->GetRawWidth(), 40.0);
        }
        if (c.second == GDS_REC_TEXT) {
            EXPECT_STREQ(e->GetString(), "label");
        }
        if (c.second == GDS_REC_AREF) {
            EXPECT_EQ(e->GetRows(), 4);
        }
        if (c.second == GDS_REC_TEXT || c.second == GDS_REC_SREF || c.second == GDS_REC_AREF) {
            EXPECT_TRUE(e->IsReflected());
            EXPECT_TRUE(e->IsAbsMag());
            EXPECT_TRUE(e->IsAbsAngle());
            EXPECT_EQ(e->GetMag(), 2.5);
            e->SetReflected(false);
            EXPECT_FALSE(e->IsReflected());
            EXPECT_TRUE(e->IsAbsMag());
        }
        CGDSElement::Destroy(e);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// Readers may hand in coordinates compressed already, in any form: ending the element keeps
// them as they are, without a complaint, and the result is the one raw coordinates give.
TEST(Element, PreCompressedCoordinatesEndQuietly)
{
    const std::vector<std::vector<std::pair<int, int>>> shapes = {
        {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}},   // Manhattan
        {{0, 0}, {50, 70}, {100, 0}, {0, 0}},               // x/y delta form
        {{-2000000, 5}, {3000000, 900000}, {7, 7}},         // wide deltas
    };
    ModelBuilder b;
    b.Begin("TOP");
    LogCapture log;
    for (const auto& pts : shapes) {
        CGDSElement* raw = b.Boundary(1, 0, pts);
        std::vector<int32_t> xy;
        for (const auto& p : pts) {
            xy.push_back(p.first);
            xy.push_back(p.second);
        }
        b.lib.NewBoundary();
        b.lib.SetLayer(1);
        b.lib.SetDataType(0);
        b.lib.GetCurrentStructure()->GetCurrentElement()->SetXYCompressed(xy.data(), int(pts.size()));
        CGDSElement* pre = b.EndEl();
        ASSERT_NE(raw, nullptr);
        ASSERT_NE(pre, nullptr);
        EXPECT_TRUE(pre->GetDeltaWidth() != 0 || pre->IsRectForm());
        EXPECT_EQ(pre->GetCountWord(), raw->GetCountWord());
        EXPECT_EQ(pre->GetFlags(), raw->GetFlags());
        EXPECT_EQ(std::vector<unsigned char>(pre->GetCoordBytes(), pre->GetCoordBytes() + pre->GetCoordByteCount()),
                  std::vector<unsigned char>(raw->GetCoordBytes(), raw->GetCoordBytes() + raw->GetCoordByteCount()));
        EXPECT_EQ(pre->BoxXMin(), raw->BoxXMin());
        EXPECT_EQ(pre->BoxYMax(), raw->BoxYMax());
        const int32_t* back = pre->GetXY();
        EXPECT_EQ(std::vector<int32_t>(back, back + xy.size()), xy);
    }
    b.End();
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
}

// A rectangle read into a structure keeps a 24-byte record (box, layer and datatype in 16
// bits, corner order); it still reads, edits and frees like any element.
TEST(Element, ReadRectanglesTakeShortRecords)
{
    const size_t before = LayoutHeapGetStats().blocksInUse;
    {
        ModelBuilder b;
        b.Begin("TOP");
        CGDSElement* rect = b.Rect(1, 0, 0, 100, 50);
        CGDSElement* tri = b.Boundary(1, 0, {{0, 0}, {100, 0}, {0, 50}, {0, 0}});
        b.End();
        ASSERT_NE(rect, nullptr);
        EXPECT_TRUE(rect->IsShortRecord());
        EXPECT_FALSE(tri->IsShortRecord());
        const CGDSStructure* top = b.Find("TOP");
        ASSERT_TRUE(top && top->GetLayerLists() && !top->GetLayerLists()->empty());
        EXPECT_EQ(top->GetLayerLists()->front()->elements.front(), rect);   // the list holds the short record
        EXPECT_EQ(rect->GetLayer(), 1);
        EXPECT_EQ(rect->BoxXMax(), 100);
        EXPECT_EQ(rect->GetUnit(), b.lib.GetUnit());
        const std::vector<int32_t> corners = {0, 0, 0, 50, 100, 50, 100, 0, 0, 0};
        const int32_t* xy = rect->GetXY();
        ASSERT_NE(xy, nullptr);
        EXPECT_EQ(std::vector<int32_t>(xy, xy + 10), corners);

        // Edits that leave the rectangle form keep the vertices aside.
        rect->MoveVertex(2, 120, 60);
        EXPECT_FALSE(rect->IsRectForm());
        xy = rect->GetXY();
        EXPECT_EQ(std::vector<int32_t>(xy, xy + 10), (std::vector<int32_t>{0, 0, 0, 50, 120, 60, 100, 0, 0, 0}));
        EXPECT_EQ(rect->BoxXMax(), 120);
        rect->MoveVertex(2, 100, 50);   // back to a rectangle
        EXPECT_TRUE(rect->IsRectForm());
        rect->SetRawBBox(-5, -5, 5, 5);   // a box of its own: the vertices stay
        xy = rect->GetXY();
        EXPECT_EQ(std::vector<int32_t>(xy, xy + 10), corners);
        rect->Move(1, 1);
        EXPECT_EQ(rect->GetXY()[0], 1);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// Layers and datatypes of a short record: 16-bit values stay in the record, wider ones (an
// edit, or an OASIS layer read) are kept whole; a rectangle read on such a layer keeps a
// long record.
TEST(Element, ShortRecordsKeepLayersOfAnyWidth)
{
    const size_t before = LayoutHeapGetStats().blocksInUse;
    {
        ModelBuilder b;
        b.Begin("TOP");
        CGDSElement* rect = b.Rect(65535, 0, 0, 10, 10);
        CGDSElement* wide = b.Rect(70000, 0, 0, 10, 10);
        b.End();
        ASSERT_TRUE(rect && wide);
        EXPECT_TRUE(rect->IsShortRecord());
        EXPECT_FALSE(wide->IsShortRecord());
        EXPECT_EQ(wide->GetLayer(), 70000);
        EXPECT_EQ(rect->GetLayer(), 65535);
        rect->SetLayer(7);
        rect->SetDataType(65535);
        EXPECT_EQ(rect->GetLayer(), 7);
        EXPECT_EQ(rect->GetDataType(), 65535);
        rect->SetLayer(1 << 20);
        rect->SetDataType(-1);
        EXPECT_EQ(rect->GetLayer(), 1 << 20);
        EXPECT_EQ(rect->GetDataType(), -1);
        EXPECT_TRUE(rect->IsRectForm());
        EXPECT_EQ(rect->GetNumPoints(), 5);
        const int32_t* xy = rect->GetXY();
        ASSERT_NE(xy, nullptr);
        EXPECT_EQ(std::vector<int32_t>(xy, xy + 10), (std::vector<int32_t>{0, 0, 0, 10, 10, 10, 10, 0, 0, 0}));
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// A reference's target is the structure its name gives once it is resolved; resolving it to
// another structure renames it.
TEST(Element, ReferenceTargetFollowsItsName)
{
    ModelBuilder b;
    b.Begin("A");
    b.Rect(1, 0, 0, 10, 10);
    b.End();
    b.Begin("B");
    b.Rect(1, 0, 0, 20, 20);
    b.End();
    b.Begin("TOP");
    CGDSElement* ref = b.SRef("A", 5, 5);
    b.End();
    CGDSStructure* a = b.Find("A");
    CGDSStructure* bb = b.Find("B");
    ASSERT_TRUE(ref && a && bb);
    EXPECT_EQ(ref->GetRefStructure(), nullptr);   // not resolved yet
    ref->SetRefStructure(a);
    EXPECT_EQ(ref->GetRefStructure(), a);
    ref->SetRefStructure(bb);
    EXPECT_EQ(ref->GetRefStructure(), bb);
    EXPECT_STREQ(ref->GetSName(), "B");
    CGDSStructure* stranger = CGDSStructure::Create();   // no name in this library
    ref->SetRefStructure(stranger);
    EXPECT_EQ(ref->GetRefStructure(), bb);
    CGDSStructure::Destroy(stranger);
}

namespace {

// Everything a caller can read of an element, for comparing a short record with a long
// twin built from the same values (the inline flag says only where the bytes are).
void ExpectSameElement(const CGDSElement* a, const CGDSElement* b)
{
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetKind(), b->GetKind());
    // (Where the bytes and a path's extensions sit is the storage's own business.)
    const uint8_t where = a->GetKind() == ELEM_PATH ? ELEM_FLAG_INLINE | ELEM_FLAG_EXT : ELEM_FLAG_INLINE;
    EXPECT_EQ(a->GetFlags() & ~where, b->GetFlags() & ~where);
    EXPECT_EQ(a->GetLayer(), b->GetLayer());
    EXPECT_EQ(a->GetRawDataType(), b->GetRawDataType());
    EXPECT_EQ(a->GetDataType(), b->GetDataType());
    EXPECT_EQ(a->GetPathType(), b->GetPathType());
    EXPECT_EQ(a->GetPathWidth(), b->GetPathWidth());
    EXPECT_EQ(a->GetRawWidth(), b->GetRawWidth());
    if (a->GetPathData() && b->GetPathData()) {
        EXPECT_EQ(a->GetPathData()->width, b->GetPathData()->width);
        EXPECT_EQ(a->GetPathData()->pathtype, b->GetPathData()->pathtype);
    }
    EXPECT_EQ(a->GetRawBgnExtn(), b->GetRawBgnExtn());
    EXPECT_EQ(a->GetRawEndExtn(), b->GetRawEndExtn());
    EXPECT_EQ(a->GetCountWord(), b->GetCountWord());
    EXPECT_EQ(a->HasCoords(), b->HasCoords());
    ASSERT_EQ(a->GetCoordByteCount(), b->GetCoordByteCount());
    if (a->GetCoordByteCount()) {
        EXPECT_EQ(std::vector<unsigned char>(a->GetCoordBytes(), a->GetCoordBytes() + a->GetCoordByteCount()),
                  std::vector<unsigned char>(b->GetCoordBytes(), b->GetCoordBytes() + b->GetCoordByteCount()));
    }
    EXPECT_EQ(a->GetAxisBitmap() != nullptr, b->GetAxisBitmap() != nullptr);
    if (a->GetAxisBitmap() && b->GetAxisBitmap()) {
        EXPECT_EQ(a->GetAxisBitmap()[0], b->GetAxisBitmap()[0]);
    }
    const int n = a->GetNumPoints();
    ASSERT_EQ(n, b->GetNumPoints());
    if (n > 0 && a->HasCoords()) {
        std::vector<int32_t> xa(a->GetXY(), a->GetXY() + 2 * n);
        EXPECT_EQ(xa, std::vector<int32_t>(b->GetXY(), b->GetXY() + 2 * n));
        int32_t x0 = 0, y0 = 0;
        EXPECT_TRUE(a->GetFirstXY(x0, y0));
        EXPECT_EQ(x0, xa[0]);
        EXPECT_EQ(y0, xa[1]);
    }
    EXPECT_EQ(RawBoxOf(a), RawBoxOf(b));
    EXPECT_EQ(a->GetSNameIndex(), b->GetSNameIndex());
    EXPECT_EQ(a->GetAngle(), b->GetAngle());
    EXPECT_EQ(a->GetMag(), b->GetMag());
    EXPECT_EQ(a->IsReflected(), b->IsReflected());
    EXPECT_EQ(a->IsAbsMag(), b->IsAbsMag());
    EXPECT_EQ(a->IsAbsAngle(), b->IsAbsAngle());
    EXPECT_EQ(a->GetColumns(), b->GetColumns());
    EXPECT_EQ(a->GetRows(), b->GetRows());
    EXPECT_EQ(a->GetTextType(), b->GetTextType());
    EXPECT_EQ(a->GetString() != nullptr, b->GetString() != nullptr);
    if (a->GetString() && b->GetString()) {
        EXPECT_STREQ(a->GetString(), b->GetString());
    }
    int presA = 0, presB = 0;
    const unsigned char* pa = a->GetPresentation(&presA);
    const unsigned char* pb = b->GetPresentation(&presB);
    ASSERT_EQ(presA, presB);
    if (presA) {
        ASSERT_TRUE(pa && pb);
        EXPECT_EQ(std::vector<unsigned char>(pa, pa + presA), std::vector<unsigned char>(pb, pb + presB));
    }
    EXPECT_EQ(a->GetFont(), b->GetFont());
    EXPECT_EQ(a->GetVertJustification(), b->GetVertJustification());
    EXPECT_EQ(a->GetHorzJustification(), b->GetHorzJustification());
    ASSERT_EQ(a->GetTextData() != nullptr, b->GetTextData() != nullptr);
    if (a->GetTextData()) {
        EXPECT_EQ(a->GetTextData()->font, b->GetTextData()->font);
        EXPECT_EQ(a->GetTextData()->texttype, b->GetTextData()->texttype);
    }
    ASSERT_EQ(a->GetRefData() != nullptr, b->GetRefData() != nullptr);
    if (a->GetRefData()) {
        EXPECT_EQ(a->GetRefData()->columns, b->GetRefData()->columns);
        EXPECT_EQ(a->GetRefData()->rows, b->GetRefData()->rows);
    }
    ASSERT_EQ(a->GetStransData() != nullptr, b->GetStransData() != nullptr);
    if (a->GetStransData()) {
        EXPECT_EQ(a->GetStransData()->flagBytes[0], b->GetStransData()->flagBytes[0]);
        EXPECT_EQ(a->GetStransData()->flagBytes[1], b->GetStransData()->flagBytes[1]);
        EXPECT_EQ(a->GetStransData()->flags != nullptr, b->GetStransData()->flags != nullptr);
    }
}

std::vector<int32_t> Pairs(const std::vector<std::pair<int, int>>& pts)
{
    std::vector<int32_t> xy;
    for (const auto& p : pts) {
        xy.push_back(p.first);
        xy.push_back(p.second);
    }
    return xy;
}

// One edit, applied to a short record and to its long twin alike.
using Edit = void (*)(CGDSElement*);

// A transform as read (lib) or set on an element: STRANS bytes (none when empty), then a
// magnification and angle other than the defaults.
template <class Target>
void ApplyTransform(Target& t, const std::vector<unsigned char>& strans, double mag, double angle)
{
    if (!strans.empty())
        t.SetStrans(strans.data(), int(strans.size()));
    if (mag != 1.0)
        t.SetMag(mag);
    if (angle != 0.0)
        t.SetAngle(angle);
}

// Every edit in turn to both, the two compared after each.
template <size_t N>
void ExpectEditsAlike(CGDSElement* read, CGDSElement* twin, const Edit (&edits)[N])
{
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(testing::Message() << "after edit " << i);
        edits[i](read);
        edits[i](twin);
        ExpectSameElement(read, twin);
    }
}

} // namespace

// A compressed path read into a structure keeps a short record (its coordinate bytes,
// extensions and count in the record) where its count, type and width allow; every accessor
// reads what a long record gives, and every edit, the ones that leave the short form
// included, gives what it gives a long one.
TEST(Element, ReadPathsTakeShortRecords)
{
    struct Case {
        const char* name;
        int layer, datatype, pathtype, width;
        std::vector<std::pair<int, int>> pts;
        bool shortRecord;
        int bgnextn = 0, endextn = 0;
    };
    std::vector<std::pair<int, int>> staircase, longStaircase, zigzag;
    for (int i = 0; i < 255; ++i)
        staircase.push_back({i / 2 * 10, (i + 1) / 2 * 10});
    longStaircase = staircase;
    longStaircase.push_back({1270, 1280});
    for (int i = 0; i < 100; ++i)
        zigzag.push_back({i * 100000, (i % 2) * 100000});   // 3-byte x/y deltas: too many bytes
    const Case cases[] = {
        {"horizontal, 1-byte delta", 1, 0, 0, 10, {{0, 0}, {100, 0}}, true},
        {"vertical, 3-byte delta, round ends", 65535, 65535, 1, 20, {{5, -7}, {5, 4000000}}, true},
        {"leftward, half-width ends", 3, 4, 2, 7, {{1000, 9}, {-1000, 9}}, true},
        {"diagonal, 2-byte deltas", 2, 0, 0, 8, {{0, 0}, {-3000, 2000}}, true},
        {"widest width the word holds", 2, 0, 2, 0x07FFFFFF, {{0, 0}, {0, 50}}, true},
        {"downward, type 4 extended", 2, 0, 4, 30, {{7, 500}, {7, -500}}, true, 40, 15},
        {"odd width, near the int32 ends", 2, 0, 1, 11, {{INT_MAX - 20, INT_MIN + 5}, {INT_MAX - 5, INT_MIN + 5}}, true},
        {"an extension longer than the wire", 2, 0, 4, 10, {{0, 0}, {100, 0}}, true, -300, 0},
        {"zero length", 2, 0, 0, 10, {{4, 4}, {4, 4}}, true},
        {"Manhattan 4-byte delta", 1, 0, 0, 10, {{-2000000000, 0}, {2000000000, 0}}, true},
        {"diagonal 3-byte deltas", 1, 0, 0, 10, {{0, 0}, {100000, 100000}}, true},
        {"type 4 without extensions", 1, 0, 4, 10, {{0, 0}, {100, 0}}, true},
        {"type 4 with extensions", 1, 0, 4, 10, {{0, 0}, {100, 0}}, true, 5, -3},
        {"type 4, widest extensions", 1, 0, 4, 10, {{0, 0}, {0, 100}}, true, INT_MIN, INT_MAX},
        {"three vertices", 1, 0, 0, 10, {{0, 0}, {100, 0}, {100, 100}}, true},
        {"three vertices, type 4", 1, 0, 4, 10, {{0, 0}, {100, 0}, {100, -3000}}, true, 0, 7},
        {"255 vertices", 1, 0, 1, 10, staircase, true},
        {"256 vertices", 1, 0, 1, 10, longStaircase, false},
        {"more coordinate bytes than a short record takes", 1, 0, 0, 10, zigzag, false},
        {"too wide", 1, 0, 0, 0x08000000, {{0, 0}, {100, 0}}, false},
        {"type 3", 1, 0, 3, 10, {{0, 0}, {100, 0}}, false},
        {"extensions of a type 0 path", 1, 0, 0, 10, {{0, 0}, {100, 0}}, false, 5, 5},
        {"one vertex", 1, 0, 0, 10, {{0, 0}}, false},
        {"layer beyond 16 bits", 70000, 0, 0, 10, {{0, 0}, {100, 0}}, false},
    };
    const Edit edits[] = {
        [](CGDSElement* e) { e->SetWidth(12); },
        [](CGDSElement* e) { e->SetPathType(2); },
        [](CGDSElement* e) { e->RecalcBBox(); },
        [](CGDSElement* e) { e->SetLayer(9); },
        [](CGDSElement* e) { e->SetXY(0, 1, 1); },   // compressed: ignored
        [](CGDSElement* e) { e->SetWidth(-0x50000000); },
        [](CGDSElement* e) { e->SetPathType(4); },
        [](CGDSElement* e) { e->SetBgnExtn(5); },
        [](CGDSElement* e) { e->SetEndExtn(0); },
        [](CGDSElement* e) { e->RecalcBBox(); },
        [](CGDSElement* e) { e->SetPathType(1); },
        [](CGDSElement* e) { e->SetDataType(1 << 20); },
        [](CGDSElement* e) { e->MoveVertex(1, 77, 78); },
        [](CGDSElement* e) { e->Move(-3, 5); },
        [](CGDSElement* e) { e->OffsetBBox(2, 2); },
    };
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelBuilder b;
        b.Begin("TOP");
        b.lib.NewPath();
        b.lib.SetLayer(c.layer);
        b.lib.SetDataType(c.datatype);
        b.lib.SetPathType(c.pathtype);
        b.lib.SetWidth(c.width);
        b.lib.SetBgnExtn(c.bgnextn);
        b.lib.SetEndExtn(c.endextn);
        CGDSElement* read = b.EndWithPoints(c.pts);
        b.End();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->IsShortRecord(), c.shortRecord);
        CGDSElement* twin = CGDSElement::Create(GDS_REC_PATH);
        twin->SetLayer(c.layer);
        twin->SetDataType(c.datatype);
        twin->SetPathType(c.pathtype);
        twin->SetWidth(c.width);
        twin->SetBgnExtn(c.bgnextn);
        twin->SetEndExtn(c.endextn);
        const std::vector<int32_t> xy = Pairs(c.pts);
        twin->SetXYCompressed(xy.data(), int(c.pts.size()));
        twin->CalcBBox();
        ExpectSameElement(read, twin);
        ExpectEditsAlike(read, twin, edits);
        CGDSElement::Destroy(twin);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// An SREF read into a structure keeps a 32-byte record when its name index and transform
// fit the packed word; the STRANS bytes come back exactly as read, and edits that need more
// (an angle off the quarter turns, a magnification, unusual flag bits, a far name) keep
// them all.
TEST(Element, ReadSRefsTakeShortRecords)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> strans;   // empty: no STRANS record
        double angle, mag;
        bool shortRecord;
    };
    const Case cases[] = {
        {"plain", {}, 0, 1, true},
        {"reflected", {0x80, 0}, 0, 1, true},
        {"absolute magnification and angle, turned", {0, 0x06}, 90, 1, true},
        {"all usual bits, three quarters", {0x80, 0x06}, 270, 1, true},
        {"STRANS of zeros", {0, 0}, 180, 1, true},
        {"magnified", {0, 0}, 0, 2.5, false},
        {"off the quarter turns", {0x80, 0}, 45, 1, false},
        {"reserved bit in the first byte", {0x81, 0}, 0, 1, false},
        {"reserved bit in the second byte", {0, 0x01}, 0, 1, false},
    };
    const Edit edits[] = {
        [](CGDSElement* e) { e->SetAngle(180); },
        [](CGDSElement* e) { e->SetReflected(true); },
        [](CGDSElement* e) { e->SetAbsMag(true); },
        [](CGDSElement* e) { e->Move(7, -7); },
        [](CGDSElement* e) { e->SetXY(0, 11, 12); },
        [](CGDSElement* e) { e->SetSNameIndex(0); },
        [](CGDSElement* e) { e->SetSNameIndex(1 << 27); },
        [](CGDSElement* e) { e->SetSNameIndex(1); },
        [](CGDSElement* e) {
            const unsigned char odd[2] = {0x81, 0x05};
            e->SetStrans(odd, 2);
        },
        [](CGDSElement* e) { e->SetAngle(30); },
        [](CGDSElement* e) { e->SetMag(3); },
        [](CGDSElement* e) { e->SetReflected(false); },
    };
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelBuilder b;
        b.Begin("A");
        b.Rect(1, 0, 0, 10, 10);
        b.End();
        b.Begin("TOP");
        b.lib.NewSRef();
        b.lib.SetSName("A", 1);
        ApplyTransform(b.lib, c.strans, c.mag, c.angle);
        b.lib.SetNumXY(1);
        b.lib.SetXY(0, -40, 40);
        CGDSElement* read = b.EndEl();
        b.End();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->IsShortRecord(), c.shortRecord);
        CGDSElement* twin = CGDSElement::Create(GDS_REC_SREF);
        twin->SetSNameIndex(read->GetSNameIndex());
        ApplyTransform(*twin, c.strans, c.mag, c.angle);
        const int32_t xy[2] = {-40, 40};
        twin->SetAllXY(xy, 1);
        ExpectSameElement(read, twin);
        // Resolution keeps the short form and finds the target.
        CGDSStructure* a = b.Find("A");
        read->SetRefStructure(a);
        EXPECT_EQ(read->GetRefStructure(), a);
        EXPECT_STREQ(read->GetSName(), "A");
        ExpectEditsAlike(read, twin, edits);
        // The odd flag bits of the last STRANS are kept whole, beside the angle and magnification.
        ASSERT_NE(read->GetStransData(), nullptr);
        EXPECT_EQ(read->GetStransData()->flagBytes[0], 0x01);
        EXPECT_EQ(read->GetStransData()->flagBytes[1], 0x05);
        CGDSElement::Destroy(twin);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// An AREF read into a structure keeps a 40-byte record when its lattice is axis-parallel
// (either way round) with pitches of 16 bits and its name and transform fit the SREF's
// word; every other lattice keeps the long record's exact vertices. Edits give what they
// give a long twin, the ones that leave the short form included.
TEST(Element, ReadARefsTakeShortRecords)
{
    struct Case {
        const char* name;
        int cols, rows;
        std::vector<std::pair<int, int>> pts;
        std::vector<unsigned char> strans;
        double angle;
        bool shortRecord;
    };
    const Case cases[] = {
        {"plain grid", 4, 3, {{10, 20}, {50, 20}, {10, 50}}, {}, 0, true},
        {"negative pitches, reflected, turned", 2, 5, {{0, 0}, {-200, 0}, {0, -500}}, {0x80, 0x06}, 90, true},
        {"columns along y", 3, 2, {{7, 7}, {7, 307}, {-93, 7}}, {}, 270, true},
        {"single copy, all vertices on the origin", 1, 1, {{5, 5}, {5, 5}, {5, 5}}, {}, 0, true},
        {"widest counts and pitches", 65535, 1, {{0, 0}, {65535 * 32767, 0}, {0, -32768}}, {}, 0, true},
        {"near the int32 ends", 2, 2, {{INT_MAX - 10, INT_MIN + 10}, {INT_MAX - 20, INT_MIN + 10}, {INT_MAX - 10, INT_MIN + 20}}, {}, 0, true},
        {"pitch beyond 16 bits", 2, 2, {{0, 0}, {2 * 40000, 0}, {0, 20}}, {}, 0, false},
        {"span not a multiple of the columns", 3, 2, {{0, 0}, {100, 0}, {0, 20}}, {}, 0, false},
        {"skewed lattice", 2, 2, {{0, 0}, {100, 10}, {0, 20}}, {}, 0, false},
        {"no columns", 0, 2, {{0, 0}, {0, 0}, {0, 20}}, {}, 0, false},
        {"negative rows", 2, -2, {{0, 0}, {100, 0}, {0, 20}}, {}, 0, false},
        {"off the quarter turns", 2, 2, {{0, 0}, {100, 0}, {0, 20}}, {}, 30, false},
        {"reserved STRANS bit", 2, 2, {{0, 0}, {100, 0}, {0, 20}}, {0x01, 0}, 0, false},
    };
    const Edit edits[] = {
        [](CGDSElement* e) { e->SetAngle(180); },
        [](CGDSElement* e) { e->SetReflected(true); },
        [](CGDSElement* e) { e->Move(7, -7); },   // the lattice stays: still short
        [](CGDSElement* e) { e->SetSNameIndex(0); },
        [](CGDSElement* e) {
            const int32_t skew[6] = {0, 0, 100, 1, 0, 20};
            e->SetAllXY(skew, 3);
        },
        [](CGDSElement* e) {
            const int32_t grid[6] = {1, 1, 101, 1, 1, 41};
            e->SetAllXY(grid, 3);
        },
        [](CGDSElement* e) { e->SetColRow(3, 7); },
        [](CGDSElement* e) { e->SetXY(2, 5, 5); },
        [](CGDSElement* e) { e->SetSNameIndex(1 << 27); },
        [](CGDSElement* e) { e->SetMag(2); },
        [](CGDSElement* e) { e->Move(-1, 1); },
    };
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelBuilder b;
        b.Begin("A");
        b.Rect(1, 0, 0, 10, 10);
        b.End();
        b.Begin("TOP");
        b.lib.NewARef();
        b.lib.SetSName("A", 1);
        ApplyTransform(b.lib, c.strans, 1.0, c.angle);
        b.lib.SetColRow(c.cols, c.rows);
        b.lib.SetNumXY(3);
        for (int i = 0; i < 3; ++i)
            b.lib.SetXY(i, c.pts[size_t(i)].first, c.pts[size_t(i)].second);
        CGDSElement* read = b.EndEl();
        b.End();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->IsShortRecord(), c.shortRecord);
        CGDSElement* twin = CGDSElement::Create(GDS_REC_AREF);
        twin->SetSNameIndex(read->GetSNameIndex());
        ApplyTransform(*twin, c.strans, 1.0, c.angle);
        twin->SetColRow(c.cols, c.rows);
        const std::vector<int32_t> xy = Pairs(c.pts);
        twin->SetAllXY(xy.data(), 3);
        ExpectSameElement(read, twin);
        EXPECT_EQ(read->IsValidARef(), twin->IsValidARef());
        CGDSStructure* a = b.Find("A");
        read->SetRefStructure(a);
        EXPECT_EQ(read->GetRefStructure(), a);
        EXPECT_STREQ(read->GetSName(), "A");
        twin->SetRefStructure(a);   // (a twin outside the library keeps its index)
        ExpectEditsAlike(read, twin, edits);
        CGDSElement::Destroy(twin);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// A TEXT read into a structure keeps a short record with its string inside when its
// presentation, font, transform and string length allow; every accessor reads what a long
// record gives, and every edit gives what it gives a long one.
TEST(Element, ReadTextsTakeShortRecords)
{
    struct Case {
        const char* name;
        int layer, texttype;
        const char* text;   // null: no STRING record
        std::vector<unsigned char> presentation, strans;
        double angle, mag;
        bool shortRecord;
    };
    const std::string longest(256 - 41, 'x'), tooLong(256 - 40, 'y');
    const Case cases[] = {
        {"plain label", 5, 0, "VDD", {}, {}, 0, 1, true},
        {"font, justification, reflected, turned", 65535, 65535, "net<3>", {0x00, 0x26}, {0x80, 0x06}, 90, 1, true},
        {"middle justification bits 11", 1, 2, "A", {0x00, 0x0F}, {}, 0, 1, true},
        {"one presentation byte", 1, 2, "A", {0x07}, {}, 0, 1, true},
        {"no string", 1, 0, nullptr, {}, {}, 180, 1, true},
        {"empty string", 1, 0, "", {}, {}, 0, 1, true},
        {"longest string", 1, 0, longest.c_str(), {}, {}, 0, 1, true},
        {"string too long", 1, 0, tooLong.c_str(), {}, {}, 0, 1, false},
        {"three presentation bytes", 1, 0, "A", {0, 0x15, 9}, {}, 0, 1, false},
        {"magnified", 1, 0, "A", {}, {0, 0}, 0, 2, false},
        {"off the quarter turns", 1, 0, "A", {}, {}, 45, 1, false},
        {"layer beyond 16 bits", 70000, 0, "A", {}, {}, 0, 1, false},
    };
    const Edit edits[] = {
        [](CGDSElement* e) { e->SetTextType(-3); },
        [](CGDSElement* e) { e->Move(5, -5); },
        [](CGDSElement* e) { e->SetAngle(270); },
        [](CGDSElement* e) { e->SetReflected(true); },
        [](CGDSElement* e) { e->SetLayer(9); },
        [](CGDSElement* e) { e->RecalcBBox(); },
        [](CGDSElement* e) { e->SetString("renamed"); },
        [](CGDSElement* e) {
            const unsigned char p[2] = {0, 0x19};
            e->SetPresentation(p, 2);
        },
        [](CGDSElement* e) { e->SetFont(7); },
        [](CGDSElement* e) { e->SetVertJustification(2); },
        [](CGDSElement* e) { e->SetMag(0.5); },
        [](CGDSElement* e) { e->SetLayer(1 << 20); },
        [](CGDSElement* e) { e->MoveVertex(0, 1, 2); },
    };
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelBuilder b;
        b.Begin("TOP");
        b.lib.NewText();
        b.lib.SetLayer(c.layer);
        b.lib.SetTextType(c.texttype);
        if (!c.presentation.empty())
            b.lib.SetPresentation(c.presentation.data(), int(c.presentation.size()));
        if (c.text)
            b.lib.SetString(c.text);
        ApplyTransform(b.lib, c.strans, c.mag, c.angle);
        b.lib.SetNumXY(1);
        b.lib.SetXY(0, -7, 70);
        CGDSElement* read = b.EndEl();
        b.End();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->IsShortRecord(), c.shortRecord);
        CGDSElement* twin = CGDSElement::Create(GDS_REC_TEXT);
        twin->SetLayer(c.layer);
        twin->SetTextType(c.texttype);
        if (!c.presentation.empty())
            twin->SetPresentation(c.presentation.data(), int(c.presentation.size()));
        if (c.text)
            twin->SetString(c.text);
        ApplyTransform(*twin, c.strans, c.mag, c.angle);
        const int32_t xy[2] = {-7, 70};
        twin->SetXYCompressed(xy, 1);
        twin->CalcBBox();
        ExpectSameElement(read, twin);
        ExpectEditsAlike(read, twin, edits);
        CGDSElement::Destroy(twin);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}
