// The pixels the grid cell renderers leave in a cell: fill samples (pattern and
// colour ANDed over the background), outline swatches, line samples, and the
// selected-row marker of the global layers grid.
#include <gtest/gtest.h>

#include <memory>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/settings.h>

#include "database/fillpatterns.h"
#include "database/layerstatus.h"
#include "dialogs/mygridactivecellrenderer.h"
#include "dialogs/woutlinegridcellstrrenderer.h"
#include "gui_harness/gui_harness.h"

namespace {

using Rgb = std::uint32_t;

// Packs a pixel as 0xRRGGBB, so that it compares directly with the constants and with ToRgb.
Rgb Pixel(const wxImage& img, int x, int y)
{
    return Rgb(img.GetRed(x, y)) << 16 | Rgb(img.GetGreen(x, y)) << 8 | img.GetBlue(x, y);
}

// Packs a colour in the same 0xRRGGBB layout as Pixel.
Rgb ToRgb(const wxColour& c)
{
    return Rgb(c.Red()) << 16 | Rgb(c.Green()) << 8 | c.Blue();
}

// Both coordinates are wrapped to the pattern's size, because the pattern repeats across the cell.
// Each row is kFillPatternRowBytes bytes, with the high bit leftmost: x = 9 reads byte 1 with mask
// 0x80 >> 1 = 0x40.
bool PatternBlack(int index, int x, int y)
{
    const std::uint8_t* bits = FillPatternBitmapBits(index);
    x %= kFillPatternSize;
    y %= kFillPatternSize;
    return (bits[y * kFillPatternRowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Each test renders into a one-cell grid whose cell attribute has a white background. The
// attribute reference from GetOrCreateCellAttr is released with DecRef in TearDown.
class RendererTest : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "renderers");
        grid = new wxGrid(frame, wxID_ANY);
        grid->CreateGrid(1, 1);
        attr = grid->GetOrCreateCellAttr(0, 0);
        attr->SetBackgroundColour(*wxWHITE);
    }
    void TearDown() override
    {
        attr->DecRef();
        frame->Destroy();
        qvrtest::PumpEvents(2);
        GuiTest::TearDown();
    }
    // Draws the renderer into a 60 x 30 cell at (5, 4) of a white picture.
    wxImage Render(wxGridCellRenderer& r, bool selected = false)
    {
        // The 70 by 40 bitmap is cleared to white, so any pixel outside the cell that is not white
        // was drawn by the renderer. The DC's scope ends before ConvertToImage, so the bitmap is
        // no longer selected into it.
        wxBitmap bmp(70, 40, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            r.Draw(*grid, *attr, dc, cell, 0, 0, selected);
        }
        return bmp.ConvertToImage();
    }

    wxFrame* frame = nullptr;
    wxGrid* grid = nullptr;
    wxGridCellAttr* attr = nullptr;
    // The cell covers x 5 to 64 and y 4 to 33, which leaves a white margin on every side inside
    // the 70 by 40 picture.
    const wxRect cell{5, 4, 60, 30};
};

TEST_F(RendererTest, FillSampleIsThePatternInBlackOverTheFillColour)
{
    std::unique_ptr<LayerStatus> s(LayerStatus::CreateDefault(16, 0));  // red, pattern 16
    ASSERT_EQ(s->GetFillRGB(), 0xFF0000u);
    CWOutlineGridCellStrRenderer r(s.get(), kSampleFill);
    const wxImage img = Render(r);
    int black = 0;
    // Pattern coordinates are taken relative to the cell's top-left corner. Every pixel must be
    // black where the pattern bit is set and red elsewhere, and at least one black pixel shows the
    // pattern was drawn.
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x) {
            const Rgb want = PatternBlack(16, x, y) ? 0x000000u : 0xFF0000u;
            ASSERT_EQ(Pixel(img, cell.x + x, cell.y + y), want) << x << "," << y;
            black += want == 0;
        }
    EXPECT_GT(black, 0);
    EXPECT_EQ(Pixel(img, 0, 0), 0xFFFFFFu);  // nothing outside the cell

