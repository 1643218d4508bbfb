/*
 * Draws the program's tool-bar bitmaps, icons and cursors in code rather than reading image files.
 * Each bitmap name maps to a painter function in a static table. Paint runs a painter on a white
 * 24-bit bitmap and then masks out pure white, so shapes that must stay opaque use an off-white
 * paper colour. Bitmaps and icons are drawn on first request and kept in a name-keyed cache, while
 * cursors are drawn anew on every call. Every public lookup upper-cases the requested name before
 * matching.
 */
#include "app/appresources.h"

#include <functional>
#include <map>

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

const wxColour kInk(0, 0, 0);
const wxColour kPaper(250, 250, 250);  // not pure white: pure white is the mask colour
const wxColour kBlue(30, 80, 200);
const wxColour kRed(210, 30, 30);
const wxColour kGreen(20, 150, 40);
const wxColour kYellow(240, 200, 40);
const wxColour kGrey(128, 128, 128);

using Painter = std::function<void(wxDC&)>;

// These helpers replace the DC's current pen or brush. The new one stays in force for every
// following shape until it is set again.
void Pen(wxDC& dc, const wxColour& c, int w = 1) { dc.SetPen(wxPen(c, w)); }
void Brush(wxDC& dc, const wxColour& c) { dc.SetBrush(wxBrush(c)); }
void NoBrush(wxDC& dc) { dc.SetBrush(*wxTRANSPARENT_BRUSH); }

// A sheet with a folded top-right corner: the polygon cuts that corner from (10,0) to (13,3), and
// the two lines draw the fold.
void Page(wxDC& dc)
{
    Pen(dc, kInk);
    Brush(dc, kPaper);
    wxPoint p[] = {{2, 0}, {10, 0}, {13, 3}, {13, 15}, {2, 15}};
    dc.DrawPolygon(5, p);
    dc.DrawLine(10, 0, 10, 3);
    dc.DrawLine(10, 3, 13, 3);
}

// Lens centred at (6,6) with radius 5 and a 3-pixel-wide handle toward the lower right. The
// magnifier cursor uses (6,6) as its hot spot.
void Magnifier(wxDC& dc)
{
    Pen(dc, kInk);
    Brush(dc, wxColour(200, 230, 255));
    dc.DrawCircle(6, 6, 5);
    Pen(dc, kInk, 3);
    dc.DrawLine(10, 10, 14, 14);
}

// A smaller lens for the "2" variants, which leaves room at the right for the label.
void SmallMagnifier(wxDC& dc)
{
    Pen(dc, kInk);
    Brush(dc, wxColour(200, 230, 255));
    dc.DrawCircle(5, 5, 4);
    Pen(dc, kInk, 2);
    dc.DrawLine(8, 8, 11, 11);
}

// Each arm ends one pixel past cx+3 or cy+3, so it still reaches that pixel where DrawLine leaves
// out its end point.
void Plus(wxDC& dc, int cx, int cy, const wxColour& c)
{
    Pen(dc, c, 2);
    dc.DrawLine(cx - 3, cy, cx + 4, cy);
    dc.DrawLine(cx, cy - 3, cx, cy + 4);
}

void Minus(wxDC& dc, int cx, int cy, const wxColour& c)
{
    Pen(dc, c, 2);
    dc.DrawLine(cx - 3, cy, cx + 4, cy);
}

void Cross(wxDC& dc, int cx, int cy, const wxColour& c)
{
    Pen(dc, c, 2);
    dc.DrawLine(cx - 3, cy - 3, cx + 4, cy + 4);
    dc.DrawLine(cx - 3, cy + 3, cx + 4, cy - 4);
}

// A 16x6 yellow strip starting at row y, with ticks at x = 2, 5, 8, 11 and 14. Odd x gives a tick
// 3 long and even x a tick 2 long, so the lengths alternate 2, 3, 2, 3, 2.
void Ruler(wxDC& dc, int y)
{
    Pen(dc, kInk);
    Brush(dc, kYellow);
    dc.DrawRectangle(0, y, 16, 6);
    for (int x = 2; x < 16; x += 3)
        dc.DrawLine(x, y, x, y + ((x % 2) ? 3 : 2));
}

// Bold sans-serif text with its top-left corner at (x,y). Callers pick the size: 6 for the small
// "2" labels and 10 for single letters.
void Label(wxDC& dc, const wxString& text, int x, int y, const wxColour& c, int points = 7)
{
    dc.SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    dc.SetTextForeground(c);
    dc.DrawText(text, x, y);
}

