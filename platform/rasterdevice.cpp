#include "platform/rasterdevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rasterfont.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kAlpha = 0xFF000000u;
// Beyond this many pixels a polygon is clipped in double precision before filling,
// so that scanline arithmetic never works with huge magnitudes.
constexpr double kBig = 1e7;
constexpr int kMaxPenWidth = 1 << 20;
constexpr int64_t kMaxPixels = int64_t(1) << 28;

struct OpCopy {
    static void A(uint32_t& d, uint32_t c) { d = c | kAlpha; }
};
struct OpAnd {
    static void A(uint32_t& d, uint32_t c) { d = (d & c) | kAlpha; }
};
struct OpOr {
    static void A(uint32_t& d, uint32_t c) { d = d | c | kAlpha; }
};
struct OpXor {
    static void A(uint32_t& d, uint32_t c) { d = (d ^ c) | kAlpha; }
};
struct OpInvert {
    static void A(uint32_t& d, uint32_t) { d = ~d | kAlpha; }
};

// Calls fn with an op type so that inner loops are specialised per operation.
template <class Fn>
inline void WithOp(RasterOp op, Fn&& fn)
{
    switch (op) {
    case RasterOp::Copy: fn(OpCopy()); break;
    case RasterOp::And: fn(OpAnd()); break;
    case RasterOp::Or: fn(OpOr()); break;
    case RasterOp::Xor: fn(OpXor()); break;
    case RasterOp::Invert: fn(OpInvert()); break;
    }
}

// floor() for values well inside the int64 range (the loops of thin lines), without the
// library call.
inline double FloorSmall(double v)
{
    const double t = static_cast<double>(static_cast<int64_t>(v));
    return t > v ? t - 1.0 : t;
}

inline int ClampToInt(double v, int lo, int hi)
{
    if (!(v > lo))  // also catches NaN
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

// First pixel whose centre is at or after v.
inline double PixelFrom(double v) { return std::ceil(v - 0.5); }

bool AllFinite(const double* xy, size_t values)
{
    for (size_t i = 0; i < values; ++i)
        if (!std::isfinite(xy[i]))
            return false;
    return true;
}

const int kDot[] = {1, 2};
const int kLongDash[] = {12, 4};
const int kShortDash[] = {4, 4};
const int kDotDash[] = {8, 3, 1, 3};

// Walks a dash pattern along a length measured in pixels.
struct DashWalker {
    const int* pat = nullptr;
    int n = 0;
    double unit = 1;
    double period = 0;
    int idx = 0;
    double rem = 0;

    void Init(const int* p, int count, double u)
    {
        pat = p, n = count, unit = u;
        period = 0;
        for (int i = 0; i < n; ++i)
            period += pat[i] * unit;
        idx = 0;
        rem = pat[0] * unit;
    }
    bool On() const { return (idx & 1) == 0; }
    void Next()
    {
        idx = (idx + 1) % n;
        rem = pat[idx] * unit;
    }
    // Moves by d pixels; long distances are reduced modulo the period first.
    void Advance(double d)
    {
        if (!std::isfinite(d))
            return;
        if (d < rem) {
            rem -= d;
            return;
        }
        d -= rem;
        Next();
        if (d >= period)
            d = std::fmod(d, period);
        while (d >= rem) {
            d -= rem;
            Next();
        }
        rem -= d;
    }
};

// Cohen-Sutherland: cuts a-b to the box in place. Each cut puts the moved end
// exactly on the boundary and works out the other coordinate from that end, which
// keeps horizontal and vertical lines exact however far away their ends are.
int OutCode(double x, double y, double x0, double y0, double x1, double y1)
{
    return (x < x0 ? 1 : 0) | (x > x1 ? 2 : 0) | (y < y0 ? 4 : 0) | (y > y1 ? 8 : 0);
}

bool ClipToBox(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1,
               bool* cutA, bool* cutB)
{
    int ca = OutCode(ax, ay, x0, y0, x1, y1), cb = OutCode(bx, by, x0, y0, x1, y1);
    *cutA = *cutB = false;
    for (int iter = 0; iter < 8; ++iter) {
        if ((ca | cb) == 0)
            return true;
        if (ca & cb)
            return false;
        const bool first = ca != 0;
        double& px = first ? ax : bx;
        double& py = first ? ay : by;
        const double qx = first ? bx : ax, qy = first ? by : ay;
        const int out = first ? ca : cb;
        double x, y;
        if (out & 1) {
            x = x0, y = py + (qy - py) * ((x0 - px) / (qx - px));
        } else if (out & 2) {
            x = x1, y = py + (qy - py) * ((x1 - px) / (qx - px));
        } else if (out & 4) {
            y = y0, x = px + (qx - px) * ((y0 - py) / (qy - py));
        } else {
            y = y1, x = px + (qx - px) * ((y1 - py) / (qy - py));
        }
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        px = x, py = y;
        if (first) {
            *cutA = true;
            ca = OutCode(ax, ay, x0, y0, x1, y1);
        } else {
            *cutB = true;
            cb = OutCode(bx, by, x0, y0, x1, y1);
        }
    }
    return (ca | cb) == 0;
}

}  // namespace

