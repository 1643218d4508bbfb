/*
 * Checks how CGDSElement stores its vertices: raw x/y pairs, a compressed form of a first vertex
 * plus fixed-width steps with an optional axis bitmap, box-only forms for axis-parallel rectangles
 * and circle polygons, a vertex kept inside the record, and transform or path-extension data at
 * the head of the coordinate block. The Element wrapper creates and destroys one element and
 * copies decoded vertices out at once, because GetXY returns a per-thread array that the next
 * decode overwrites. Heap effects are checked through LayoutHeapGetStats, and every test that
 * turns the global compression switch off turns it back on.
 */
#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/layoutheap.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Element {
    explicit Element(int record = GDS_REC_BOUNDARY)
    {
        e = CGDSElement::Create(record);
    }
    ~Element()
    {
        CGDSElement::Destroy(e);
    }
    // Vertices go in raw through AllocXY and SetXY; each test compresses them explicitly where it
    // needs to.
    void Raw(const std::vector<int32_t>& xy)
    {
        e->AllocXY(int(xy.size() / 2));
        for (size_t i = 0; i < xy.size() / 2; ++i)
            e->SetXY(int(i), xy[2 * i], xy[2 * i + 1]);
    }
    // Copies at once because GetXY hands out a shared decode array; a null pointer gives an empty
    // vector.
    std::vector<int32_t> Decoded() const
    {
        const int32_t* p = e->GetXY();
        return p ? std::vector<int32_t>(p, p + 2 * e->GetNumPoints()) : std::vector<int32_t>();
    }
    std::vector<unsigned char> Bytes() const
    {
        return std::vector<unsigned char>(e->GetCoordBytes(), e->GetCoordBytes() + e->GetCoordByteCount());
    }
    // Owned by the wrapper; tests that call ShrinkRect or ShrinkRecord replace it with the
    // returned pointer so Destroy gets the current record.
    CGDSElement* e;
};

using Bytes = std::vector<unsigned char>;

struct LayoutCase {
    const char* name;
    std::vector<int32_t> xy;
    int width;
    Bytes coords;
    int bitmap;   // -1: x/y form, no bitmap
};

TEST(CoordStorage, ExactByteLayouts)
{
    // Each case fixes the stored bytes: the first vertex as eight bytes, then each step at the
    // chosen width, one value per step where the axis bitmap is used and an x and a y value
    // otherwise. The width follows the largest step: 127 and -128 fit one byte, 128 and -129 need
    // two, 8388608 and -8388608 need four.
    const LayoutCase cases[] = {
        {"closed rectangle", {0, 0, 0, 100, 100, 100, 100, 0, 0, 0}, 1,
         {0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0x9C, 0x9C}, 0xA8},
        {"short two-vertex path", {0, 0, 100, 0}, 1, {0, 0, 0, 0, 0, 0, 0, 0, 100, 0}, -1},
        {"long two-vertex path", {0, 0, 1000, 0}, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03}, 0xC0},
        {"triangle", {0, 0, 10, 0, 0, 10}, 1, {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0xF6, 10}, -1},
        {"one vertex", {-1, 2}, 1, {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, -1},
        {"-128 and 127", {0, 0, -128, 127}, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x7F}, -1},
        {"-129", {0, 0, -129, 0}, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF}, 0xC0},
        {"128", {0, 0, 0, 128}, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00}, 0x80},
        {"8388607", {0, 0, 8388607, 5}, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x7F, 5, 0, 0}, -1},
        {"-8388607", {0, 0, 0, -8388607}, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}, 0x80},
        {"-8388608", {0, 0, 0, -8388608}, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xFF}, 0x80},
        {"8388608", {0, 0, 0, 8388608}, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x00}, 0x80},
        // A 33-bit jump is stored modulo 2^32 and comes back exactly.
        {"whole int32 range", {INT_MIN, 0, INT_MAX, 0}, 4,
         {0, 0, 0, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0xC0},
    };
    // In the whole-range case the step INT_MAX - INT_MIN = 4294967295 wraps to -1 and is stored as
    // four 0xFF bytes, yet the width is 4, so it follows the unwrapped step.
    for (const LayoutCase& c : cases) {
        Element el(GDS_REC_PATH);   // a BOUNDARY rectangle would keep no bytes at all
        el.Raw(c.xy);
        el.e->CompressXY();
        EXPECT_EQ(el.e->GetDeltaWidth(), c.width) << c.name;
        EXPECT_EQ(el.Bytes(), c.coords) << c.name;
        const unsigned char* bm = el.e->GetAxisBitmap();
        if (c.bitmap < 0) {
            EXPECT_EQ(bm, nullptr) << c.name;
        } else {
            ASSERT_NE(bm, nullptr) << c.name;
            EXPECT_EQ(bm[0], c.bitmap) << c.name;
        }
        EXPECT_EQ(el.Decoded(), c.xy) << c.name;
        int32_t x, y;
        // The first vertex is read again through GetFirstXY, which must agree with the decode for
        // every layout.
        ASSERT_TRUE(el.e->GetFirstXY(x, y));
        EXPECT_EQ(x, c.xy[0]);
        EXPECT_EQ(y, c.xy[1]);
    }
    Element rect(GDS_REC_PATH);
    rect.Raw({0, 0, 0, 100, 100, 100, 100, 0, 0, 0});
    rect.e->CompressXY();
    EXPECT_EQ(rect.e->GetCountWord(), 10u + (1u << 29));
}

