// Window extraction read back: references flattened into the extracted structure with
// only the copies that reach the window, placed paths and texts composed with their
// placement, boxes, references without a box, and the requests that are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "database/gdserror.h"
#include "support_extract.h"

namespace {

using ExtractTest = ExtractFixture;

// T places C, a 10 by 10 square, as a 3 by 2 array with a pitch of 20 each way, so copies start at
// x 0, 20, 40 and y 0, 20. Only column 1 (x 20..30) overlaps the window x 10..30, y 5..50 with
// area, and its two copies are clipped to y 5..10 and y 20..30.
TEST_F(ExtractTest, OnlyTheArrayCopiesThatReachTheWindowAreWritten)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.ARef("C", 3, 2, {0, 0}, {60, 0}, {0, 40});
    m.End();
    // Column 0 (x 0..10) only touches the window at x = 10; column 2 (x 40..50) misses it.
    ExtractResult r;
    auto b = Extract(top, Win(10, 5, 30, 50), &r);
    EXPECT_EQ(r.polygons, 2u);
    EXPECT_EQ(Rings(*b, "T"), (std::vector<Ring>{Canonical({{20, 5}, {30, 5}, {30, 10}, {20, 10}}),
                                                 Canonical({{20, 20}, {30, 20}, {30, 30}, {20, 30}})}));
    // The referenced structure itself is not written: everything is in T.
    EXPECT_EQ(b->Find("C"), nullptr);
    // The array is flattened, so T keeps no AREF either.
    EXPECT_EQ(ReadBack::Elements(b->Find("T"), ELEM_AREF).size(), 0u);
}

