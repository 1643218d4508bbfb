// Geometry records of OASIS input: rectangles, polygons, paths, trapezoids, compact
// trapezoids, circles and texts, decoded by the parser; the reader builds each as one
// element per position.
#include <algorithm>
#include <cmath>

#include "database/circleoutline.h"
#include "database/gdselement.h"
#include "database/gdslib.h"
#include "formats/oasparser.h"
#include "formats/oasreader.h"
#include "formats/oasreader_impl.h"
#include "formats/oasstream.h"

using namespace oasimpl;
using namespace oasrec;

namespace {

// Rejects values above INT32_MAX, so the later int casts keep the number. Results are never
// negative, which lets a negative modal layer or datatype mean "not yet set".
int64_t ReadLayerNumber(CByteInput& in)
{
    const uint64_t v = OASReadUnsigned(in);
    if (v > uint64_t(INT32_MAX))
        throw COASError(Printf("layer or datatype number %llu is too large", (unsigned long long)v), kReadCaption);
    return int64_t(v);
}

// Same bound as layer numbers, but failure goes through ThrowRange. A non-negative result keeps
// negative modal sizes meaning "undefined".
int64_t ReadSize(CByteInput& in)
{
    const uint64_t v = OASReadUnsigned(in);
    if (v > uint64_t(INT32_MAX))
        ThrowRange();
    return int64_t(v);
}

[[noreturn]] void ThrowUndefined(const char* variable, int record)
{
    throw COASError(Printf("COASReader undefined %s in record type %d\n", variable, record), kReadCaption);
}

}  // namespace

// Picks the stored line pair for the record's kind, layer first and datatype second. The three
// trapezoid records share one entry, and any record not listed falls back to the xgeometry entry.
void COASParser::UndefinedLineNumbers(int record, int& layerLine, int& datatypeLine) const
{
    const UndefinedLines& l = m_texts.lines;
    const int* n;
    switch (record) {
    case R_RECTANGLE: n = l.rectangle; break;
    case R_POLYGON: n = l.polygon; break;
    case R_PATH: n = l.path; break;
    case R_TRAPEZOID:
    case R_TRAPEZOID_A:
    case R_TRAPEZOID_B: n = l.trapezoid; break;
    case R_CTRAPEZOID: n = l.ctrapezoid; break;
    case R_CIRCLE: n = l.circle; break;
    case R_TEXT: n = l.text; break;
    default: n = l.xgeometry; break;
    }
    layerLine = n[0];
    datatypeLine = n[1];
}

// Info bit 0x01 brings a new layer and bit 0x02 a new datatype. Without the bit the modal value is
// reused, and a modal value still negative means no earlier record set it.
void COASParser::ReadLayerDatatype(CByteInput& in, uint8_t info, int record)
{
    int layerLine, datatypeLine;
    UndefinedLineNumbers(record, layerLine, datatypeLine);
    if (info & 0x01)
        m_modal.layer = ReadLayerNumber(in);
    else if (m_modal.layer < 0)
        throw COASError(Printf("COASReader undefined layer at line:%d\n", layerLine), kReadCaption);
    if (info & 0x02)
        m_modal.datatype = ReadLayerNumber(in);
    else if (m_modal.datatype < 0)
        throw COASError(Printf("COASReader undefined datatype at line:%d\n", datatypeLine), kReadCaption);
}

// ---------------------------------------------------------------- element building

CGDSElement* COASReader::Building() const
{
    // Null when there is no current structure or element; the builders below then still compute
    // coordinates but set nothing.
    CGDSStructure* s = m_current->GetCurrentStructure();
    return s ? s->GetCurrentElement() : nullptr;
}

void COASReader::SetPoints(const int64_t* verts, size_t count, int64_t x, int64_t y, bool close)
{
    // Writes into whatever element the current structure is building, which is how text positions
    // are set.
    SetPoints(Building(), verts, count, x, y, close);
}

