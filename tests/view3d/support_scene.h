#pragma once
// Helpers shared by the 3D scene tests: building a scene from a ModelBuilder library and
// reading the scene's faces back.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/layerstatus.h"
#include "database/modelbuilder.h"
#include "view3d/scene3d.h"

namespace scenetest {

inline std::size_t Prisms(const C3DScene& s)
{
    std::size_t n = 0;
    for (const C3DLayerArrays& l : s.layers)
        n += l.Prisms();
    return n;
}

inline std::size_t PrismsOn(const C3DScene& s, int layer)
{
    std::size_t n = 0;
    for (const C3DLayerArrays& l : s.layers)
        if (l.layer == layer)
            n += l.Prisms();
    return n;
}

inline double ShoelaceArea(const float* pts, std::uint32_t n)
{
    double a = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % n;
        a += double(pts[2 * i]) * pts[2 * j + 1] - double(pts[2 * j]) * pts[2 * i + 1];
    }
    return std::fabs(a) / 2;
}

// Per outline of a layer: its own area and the area of the face triangles made for it.
struct FaceArea {
    double outline = 0;
    double triangles = 0;
};

inline std::vector<FaceArea> FaceAreas(const C3DLayerArrays& l)
{
    std::vector<FaceArea> out(l.OutlineCount());
    std::vector<std::uint32_t> firsts;
    for (std::size_t k = 0; k < l.OutlineCount(); ++k) {
        const std::uint32_t first = l.outlines[2 * k], n = l.outlines[2 * k + 1];
        out[k].outline = ShoelaceArea(&l.points[2 * size_t(first)], n);
        firsts.push_back(first);
    }
    for (std::size_t t = 0; t + 2 < l.triangles.size(); t += 3) {
        const std::uint32_t i = l.triangles[t], j = l.triangles[t + 1], k = l.triangles[t + 2];
        // The outline a triangle belongs to: the last one starting at or before its points.
        std::size_t o = 0;
        while (o + 1 < firsts.size() && firsts[o + 1] <= i)
            ++o;
        const float* p = l.points.data();
        const double a = (double(p[2 * j]) - p[2 * i]) * (double(p[2 * k + 1]) - p[2 * i + 1]) -
                         (double(p[2 * k]) - p[2 * i]) * (double(p[2 * j + 1]) - p[2 * i + 1]);
        if (o < out.size())
            out[o].triangles += std::fabs(a) / 2;
    }
    return out;
}

inline std::size_t CountMessages(const C3DScene& s, const std::string& part)
{
    std::size_t n = 0;
    for (const std::string& m : s.messages)
        n += m.find(part) != std::string::npos;
    return n;
}

}  // namespace scenetest
