#pragma once
// A scale drawn along a row or a column of pixels: the canvas's coordinate axes along
// its left and bottom edges, and every measuring ruler. It picks a tick step of 1, 2 or 5
// times a power of ten for a value range, places major and minor ticks, labels the major
// ones ("%.*g", 15 digits) and draws them through the raster device. No wx: the drawing
// thread draws the axes, the user-interface thread the rulers, each on its own device.
//
// Pixel positions are doubles throughout: a ruler at a far zoom spans more pixels than an
// int holds, and the raster device clips what lies outside its buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/viewtransform.h"
#include "platform/rasterdevice.h"

// Where a scale lies on the device, in pixels.
struct AxisRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct AxisTick {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A label's top-left corner (its anchor), measured size and text.
struct AxisLabel {
    double x = 0, y = 0;
    int width = 0, height = 0;
    std::string text;
};

// Values first, first + step, ... (count of them), each rounded to a multiple of the step.
struct AxisRule {
    double first = 0;
    double step = 0;
    std::int64_t count = 0;
};

class CAxis {
public:
    // Flags.
    enum : int {
        kNoMajorValues = 0x10,    // no major values, no minor ticks
        kNoMinorFractions = 0x20  // no minor fractions
    };
    // More ticks than this are never generated: a step that small cannot be seen anyway.
    static constexpr std::int64_t kMaxTicks = 10000;

    CAxis() = default;
    virtual ~CAxis() = default;

    // Chooses the step and the tick rules for the values low .. high. A span below
    // DBL_EPSILON is taken as 1; a range that is not finite gets no ticks.
    void SetRange(double low, double high);
    // The major values (unless kNoMajorValues) and the minor fractions (unless
    // kNoMinorFractions).
    void ComputeTicks();
    // The tick segments and labels from the values and the pixel rectangle; `measure`
    // measures the labels in the label font.
    void Layout(CRasterDevice& measure);
    // Labels (when shown), then the tick segments (when shown) with a 1-pixel solid pen.
    void Draw(CRasterDevice& dev) const;

    double ValueToX(const AxisRect& r, double v) const;
    double ValueToY(const AxisRect& r, double v) const;
    std::string FormatLabel(double v) const;

    // Settings.
    RasterFontSpec labelFont;
    bool vertical = false;  // values along y
    int flags = 0x80;
    bool logarithmic = false;
    bool labelsShown = true;
    bool reversed = false;
    int extendLow = 0, extendHigh = 0;  // the shown range starts or ends at the outer tick
    bool tickLinesShown = true;
    double presetMin = 3.4028234663852886e38, presetMax = 3.4028234663852886e38;  // unset
    double presetStep = 0;  // 0: chosen from the range
    int minorDivisions = 0;
    AxisRect rect;
    RasterColour tickColour = RasterRGB(0, 0, 0);
    RasterColour labelColour = RasterRGB(0, 0, 0);

    // Results.
    double Low() const { return m_low; }
    double High() const { return m_high; }
    double Step() const { return m_major.step; }
    const std::vector<double>& MajorValues() const { return m_majorValues; }
    const std::vector<double>& MinorFractions() const { return m_minorFractions; }
    const std::vector<AxisTick>& Ticks() const { return m_ticks; }
    const std::vector<AxisLabel>& Labels() const { return m_labels; }

protected:
    double Mapped(double v) const;  // fraction of the shown range, before reversal

    double m_low = 0, m_high = 1, m_span = 1, m_inv = 1;
    double m_shownLow = 0, m_shownHigh = 1, m_shownSpan = 1, m_shownInv = 1;
    AxisRule m_major;
    AxisRule m_minor;
    std::vector<double> m_majorValues;
    std::vector<double> m_minorFractions;
    std::vector<AxisTick> m_ticks;
    std::vector<AxisLabel> m_labels;
};

// A measuring ruler: a scale between two points in user units that counts from its start
// along one direction, vertical when |dy| > |dx| (or dx = 0), horizontal otherwise.
class CRulerAxis : public CAxis {
public:
    // The length text's precision ("%.*g").
    static constexpr int kLengthPrecision = 4;

    // The ends in user units; the range is (0, L) or (L, 0) with L the end's coordinate
    // minus the start's along the ruler's direction.
    void SetEnds(double sx, double sy, double ex, double ey);
    bool IsVertical() const { return m_vert; }
    // |L| in user units.
    double Length() const;
    // "%.*g" of the length.
    std::string LengthText() const;
    double StartX() const { return m_s[0]; }
    double StartY() const { return m_s[1]; }
    double EndX() const { return m_e[0]; }
    double EndY() const { return m_e[1]; }

    // Draws the ruler through the mapping: ticks, the base line and, unless dragging, the
    // labels and the length text at the end. `band` is the canvas's axis band height.
    void Draw(CRasterDevice& dev, const CCanvasMapping& mapping, int band, bool dragging);
    // The length text with its top-left corner one pixel left of (x, y).
    void DrawLength(CRasterDevice& dev, double x, double y) const;

private:
    double m_s[2] = {0, 0};
    double m_e[2] = {0, 0};
    double m_length = 0;  // signed, along the direction
    bool m_vert = true;   // dx = 0 at construction
};