// A closed axis-parallel rectangle of a BOUNDARY or BOX keeps only its box and the order of
// its corners; every other shape keeps its bytes.
TEST(CoordStorage, RectanglesKeepOnlyTheirBox)
{
    struct Case {
        const char* name;
        int record;
        std::vector<int32_t> xy;
        bool rect;
    };
    // Decoded must return the exact corner order, so the rectangle form keeps the start corner and
    // direction; zero width still qualifies, while an open ring, four vertices, a revisited
    // corner, a crossed outline and any PATH keep their bytes.
    const Case cases[] = {
        {"counter-clockwise from xmin,ymin", GDS_REC_BOUNDARY, {0, 0, 100, 0, 100, 50, 0, 50, 0, 0}, true},
        {"clockwise from xmin,ymin", GDS_REC_BOUNDARY, {0, 0, 0, 50, 100, 50, 100, 0, 0, 0}, true},
        {"from xmax,ymin", GDS_REC_BOUNDARY, {100, 0, 100, 50, 0, 50, 0, 0, 100, 0}, true},
        {"from xmax,ymax", GDS_REC_BOUNDARY, {100, 50, 0, 50, 0, 0, 100, 0, 100, 50}, true},
        {"from xmin,ymax, y first", GDS_REC_BOUNDARY, {0, 50, 0, 0, 100, 0, 100, 50, 0, 50}, true},
        {"a BOX element", GDS_REC_BOX, {-7, -9, -7, 11, 3, 11, 3, -9, -7, -9}, true},
        {"int32 extremes", GDS_REC_BOUNDARY, {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN}, true},
        {"zero width", GDS_REC_BOUNDARY, {5, 0, 5, 10, 5, 10, 5, 0, 5, 0}, true},
        {"not closed", GDS_REC_BOUNDARY, {0, 0, 100, 0, 100, 50, 0, 50, 0, 1}, false},
        {"four vertices", GDS_REC_BOUNDARY, {0, 0, 100, 0, 100, 50, 0, 50}, false},
        {"a corner visited twice", GDS_REC_BOUNDARY, {0, 0, 100, 0, 100, 50, 100, 0, 0, 0}, false},
        {"crossed bow tie", GDS_REC_BOUNDARY, {0, 0, 100, 50, 100, 0, 0, 50, 0, 0}, false},
        {"a path", GDS_REC_PATH, {0, 0, 100, 0, 100, 50, 0, 50, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Element el(c.record);
        el.Raw(c.xy);
        el.e->CompressXY();
        EXPECT_EQ(el.e->IsRectForm(), c.rect);
        EXPECT_EQ(el.Decoded(), c.xy);
        int32_t x, y;
        ASSERT_TRUE(el.e->GetFirstXY(x, y));
        EXPECT_EQ(x, c.xy[0]);
        EXPECT_EQ(y, c.xy[1]);
        if (!c.rect)
            continue;
        // Nothing is left in the coordinate bytes; the five vertices come back from the box and
        // the kept corner order.
        EXPECT_EQ(el.e->GetCoordByteCount(), 0u);
        EXPECT_EQ(el.e->GetNumPoints(), 5);
        EXPECT_TRUE(el.e->IsBBoxValid());
        // Recomputing the box and a zero offset must leave the form and the vertices as they were.
        el.e->CalcBBox();
        el.e->OffsetBBox(0, 0);
        EXPECT_EQ(el.Decoded(), c.xy);
        // A box set apart from the vertices leaves them where they are.
        el.e->SetRawBBox(-1, -1, 1, 1);
        EXPECT_FALSE(el.e->IsRectForm());
        EXPECT_EQ(el.Decoded(), c.xy);
        EXPECT_EQ(el.e->BoxXMax(), 1);
    }

    // Every start corner, either way round.
    const int32_t corners[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    // step 1 walks the corners counter-clockwise and step 3, being -1 modulo 4, clockwise; start 2
    // with step 3 visits corners 2, 1, 0, 3, 2.
    for (int start = 0; start < 4; ++start)
        for (int step : {1, 3}) {
            std::vector<int32_t> xy;
            for (int i = 0; i <= 4; ++i) {
                xy.push_back(corners[(start + step * i) % 4][0]);
                xy.push_back(corners[(start + step * i) % 4][1]);
            }
            Element el;
            el.Raw(xy);
            el.e->CompressXY();
            EXPECT_TRUE(el.e->IsRectForm()) << start << " " << step;
            EXPECT_EQ(el.Decoded(), xy) << start << " " << step;
        }

    // Edits: a move keeps the form and the box with the vertices; a vertex off the
    // rectangle leaves the form.
    Element el;
    el.Raw({0, 0, 100, 0, 100, 50, 0, 50, 0, 0});
    el.e->CompressXY();
    el.e->Move(10, -5);
    EXPECT_TRUE(el.e->IsRectForm());
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{10, -5, 110, -5, 110, 45, 10, 45, 10, -5}));
    EXPECT_EQ(el.e->BoxXMin(), 10);
    EXPECT_EQ(el.e->BoxYMax(), 45);
    // Vertex 2 moves from (110, 45) to (120, 45), so the outline is no longer a rectangle and the
    // box widens to x = 120.
    el.e->MoveVertex(2, 120, 45);
    EXPECT_FALSE(el.e->IsRectForm());
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{10, -5, 110, -5, 120, 45, 10, 45, 10, -5}));
    EXPECT_EQ(el.e->BoxXMax(), 120);
}

