#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "database/crtm.h"

class CGDSElement;
class CGDSStructure;
class LayerStatus;

// Records the hierarchy walks pass around, their buffers, and the box and
// segment geometry they use. Coordinates are doubles in user units unless noted.

struct DPoint {
    double x = 0;
    double y = 0;
};

// Equal-sized blocks of points, one block per placed copy. Point i of block k
// is points[k * ptsPerBlock + i]. The points are owned.
struct PtsBuf {
    DPoint* points = nullptr;
    std::int32_t ptsPerBlock = 0;
    std::uint32_t blocksUsed = 0;
    std::int32_t capacity = 0;  // in blocks

    PtsBuf() = default;
    ~PtsBuf();
    PtsBuf(const PtsBuf&) = delete;
    PtsBuf& operator=(const PtsBuf&) = delete;

    DPoint* Block(std::uint32_t k) { return points + std::size_t(k) * std::size_t(ptsPerBlock); }
    const DPoint* Block(std::uint32_t k) const { return points + std::size_t(k) * std::size_t(ptsPerBlock); }
};

// Room for `blocks` blocks of `ptsPerBlock` points (any old points are freed);
// blocks used 0. Logs "Not enough memory to allocate pPts to %d\n" and throws
// std::bad_alloc when that cannot be had, negative sizes included.
bool AllocPts(PtsBuf* buf, std::int64_t blocks, std::int32_t ptsPerBlock);
// Releases the points; blocks used and capacity 0; points per block stay.
bool FreePts(PtsBuf* buf);
// Makes `buf` hold `blocks` blocks of `ptsPerBlock` points: reallocated when too
// small, else re-blocked in place. Blocks used 0.
void EnsurePts(PtsBuf* buf, std::int64_t blocks, std::int32_t ptsPerBlock);

// One element placed through a chain of transforms (outermost first). Records
// that outlive one element are made with new (FreeElemInstance deletes them).
struct ElemInstance {
    PtsBuf* result = nullptr;  // owned: every copy of the vertices
    PtsBuf* boxBuf = nullptr;  // the walk's box buffer while placing; owned if still set at release
    CRTM* chain = nullptr;     // not owned (normally the walk's CRTM pool); a cached
                               // item's own copy comes from CopyChainArray
    std::int32_t chainLength = 0;
    const CGDSElement* element = nullptr;
};

// Most points one expansion may produce (copies x vertices); beyond it
// TransformElemCoords refuses the element with a CGDSError.
constexpr std::int64_t kMaxPlacedPoints = std::int64_t(1) << 25;

class CWalkContext;

// Fills instance->result with every placed copy of the element's vertices, in
// user units of the top structure; see the block order in walkrecords.cpp.
// Nothing for an empty chain or an element without library or vertices.
// Throws CGDSError when copies x vertices exceed kMaxPlacedPoints.
void TransformElemCoords(CWalkContext& ctx, ElemInstance* instance);

// Places the four corners of `box` (xmin, ymin, xmax, ymax; user units of the
// element's structure) through the chain the same way, into ctx.instBoxBuf.
// Answers the buffer (4 points per copy). Same limits as TransformElemCoords.
PtsBuf* TransformBoxCorners(CWalkContext& ctx, const CRTM* chain, std::int32_t chainLength, const double* box,
                            double unit);

// Copies the outer array levels make (outer), and the rows and columns of the
// innermost array level; all 1 without array levels. Nothing for a null
// argument or an empty chain.
void CountArefInstances(const ElemInstance* instance, std::int64_t* outer, std::int32_t* rows, std::int32_t* columns);

// Deletes every object through its virtual destructor, then empties the vector.
template <class T>
void DeleteAllOwned(std::vector<T*>& owned)
{
    for (T* p : owned)
        delete p;
    owned.clear();
}

// Draw item of a BOUNDARY, BOX or PATH.
struct ShapeItem {
    explicit ShapeItem(std::int64_t n = 0);  // n zeroed points; negative n throws std::bad_alloc
    ~ShapeItem();
    ShapeItem(const ShapeItem&) = delete;
    ShapeItem& operator=(const ShapeItem&) = delete;

    // Points, count, style, level, node, instance, width, path level and both
    // extensions to null or 0 (box and path type stay). Frees nothing.
    void Init();
    // Deletes the points, then ReleaseInstance.
    void Destroy();
    // With an instance: frees its result and box buffers, the steps of its chain
    // entries, clears its chain; then forgets the instance (not freed).
    void ReleaseInstance();
    // Deletes the points and the instance record (chain array stays with the walk).
    void FreeInstance();
    // As FreeInstance, and also deletes the chain array the instance owns.
    void FreeCached();

