/*
 * Provides the arithmetic behind the canvas view. CViewFit turns a source rectangle and a
 * reference point into a scale and offset that map it onto a device rectangle. CCanvasMapping
 * chains the fit (one scale, the extent's lower-left corner as origin, y flipped over the layout
 * height) with the current zoom entry, and also undoes that chain. ComputeFit produces the first
 * fit and the entry that centres it in the window. MakeZoomByFactor and MakeZoomToArea build
 * relative transforms through CViewFit, which CZoomHistory::Accepts checks against the zoom limits
 * and Push composes onto the current entry. Every builder checks finiteness and returns false
 * before writing its output.
 */
#include "canvas/viewtransform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
bool Finite(double v)
{
    return std::isfinite(v);
}
}  // namespace

void CViewFit::SetDeviceRect(const CanvasRect* rect)
{
    if (rect)
        device = *rect;
}

void CViewFit::SetWorldRect(const CanvasRect* rect, const double* ref)
{
    if (!rect || !ref)
        return;
    world = *rect;
    refX = ref[0];
    refY = ref[1];
}

bool CViewFit::Compute(CViewTransformer& t) const
{
    // A zero size on either rectangle would divide by zero; negative sizes are not rejected here.
    if (device.width == 0 || device.height == 0 || world.width == 0 || world.height == 0)
        return false;
    // For a device of 800x600 and a world of 400x400, cx is 2 and cy is 1.5. With keepAspect both
    // become 1.5, the smaller one, so the whole source rectangle fits.
    double cx = device.width / world.width;
    double cy = device.height / world.height;
    if (keepAspect)
        cx = cy = std::min(cx, cy);
    // With refX 100, device.x 0 and cx 2, tx is -200.
    const double tx = -((refX - device.x) * cx);
    const double ty = -((refY - device.y) * cy);
    if (!Finite(cx) || !Finite(cy) || !Finite(tx) || !Finite(ty))
        return false;
    t.sx = cx;
    t.sy = cy;
    t.tx = tx;
    t.ty = ty;
    return true;
}

void CCanvasMapping::WorldToDevice(double x, double y, double& dx, double& dy) const
{
    FitThenView(view, fitScale, originX, originY, layoutHeight, x, y, dx, dy);
}

void CCanvasMapping::WorldToDeviceInt(double x, double y, int& dx, int& dy) const
{
    double fx, fy;
    WorldToDevice(x, y, fx, fy);
    dx = SaturateToInt(fx);
    dy = SaturateToInt(fy);
}

bool CCanvasMapping::DeviceToWorld(double px, double py, double& wx, double& wy) const
{
    // The inverse divides by all three scales, so a zero scale makes it undefined.
    if (view.sx == 0 || view.sy == 0 || fitScale == 0)
        return false;
    // The zoom entry is undone first, then the fit; y is measured down from the layout's top edge.
    // With s 2, origin (10, 20), H 600 and an identity view, pixel (100, 600) gives (60, 20): the
    // layout's bottom row is originY.
    const double dx = (px - view.tx) / view.sx;
    const double dy = (py - view.ty) / view.sy;
    const double x = dx / fitScale + originX;
    const double y = (layoutHeight - dy) / fitScale + originY;
    if (!Finite(x) || !Finite(y))
        return false;
    wx = x;
    wy = y;
    return true;
}

bool ComputeFit(const double* extent, int cw, int ch, bool showAxes, FitResult& out)
{
    if (!extent || cw <= 0 || ch <= 0)
        return false;
    double e[4] = {extent[0], extent[1], extent[2], extent[3]};
    for (double v : e)
        if (!Finite(v))
            return false;
    // A zero-width extent is widened to the client width around its x. For example, 5..5 with cw
    // 800 becomes -395..405, and w is 800.
    double w = std::fabs(e[2] - e[0]);
    if (w == 0) {
        e[0] -= cw * 0.5;
        e[2] = e[0] + cw;
        w = cw;
    }
    double h = std::fabs(e[3] - e[1]);
    // Same for height; e[3] equals e[1] here, so both move by half of ch.
    if (h == 0) {
        e[1] -= ch * 0.5;
        e[3] += ch * 0.5;
        h = ch;
    }
    // The smaller axis ratio wins, so the whole extent fits. For example, cw 800, ch 600, w 400, h
    // 100 give min(2, 6) = 2, so the layout is 800x200 pixels.
    double s = std::min(cw / w, ch / h);
    if (!Finite(s) || s <= 0)
        return false;
    int lw = SaturateToInt(s * w);
    int lh = SaturateToInt(s * h);
    double o = 1.0;
    if (showAxes) {
        // A layout that collapsed to 0 pixels on an axis gives that axis no factor.
        const double fx = lw > 0 ? std::fabs(lw - 10.0) / lw : 0.0;
        const double fy = lh > 0 ? std::fabs(lh - 10.0) / lh : 0.0;
        if (fx == 0 && fy > 0)
            o = fy;
        else if (fy == 0 && fx > 0)
            o = fx;
        else if (fx == 0 && fy == 0)
            o = 0.8;
        else
            o = std::min(fx, fy);
        lw = SaturateToInt(lw * o);
        lh = SaturateToInt(lh * o);
        s *= o;
    }
    out.fitScale = s;
    out.layoutWidth = lw;
    out.layoutHeight = lh;
    std::copy(e, e + 4, out.extent);
    out.entry = CViewTransformer();
    // Without axes o stays 1, giving an identity scale.
    out.entry.sx = out.entry.sy = o;
    // The offsets centre the layout; for 760x190 in 800x600 they are 20 and 205.
    out.entry.tx = (cw - lw) * 0.5;
    out.entry.ty = (ch - lh) * 0.5;
    return true;
}