// A reader's rectangle set straight to its box ends as the same element as its five
// vertices set and boxed: form, count word, box, vertices and the library's steps.
TEST(CoordStorage, RectangleSetStraightAsFromItsVertices)
{
    struct Case {
        int record;
        int32_t x0, y0, x1, y1;
    };
    // The cases include a point, zero-width and zero-height boxes, the full int32 range, a BOX, a
    // PATH and a box with x0 above x1, so SetRectXY must match the five-vertex path even where no
    // rectangle form results.
    const Case cases[] = {
        {GDS_REC_BOUNDARY, 0, 0, 100, 50},         {GDS_REC_BOUNDARY, -30, -20, -10, 70},
        {GDS_REC_BOUNDARY, 5, 0, 5, 10},           {GDS_REC_BOUNDARY, 0, 7, 10, 7},
        {GDS_REC_BOUNDARY, 3, 3, 3, 3},            {GDS_REC_BOUNDARY, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {GDS_REC_BOUNDARY, INT_MIN, 0, INT_MAX - 1, 1}, {GDS_REC_BOX, 1, 2, 30, 40},
        {GDS_REC_PATH, 0, 0, 100, 50},             {GDS_REC_BOUNDARY, 10, 0, 0, 5},
    };
    for (bool compress : {true, false}) {
        // Both passes, with compression on and off, must agree; the switch is global and is set
        // back to true after the loop.
        SetCoordCompression(compress);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.record << " " << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1
                                            << (compress ? "" : " raw"));
            // Two libraries, so each way of setting the rectangle updates its own minimum steps.
            CGDSLib libs[2];
            CGDSElement* made[2];
            for (int k = 0; k < 2; ++k) {
                CGDSStructure* s = libs[k].AddNewStructure();
                // Each library holds one structure named TOP with this single element, so its
                // minimum steps come from that element alone.
                libs[k].SetStrName("TOP", 3);
                CGDSElement* e = made[k] = CGDSElement::Create(c.record);
                e->SetStructure(s);
                const int32_t xy[10] = {c.x0, c.y0, c.x1, c.y0, c.x1, c.y1, c.x0, c.y1, c.x0, c.y0};
                if (k == 0) {
                    // The path a reader takes from five vertices: compressed storage, then a box
                    // computed from the same array.
                    e->SetXYCompressed(xy, 5);
                    e->CalcBBoxFrom(xy, 5);
                } else {
                    e->SetRectXY(c.x0, c.y0, c.x1, c.y1);
                }
            }
            // Flags, count word, form, box, vertices and the library's steps are all compared, so
            // neither path may skip a side effect the other has.
            EXPECT_EQ(made[1]->GetFlags(), made[0]->GetFlags());
            EXPECT_EQ(made[1]->GetCountWord(), made[0]->GetCountWord());
            EXPECT_EQ(made[1]->IsRectForm(), made[0]->IsRectForm());
            EXPECT_EQ(made[1]->BoxXMin(), made[0]->BoxXMin());
            EXPECT_EQ(made[1]->BoxYMin(), made[0]->BoxYMin());
            EXPECT_EQ(made[1]->BoxXMax(), made[0]->BoxXMax());
            EXPECT_EQ(made[1]->BoxYMax(), made[0]->BoxYMax());
            std::vector<int32_t> v[2];
            for (int k = 0; k < 2; ++k) {
                const int32_t* p = made[k]->GetXY();
                v[k] = p ? std::vector<int32_t>(p, p + 2 * made[k]->GetNumPoints()) : std::vector<int32_t>();
            }
            EXPECT_EQ(v[1], v[0]);
            EXPECT_EQ(libs[1].GetMinStepX(), libs[0].GetMinStepX());
            EXPECT_EQ(libs[1].GetMinStepY(), libs[0].GetMinStepY());
            for (int k = 0; k < 2; ++k) {
                CGDSElement::Destroy(made[k]);
                libs[k].EndStructure(nullptr);
            }
        }
    }
    SetCoordCompression(true);
}

// The closed polygon a circle of radius r around (cx, cy) was always built as: edges within
// one unit of the circle (sagitta below 1), 8 to 1024 vertices in steps of 4, from (r, 0).
std::vector<int32_t> CirclePolygon(int64_t cx, int64_t cy, int64_t r)
{
    int n = 8;
    if (r > 2) {
        // An edge on radius r with n vertices has sagitta r(1 - cos(pi/n)), below 1 when n > pi /
        // acos(1 - 1/r). For r = 99 that is 22.08, ceiled to 23 and rounded up to a multiple of 4:
        // 24; r = 5 gives 4.88, raised to the minimum of 8.
        const double need = M_PI / std::acos(1.0 - 1.0 / double(r));
        n = need >= 1024.0 ? 1024 : std::max(8, int(std::ceil(need)));
        n = std::min(1024, (n + 3) / 4 * 4);
    }
    std::vector<int32_t> xy;
    for (int k = 0; k <= n; ++k) {
        // k % n makes the closing vertex repeat the first exactly, so the ring closes without
        // rounding differences.
        const double phi = 2.0 * M_PI * (k % n) / n;
        xy.push_back(int32_t(cx + std::llround(double(r) * std::cos(phi))));
        xy.push_back(int32_t(cy + std::llround(double(r) * std::sin(phi))));
    }
    return xy;
}