int RasterDashPattern(int style, const int** lengths)
{
    switch (style) {
    case RasterPenDot: *lengths = kDot; return 2;
    case RasterPenLongDash: *lengths = kLongDash; return 2;
    case RasterPenShortDash: *lengths = kShortDash; return 2;
    case RasterPenDotDash: *lengths = kDotDash; return 4;
    default: *lengths = nullptr; return 0;
    }
}

CRasterDevice::CRasterDevice(int width, int height) { Resize(width, height); }

CRasterDevice::~CRasterDevice() = default;

bool CRasterDevice::Resize(int width, int height)
{
    if (width < 0 || height < 0 || int64_t(width) * height > kMaxPixels) {
        m_width = m_height = 0;
        m_pixels.clear();
        m_px = m_pixels.data();
        ResetClipRect();
        return false;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * height, kAlpha);
    m_px = m_pixels.data();
    ResetClipRect();
    return true;
}

void CRasterDevice::ShareBuffer(CRasterDevice& owner)
{
    std::vector<uint32_t>().swap(m_pixels);
    m_width = owner.m_width;
    m_height = owner.m_height;
    m_px = owner.m_px;
    ResetClipRect();
}

RasterColour CRasterDevice::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_px[static_cast<size_t>(y) * m_width + x];
}

void CRasterDevice::CopyToRGB(uint8_t* dst) const
{
    for (const uint32_t* q = m_px, *end = m_px + size_t(m_width) * size_t(m_height); q != end; ++q) {
        const uint32_t p = *q;
        *dst++ = static_cast<uint8_t>(p >> 16);
        *dst++ = static_cast<uint8_t>(p >> 8);
        *dst++ = static_cast<uint8_t>(p);
    }
}

void CRasterDevice::Clear(RasterColour colour)
{
    std::fill(m_px, m_px + size_t(m_width) * size_t(m_height), colour | kAlpha);
}

void CRasterDevice::SetClipRect(int x, int y, int width, int height)
{
    const int64_t x1 = int64_t(x) + std::max(width, 0), y1 = int64_t(y) + std::max(height, 0);
    m_cx0 = std::clamp(x, 0, m_width);
    m_cy0 = std::clamp(y, 0, m_height);
    m_cx1 = static_cast<int>(std::clamp<int64_t>(x1, m_cx0, m_width));
    m_cy1 = static_cast<int>(std::clamp<int64_t>(y1, m_cy0, m_height));
}

void CRasterDevice::ResetClipRect()
{
    m_cx0 = m_cy0 = 0;
    m_cx1 = m_width;
    m_cy1 = m_height;
}

void CRasterDevice::SetPen(const RasterPen& pen)
{
    m_pen = pen;
    m_pen.width = std::clamp(pen.width, 0, kMaxPenWidth);
}

void CRasterDevice::SetBrush(const RasterBrush& brush)
{
    m_brushKind = brush.kind;
    m_brushColour = brush.colour;
    if (brush.kind == RasterBrush::Stipple) {
        if (!brush.pattern || !brush.pattern->IsValid()) {
            m_brushKind = RasterBrush::Solid;  // a broken pattern still shows the layer
            return;
        }
        const RasterPattern& p = *brush.pattern;
        m_pattern.width = p.width;
        m_pattern.height = p.height;
        const size_t need = static_cast<size_t>((p.width + 7) / 8) * p.height;
        m_pattern.bits.assign(p.bits.begin(), p.bits.begin() + static_cast<ptrdiff_t>(need));
    }
}

// ---------------------------------------------------------------- spans

void CRasterDevice::SpanSolid(int y, int x0, int x1, uint32_t colour)
{
    uint32_t* p = m_px + static_cast<size_t>(y) * m_width;
    if (m_op == RasterOp::Copy) {
        std::fill(p + x0, p + x1, colour | kAlpha);
        return;
    }
    WithOp(m_op, [&](auto o) {
        using O = decltype(o);
        for (int x = x0; x < x1; ++x)
            O::A(p[x], colour);
    });
}

void CRasterDevice::SpanBrush(int y, int x0, int x1)
{
    if (m_brushKind == RasterBrush::Solid) {
        SpanSolid(y, x0, x1, m_brushColour);
        return;
    }
    if (m_brushKind != RasterBrush::Stipple)
        return;
    // The pattern is anchored at the device origin so that abutting shapes line up.
    const int pw = m_pattern.width, ph = m_pattern.height;
    const uint8_t* row = m_pattern.bits.data() + static_cast<size_t>(y % ph) * ((pw + 7) / 8);
    uint32_t* p = m_px + static_cast<size_t>(y) * m_width;
    const uint32_t fg = m_brushColour, bg = m_bkColour;
    const bool opaque = m_bkOpaque;
    WithOp(m_op, [&](auto o) {
        using O = decltype(o);
        if (pw == 8 && !opaque) {
            // The common 8-pixel pattern: one byte per row, no modulo per pixel.
            const unsigned bits = row[0];
            for (int x = x0; x < x1; ++x)
                if (bits & (0x80u >> (x & 7)))
                    O::A(p[x], fg);
            return;
        }
        int px = x0 % pw;
        for (int x = x0; x < x1; ++x) {
            if (row[px >> 3] & (0x80 >> (px & 7)))
                O::A(p[x], fg);
            else if (opaque)
                O::A(p[x], bg);
            if (++px == pw)
                px = 0;
        }
    });
}

