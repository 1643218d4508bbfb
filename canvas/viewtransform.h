#pragma once
// The two stages that put user units on the screen: the fit (one scale, the
// extent's lower-left corner as origin, y flipped) and the zoom entry (scale
// and offset in pixels) taken from the zoom history. Pure code: the canvas
// feeds it the client size, the extent and the document's zoom limits.
#include <cstddef>
#include <vector>

#include "drawing/viewtransformer.h"

// A rectangle in pixels. Doubles, so that a far zoom's source rectangle
// cannot overflow while it is built.
struct CanvasRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// Fits a source rectangle into a device rectangle: the result maps the
// reference point onto the device rectangle's origin.
class CViewFit {
public:
    // Null changes nothing.
    void SetDeviceRect(const CanvasRect* rect);
    // Either null changes nothing. ref: x, y.
    void SetWorldRect(const CanvasRect* rect, const double* ref);
    // Writes the fit into t. False, and t untouched, when either rectangle has
    // no area or a value is not finite (nothing to divide by).
    bool Compute(CViewTransformer& t) const;

    CanvasRect device;
    CanvasRect world;
    double refX = 0, refY = 0;
    bool keepAspect = true;
};

// User units <-> client pixels through the fit and the current zoom entry.
struct CCanvasMapping {
    double fitScale = 1.0;         // s
    double originX = 0, originY = 0;  // lower-left corner of the fitted extent
    double layoutHeight = 0;       // H
    CViewTransformer view;         // current zoom entry

    // Device point as doubles (before truncation).
    void WorldToDevice(double x, double y, double& dx, double& dy) const;
    // Truncated toward zero; values beyond the int range saturate.
    void WorldToDeviceInt(double x, double y, int& dx, int& dy) const;
    // False (outputs untouched) when the scales make it undefined.
    bool DeviceToWorld(double px, double py, double& wx, double& wy) const;
};

// Result of fitting an extent into the client area.
struct FitResult {
    double fitScale = 1.0;
    int layoutWidth = 0, layoutHeight = 0;
    double extent[4] = {0, 0, 0, 0};  // the fitted extent (a point grows to the client size)
    CViewTransformer entry;           // the zoom entry that centres the layout
};

// Fits extent (xmin, ymin, xmax, ymax in user units) into a cw x ch client area,
// shrinking it to leave the axis band free when showAxes is set. The extent is
// read only; the result carries the adjusted copy. False for an empty client
// area or an extent that is not finite.
bool ComputeFit(const double* extent, int cw, int ch, bool showAxes, FitResult& out);

// The transform that multiplies the area shown by f about the client centre.
bool MakeZoomByFactor(int cw, int ch, double f, CViewTransformer& out);

// The transform that shows the area of width w and height h centred on (x, y)
// (user units), widened to the window's proportions. False for an empty client
// area, a non-positive or non-finite area, or an undefined mapping.
bool MakeZoomToArea(const CCanvasMapping& m, int cw, int ch, double x, double y, double w, double h,
                    CViewTransformer& out);

// The canvas's zoom history: a list of entries with a current index; never empty.
class CZoomHistory {
public:
    CZoomHistory() { Reset(); }

    // One identity entry, current.
    void Reset();
    int Index() const { return m_index; }
    int Size() const { return int(m_entries.size()); }
    const CViewTransformer& At(int i) const { return m_entries[std::size_t(i)]; }
    const CViewTransformer& Current() const { return m_entries[std::size_t(m_index)]; }
    CViewTransformer& Current() { return m_entries[std::size_t(m_index)]; }

    // Whether the composed scales of a applied after the current entry lie
    // strictly between the limits (non-finite values never do).
    bool Accepts(const CViewTransformer& a, double minScale, double maxScale) const;
    // Inserts a applied after the current entry directly behind it and makes it
    // current; later entries stay behind it.
    void Push(const CViewTransformer& a);
    // Inserts an absolute scale (clamped to 1e-5..1e9) with the current offsets.
    // A NaN scale changes nothing and answers false.
    bool InsertScale(double scale);
    // Move through the history; false when the index could not move.
    bool Previous();
    bool Next();
    bool CanPrevious() const { return m_index > 0; }
    bool CanNext() const { return m_index + 1 < Size(); }

private:
    std::vector<CViewTransformer> m_entries;
    int m_index = 0;
};
