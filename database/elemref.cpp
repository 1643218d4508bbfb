// Reference elements: resolution to their target structure and placement of its box.
#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/log.h>

#include "database/crtm.h"
#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/refplacement.h"

namespace {

// Copies only magnification, angle and reflection; the caller sets the origin, steps and counts.
void FillTransform(const CGDSElement* e, RefPlacement& p)
{
    p.mag = e->GetMag();
    p.angle = e->GetAngle();
    p.reflected = e->IsReflected();
}

// User units to database units, outward: a value that is an integer up to rounding noise
// stays that integer, anything else goes to the next integer away from the box.
int32_t ToDbUnits(double v, double unit, bool isMax)
{
    // Example with unit 0.1: v = 0.3 gives d just under 3, inside the 1e-9 relative tolerance, so
    // 3; v = 0.25 gives 2.5, so 2 as a minimum and 3 as a maximum.
    const double d = v / unit;
    const double r = std::nearbyint(d);
    double out;
    if (std::fabs(d - r) <= 1e-9 * std::max(1.0, std::fabs(d)))
        out = r;
    else
        out = isMax ? std::ceil(d) : std::floor(d);
    // INT_MAX as a minimum would read as an empty box.
    const double lo = isMax ? double(INT_MIN) + 1 : double(INT_MIN);
    const double hi = isMax ? double(INT_MAX) : double(INT_MAX) - 1;
    out = std::min(std::max(out, lo), hi);
    return static_cast<int32_t>(out);
}

}  // namespace

// Maps a target point into the parent: scale by mag, mirror across the x axis when reflected,
// rotate, then shift to the origin; mirroring before rotating decides where a reflected, rotated
// copy lands.
void PlacePoint(const RefPlacement& p, double& x, double& y)
{
    if (p.mag != 1.0) {
        x *= p.mag;
        y *= p.mag;
    }
    if (p.reflected)
        y = -y;
    double c, s;
    ExactCosSin(p.angle, c, s);
    const double nx = x * c - y * s;
    const double ny = x * s + y * c;
    x = nx + p.originX;
    y = ny + p.originY;
}

// Rounds outward into database units; a bad unit, a non-finite coordinate or an inverted box
// stores the empty box (INT_MAX minimum, INT_MIN maximum) instead.
void StoreRefBox(CGDSElement* e, const double box[4])
{
    const double unit = e->GetUnit();
    bool ok = unit > 0.0 && std::isfinite(unit);
    for (int i = 0; i < 4 && ok; ++i)
        ok = std::isfinite(box[i]);
    if (!ok || box[0] > box[2] || box[1] > box[3]) {
        e->SetRawBBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        return;
    }
    e->SetRawBBox(ToDbUnits(box[0], unit, false), ToDbUnits(box[1], unit, false),
                  ToDbUnits(box[2], unit, true), ToDbUnits(box[3], unit, true));
}

// Only a reference with exactly one vertex has a placement; zero columns and rows mark a single
// copy.
bool CGDSElement::GetSRefPlacement(RefPlacement& p) const
{
    if (!IsReference() || !HasCoords() || GetNumPoints() != 1)
        return false;
    int32_t x, y;
    if (!GetFirstXY(x, y))
        return false;
    const double unit = GetUnit();
    p.originX = x * unit;
    p.originY = y * unit;
    p.columns = 0;
    p.rows = 0;
    FillTransform(this, p);
    return true;
}

bool CGDSElement::GetARefPlacement(RefPlacement& p) const
{
    // Zero or negative counts place no copies: such an array has no placement.
    if (GetKind() != ELEM_AREF || !IsValidARef() || GetNumPoints() != 3)
        return false;
    int32_t xy[6];
    if (!DecodeXY(xy))
        return false;
    const double unit = GetUnit();
    const int cols = GetColumns();
    const int rows = GetRows();
    p.originX = xy[0] * unit;
    p.originY = xy[1] * unit;
    // The vertices are the origin and the points past the last column and last row, so a step is
    // span over count: origin (0,0), column vertex (300,0), 3 columns and unit 0.001 give colStepX
    // 0.1.
    if (cols == 1) {
        p.colStepX = p.colStepY = 0.0;
    } else {
        p.colStepX = (double(xy[2]) - xy[0]) * unit / cols;
        p.colStepY = (double(xy[3]) - xy[1]) * unit / cols;
    }
    if (rows == 1) {
        p.rowStepX = p.rowStepY = 0.0;
    } else {
        p.rowStepX = (double(xy[4]) - xy[0]) * unit / rows;
        p.rowStepY = (double(xy[5]) - xy[1]) * unit / rows;
    }
    p.columns = cols;
    p.rows = rows;
    FillTransform(this, p);
    return true;
}

