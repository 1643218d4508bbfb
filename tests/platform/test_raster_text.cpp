// Text through FreeType on the raster device, byte decoding, and PNG output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pngwrite.h"
#include "platform/rasterdevice.h"
#include "platform/rasterfont.h"
#include "tempfile.h"

namespace {

const RasterColour kWhite = RasterRGB(255, 255, 255);
const RasterColour kBlack = RasterRGB(0, 0, 0);

// The starting extremes mean a canvas with no ink keeps x0 above x1 and count at 0, so callers
// check count before trusting the bounds.
struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // ink, end exclusive
    int count = 0;
};

// Scans every pixel row by row and treats anything not exactly white as ink, so the device must
// have been cleared to white first; a single dark pixel at (3,4) gives x0=3, x1=4, y0=4, y1=5,
// count 1.
Box Ink(const CRasterDevice& dev)
{
    Box b;
    for (int y = 0; y < dev.GetHeight(); ++y)
        for (int x = 0; x < dev.GetWidth(); ++x)
            if (dev.GetPixel(x, y) != kWhite) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
                b.count++;
            }
    return b;
}

class RasterTextTest : public ::testing::Test {
protected:
    // Skips the whole fixture when no default font file is found, so these tests only run where
    // FreeType has a font to load; otherwise each test starts with a 200x200 white canvas, a
    // 16-pixel font and black text.
    void SetUp() override
    {
        if (FindDefaultFontFile(false, false).empty())
            GTEST_SKIP() << "no DejaVu Sans installed";
        dev.Resize(200, 200);
        dev.Clear(kWhite);
        RasterFontSpec font;
        font.pixelSize = 16;
        dev.SetFont(font);
        dev.SetTextColour(kBlack);
    }
    CRasterDevice dev;
};

TEST_F(RasterTextTest, TextInksInsideItsExtent)
{
    int w = 0, h = 0;
    ASSERT_TRUE(dev.GetTextExtent("HHHH", &w, &h));
    EXPECT_GT(w, 20);
    EXPECT_GE(h, 16);
    int w2 = 0;
    dev.GetTextExtent("HHHHHHHH", &w2, nullptr);
    // The test expects widths to add up: eight H's must measure exactly twice four.
    EXPECT_EQ(w2, 2 * w);
    // The anchor is the top-left of the extent box, so all ink must lie within (50,60) to
    // (50+w,60+h).
    dev.DrawText("HHHH", 50, 60);
    const Box b = Ink(dev);
    ASSERT_GT(b.count, 40);
    EXPECT_GE(b.x0, 50);
    EXPECT_GE(b.y0, 60);
    EXPECT_LE(b.x1, 50 + w);
    EXPECT_LE(b.y1, 60 + h);
    EXPECT_GT(b.x1 - b.x0, w * 3 / 4);  // the ink spans the string
    // Monochrome: only the text colour, no blended edge pixels.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_TRUE(dev.GetPixel(x, y) == kWhite || dev.GetPixel(x, y) == kBlack);
}

TEST_F(RasterTextTest, RightAngleRotationsSwapTheExtent)
{
    int w = 0, h = 0;
    dev.GetTextExtent("HHHH", &w, &h);
    dev.DrawText("HHHH", 100, 100, 0);
    const Box b0 = Ink(dev);
    // Turns are counter-clockwise on a y-down canvas: at 90 the text runs upward from (100,100),
    // filling x from 100 to 100+h and y from 100-w to 100; -90 matches 270, and 450 wraps round to
    // 90.
    struct Case {
        double angle;
        int bx0, by0, bx1, by1;  // where the rotated text box lies
    } cases[] = {
        {90, 100, 100 - w, 100 + h, 100},
        {180, 100 - w, 100 - h, 100, 100},
        {270, 100 - h, 100, 100, 100 + w},
        {-90, 100 - h, 100, 100, 100 + w},
        {450, 100, 100 - w, 100 + h, 100},
    };
    for (const Case& c : cases) {
        dev.Clear(kWhite);
        dev.DrawText("HHHH", 100, 100, c.angle);
        const Box b = Ink(dev);
        // Cached glyphs draw exactly what a fresh font draws.
        CRasterDevice fresh(200, 200);
        fresh.Clear(kWhite);
        fresh.SetFont(dev.GetFont());
        fresh.SetTextColour(kBlack);
        fresh.DrawText("HHHH", 100, 100, c.angle);
        // Compares whole buffers pixel for pixel, so any difference between glyphs reused by dev
        // and glyphs made fresh by the new device shows up as a mismatch.
        EXPECT_EQ(std::vector<uint32_t>(fresh.GetPixels(), fresh.GetPixels() + 200 * 200),
                  std::vector<uint32_t>(dev.GetPixels(), dev.GetPixels() + 200 * 200));
        EXPECT_EQ(b.count, b0.count) << c.angle;  // the same glyph pixels, turned
        EXPECT_GE(b.x0, c.bx0) << c.angle;
        EXPECT_GE(b.y0, c.by0) << c.angle;
        EXPECT_LE(b.x1, c.bx1) << c.angle;
        EXPECT_LE(b.y1, c.by1) << c.angle;
        // Only the 90 and 270 entries are checked for swapped ink width and height; the other
        // angles rely on the count and the bounds.
        if (c.angle == 90 || c.angle == 270) {
            EXPECT_EQ(b.x1 - b.x0, b0.y1 - b0.y0) << c.angle;
            EXPECT_EQ(b.y1 - b.y0, b0.x1 - b0.x0) << c.angle;
        }
    }
    // Any other angle draws too, near the anchor.
    dev.Clear(kWhite);
    dev.DrawText("HHHH", 100, 100, 45);
    const Box b45 = Ink(dev);
    // A 45-degree turn resamples the glyphs, so only more than half the upright count is required,
    // and the bounds allow one text height around the anchor.
    EXPECT_GT(b45.count, b0.count / 2);
    EXPECT_GE(b45.x0, 100 - h);
    EXPECT_LE(b45.y1, 100 + h);
}

