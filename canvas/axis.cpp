/*
 * Turns a value range into tick rules, tick values, pixel segments and labels, and draws them on a
 * raster device. SetRange picks the major step, sets the major and minor rules and resets the
 * shown range. ComputeTicks expands those rules into values, Layout maps the values into rect and
 * measures the labels, and Draw paints what Layout stored. Each stage reads what the one before it
 * left, so after a setting changes they must run again in that order. CRulerAxis sets the range
 * from two world points in SetEnds; its Draw places rect from the mapped ends and then runs
 * ComputeTicks, Layout and the base Draw.
 */
#include "canvas/axis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// v plus one half with the sign of v, truncated toward zero (v is finite).
double RoundAway(double v)
{
    // Half-way values go away from zero: 2.5 gives 3 and -2.5 gives -3. It is used wherever a
    // double must become a whole count or index.
    return std::trunc(v + (v < 0 ? -0.5 : 0.5));
}

void SetSpan(double low, double high, double& span, double& inv)
{
    // A span of nearly zero becomes 1, so inv stays finite and mapping a degenerate range never
    // divides by zero.
    span = high - low;
    if (std::fabs(span) < DBL_EPSILON)
        span = 1.0;
    inv = 1.0 / span;
}

// Beyond this a pixel position is no longer a whole number of pixels: no ticks then.
constexpr double kMaxPixels = 4503599627370496.0;  // 2^52

}  // namespace

// ------------------------------------------------------------------ range and ticks

void CAxis::SetRange(double low, double high)
{
    m_low = low;
    m_high = high;
    SetSpan(low, high, m_span, m_inv);
    // Each call starts from empty rules and a shown range equal to the value range, so an early
    // return below leaves an axis with no ticks rather than stale ones.
    m_major = AxisRule();
    m_minor = AxisRule();
    m_shownLow = low;
    m_shownHigh = high;
    SetSpan(low, high, m_shownSpan, m_shownInv);
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(m_span))
        return;  // no ticks for a range that is not a number

    double c;
    // A preset step is halved until two steps fit inside the span: a preset of 10 on a span of 15
    // gives 5.
    if (presetStep > 0 && std::isfinite(presetStep)) {
        c = presetStep;
        while (2 * c >= m_span && c > 0)
            c *= 0.5;
    } else {
        // Otherwise the span is rounded up to 1, 2, 5 or 10 times its power of ten, a quarter of
        // that is taken, and the quarter is rounded to 1, 2, 5 or 10 times its own power. For a
        // span of 37 this goes 10 × 5 = 50, then 12.5, then 10 × 1 = 10.
        const double span = std::fabs(m_span);
        double d = std::pow(10.0, std::floor(std::log10(span)));
        const double r = span / d;
        d *= r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10;
        d /= 4;
        c = std::pow(10.0, std::floor(std::log10(d)));
        const double q = d / c;
        c *= q < 1.5 ? 1 : q < 3 ? 2 : q < 7 ? 5 : 10;
    }
    // A step that is not positive or not finite leaves the axis with no ticks.
    if (!(c > 0) || !std::isfinite(c))
        return;

    // From the multiple of the step at or below low to the one at or above high. Starting
    // at low itself would round a value half a step off a multiple both ways: a range of
    // -5 .. 5 in steps of 2 would tick -2 twice and never 0.
    const double first = std::floor(low / c) * c;
    const double h = std::ceil(high / c) * c;
    // For 0 .. 37 in steps of 10: first is 0, h is 40 and n = 4 + 1 = 5 ticks, from 0 to 40.
    const double n = RoundAway((h - first) / c) + 1;
    m_major.step = c;
    m_major.first = first;
    // A count that is not a sensible number of ticks (a preset step far below the span,
    // or rounding at the far end of the doubles) leaves the axis without ticks.
    m_major.count = std::isfinite(n) && n > 0 && n <= double(kMaxTicks) ? std::int64_t(n) : 0;
    // With the extend settings the shown range widens out to the outer multiples, so the scale
    // begins and ends on a tick. Extend 1 does this only when the matching preset bound differs
    // from its default.
    if (extendLow >= 2 || (extendLow == 1 && presetMin != 3.4028234663852886e38))
        m_shownLow = first;
    if (extendHigh >= 2 || (extendHigh == 1 && presetMax != 3.4028234663852886e38))
        m_shownHigh = h;
    // Mapping reads only the shown span, so it is recomputed after any widening.
    SetSpan(m_shownLow, m_shownHigh, m_shownSpan, m_shownInv);

    // Minor ticks are fractions of a major step, 1/n to (n-1)/n: with minorDivisions 4 the
    // fractions are 0.25, 0.5 and 0.75.
    if (minorDivisions >= 1 && !(flags & kNoMajorValues)) {
        m_minor.first = 1.0 / minorDivisions;
        m_minor.step = 1.0 / minorDivisions;
        m_minor.count = std::min<std::int64_t>(minorDivisions - 1, kMaxTicks);
    }
}

