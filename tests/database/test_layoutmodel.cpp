// Library and structure built through the reader protocol; names, rename, edits.
#include <gtest/gtest.h>

#include <cstring>

#include "database/gdserror.h"
#include "database/modelbuilder.h"

namespace {

TEST(LayoutModel, ProtocolSortsElementsIntoListsAndCountsThem)
{
    ModelBuilder m;
    CGDSStructure* a = m.Begin("A");
    m.SRef("B", 0, 0);  // B is referenced before it is defined
    CGDSElement* b1 = m.Rect(1, 0, 0, 10, 10);
    m.Text(5, 3, 1, 1, "hello");
    CGDSElement* b2 = m.Rect(1, 20, 0, 30, 10);
    m.lib.NewPath();
    m.lib.SetLayer(1);
    m.lib.SetDataType(0);
    m.lib.SetWidth(4);
    m.lib.SetNumXY(2);
    m.lib.SetXY(0, 0, 0);
    m.lib.SetXY(1, 50, 0);
    CGDSElement* p = m.EndEl();
    m.End();
    CGDSStructure* b = m.Begin("B");
    m.Rect(2, 0, 0, 5, 5);
    m.End();

    EXPECT_EQ(0, a->GetNameIndex());
    EXPECT_EQ(1, b->GetNameIndex());
    EXPECT_EQ(2, m.lib.GetNameTableSize());
    EXPECT_STREQ("B", m.lib.GetSNameString(1));
    EXPECT_EQ(nullptr, m.lib.GetSNameString(2));

    EXPECT_EQ(5, a->GetElementCount());
    ASSERT_NE(nullptr, a->GetReferences());
    EXPECT_EQ(1u, a->GetReferences()->size());
    // References never enter a layer list (they leave one empty list without key): (1, 0)
    // in the order ended and (5, 3).
    ASSERT_EQ(3u, a->GetLayerLists()->size());
    EXPECT_EQ(nullptr, a->GetLayerLists()->at(0)->key);
    EXPECT_TRUE(a->GetLayerLists()->at(0)->elements.empty());
    LayerElemList* l10 = a->FindLayerList(1, 0);
    ASSERT_NE(nullptr, l10);
    EXPECT_EQ((std::vector<CGDSElement*>{b1, b2, p}), l10->elements.ToVector());
    EXPECT_NE(nullptr, a->FindLayerList(5, 3));

    StructStats* st = a->GetStats();
    ASSERT_NE(nullptr, st);
    EXPECT_EQ(1, st->srefs);
    EXPECT_EQ(2, st->counts.at(MakeLayerKey(1, 0)).boundaries);
    EXPECT_EQ(1, st->counts.at(MakeLayerKey(1, 0)).paths);
    EXPECT_EQ(1, st->counts.at(MakeLayerKey(5, 3)).texts);
    EXPECT_EQ(5 + 5 + 1 + 2, st->vertices);  // references add no vertices
    EXPECT_FALSE(a->IsEmpty());
    EXPECT_EQ(5, m.lib.GetMinStepX());
    EXPECT_EQ(5, m.lib.GetMinStepY());
}

// A structure of thousands of pairs: every pair keeps one list, found by pair and by its
// registry record as in a structure of a few, also past the point where lists are indexed.
TEST(LayoutModel, ManyPairsKeepOneListEach)
{
    ModelBuilder m;
    CGDSStructure* s = m.Begin("S");
    const int kPairs = 3000;
    auto pairOf = [](int k) { return std::make_pair(k % 300, k / 300 * 7); };
    // Every pair twice, the second time out of step with the first, references between.
    std::vector<std::vector<CGDSElement*>> want(kPairs);
    m.SRef("S2", 0, 0);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kPairs; ++i) {
            const int k = round == 0 ? i : (i * 7919) % kPairs;
            want[k].push_back(m.Boundary(pairOf(k).first, pairOf(k).second, {{0, 0}, {0, k + 1}, {1, k + 1}, {0, 0}}));
            if (i % 500 == 0)
                m.SRef("S2", k, 0);
        }
    m.End();

