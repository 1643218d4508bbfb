/*
 * Tests the packing of a layer and datatype pair into one LayerKey and the LayerStatus style
 * record. For layers 0 to 255 and datatypes -1 to 255 the key is layer * 257 + datatype + 1, the
 * same number as the style table slot. Every other pair tested keys outside the table, keeps a
 * distinct key, sorts by layer then datatype and splits back exactly. The LayerStatus tests cover
 * the empty constructor, the defaults derived from the layer, deep copying by Assign, which fields
 * equality compares, copying a style onto every map entry with the same key, and Release.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>

#include "database/fillpatterns.h"
#include "database/layerstatus.h"

namespace {

struct KeyCase {
    int layer, datatype;
    LayerKey key;
};

TEST(LayerKeyTest, CommonRangeKeysAreTheTableSlots)
{
    // (255, 255) gives 255 * 257 + 256 = 65791, the last slot, and (255, -1) gives 65535.
    const KeyCase cases[] = {
        {0, -1, 0}, {0, 0, 1}, {1, -1, 257}, {1, 0, 258}, {255, 255, 65791}, {255, -1, 65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeLayerKey(c.layer, c.datatype), c.key) << c.layer << "/" << c.datatype;
        EXPECT_EQ(LayerTableSlot(c.layer, c.datatype), c.key);
    }
}

TEST(LayerKeyTest, PairsOutsideTheTableNeitherAliasNorIndexIt)
{
    // (1, 256) and (2, -1) both give 514 with the plain formula.
    EXPECT_NE(MakeLayerKey(1, 256), MakeLayerKey(2, -1));
    EXPECT_EQ(MakeLayerKey(2, -1), 514);
    // The pairs take in each edge of the table range as well as the extreme int values.
    const int outside[][2] = {{1, 256}, {256, 0}, {-1, 0}, {0, -2}, {65535, 65535}, {40000, 7},
                              {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {0, INT_MIN}, {0, INT_MIN + 514}};
    std::set<LayerKey> keys;
    for (const auto& p : outside) {
        EXPECT_EQ(LayerTableSlot(p[0], p[1]), -1);
        const LayerKey k = MakeLayerKey(p[0], p[1]);
        // A key from outside the table must never land on a slot, where it would share another
        // pair's style.
        EXPECT_FALSE(k >= 0 && k < kLayerTableSize) << p[0] << "/" << p[1];
        EXPECT_TRUE(keys.insert(k).second) << p[0] << "/" << p[1];
        int32_t l = 0, d = 0;
        SplitLayerKey(k, l, d);
        EXPECT_EQ(l, p[0]);
        EXPECT_EQ(d, p[1]);
    }
}

TEST(LayerKeyTest, SplitInvertsAndOrderFollowsLayerThenDatatype)
{
    // Within the table and among larger numbers, keys sort by layer, then datatype.
    const int ordered[][2] = {{0, -1}, {0, 0}, {0, 255}, {1, -1}, {255, 255}};
    const int orderedOutside[][2] = {{0, 256}, {0, 70000}, {1, 300}, {256, -1}, {256, 0}, {65535, 65535}};
    auto checkOrdered = [](const int (*pairs)[2], int n) {
        for (int i = 0; i + 1 < n; ++i)
            EXPECT_LT(MakeLayerKey(pairs[i][0], pairs[i][1]), MakeLayerKey(pairs[i + 1][0], pairs[i + 1][1])) << i;
    };
    checkOrdered(ordered, 5);
    checkOrdered(orderedOutside, 6);
    EXPECT_LT(MakeLayerKey(-5, 0), MakeLayerKey(0, -1));   // negative layers first
    EXPECT_GT(MakeLayerKey(0, 256), MakeLayerKey(255, 255)); // the rest after the table
    // The samples l = 0, 51, ..., 255 and d = -1, 63, ..., 255 include every corner of the table.
    for (int l = 0; l < 256; l += 51)
        for (int d = -1; d < 256; d += 64) {
            int32_t sl, sd;
            SplitLayerKey(MakeLayerKey(l, d), sl, sd);
            EXPECT_EQ(sl, l);
            EXPECT_EQ(sd, d);
        }
}

TEST(LayerStatusTest, ConstructorInitialisesEveryField)
{
    LayerStatus s;
    EXPECT_FALSE(s.m_visible);
    EXPECT_FALSE(s.m_fillSolid);
    EXPECT_FALSE(s.m_drawHatch);
    EXPECT_EQ(s.m_layer, -1);
    EXPECT_EQ(s.m_datatype, -1);
    EXPECT_FALSE(s.m_fillColour.IsOk());
    EXPECT_FALSE(s.m_outlineColour.IsOk());
    EXPECT_EQ(s.GetDescription(), nullptr);
    EXPECT_EQ(s.GetPen(), nullptr);
    EXPECT_FALSE(s.HasPattern());
    EXPECT_EQ(s.m_penStyle, kPenSolid);
    EXPECT_EQ(s.m_penWidth, 1);
    EXPECT_EQ(s.m_order3D, 0);
    EXPECT_EQ(s.m_height3D, 1.0f);
    EXPECT_EQ(s.m_zLevel3D, 0.0f);
    // With no valid fill colour, the RGB answer is 0.
    EXPECT_EQ(s.GetFillRGB(), 0u);
}

struct DefaultCase {
    int layer;
    int colourRow;
    int pattern;
};

TEST(LayerStatusTest, DefaultColourAndPatternComeFromTheLayer)
{
    // In these cases the colour row is the layer modulo 40 with a non-negative result: for
    // example, 300 gives 20, -1 gives 39 and -41 gives 39.
    const DefaultCase cases[] = {
        {0, 0, 0}, {22, 22, 0}, {40, 0, 18}, {41, 1, 19}, {300, 20, 14}, {65535, 15, 19}, {-1, 39, 21}, {-41, 39, 3},
    };
    for (const auto& c : cases) {
        std::unique_ptr<LayerStatus> s(LayerStatus::CreateDefault(c.layer, 7));
        const NamedColour& nc = NamedColourTable[c.colourRow];
        // The expected value packs red, green and blue into bits 23..16, 15..8 and 7..0.
        const std::uint32_t rgb = std::uint32_t(nc.red) << 16 | nc.green << 8 | nc.blue;
        EXPECT_EQ(s->GetFillRGB(), rgb) << c.layer;
        EXPECT_EQ(s->GetOutlineRGB(), rgb) << c.layer;
        EXPECT_EQ(s->m_fillColour.Alpha(), 255);
        EXPECT_EQ(s->GetPatternIndex(), c.pattern) << c.layer;
        EXPECT_EQ(s->m_layer, c.layer);
        EXPECT_EQ(s->m_datatype, 7);
    }
    std::unique_ptr<LayerStatus> s41(LayerStatus::CreateDefault(41, -1));
    EXPECT_STREQ(NamedColourTable[1].name, "Brown");
    EXPECT_EQ(s41->GetFillRGB(), 0xA52A00u);
    EXPECT_TRUE(s41->m_visible);
    EXPECT_FALSE(s41->m_fillSolid);
    EXPECT_FALSE(s41->m_drawHatch);
    EXPECT_EQ(s41->m_penStyle, kPenSolid);
    EXPECT_EQ(s41->m_penWidth, 1);
    ASSERT_NE(s41->GetDescription(), nullptr);
    // Unlike the plain constructor, CreateDefault gives an empty description rather than none.
    EXPECT_STREQ(s41->GetDescription(), "");
    ASSERT_NE(s41->GetPen(), nullptr);
    EXPECT_EQ(s41->GetPen()->GetWidth(), 1);
    EXPECT_EQ(s41->GetPen()->GetColour().Red(), 165);
    EXPECT_TRUE(s41->m_fillBrush.IsOk());
    EXPECT_EQ(s41->GetKey(), MakeLayerKey(41, -1));
}

TEST(LayerStatusTest, AssignCopiesDeeplyAndKeepsOwnPatternWhenSourceHasNone)
{
    std::unique_ptr<LayerStatus> src(LayerStatus::CreateDefault(3, 4));
    src->SetDescription("metal");
    src->m_penWidth = 3;
    src->m_penStyle = kPenDotDash;
    src->m_fillSolid = true;
    src->m_order3D = 7;
    src->m_height3D = 2.5f;
    src->m_zLevel3D = 17.5f;

    LayerStatus dst;
    dst.Assign(*src);
    EXPECT_TRUE(dst == *src);
    EXPECT_STREQ(dst.GetDescription(), "metal");
    // Different pointers show that the description text was copied, not shared.
    EXPECT_NE(dst.GetDescription(), src->GetDescription());
    ASSERT_NE(dst.GetPen(), nullptr);
    EXPECT_EQ(dst.GetPen()->GetWidth(), 3);
    EXPECT_EQ(dst.GetPen()->GetStyle(), wxPENSTYLE_DOT_DASH);
    // The pattern index 3 comes from the default for layer 3.
    EXPECT_EQ(dst.GetPatternIndex(), 3);

    LayerStatus noPattern;  // no pattern, no description
    noPattern.m_layer = 9;
    // A source with no pattern leaves the target's pattern as it was, but its missing description
    // is copied as missing.
    dst.Assign(noPattern);
    EXPECT_EQ(dst.GetPatternIndex(), 3);
    EXPECT_EQ(dst.GetDescription(), nullptr);
    EXPECT_EQ(dst.m_layer, 9);
}

TEST(LayerStatusTest, EqualityIgnoresDescriptionAndMissingPattern)
{
    std::unique_ptr<LayerStatus> a(LayerStatus::CreateDefault(5, 1));
    std::unique_ptr<LayerStatus> b(LayerStatus::CreateDefault(5, 1));
    b->SetDescription("other");
    EXPECT_TRUE(*a == *b);
    // An index of -1 counts as no pattern, so it does not break equality.
    b->SetPatternIndex(-1);
    EXPECT_TRUE(*a == *b);
    b->SetPatternIndex(6);
    EXPECT_FALSE(*a == *b);
    // Setting 5 restores a's pattern, so that only the outline colour differs in the next check.
    b->SetPatternIndex(5);
    b->m_outlineColour = wxColour(1, 2, 3);
    EXPECT_FALSE(*a == *b);
    b->m_outlineColour = a->m_outlineColour;
    b->m_zLevel3D = 0.5f;
    EXPECT_FALSE(*a == *b);
}

TEST(LayerStatusTest, MapWideAssignments)
{
    auto make = [](int layer, int dt) { return LayerStatus::CreateDefault(layer, dt); };
    std::unique_ptr<LayerStatus> owned[] = {
        std::unique_ptr<LayerStatus>(make(1, 0)), std::unique_ptr<LayerStatus>(make(1, 1)),
        std::unique_ptr<LayerStatus>(make(2, 0)), std::unique_ptr<LayerStatus>(make(1, 0)),
    };
    LayerMap target{{owned[0]->GetKey(), owned[0].get()}, {owned[1]->GetKey(), owned[1].get()},
                    {owned[2]->GetKey(), owned[2].get()}};
    LayerMap source{{owned[3]->GetKey(), owned[3].get()}};
    owned[3]->m_penWidth = 4;
    owned[3]->SetDescription("via");

    // The single source entry, keyed (1, 0), matches owned[0] only, and the answer counts the
    // entries changed.
    EXPECT_EQ(ApplyLayerMap(source, target), 1);
    EXPECT_EQ(owned[0]->m_penWidth, 4);
    EXPECT_EQ(owned[1]->m_penWidth, 1);  // key not in the source: untouched
    EXPECT_EQ(owned[2]->m_penWidth, 1);

    owned[3]->m_penWidth = 6;
    // The same copy done from one status also carries the description across.
    EXPECT_EQ(owned[3]->ApplyToMatching(target), 1);
    EXPECT_EQ(owned[0]->m_penWidth, 6);
    EXPECT_STREQ(owned[0]->GetDescription(), "via");
}

TEST(LayerStatusTest, ReleaseDropsPenAndDescription)
{
    std::unique_ptr<LayerStatus> s(LayerStatus::CreateDefault(1, 1));
    s->Release();
    EXPECT_EQ(s->GetPen(), nullptr);
    EXPECT_EQ(s->GetDescription(), nullptr);
}

}  // namespace