// Turned by 90 and doubled, the path (0,0)-(100,0) becomes (0,0)-(0,200) and its width 10 and
// extensions 3 and 5 double to 20, 6 and 10. The text at (10,0) lands at (0,20) with angle
// 30+90=120, magnification 1.5*2=3 and its reflection kept.
TEST_F(ExtractTest, PlacedPathsAndTextsKeepTheirOwnTransformComposedWithThePlacement)
{
    m.Begin("C");
    AddPath(m, 1, {{0, 0}, {100, 0}}, 10, 4, 3, 5);
    AddText(m, 2, 10, 0, "label", 30, 1.5, true);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.SRef("C", 0, 0, 90, 2.0);                  // turned and doubled
    m.SRef("C", 1000, 0, 0, 1.0, true);          // mirrored
    m.End();
    auto b = Extract(top, Win(-500, -500, 2000, 500));
    const auto paths = ReadBack::Elements(b->Find("T"), ELEM_PATH);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(ReadBack::Points(paths[0]), (Ring{{0, 0}, {0, 200}}));
    EXPECT_EQ(paths[0]->GetRawWidth(), 20);
    EXPECT_EQ(paths[0]->GetRawBgnExtn(), 6);
    EXPECT_EQ(paths[0]->GetRawEndExtn(), 10);
    EXPECT_EQ(paths[1]->GetRawWidth(), 10);
    const auto texts = ReadBack::Elements(b->Find("T"), ELEM_TEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(ReadBack::Points(texts[0]), (Ring{{0, 20}}));
    EXPECT_DOUBLE_EQ(texts[0]->GetAngle(), 120);
    EXPECT_DOUBLE_EQ(texts[0]->GetMag(), 3);
    EXPECT_TRUE(texts[0]->IsReflected());
    // Through the mirror the text's y and angle flip, so 30 becomes 330 and the text's own
    // reflection is cancelled, while the magnification 1.5 stays.
    EXPECT_EQ(ReadBack::Points(texts[1]), (Ring{{1010, 0}}));
    EXPECT_DOUBLE_EQ(texts[1]->GetAngle(), 330);
    EXPECT_DOUBLE_EQ(texts[1]->GetMag(), 1.5);
    EXPECT_FALSE(texts[1]->IsReflected());
    EXPECT_STREQ(texts[1]->GetString(), "label");
}

// Boxes wholly inside, in T (x 0..10) or through the reference at 20 (x 20..30), stay boxes. Those
// crossing x = 100, at x 90..110 and through the reference at (95,20), are clipped and written as
// boundaries.
TEST_F(ExtractTest, BoxesStayBoxesInsideAndAreCutIntoBoundariesAcrossTheBorder)
{
    m.Begin("C");
    AddBox(m, 1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    AddBox(m, 1, 0, 0, 10, 10);     // inside
    AddBox(m, 1, 90, 0, 110, 10);   // across the border
    m.SRef("C", 20, 0);             // inside, below a reference
    m.SRef("C", 95, 20);            // across, below a reference
    m.End();
    ExtractResult r;
    auto b = Extract(top, Win(0, 0, 100, 100), &r);
    EXPECT_EQ(r.boxes, 2u);
    EXPECT_EQ(r.polygons, 2u);
    // Rings given ELEM_BOX reads T's boxes; the call without a kind is expected to give only the
    // two cut pieces.
    EXPECT_EQ(Rings(*b, "T", ELEM_BOX), (std::vector<Ring>{Canonical({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                                           Canonical({{20, 0}, {30, 0}, {30, 10}, {20, 10}})}));
    EXPECT_EQ(Rings(*b, "T"), (std::vector<Ring>{Canonical({{90, 0}, {100, 0}, {100, 10}, {90, 10}}),
                                                 Canonical({{95, 20}, {100, 20}, {100, 30}, {95, 30}})}));
}

// E is empty, so its reference has no box to clip; the reference is kept and counted, and E is
// written with T.
TEST_F(ExtractTest, AReferenceWithoutABoxStaysAndBringsItsStructure)
{
    m.Begin("E");
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(1, 0, 0, 10, 10);
    m.SRef("E", 5, 5);
    m.End();
    ExtractResult r;
    auto b = Extract(top, Win(0, 0, 20, 20), &r);
    EXPECT_EQ(r.references, 1u);
    ASSERT_NE(b->Find("E"), nullptr);
    const auto refs = ReadBack::Elements(b->Find("T"), ELEM_SREF);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_STREQ(refs[0]->GetSName(), "E");
}

// Layer 2 datatype 0 is hidden, so of the three rectangles only C's layer 1 one, brought into T,
// is written.
TEST_F(ExtractTest, HiddenLayersAreLeftOutEverywhere)
{
    md.doc.GetLayerStyle(2, 0)->m_visible = false;
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.Rect(2, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    m.Rect(2, 0, 0, 5, 5);
    m.SRef("C", 20, 0);
    m.End();
    ExtractResult r;
    auto b = Extract(top, Win(0, 0, 100, 100), &r);
    EXPECT_EQ(r.polygons, 1u);
    for (const CGDSElement* e : ReadBack::Elements(b->Find("T")))
        EXPECT_EQ(e->GetLayer(), 1);
}

// The output first holds three known bytes, so any write by a refused request would show.
TEST_F(ExtractTest, RequestsThatCannotBeMetAreRefusedAndWriteNothing)
{
    m.Begin("A");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Find("A");
    md.Show(top);
    const gdstest::TempFile out("refused.gds");
    gdstest::WriteFile(out, {'o', 'l', 'd'});
    ExtractRequest req;
    req.window = Win(0, 0, 10, 10);
    req.outputPath = out;
    // The dialog was filled for another structure than the one shown now.
    req.structureName = "B";
    EXPECT_THROW(ExtractLayoutWindow(&md.doc, req), CGDSError);
    EXPECT_EQ(gdstest::ReadFile(out), (gdstest::Bytes{'o', 'l', 'd'}));
    // No structure shown.
    md.doc.activeTop = nullptr;
    req.structureName = "A";
    EXPECT_THROW(ExtractLayoutWindow(&md.doc, req), CGDSError);
    // A folder that does not exist.
    md.doc.activeTop = top;
    const gdstest::TempFile missing("no_such_folder/x.gds");
    req.outputPath = missing;
    try {
        ExtractLayoutWindow(&md.doc, req);
        FAIL() << "no error";
    } catch (const CGDSError& e) {
        EXPECT_NE(e.GetMessage().find("Cannot open file"), std::string::npos);
    }
    struct stat st;
    EXPECT_NE(stat((missing.Folder() + "no_such_folder").c_str(), &st), 0);
    // The request met: the old file is replaced.
    req.outputPath = out;
    // The file is rewritten only when the request is met; its size must equal the byte count
    // reported.
    const ExtractResult r = ExtractLayoutWindow(&md.doc, req);
    EXPECT_EQ(r.polygons, 1u);
    EXPECT_EQ(gdstest::ReadFile(out).size(), r.bytes);
}

}  // namespace