void COASReader::SetPoints(CGDSElement* e, const int64_t* verts, size_t count, int64_t x, int64_t y, bool close)
{
    // A closed list gets one extra vertex, the first repeated, and the limit is checked on that
    // total before the shared m_xy buffer grows.
    const size_t n = count + (close ? 1 : 0);
    if (n > size_t(kMaxElementPoints))
        throw COASError("Too many points in one element!", kReadCaption);
    m_xy.resize(2 * n);
    int32_t* out = m_xy.data();
    // Vertices are offsets from the position. For example, verts (0,0),(10,0),(10,5) with close at
    // (100,200) give (100,200),(110,200),(110,205),(100,200).
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = ToCoord(Add(x, verts[2 * i]));
        out[2 * i + 1] = ToCoord(Add(y, verts[2 * i + 1]));
    }
    if (close) {
        out[2 * count] = out[0];
        out[2 * count + 1] = out[1];
    }
    if (e) {
        e->SetXYCompressed(out, int(n));
        // Every property the box depends on is set before the vertices.
        e->CalcBBoxFrom(out, int(n));
    }
}

void COASReader::SetRect(CGDSElement* e, int64_t x, int64_t y, int64_t w, int64_t h)
{
    // The box spans the position to position plus size: x=5, y=7, w=10, h=3 give corners (5,7) and
    // (15,10).
    const int32_t x0 = ToCoord(x), y0 = ToCoord(y), x1 = ToCoord(Add(x, w)), y1 = ToCoord(Add(y, h));
    if (e)
        e->SetRectXY(x0, y0, x1, y1);
}

template <class Emit>
void COASReader::AtEachPosition(int64_t x, int64_t y, bool repeated, const Emit& one)
{
    // Without a repetition the element is built once at the modal position.
    if (!repeated) {
        one(x, y);
        return;
    }
    // ExpandRepetition fills m_offsets with flat (dx,dy) pairs, capped by kMaxGeometryRepeat. Each
    // pair shifts the base position: offsets (0,0),(50,0) with x=10 build at x=10 and x=60.
    ExpandRepetition(m_offsets, kMaxGeometryRepeat);
    for (size_t i = 0; i < m_offsets.size(); i += 2)
        one(Add(x, m_offsets[i]), Add(y, m_offsets[i + 1]));
}

void COASReader::EmitBoundaries(const int64_t* verts, size_t count, int, bool repeated)
{
    // A closed list needs its first vertex again at the end unless it has it already.
    const bool close = count > 0 && (verts[0] != verts[2 * count - 2] || verts[1] != verts[2 * count - 1]);
    // Most records are rectangles (w x h from the position, x first): they go straight to
    // their box.
    const bool rect = count == 4 && verts[0] == 0 && verts[1] == 0 && verts[3] == 0 && verts[6] == 0 &&
                      verts[2] == verts[4] && verts[5] == verts[7] && verts[2] >= 0 && verts[5] >= 0;
    // Each copy is a new boundary element with the modal layer and datatype, finished by
    // EndElement before the next copy begins.
    auto one = [&](int64_t x, int64_t y) {
        m_current->NewBoundary();
        CGDSElement* e = Building();
        if (e) {
            e->SetLayer(int(m_modal.layer));
            e->SetDataType(int(m_modal.datatype));
        }
        if (rect)
            SetRect(e, x, y, verts[2], verts[5]);
        else
            SetPoints(e, verts, count, x, y, close);
        EndElement();
    };
    AtEachPosition(m_modal.geomX, m_modal.geomY, repeated, one);
}

void COASReader::EmitPath(const int64_t* verts, size_t count, int pathType, int64_t width, int64_t bgn, int64_t end,
                          bool repeated)
{
    // Paths are never closed. The width given is already the full width, and extensions are stored
    // only for type 4.
    auto one = [&](int64_t x, int64_t y) {
        m_current->NewPath();
        CGDSElement* e = Building();
        if (e) {
            e->SetLayer(int(m_modal.layer));
            e->SetDataType(int(m_modal.datatype));
            e->SetPathType(pathType);
            e->SetWidth(int(width));
            if (pathType == 4) {
                e->SetBgnExtn(int(bgn));
                e->SetEndExtn(int(end));
            }
        }
        SetPoints(e, verts, count, x, y, false);
        EndElement();
    };
    AtEachPosition(m_modal.geomX, m_modal.geomY, repeated, one);
}