TEST_F(RasterTextTest, TextUsesTheRasterOpAndTheClip)
{
    // A yellow background ANDed with red text leaves pure red where glyphs fall, which is what the
    // red count below measures.
    dev.Clear(RasterRGB(255, 255, 0));
    dev.SetRasterOp(RasterOp::And);
    dev.SetTextColour(RasterRGB(255, 0, 0));
    dev.DrawText("Wg", 10, 10);
    const std::vector<uint32_t> once(dev.GetPixels(), dev.GetPixels() + 200 * 200);
    int red = 0;
    for (uint32_t p : once)
        red += p == RasterRGB(255, 0, 0);
    EXPECT_GT(red, 20);
    // XOR twice restores, even where glyph boxes overlap.
    dev.SetRasterOp(RasterOp::Xor);
    dev.SetTextColour(RasterRGB(0, 0, 255));
    // Drawing the same string twice with XOR must bring the buffer back to the snapshot, so both
    // draws must toggle every pixel the same way.
    dev.DrawText("AVAVffjj", 10, 40);
    dev.DrawText("AVAVffjj", 10, 40);
    EXPECT_EQ(std::vector<uint32_t>(dev.GetPixels(), dev.GetPixels() + 200 * 200), once);
    // Clipped text and text far away draw nothing outside the clip.
    dev.SetRasterOp(RasterOp::Copy);
    dev.Clear(kWhite);
    // Twenty H's at 16 pixels run far past the 60-pixel clip, so the ink must stop at x=60.
    dev.SetClipRect(0, 0, 60, 200);
    dev.SetTextColour(kBlack);
    dev.DrawText("HHHHHHHHHHHHHHHHHHHH", 10, 100);
    const Box b = Ink(dev);
    EXPECT_GT(b.count, 0);
    EXPECT_LE(b.x1, 60);
    dev.ResetClipRect();
    // Anchors this far off the canvas must add no ink: the count stays what the clipped text left.
    dev.DrawText("far", 5e12, 5e12);
    dev.DrawText("far", -3e9, 50, 90);
    EXPECT_EQ(Ink(dev).count, b.count);
    // A huge zoomed-in label renders only its visible glyphs.
    RasterFontSpec big;
    big.pixelSize = 100000;  // capped
    dev.SetFont(big);
    // Nothing is asserted here; the call only has to finish while almost all of its 5000 glyphs
    // lie off the canvas.
    dev.DrawText(std::string(5000, 'W'), -50000, -50);
}

TEST_F(RasterTextTest, LabelsWithMoreGlyphsThanTheCacheKeepsDrawTheSameEveryTime)
{
    // Thousands of distinct code points (two-byte UTF-8) in one label fill the glyph cache
    // part way through it: the visible start must come out as when drawn alone, each time.
    std::string many;
    // Each code point is written as two-byte UTF-8, e.g. 0x100 becomes 0xC4 0x80.
    for (uint32_t cp = 0x100; cp < 0x100 + 3000; ++cp) {
        many += char(0xC0 | (cp >> 6));
        many += char(0x80 | (cp & 0x3F));
    }
    // The first 40 characters, two bytes each.
    const std::string start = many.substr(0, 2 * 40);
    auto pixels = [&] { return std::vector<uint32_t>(dev.GetPixels(), dev.GetPixels() + 200 * 200); };
    // The clip keeps only the start of the long label visible, so drawing the whole label and
    // drawing just its start should give the same pixels.
    dev.SetClipRect(0, 0, 150, 200);
    dev.DrawText(start, 5, 20);
    const std::vector<uint32_t> alone = pixels();
    ASSERT_GT(Ink(dev).count, 100);
    for (int round = 0; round < 3; ++round) {
        dev.Clear(kWhite);
        dev.DrawText(many, 5, 20);
        EXPECT_EQ(alone, pixels()) << round;
        dev.Clear(kWhite);
        dev.DrawText(start, 5, 20);
        EXPECT_EQ(alone, pixels()) << round;
    }
}

