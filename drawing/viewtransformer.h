#pragma once
// The canvas's current zoom entry as the painters see it: device = (sx*x + tx, sy*y + ty)
// applied to canvas points. The canvas owns its history; the drawing code gets a copy.
#include <climits>
#include <cmath>

struct CViewTransformer {
    double sx = 1.0;
    double sy = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    // Exactly the identity: the painters then skip the transform.
    bool IsIdentity() const { return sx == 1.0 && sy == 1.0 && tx == 0.0 && ty == 0.0; }
    // pt: x, y; replaced in place. Null does nothing.
    void WorldToDevice(double* pt) const
    {
        if (!pt)
            return;
        pt[0] = sx * pt[0] + tx;
        pt[1] = sy * pt[1] + ty;
    }
    // box: xmin, ymin, xmax, ymax; both corners in place, not re-ordered.
    void WorldToDeviceRect(double* box) const
    {
        if (!box)
            return;
        WorldToDevice(box);
        WorldToDevice(box + 2);
    }
};

// User units to client pixels as the canvas maps them, in two stages: the fit (scale s, the
// origin at the lower-left corner, y flipped within the layout height H), then the zoom entry.
inline void FitThenView(const CViewTransformer& v, double s, double originX, double originY, double H, double x,
                        double y, double& dx, double& dy)
{
    double p[2] = {(x - originX) * s, H - (y - originY) * s};
    v.WorldToDevice(p);
    dx = p[0];
    dy = p[1];
}

// Truncation toward zero that saturates at the int range (NaN gives 0).
inline int SaturateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}