void CRasterDevice::SpanPixels(int y, int x0, int x1, SpanKind kind)
{
    if (kind == SpanKind::Brush)
        SpanBrush(y, x0, x1);
    else
        SpanSolid(y, x0, x1, m_pen.colour);
}

void CRasterDevice::Span(int y, double xl, double xr, SpanKind kind)
{
    const int x0 = ClampToInt(PixelFrom(xl), m_cx0, m_cx1);
    const int x1 = ClampToInt(PixelFrom(xr), m_cx0, m_cx1);
    if (x0 < x1)
        SpanPixels(y, x0, x1, kind);
}

void CRasterDevice::FillRectPixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1, SpanKind kind)
{
    x0 = std::max<int64_t>(x0, m_cx0);
    y0 = std::max<int64_t>(y0, m_cy0);
    x1 = std::min<int64_t>(x1, m_cx1);
    y1 = std::min<int64_t>(y1, m_cy1);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = static_cast<int>(y0); y < y1; ++y)
        SpanPixels(y, static_cast<int>(x0), static_cast<int>(x1), kind);
}

// ---------------------------------------------------------------- pixels

void CRasterDevice::SetPixel(int x, int y, RasterColour colour)
{
    if (x < m_cx0 || y < m_cy0 || x >= m_cx1 || y >= m_cy1)
        return;
    uint32_t& d = m_px[static_cast<size_t>(y) * m_width + x];
    WithOp(m_op, [&](auto o) { decltype(o)::A(d, colour); });
}

void CRasterDevice::DrawPoint(int x, int y)
{
    if (m_pen.visible)
        SetPixel(x, y, m_pen.colour);
}

// ---------------------------------------------------------------- areas

static inline double ClampPixelEdge(double v)
{
    // Rect edges only matter within the buffer; keep them in int64 range.
    return std::clamp(v, -4e18, 4e18);
}

void CRasterDevice::FillRect(double x0, double y0, double x1, double y1)
{
    if (m_brushKind == RasterBrush::Hollow)
        return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    FillRectPixels(static_cast<int64_t>(ClampPixelEdge(PixelFrom(x0))),
                   static_cast<int64_t>(ClampPixelEdge(PixelFrom(y0))),
                   static_cast<int64_t>(ClampPixelEdge(PixelFrom(x1))),
                   static_cast<int64_t>(ClampPixelEdge(PixelFrom(y1))), SpanKind::Brush);
}

bool CRasterDevice::FillRectFast(const double* p, size_t count)
{
    if (count == 5) {
        if (p[8] != p[0] || p[9] != p[1])
            return false;
    } else if (count != 4) {
        return false;
    }
    const bool a = p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1];
    const bool b = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
    if (!a && !b)
        return false;
    FillRect(p[0], p[1], p[4], p[5]);
    return true;
}

void CRasterDevice::DrawRectangle(double x, double y, double w, double h)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return;
    if (w < 0)
        x += w, w = -w;
    if (h < 0)
        y += h, h = -h;
    if (w == 0 || h == 0)
        return;
    if (m_pen.visible) {
        // The outline owns the border pixels, so XOR drawing touches each pixel once.
        if (w > 2 && h > 2)
            FillRect(x + 1, y + 1, x + w - 1, y + h - 1);
        const double xy[10] = {x, y, x + w - 1, y, x + w - 1, y + h - 1, x, y + h - 1, x, y};
        DrawLines(xy, 5);
    } else {
        FillRect(x, y, x + w, y + h);
    }
}

inline void CRasterDevice::AddEdge(double x0, double y0, double x1, double y1, int sign)
{
    // Stroke geometry built from extreme coordinates can overflow; such edges are
    // dropped rather than let a NaN into the sort.
    if (y0 == y1 || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    int dir = sign;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -sign;
    }
    // Edges that cover no visible scanline centre cannot change any visible span.
    if (y1 <= m_cy0 + 0.5 || y0 > m_cy1 - 0.5)
        return;
    Edge e;
    e.ytop = y0;
    e.ybot = y1;
    e.x = x0;
    e.dxdy = (x1 - x0) / (y1 - y0);
    e.cx = x0;
    e.dir = dir;
    m_edges.push_back(e);
}

void CRasterDevice::AddContour(const Pt* pts, size_t n, int sign)
{
    if (n < 2)
        return;
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = pts[i];
        const Pt& b = pts[(i + 1) % n];
        AddEdge(a.x, a.y, b.x, b.y, sign);
    }
}