// Two mirrored seven-point outlines with the head at x 1 or x 14 and the shaft between rows 5 and
// 11. left picks the one pointing left.
void Arrow(wxDC& dc, bool left)
{
    Pen(dc, kBlue);
    Brush(dc, kBlue);
    wxPoint l[] = {{1, 8}, {8, 2}, {8, 5}, {14, 5}, {14, 11}, {8, 11}, {8, 14}};
    wxPoint r[] = {{14, 8}, {7, 2}, {7, 5}, {1, 5}, {1, 11}, {7, 11}, {7, 14}};
    dc.DrawPolygon(7, left ? l : r);
}

// 2x2 dots every step pixels, starting at 1. Step 7 gives positions 1, 8 and 15; step 3 gives 1,
// 4, 7, 10 and 13.
void Dots(wxDC& dc, int step)
{
    Pen(dc, kInk);
    for (int y = 1; y < 16; y += step)
        for (int x = 1; x < 16; x += step)
            dc.DrawRectangle(x, y, 2, 2);
}

// Arrow-pointer outline with its tip at (0,0), shifted by (x0,y0) through DrawPolygon's offset
// arguments. The select cursor passes (0,0), so the tip sits on its (0,0) hot spot.
void Pointer(wxDC& dc, int x0, int y0)
{
    Pen(dc, kInk);
    Brush(dc, kPaper);
    wxPoint p[] = {{0, 0}, {0, 11}, {3, 8}, {5, 13}, {7, 12}, {5, 7}, {9, 7}};
    dc.DrawPolygon(7, p, x0, y0);
}