    // One list without key (left by the references) and one per pair, in order of first use.
    std::vector<LayerElemList*>* lists = s->GetLayerLists();
    ASSERT_EQ(size_t(kPairs + 1), lists->size());
    EXPECT_EQ(nullptr, lists->at(0)->key);
    EXPECT_EQ(lists->at(0), s->FindLayerListByKey(nullptr));
    for (int k = 0; k < kPairs; ++k) {
        LayerElemList* list = s->FindLayerList(pairOf(k).first, pairOf(k).second);
        ASSERT_EQ(lists->at(size_t(k) + 1), list) << "pair " << k;
        EXPECT_EQ(list, s->FindLayerListByKey(m.registry.GetLayerRecord(pairOf(k).first, pairOf(k).second)));
        EXPECT_EQ(want[k], list->elements.ToVector());
        EXPECT_EQ(2, s->GetStats()->counts.at(MakeLayerKey(pairOf(k).first, pairOf(k).second)).boundaries);
    }
    EXPECT_EQ(nullptr, s->FindLayerList(299, 1));
    EXPECT_EQ(nullptr, s->FindLayerList(-1, 0));

    // A record of another registry for a pair that has a list gets a list of its own; by
    // pair the first one is still found.
    TestLayerRegistry other;
    LayerPair* second = other.GetLayerRecord(5, 0);
    m.lib.SetCurrentStructure(&m, s);
    m.lib.NewBoundary();
    m.lib.SetNumXY(4);
    for (int i = 0; i < 4; ++i)
        m.lib.SetXY(i, i == 2, i == 1 || i == 2);
    CGDSElement* extra = m.lib.EndElement(nullptr, second);
    LayerElemList* secondList = s->FindLayerListByKey(second);
    ASSERT_NE(nullptr, secondList);
    EXPECT_EQ(lists->back(), secondList);
    EXPECT_EQ(lists->at(6), s->FindLayerList(5, 0));
    EXPECT_EQ((std::vector<CGDSElement*>{extra}), secondList->elements.ToVector());

    // Editing finds the lists by pair: a move lands in the existing list, a delete finds it.
    CGDSElement* moved = want[10][0];
    s->MoveElementToLayer(moved, pairOf(20).first, pairOf(20).second, &m.registry);
    EXPECT_EQ(3u, s->FindLayerList(pairOf(20).first, pairOf(20).second)->elements.size());
    EXPECT_EQ(1u, s->FindLayerList(pairOf(10).first, pairOf(10).second)->elements.size());
    s->DeleteElement(moved);
    EXPECT_EQ(2u, s->FindLayerList(pairOf(20).first, pairOf(20).second)->elements.size());
    EXPECT_EQ(size_t(kPairs + 2), lists->size());
}

TEST(LayoutModel, StructureWithoutElementsStaysEmpty)
{
    ModelBuilder m;
    CGDSStructure* e = m.Begin("E");
    m.End();
    EXPECT_TRUE(e->IsEmpty());
    EXPECT_EQ(nullptr, e->GetLayerLists());
    EXPECT_FALSE(e->GetBBox(nullptr, nullptr, nullptr, nullptr));
}

TEST(LayoutModel, SecondDefinitionOfANameFailsTheRead)
{
    ModelBuilder m;
    m.Begin("A");
    m.End();
    m.lib.AddNewStructure();
    try {
        m.lib.SetStrName("A", 1);
        FAIL() << "no error";
    } catch (const CGDSError& e) {
        EXPECT_EQ("CGDSLib::SetStrName Structure A found again!", e.GetMessage());
        EXPECT_EQ("Assign StrName", e.GetCaption());
    }
    // Names differing only in case are different structures.
    m.lib.AddNewStructure();
    EXPECT_NO_THROW(m.lib.SetStrName("a", 1));
    EXPECT_NE(m.Find("A"), m.Find("a"));
}

TEST(LayoutModel, NamesAreBytes)
{
    ModelBuilder m;
    const char name[] = "X\xE9\xFFy";  // not UTF-8
    m.Begin(name);
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    ASSERT_NE(nullptr, m.Find(name));
    EXPECT_STREQ(name, m.Find(name)->GetName());
}

