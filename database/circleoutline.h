#pragma once
#include <cstdint>
#include <vector>

// The polygon that stands for a circle of radius r database units (r > 0): n vertices
// (8 to 1024, a multiple of 4) whose edges stay within one unit of the circle, given as
// offsets from the centre, counter-clockwise from (r, 0), without the closing vertex.
// The OASIS reader builds its circles from it and the circle form of an element
// regenerates its vertices with it, so the two always agree to the bit.
int CircleVertexCount(int64_t r);
void CircleOutline(int64_t r, std::vector<int64_t>& offsets);
