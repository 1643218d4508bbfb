/*
 * Keeps point buffers, places an element's coordinates through a chain of reference levels into
 * every copy, frees draw items and their instances, and does box and segment geometry. A PtsBuf
 * holds blocks of ptsPerBlock points; AllocPts and EnsurePts size it, ExpandLevel appends one
 * block per array copy, and ExpandChain applies the chain from the innermost level out, moving
 * blocks between a scratch buffer and the result. TransformElemCoords and TransformBoxCorners use
 * the context's scratch buffers, so calls on one CWalkContext must not overlap, and the buffer
 * TransformBoxCorners answers is overwritten by its next call. Lines are three numbers {a, b, c}
 * for a*x + b*y + c = 0.
 */
#include "database/walkrecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include <wx/log.h>

#include "database/dbutils.h"
#include "database/gdselement.h"
#include "database/gdserror.h"

// ---- point buffers

PtsBuf::~PtsBuf() { std::free(points); }

bool AllocPts(PtsBuf* buf, std::int64_t blocks, std::int32_t ptsPerBlock)
{
    if (!buf)
        return false;
    // Old points are freed, never kept; calloc zero-fills the new ones, e.g. 10 blocks of 4 points
    // give 40 zero points.
    FreePts(buf);
    buf->ptsPerBlock = ptsPerBlock;
    const std::int64_t total = blocks * std::int64_t(ptsPerBlock);
    // The division keeps blocks * ptsPerBlock within kMaxPlacedPoints without multiplying, and
    // capacity is an int32, hence the INT32_MAX bound.
    const bool sane = blocks >= 0 && blocks <= INT32_MAX && ptsPerBlock >= 0 &&
                      (ptsPerBlock == 0 || blocks <= kMaxPlacedPoints / ptsPerBlock);
    if (sane && total > 0)
        buf->points = static_cast<DPoint*>(std::calloc(std::size_t(total), sizeof(DPoint)));
    // Both a refused size and a failed calloc are logged and thrown as bad_alloc; a total of 0
    // allocates nothing and succeeds with a null buffer.
    if (!sane || (total > 0 && !buf->points)) {
        wxLogError("Not enough memory to allocate pPts to %lld\n", static_cast<long long>(blocks));
        throw std::bad_alloc();
    }
    buf->capacity = std::int32_t(blocks);
    return true;
}

bool FreePts(PtsBuf* buf)
{
    if (!buf)
        return true;
    std::free(buf->points);
    buf->points = nullptr;
    buf->blocksUsed = 0;
    buf->capacity = 0;
    return true;
}

void EnsurePts(PtsBuf* buf, std::int64_t blocks, std::int32_t ptsPerBlock)
{
    // Capacity is compared in points, so a buffer of 10 blocks of 4 can be reused for 8 blocks of
    // 5 (40 points) and then reports 8 blocks.
    const std::int64_t have = std::int64_t(buf->capacity) * std::max(buf->ptsPerBlock, 0);
    const std::int64_t need = blocks * std::int64_t(ptsPerBlock);
    // A non-positive block size or negative count goes to AllocPts, which also keeps the division
    // below from meeting zero.
    if (!buf->points || need > have || ptsPerBlock <= 0 || blocks < 0) {
        AllocPts(buf, blocks, ptsPerBlock);
        return;
    }
    // Reuse keeps the old points but starts with no blocks used, as the appenders expect.
    buf->blocksUsed = 0;
    buf->capacity = std::int32_t(have / ptsPerBlock);
    buf->ptsPerBlock = ptsPerBlock;
}

void CWalkContext::FreeSharedBuffers()
{
    pool.FreeSteps();
    pool.Free();
    FreePts(&instBoxBuf);
    FreePts(&cornerBuf);
    FreePts(&expansionBuf);
    // Swapping with an empty vector releases the storage, which clear would keep.
    std::vector<DPoint>().swap(coordArray);
    std::vector<std::int32_t>().swap(decoded);
}

// ---- expansion through a chain