void COASReader::EmitTexts(const NameRef& text, bool repeated)
{
    const std::string* known = nullptr;
    // Kind 2 carries the string itself. Otherwise the number is looked up among the TEXTSTRING
    // records seen so far.
    if (text.kind == 2) {
        known = &text.text;
    } else {
        auto it = m_textStrings.find(text.number);
        if (it != m_textStrings.end())
            known = &it->second;
    }
    // Texts use their own modal layer and texttype, set through the current structure rather than
    // the element.
    auto one = [&](int64_t x, int64_t y) {
        m_current->NewText();
        m_current->SetLayer(int(m_modal.textlayer));
        m_current->SetTextType(int(m_modal.texttype));
        // An empty string is left unset.
        if (known && !known->empty())
            m_current->SetString(known->c_str());
        // One zero offset, so the single vertex lands exactly on the text position.
        const int64_t xy[2] = {0, 0};
        SetPoints(xy, 1, x, y, false);
        EndElement();
        // A string given by a number whose TEXTSTRING comes later is set at the end.
        if (!known && m_lastElement)
            m_pendingTexts.emplace_back(m_lastElement, text.number);
    };
    AtEachPosition(m_modal.textX, m_modal.textY, repeated, one);
}

// ---------------------------------------------------------------- point lists

void COASParser::ReadPointList(CByteInput& in, OASPointList& list, bool closed)
{
    // The type and points are reset first, so a list that fails to read stays at type -1, which
    // ParsePolygon and ParsePath reject on later reuse. Only types 0 to 5 are accepted.
    const uint64_t type = OASReadUnsigned(in);
    list.type = -1;
    list.points.clear();
    if (type > 5)
        throw COASError(Printf("point list type %d is not implemented", int(std::min<uint64_t>(type, INT32_MAX))),
                        kReadCaption);
    const uint64_t count = OASReadUnsigned(in);
    // Every delta takes at least one byte: a count beyond the bytes left is damaged.
    const int64_t left = in.RemainingHint();
    // The bound leaves room for the leading origin and the vertices added after the deltas. A
    // negative hint means the size left is unknown, and that test is skipped.
    if (count > uint64_t(kMaxElementPoints - 4) || (left >= 0 && count > uint64_t(left)))
        throw COASError(Printf("point list count %llu is too large", (unsigned long long)count), kReadCaption);
    // A closed Manhattan list needs at least two deltas before the implied edges can close it.
    if ((type == 0 || type == 1) && closed && count < 2)
        throw COASError(Printf("wrong point list count %d for type %d", int(count), int(type)), kReadCaption);
    std::vector<int64_t>& pts = list.points;
    // The reservation is capped at 65536 pairs, so a large count only reserves that much and the
    // vector grows as points actually arrive.
    pts.reserve(size_t(std::min<uint64_t>(count + 3, 65536)) * 2);
    int64_t x = 0, y = 0, ddx = 0, ddy = 0;
    // The first vertex is always the origin, and each delta adds to a running position from it.
    pts.push_back(0);
    pts.push_back(0);
    for (uint64_t i = 0; i < count; ++i) {
        int64_t dx = 0, dy = 0;
        switch (type) {
        case 0:
        case 1: {
            int64_t m;
            uint8_t neg;
            OASRead1Delta(in, m, neg);
            // Types 0 and 1 alternate axes, with type 0 starting horizontal and type 1 vertical.
            // For type 0, i=0 is horizontal and i=1 vertical; for type 1, i=0 is vertical.
            const bool horizontal = ((i & 1) == 0) == (type == 0);
            (horizontal ? dx : dy) = neg ? -m : m;
            break;
        }
        case 2:
        case 3: {
            int64_t m;
            uint8_t dir;
            if (type == 2)
                OASRead2Delta(in, m, dir);
            else
                OASRead3Delta(in, m, dir);
            // A direction code plus a magnitude become one step along an axis or diagonal.
            OASDirectionDelta(dir, m, dx, dy);
            break;
        }
        default: {
            OASGDelta g;
            OASReadGDelta(in, g);
            OASDecodeGDelta(g, dx, dy);
            // Type 5 sums the g-deltas into a running step: g-deltas (1,0),(1,0) give steps
            // (1,0),(2,0), so the points are (1,0),(3,0).
            if (type == 5) {
                ddx = Add(ddx, dx);
                ddy = Add(ddy, dy);
                dx = ddx;
                dy = ddy;
            }
            break;
        }
        }
        x = Add(x, dx);
        y = Add(y, dy);
        pts.push_back(x);
        pts.push_back(y);
    }
    if ((type == 0 || type == 1) && closed) {
        // The two implied edges back to the start: first along the axis whose turn is next.
        const bool nextHorizontal = ((count & 1) == 0) == (type == 0);
        // Example for type 0 with +10 horizontal and +5 vertical: the points are
        // (0,0),(10,0),(10,5). The count is even, so the next edge is horizontal, and (0,5) is
        // added. EmitBoundaries then adds the return to the origin.
        if (nextHorizontal) {
            pts.push_back(0);
            pts.push_back(y);
        } else {
            pts.push_back(x);
            pts.push_back(0);
        }
    }
    // The type is only recorded once every delta was read.
    list.type = int(type);
}

