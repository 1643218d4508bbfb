/*
 * Picks how many vertices approximate a circle of a given radius and emits those vertices as
 * rounded integer offsets; CircleOutline always takes n from CircleVertexCount.
 */
#include "database/circleoutline.h"

#include <algorithm>
#include <cmath>

int CircleVertexCount(int64_t radius)
{
    // The sagitta r(1 - cos(pi/n)) below 1, up to 1024 vertices.
    const double r = double(radius);
    if (r <= 2.0)
        return 8;
    const double need = M_PI / std::acos(1.0 - 1.0 / r);
    const int n = need >= 1024.0 ? 1024 : std::max(8, int(std::ceil(need)));
    // The count is rounded up to a multiple of 4: r = 100 gives need ≈ 22.2, then n = 23, then 24.
    return std::min(1024, (n + 3) / 4 * 4);
}

void CircleOutline(int64_t radius, std::vector<int64_t>& offsets)
{
    const double r = double(radius);
    const int n = CircleVertexCount(radius);
    offsets.resize(size_t(2 * n));
    for (int k = 0; k < n; ++k) {
        const double phi = 2.0 * M_PI * k / n;
        offsets[2 * k] = int64_t(std::llround(r * std::cos(phi)));
        offsets[2 * k + 1] = int64_t(std::llround(r * std::sin(phi)));
    }
}