namespace {

// Appends every block of src, for every copy of `level`, to dst: column by
// column and, within a column, row by row; the blocks of src vary fastest. The
// offsets are accumulated by adding the steps, not by multiplying.
void ExpandLevel(const CRTM& level, const PtsBuf& src, PtsBuf& dst, double unit)
{
    // append writes the next unused block of dst; callers size dst for every copy beforehand.
    const std::int32_t n = src.ptsPerBlock;
    auto append = [&](const DPoint* block, double dx, double dy) {
        DPoint* out = dst.Block(dst.blocksUsed++);
        for (std::int32_t i = 0; i < n; ++i) {
            out[i].x = block[i].x + dx;
            out[i].y = block[i].y + dy;
        }
    };
    // A level without array steps is a single copy at offset zero.
    if (!level.steps) {
        for (std::uint32_t k = 0; k < src.blocksUsed; ++k)
            append(src.Block(k), 0, 0);
        return;
    }
    const ARefSteps& s = *level.steps;
    // Copy (c, r) is offset by c column steps plus r row steps, scaled by unit: with column step
    // (10, 0), row step (0, 5) and unit 0.001, copy (2, 1) moves by (0.02, 0.005).
    double colX = 0, colY = 0;
    for (std::int32_t c = 0; c < s.columns; ++c) {
        double rowX = 0, rowY = 0;
        for (std::int32_t r = 0; r < s.rows; ++r) {
            const double dx = unit * (rowX + colX);
            const double dy = unit * (rowY + colY);
            for (std::uint32_t k = 0; k < src.blocksUsed; ++k)
                append(src.Block(k), dx, dy);
            rowX += s.rowStepX;
            rowY += s.rowStepY;
        }
        colX += s.colStepX;
        colY += s.colStepY;
    }
}

std::int64_t CheckedCopies(const CRTM* chain, std::int32_t length, std::int32_t n)
{
    const std::int64_t copies = ChainCopyCount(chain, length);
    // Keeps copies * n within kMaxPlacedPoints; a larger placement throws instead of allocating.
    if (n > 0 && copies > kMaxPlacedPoints / n) {
        char text[160];
        std::snprintf(text, sizeof text, "Too many array copies to place: %lld copies of %d points",
                      static_cast<long long>(copies), n);
        throw CGDSError(text);
    }
    return copies;
}

// The innermost level is applied first; outer levels follow, each expanded
// after its transform. `work` is scratch, `out` receives copies blocks of n.
void ExpandChain(const CRTM* chain, std::int32_t length, const DPoint* pts, std::int32_t n, double unit,
                 std::int64_t copies, PtsBuf& work, PtsBuf& out)
{
    // Nothing is written then, and out keeps its blocksUsed.
    if (copies == 0 || n == 0)
        return;
    // work holds every copy made so far, which never exceeds the total.
    EnsurePts(&work, copies, n);
    std::memcpy(work.Block(0), pts, sizeof(DPoint) * std::size_t(n));
    // Each level's points are transformed before its array offsets are added, so the offsets of a
    // level are not turned by that level's own transform.
    chain[length - 1].TransformPoints(&work.Block(0)->x, n);
    work.blocksUsed = 1;
    ExpandLevel(chain[length - 1], work, out, unit);
    // Each outer level copies out into work, transforming every block, then expands work back into
    // out, so out always ends with the result. With an inner array of 2 copies and an outer one of
    // 3, out holds 6 blocks, block outer * 2 + inner.
    for (std::int32_t level = length - 2; level >= 0; --level) {
        work.blocksUsed = 0;
        for (std::uint32_t k = 0; k < out.blocksUsed; ++k) {
            DPoint* block = work.Block(work.blocksUsed++);
            std::memcpy(block, out.Block(k), sizeof(DPoint) * std::size_t(n));
            chain[level].TransformPoints(&block->x, n);
        }
        out.blocksUsed = 0;
        ExpandLevel(chain[level], work, out, unit);
    }
}

}  // namespace