// A BOUNDARY that is a circle's polygon keeps only its box; its vertices come back to the
// bit, and edits see the same vertices as before.
TEST(CoordStorage, CirclesKeepOnlyTheirBox)
{
    const struct {
        int64_t cx, cy, r;
    } cases[] = {
        {0, 0, 1},           {1000, -500, 2},         {-7, 3, 3},          {0, 0, 5},
        {12, 34, 99},        {-1000, 2000, 12345},    {0, 0, 1000001},     {5, 5, 4000000},   // 1024 vertices
        {INT_MAX - 1000, INT_MIN + 1000, 1000},       {0, 0, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        const std::vector<int32_t> xy = CirclePolygon(c.cx, c.cy, c.r);
        const int n = int(xy.size() / 2);
        for (bool direct : {true, false}) {   // as the readers store it, and compressed later
            Element el;
            // Counted after the element exists, so in the raw path the block AllocXY takes must be
            // given back when CompressXY keeps only the box.
            const size_t blocks = LayoutHeapGetStats().blocksInUse;
            if (direct) {
                el.e->SetXYCompressed(xy.data(), n);
            } else {
                el.Raw(xy);
                el.e->CompressXY();
            }
            EXPECT_TRUE(el.e->IsCircleForm());
            EXPECT_FALSE(el.e->IsRectForm());
            EXPECT_EQ(LayoutHeapGetStats().blocksInUse, blocks);
            // Circle form keeps no coordinate bytes and no axis bitmap, yet the count, both decode
            // calls and GetFirstXY return the ring.
            EXPECT_EQ(el.e->GetCoordByteCount(), 0u);
            EXPECT_EQ(el.e->GetAxisBitmap(), nullptr);
            EXPECT_EQ(el.e->GetNumPoints(), n);
            EXPECT_EQ(el.Decoded(), xy);
            std::vector<int32_t> out(xy.size());
            ASSERT_TRUE(el.e->DecodeXY(out.data()));
            EXPECT_EQ(out, xy);
            int32_t x, y;
            ASSERT_TRUE(el.e->GetFirstXY(x, y));
            EXPECT_EQ(x, xy[0]);
            EXPECT_EQ(y, xy[1]);
            EXPECT_TRUE(el.e->IsBBoxValid());
            // The box is cx ± r in 64 bits; with centre INT_MAX - 1000 and r = 1000 the maximum
            // lands exactly on INT_MAX.
            EXPECT_EQ(el.e->BoxXMin(), c.cx - c.r);
            EXPECT_EQ(el.e->BoxYMin(), c.cy - c.r);
            EXPECT_EQ(el.e->BoxXMax(), c.cx + c.r);
            EXPECT_EQ(el.e->BoxYMax(), c.cy + c.r);
        }
    }

    // Shapes close to a circle's polygon keep their bytes.
    const std::vector<int32_t> circle = CirclePolygon(100, 200, 50);
    std::vector<int32_t> nudged = circle, open(circle.begin(), circle.end() - 2), rotated, reversed;
    // Index 7 is vertex 3's y, moved by one, so the polygon differs from the one the rule builds.
    nudged[7] += 1;
    // rotated starts at vertex 1 and closes again on it; reversed walks the ring backwards, so it
    // runs clockwise.
    for (size_t i = 2; i < circle.size(); i += 2)
        rotated.insert(rotated.end(), {circle[i], circle[i + 1]});
    rotated.insert(rotated.end(), {rotated[0], rotated[1]});
    for (size_t i = circle.size(); i >= 2; i -= 2)
        reversed.insert(reversed.end(), {circle[i - 2], circle[i - 1]});
    std::vector<int32_t> fewer;   // radius 50 with the 8 vertices of a small circle
    // For radius 50 the rule asks for 16 vertices (pi / acos(0.98) is 15.68), so eight are too
    // few.
    for (int k = 0; k <= 8; ++k)
        fewer.insert(fewer.end(), {int32_t(std::llround(50 * std::cos(M_PI / 4 * (k % 8)))),
                                   int32_t(std::llround(50 * std::sin(M_PI / 4 * (k % 8))))});
    const struct {
        const char* name;
        int record;
        const std::vector<int32_t>& xy;
    } others[] = {
        {"one vertex off", GDS_REC_BOUNDARY, nudged}, {"not closed", GDS_REC_BOUNDARY, open},
        {"another start", GDS_REC_BOUNDARY, rotated}, {"clockwise", GDS_REC_BOUNDARY, reversed},
        {"too few vertices", GDS_REC_BOUNDARY, fewer}, {"a path", GDS_REC_PATH, circle},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        Element el(o.record);
        // SetXYCompressed, which detected the exact polygons above, must keep each near miss
        // vertex for vertex.
        el.e->SetXYCompressed(o.xy.data(), int(o.xy.size() / 2));
        EXPECT_FALSE(el.e->IsCircleForm());
        EXPECT_EQ(el.Decoded(), o.xy);
    }
}

TEST(CoordStorage, CircleEditsSeeTheSameVertices)
{
    const std::vector<int32_t> xy = CirclePolygon(100, 200, 37);
    const int n = int(xy.size() / 2);
    auto shifted = [&](int dx, int dy) {
        std::vector<int32_t> v = xy;
        for (size_t i = 0; i < v.size(); i += 2) {
            v[i] += dx;
            v[i + 1] += dy;
        }
        return v;
    };
    Element el;
    // Layer and data type are set around SetXYCompressed to check that the vertex storage and
    // these fields leave each other alone.
    el.e->SetLayer(5);
    el.e->SetXYCompressed(xy.data(), n);
    el.e->SetLayer(7);
    el.e->SetDataType(3);
    EXPECT_TRUE(el.e->IsCircleForm());
    EXPECT_EQ(el.Decoded(), xy);
    el.e->Move(-1000, 25);
    EXPECT_TRUE(el.e->IsCircleForm());
    EXPECT_EQ(el.Decoded(), shifted(-1000, 25));
    // With centre (100, 200) and r = 37 moved by (-1000, 25), xmin is 100 - 37 - 1000 = -937 and
    // ymax 200 + 37 + 25 = 262.
    EXPECT_EQ(el.e->BoxXMin(), 100 - 37 - 1000);
    EXPECT_EQ(el.e->BoxYMax(), 200 + 37 + 25);
    el.e->Move(1000, -25);
    el.e->CalcBBox();
    // Moving back and recomputing the box must land on the original circle exactly.
    EXPECT_TRUE(el.e->IsCircleForm());
    EXPECT_EQ(el.Decoded(), xy);
    // Read into a structure, a circle's record shrinks as a rectangle's does; edits that need
    // the long fields see the same vertices.
    el.e = el.e->ShrinkRect();
    EXPECT_TRUE(el.e->IsShortRecord());
    EXPECT_EQ(el.e->GetNumPoints(), n);
    EXPECT_EQ(el.Decoded(), xy);
    EXPECT_EQ(el.e->GetLayer(), 7);
    EXPECT_EQ(el.e->GetDataType(), 3);
    // Layer 70000 is the edit that needs the long fields here; count and vertices must not change
    // with it.
    el.e->SetLayer(70000);
    EXPECT_EQ(el.e->GetLayer(), 70000);
    EXPECT_EQ(el.e->GetNumPoints(), n);
    EXPECT_EQ(el.Decoded(), xy);
    el.e->Move(3, 4);
    EXPECT_TRUE(el.e->IsCircleForm());
    EXPECT_EQ(el.Decoded(), shifted(3, 4));
    el.e->OffsetBBox(0, 0);
    EXPECT_EQ(el.Decoded(), shifted(3, 4));
    Element small;
    small.e->SetXYCompressed(xy.data(), n);
    small.e = small.e->ShrinkRect();
    small.e->SetRawBBox(0, 0, 1, 1);
    EXPECT_FALSE(small.e->IsCircleForm());
    EXPECT_EQ(small.Decoded(), xy);
    // This record never had a layer set, so it reads as -1.
    EXPECT_EQ(small.e->GetLayer(), -1);

    Element vertex;
    vertex.e->SetXYCompressed(xy.data(), n);
    // Vertex 3 is x at index 6 and y at index 7; (0, 0) lies outside the circle, so the box grows
    // to xmin 0.
    vertex.e->MoveVertex(3, 0, 0);
    EXPECT_FALSE(vertex.e->IsCircleForm());
    std::vector<int32_t> want = xy;
    want[6] = want[7] = 0;
    EXPECT_EQ(vertex.Decoded(), want);
    EXPECT_EQ(vertex.e->BoxXMin(), 0);

    // A box set apart from the vertices, or a move clamped at the end of the range, leaves
    // the form and keeps the vertices.
    Element box;
    box.e->SetXYCompressed(xy.data(), n);
    box.e->SetRawBBox(-1, -1, 1, 1);
    EXPECT_FALSE(box.e->IsCircleForm());
    EXPECT_EQ(box.Decoded(), xy);
    Element edge;
    edge.e->SetXYCompressed(xy.data(), n);
    // Vertex 0 at x = 137 would pass INT_MAX and is clamped, while vertex n / 2, the opposite
    // point at x = 63 since n is a multiple of 4, ends at INT_MAX - 37.
    edge.e->Move(INT_MAX - 100, 0);
    EXPECT_FALSE(edge.e->IsCircleForm());
    const std::vector<int32_t> clamped = edge.Decoded();
    EXPECT_EQ(clamped[0], INT_MAX);
    EXPECT_EQ(clamped[1], 200);
    EXPECT_EQ(clamped[2 * (n / 2)], INT_MAX - 100 + (100 - 37));
}

// Each thread regenerates outlines on its own: drawing threads decode circles of many radii
// at once.
TEST(CoordStorage, ThreadsDecodeCirclesOfManyRadii)
{
    std::vector<std::unique_ptr<Element>> circles;
    std::vector<std::vector<int32_t>> want;
    // 67 circles of radius 1 to 199 in steps of 3, each at its own centre, so vertex counts differ
    // between them.
    for (int r = 1; r < 200; r += 3) {
        want.push_back(CirclePolygon(r * 10, -r, r));
        circles.push_back(std::make_unique<Element>());
        circles.back()->e->SetXYCompressed(want.back().data(), int(want.back().size() / 2));
        ASSERT_TRUE(circles.back()->e->IsCircleForm());
    }
    bool ok[4] = {true, true, true, true};
    auto run = [&](int t) {
        // Thread t starts at index t with stride 1 for even t and 2 for odd t, so threads overlap
        // on many circles; each writes only its own ok slot.
        for (int k = 0; k < 20; ++k)
            for (size_t i = t; i < circles.size(); i += 1 + t % 2)
                ok[t] = ok[t] && circles[i]->Decoded() == want[i];
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(run, t);
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(ok[0] && ok[1] && ok[2] && ok[3]);
}

// One vertex (an SREF's, a TEXT's) stays inside the element record: no block of its own.
TEST(CoordStorage, OneVertexStaysInTheRecord)
{
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (int record : {GDS_REC_SREF, GDS_REC_TEXT}) {
        Element el(record);
        // Taken after the record is created, so only coordinate blocks count.
        const size_t withRecord = LayoutHeapGetStats().blocksInUse;
        el.Raw({-5, 123456789});
        el.e->CompressXY();
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord);
        const unsigned char* bytes = el.e->GetCoordBytes();
        const unsigned char* rec = reinterpret_cast<const unsigned char*>(el.e);
        // The eight raw bytes lie inside the element object's own memory.
        EXPECT_TRUE(bytes >= rec && bytes < rec + sizeof(CGDSElement));
        EXPECT_EQ(el.e->GetCoordByteCount(), 8u);
        EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{-5, 123456789}));
        el.e->SetAllXY(std::vector<int32_t>{1, 2, 3, 4}.data(), 2);   // grows into a block
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord + 1);
        EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{1, 2, 3, 4}));
    }
    // Destroying each element must return every block it took.
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