bool MakeZoomByFactor(int cw, int ch, double f, CViewTransformer& out)
{
    if (cw <= 0 || ch <= 0 || !Finite(f) || f <= 0)
        return false;
    CViewFit fit;
    const CanvasRect dev{0, 0, double(cw), double(ch)};
    // With f 0.5 and an 800x600 client, the source is 401x301 and ref is (200, 150). Compute then
    // gives a scale of about 1.993 (the smaller of 800/401 and 600/301) and tx of about -398.7, so
    // the view is magnified about the centre.
    const CanvasRect world{0, 0, std::trunc(cw * f) + 1, std::trunc(ch * f) + 1};
    const double ref[2] = {std::trunc(cw * (1 - f) * 0.5), std::trunc(ch * (1 - f) * 0.5)};
    fit.SetDeviceRect(&dev);
    fit.SetWorldRect(&world, ref);
    return fit.Compute(out);
}

bool MakeZoomToArea(const CCanvasMapping& m, int cw, int ch, double x, double y, double w, double h,
                    CViewTransformer& out)
{
    if (cw <= 0 || ch <= 0 || !Finite(x) || !Finite(y) || !Finite(w) || !Finite(h) || w <= 0 || h <= 0)
        return false;
    // g is the client's height-to-width ratio, used to widen the requested area to the window's
    // shape.
    const double g = double(ch) / cw;
    double ax, ay, bx, by;
    // The world coordinates of the bottom-left and top-right client pixels give the current
    // visible width and height.
    if (!m.DeviceToWorld(0, ch, ax, ay) || !m.DeviceToWorld(cw, 0, bx, by))
        return false;
    const double vw = std::fabs(bx - ax), vh = std::fabs(by - ay);
    if (vw == 0 || vh == 0)
        return false;
    // The larger of the two ratios of requested to visible size decides the zoom: a 100x50 request
    // with 1000x750 visible gives 0.1, about ten times closer.
    const double e = std::max(w / vw, h / vh);
    // With g 0.75, a request of 100x50 widens to 100x75.
    const double W = std::max(w, h / g);
    const double H = std::max(h, w * g);
    double rx, ry;
    // The widened area's top-left corner, in current pixels, becomes the reference mapped onto the
    // client origin.
    m.WorldToDevice(x - W * 0.5, y + H * 0.5, rx, ry);
    const double ref[2] = {std::trunc(rx), std::trunc(ry)};
    CViewFit fit;
    const CanvasRect dev{0, 0, double(cw), double(ch)};
    const CanvasRect world{0, 0, std::trunc(cw * e) + 1, std::trunc(ch * e) + 1};
    fit.SetDeviceRect(&dev);
    fit.SetWorldRect(&world, ref);
    return fit.Compute(out);
}

void CZoomHistory::Reset()
{
    m_entries.assign(1, CViewTransformer());
    m_index = 0;
}

bool CZoomHistory::Accepts(const CViewTransformer& a, double minScale, double maxScale) const
{
    const CViewTransformer& c = Current();
    // The entry that would result is the product of the scales, and both axes must lie strictly
    // inside the limits.
    const double x = a.sx * c.sx, y = a.sy * c.sy;
    if (!Finite(x) || !Finite(y))
        return false;
    return std::min(x, y) > minScale && std::max(x, y) < maxScale;
}

void CZoomHistory::Push(const CViewTransformer& a)
{
    const CViewTransformer& c = Current();
    CViewTransformer n;
    // Applies the current entry first, then a. For example, current sx 2 and tx 10 followed by a
    // with sx 0.5 and tx -5 give sx 1 and tx 0.
    n.sx = a.sx * c.sx;
    n.sy = a.sy * c.sy;
    n.tx = a.sx * c.tx + a.tx;
    n.ty = a.sy * c.ty + a.ty;
    // Later entries are kept, so Next after a Push can still reach the entries that were ahead
    // before it.
    m_entries.insert(m_entries.begin() + m_index + 1, n);
    ++m_index;
}

bool CZoomHistory::InsertScale(double scale)
{
    if (std::isnan(scale))
        return false;
    // Infinite values clamp to the bounds; only NaN is refused, by the check above.
    scale = std::min(std::max(scale, 1e-5), 1e9);
    CViewTransformer n;
    n.sx = n.sy = scale;
    // The new entry keeps the current offsets, so the screen position of the world origin moves
    // with the scale.
    n.tx = Current().tx;
    n.ty = Current().ty;
    m_entries.insert(m_entries.begin() + m_index + 1, n);
    ++m_index;
    return true;
}

bool CZoomHistory::Previous()
{
    if (m_index <= 0)
        return false;
    --m_index;
    return true;
}

bool CZoomHistory::Next()
{
    if (m_index + 1 >= Size())
        return false;
    ++m_index;
    return true;
}
