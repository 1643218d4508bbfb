#pragma once
// The 3D scene of a top structure, and the walk that builds it.
//
// Every visible BOUNDARY of the top structure, and every visible BOUNDARY and BOX of the
// structures it places, becomes a prism on its layer: the scene keeps the prisms' outlines
// per (layer, datatype), flat in the plane, and the triangles of their faces; each layer's
// z-level, height and colour are applied when the scene is drawn, so changing them needs
// no new build. PATH and TEXT elements never become prisms, nor do the top structure's
// own BOXes.
//
// A build reads the layout and writes nothing to it (nor to the layout heap), so it may
// run on a worker thread beside a 2D drawing of the same document. What it needs of the
// document's layer styles comes as a snapshot of plain values. It stays within a budget
// of prisms: a memoised count of the shapes every placement would add, by size class,
// sets a size below which shapes (and whole placements) are left out.
//
// The build is wx-free: the bench programs and the unit tests drive it without a display.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/layerstatus.h"

class CGDSStructure;

// What a build needs of the document's layer styles: whether each pair is shown. A pair
// without an entry has no style yet; it is shown with the defaults a new style gets.
using C3DVisibility = std::map<LayerKey, bool>;

struct C3DSceneParams {
    CGDSStructure* top = nullptr;
    int depth = 0;                  // deepest level shown (the top's own shapes are level 1); <= 0: all
    int arrayMode = 0;              // 1: of the innermost array above a shape, only its border instances
    bool solidFaces = false;        // the faces are filled: their triangles are needed
    std::uint64_t budget = 1000000; // most prisms in a scene
    std::uint64_t maxBytes = std::uint64_t(256) << 20;  // most bytes a scene takes
    C3DVisibility visibility;
    const std::atomic<bool>* cancel = nullptr;  // the build ends early (no scene) once it is set
};

// The prisms of one (layer, datatype) pair, in coordinates relative to the scene's origin.
struct C3DLayerArrays {
    std::int32_t layer = 0;
    std::int32_t datatype = 0;
    // Axis-parallel rectangles: x0, y0, x1, y1 each.
    std::vector<float> rects;
    // Other outlines: their corners (x, y) in order, without the closing point; after each
    // outline the points the tessellator added where its edges cross.
    std::vector<float> points;
    // Per outline: the index (in points, counted in pairs) of its first corner and its corner count.
    std::vector<std::uint32_t> outlines;
    // The face triangles of the outlines (solid faces only): three point indices each.
    std::vector<std::uint32_t> triangles;

    std::size_t RectCount() const { return rects.size() / 4; }
    std::size_t OutlineCount() const { return outlines.size() / 2; }
    std::size_t Prisms() const { return RectCount() + OutlineCount(); }
    std::size_t Bytes() const;
};

// A (layer, datatype) pair the build met and whether its shapes were taken.
struct C3DPairUsed {
    LayerKey key = 0;
    bool visible = false;
    bool hadStyle = false;
};

struct C3DScene {
    // The scene's coordinates are user units relative to this point (the top structure's
    // box centre), which keeps single precision exact enough on large layouts.
    double originX = 0;
    double originY = 0;
    std::vector<C3DLayerArrays> layers;  // by key
    std::vector<C3DPairUsed> pairs;      // by key

    std::uint64_t placed = 0;    // shapes the scene would hold without the budget (saturating)
    std::uint64_t shown = 0;
    std::uint64_t leftOut = 0;   // placed - shown
    double threshold = 0;        // shapes smaller than this (user units) were left out; 0: none
    std::uint64_t triangles = 0;
    // What the build met that the user should hear of, once each (log texts).
    std::vector<std::string> messages;

    std::size_t Bytes() const;
};

class C3DSceneBuilder {
public:
    explicit C3DSceneBuilder(C3DSceneParams params);
    ~C3DSceneBuilder();
    C3DSceneBuilder(const C3DSceneBuilder&) = delete;
    C3DSceneBuilder& operator=(const C3DSceneBuilder&) = delete;

    // The scene; null when the build was cancelled. An empty scene for a top structure
    // that is missing, has no library or has no valid box.
    std::unique_ptr<C3DScene> Build();

    // Size classes per doubling of a shape's size.
    static constexpr int kBinsPerOctave = 8;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// "3D: %llu of %llu shapes shown (smaller than %g left out)" for a scene that left shapes
// out to keep within its budget, "3D: %llu of %llu shapes shown" otherwise.
std::string SceneStatusText(const C3DScene& scene);