TEST(CoordStorage, DeltaWidthBoundaries)
{
    // Widths by these cases: 1 byte for -128 to 127, 2 for -32768 to 32767, 3 for -8388607 to
    // 8388607 and 4 beyond; unlike the smaller widths, 3 bytes exclude the most negative value,
    // -8388608.
    const struct {
        int64_t d;
        int w;
    } cases[] = {{0, 1},          {-128, 1},        {127, 1},          {-129, 2},          {128, 2},
                 {-32768, 2},     {32767, 2},       {-32769, 3},       {32768, 3},         {8388607, 3},
                 {-8388607, 3},   {-8388608, 4},    {8388608, 4},      {INT_MAX, 4},       {int64_t(INT_MIN), 4}};
    for (auto c : cases) {
        EXPECT_EQ(CGDSElement::DeltaWidthOf(c.d), c.w) << c.d;
        unsigned char buf[4] = {};
        CGDSElement::EncodeDelta(buf, c.d, c.w);
        // Compared as int32, so INT_MIN must come back whole after a four-byte round trip.
        EXPECT_EQ(int32_t(CGDSElement::DecodeDelta(buf, c.w)), int32_t(c.d)) << c.d;
    }
}

TEST(CoordStorage, RandomRoundTrip)
{
    std::mt19937 rng(12345);
    const int32_t spans[] = {100, 30000, 8000000, INT_MAX};
    for (int round = 0; round < 400; ++round) {
        int n = 1 + int(rng() % 40);
        // Rounds cycle through steps of up to 100, 30000, 8000000 and the full span, calling for
        // widths 1 to 4; two rounds in three are Manhattan, where steps often change one axis
        // only.
        int32_t span = spans[round % 4];
        bool manhattan = round % 3 != 0;
        std::uniform_int_distribution<int64_t> step(-int64_t(span), span);
        std::uniform_int_distribution<int32_t> any(INT_MIN, INT_MAX);
        std::vector<int32_t> xy;
        int32_t x = any(rng), y = any(rng);
        for (int i = 0; i < n; ++i) {
            xy.push_back(x);
            xy.push_back(y);
            // Steps wrap around the int32 range on purpose: the storage must not care.
            if (!manhattan || rng() % 2)
                x = int32_t(uint32_t(x) + uint32_t(step(rng)));
            if (!manhattan || rng() % 2 == 0 || i % 5 == 0)
                y = int32_t(uint32_t(y) + uint32_t(step(rng)));
        }
        Element el(GDS_REC_PATH);
        el.Raw(xy);
        // Taken before compression: eight bytes per raw vertex.
        size_t raw = el.e->GetCoordByteCount();
        el.e->CompressXY();
        ASSERT_EQ(el.Decoded(), xy) << "round " << round;
        // Never larger than the raw form.
        size_t stored = el.e->GetCoordByteCount() + (el.e->GetAxisBitmap() ? size_t(n / 8 + 1) : 0);
        // The bitmap is counted here as n / 8 + 1 bytes, so for n = 40 the compressed bytes plus 6
        // must stay within 320.
        EXPECT_LE(stored, raw) << "round " << round;
    }
}