// Takes the box of all four placed corners, so a rotated box grows to enclose them; false for
// other kinds or a reference without a placement.
bool CGDSElement::TransformRefBBox(const double in[4], double out[4]) const
{
    const double corners[4][2] = {{in[0], in[1]}, {in[2], in[1]}, {in[2], in[3]}, {in[0], in[3]}};
    RefPlacement p;
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    auto take = [&](double x, double y) {
        xmin = std::min(xmin, x);
        ymin = std::min(ymin, y);
        xmax = std::max(xmax, x);
        ymax = std::max(ymax, y);
    };
    if (GetKind() == ELEM_SREF) {
        if (!GetSRefPlacement(p))
            return false;
        for (const auto& c : corners) {
            double x = c[0], y = c[1];
            PlacePoint(p, x, y);
            take(x, y);
        }
    } else if (GetKind() == ELEM_AREF) {
        if (!GetARefPlacement(p))
            return false;
        // Copies lie on a parallelogram lattice, so the extreme copies are the corner ones, and
        // each placed corner is also taken shifted to the last column, the last row and both.
        // Example: target x range 0..1, 3 columns of step 2 give x 0..5.
        const double lastColX = (p.columns - 1) * p.colStepX, lastColY = (p.columns - 1) * p.colStepY;
        const double lastRowX = (p.rows - 1) * p.rowStepX, lastRowY = (p.rows - 1) * p.rowStepY;
        for (const auto& c : corners) {
            double x = c[0], y = c[1];
            PlacePoint(p, x, y);
            take(x, y);
            take(x + lastColX, y + lastColY);
            take(x + lastRowX, y + lastRowY);
            take(x + lastColX + lastRowX, y + lastColY + lastRowY);
        }
    } else {
        wxLogInfo("tfbbx for unknown type element\n");
        return false;
    }
    out[0] = xmin;
    out[1] = ymin;
    out[2] = xmax;
    out[3] = ymax;
    return true;
}

// Resolves the target through the library's name index on first use, reports an undefined name,
// and tells the parent of the new placement only then. True only when a non-empty box was stored.
bool CGDSElement::ResolveRef(CGDSStructure* parent, LayerCountsMap* layerMap)
{
    if (!IsReference())
        return false;
    CGDSStructure* target = GetRefStructure();
    if (!target) {
        CGDSLib* lib = GetLibrary();
        if (!lib)
            return false;
        target = lib->FindStructureByIndex(GetSNameIndex());
        if (!target) {
            lib->ReportMissing(GetSName());
            return false;
        }
        SetRefStructure(target);
        if (parent)
            parent->NotePlacement(this);
    }
    bool placed = false;
    // Starts empty, so a target without elements or a failed transform leaves no extent.
    m_box[0] = m_box[1] = INT_MAX;
    m_box[2] = m_box[3] = INT_MIN;
    if (target->IsEmpty()) {
        m_flags |= ELEM_FLAG_EMPTY_REF;
    } else if (target->GetElementCount() > 0) {
        target->CalcBBox(layerMap);
        double in[4], out[4];
        if (target->GetBBox(&in[0], &in[1], &in[2], &in[3]) && TransformRefBBox(in, out)) {
            StoreRefBox(this, out);
            placed = !IsBoxEmpty();
        }
    }
    // Set on every path that gets here, so the box counts as computed even when empty.
    m_flags |= ELEM_FLAG_BBOX;
    return placed;
}
