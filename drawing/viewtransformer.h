#pragma once
// The canvas's current zoom entry as the painters see it: device = (sx*x + tx, sy*y + ty)
// applied to canvas points. The canvas owns its history; the drawing code gets a copy.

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
