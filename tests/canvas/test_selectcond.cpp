// The selection condition without a window: the window and point tests, the hits
// keyed by pixel, the batch a drawing hands over, and moving and deleting each
// selected element once.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "canvas/selectcond.h"
#include "database/modelbuilder.h"

namespace {

// Pixels are user units times the scale, y downwards.
class FixedCanvas : public ISelectionCanvas {
public:
    explicit FixedCanvas(double s = 1.0) : scale(s) {}
    void WorldToDevice(const double* p, int* out) const override
    {
        out[0] = int(std::trunc(p[0] * scale));
        out[1] = int(std::trunc(-p[1] * scale));
    }
    double scale;
};

std::unique_ptr<CSelectCond> Window(const ISelectionCanvas& c, double x0, double y0, double x1, double y1)
{
    const double a[2] = {x0, y0}, b[2] = {x1, y1};
    int da[2], db[2];
    c.WorldToDevice(a, da);
    c.WorldToDevice(b, db);
    return CSelectCond::Make(&c, CSelectCond::kModeWindow, a, b, da, db);
}

std::unique_ptr<CSelectCond> Point(const ISelectionCanvas& c, double x, double y)
{
    const double a[2] = {x, y};
    int da[2];
    c.WorldToDevice(a, da);
    return CSelectCond::Make(&c, CSelectCond::kModePoint, a, nullptr, da, nullptr);
}

SelectionHit HitAt(int x, int y, CGDSElement* e, std::vector<double> box = {})
{
    SelectionHit h;
    h.px = x;
    h.py = y;
    h.element = e;
    if (box.size() == 4) {
        h.hasBox = true;
        std::copy(box.begin(), box.end(), h.box);
    }
    return h;
}

TEST(SelectCond, WindowTakesWhatLiesWhollyInsideEdgesIncluded)
{
    ModelBuilder m;
    m.Begin("C");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    m.Begin("T");
    CGDSElement* sref = m.SRef("C", 0, 0);
    CGDSElement* aref = m.ARef("C", 2, 1, {0, 0}, {4, 0}, {0, 0});
    m.End();
    FixedCanvas canvas;
    struct Case {
        const char* what;
        std::vector<double> pts;
        CGDSElement* element;
        short code;
    };
    const Case cases[] = {
        {"inside", {1, 1, 9, 1, 9, 9}, nullptr, 1},
        {"one vertex outside by 0.001", {1, 1, 10.001, 1, 9, 9}, nullptr, 0},
        {"a vertex on the edge", {0, 0, 10, 0, 10, 10}, nullptr, 1},
        {"a reference", {1, 1, 2, 2}, sref, 3},
        {"an array", {1, 1, 2, 2}, aref, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sel = Window(canvas, 10, 10, 0, 0);  // corners in any order
        EXPECT_EQ(c.code, sel->TestPolygon(c.pts.data(), int(c.pts.size() / 2), nullptr, c.element, nullptr));
        EXPECT_EQ(c.code ? 1 : 0, sel->GetCount());
    }
    // A window of no area takes what lies on its line, and its box is that line.
    auto line = Window(canvas, 0, 5, 10, 5);
    const double on[] = {1, 5, 9, 5};
    const double off[] = {1, 5, 9, 5.0001};
    EXPECT_EQ(1, line->TestPolygon(on, 2, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, line->TestPolygon(off, 2, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, line->GetCount());
    EXPECT_DOUBLE_EQ(1, line->box[0]);
    EXPECT_DOUBLE_EQ(9, line->box[2]);
    EXPECT_TRUE(line->BoxContains(on));
}

TEST(SelectCond, PointSelectionHoldsOneHitWithinAFourPixelSquare)
{
    FixedCanvas canvas(2.0);  // 4 pixels are 2 user units
    const double scale = 2.0;
    struct Case {
        double x, y;
        short code;
    };
    // A square, not a circle: its corner qualifies.
    for (const Case& c : {Case{12, 12, 5}, Case{8, 10, 5}, Case{12.01, 10, 0}, Case{10, 7.9, 0}}) {
        auto sel = Point(canvas, 10, 10);
        const double pts[] = {100, 100, c.x, c.y};
        EXPECT_EQ(c.code, sel->TestPolygon(pts, 2, &scale, nullptr, nullptr)) << c.x << "," << c.y;
    }
    auto sel = Point(canvas, 10, 10);
    const double a[] = {10, 10}, b[] = {11, 11};
    EXPECT_EQ(5, sel->TestPolygon(a, 1, &scale, nullptr, nullptr));
    EXPECT_EQ(0, sel->TestPolygon(b, 1, &scale, nullptr, nullptr));
    EXPECT_EQ(1, sel->GetCount());
    EXPECT_TRUE(sel->IsBoxEmpty());  // a point selection has no box
}

TEST(SelectCond, EveryHitIsKeptAndAPointFindsTheFirstRecordedAtItsPixel)
{
    ModelBuilder m;
    m.Begin("T");
    CGDSElement* e[5];
    for (int i = 0; i < 5; ++i)
        e[i] = m.Rect(1, 0, 0, 1, 1);
    m.End();
    FixedCanvas canvas;
    auto sel = Window(canvas, -100, -100, 100, 100);
    // Two first vertices on one pixel are two hits; a point finds the first.
    const double p[] = {1.2, -3.4}, q[] = {1.7, -3.9};
    const double box[] = {1, -4, 2, -3};
    EXPECT_TRUE(sel->RecordHit(p, e[0], box));
    EXPECT_TRUE(sel->RecordHit(q, e[1], box));
    EXPECT_EQ(2, sel->GetCount());
    EXPECT_EQ(e[0], sel->GetFirstSelected());
    EXPECT_EQ(CSelectCond::kStateRecorded, sel->state);

    // A drawing's batch merges in after what is held, in the order the drawing met it.
    sel->RecordHits({HitAt(1, 3, e[2], {5, 5, 6, 6}), HitAt(-7, 0, e[3]), HitAt(-7, 0, e[4], {0, 0, 1, 1}),
                     HitAt(1, 3, e[4])});
    EXPECT_EQ(6, sel->GetCount());
    EXPECT_EQ(e[3], sel->GetFirstSelected());  // x first, then y
    const int held[] = {1, 3}, shared[] = {-7, 0};
    EXPECT_EQ(e[0], sel->GetNextSelected(held, false));
    EXPECT_EQ(e[3], sel->GetNextSelected(shared, false));
    EXPECT_DOUBLE_EQ(6, sel->box[2]);
    std::vector<CGDSElement*> order;
    for (const CSelectCond::Owned& o : sel->Distinct())
        order.push_back(o.element);
    EXPECT_EQ((std::vector<CGDSElement*>{e[3], e[4], e[0], e[1], e[2]}), order);

    // After a move only the moved elements are recorded, and only their boxes count.
    sel->ClearHits();
    sel->SetBoxEmpty();
    sel->AddTested(e[1]);
    sel->RecordHits({HitAt(0, 0, e[2], {50, 50, 60, 60}), HitAt(0, 1, e[1], {1, 1, 2, 2})});
    EXPECT_EQ(1, sel->GetCount());
    EXPECT_EQ(e[1], sel->GetFirstSelected());
    EXPECT_DOUBLE_EQ(2, sel->box[2]);

    // A point selection keeps one hit, from a batch as from the test.
    auto point = Point(canvas, 0, 0);
    point->RecordHits({HitAt(0, 0, e[0]), HitAt(5, 5, e[1])});
    EXPECT_EQ(1, point->GetCount());
    EXPECT_FALSE(point->RecordHit(p, e[2], nullptr));
    // Without a canvas nothing is recorded.
    point->Reset();
    EXPECT_EQ(0, point->GetCount());
    EXPECT_FALSE(point->RecordHit(p, e[2], nullptr));
}

TEST(SelectCond, NearHitsAreFoundAroundThePointAndNumberedInPixelOrder)
{
    ModelBuilder m;
    m.Begin("T");
    CGDSElement* a = m.Rect(1, 0, 0, 1, 1);
    CGDSElement* b = m.Rect(1, 0, 0, 1, 1);
    m.End();
    FixedCanvas canvas;
    auto sel = Window(canvas, -100, -100, 100, 100);
    sel->RecordHits({HitAt(12, 11, a), HitAt(9, 9, b), HitAt(30, 30, a)});
    // (x + i, y + j) then (x - i, y - j): b at (-1, -1) is met before a at (+2, +1).
    const int at[] = {10, 10};
    EXPECT_EQ(b, sel->GetNextSelected(at, true));
    const int far[] = {20, 20};
    EXPECT_EQ(nullptr, sel->GetNextSelected(far, true));
    std::map<CGDSElement*, int> numbered;
    sel->CollectSelected(numbered);
    ASSERT_EQ(2u, numbered.size());
    EXPECT_EQ(0, numbered[b]);
    EXPECT_EQ(1, numbered[a]);
    EXPECT_EQ(2u, sel->Distinct().size());
}

TEST(SelectCond, APointOffTheHitsFindsNothingEvenOnARecordedElementsBox)
{
    ModelBuilder m;
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    CGDSElement* big = m.Rect(1, 0, 0, 100, 100);
    CGDSElement* cell = m.SRef("C", 50, 50);
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    FixedCanvas canvas;
    auto sel = Window(canvas, -1000, -1000, 1000, 1000);
    // A placed cell is recorded at one vertex of what it draws.
    sel->RecordHits({HitAt(0, 0, big), HitAt(50, -50, cell)});
    struct Case {
        int x, y;
        CGDSElement* want;
    };
    const Case cases[] = {
        {-1, -1, big},        // a recorded pixel at (x + 1, y + 1)
        {52, -48, cell},      // one at (x - 2, y - 2)
        {62, -62, nullptr},   // on the cell, away from its vertex
        {30, -80, nullptr},   // on the big rectangle, away from its vertex
        {1, -1, nullptr},     // beside the vertex, but neither way of the search
        {200, -200, nullptr},
    };
    for (const Case& c : cases) {
        const int at[] = {c.x, c.y};
        EXPECT_EQ(c.want, sel->GetNextSelected(at, true)) << c.x << " " << c.y;
    }
    const int off[] = {52, -48}, on[] = {50, -50};
    EXPECT_EQ(nullptr, sel->GetNextSelected(off, false));
    EXPECT_EQ(cell, sel->GetNextSelected(on, false));
}

TEST(SelectCond, ClearingTheHitsKeepsTheConditionTheBoxAndTheTestedSet)
{
    ModelBuilder m;
    m.Begin("T");
    CGDSElement* a = m.Rect(1, 0, 0, 10, 10);
    CGDSElement* b = m.Rect(1, 50, 50, 60, 60);
    m.End();
    FixedCanvas canvas;
    auto sel = Window(canvas, -5, -5, 70, 70);
    sel->RecordHits({HitAt(0, 0, a, {0, 0, 10, 10}), HitAt(50, -50, b, {50, 50, 60, 60})});
    sel->AddTested(a);
    sel->ClearHits();
    EXPECT_EQ(0, sel->GetCount());
    EXPECT_TRUE(sel->Tested().Contains(a));
    EXPECT_EQ((std::vector<double>{-5, -5, 70, 70}), std::vector<double>(sel->world, sel->world + 4));
    // A view of part of the selection records part of it: the box stays whole.
    sel->RecordHits({HitAt(0, 0, a, {0, 0, 10, 10})});
    EXPECT_EQ((std::vector<double>{0, 0, 60, 60}), std::vector<double>(sel->box, sel->box + 4));
}

TEST(SelectCond, MoveAndDeleteActOnceOnEveryElementRecordedAnywhere)
{
    ModelBuilder m;
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    CGDSElement* rect = m.Rect(1, 0, 0, 5, 5);
    CGDSElement* aref = m.ARef("C", 3, 1, {0, 100}, {60, 100}, {0, 100});
    CGDSElement* keep = m.Rect(2, 7, 7, 8, 8);
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    ASSERT_EQ(1u, top->GetChildren()->size());
    FixedCanvas canvas;
    auto sel = Window(canvas, -1000, -1000, 1000, 1000);
    // The array was drawn three times: three hits, one element.
    std::vector<SelectionHit> hits = {HitAt(0, 0, rect), HitAt(0, -100, aref), HitAt(20, -100, aref),
                                      HitAt(40, -100, aref)};
    for (SelectionHit& h : hits)
        h.owner = top;
    sel->RecordHits(hits);
    ASSERT_EQ(4, sel->GetCount());

    // Out of the 32-bit range: nothing moves.
    std::vector<CGDSStructure*> touched;
    EXPECT_FALSE(sel->MoveSelected(INT_MAX, 0, &touched));
    EXPECT_FALSE(sel->MoveSelected(std::int64_t(1) << 40, 0, &touched));
    EXPECT_EQ(0, rect->BoxXMin());
    EXPECT_EQ(4, sel->GetCount());

    const Box arefBox = RawBoxOf(aref);
    ASSERT_TRUE(sel->MoveSelected(100, -50, &touched));
    EXPECT_EQ(std::vector<CGDSStructure*>{top}, touched);
    EXPECT_EQ((Box{100, -50, 105, -45}), RawBoxOf(rect));
    EXPECT_EQ((Box{arefBox.xmin + 100, arefBox.ymin - 50, arefBox.xmax + 100, arefBox.ymax - 50}), RawBoxOf(aref));
    const std::int32_t* xy = aref->GetXY();
    EXPECT_EQ(100, xy[0]);
    EXPECT_EQ(160, xy[2]);
    EXPECT_EQ(50, xy[3]);
    EXPECT_EQ(0, sel->GetCount());
    EXPECT_EQ(2u, sel->Tested().Size());
    EXPECT_TRUE(sel->Tested().Contains(aref));

    // Recorded again (the next drawing), then deleted: each element once.
    sel->RecordHits(hits);
    touched.clear();
    sel->DeleteSelected(&touched);
    EXPECT_EQ(std::vector<CGDSStructure*>{top}, touched);
    EXPECT_EQ(1, top->GetElementCount());
    EXPECT_EQ(keep, top->GetLayerLists()->back()->elements.back());
    EXPECT_TRUE(top->GetChildren()->empty());  // the array's placement node went with it
    EXPECT_EQ(0, sel->GetCount());
    EXPECT_TRUE(sel->Tested().Empty());  // its elements are gone
    EXPECT_EQ(nullptr, sel->picked);
}

}  // namespace