TEST(RasterFont, MissingFontFileDrawsNothing)
{
    CRasterDevice dev(50, 50);
    dev.Clear(kWhite);
    RasterFontSpec font;
    font.file = "/nonexistent/dir/NoSuchFont.ttf";
    dev.SetFont(font);
    // w and h start at 7 so the test can see the failed call set them to 0.
    int w = 7, h = 7;
    EXPECT_FALSE(dev.GetTextExtent("abc", &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    dev.DrawText("abc", 5, 5);
    EXPECT_EQ(Ink(dev).count, 0);
    // A file that is not a font fails the same soft way.
    font.file = "/proc/self/status";
    dev.SetFont(font);
    dev.DrawText("abc", 5, 5);
    EXPECT_EQ(Ink(dev).count, 0);
}

TEST(RasterFont, BytesDecodeAsUtf8WithLatin1Fallback)
{
    struct Case {
        std::string bytes;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},                      // UTF-8 e-acute
        {"\xE9t\xE9", {0xE9, 't', 0xE9}},          // Latin-1 bytes
        {"\xE2\x82\xAC", {0x20AC}},                // euro sign
        {"\xC0\xAF", {0xC0, 0xAF}},                // overlong form: bytes kept
        {"\xE2\x82", {0xE2, 0x82}},                // truncated sequence
        {"\xED\xA0\x80", {0xED, 0xA0, 0x80}},      // surrogate
        {std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    // out is reused across cases, so each DecodeTextBytes call must replace what the previous case
    // left.
    std::vector<uint32_t> out;
    for (const Case& c : cases) {
        DecodeTextBytes(c.bytes, out);
        EXPECT_EQ(out, c.codes) << c.bytes;
    }
}

// Reads a big-endian 32-bit value, the byte order PNG uses for chunk lengths, sizes and CRCs.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

TEST(RasterPng, WritesAValidRgbImageAndFailsCleanly)
{
    CRasterDevice dev(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            dev.SetPixel(x, y, RasterRGB(x * 30, y * 50, 200));
    const gdstest::TempFile path("raster.png");
    ASSERT_TRUE(WritePng(path, dev));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(f.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    std::vector<uint8_t> idat;
    std::vector<std::string> types;
    size_t pos = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 bytes
    // counted on top of len.
    while (pos + 12 <= f.size()) {
        const uint32_t len = Be32(&f[pos]);
        ASSERT_LE(pos + 12 + len, f.size());
        const std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
        types.push_back(type);
        // The CRC covers the type and the data, len+4 bytes starting at the type field.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, &f[pos + 4], len + 4));
        EXPECT_EQ(crc, Be32(&f[pos + 8 + len])) << type;
        if (type == "IHDR") {
            EXPECT_EQ(Be32(&f[pos + 8]), 7u);
            EXPECT_EQ(Be32(&f[pos + 12]), 5u);
            // Bit depth 8 and colour type 2 mean 8-bit RGB with no alpha.
            EXPECT_EQ(f[pos + 16], 8);
            EXPECT_EQ(f[pos + 17], 2);
        }
        // Image data may be split over several IDAT chunks, so their payloads are joined before
        // inflating.
        if (type == "IDAT")
            idat.insert(idat.end(), f.begin() + pos + 8, f.begin() + pos + 8 + len);
        pos += 12 + len;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // Each of the 5 rows is one filter byte plus 7 RGB triples, 22 bytes, 110 in all.
    std::vector<uint8_t> raw(5 * (7 * 3 + 1));
    uLongf rawLen = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawLen, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(rawLen, raw.size());
    for (int y = 0; y < 5; ++y) {
        // Every row must use filter type 0, so the inflated bytes equal the pixel values directly.
        EXPECT_EQ(raw[y * 22], 0);
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(raw[y * 22 + 1 + x * 3], x * 30);
            EXPECT_EQ(raw[y * 22 + 2 + x * 3], y * 50);
            EXPECT_EQ(raw[y * 22 + 3 + x * 3], 200);
        }
    }
    // Writing into a folder that does not exist must return false.
    EXPECT_FALSE(WritePng(path.Folder() + "no_such_dir/x.png", dev));
    CRasterDevice empty;
    // A default-constructed device with no pixels must also be refused.
    EXPECT_FALSE(WritePng(path, empty));
}

}  // namespace