void CRasterDevice::AddClippedContour(const double* xy, size_t n)
{
    bool big = false;
    for (size_t i = 0; i < 2 * n && !big; ++i)
        big = std::fabs(xy[i]) > kBig;
    if (!big) {
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            AddEdge(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], 1);
        }
        return;
    }
    // Sutherland-Hodgman against a box a little larger than the clip. Winding
    // numbers (and so both fill rules) are kept for every point inside the box.
    const double bx0 = m_cx0 - 2.0, by0 = m_cy0 - 2.0, bx1 = m_cx1 + 2.0, by1 = m_cy1 + 2.0;
    std::vector<Pt>& in = m_ptsA;
    std::vector<Pt>& out = m_ptsB;
    in.clear();
    for (size_t i = 0; i < n; ++i)
        in.push_back(Pt{xy[2 * i], xy[2 * i + 1]});
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        auto inside = [&](const Pt& p) {
            switch (side) {
            case 0: return p.x >= bx0;
            case 1: return p.x <= bx1;
            case 2: return p.y >= by0;
            default: return p.y <= by1;
            }
        };
        auto cut = [&](const Pt& a, const Pt& b) {
            double t;
            switch (side) {
            case 0: t = (bx0 - a.x) / (b.x - a.x); return Pt{bx0, a.y + t * (b.y - a.y)};
            case 1: t = (bx1 - a.x) / (b.x - a.x); return Pt{bx1, a.y + t * (b.y - a.y)};
            case 2: t = (by0 - a.y) / (b.y - a.y); return Pt{a.x + t * (b.x - a.x), by0};
            default: t = (by1 - a.y) / (b.y - a.y); return Pt{a.x + t * (b.x - a.x), by1};
            }
        };
        out.clear();
        const size_t m = in.size();
        for (size_t i = 0; i < m; ++i) {
            const Pt& a = in[i];
            const Pt& b = in[(i + 1) % m];
            const bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(cut(a, b));
        }
        in.swap(out);
    }
    AddContour(in.data(), in.size(), 1);
}

void CRasterDevice::FillPath(FillRule rule, SpanKind kind)
{
    const size_t n = m_edges.size();
    if (n == 0 || m_cx0 >= m_cx1 || m_cy0 >= m_cy1)
        return;
    std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.ytop < b.ytop; });
    double ymax = m_edges[0].ybot;
    for (const Edge& e : m_edges)
        ymax = std::max(ymax, e.ybot);
    const int rowStart = ClampToInt(PixelFrom(m_edges[0].ytop), m_cy0, m_cy1);
    const int rowEnd = ClampToInt(PixelFrom(ymax), m_cy0, m_cy1);
    m_active.clear();
    size_t next = 0;
    for (int y = rowStart; y < rowEnd; ++y) {
        const double yc = y + 0.5;
        // Drop finished edges, then take in the edges that start at or above this centre.
        size_t k = 0;
        for (int a : m_active)
            if (m_edges[a].ybot > yc)
                m_active[k++] = a;
        m_active.resize(k);
        while (next < n && m_edges[next].ytop <= yc) {
            if (m_edges[next].ybot > yc)
                m_active.push_back(static_cast<int>(next));
            ++next;
        }
        if (m_active.empty()) {
            if (next >= n)
                break;
            // Jump over an empty band to the row of the next edge.
            const int skipTo = ClampToInt(PixelFrom(m_edges[next].ytop), m_cy0, m_cy1);
            if (skipTo > y + 1)
                y = skipTo - 1;
            continue;
        }
        for (int a : m_active) {
            Edge& e = m_edges[a];
            e.cx = e.x + (yc - e.ytop) * e.dxdy;
        }
        // Insertion sort by x: the order barely changes from one row to the next.
        for (size_t i = 1; i < m_active.size(); ++i) {
            const int v = m_active[i];
            const double vx = m_edges[v].cx;
            size_t j = i;
            while (j > 0 && m_edges[m_active[j - 1]].cx > vx) {
                m_active[j] = m_active[j - 1];
                --j;
            }
            m_active[j] = v;
        }
        if (rule == FillRule::OddEven) {
            for (size_t i = 0; i + 1 < m_active.size(); i += 2)
                Span(y, m_edges[m_active[i]].cx, m_edges[m_active[i + 1]].cx, kind);
        } else {
            int w = 0;
            double start = 0;
            for (int a : m_active) {
                const Edge& e = m_edges[a];
                const int before = w;
                w += e.dir;
                if (before == 0 && w != 0)
                    start = e.cx;
                else if (before != 0 && w == 0)
                    Span(y, start, e.cx, kind);
            }
        }
    }
    m_edges.clear();
    // One huge shape should not pin its scratch for the device's lifetime.
    if (m_edges.capacity() > (size_t(1) << 20)) {
        std::vector<Edge>().swap(m_edges);
        std::vector<int>().swap(m_active);
    }
}

void CRasterDevice::FillPolygon(const double* xy, size_t count, FillRule rule)
{
    if (m_brushKind == RasterBrush::Hollow || count < 3 || !xy || !AllFinite(xy, 2 * count))
        return;
    if (FillRectFast(xy, count))
        return;
    m_edges.clear();
    AddClippedContour(xy, count);
    FillPath(rule, SpanKind::Brush);
}

const double* CRasterDevice::WidenPoints(const int32_t* xy, size_t count)
{
    m_xyInt.assign(xy, xy + 2 * count);
    return m_xyInt.data();
}

void CRasterDevice::FillPolygon(const int32_t* xy, size_t count, FillRule rule)
{
    if (xy)
        FillPolygon(WidenPoints(xy, count), count, rule);
}

