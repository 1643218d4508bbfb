/*
 * Angle normalisation, and the search for the array copies that can reach a box.
 */
#include "drawing/affine.h"

#include <cmath>

double NormalAngle(double a)
{
    // fmod keeps the sign: -30 stays -30, then becomes 330.
    a = std::fmod(a, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360.0, which is mapped to 0.
    return a >= 360.0 ? 0.0 : a;
}

bool ArrayIndexRange(double cvx, double cvy, double rvx, double rvy, std::int64_t C, std::int64_t R, const double* q,
                     double& i0, double& i1, double& j0, double& j1)
{
    // Starts from the whole array and narrows it below.
    i0 = 0, i1 = double(C - 1), j0 = 0, j1 = double(R - 1);
    const double det = cvx * rvy - cvy * rvx;
    const double norm = std::hypot(cvx, cvy) * std::hypot(rvx, rvy);
    // The steps are treated as parallel when |det| is within 1e-9 of the product of their lengths.
    if (norm > 0 && std::fabs(det) > 1e-9 * norm) {
        double imin = INFINITY, imax = -INFINITY, jmin = INFINITY, jmax = -INFINITY;
        const double cx[4] = {q[0], q[2], q[2], q[0]}, cy[4] = {q[1], q[1], q[3], q[3]};
        for (int k = 0; k < 4; ++k) {
            // Cramer's rule for i*cv + j*rv = corner. With cv = (10,0), rv = (0,5) and q =
            // (25,0,42,12): i runs 2.5..4.2 and j runs 0..2.4, giving columns 2..5 and rows 0..3
            // before clamping.
            const double ii = (cx[k] * rvy - cy[k] * rvx) / det;
            const double jj = (cvx * cy[k] - cvy * cx[k]) / det;
            imin = std::min(imin, ii);
            imax = std::max(imax, ii);
            jmin = std::min(jmin, jj);
            jmax = std::max(jmax, jj);
        }
        i0 = std::max(i0, std::floor(imin));
        i1 = std::min(i1, std::ceil(imax));
        j0 = std::max(j0, std::floor(jmin));
        j1 = std::min(j1, std::ceil(jmax));
    } else {
        // Degenerate lattice: one axis alone (or none) moves the copies.
        auto range1d = [&](double vx, double vy, double& lo, double& hi) {
            // The t for which t*v stays within the box along each axis where v moves.
            double a = -INFINITY, b = INFINITY;
            if (vx != 0) {
                const double t0 = q[0] / vx, t1 = q[2] / vx;
                a = std::max(a, std::min(t0, t1));
                b = std::min(b, std::max(t0, t1));
            }
            if (vy != 0) {
                const double t0 = q[1] / vy, t1 = q[3] / vy;
                a = std::max(a, std::min(t0, t1));
                b = std::min(b, std::max(t0, t1));
            }
            lo = std::max(lo, std::floor(a));
            hi = std::min(hi, std::ceil(b));
        };
        const bool cz = cvx == 0 && cvy == 0, rz = rvx == 0 && rvy == 0;
        if (cz)
            i1 = i0;  // every column in the same place
        if (rz)
            j1 = j0;
        // With both steps zero, every copy sits at offset 0 and only index 0 of each axis is kept,
        // whatever the box.
        if (cz && !rz)
            range1d(rvx, rvy, j0, j1);
        else if (rz && !cz)
            range1d(cvx, cvy, i0, i1);
    }
    // False when clamping left an empty range.
    return i0 <= i1 && j0 <= j1;
}