namespace {

void Generate(const AxisRule& rule, std::vector<double>& out)
{
    out.clear();
    if (rule.count <= 0 || !(rule.step > 0))
        return;
    out.reserve(size_t(rule.count));
    // By index: a value grown by repeated additions drifts, and stalls once the step falls
    // below its precision.
    const double k0 = RoundAway(rule.first / rule.step);
    for (std::int64_t i = 0; i < rule.count; ++i)
        out.push_back((k0 + double(i)) * rule.step);
}

}  // namespace

void CAxis::ComputeTicks()
{
    // Each list is either rebuilt or cleared, so a flag set after an earlier call leaves no stale
    // values.
    if (!(flags & kNoMajorValues))
        Generate(m_major, m_majorValues);
    else
        m_majorValues.clear();
    if (!(flags & kNoMinorFractions))
        Generate(m_minor, m_minorFractions);
    else
        m_minorFractions.clear();
}

// ------------------------------------------------------------------ mapping

double CAxis::Mapped(double v) const
{
    // In logarithmic mode a non-zero value is replaced by the base-10 exponent of its magnitude
    // before it is placed in the shown range; zero passes through unchanged.
    if (logarithmic && v != 0)
        v = std::log10(std::fabs(v));
    const double a = (v - m_shownLow) * m_shownInv;
    return reversed ? 1 - a : a;
}

double CAxis::ValueToX(const AxisRect& r, double v) const
{
    return r.width * Mapped(v) + r.x;
}

double CAxis::ValueToY(const AxisRect& r, double v) const
{
    // y uses one minus the fraction, so the low end of the shown range lands at r.y + r.height and
    // the high end at r.y.
    return r.height * (1 - Mapped(v)) + r.y;
}

std::string CAxis::FormatLabel(double v) const
{
    char text[64];
    if (logarithmic) {
        // Logarithmic labels print the rounded value as a power of ten; an exponent that is not
        // finite prints as 0.
        const double e = RoundAway(v);
        std::snprintf(text, sizeof text, "1E%.0f", std::isfinite(e) ? e : 0.0);
    } else {
        // %g with 15 significant digits drops trailing zeros, so 20 prints as "20" and 0.1 + 0.2
        // prints as "0.3".
        std::snprintf(text, sizeof text, "%.*g", 15, v);
    }
    return text;
}

// ------------------------------------------------------------------ layout and drawing

void CAxis::Layout(CRasterDevice& measure)
{
    m_ticks.clear();
    m_labels.clear();
    // A rectangle that is not finite, or that lies beyond kMaxPixels, yields no ticks and no
    // labels.
    const bool usable = std::isfinite(rect.x) && std::isfinite(rect.y) && std::fabs(rect.width) < kMaxPixels &&
                        std::fabs(rect.height) < kMaxPixels && std::fabs(rect.x) < kMaxPixels &&
                        std::fabs(rect.y) < kMaxPixels;
    if (!usable || m_majorValues.empty())
        return;
    m_ticks.reserve(m_majorValues.size() * (m_minorFractions.size() + 1) + 1);
    const double c = m_major.step;
    auto tick = [this](double t, double k) {
        AxisTick s;
        if (vertical) {
            s.y0 = s.y1 = ValueToY(rect, t);
            s.x0 = rect.x;
            s.x1 = rect.x + rect.width * k;
        } else {
            s.x0 = s.x1 = ValueToX(rect, t);
            // Horizontal ticks rise from the rectangle's bottom row (y + height - 1) by height ×
            // k. Vertical ticks run right from its left edge by width × k.
            s.y0 = rect.y + rect.height - 1;
            s.y1 = s.y0 - rect.height * k;
        }
        m_ticks.push_back(s);
        return s;
    };
    measure.SetFont(labelFont);
    for (double v : m_majorValues) {
        // Minor ticks, 0.4 of the band long, are made for every major value, including the outer
        // multiples. Each is kept only if it falls within m_low .. m_high, so the partial step
        // below the first shown major value still gets its minor ticks.
        for (double f : m_minorFractions) {
            const double t = v + f * c;
            if (t >= m_low && t <= m_high)
                tick(t, 0.4);
        }
        // Major values outside the range, which are the outer multiples from SetRange, get neither
        // a tick nor a label.
        if (!(v >= m_low && v <= m_high))
            continue;
        const AxisTick s = tick(v, 1.0);
        AxisLabel label;
        label.text = FormatLabel(v);
        measure.GetTextExtent(label.text, &label.width, &label.height);
        if (vertical) {
            // On a vertical scale the label sits to the right of the tick's far end and one label
            // height above the tick. On a horizontal scale it starts at the tick and sits 1.5
            // label heights above the tick's top.
            label.x = s.x1 + label.width / 2.0;
            label.y = s.y0 - label.height;
        } else {
            label.x = s.x0;
            label.y = s.y1 - 1.5 * label.height;
        }
        m_labels.push_back(std::move(label));
    }
}