// Block order of the result: the outermost level's copy varies slowest and the
// innermost fastest; within one level, column by column and, within a column,
// row by row.
void TransformElemCoords(CWalkContext& ctx, ElemInstance* instance)
{
    if (!instance || !instance->chain || instance->chainLength <= 0)
        return;
    const CGDSElement* e = instance->element;
    if (!e || !e->GetLibrary())
        return;
    const std::int32_t n = e->GetNumPoints();
    if (n <= 0)
        return;
    const double unit = e->GetUnit();
    // The copy check comes before decoding, so an oversize placement throws before any buffer
    // grows.
    const std::int64_t copies = CheckedCopies(instance->chain, instance->chainLength, n);

    // DecodeXY writes x, y pairs of integers, 2 * n values; when it fails the old result stays.
    ctx.decoded.resize(std::size_t(2) * std::size_t(n));
    if (!e->DecodeXY(ctx.decoded.data()))
        return;
    // coordArray only grows and is reused between calls.
    if (ctx.coordArray.size() < std::size_t(n))
        ctx.coordArray.assign(std::size_t(n), DPoint());
    for (std::int32_t i = 0; i < n; ++i) {
        ctx.coordArray[std::size_t(i)].x = ctx.decoded[2 * std::size_t(i)] * unit;
        ctx.coordArray[std::size_t(i)].y = ctx.decoded[2 * std::size_t(i) + 1] * unit;
    }
    // The unique_ptr frees the new buffer if allocation throws; the old result is deleted only
    // once the new one is complete.
    auto result = std::make_unique<PtsBuf>();
    AllocPts(result.get(), copies, n);
    ExpandChain(instance->chain, instance->chainLength, ctx.coordArray.data(), n, unit, copies, ctx.expansionBuf,
                *result);
    delete instance->result;
    instance->result = result.release();
}

PtsBuf* TransformBoxCorners(CWalkContext& ctx, const CRTM* chain, std::int32_t chainLength, const double* box,
                            double unit)
{
    if (!chain || chainLength <= 0 || !box)
        return nullptr;
    // Corners go counter-clockwise from (xmin, ymin), one block of 4 per copy.
    const DPoint corners[4] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    const std::int64_t copies = CheckedCopies(chain, chainLength, 4);
    EnsurePts(&ctx.instBoxBuf, copies, 4);
    ExpandChain(chain, chainLength, corners, 4, unit, copies, ctx.cornerBuf, ctx.instBoxBuf);
    return &ctx.instBoxBuf;
}

void CountArefInstances(const ElemInstance* instance, std::int64_t* outer, std::int32_t* rows, std::int32_t* columns)
{
    if (!instance || !outer || !rows || !columns || !instance->chain || instance->chainLength <= 0)
        return;
    // Each level with steps overwrites the answer, so the last array level in the chain wins: rows
    // and columns are its own and outer the product of the array levels before it. For array
    // levels of 2 by 3 at index 0 and 4 by 5 at index 2, outer is 6, rows 4, columns 5. Without
    // any array level all three are 1.
    std::int64_t before = 1;
    *outer = 1;
    *rows = 1;
    *columns = 1;
    for (std::int32_t i = 0; i < instance->chainLength; ++i) {
        const ARefSteps* s = instance->chain[i].steps.get();
        if (!s)
            continue;
        *outer = before;
        *rows = s->rows;
        *columns = s->columns;
        const std::int64_t n = s->CopyCount();
        // The product saturates at INT64_MAX instead of overflowing.
        before = (n != 0 && before > INT64_MAX / n) ? INT64_MAX : before * n;
    }
}

// ---- draw items

CRTM* CopyChainArray(const CRTM* chain, std::int32_t length)
{
    if (!chain || length <= 0)
        return nullptr;
    // The caller owns the array and frees it with delete[], as FreeElemInstance does with
    // ownChain.
    auto* copy = new CRTM[std::size_t(length)];
    for (std::int32_t i = 0; i < length; ++i)
        copy[i].Copy(chain[i]);
    return copy;
}

namespace {

// Frees what the instance owns except the chain, which it lets go of.
void ReleaseInstanceRecord(ElemInstance* instance)
{
    // The levels' array data is freed but the chain array itself is only let go of.
    delete instance->result;
    instance->result = nullptr;
    delete instance->boxBuf;
    instance->boxBuf = nullptr;
    for (std::int32_t i = 0; instance->chain && i < instance->chainLength; ++i)
        instance->chain[i].FreeARef();
    instance->chain = nullptr;
}

}  // namespace

void FreeElemInstance(ElemInstance* instance, bool ownChain)
{
    if (!instance)
        return;
    // The chain is read first because ReleaseInstanceRecord clears the member.
    CRTM* chain = instance->chain;
    ReleaseInstanceRecord(instance);
    // With ownChain false the chain array is left to whoever else holds it.
    if (ownChain)
        delete[] chain;
    delete instance;
}

ShapeItem::ShapeItem(std::int64_t n)
{
    // A count outside int32 throws as a failed allocation would; the () zero-fills the points.
    if (n < 0 || n > INT32_MAX)
        throw std::bad_alloc();
    if (n > 0)
        points = new DPoint[std::size_t(n)]();
    count = std::int32_t(n);
}