TEST(LayoutModel, RenameReachesEveryReferenceAndRefusesTakenNames)
{
    ModelBuilder m;
    m.Begin("A");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    m.Begin("B");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    m.Begin("TOP");
    CGDSElement* r1 = m.SRef("A", 0, 0);
    CGDSElement* r2 = m.SRef("A", 5, 0);
    m.SRef("GHOST", 9, 9);  // referenced, never defined
    m.End();
    const int tableSize = m.lib.GetNameTableSize();

    m.lib.RenameStructure("A", "C", 1);
    EXPECT_STREQ("C", r1->GetSName());
    EXPECT_STREQ("C", r2->GetSName());
    EXPECT_EQ(nullptr, m.Find("A"));
    ASSERT_NE(nullptr, m.Find("C"));
    EXPECT_STREQ("C", m.Find("C")->GetName());
    EXPECT_EQ(tableSize, m.lib.GetNameTableSize());

    struct Case {
        const char* to;
        const char* message;
    } cases[] = {
        {"B", "Could not rename!\nStructure with name 'B' already exists."},
        {"GHOST", "Could not rename!\nStructure with name 'GHOST' already exists."},
    };
    for (const Case& c : cases) {
        try {
            m.lib.RenameStructure("C", c.to, int(std::strlen(c.to)));
            ADD_FAILURE() << "renamed to " << c.to;
        } catch (const CGDSError& e) {
            EXPECT_EQ(c.message, e.GetMessage());
            EXPECT_EQ("GDSError", e.GetCaption());
        }
        EXPECT_STREQ("C", r1->GetSName());
        EXPECT_EQ(tableSize, m.lib.GetNameTableSize());
    }
    // Nothing happens for an unknown old name.
    EXPECT_NO_THROW(m.lib.RenameStructure("NOPE", "Z", 1));
    EXPECT_EQ(nullptr, m.Find("Z"));
}

TEST(LayoutModel, ClearRemoveLastAndTimes)
{
    ModelBuilder m;
    m.Begin("KEEP");
    m.End();
    m.Begin("SKIPPED");
    m.End();
    m.lib.RemoveLastStructure();
    EXPECT_EQ(nullptr, m.Find("SKIPPED"));
    EXPECT_EQ(1u, m.lib.GetStructures().size());
    int idx = -1;
    m.lib.LocateNdx4Sname("SKIPPED", &idx);
    EXPECT_EQ(1, idx);  // the name stays in the table

    m.lib.SetModTime("2024-01-02 03:04:05 and more");
    EXPECT_STREQ("2024-01-02 03:04:05", m.lib.GetModTime());
    const char shortText[3] = {'1', '2', '\0'};
    m.lib.SetAccessTime(shortText);
    EXPECT_STREQ("12", m.lib.GetAccessTime());

    m.lib.Clear();
    EXPECT_EQ(nullptr, m.Find("KEEP"));
    m.lib.SetStrName("X", 1);  // no current structure, no map trouble
    EXPECT_EQ(nullptr, m.Find("X"));
    EXPECT_EQ(0, m.lib.GetNameTableSize());
    m.lib.Clear();  // twice is harmless
}

TEST(LayoutModel, DeletesAndLayerMovesKeepCountsAndStatistics)
{
    ModelBuilder m;
    m.Begin("LEAF");
    m.Rect(1, 0, 0, 5, 5);
    m.End();
    CGDSStructure* top = m.Begin("TOP");
    CGDSElement* keep = m.SRef("LEAF", 0, 0);
    CGDSElement* gone = m.SRef("LEAF", 10, 0);
    CGDSElement* rect = m.Rect(1, 0, 0, 1, 1);
    CGDSElement* text = m.Text(2, 0, 0, 0, "t");
    m.End();
    top->UpdateBBox();
    ASSERT_NE(nullptr, top->GetChildren());
    ASSERT_EQ(2u, top->GetChildren()->size());
    EXPECT_EQ(gone, top->FindChildNode(gone)->GetReferencingElement());

    top->DeleteElement(gone);
    EXPECT_EQ(nullptr, top->FindChildNode(gone));
    ASSERT_EQ(1u, top->GetChildren()->size());
    EXPECT_EQ(keep, (*top->GetChildren())[0]->GetReferencingElement());
    EXPECT_EQ(1u, top->GetReferences()->size());
    EXPECT_EQ(3, top->GetElementCount());
    EXPECT_EQ(1, top->GetStats()->srefs);

    // A TEXT moved to (5, 3) answers texttype 3 and is found there by a delete.
    top->MoveElementToLayer(text, 5, 3, &m.registry);
    EXPECT_EQ(3, text->GetDataType());
    EXPECT_EQ(0, top->GetStats()->counts.at(MakeLayerKey(2, 0)).texts);
    EXPECT_EQ(1, top->GetStats()->counts.at(MakeLayerKey(5, 3)).texts);
    top->DeleteElement(text);
    EXPECT_EQ(0, top->GetStats()->counts.at(MakeLayerKey(5, 3)).texts);
    EXPECT_TRUE(top->FindLayerList(5, 3)->elements.empty());

    top->DeleteElement(rect);
    EXPECT_EQ(1, top->GetElementCount());
    EXPECT_EQ(0, top->GetStats()->counts.at(MakeLayerKey(1, 0)).boundaries);
    EXPECT_EQ(0, top->GetStats()->vertices);

    // An element that is not in the structure changes nothing.
    CGDSElement* foreign = m.Find("LEAF")->GetLayerLists()->at(0)->elements[0];
    top->DeleteElement(foreign);
    EXPECT_EQ(1, top->GetElementCount());
    EXPECT_EQ(1u, m.Find("LEAF")->GetLayerLists()->at(0)->elements.size());

    // References are not moved into layer lists (they would get two owners).
    top->MoveElementToLayer(keep, 7, 0, &m.registry);
    EXPECT_EQ(nullptr, top->FindLayerList(7, 0));
}