// Built on the first call and shared afterwards. Keys must be upper case, because public lookups
// upper-case the name before searching.
const std::map<wxString, Painter>& Painters()
{
    static const std::map<wxString, Painter> painters = {
        {"NEW", [](wxDC& dc) { Page(dc); }},
        {"OPEN", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kYellow);
             dc.DrawRectangle(0, 3, 7, 3);
             dc.DrawRectangle(0, 5, 15, 10);
         }},
        {"ADD2DOC", [](wxDC& dc) { Page(dc); Plus(dc, 8, 9, kGreen); }},
        {"CLOSE", [](wxDC& dc) { Page(dc); Cross(dc, 8, 9, kRed); }},
        {"SAVE", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             dc.DrawRectangle(1, 1, 14, 14);
             Brush(dc, kPaper);
             dc.DrawRectangle(4, 1, 8, 6);
             Brush(dc, kGrey);
             dc.DrawRectangle(4, 10, 8, 5);
         }},
        {"PRINT", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kPaper);
             dc.DrawRectangle(4, 0, 8, 7);
             Brush(dc, kGrey);
             dc.DrawRectangle(0, 6, 16, 7);
             Brush(dc, kPaper);
             dc.DrawRectangle(4, 11, 8, 5);
         }},
        {"SELECT", [](wxDC& dc) { Pointer(dc, 3, 1); }},
        {"ZOOMIN", [](wxDC& dc) { Magnifier(dc); Plus(dc, 6, 6, kInk); }},
        {"ZOOMOUT", [](wxDC& dc) { Magnifier(dc); Minus(dc, 6, 6, kInk); }},
        {"PAN", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kInk);
             dc.DrawLine(8, 1, 8, 15);
             dc.DrawLine(1, 8, 15, 8);
             wxPoint up[] = {{8, 0}, {5, 4}, {11, 4}};
             wxPoint dn[] = {{8, 15}, {5, 11}, {11, 11}};
             wxPoint lf[] = {{0, 8}, {4, 5}, {4, 11}};
             wxPoint rt[] = {{15, 8}, {11, 5}, {11, 11}};
             dc.DrawPolygon(3, up);
             dc.DrawPolygon(3, dn);
             dc.DrawPolygon(3, lf);
             dc.DrawPolygon(3, rt);
         }},
        {"RULER", [](wxDC& dc) { Ruler(dc, 5); }},
        {"REFRESH", [](wxDC& dc) {
             Pen(dc, kGreen, 2);
             NoBrush(dc);
             // Two arcs of radius 5 around (8,8), each running between two points on that circle.
             // The green triangle drawn next forms the arrow head at the top.
             dc.DrawArc(13, 8, 8, 13, 8, 8);
             dc.DrawArc(8, 3, 13, 8, 8, 8);
             Brush(dc, kGreen);
             wxPoint head[] = {{8, 0}, {12, 3}, {8, 6}};
             dc.DrawPolygon(3, head);
         }},
        {"FIT", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             dc.DrawRectangle(5, 5, 6, 6);
             Pen(dc, kInk, 2);
             dc.DrawLine(1, 1, 5, 1); dc.DrawLine(1, 1, 1, 5);
             dc.DrawLine(14, 1, 10, 1); dc.DrawLine(14, 1, 14, 5);
             dc.DrawLine(1, 14, 5, 14); dc.DrawLine(1, 14, 1, 10);
             dc.DrawLine(14, 14, 10, 14); dc.DrawLine(14, 14, 14, 10);
         }},
        {"PREVIOUS", [](wxDC& dc) { Arrow(dc, true); }},
        {"NEXT", [](wxDC& dc) { Arrow(dc, false); }},
        {"ZOOMIN2", [](wxDC& dc) { SmallMagnifier(dc); Plus(dc, 5, 5, kInk); Label(dc, "2", 10, 5, kRed, 6); }},
        {"ZOOMOUT2", [](wxDC& dc) { SmallMagnifier(dc); Minus(dc, 5, 5, kInk); Label(dc, "2", 10, 5, kRed, 6); }},
        {"PAUSEDRAW", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             dc.DrawRectangle(3, 2, 4, 12);
             dc.DrawRectangle(9, 2, 4, 12);
         }},
        {"STOPDRAW", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kRed);
             dc.DrawRectangle(2, 2, 12, 12);
         }},
        {"TEXT", [](wxDC& dc) { Label(dc, "T", 3, 0, kInk, 10); }},
        {"FILLMODE", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             dc.DrawRectangle(1, 1, 8, 8);
             NoBrush(dc);
             dc.DrawRectangle(6, 6, 9, 9);
         }},
        {"ARRFILL", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             // Cells 4 pixels wide placed every 5 pixels, at 1, 6 and 11, so the 3x3 array spans
             // pixels 1 to 14.
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x)
                     dc.DrawRectangle(1 + 5 * x, 1 + 5 * y, 4, 4);
         }},
        {"ARREDGE", [](wxDC& dc) {
             Pen(dc, kInk);
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x) {
                     // The centre cell is left unfilled, so only the edge cells of the array are
                     // coloured.
                     if (x == 1 && y == 1)
                         NoBrush(dc);
                     else
                         Brush(dc, kBlue);
                     dc.DrawRectangle(1 + 5 * x, 1 + 5 * y, 4, 4);
                 }
         }},
        {"ARROUTLINE", [](wxDC& dc) {
             Pen(dc, kBlue, 2);
             NoBrush(dc);
             dc.DrawRectangle(1, 1, 14, 14);
         }},
        {"IDB_GRIDSETUP", [](wxDC& dc) { Dots(dc, 5); Label(dc, "S", 7, 4, kRed); }},
        {"IDB_COARSEGRID", [](wxDC& dc) { Dots(dc, 7); }},
        {"IDB_FINERGRID", [](wxDC& dc) { Dots(dc, 3); }},
        {"IDB_GRIDONOFF", [](wxDC& dc) {
             Pen(dc, kInk);
             // Grid lines at 2, 6, 10 and 14 in both directions.
             for (int v = 2; v < 16; v += 4) {
                 dc.DrawLine(v, 0, v, 16);
                 dc.DrawLine(0, v, 16, v);
             }
         }},
        {"RULERRMLAST", [](wxDC& dc) { Ruler(dc, 1); Minus(dc, 8, 12, kRed); }},
        {"RULERRMALL", [](wxDC& dc) { Ruler(dc, 1); Cross(dc, 8, 12, kRed); }},
        {"RULEROPTIONS", [](wxDC& dc) {
             Ruler(dc, 1);
             Pen(dc, kInk);
             Brush(dc, kInk);
             for (int x = 3; x < 14; x += 4)
                 dc.DrawRectangle(x, 11, 2, 2);
         }},
        {"HELP1", [](wxDC& dc) {
             Pen(dc, kBlue);
             Brush(dc, kBlue);
             dc.DrawCircle(8, 8, 7);
             // The question mark is in the paper colour rather than pure white, so the mask does
             // not make it transparent.
             Label(dc, "?", 5, 1, kPaper, 9);
         }},
        {"IDB_SELECTOBJECT", [](wxDC& dc) {
             // A dashed selection rectangle with the pointer placed inside it.
             dc.SetPen(wxPen(kInk, 1, wxPENSTYLE_SHORT_DASH));
             NoBrush(dc);
             dc.DrawRectangle(0, 0, 12, 10);
             Pointer(dc, 7, 4);
         }},
        {"IDB_MOVECORNER", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             wxPoint p[] = {{1, 14}, {1, 4}, {11, 2}, {14, 14}};
             dc.DrawPolygon(4, p);
             Brush(dc, kRed);
             dc.DrawRectangle(9, 0, 5, 5);
         }},
        {"IDB_DRAWRECTANGLE", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             dc.DrawRectangle(1, 3, 14, 10);
         }},
        {"IDB_DRAWPOLYGON", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             wxPoint p[] = {{1, 1}, {8, 1}, {8, 8}, {14, 8}, {14, 14}, {1, 14}};
             dc.DrawPolygon(6, p);
         }},
        {"IDB_DRAWPATH", [](wxDC& dc) {
             Pen(dc, kBlue, 3);
             wxPoint p[] = {{1, 14}, {1, 7}, {8, 7}, {8, 2}, {15, 2}};
             dc.DrawLines(5, p);
         }},
        {"IDB_DRAWTEXT", [](wxDC& dc) { Label(dc, "A", 3, 0, kBlue, 10); }},
        {"IDB_INSERTCELL", [](wxDC& dc) {
             Pen(dc, kInk);
             NoBrush(dc);
             dc.DrawRectangle(0, 0, 11, 11);
             Brush(dc, kBlue);
             dc.DrawRectangle(3, 3, 5, 5);
             // The green plus at (12,12) overlaps the lower-right corner of the cell frame.
             Plus(dc, 12, 12, kGreen);
         }},
        {"IDB_ABOUT_APP", [](wxDC& dc) {
             Pen(dc, kInk);
             Brush(dc, kBlue);
             dc.DrawRectangle(1, 1, 9, 6);
             Brush(dc, kRed);
             dc.DrawRectangle(5, 4, 4, 11);
             Brush(dc, kGreen);
             dc.DrawRectangle(7, 9, 8, 5);
         }},
    };
    return painters;
}