// ---------------------------------------------------------------- records

void COASParser::ParseRectangle(CByteInput& in)
{
    // Info bits: 0x40 new width, 0x20 new height, 0x80 square, and 0x04 repetition.
    const uint8_t info = OASReadByte(in);
    ReadLayerDatatype(in, info, R_RECTANGLE);
    if (info & 0x40)
        m_modal.geomW = ReadSize(in);
    if (info & 0x20)
        m_modal.geomH = ReadSize(in);
    // The square flag wins over any height read just before.
    if (info & 0x80)
        m_modal.geomH = m_modal.geomW;
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
    CheckCell("RECTANGLE");
    if (m_modal.geomW < 0)
        ThrowUndefined("geometry-w", R_RECTANGLE);
    if (m_modal.geomH < 0)
        ThrowUndefined("geometry-h", R_RECTANGLE);
    const int64_t w = m_modal.geomW, h = m_modal.geomH;
    // Listed x first from the origin, so EmitBoundaries takes its rectangle path.
    const int64_t v[8] = {0, 0, w, 0, w, h, 0, h};
    EmitBoundaries(v, 4, R_RECTANGLE, info & 0x04);
}

void COASParser::ParsePolygon(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    ReadLayerDatatype(in, info, R_POLYGON);
    // Without bit 0x20 the previous polygon's point list is reused.
    if (info & 0x20)
        ReadPointList(in, m_modal.polygon, true);
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
    CheckCell("POLYGON");
    if (m_modal.polygon.type < 0)
        throw COASError("point list type -1 is not implemented", kReadCaption);
    const std::vector<int64_t>& p = m_modal.polygon.points;
    EmitBoundaries(p.data(), p.size() / 2, R_POLYGON, info & 0x04);
}