ShapeItem::~ShapeItem() { delete[] points; }

// Sets the fields without freeing anything they held before.
void ShapeItem::Init()
{
    points = nullptr;
    count = 0;
    style = nullptr;
    level = 0;
    node = nullptr;
    instance = nullptr;
    width = 0;
    pathLevel = 0;
    bgnExtn = 0;
    endExtn = 0;
}

// Frees the points and the instance's contents, but neither the ElemInstance nor its chain array;
// FreeInstance deletes the instance too, and FreeCached also its chain.
void ShapeItem::Destroy()
{
    delete[] points;
    points = nullptr;
    ReleaseInstance();
}

void ShapeItem::ReleaseInstance()
{
    if (instance)
        ReleaseInstanceRecord(instance);
    instance = nullptr;
}

void ShapeItem::FreeInstance()
{
    delete[] points;
    points = nullptr;
    FreeElemInstance(instance, false);
    instance = nullptr;
}

void ShapeItem::FreeCached()
{
    delete[] points;
    points = nullptr;
    FreeElemInstance(instance, true);
    instance = nullptr;
}

void TextItem::SetText(const char* text)
{
    if (!text)
        return;
    // A null text leaves the label as it was.
    label = TextFromBytes(text);
}

void TextItem::FreeInstance()
{
    FreeElemInstance(instance, false);
    instance = nullptr;
}

void TextItem::FreeCached()
{
    FreeElemInstance(instance, true);
    instance = nullptr;
}

// ---- boxes

void InitWindowRecord(WindowRecord* r)
{
    // Null does nothing; otherwise the record is reset to its defaults.
    if (r)
        *r = WindowRecord();
}

void CopyWindowRecord(WindowRecord* target, const WindowRecord* source)
{
    if (target && source)
        *target = *source;
}

void AssignWindowRecord(WindowRecord* target, const WindowRecord* source)
{
    // Copying a record onto itself is skipped.
    if (target != source)
        CopyWindowRecord(target, source);
}

void BoxOffsetX(double* box, double dx)
{
    box[0] += dx;
    box[2] += dx;
}

void BoxOffsetY(double* box, double dy)
{
    box[1] += dy;
    box[3] += dy;
}

bool BoxesOverlap(const double* a, const double* b)
{
    // Boxes are xmin, ymin, xmax, ymax; boxes that only touch (difference 0) count as overlapping.
    return std::min(a[2], b[2]) - std::max(a[0], b[0]) >= 0 && std::min(a[3], b[3]) - std::max(a[1], b[1]) >= 0;
}

bool BoxInsideWindow(const DPoint& wmin, const DPoint& wmax, const double* box)
{
    // Edges on the window border count as inside.
    return box[0] >= wmin.x && box[0] <= wmax.x && box[2] >= wmin.x && box[2] <= wmax.x && box[1] >= wmin.y &&
           box[1] <= wmax.y && box[3] >= wmin.y && box[3] <= wmax.y;
}

void PtsBBox(const DPoint* points, std::int64_t n, double* box)
{
    if (n <= 0 || !box || !points)
        return;
    // Starts from the first point instead of sentinels; no points leaves the box as it was.
    box[0] = box[2] = points[0].x;
    box[1] = box[3] = points[0].y;
    for (std::int64_t i = 1; i < n; ++i) {
        box[0] = std::min(box[0], points[i].x);
        box[1] = std::min(box[1], points[i].y);
        box[2] = std::max(box[2], points[i].x);
        box[3] = std::max(box[3], points[i].y);
    }
}

void BBoxUnion(double* box, const double* other)
{
    box[0] = std::min(box[0], other[0]);
    box[1] = std::min(box[1], other[1]);
    box[2] = std::max(box[2], other[2]);
    box[3] = std::max(box[3], other[3]);
}

// ---- segments

void LineThroughPoints(const DPoint& p1, const DPoint& p2, double* line)
{
    // Through (0, 1) and (2, 5) this gives m = 2 and {2, -1, 1}, that is y = 2x + 1.
    if (std::fabs(p1.x - p2.x) <= kSegmentTolerance) {
        line[0] = -1, line[1] = 0, line[2] = p1.x;
    } else if (std::fabs(p1.y - p2.y) <= kSegmentTolerance) {
        line[0] = 0, line[1] = -1, line[2] = p1.y;
    } else {
        const double m = (p2.y - p1.y) / (p2.x - p1.x);
        line[0] = m, line[1] = -1, line[2] = p1.y - p1.x * m;
    }
}