    // Without a valid fill brush (the pattern samples) the pattern stands alone
    // on the cell's background.
    LayerStatus sample;
    // A default LayerStatus with pattern 5 is drawn on a shadow-coloured background. Each pixel is
    // black or shadow by the same bit test.
    sample.SetPatternIndex(5);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    attr->SetBackgroundColour(shadow);
    CWOutlineGridCellStrRenderer p(&sample, kSampleFill);
    const wxImage img2 = Render(p);
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            ASSERT_EQ(Pixel(img2, cell.x + x, cell.y + y), PatternBlack(5, x, y) ? 0u : ToRgb(shadow)) << x << "," << y;
}

TEST_F(RendererTest, OutlineSwatchAndLineSamples)
{
    std::unique_ptr<LayerStatus> s(LayerStatus::CreateDefault(13, 0));  // blue
    ASSERT_EQ(s->GetOutlineRGB(), 0x0000FFu);
    CWOutlineGridCellStrRenderer swatch(s.get(), kSampleOutlineColour);
    const wxImage a = Render(swatch);
    // The swatch fills the cell to both far corners, and the pixel just left of the cell stays
    // white.
    EXPECT_EQ(Pixel(a, cell.x, cell.y), 0x0000FFu);
    EXPECT_EQ(Pixel(a, cell.GetRight(), cell.GetBottom()), 0x0000FFu);
    EXPECT_EQ(Pixel(a, cell.x - 1, cell.y), 0xFFFFFFu);

    // A line across the middle; width 0 draws the thinnest line there is.
    const int mid = cell.y + cell.height / 2;
    // Width 0 must colour exactly one row of the middle column and width 5 five rows, both
    // covering the middle row and leaving the row below the top edge white.
    for (int width : {0, 5}) {
        s->m_penWidth = width;
        CWOutlineGridCellStrRenderer line(s.get(), kSampleLine);
        const wxImage b = Render(line);
        int rows = 0;
        for (int y = cell.y; y <= cell.GetBottom(); ++y)
            rows += Pixel(b, cell.x + cell.width / 2, y) == 0x0000FFu;
        EXPECT_EQ(rows, width == 0 ? 1 : 5) << width;
        EXPECT_EQ(Pixel(b, cell.x + cell.width / 2, mid), 0x0000FFu);
        EXPECT_EQ(Pixel(b, cell.x + cell.width / 2, cell.y + 1), 0xFFFFFFu);
    }
    // A dotted line leaves gaps.
    s->m_penWidth = 1;
    // A dotted line across the middle row must leave more than 5 blue pixels and more than 5 gaps
    // among the cell's 60 columns.
    s->m_penStyle = kPenDot;
    CWOutlineGridCellStrRenderer dots(s.get(), kSampleLine);
    const wxImage c = Render(dots);
    int on = 0;
    for (int x = cell.x; x <= cell.GetRight(); ++x)
        on += Pixel(c, x, mid) == 0x0000FFu;
    EXPECT_GT(on, 5);
    EXPECT_LT(on, cell.width - 5);
    // Other modes draw what the string renderer draws: the background.
    CWOutlineGridCellStrRenderer none(s.get(), 2);
    EXPECT_EQ(Pixel(Render(none), cell.x + 3, mid), 0xFFFFFFu);
}

TEST_F(RendererTest, TheSelectedCellShowsARedTriangle)
{
    // The marker is drawn only when selected. It is red just right of the centre and two pixels
    // above it, but not two left of it or six right, so it points right.
    MyGridActiveCellRenderer r;
    const int cx = cell.x + cell.width / 2, cy = cell.y + cell.height / 2;
    const wxImage plain = Render(r, false);
    EXPECT_NE(Pixel(plain, cx + 1, cy), 0xFF0000u);
    const wxImage selected = Render(r, true);
    EXPECT_EQ(Pixel(selected, cx + 1, cy), 0xFF0000u);
    EXPECT_EQ(Pixel(selected, cx, cy - 2), 0xFF0000u);
    EXPECT_NE(Pixel(selected, cx - 2, cy), 0xFF0000u);  // it points right
    EXPECT_NE(Pixel(selected, cx + 6, cy), 0xFF0000u);
}

}  // namespace
