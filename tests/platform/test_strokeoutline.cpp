// The parts a wide stroke is built of, and the whole-pixel form of an axis edge's quad.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/rasterdevice.h"
#include "platform/strokeoutline.h"

namespace {

const RasterColour kWhite = RasterRGB(255, 255, 255);
const RasterColour kBlack = RasterRGB(0, 0, 0);

using PixelSet = std::set<std::pair<int, int>>;

PixelSet BoxPixels(const StrokePixelBox& box)
{
    PixelSet px;
    for (long long y = box.y0; y <= box.y1; ++y)
        for (long long x = box.x0; x <= box.x1; ++x)
            px.insert({int(x), int(y)});
    return px;
}

// An axis edge's pixels told in whole pixels are the pixels the device inks for the edge
// drawn alone with square caps (its quad carried on by the half-width at both ends), for
// every direction and pen width, and match the quad StrokeEdgeQuad builds.
TEST(StrokeOutline, AnAxisEdgeInWholePixelsIsWhatTheDeviceInks)
{
    const int edges[][4] = {{10, 20, 30, 20}, {30, 20, 10, 20}, {15, 5, 15, 33}, {15, 33, 15, 5}, {7, 7, 8, 7}};
    for (int h = 1; h <= 3; ++h)
        for (const auto& e : edges) {
            CRasterDevice dev(48, 48);
            dev.Clear(kWhite);
            RasterPen pen;
            pen.colour = kBlack;
            pen.width = 2 * h;
            pen.cap = LineCap::Square;
            pen.join = LineJoin::Miter;
            dev.SetPen(pen);
            dev.DrawLine(e[0], e[1], e[2], e[3]);
            PixelSet inked;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x)
                    if (dev.GetPixel(x, y) != kWhite)
                        inked.insert({x, y});
            const StrokePixelBox box = StrokeAxisEdgePixels(e[0], e[1], e[2], e[3], h);
            EXPECT_EQ(BoxPixels(box), inked) << "h " << h << " edge " << e[0] << "," << e[1] << " " << e[2] << "," << e[3];

            StrokePt q[4];
            ASSERT_TRUE(StrokeEdgeQuad({e[0] + 0.5, e[1] + 0.5}, {e[2] + 0.5, e[3] + 0.5}, true, true, h, q));
            // Its sides pass through pixel centres (x + 0.5), the far ones just beyond the box.
            EXPECT_EQ(std::min(q[0].x, q[2].x), box.x0 + 0.5);
            EXPECT_EQ(std::max(q[0].x, q[2].x), box.x1 + 1.5);
            EXPECT_EQ(std::min(q[0].y, q[2].y), box.y0 + 0.5);
            EXPECT_EQ(std::max(q[0].y, q[2].y), box.y1 + 1.5);
        }
    StrokePt q[4];
    EXPECT_FALSE(StrokeEdgeQuad({3, 3}, {3, 3}, true, true, 1, q));              // no direction
    EXPECT_FALSE(StrokeEdgeQuad({3, 3}, {3 + 1e-7, 3 + 1e-7}, false, false, 1, q));  // askew and too short
    EXPECT_TRUE(StrokeEdgeQuad({3, 3}, {3 + 1e-7, 3}, false, false, 1, q));         // along an axis it has one
}

TEST(StrokeOutline, JoinCornersByAngleAndJoin)
{
    struct Case {
        StrokePt prev, v, next;
        LineJoin join;
        double limit;
        StrokeCorner want;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {10, 10}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::Square},
        {{0, 0}, {10, 0}, {20, 10}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::Mitre},
        {{0, 0}, {10, 10}, {20, 0}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::Mitre},
        {{0, 0}, {10, 10}, {20, 0}, LineJoin::Bevel, kStrokeMiterLimit, StrokeCorner::Bevel},
        {{0, 0}, {10, 10}, {20, 0}, LineJoin::Round, kStrokeMiterLimit, StrokeCorner::Disc},
        {{0, 0}, {100, 1}, {0, 2}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::Bevel},  // a spike
        {{0, 0}, {100, 1}, {0, 2}, LineJoin::Miter, 1000, StrokeCorner::Mitre},
        {{0, 0}, {10, 0}, {20, 0}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::None},   // straight on
        {{0, 0}, {10, 0}, {5, 0}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::None},    // straight back
        {{0, 0}, {10, 0}, {5, 0}, LineJoin::Round, kStrokeMiterLimit, StrokeCorner::Disc},
        {{0, 0}, {0, 0}, {5, 5}, LineJoin::Miter, kStrokeMiterLimit, StrokeCorner::None},     // no first edge
    };
    for (const Case& c : cases) {
        StrokePt q[4];
        int sign = 0;
        EXPECT_EQ(c.want, StrokeJoinCorner(c.prev, c.v, c.next, 1.0, c.join, c.limit, q, &sign))
            << c.v.x << "," << c.v.y << " then " << c.next.x << "," << c.next.y;
    }
    // The mitre's corners are the bevel's with the mitre point between its outer two, and
    // they wind the way the line turns.
    StrokePt mitre[4], bevel[4];
    int s1 = 0, s2 = 0;
    ASSERT_EQ(StrokeCorner::Mitre, StrokeJoinCorner({0, 0}, {10, 0}, {20, 10}, 1, LineJoin::Miter, 10, mitre, &s1));
    ASSERT_EQ(StrokeCorner::Bevel, StrokeJoinCorner({0, 0}, {10, 0}, {20, 10}, 1, LineJoin::Bevel, 10, bevel, &s2));
    EXPECT_EQ(s1, s2);
    for (int k : {0, 1}) {
        EXPECT_EQ(mitre[k].x, bevel[k].x);
        EXPECT_EQ(mitre[k].y, bevel[k].y);
    }
    EXPECT_EQ(mitre[3].x, bevel[2].x);
    EXPECT_EQ(mitre[3].y, bevel[2].y);
    int s3 = 0;
    StrokePt other[4];
    StrokeJoinCorner({0, 0}, {10, 0}, {20, -10}, 1, LineJoin::Miter, 10, other, &s3);
    EXPECT_EQ(-s1, s3);
}

}  // namespace
