#pragma once
// Where a measuring ruler's end snaps: to the nearest point of the shown geometry (a
// vertex or the foot of an edge, drawing/nearestvertex.h) or to the nearest grid point,
// whichever is nearer, the geometry winning a tie. No wx: the canvas and snap_bench call it.
class CGDSStructure;
class IShellDocument;

// The two snapping switches of the ruler, for the whole run; only the Ruler Options
// dialog's OK changes them. Read and written on the user-interface thread.
struct RulerSnapOptions {
    bool snapToGrid = true;    // used only while the grid is shown
    bool snapToCorner = true;  // tried before the grid
};
RulerSnapOptions& GetRulerSnapOptions();

// The grid point nearest to (x, y): each coordinate rounded to the nearest multiple of the
// spacing. False (out untouched) unless the spacing is a finite positive number and the
// result is finite.
bool NearestGridPoint(double x, double y, double spacing, double* out);

struct RulerSnapRequest {
    IShellDocument* document = nullptr;
    CGDSStructure* active = nullptr;
    CGDSStructure* overlay = nullptr;
    // The visible box of the last drawing: elements outside it are not looked at.
    const double* searchBox = nullptr;
    bool gridShown = false;
    double gridSpacing = 0;
    RulerSnapOptions options;
};

// The snapped point for (x, y) in user units; false when there is no candidate (both
// switches off, no geometry and no grid), and out is then untouched.
bool SnapRulerWorldPoint(const RulerSnapRequest& request, double x, double y, double* out);