TEST(CoordStorage, UncompressedAndSecondCompression)
{
    Element el;
    el.Raw({0, 0, 10, 0, 10, 10});
    EXPECT_EQ(el.e->GetCoordByteCount(), 24u);
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{0, 0, 10, 0, 10, 10}));
    el.e->CompressXY();
    Bytes once = el.Bytes();
    el.e->CompressXY();   // already compressed: left alone
    EXPECT_EQ(el.Bytes(), once);

    Element ref(GDS_REC_SREF);
    ref.Raw({5, 6});
    ref.e->CompressXY();   // references stay raw
    EXPECT_EQ(ref.e->GetDeltaWidth(), 0);
}

TEST(CoordStorage, DecodeArrayIsReused)
{
    Element a, b;
    a.Raw({1, 1, 2, 2});
    b.Raw({7, 7, 8, 8});
    const int32_t* pa = a.e->GetXY();
    const int32_t* pb = b.e->GetXY();
    // Both calls return the same array, and pa[0] now reads 7 from b: a's vertices must be copied
    // before the next decode on this thread.
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(pa[0], 7);
}

TEST(CoordStorage, EditsRecompress)
{
    Element el(GDS_REC_PATH);
    el.Raw({0, 0, 0, 100, 100, 100, 100, 0, 0, 0});
    el.e->CompressXY();
    ASSERT_NE(el.e->GetAxisBitmap(), nullptr);
    el.e->MoveVertex(2, 120, 110);   // off its axis: x/y form
    EXPECT_EQ(el.e->GetAxisBitmap(), nullptr);
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{0, 0, 0, 100, 120, 110, 100, 0, 0, 0}));
    el.e->MoveVertex(5, 1, 1);   // beyond the last vertex: nothing
    el.e->MoveVertex(-1, 1, 1);
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{0, 0, 0, 100, 120, 110, 100, 0, 0, 0}));
    el.e->Move(-10, 5);
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{-10, 5, -10, 105, 110, 115, 90, 5, -10, 5}));
    // Vertex 2 at x = 110 would pass INT_MAX and stops there; vertex 0 at x = -10 fits and becomes
    // INT_MAX - 10.
    el.e->Move(INT_MAX, 0);   // clamped at the end of the range, not wrapped
    EXPECT_EQ(el.Decoded()[4], INT_MAX);
    EXPECT_EQ(el.Decoded()[0], INT_MAX - 10);
}

TEST(CoordStorage, BadIndicesAndCounts)
{
    Element el;
    // AllocXY starts both vertices at (0, 0), so vertex 0 reads back as zeros.
    el.e->AllocXY(2);
    el.e->SetXY(2, 9, 9);    // outside: ignored
    el.e->SetXY(-1, 9, 9);
    el.e->SetXY(1, 3, 4);
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{0, 0, 3, 4}));
    el.e->TrimNumPoints(1);
    EXPECT_EQ(el.e->GetNumPoints(), 1);
    el.e->TrimNumPoints(5);   // only ever shrinks
    EXPECT_EQ(el.e->GetNumPoints(), 1);

    // Counts the count word cannot hold are refused before anything is allocated.
    LayoutHeapStats before = LayoutHeapGetStats();
    EXPECT_THROW(el.e->AllocXY(kMaxElementPoints + 1), CGDSError);
    EXPECT_THROW(el.e->AllocXY(-1), CGDSError);
    EXPECT_THROW(el.e->SetNumPoints(INT_MAX), CGDSError);
    EXPECT_EQ(LayoutHeapGetStats().mappedBytes, before.mappedBytes);
    // kMaxElementPoints itself is accepted as a count even though only two vertices are stored.
    el.e->SetNumPoints(kMaxElementPoints);
    EXPECT_EQ(el.e->GetNumPoints(), kMaxElementPoints);
    EXPECT_EQ(el.e->GetXY(), nullptr);   // the two stored vertices cannot stand for that many
    el.e->SetNumPoints(0);
}

TEST(CoordStorage, LargeElementUsesItsOwnMapping)
{
    const int n = 50000;
    std::vector<int32_t> xy;
    for (int i = 0; i < n; ++i) {
        xy.push_back(i * 3);
        xy.push_back(i % 2 ? 1000000 : 0);
    }
    Element el(GDS_REC_PATH);
    el.e->SetAllXY(xy.data(), n);
    // Counted after SetAllXY, so the raw block of 50000 vertices is included; after Clear one
    // large block fewer remains.
    size_t large = LayoutHeapGetStats().largeBlocks;
    el.e->CompressXY();
    EXPECT_EQ(el.Decoded(), xy);
    el.e->Clear();
    EXPECT_EQ(LayoutHeapGetStats().largeBlocks, large - 1);
}

TEST(CoordStorage, ThreadsDecodeIntoTheirOwnArrays)
{
    // A drawing thread and the user-interface thread decoding at the same time.
    Element a, b;
    std::vector<int32_t> xa, xb;
    for (int i = 0; i < 500; ++i) {
        xa.insert(xa.end(), {i, 2 * i});
        xb.insert(xb.end(), {-i, 7 * i});
    }
    a.Raw(xa);
    b.Raw(xb);
    a.e->CompressXY();
    b.e->CompressXY();
    bool okA = true, okB = true;
    auto run = [](const Element* el, const std::vector<int32_t>* want, bool* ok) {
        // Each thread stops at its first mismatch; okA and okB each have a single writer.
        for (int k = 0; k < 2000 && *ok; ++k)
            *ok = el->Decoded() == *want;
    };
    std::thread t1(run, &a, &xa, &okA), t2(run, &b, &xb, &okB);
    t1.join();
    t2.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(CoordStorage, CompressionSwitch)
{
    // Compression is on by default, and the tests that turn it off turn it back on.
    EXPECT_TRUE(IsCoordCompression());
    SetCoordCompression(false);
    EXPECT_FALSE(IsCoordCompression());
    SetCoordCompression(true);
    // FreeCoordScratch drops this thread's decode array; the next GetXY must build a new one.
    FreeCoordScratch();
    Element el;
    el.Raw({3, 4, 5, 6});
    EXPECT_EQ(el.Decoded(), (std::vector<int32_t>{3, 4, 5, 6}));   // scratch comes back on demand
}

} // namespace

