/*
 * Counts the instances of a single or array reference and builds its preview outline. The four
 * corners of the structure's box are transformed once about the origin. The resulting ring is then
 * copied, shifted by each column and row step, for every instance, or only for the four corner
 * instances of a large array.
 */
#include "canvas/cellplacement.h"

#include <algorithm>

#include "database/refplacement.h"

long long CellPlacement::InstanceCount() const
{
    if (kind == kSingle)
        return 1;
    // Negative rows or columns count as zero, and the product is taken in 64 bits: 70000 by 70000
    // gives 4.9e9 without overflow.
    return (long long)std::max(columns, 0) * std::max(rows, 0);
}

void CellPlacement::BuildOutline(const double* box)
{
    outline.clear();
    if (!box)
        return;
    // The transform of the reference: reflection, magnification, rotation, about the
    // placement point (the origin here).
    RefPlacement t;
    t.mag = magnification;
    t.angle = angle;
    t.reflected = reflectX != 0;
    const double corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    std::array<double, 8> ring{};
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        PlacePoint(t, x, y);
        ring[size_t(2 * i)] = x;
        ring[size_t(2 * i + 1)] = y;
    }
    if (kind == kSingle) {
        outline.push_back(ring);
        return;
    }
    const int cols = std::max(columns, 0), rws = std::max(rows, 0);
    if (cols == 0 || rws == 0)
        return;
    auto add = [&](int c, int r) {
        const double dx = c * colVectorX + r * rowVectorX, dy = c * colVectorY + r * rowVectorY;
        std::array<double, 8> shifted = ring;
        for (int i = 0; i < 4; ++i) {
            shifted[size_t(2 * i)] += dx;
            shifted[size_t(2 * i + 1)] += dy;
        }
        outline.push_back(shifted);
    };
    if (InstanceCount() <= kMaxOutlined) {
        outline.reserve(size_t(InstanceCount()));
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rws; ++r)
                add(c, r);
        return;
    }
    // A large array: its four corner instances, the last one last.
    add(0, 0);
    // With a single row or a single column some of these corners coincide, and the same ring is
    // added more than once.
    add(0, rws - 1);
    add(cols - 1, 0);
    add(cols - 1, rws - 1);
}