void CRasterDevice::FillPolyPolygon(const double* xy, const size_t* counts, size_t rings, FillRule rule)
{
    if (m_brushKind == RasterBrush::Hollow || !xy || !counts)
        return;
    m_edges.clear();
    // Rings are clipped one by one; the scratch of the clipper is reused, so
    // collect the edges ring after ring.
    size_t offset = 0;
    for (size_t r = 0; r < rings; ++r) {
        const size_t n = counts[r];
        if (n >= 3 && AllFinite(xy + 2 * offset, 2 * n))
            AddClippedContour(xy + 2 * offset, n);
        offset += n;
    }
    FillPath(rule, SpanKind::Brush);
}

void CRasterDevice::DrawPolygon(const double* xy, size_t count, FillRule rule)
{
    if (!xy || count == 0)
        return;
    FillPolygon(xy, count, rule);
    if (!m_pen.visible || count < 2)
        return;
    m_xyClose.assign(xy, xy + 2 * count);
    if (xy[0] != xy[2 * count - 2] || xy[1] != xy[2 * count - 1]) {
        m_xyClose.push_back(xy[0]);
        m_xyClose.push_back(xy[1]);
    }
    DrawLines(m_xyClose.data(), m_xyClose.size() / 2);
}

// ---------------------------------------------------------------- lines

bool CRasterDevice::PenDashed(const int** lengths, int* count) const
{
    *count = RasterDashPattern(m_pen.style, lengths);
    return *count > 0;
}

void CRasterDevice::ThinLine(double x0, double y0, double x1, double y1, bool lastPixel)
{
    const int* pat = nullptr;
    int npat = 0;
    const bool dashed = PenDashed(&pat, &npat);
    DashWalker dash;
    if (dashed)
        dash.Init(pat, npat, 1.0);
    const double fx0 = std::floor(x0), fy0 = std::floor(y0);
    const double dx = std::floor(x1) - fx0, dy = std::floor(y1) - fy0;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double len = xMajor ? std::fabs(dx) : std::fabs(dy);
    const double phase = m_dashPhase;
    if (std::fabs(x0) > kBig || std::fabs(y0) > kBig || std::fabs(x1) > kBig || std::fabs(y1) > kBig) {
        // Far end points: cut the line to a box just around the clip, keeping the
        // dash phase of the cut-off part, and rasterise only what is left.
        const double endPhase = dashed ? std::fmod(phase + len, dash.period) : 0;
        double cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
        bool cutA, cutB;
        if (ClipToBox(cx0, cy0, cx1, cy1, m_cx0 - 2.0, m_cy0 - 2.0, m_cx1 + 2.0, m_cy1 + 2.0, &cutA, &cutB)) {
            if (dashed) {
                const double skip = xMajor ? std::fabs(std::floor(cx0) - fx0) : std::fabs(std::floor(cy0) - fy0);
                m_dashPhase = std::fmod(phase + skip, dash.period);
                if (!std::isfinite(m_dashPhase))
                    m_dashPhase = 0;
            }
            ThinLine(cx0, cy0, cx1, cy1, lastPixel || cutB);
        }
        m_dashPhase = std::isfinite(endPhase) ? endPhase : 0;
        return;
    }
    if (dashed)
        m_dashPhase = std::fmod(phase + len, dash.period);
    const double steps = lastPixel ? len + 1 : len;
    if (steps <= 0 || m_cx0 >= m_cx1 || m_cy0 >= m_cy1)
        return;
    const double m0 = xMajor ? fx0 : fy0, n0 = xMajor ? fy0 : fx0;
    const double sm = (xMajor ? dx : dy) >= 0 ? 1.0 : -1.0;
    const double slope = len > 0 ? (xMajor ? dy : dx) / len : 0.0;
    const double cm0 = xMajor ? m_cx0 : m_cy0, cm1 = (xMajor ? m_cx1 : m_cy1) - 1.0;
    const double cn0 = xMajor ? m_cy0 : m_cx0, cn1 = (xMajor ? m_cy1 : m_cx1) - 1.0;
    // Steps k whose pixel can be visible, worked out in doubles: the loop below
    // runs over visible pixels only, however far away the end points are.
    double kLo = 0, kHi = steps - 1;
    if (sm > 0) {
        kLo = std::max(kLo, cm0 - m0);
        kHi = std::min(kHi, cm1 - m0);
    } else {
        kLo = std::max(kLo, m0 - cm1);
        kHi = std::min(kHi, m0 - cm0);
    }
    if (slope != 0) {
        double a = (cn0 - 0.5 - n0) / slope, b = (cn1 + 0.5 - n0) / slope;
        if (a > b)
            std::swap(a, b);
        kLo = std::max(kLo, std::floor(a) - 1);
        kHi = std::min(kHi, std::ceil(b) + 1);
    } else if (n0 < cn0 || n0 > cn1) {
        return;
    }
    if (!(kLo <= kHi))
        return;
    const int64_t k0 = static_cast<int64_t>(std::ceil(kLo)), k1 = static_cast<int64_t>(std::floor(kHi));
    if (dashed)
        dash.Advance(std::fmod(phase + static_cast<double>(k0), dash.period));
    const uint32_t colour = m_pen.colour;
    if (!dashed && slope == 0) {
        // Axis-parallel and solid (every outline of a box): the same pixels as the loop
        // below, written straight along the row or the column.
        const int64_t n = static_cast<int64_t>(n0);
        const int64_t step = xMajor ? (sm > 0 ? 1 : -1) : (sm > 0 ? 1 : -1) * int64_t(m_width);
        const int64_t m = static_cast<int64_t>(m0) + (sm > 0 ? k0 : -k0);
        uint32_t* p = m_px + (xMajor ? n * int64_t(m_width) + m : m * int64_t(m_width) + n);
        const int64_t count = k1 - k0 + 1;
        WithOp(m_op, [&](auto o) {
            using O = decltype(o);
            for (int64_t i = 0; i < count; ++i, p += step)
                O::A(*p, colour);
        });
        return;
    }
    uint32_t* pixels = m_px;
    const size_t stride = size_t(m_width);
    WithOp(m_op, [&](auto o) {
        using O = decltype(o);
        for (int64_t k = k0; k <= k1; ++k) {
            if (!dashed || dash.On()) {
                const double mj = m0 + sm * static_cast<double>(k);
                const double mn = n0 + FloorSmall(static_cast<double>(k) * slope + 0.5);
                const double px = xMajor ? mj : mn, py = xMajor ? mn : mj;
                if (px >= m_cx0 && px < m_cx1 && py >= m_cy0 && py < m_cy1)
                    O::A(pixels[size_t(py) * stride + size_t(px)], colour);
            }
            if (dashed)
                dash.Advance(1.0);
        }
    });
}