// Everything the painter leaves untouched stays pure white and becomes transparent. scale
// multiplies the painter's coordinates: scale 2 on size 32 makes a 16-unit drawing fill the
// bitmap.
wxBitmap Paint(int size, const Painter& painter, int scale = 1)
{
    wxBitmap bmp(size, size, 24);
    {
        // Kept in its own scope, so the memory DC lets go of the bitmap before SetMask reads it.
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetUserScale(scale, scale);
        painter(dc);
    }
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    return bmp;
}

// make is called only when the key is missing. The returned reference stays valid because nothing
// is ever erased from the map. Bitmaps and icons share this key space, so an icon name must differ
// from every bitmap name.
wxBitmap& Cached(const wxString& key, const std::function<wxBitmap()>& make)
{
    static std::map<wxString, wxBitmap> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, make()).first;
    return it->second;
}

// A cursor drawn on a 32 x 32 image with its hot spot.
wxCursor MakeCursor(const Painter& painter, int hotX, int hotY)
{
    // A 32x32 drawing whose untouched area is masked out. The hot-spot options tell wxCursor which
    // pixel is the click point.
    wxImage img = Paint(32, painter).ConvertToImage();
    img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
    img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
    return wxCursor(img);
}

// Arms reach arm pixels each way from the centre, with one pixel added at the far end. For
// (15,15,12) the lines run from 3 toward 28 on both axes.
void CrossHair(wxDC& dc, int cx, int cy, int arm)
{
    Pen(dc, kInk);
    dc.DrawLine(cx - arm, cy, cx + arm + 1, cy);
    dc.DrawLine(cx, cy - arm, cx, cy + arm + 1);
}

// A cross with arm 7 at (8,8) and a 7x7 square around that centre. The corner cursors put their
// hot spot at (8,8).
void CornerMark(wxDC& dc)
{
    CrossHair(dc, 8, 8, 7);
    Pen(dc, kInk);
    NoBrush(dc);
    dc.DrawRectangle(5, 5, 7, 7);
}

}  // namespace

