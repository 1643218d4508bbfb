#pragma once
// Boxes as (xmin, ymin, xmax, ymax) arrays, as the walks test them.
#include <algorithm>
#include <cmath>

// Closed boxes: touching counts.
inline bool Overlap(const double* a, const double* b)
{
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// The larger side.
inline double Extent(const double* b)
{
    return std::max(std::fabs(b[2] - b[0]), std::fabs(b[3] - b[1]));
}