namespace {

TEST(CoordStorage, DirectCompressionMatchesTheTwoStepPath)
{
    const std::vector<std::vector<int32_t>> shapes = {
        {0, 0, 0, 100, 100, 100, 100, 0, 0, 0}, {0, 0, 10, 0, 0, 10}, {5, 5}, {INT_MIN, 0, INT_MAX, 0},
    };
    // Element defaults to BOUNDARY, so the first shape, a closed rectangle, takes the rectangle
    // form on both paths.
    for (const auto& xy : shapes) {
        Element a, b;
        a.e->SetAllXY(xy.data(), int(xy.size() / 2));
        a.e->CompressXY();
        b.e->SetXYCompressed(xy.data(), int(xy.size() / 2));
        EXPECT_EQ(b.e->GetCountWord(), a.e->GetCountWord());
        EXPECT_EQ(b.Bytes(), a.Bytes());
        EXPECT_EQ((b.e->GetAxisBitmap() != nullptr), (a.e->GetAxisBitmap() != nullptr));
        EXPECT_EQ(b.Decoded(), xy);
    }
    SetCoordCompression(false);
    Element raw;
    // With compression off SetXYCompressed stores plain pairs: 5 vertices × 8 bytes = 40.
    raw.e->SetXYCompressed(shapes[0].data(), 5);
    SetCoordCompression(true);
    EXPECT_EQ(raw.e->GetDeltaWidth(), 0);
    EXPECT_EQ(raw.e->GetCoordByteCount(), 40u);
}

} // namespace

// An AREF's three vertices stay inside the record too; a reference's full transform and a
// path's extensions head the coordinate block, whatever order the values come in, and
// every later change of the vertices keeps them.
TEST(CoordStorage, RareKindDataHeadsTheCoordinateBlock)
{
    const size_t before = LayoutHeapGetStats().blocksInUse;
    {
        Element aref(GDS_REC_AREF);
        const size_t withRecord = LayoutHeapGetStats().blocksInUse;
        // Columns and rows are set before the vertices and must survive them.
        aref.e->SetColRow(3, 2);
        aref.Raw({10, 20, 40, 20, 10, 60});
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord);
        EXPECT_EQ(aref.e->GetColumns(), 3);
        EXPECT_EQ(aref.e->GetRows(), 2);
        EXPECT_TRUE(aref.e->IsValidARef());
        EXPECT_EQ(aref.Decoded(), (std::vector<int32_t>{10, 20, 40, 20, 10, 60}));
        aref.e->SetAngle(90.0);   // a quarter turn stays in the record
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord);
        EXPECT_EQ(aref.e->GetStransData(), nullptr);
        aref.e->SetMag(1.5);      // a magnification does not
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord + 1);
        ASSERT_NE(aref.e->GetStransData(), nullptr);
        EXPECT_EQ(aref.e->GetMag(), 1.5);
        EXPECT_EQ(aref.e->GetAngle(), 90.0);
        EXPECT_EQ(aref.Decoded(), (std::vector<int32_t>{10, 20, 40, 20, 10, 60}));
        EXPECT_EQ(aref.e->GetColumns(), 3);
        // Replacing all vertices keeps the magnification without taking a second block.
        aref.e->SetAllXY(std::vector<int32_t>{1, 2, 3, 4, 5, 6}.data(), 3);
        EXPECT_EQ(aref.e->GetMag(), 1.5);
        EXPECT_EQ(aref.Decoded(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord + 1);
    }
    {
        // Transform first, vertex after (the order of a GDS-II file), and STRANS flags kept.
        Element sref(GDS_REC_SREF);
        const unsigned char reflected[2] = {0x80, 0x00};
        sref.e->SetStrans(reflected, 2);
        sref.e->SetAngle(30.0);
        sref.e->SetAbsMag(true);
        sref.Raw({-7, 9});
        EXPECT_TRUE(sref.e->IsReflected());
        EXPECT_TRUE(sref.e->IsAbsMag());
        EXPECT_EQ(sref.e->GetAngle(), 30.0);
        EXPECT_EQ(sref.e->GetMag(), 1.0);
        EXPECT_EQ(sref.Decoded(), (std::vector<int32_t>{-7, 9}));
        ASSERT_NE(sref.e->GetStransData(), nullptr);
        EXPECT_EQ(sref.e->GetStransData()->flags, sref.e->GetStransData()->flagBytes);
        sref.e->SetStrans(reflected, 2);   // starts the transform anew
        EXPECT_EQ(sref.e->GetAngle(), 0.0);
        EXPECT_TRUE(sref.e->IsReflected());
        EXPECT_FALSE(sref.e->IsAbsMag());
        EXPECT_EQ(sref.Decoded(), (std::vector<int32_t>{-7, 9}));
    }
    {
        Element path(GDS_REC_PATH);
        const size_t withRecord = LayoutHeapGetStats().blocksInUse;
        path.e->SetBgnExtn(0);   // zero extensions take nothing
        path.e->SetEndExtn(0);
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord);
        path.e->SetBgnExtn(-15);
        // The begin extension comes before the vertices and the end extension after them; both,
        // with the compressed vertices, take one block in all.
        path.Raw({0, 0, 1000, 0, 1000, 300});
        path.e->SetEndExtn(25);
        path.e->CompressXY();
        EXPECT_EQ(path.e->GetRawBgnExtn(), -15);
        EXPECT_EQ(path.e->GetRawEndExtn(), 25);
        EXPECT_NE(path.e->GetAxisBitmap(), nullptr);
        EXPECT_EQ(path.Decoded(), (std::vector<int32_t>{0, 0, 1000, 0, 1000, 300}));
        path.e->MoveVertex(1, 500, 500);
        EXPECT_EQ(path.Decoded(), (std::vector<int32_t>{0, 0, 500, 500, 1000, 300}));
        EXPECT_EQ(path.e->GetRawEndExtn(), 25);
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord + 1);
        // Setting the kind again gives back the whole block, coordinates included, not only the
        // extensions.
        path.e->SetElemType(GDS_REC_PATH);   // a new kind starts without the old extensions
        EXPECT_EQ(path.e->GetRawBgnExtn(), 0);
        EXPECT_EQ(LayoutHeapGetStats().blocksInUse, withRecord);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}

