#pragma once
// One ring for a polygon with holes: each hole is joined to the ring around it by a cut
// that the ring runs along out and back (the keyhole form in which layout tools write a
// polygon with holes as one BOUNDARY). The cut ends on vertices, so no coordinate is
// rounded.
#include <cstdint>
#include <vector>

struct IPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
inline bool operator==(const IPoint& a, const IPoint& b) { return a.x == b.x && a.y == b.y; }

// outer: counter-clockwise; holes: clockwise, each inside outer and apart from the others
// (they may touch at vertices). Rings are given and returned without a closing point.
// A hole no cut can reach is left out.
std::vector<IPoint> JoinHoles(const std::vector<IPoint>& outer, const std::vector<std::vector<IPoint>>& holes);