void CAxis::Draw(CRasterDevice& dev) const
{
    if (labelsShown && !m_labels.empty()) {
        dev.SetFont(labelFont);
        dev.SetTextColour(labelColour);
        for (const AxisLabel& l : m_labels)
            dev.DrawText(l.text, std::trunc(l.x) - 1, std::trunc(l.y));
    }
    if (tickLinesShown && !m_ticks.empty()) {
        RasterPen pen;
        pen.colour = tickColour;
        pen.width = 1;
        dev.SetPen(pen);
        for (const AxisTick& s : m_ticks)
            dev.DrawLine(s.x0, s.y0, s.x1, s.y1);
    }
}

// ------------------------------------------------------------------ ruler

void CRulerAxis::SetEnds(double sx, double sy, double ex, double ey)
{
    m_s[0] = sx;
    m_s[1] = sy;
    m_e[0] = ex;
    m_e[1] = ey;
    const double dx = ex - sx, dy = ey - sy;
    // dx = 0 also makes the zero-length ruler vertical. Example: start (0, 0) and end (3, -10)
    // give a vertical ruler with L = -10 and SetRange(-10, 0).
    m_vert = std::fabs(dy) > std::fabs(dx) || dx == 0;
    vertical = m_vert;
    m_length = m_vert ? dy : dx;
    // The lower bound is always passed first, so the step search sees a span that is not negative.
    if (m_length > 0)
        SetRange(0, m_length);
    else
        SetRange(m_length, 0);
}

double CRulerAxis::Length() const
{
    return std::fabs(m_length);
}

std::string CRulerAxis::LengthText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", kLengthPrecision, Length());
    return text;
}

void CRulerAxis::Draw(CRasterDevice& dev, const CCanvasMapping& mapping, int band, bool dragging)
{
    double s[2], e[2];
    mapping.WorldToDevice(m_s[0], m_s[1], s[0], s[1]);
    mapping.WorldToDevice(m_e[0], m_e[1], e[0], e[1]);
    for (double* p : {s, e}) {
        // Both ends are truncated to whole pixels before rect is built from them.
        p[0] = std::trunc(p[0]);
        p[1] = std::trunc(p[1]);
    }
    // If either end maps to infinity or NaN, nothing is drawn.
    if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(e[0]) || !std::isfinite(e[1]))
        return;
    // A vertical ruler's band runs band + 1 pixels right from the start's column. A horizontal
    // ruler's band rises band pixels above the start's row, with its bottom row on the start.
    if (m_vert) {
        rect.x = s[0];
        rect.width = band + 1;
        rect.y = std::min(s[1], e[1]);
        rect.height = std::fabs(e[1] - s[1]) + 1;
    } else {
        rect.x = std::min(s[0], e[0]);
        rect.width = std::fabs(e[0] - s[0]) + 1;
        rect.y = s[1] - band;
        rect.height = band + 1;
    }
    // While dragging, labels and the length text are hidden, and only the ticks and the base line
    // are drawn.
    labelsShown = !dragging;
    ComputeTicks();
    Layout(dev);
    CAxis::Draw(dev);
    if (!dragging)
        DrawLength(dev, m_vert ? s[0] : e[0], m_vert ? e[1] : s[1]);
    RasterPen pen;
    pen.colour = tickColour;
    pen.width = 1;
    dev.SetPen(pen);
    // The base line is the band's left column for a vertical ruler, and for a horizontal ruler its
    // bottom row, where the ticks start.
    if (m_vert)
        dev.DrawLine(rect.x, rect.y, rect.x, rect.y + rect.height - 1);
    else
        dev.DrawLine(rect.x, rect.y + rect.height - 1, rect.x + rect.width - 1, rect.y + rect.height - 1);
}

void CRulerAxis::DrawLength(CRasterDevice& dev, double x, double y) const
{
    dev.SetFont(labelFont);
    dev.SetTextColour(labelColour);
    dev.DrawText(LengthText(), x - 1, y);
}