void COASParser::ParsePath(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    ReadLayerDatatype(in, info, R_PATH);
    if (info & 0x40)
        m_modal.halfWidth = ReadSize(in);
    // Bits 2 and 3 of the scheme set the start and bits 0 and 1 the end. Scheme 13 gives start
    // code 3, so a signed value is read, and end code 1, which is flush.
    if (info & 0x80) {
        const uint64_t scheme = OASReadUnsigned(in);
        const unsigned ss = unsigned(scheme >> 2) & 3, ee = unsigned(scheme) & 3;
        // Each end keeps its own modal extension: 0 reuses it.
        auto apply = [&](unsigned code, PathExt& ext) {
            switch (code) {
            case 1: ext.kind = 0; ext.value = 0; break;
            case 2: ext.kind = 1; ext.value = 0; break;
            // The start value is read before the end value, in the order apply is called.
            case 3: ext.kind = 2; ext.value = OASReadSigned(in); break;
            default: break;
            }
        };
        apply(ss, m_modal.startExt);
        apply(ee, m_modal.endExt);
    }
    if (info & 0x20)
        ReadPointList(in, m_modal.path, false);
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
    CheckCell("PATH");
    if (m_modal.halfWidth < 0)
        ThrowUndefined("path-halfwidth", R_PATH);
    if (m_modal.path.type < 0)
        throw COASError("point list type -1 is not implemented", kReadCaption);
    const int64_t hw = m_modal.halfWidth;
    // Half-width kind takes the current half-width, explicit kind takes its value, and flush gives
    // 0.
    auto value = [&](const PathExt& e) { return e.kind == 1 ? hw : e.kind == 2 ? e.value : 0; };
    const int64_t bgn = value(m_modal.startExt), end = value(m_modal.endExt);
    // Twice the half-width is checked because the full width is stored as an int.
    if (bgn < INT32_MIN || bgn > INT32_MAX || end < INT32_MIN || end > INT32_MAX || 2 * hw > INT32_MAX)
        ThrowRange();
    // GDS-II path types: 0 flush, 2 half-width at both ends, 4 explicit extensions.
    int pathType = 4;
    // Types are chosen by value, not by scheme, so with hw=5 both an explicit 5 and the half-width
    // code give type 2.
    if (bgn == 0 && end == 0)
        pathType = 0;
    else if (bgn == hw && end == hw)
        pathType = 2;
    const std::vector<int64_t>& p = m_modal.path.points;
    EmitPath(p.data(), p.size() / 2, pathType, 2 * hw, bgn, end, info & 0x04);
}

void COASParser::ParseTrapezoid(CByteInput& in, int type)
{
    const uint8_t info = OASReadByte(in);
    ReadLayerDatatype(in, info, type);
    if (info & 0x40)
        m_modal.geomW = ReadSize(in);
    if (info & 0x20)
        m_modal.geomH = ReadSize(in);
    int64_t a = 0, b = 0;
    // TRAPEZOID reads both deltas, TRAPEZOID_A only a and TRAPEZOID_B only b; a delta not read
    // stays 0.
    if (type != R_TRAPEZOID_B)
        a = OASReadSigned(in);
    if (type != R_TRAPEZOID_A)
        b = OASReadSigned(in);
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
    CheckCell("TRAPEZOID");
    if (m_modal.geomW < 0)
        ThrowUndefined("geometry-w", type);
    if (m_modal.geomH < 0)
        ThrowUndefined("geometry-h", type);
    const int64_t w = m_modal.geomW, h = m_modal.geomH;
    if (a < -INT32_MAX || a > INT32_MAX || b < -INT32_MAX || b > INT32_MAX)
        ThrowRange();
    // The shape lies inside its w x h box: a positive delta moves the corner on the far
    // side of its edge inwards, a negative one the corner on the near side.
    int64_t v[8];
    // With w=10, h=20, a=3, b=-4 this gives (0,3),(0,16),(10,20),(10,0).
    if (info & 0x80) {  // vertical: left and right edges are parallel
        const int64_t pv[8] = {0, std::max<int64_t>(a, 0), 0, h + std::min<int64_t>(b, 0), w, h - std::max<int64_t>(b, 0),
                               w, std::max<int64_t>(-a, 0)};
        std::copy(pv, pv + 8, v);
    } else {  // horizontal: top and bottom edges are parallel
        // With w=10, h=5, a=2, b=0 this gives (2,5),(10,5),(10,0),(0,0).
        const int64_t ph[8] = {std::max<int64_t>(a, 0), h, w + std::min<int64_t>(b, 0), h, w - std::max<int64_t>(b, 0), 0,
                               std::max<int64_t>(-a, 0), 0};
        std::copy(ph, ph + 8, v);
    }
    EmitBoundaries(v, 4, type, info & 0x04);
}