bool PointOnSegment(const DPoint& p, const DPoint& a, const DPoint& b)
{
    const double pa = std::hypot(p.x - a.x, p.y - a.y);
    const double pb = std::hypot(p.x - b.x, p.y - b.y);
    const double ab = std::hypot(a.x - b.x, a.y - b.y);
    // A point off the segment makes the two distances sum to more than its length.
    return std::fabs(pa + pb - ab) <= kSegmentTolerance;
}

std::unique_ptr<DPoint> IntersectLines(const double* l1, const double* l2)
{
    // l1 non-vertical has b = -1, so the test compares the slopes; two horizontal lines both have
    // a = 0 and count as parallel.
    const bool vertical1 = l1[1] == 0;
    const bool vertical2 = l2[1] == 0;
    const bool parallel = vertical1 ? std::fabs(l2[1]) <= kSegmentTolerance
                                    : std::fabs(l2[0] - (l2[1] / l1[1]) * l1[0]) <= kSegmentTolerance;
    if (parallel)
        return nullptr;
    auto p = std::make_unique<DPoint>();
    if (vertical1) {
        p->x = l1[2];
        // l2 is y = a*x + c in both its forms: a horizontal l2 gives a = 0 and y = its c.
        p->y = l2[0] * l1[2] + l2[2];
    } else if (vertical2) {
        p->x = l2[2];
        p->y = l1[0] * l2[2] + l1[2];
    } else {
        // Equating the two slopes: y = 2x + 1 and y = -x + 4 meet at x = 1, y = 3.
        p->x = (l1[2] - l2[2]) / (l2[0] - l1[0]);
        p->y = l1[0] * p->x + l1[2];
    }
    return p;
}

std::unique_ptr<DPoint> IntersectSegmentLine(const DPoint& a, const DPoint& b, const double* line)
{
    double own[3];
    LineThroughPoints(a, b, own);
    auto p = IntersectLines(own, line);
    // The lines' crossing also has to lie on the segment a to b.
    if (p && !PointOnSegment(*p, a, b))
        p.reset();
    return p;
}

bool SegmentsIntersect(const DPoint& p1, const DPoint& p2, const DPoint& q1, const DPoint& q2)
{
    double line[3];
    LineThroughPoints(q1, q2, line);
    auto p = IntersectSegmentLine(p1, p2, line);
    return p && PointOnSegment(*p, q1, q2);
}

DPoint NearestPointOnSegment(const DPoint& p, const DPoint& a, const DPoint& b)
{
    // A vertical segment: p's y is clamped to the segment's span.
    if (std::fabs(a.x - b.x) <= kSegmentTolerance) {
        const DPoint& lo = a.y <= b.y ? a : b;
        const DPoint& hi = a.y <= b.y ? b : a;
        if (p.y < lo.y)
            return lo;
        if (p.y > hi.y)
            return hi;
        return {a.x, p.y};
    }
    if (std::fabs(a.y - b.y) <= kSegmentTolerance) {
        const DPoint& left = a.x <= b.x ? a : b;
        const DPoint& right = a.x <= b.x ? b : a;
        if (p.x < left.x)
            return left;
        if (p.x > right.x)
            return right;
        return {p.x, a.y};
    }
    const double m = (a.y - b.y) / (a.x - b.x);
    // f is the perpendicular slope; the perpendiculars through the lower end lo and the upper end
    // hi bound the band whose points have their foot on the segment.
    const double f = -1.0 / m;
    const DPoint& lo = a.y < b.y ? a : b;
    const DPoint& hi = a.y < b.y ? b : a;
    // Below lo's perpendicular lies past lo, away from hi, so lo is nearest; likewise above hi's.
    if (p.y < f * p.x + (lo.y - f * lo.x))
        return lo;
    if (p.y > f * p.x + (hi.y - f * hi.x))
        return hi;
    const double perpendicular[3] = {f, -1, p.y - f * p.x};
    if (auto foot = IntersectSegmentLine(a, b, perpendicular))
        return *foot;
    // Rounding put the foot just off the segment: the nearer end is the answer.
    const double da = std::hypot(p.x - a.x, p.y - a.y);
    const double db = std::hypot(p.x - b.x, p.y - b.y);
    return da <= db ? a : b;
}
