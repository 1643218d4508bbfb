#pragma once
// Placement geometry the walks share: the affine map of a placement and the
// range of array copies that can reach a box.
#include <algorithm>
#include <cmath>
#include <cstdint>

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    void Apply(double x, double y, double& ox, double& oy) const
    {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
    // this o inner (inner applied first). Inline: the walks compose one per placed element.
    Affine Then(const Affine& n) const
    {
        Affine r;
        r.a = a * n.a + c * n.b;
        r.b = b * n.a + d * n.b;
        r.c = a * n.c + c * n.d;
        r.d = b * n.c + d * n.d;
        r.tx = a * n.tx + c * n.ty + tx;
        r.ty = b * n.tx + d * n.ty + ty;
        return r;
    }
    // Box of the four placed corners of (xmin, ymin, xmax, ymax).
    void MapBox(const double* in, double* out) const
    {
        if (b == 0 && c == 0) {
            const double x0 = a * in[0] + tx, x1 = a * in[2] + tx;
            const double y0 = d * in[1] + ty, y1 = d * in[3] + ty;
            out[0] = std::min(x0, x1);
            out[2] = std::max(x0, x1);
            out[1] = std::min(y0, y1);
            out[3] = std::max(y0, y1);
            return;
        }
        double xs[4], ys[4];
        Apply(in[0], in[1], xs[0], ys[0]);
        Apply(in[2], in[1], xs[1], ys[1]);
        Apply(in[2], in[3], xs[2], ys[2]);
        Apply(in[0], in[3], xs[3], ys[3]);
        out[0] = std::min(std::min(xs[0], xs[1]), std::min(xs[2], xs[3]));
        out[2] = std::max(std::max(xs[0], xs[1]), std::max(xs[2], xs[3]));
        out[1] = std::min(std::min(ys[0], ys[1]), std::min(ys[2], ys[3]));
        out[3] = std::max(std::max(ys[0], ys[1]), std::max(ys[2], ys[3]));
    }
    double LinearScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// An angle in degrees brought into [0, 360).
double NormalAngle(double degrees);

// The copies of an array of `columns` x `rows` (column step cv, row step rv) whose
// offset i*cv + j*rv may lie in the box q (xmin, ymin, xmax, ymax): columns i0..i1
// and rows j0..j1, whole numbers within 0..columns-1 and 0..rows-1. The range is that
// of the box's corners in lattice coordinates, so a skewed lattice also yields copies
// just outside q: callers test each copy's own box. False when no copy can be there.
bool ArrayIndexRange(double cvx, double cvy, double rvx, double rvy, std::int64_t columns, std::int64_t rows,
                     const double* q, double& i0, double& i1, double& j0, double& j1);