void COASParser::ParseCTrapezoid(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    ReadLayerDatatype(in, info, R_CTRAPEZOID);
    // Info bit 0x80 brings a new type, and types above 25 are rejected before they become modal.
    if (info & 0x80) {
        const uint64_t t = OASReadUnsigned(in);
        if (t > 25)
            throw COASError(Printf("FillPointList4CTrapezoid type %d is not implemented", int(std::min<uint64_t>(t, INT32_MAX))),
                            kReadCaption);
        m_modal.ctrapType = int64_t(t);
    }
    if (info & 0x40)
        m_modal.geomW = ReadSize(in);
    if (info & 0x20)
        m_modal.geomH = ReadSize(in);
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
    CheckCell("CTRAPEZOID");
    const int t = int(m_modal.ctrapType);
    if (t < 0)
        ThrowUndefined("ctrapezoid-type", R_CTRAPEZOID);
    // Types 20 and 21 need only the height. Types 16 to 19, 22, 23 and 25 need only the width.
    // Types 0 to 15 and 24 need both.
    const bool usesW = !(t == 20 || t == 21);
    const bool usesH = t <= 15 || t == 20 || t == 21 || t == 24;
    if (usesW && m_modal.geomW < 0)
        ThrowUndefined("geometry-w", R_CTRAPEZOID);
    if (usesH && m_modal.geomH < 0)
        ThrowUndefined("geometry-h", R_CTRAPEZOID);
    // The size a type implies becomes the modal size, as for the records that follow.
    if ((t >= 16 && t <= 19) || t == 25)
        m_modal.geomH = m_modal.geomW;
    else if (t == 20 || t == 21)
        m_modal.geomW = 2 * m_modal.geomH;
    else if (t == 22 || t == 23)
        m_modal.geomH = 2 * m_modal.geomW;
    const int64_t w = m_modal.geomW, h = m_modal.geomH;
    auto fail = [&](const char* fmt, int64_t p, int64_t q) {
        throw COASError(Printf(fmt, t, int(p), int(q)), kReadCaption);
    };
    // Each range insets its corners by h or w, so the long side must hold them. For type 4 with
    // w=10 and h=3 the result is (0,0),(3,3),(7,3),(10,0).
    if (t <= 3 && w < h)
        fail("FillPointList4CTrapezoid type %d w(%d) < h(%d)", w, h);
    if (t >= 4 && t <= 7 && w < 2 * h)
        fail("FillPointList4CTrapezoid type %d w(%d) < 2*h(%d)", w, 2 * h);
    if (t >= 8 && t <= 11 && h < w)
        fail("FillPointList4CTrapezoid type %d h(%d) < w(%d)", h, w);
    if (t >= 12 && t <= 15 && h < 2 * w)
        fail("FillPointList4CTrapezoid type %d h(%d) < 2*w(%d)", h, 2 * w);
    int64_t v[8];
    size_t n = 4;
    // Triangles give 3 vertices and quadrilaterals 4. EmitBoundaries closes either.
    auto set = [&](std::initializer_list<int64_t> pts) {
        std::copy(pts.begin(), pts.end(), v);
        n = pts.size() / 2;
    };
    switch (t) {
    case 0: set({0, 0, 0, h, w - h, h, w, 0}); break;
    case 1: set({0, 0, 0, h, w, h, w - h, 0}); break;
    case 2: set({0, 0, h, h, w, h, w, 0}); break;
    case 3: set({0, h, w, h, w, 0, h, 0}); break;
    case 4: set({0, 0, h, h, w - h, h, w, 0}); break;
    case 5: set({0, h, w, h, w - h, 0, h, 0}); break;
    case 6: set({0, 0, h, h, w, h, w - h, 0}); break;
    case 7: set({0, h, w - h, h, w, 0, h, 0}); break;
    case 8: set({0, 0, 0, h, w, h - w, w, 0}); break;
    case 9: set({0, 0, 0, h - w, w, h, w, 0}); break;
    case 10: set({0, 0, 0, h, w, h, w, w}); break;
    case 11: set({0, w, 0, h, w, h, w, 0}); break;
    case 12: set({0, 0, 0, h, w, h - w, w, w}); break;
    case 13: set({0, w, 0, h - w, w, h, w, 0}); break;
    case 14: set({0, 0, 0, h - w, w, h, w, w}); break;
    case 15: set({0, w, 0, h, w, h - w, w, 0}); break;
    case 16: set({0, 0, 0, w, w, 0}); break;
    case 17: set({0, 0, 0, w, w, w}); break;
    case 18: set({0, 0, w, w, w, 0}); break;
    case 19: set({0, w, w, w, w, 0}); break;
    case 20: set({0, 0, h, h, 2 * h, 0}); break;
    case 21: set({0, h, 2 * h, h, h, 0}); break;
    case 22: set({0, 0, 0, 2 * w, w, w}); break;
    case 23: set({0, w, w, 2 * w, w, 0}); break;
    case 24: set({0, 0, 0, h, w, h, w, 0}); break;
    // Only type 25 reaches here: a w by w square.
    default: set({0, 0, 0, w, w, w, w, 0}); break;
    }
    EmitBoundaries(v, n, R_CTRAPEZOID, info & 0x04);
}