// Upper-casing lets "zoomin" and "ZoomIn" both reach the ZOOMIN painter. An unknown name returns
// wxNullBitmap without adding anything to the cache.
wxBitmap QvrLoadBitmapResource(const wxString& name)
{
    const wxString key = name.Upper();
    const auto& painters = Painters();
    auto it = painters.find(key);
    if (it == painters.end())
        return wxNullBitmap;
    // Always 16x16 at scale 1. It is drawn on the first request, and later requests get the cached
    // bitmap.
    return Cached(key, [&] { return Paint(16, it->second); });
}

// Names come out in the map's sorted key order, not in the order the table lists them.
std::vector<wxString> QvrBitmapResourceNames()
{
    std::vector<wxString> names;
    for (const auto& p : Painters())
        names.push_back(p.first);
    return names;
}

wxIcon QvrLoadIconResource(const wxString& name)
{
    const wxString key = name.Upper();
    wxBitmap bmp;
    // Scale 2 makes the 16-unit IDB_ABOUT_APP drawing fill the 32-pixel icon. It is cached under
    // the icon name, apart from the bitmap's own entry.
    if (key == "MDI_ICN") {
        // 32 x 32: overlapping layers of a layout.
        bmp = Cached(key, [] { return Paint(32, Painters().at("IDB_ABOUT_APP"), 2); });
    } else if (key == "CHRT_ICN") {
        // Has its own painter: a framed 16x16 square holding three overlapping coloured
        // rectangles.
        bmp = Cached(key, [] {
            return Paint(16, [](wxDC& dc) {
                Pen(dc, kInk);
                Brush(dc, kPaper);
                dc.DrawRectangle(0, 0, 16, 16);
                Brush(dc, kBlue);
                dc.DrawRectangle(2, 2, 7, 5);
                Brush(dc, kRed);
                dc.DrawRectangle(6, 5, 3, 9);
                Brush(dc, kGreen);
                dc.DrawRectangle(8, 10, 6, 4);
            });
        });
    } else {
        return wxNullIcon;
    }
    // Only the bitmap is cached; the icon is copied from it again on every call.
    wxIcon icon;
    icon.CopyFromBitmap(bmp);
    return icon;
}

// Builds a new cursor on every call, with no caching. Hot spots follow the drawings: (0,0) at the
// pointer tip, (8,8) at the centre of the 16-unit PAN and corner drawings, and (15,15) at the
// large cross.
wxCursor QvrLoadCursorResource(const wxString& name)
{
    const wxString key = name.Upper();
    if (key == "WXCURSOR_MAGNIFIER")
        return MakeCursor([](wxDC& dc) { Magnifier(dc); }, 6, 6);
    if (key == "CURSOR_SELOBJECT")
        return MakeCursor([](wxDC& dc) {
            Pointer(dc, 0, 0);
            dc.SetPen(wxPen(kInk, 1, wxPENSTYLE_SHORT_DASH));
            NoBrush(dc);
            dc.DrawRectangle(10, 12, 12, 9);
        }, 0, 0);
    if (key == "CURSOR_SEL_OBJ_INSIDE_STAGE")
        return MakeCursor([](wxDC& dc) { Painters().at("PAN")(dc); }, 8, 8);
    if (key == "CURSOR_MOVECORNER")
        return MakeCursor([](wxDC& dc) { CornerMark(dc); }, 8, 8);
    if (key == "CURSOR_MOVECORNER_PLUS")
        return MakeCursor([](wxDC& dc) { CornerMark(dc); Plus(dc, 20, 20, kInk); }, 8, 8);
    if (key == "CURSOR_MOVECORNER_MINUS")
        return MakeCursor([](wxDC& dc) { CornerMark(dc); Minus(dc, 20, 20, kInk); }, 8, 8);
    if (key == "CURSOR_DRAWPOLY")
        return MakeCursor([](wxDC& dc) {
            CrossHair(dc, 8, 8, 7);
            Pen(dc, kInk);
            NoBrush(dc);
            // The outline lies below and to the right of the crosshair, so it stays clear of the
            // (8,8) hot spot.
            wxPoint p[] = {{12, 12}, {26, 12}, {26, 20}, {18, 26}, {12, 26}};
            dc.DrawPolygon(5, p);
        }, 8, 8);
    if (key == "CURSOR_MYCROSS")
        return MakeCursor([](wxDC& dc) { CrossHair(dc, 15, 15, 12); }, 15, 15);
    return wxNullCursor;
}
