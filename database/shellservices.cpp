/*
 * Implements the top-box table and the feature sizes: Unite widens one entry by a box, Scale
 * multiplies the non-empty boxes, Raise grows the sizes from a library's smallest steps.
 */
#include "database/shellservices.h"

#include <algorithm>
#include <cmath>

bool CTopBoxTable::Unite(std::int64_t index, const double* box)
{
    Box* b = At(index);
    if (!b || !box)
        return false;
    // A box is rejected whole, so a true answer means all four coordinates were merged.
    for (int i = 0; i < 4; ++i)
        if (std::isnan(box[i]))
            return false;
    b->xmin = std::min(b->xmin, box[0]);
    b->ymin = std::min(b->ymin, box[1]);
    b->xmax = std::max(b->xmax, box[2]);
    b->ymax = std::max(b->ymax, box[3]);
    return true;
}

void CTopBoxTable::Scale(double factor)
{
    if (factor == 0 || !std::isfinite(factor))
        return;
    for (Box& b : m_boxes) {
        // Empty boxes hold FLT_MAX, which IsEmpty tests exactly; scaling would lose that mark.
        if (b.IsEmpty())
            continue;
        b.xmin *= factor;
        b.ymin *= factor;
        b.xmax *= factor;
        b.ymax *= factor;
    }
}

void CFeatureSizes::Raise(double unit, std::int64_t minDx, std::int64_t minDy)
{
    auto size = [unit](std::int64_t step) {
        // INT_MAX marks no step; minDx -3 with unit 0.001 gives 0.003.
        return step == INT_MAX ? unit : std::fabs(double(step)) * unit;
    };
    const double sx = size(minDx);
    const double sy = size(minDy);
    if (std::isfinite(sx) && sx > x)
        x = sx;
    if (std::isfinite(sy) && sy > y)
        y = sy;
}