void CRasterDevice::AddDisc(Pt c, double r)
{
    Pt ring[128];
    const int n = std::clamp(static_cast<int>(std::ceil(r * 2.0)) + 8, 8, 128);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        ring[i] = Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    AddContour(ring, static_cast<size_t>(n), 1);
}

void CRasterDevice::AddSegmentQuad(Pt a, Pt b, bool extA, bool extB, double r, bool direct)
{
    Pt q[4];
    if (!StrokeEdgeQuad(a, b, extA, extB, r, q))
        return;
    if (direct && (a.x == b.x || a.y == b.y))
        FillQuadBounds(q);  // a rectangle
    else
        AddContour(q, 4, -1);
}

void CRasterDevice::AddJoin(Pt prev, Pt v, Pt next, double r, bool direct)
{
    Pt q[4];
    int sign = 1;
    switch (StrokeJoinCorner(prev, v, next, r, m_pen.join, kStrokeMiterLimit, q, &sign)) {
    case StrokeCorner::None:
        break;
    case StrokeCorner::Disc:
        AddDisc(v, r);
        break;
    case StrokeCorner::Square:
        if (direct)
            FillQuadBounds(q);
        else
            AddContour(q, 4, sign);
        break;
    case StrokeCorner::Mitre:
        AddContour(q, 4, sign);
        break;
    case StrokeCorner::Bevel:
        AddContour(q, 3, sign);
        break;
    }
}

void CRasterDevice::FillQuadBounds(const Pt* q)
{
    // The rectangle's two upright edges as AddEdge keeps them and FillPath fills between
    // them: the rows whose centres lie in [top, bottom), the pixels whose centres lie in
    // [left, right).
    const double x0 = std::min({q[0].x, q[1].x, q[2].x, q[3].x}), x1 = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
    const double y0 = std::min({q[0].y, q[1].y, q[2].y, q[3].y}), y1 = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
    if (y0 == y1 || y1 <= m_cy0 + 0.5 || y0 > m_cy1 - 0.5 || m_cx0 >= m_cx1)
        return;
    const int rowStart = ClampToInt(PixelFrom(y0), m_cy0, m_cy1);
    const int rowEnd = ClampToInt(PixelFrom(y1), m_cy0, m_cy1);
    for (int y = rowStart; y < rowEnd; ++y) {
        const double yc = y + 0.5;
        if (y0 <= yc && y1 > yc)
            Span(y, x0, x1, SpanKind::Pen);
    }
}

