#pragma once
#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class CGDSStructure;
class LayerStatus;

// What the layout model, the readers and the walks ask of the document that
// holds a layout. The application's document implements it; tests use doubles.
class IShellDocument {
public:
    virtual ~IShellDocument() = default;

    // Layer styles (see CLayerStyleTable). GetLayerStyle never creates;
    // GetOrCreateLayerStyle never answers null and may run on the drawing thread.
    virtual LayerStatus* GetLayerStyle(std::int32_t layer, std::int32_t datatype) = 0;
    virtual LayerStatus* GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype) = 0;
    // Takes ownership; null is ignored.
    virtual void SetLayerStyle(LayerStatus* style) = 0;

    // The two UNITS values: a database unit in user units and in metres.
    virtual double GetUserUnitsPerDbUnit() const = 0;
    virtual void SetUserUnitsPerDbUnit(double value) = 0;
    virtual double GetMetersPerDbUnit() const = 0;
    virtual void SetMetersPerDbUnit(double value) = 0;

    // Unites box (xmin, ymin, xmax, ymax; user units) into the document's box of
    // the top-structure entry at the structure's index. Null box or structure,
    // or an index outside the table, does nothing.
    virtual void AddTopBBox(const double* box, CGDSStructure* structure) = 0;
    // Raises the document's feature sizes to the structure's library's smallest
    // coordinate steps (see CFeatureSizes). Nothing without structure or library.
    virtual void UpdateFeatureSizes(CGDSStructure* structure) = 0;
};

// The document's boxes, one per top-structure entry.
class CTopBoxTable {
public:
    struct Box {
        double xmin = FLT_MAX, ymin = FLT_MAX, xmax = -FLT_MAX, ymax = -FLT_MAX;
        bool IsEmpty() const { return xmin == FLT_MAX; }
    };

    void Resize(std::size_t count) { m_boxes.resize(count); }
    std::size_t Size() const { return m_boxes.size(); }
    // Null for an index outside the table.
    Box* At(std::int64_t index) { return InRange(index) ? &m_boxes[std::size_t(index)] : nullptr; }
    const Box* At(std::int64_t index) const { return InRange(index) ? &m_boxes[std::size_t(index)] : nullptr; }
    // Unites box (xmin, ymin, xmax, ymax) into entry `index`. A null box, an index
    // outside the table or a box with a NaN coordinate changes nothing; answers
    // whether the entry was changed.
    bool Unite(std::int64_t index, const double* box);
    // Multiplies every non-empty box by the factor; nothing for 0 or non-finite.
    void Scale(double factor);

private:
    bool InRange(std::int64_t index) const { return index >= 0 && std::uint64_t(index) < m_boxes.size(); }
    std::vector<Box> m_boxes;
};

// The document's two feature sizes (user units); they only grow.
class CFeatureSizes {
public:
    static constexpr double kInitial = 1.0 / 8388608.0;  // 2^-23

    // x = |minDx| * unit, or the unit itself when no step was seen (INT_MAX);
    // y likewise; each size is raised to its value when that is larger.
    // Non-finite results are ignored.
    void Raise(double unit, std::int64_t minDx, std::int64_t minDy);

    double x = kInitial;
    double y = kInitial;
};
