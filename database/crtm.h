#pragma once
#include <cstdint>
#include <memory>

class CGDSElement;

// Cosine and sine of an angle in degrees; 0, 90, 180 and 270 give exact values.
void ExactCosSin(double angle, double& c, double& s);

// Column and row counts and step vectors (database units) of an array reference.
struct ARefSteps {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    double rowStepX = 0, rowStepY = 0;  // from one row to the next
    double colStepX = 0, colStepY = 0;  // from one column to the next

    // columns x rows in 64 bits; 0 when either count is 0 or negative.
    std::int64_t CopyCount() const
    {
        return (columns > 0 && rows > 0) ? std::int64_t(columns) * rows : 0;
    }
};

// What a placement is built from: the reference's STRANS values, its points in
// database units (x0, y0, x1, y1, ...) and, for an array, its counts.
struct PlacementParams {
    double magnification = 1.0;
    double angle = 0.0;  // degrees, counter-clockwise
    bool reflected = false;
    double unit = 1.0;   // user units per database unit
    const std::int32_t* xy = nullptr;
    int pointCount = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

// Placement transform of one reference: x' = a*x + c*y + tx, y' = b*x + d*y + ty
// (translation in user units), plus the array steps of an array reference.
class CRTM {
public:
    CRTM() = default;
    virtual ~CRTM() = default;
    CRTM(const CRTM& other) { Copy(other); }
    CRTM& operator=(const CRTM& other)
    {
        Copy(other);
        return *this;
    }

    // Frees the steps; matrix and translation stay.
    void FreeARef() { steps.reset(); }
    // Matrix, translation and a private copy of the source's steps (none when
    // the source has none); steps this transform had are dropped.
    void Copy(const CRTM& source);

    // Reflect about x (when reflected), scale, rotate counter-clockwise. The
    // angles 0, 90, 180 and 270 use exact sines and cosines.
    void SetMatrix(double magnification, double angle, bool reflected);
    // Single placement: matrix and translation from the first point (0 without
    // points); any previous steps are dropped.
    void SetSingle(const PlacementParams& p);
    // Array placement: matrix; with exactly three points also the translation
    // (first point) and the steps. With any other point count the transform is
    // what a fresh one would be: no translation, no steps. Counts of 0 or below
    // leave steps of (0, 0) and no copies; a count of 1 gives a step of (0, 0).
    void SetArray(const PlacementParams& p);
    // The same from a reference element (STRANS, points, counts, its library's
    // unit). Null or an element without library leaves the transform untouched.
    void SetFromSRef(const CGDSElement* element);
    void SetFromARef(const CGDSElement* element);
    // SetFromSRef or SetFromARef by the element's kind; false (transform untouched) for
    // any other kind.
    bool SetFromReference(const CGDSElement* element);

    void Apply(double& x, double& y) const
    {
        const double nx = a * x + c * y + tx;
        y = b * x + d * y + ty;
        x = nx;
    }
    // points: count (x, y) pairs, mapped in place.
    void TransformPoints(double* points, std::int64_t count) const;
    // Maps (xmin, ymin) and (xmax, ymax) in place, without re-ordering.
    void TransformBox(double* box) const;

    // Copies this level makes: 1 for a single placement, the array's count otherwise.
    std::int64_t CopyCount() const { return steps ? steps->CopyCount() : 1; }

    double a = 1, b = 0, c = 0, d = 1;
    double tx = 0, ty = 0;
    std::unique_ptr<ARefSteps> steps;
};

// Product of the copy counts of a chain, saturating at INT64_MAX; 0 when some
// array level makes no copies.
std::int64_t ChainCopyCount(const CRTM* chain, std::int64_t length);

// A walk's private array of transforms into which it copies its current chain.
// It only grows, to the exact depth asked for. Owned by one walk; never shared
// between threads.
class CRTMPool {
public:
    CRTM* Data() { return m_entries.get(); }
    std::uint32_t Capacity() const { return m_capacity; }
    // Copies chain[0..length) into the pool (growing it when needed); returns the pool.
    CRTM* CopyChain(const CRTM* const* chain, std::uint32_t length);
    // Drops the steps of every entry (done after each element).
    void FreeSteps();
    // Frees the pool; capacity 0.
    void Free();

private:
    friend CRTM* mem_free_expand(CRTMPool& pool, std::uint32_t needed);
    std::unique_ptr<CRTM[]> m_entries;
    std::uint32_t m_capacity = 0;
};

// Replaces the pool by one of exactly `needed` fresh identity entries when it
// holds fewer; returns the pool. Out of memory: logs "No memory to allocate
// prtm in mem_free_expand!", leaves the pool empty and throws std::bad_alloc.
CRTM* mem_free_expand(CRTMPool& pool, std::uint32_t needed);