TEST(LayoutModel, DeletingManyAtOnceKeepsTheRestInOrderWithItsCountsAndNodes)
{
    ModelBuilder m;
    m.Begin("LEAF");
    m.Rect(1, 0, 0, 5, 5);
    m.End();
    CGDSStructure* top = m.Begin("TOP");
    std::vector<CGDSElement*> rects, refs;
    for (int i = 0; i < 100; ++i)
        rects.push_back(m.Rect(1 + i % 2, i, 0, i + 1, 1));
    for (int i = 0; i < 10; ++i)
        refs.push_back(m.SRef("LEAF", 10 * i, 50));
    m.End();
    top->UpdateBBox();
    ASSERT_EQ(10u, top->GetChildren()->size());

    PointerSet doomed;
    for (int i = 0; i < 100; i += 3)
        doomed.Insert(rects[size_t(i)]);
    for (int i = 0; i < 10; i += 2)
        doomed.Insert(refs[size_t(i)]);
    // One that is not this structure's stays where it is.
    CGDSElement* foreign = m.Find("LEAF")->GetLayerLists()->at(0)->elements[0];
    doomed.Insert(foreign);
    EXPECT_EQ(39u, top->DeleteElements(doomed));
    EXPECT_EQ(110 - 39, top->GetElementCount());
    EXPECT_EQ(1, m.Find("LEAF")->GetElementCount());

    std::vector<CGDSElement*> left;
    for (LayerElemList* list : *top->GetLayerLists())
        for (CGDSElement* e : list->elements)
            left.push_back(e);
    std::vector<CGDSElement*> expected;
    for (int layer = 1; layer <= 2; ++layer)
        for (int i = layer - 1; i < 100; i += 2)
            if (i % 3 != 0)
                expected.push_back(rects[size_t(i)]);
    EXPECT_EQ(expected, left);
    ASSERT_EQ(5u, top->GetReferences()->size());
    ASSERT_EQ(5u, top->GetChildren()->size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(refs[size_t(2 * i + 1)], top->GetReferences()->at(size_t(i)));
        EXPECT_EQ(refs[size_t(2 * i + 1)], (*top->GetChildren())[size_t(i)]->GetReferencingElement());
    }
    EXPECT_EQ(5, top->GetStats()->srefs);
    EXPECT_EQ(33, top->GetStats()->counts.at(MakeLayerKey(1, 0)).boundaries);
    EXPECT_EQ(0u, top->DeleteElements(PointerSet()));
}

TEST(LayoutModel, EditingAddsElementsThroughTheRegistry)
{
    ModelBuilder m;
    CGDSStructure* s = m.Begin("S");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    m.lib.SetCurrentStructure(&m, s);
    m.lib.NewBoundary();
    m.lib.SetNumXY(4);
    m.lib.SetXY(0, 0, 0);
    m.lib.SetXY(1, 0, 7);
    m.lib.SetXY(2, 7, 7);
    m.lib.SetXY(3, 7, 0);
    CGDSElement* e = s->AddElement(1, 0, &m.registry);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2u, s->FindLayerList(1, 0)->elements.size());
    EXPECT_EQ(2, s->GetElementCount());
    // An element never ended is freed with its structure, not leaked or listed.
    m.lib.NewBox();
    m.lib.NewBoundary();
    EXPECT_EQ(2, s->GetElementCount());
}

TEST(LayoutModel, NodeRecordFailsTheElement)
{
    ModelBuilder m;
    CGDSStructure* s = m.Begin("S");
    EXPECT_THROW(m.lib.NewNode(), CGDSError);
    EXPECT_EQ(nullptr, s->GetCurrentElement());
    m.lib.SetLayer(3);  // no element: ignored
    EXPECT_EQ(-1, m.lib.GetLayer());
}

}  // namespace