// Random sequences of the element's edits, checked after every step against a plain model:
// whatever storage form the element goes through (inline, rectangle, short record, rare
// data at the head of the block), the vertices, transform and extensions come back.
TEST(CoordStorage, RandomEditSequencesMatchAPlainModel)
{
    // A fixed seed makes each failing round and step reproducible from the trace.
    std::mt19937 rng(2026);
    const int records[] = {GDS_REC_BOUNDARY, GDS_REC_BOX, GDS_REC_PATH, GDS_REC_TEXT, GDS_REC_SREF, GDS_REC_AREF};
    const size_t before = LayoutHeapGetStats().blocksInUse;
    for (int round = 0; round < 300; ++round) {
        const int record = records[round % 6];
        CGDSElement* e = CGDSElement::Create(record);
        const bool ref = e->IsReference();
        std::vector<int32_t> xy;   // the model
        // raw mirrors whether the element still holds plain pairs, the only case in which SetXY is
        // applied; strans says whether a transform has been started, which decides whether
        // SetReflected shows.
        bool raw = true, strans = false, reflected = false;
        double mag = 1.0, angle = 0.0;
        int32_t bgn = 0, end = 0;
        auto shape = [&]() {
            std::vector<int32_t> v;
            // Kind 0 is a rectangle in one of two corner orders, kind 4 a two-vertex wire, kind 1
            // one to three random vertices and kinds 2 and 3 one to twelve.
            const int kind = int(rng() % 5);
            const int32_t x0 = int32_t(rng() % 2001) - 1000, y0 = int32_t(rng() % 2001) - 1000;
            const int32_t w = int32_t(rng() % 300), h = int32_t(rng() % 300);
            if (kind == 0)   // a rectangle in one of its corner orders
                v = rng() % 2 ? std::vector<int32_t>{x0, y0, x0 + w, y0, x0 + w, y0 + h, x0, y0 + h, x0, y0}
                              : std::vector<int32_t>{x0 + w, y0 + h, x0 + w, y0, x0, y0, x0, y0 + h, x0 + w, y0 + h};
            else if (kind == 4)   // a short wire: along an axis, or a small diagonal step
                v = rng() % 2 ? std::vector<int32_t>{x0, y0, x0 + w * 1000, y0} : std::vector<int32_t>{x0, y0, x0 - w, y0 + h};
            else
                for (int i = 0, n = 1 + int(rng() % (kind == 1 ? 3 : 12)); i < n; ++i) {
                    v.push_back(int32_t(rng() % 200001) - 100000);
                    v.push_back(int32_t(rng() % 200001) - 100000);
                }
            return v;
        };
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
            switch (rng() % 10) {
            case 0:
            case 1:
                xy = shape();
                e->SetAllXY(xy.data(), int(xy.size() / 2));
                raw = true;
                break;
            case 2:
                if (raw && !xy.empty()) {
                    const int i = int(rng() % (xy.size() / 2));
                    xy[2 * i] += 7;
                    e->SetXY(i, xy[2 * i], xy[2 * i + 1]);
                }
                break;
            case 3:
                e->CompressXY();
                // CompressXY leaves references raw and takes any other kind out of it.
                raw = raw && ref;
                break;
            case 4:
                if (!xy.empty()) {
                    for (size_t i = 0; i < xy.size(); i += 2) {
                        xy[i] -= 3;
                        xy[i + 1] += 5;
                    }
                    e->Move(-3, 5);
                    // After Move and MoveVertex only references stay raw.
                    raw = ref;
                }
                break;
            case 5:
                if (!xy.empty()) {
                    const int i = int(rng() % (xy.size() / 2));
                    xy[2 * i + 1] -= 11;
                    e->MoveVertex(i, xy[2 * i], xy[2 * i + 1]);
                    raw = ref;
                }
                break;
            case 6:
                // A box that differs from the vertices changes no part of the model; the vertices
                // must still come back.
                e->SetRawBBox(-1, -2, 3, 4);
                break;
            case 7: {
                CGDSElement* shrunk = e->ShrinkRecord();   // nobody else holds this element
                e = shrunk;
                break;
            }
            case 8:
                if (rng() % 2) {
                    // Magnifications are 1.0 half the time and otherwise 0.5, 1.0, 1.5 or 2.0.
                    const double m = rng() % 2 ? 1.0 : 0.5 * double(1 + rng() % 4);
                    e->SetMag(m);
                    // The model takes a magnification or angle only for references and TEXT; other
                    // kinds must keep reporting 1.0 and 0.0.
                    if (ref || record == GDS_REC_TEXT) {
                        mag = m;
                        strans = true;
                    }
                } else {
                    // Two times in three a multiple of 90 degrees, otherwise any whole degree
                    // below 360.
                    const double a = double(rng() % 3 ? 90 * (rng() % 4) : rng() % 360);
                    e->SetAngle(a);
                    if (ref || record == GDS_REC_TEXT) {
                        angle = a;
                        strans = true;
                    }
                }
                break;
            default:
                if (record == GDS_REC_PATH) {
                    bgn = int32_t(rng() % 3) * 10;
                    // Extensions are 0, 10 or 20 at the start and 0 or -4 at the end.
                    end = -int32_t(rng() % 2) * 4;
                    e->SetBgnExtn(bgn);
                    e->SetEndExtn(end);
                } else if (ref || record == GDS_REC_TEXT) {
                    if (rng() % 2) {
                        const unsigned char f[2] = {uint8_t(rng() % 2 ? 0x80 : 0), 0};
                        // SetStrans starts the transform anew: reflection from the flag byte,
                        // magnification 1 and angle 0.
                        e->SetStrans(f, 2);
                        strans = true;
                        reflected = f[0] != 0;
                        mag = 1.0;
                        angle = 0.0;
                    } else {
                        const bool on = rng() % 2 != 0;
                        e->SetReflected(on);
                        // Before any transform exists SetReflected must have no visible effect.
                        if (strans)
                            reflected = on;
                    }
                }
                break;
            }
            // Vertices are compared once a shape has been set; transform and extensions are
            // compared on every step.
            if (!xy.empty()) {
                ASSERT_EQ(e->GetNumPoints(), int(xy.size() / 2));
                const int32_t* got = e->GetXY();
                ASSERT_NE(got, nullptr);
                ASSERT_EQ(std::vector<int32_t>(got, got + xy.size()), xy);
            }
            ASSERT_EQ(e->GetMag(), mag);
            ASSERT_EQ(e->GetAngle(), angle);
            ASSERT_EQ(e->IsReflected(), reflected);
            ASSERT_EQ(e->GetRawBgnExtn(), bgn);
            ASSERT_EQ(e->GetRawEndExtn(), end);
        }
        CGDSElement::Destroy(e);
    }
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, before);
}
