/*
 * Builds and applies affine placement transforms for single and array references. ElementParams
 * reads an element into PlacementParams, and SetSingle or SetArray turn those into a matrix, a
 * translation and array steps. SetFromReference picks between them by element kind. CRTMPool keeps
 * a walk's private copy of a transform chain; mem_free_expand grows it and CopyChain fills it.
 */
#include "database/crtm.h"

#include <cmath>
#include <limits>
#include <new>

#include <wx/log.h>

#include "database/gdselement.h"

namespace {

// Reads the element's placement; false when it has no library.
bool ElementParams(const CGDSElement* e, PlacementParams& p, std::int32_t* xy, int maxPoints)
{
    if (!e || !e->GetLibrary())
        return false;
    p.magnification = e->GetMag();
    p.angle = e->GetAngle();
    p.reflected = e->IsReflected();
    p.unit = e->GetUnit();
    p.columns = e->GetColumns();
    p.rows = e->GetRows();
    p.xy = xy;
    p.pointCount = e->GetNumPoints();
    // With more points than the buffer holds, at most the first point is read while pointCount
    // keeps the true count. SetSingle still uses that point, and SetArray, which needs exactly
    // three, falls back to no translation.
    if (p.pointCount > maxPoints) {
        // Only the count matters beyond the first point(s) we read.
        if (maxPoints >= 1 && e->GetFirstXY(xy[0], xy[1]))
            return true;
        p.xy = nullptr;
        return true;
    }
    if (p.pointCount > 0 && !e->DecodeXY(xy))
        p.pointCount = 0;
    return true;
}

}  // namespace

void CRTM::Copy(const CRTM& source)
{
    if (&source == this)
        return;
    a = source.a;
    b = source.b;
    c = source.c;
    d = source.d;
    tx = source.tx;
    ty = source.ty;
    // A separate ARefSteps is allocated, so each transform owns its steps and freeing one never
    // touches another.
    steps.reset(source.steps ? new ARefSteps(*source.steps) : nullptr);
}

void ExactCosSin(double angle, double& c, double& s)
{
    if (angle == 0) {
        c = 1, s = 0;
    } else if (angle == 90) {
        c = 0, s = 1;
    } else if (angle == 180) {
        c = -1, s = 0;
    } else if (angle == 270) {
        c = 0, s = -1;
    } else {
        const double rad = angle * 0.017453292519943295;
        c = std::cos(rad);
        s = std::sin(rad);
    }
}

void CRTM::SetMatrix(double magnification, double angle, bool reflected)
{
    double cs, sn;
    ExactCosSin(angle, cs, sn);
    const double s = reflected ? -1.0 : 1.0;
    const double m = magnification;
    a = m * cs;
    b = m * sn;
    // Example: angle 90, reflected, m = 2 gives a=0, b=2, c=2, d=0. So (0, 1) is first negated to
    // (0, -1), then rotated to (1, 0) and scaled to (2, 0).
    c = -s * m * sn;
    d = s * m * cs;
}

void CRTM::SetSingle(const PlacementParams& p)
{
    SetMatrix(p.magnification, p.angle, p.reflected);
    steps.reset();
    if (p.xy && p.pointCount > 0) {
        // Only the translation is scaled by the unit factor; the matrix stays unitless.
        tx = p.xy[0] * p.unit;
        ty = p.xy[1] * p.unit;
    } else {
        tx = ty = 0;
    }
}

void CRTM::SetArray(const PlacementParams& p)
{
    SetMatrix(p.magnification, p.angle, p.reflected);
    steps.reset();
    if (!p.xy || p.pointCount != 3) {
        tx = ty = 0;
        return;
    }
    const double x0 = p.xy[0], y0 = p.xy[1];
    tx = x0 * p.unit;
    ty = y0 * p.unit;
    auto st = std::make_unique<ARefSteps>();
    st->columns = p.columns;
    st->rows = p.rows;
    // A count of 1 needs no division; 0 or below places no copies at all.
    if (p.columns > 1) {
        // The stored second and third points lie a whole count of steps from the origin, hence the
        // division. For example, xy (0,0),(300,0),(0,200) with 3 columns and 2 rows gives column
        // step (100, 0) and row step (0, 100).
        st->colStepX = (p.xy[2] - x0) / p.columns;
        st->colStepY = (p.xy[3] - y0) / p.columns;
    }
    if (p.rows > 1) {
        st->rowStepX = (p.xy[4] - x0) / p.rows;
        st->rowStepY = (p.xy[5] - y0) / p.rows;
    }
    steps = std::move(st);
}

void CRTM::SetFromSRef(const CGDSElement* element)
{
    PlacementParams p;
    std::int32_t xy[6];
    if (!ElementParams(element, p, xy, 3))
        return;
    SetSingle(p);
}

void CRTM::SetFromARef(const CGDSElement* element)
{
    PlacementParams p;
    std::int32_t xy[6];
    if (!ElementParams(element, p, xy, 3))
        return;
    SetArray(p);
}

bool CRTM::SetFromReference(const CGDSElement* element)
{
    if (element && element->GetKind() == ELEM_SREF)
        SetFromSRef(element);
    else if (element && element->GetKind() == ELEM_AREF)
        SetFromARef(element);
    else
        return false;
    return true;
}

void CRTM::TransformPoints(double* points, std::int64_t count) const
{
    if (!points)
        return;
    for (std::int64_t i = 0; i < count; ++i)
        Apply(points[2 * i], points[2 * i + 1]);
}

void CRTM::TransformBox(double* box) const
{
    if (!box)
        return;
    Apply(box[0], box[1]);
    Apply(box[2], box[3]);
}

std::int64_t ChainCopyCount(const CRTM* chain, std::int64_t length)
{
    std::int64_t total = 1;
    for (std::int64_t i = 0; chain && i < length; ++i) {
        const std::int64_t n = chain[i].CopyCount();
        // A level with no copies makes the whole chain copy-free, even after earlier saturation.
        if (n == 0)
            return 0;
        // The check comes before the multiply, so the product never overflows: counts 3 and 4 give
        // 12, and anything past INT64_MAX stays there.
        if (total > std::numeric_limits<std::int64_t>::max() / n)
            total = std::numeric_limits<std::int64_t>::max();
        else
            total *= n;
    }
    return total;
}

CRTM* mem_free_expand(CRTMPool& pool, std::uint32_t needed)
{
    if (needed <= pool.m_capacity)
        return pool.m_entries.get();
    // Old entries are freed before the new array is allocated, so after bad_alloc the pool is
    // empty with capacity 0. Nothing is carried over because CopyChain overwrites each entry it
    // returns.
    pool.Free();
    try {
        pool.m_entries.reset(new CRTM[needed]);
    } catch (const std::bad_alloc&) {
        wxLogMessage("No memory to allocate prtm in mem_free_expand!");
        throw;
    }
    pool.m_capacity = needed;
    return pool.m_entries.get();
}

CRTM* CRTMPool::CopyChain(const CRTM* const* chain, std::uint32_t length)
{
    CRTM* entries = mem_free_expand(*this, length);
    for (std::uint32_t i = 0; i < length; ++i) {
        // Null entries, or a null chain, become identity transforms.
        if (chain && chain[i])
            entries[i].Copy(*chain[i]);
        else
            entries[i] = CRTM();
    }
    return entries;
}

void CRTMPool::FreeSteps()
{
    for (std::uint32_t i = 0; i < m_capacity; ++i)
        m_entries[i].FreeARef();
}

void CRTMPool::Free()
{
    m_entries.reset();
    m_capacity = 0;
}