    DPoint* points = nullptr;
    std::int32_t count = 0;
    LayerStatus* style = nullptr;
    double box[4] = {0, 0, 0, 0};
    std::int32_t level = 0;
    CGDSStructure* node = nullptr;
    ElemInstance* instance = nullptr;  // owned by whoever calls the Free operations
    double width = 0;
    std::int16_t pathType = 0;
    std::int32_t pathLevel = 0;
    double bgnExtn = 0;
    double endExtn = 0;
};

// Draw item of a TEXT.
struct TextItem {
    TextItem() = default;
    TextItem(const TextItem&) = delete;
    TextItem& operator=(const TextItem&) = delete;

    void SetText(const char* text);  // null changes nothing
    void FreeInstance();
    void FreeCached();

    double box[4] = {0, 0, 0, 0};
    LayerStatus* style = nullptr;
    CGDSStructure* node = nullptr;
    wxString label;
    double angle = 0;
    std::int32_t painterFlag = 1;
    std::int32_t level = 0;
    ElemInstance* instance = nullptr;
};

// The scratch of one hierarchy walk. Every walk owns one, so walks on different
// threads never share buffers; the names follow the buffers they replace.
class CWalkContext {
public:
    CWalkContext() = default;
    CWalkContext(const CWalkContext&) = delete;
    CWalkContext& operator=(const CWalkContext&) = delete;

    PtsBuf instBoxBuf;    // corners of the current element's box in every copy
    PtsBuf cornerBuf;     // the other half of the ping-pong between chain levels
    PtsBuf expansionBuf;  // working copy of TransformElemCoords
    std::vector<DPoint> coordArray;     // one element's vertices in user units
    std::vector<std::int32_t> decoded;  // one element's vertices in database units
    CRTMPool pool;                      // the current chain
    ShapeItem polygonItem{5};           // reused for every BOUNDARY and BOX
    ElemInstance instance;              // reused placed-element record

    // Frees every buffer (the pool's steps first); the next walk grows them again.
    void FreeSharedBuffers();
};

// Copies a chain into a new array of its own (for cached items; FreeCached
// deletes it). Null for an empty chain.
CRTM* CopyChainArray(const CRTM* chain, std::int32_t length);

// Frees an instance's buffers and chain steps (and, with ownChain, its chain
// array), then the record itself. Null is ignored.
void FreeElemInstance(ElemInstance* instance, bool ownChain);

// ---- boxes

struct WindowRecord {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

void InitWindowRecord(WindowRecord* r);
void CopyWindowRecord(WindowRecord* target, const WindowRecord* source);
void AssignWindowRecord(WindowRecord* target, const WindowRecord* source);
// Boxes are (xmin, ymin, xmax, ymax).
void BoxOffsetX(double* box, double dx);
void BoxOffsetY(double* box, double dy);
// Touching boxes overlap.
bool BoxesOverlap(const double* a, const double* b);
// Every coordinate of the box within the window, edges included.
bool BoxInsideWindow(const DPoint& windowMin, const DPoint& windowMax, const double* box);
// Box of n points; nothing for n <= 0 or a null box.
void PtsBBox(const DPoint* points, std::int64_t n, double* box);
void BBoxUnion(double* box, const double* other);

// ---- segments (absolute tolerance 1e-7)
//
// A line is (a, b, c) for a*x + b*y + c = 0, in one of two forms: vertical
// x = c as (-1, 0, c), any other y = m*x + c as (m, -1, c).

constexpr double kSegmentTolerance = 1e-7;

void LineThroughPoints(const DPoint& p1, const DPoint& p2, double* line);
// |pa| + |pb| - |ab| within the tolerance of 0.
bool PointOnSegment(const DPoint& p, const DPoint& a, const DPoint& b);
// Null for parallel (also coinciding) lines.
std::unique_ptr<DPoint> IntersectLines(const double* line1, const double* line2);
// The crossing of the line through a and b with `line`, when it lies on [a, b].
std::unique_ptr<DPoint> IntersectSegmentLine(const DPoint& a, const DPoint& b, const double* line);
// Parallel segments, overlapping ones included, do not intersect.
bool SegmentsIntersect(const DPoint& p1, const DPoint& p2, const DPoint& q1, const DPoint& q2);
// The point of [a, b] nearest to p (returned by value: no shared result point).
DPoint NearestPointOnSegment(const DPoint& p, const DPoint& a, const DPoint& b);