void COASParser::ParseCircle(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    ReadLayerDatatype(in, info, R_CIRCLE);
    // Info bit 0x20 brings a new radius; otherwise the modal radius is reused.
    if (info & 0x20)
        m_modal.radius = ReadSize(in);
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
    CheckCell("CIRCLE");
    if (m_modal.radius < 0)
        ThrowUndefined("circle-radius", R_CIRCLE);
    // A circle of radius 0 covers nothing: like other readers, build nothing.
    if (m_modal.radius == 0)
        return;
    // A polygon centred on the position. Files repeat the same few radii: the last outline
    // is kept.
    if (m_circleRadius != m_modal.radius) {
        CircleOutline(m_modal.radius, m_verts);
        m_circleRadius = m_modal.radius;
    }
    EmitBoundaries(m_verts.data(), m_verts.size() / 2, R_CIRCLE, info & 0x04);
}

void COASParser::ParseText(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    // Bit 0x40 brings a string. Within it, bit 0x20 gives a reference number (kind 1) and its
    // absence an inline string (kind 2). Kind 0 means no text has set one.
    if (info & 0x40) {
        NameRef& t = m_modal.textString;
        if (info & 0x20) {
            t.kind = 1;
            t.number = OASReadUnsigned(in);
            t.text.clear();
        } else {
            t.kind = 2;
            OASReadBString(in, t.text);
        }
    }
    // Text layer and texttype are modal apart from the geometry layer and datatype.
    if (info & 0x01)
        m_modal.textlayer = ReadLayerNumber(in);
    if (info & 0x02)
        m_modal.texttype = ReadLayerNumber(in);
    ReadPosition(in, info, m_modal.textX, m_modal.textY);
    CheckCell("TEXT");
    int layerLine, datatypeLine;
    UndefinedLineNumbers(R_TEXT, layerLine, datatypeLine);
    if (m_modal.textlayer < 0)
        throw COASError(Printf("COASReader undefined layer at line:%d\n", layerLine), kReadCaption);
    if (m_modal.texttype < 0)
        throw COASError(Printf("COASReader undefined datatype at line:%d\n", datatypeLine), kReadCaption);
    if (m_modal.textString.kind == 0)
        ThrowUndefined("text-string", R_TEXT);
    EmitTexts(m_modal.textString, info & 0x04);
}