void CRasterDevice::StrokeSolid(const Pt* pts, size_t n, bool closed, bool capStart, bool capEnd)
{
    const double r = m_pen.width / 2.0;
    const double margin = r * (kStrokeMiterLimit + 2) + 4;
    const double bx0 = m_cx0 - margin, by0 = m_cy0 - margin, bx1 = m_cx1 + margin, by1 = m_cy1 + margin;
    auto inBox = [&](const Pt& p) { return p.x >= bx0 && p.x <= bx1 && p.y >= by0 && p.y <= by1; };
    const bool square = m_pen.cap == LineCap::Square, round = m_pen.cap == LineCap::Round;
    // The parts of a stroke (the quads along its edges, the corners of its joins, its caps)
    // all wind one way, and those that would have no area (a corner where the path runs
    // straight on or straight back, an askew edge shorter than kStrokeShortestAskew) are left out:
    // the whole outline's fill inks a pixel when, and only when, one part's fill alone would.
    // So where a pixel drawn twice is as a pixel drawn once, the rectangles of axis-parallel
    // edges and the squares of the mitred right angles between them are filled at once, with
    // the bounds and the centre rule the outline's fill applies to them: they ink the pixels
    // the whole outline's fill inks.
    const bool direct = m_op == RasterOp::Copy || m_op == RasterOp::And || m_op == RasterOp::Or;
    const size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        Pt ca = pts[i], cb = pts[(i + 1) % n];
        bool cutA, cutB;
        if (!ClipToBox(ca.x, ca.y, cb.x, cb.y, bx0, by0, bx1, by1, &cutA, &cutB))
            continue;
        const bool extA = square && !closed && capStart && i == 0 && !cutA;
        const bool extB = square && !closed && capEnd && i + 1 == n - 1 && !cutB;
        AddSegmentQuad(ca, cb, extA, extB, r, direct);
    }
    auto join = [&](const Pt& prev, const Pt& v, const Pt& next) { AddJoin(prev, v, next, r, direct); };
    if (closed) {
        for (size_t i = 0; i < n; ++i)
            if (inBox(pts[i]))
                join(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n]);
        return;
    }
    for (size_t i = 1; i + 1 < n; ++i)
        if (inBox(pts[i]))
            join(pts[i - 1], pts[i], pts[i + 1]);
    if (round) {
        if (capStart && inBox(pts[0]))
            AddDisc(pts[0], r);
        if (capEnd && inBox(pts[n - 1]))
            AddDisc(pts[n - 1], r);
    }
}

void CRasterDevice::StrokePolyline(std::vector<Pt>& pts, bool closed)
{
    // Repeated points carry no direction; drop them.
    size_t m = 0;
    for (size_t i = 0; i < pts.size(); ++i)
        if (m == 0 || pts[i].x != pts[m - 1].x || pts[i].y != pts[m - 1].y)
            pts[m++] = pts[i];
    pts.resize(m);
    if (closed && m > 1 && pts[0].x == pts[m - 1].x && pts[0].y == pts[m - 1].y)
        pts.resize(--m);
    if (m < 3)
        closed = false;
    if (m == 0 || m_cx0 >= m_cx1 || m_cy0 >= m_cy1)
        return;
    const double r = m_pen.width / 2.0;
    m_edges.clear();
    if (m == 1) {
        const Pt c = pts[0];
        if (std::fabs(c.x) > kBig || std::fabs(c.y) > kBig)
            return;
        if (m_pen.cap == LineCap::Round) {
            AddDisc(c, r);
        } else if (m_pen.cap == LineCap::Square) {
            const Pt q[4] = {{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
            AddContour(q, 4, 1);
        }
        FillPath(FillRule::Winding, SpanKind::Pen);
        return;
    }
    const int* pat = nullptr;
    int npat = 0;
    if (!PenDashed(&pat, &npat)) {
        StrokeSolid(pts.data(), m, closed, true, true);
        FillPath(FillRule::Winding, SpanKind::Pen);
        return;
    }
    // Dashed: cut the line into "on" pieces, each stroked as an open polyline. The
    // pen's caps go on the line's own ends; dash ends are flat so the pattern keeps
    // its lengths.
    DashWalker dash;
    dash.Init(pat, npat, static_cast<double>(m_pen.width));
    const double margin = r * (kStrokeMiterLimit + 2) + 4;
    const double bx0 = m_cx0 - margin, by0 = m_cy0 - margin, bx1 = m_cx1 + margin, by1 = m_cy1 + margin;
    std::vector<Pt>& piece = m_piece;
    piece.clear();
    bool pieceAtStart = false;
    const size_t segs = closed ? m : m - 1;
    auto flush = [&](bool atEnd) {
        if (piece.size() >= 2)
            StrokeSolid(piece.data(), piece.size(), false, pieceAtStart && !closed, atEnd && !closed);
        piece.clear();
    };
    for (size_t i = 0; i < segs; ++i) {
        const Pt a = pts[i], b = pts[(i + 1) % m];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        Pt ca = a, cb = b;
        bool cutA, cutB;
        if (!ClipToBox(ca.x, ca.y, cb.x, cb.y, bx0, by0, bx1, by1, &cutA, &cutB)) {
            flush(false);
            dash.Advance(len);
            continue;
        }
        // Walk the visible part in its own coordinates, so that the step sizes stay
        // meaningful however long the whole segment is.
        const double clen = std::hypot(cb.x - ca.x, cb.y - ca.y);
        if (cutA) {
            flush(false);
            dash.Advance(std::hypot(ca.x - a.x, ca.y - a.y));
        }
        auto at = [&](double t) {
            const double f = t / clen;
            return Pt{ca.x + (cb.x - ca.x) * f, ca.y + (cb.y - ca.y) * f};
        };
        double s = 0;
        while (s < clen) {
            // A dash that ends within a hair of the edge's end ends on it, so that no sliver
            // of a dash runs on, or starts short of, a corner without a direction to trust.
            const bool toEnd = !(dash.rem < clen - s - kStrokeShortestAskew);
            const double step = toEnd ? clen - s : dash.rem;
            if (dash.On()) {
                if (piece.empty()) {
                    piece.push_back(s == 0 ? ca : at(s));
                    pieceAtStart = (i == 0 && !cutA && s == 0);
                }
                const Pt p1 = toEnd ? cb : at(s + step);
                if (p1.x != piece.back().x || p1.y != piece.back().y)
                    piece.push_back(p1);
            }
            dash.rem -= step;
            s = toEnd ? clen : s + step;
            if (dash.rem <= kStrokeShortestAskew) {
                if (dash.On())
                    flush(false);
                dash.Next();
            }
        }
        if (cutB) {
            flush(false);
            dash.Advance(std::hypot(b.x - cb.x, b.y - cb.y));
        }
    }
    flush(true);
    FillPath(FillRule::Winding, SpanKind::Pen);
}

void CRasterDevice::MoveTo(double x, double y)
{
    m_curX = x;
    m_curY = y;
    m_dashPhase = 0;
}

void CRasterDevice::LineTo(double x, double y)
{
    const double x0 = m_curX, y0 = m_curY;
    m_curX = x;
    m_curY = y;
    if (!m_pen.visible || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x) || !std::isfinite(y))
        return;
    if (m_pen.width <= 1) {
        ThinLine(x0, y0, x, y, false);
        return;
    }
    m_ptsC.clear();
    m_ptsC.push_back(Pt{x0 + 0.5, y0 + 0.5});
    m_ptsC.push_back(Pt{x + 0.5, y + 0.5});
    StrokePolyline(m_ptsC, false);
}

void CRasterDevice::DrawLine(double x0, double y0, double x1, double y1)
{
    MoveTo(x0, y0);
    LineTo(x1, y1);
}

void CRasterDevice::DrawLines(const double* xy, size_t count)
{
    if (!m_pen.visible || !xy || count < 2 || !AllFinite(xy, 2 * count))
        return;
    const bool closed = count >= 3 && xy[0] == xy[2 * count - 2] && xy[1] == xy[2 * count - 1];
    if (m_pen.width <= 1) {
        m_dashPhase = 0;
        for (size_t i = 0; i + 1 < count; ++i)
            ThinLine(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], !closed && i + 2 == count);
        m_dashPhase = 0;
        return;
    }
    // Wide lines are centred on pixel centres.
    m_ptsC.clear();
    for (size_t i = 0; i < count; ++i)
        m_ptsC.push_back(Pt{xy[2 * i] + 0.5, xy[2 * i + 1] + 0.5});
    StrokePolyline(m_ptsC, closed);
}

void CRasterDevice::DrawLines(const int32_t* xy, size_t count)
{
    if (xy)
        DrawLines(WidenPoints(xy, count), count);
}

// ---------------------------------------------------------------- text

void CRasterDevice::SetFont(const RasterFontSpec& font)
{
    m_fontSpec = font;
    if (m_font)
        m_font->SetSpec(font);
}

CRasterFont& CRasterDevice::Font()
{
    if (!m_font) {
        m_font.reset(new CRasterFont);
        m_font->SetSpec(m_fontSpec);
    }
    return *m_font;
}

bool CRasterDevice::GetTextExtent(const std::string& text, int* width, int* height)
{
    return Font().Measure(text, width, height);
}

void CRasterDevice::ApplyMask(const uint8_t* mask, int mw, int mh, int ox, int oy, uint32_t colour)
{
    const int y0 = std::max(oy, m_cy0), y1 = std::min(oy + mh, m_cy1);
    const int x0 = std::max(ox, m_cx0), x1 = std::min(ox + mw, m_cx1);
    WithOp(m_op, [&](auto o) {
        using O = decltype(o);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* mrow = mask + static_cast<size_t>(y - oy) * mw - ox;
            uint32_t* p = m_px + static_cast<size_t>(y) * m_width;
            // Eight mask bytes at a time: gaps between glyphs are passed over whole, and
            // within ink no branch per pixel (glyph bits are too irregular to predict).
            auto apply = [&](int x) {
                const uint32_t was = p[x];
                uint32_t mixed = was;
                O::A(mixed, colour);
                p[x] = mrow[x] ? mixed : was;
            };
            int x = x0;
            for (; x + 8 <= x1; x += 8) {
                uint64_t eight;
                std::memcpy(&eight, mrow + x, 8);
                if (eight)
                    for (int k = 0; k < 8; ++k)
                        apply(x + k);
            }
            for (; x < x1; ++x)
                apply(x);
        }
    });
}

void CRasterDevice::DrawText(const std::string& text, double x, double y, double angleDeg)
{
    // Text anchored further out than this cannot reach the buffer: glyphs are at
    // most 2000 pixels and strings at most 65536 glyphs long.
    constexpr double kFar = 1e9;
    if (text.empty() || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kFar || std::fabs(y) > kFar)
        return;
    if (m_cx0 >= m_cx1 || m_cy0 >= m_cy1)
        return;
    const int ox = static_cast<int>(std::floor(x)), oy = static_cast<int>(std::floor(y));
    int left, top, mw, mh;
    if (!Font().RenderMask(text, angleDeg, m_cx0 - ox, m_cy0 - oy, m_cx1 - ox, m_cy1 - oy, m_mask, &left, &top,
                            &mw, &mh))
        return;
    ApplyMask(m_mask.data(), mw, mh, ox + left, oy + top, m_textColour);
}
