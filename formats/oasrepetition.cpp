// Repetitions and placements of OASIS input: a repetition is read into the modal
// repetition and expanded into its positions; the reader makes of a placement one SREF
// per position, or array references where the positions form a lattice.
#include <algorithm>
#include <cmath>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "formats/oasparser.h"
#include "formats/oasreader.h"
#include "formats/oasreader_impl.h"
#include "formats/oasstream.h"

using namespace oasimpl;

namespace {

// Capping at INT32_MAX keeps each side (dimension + 2) below 2^31 + 2, so columns * rows stays
// below 2^63.
uint64_t ReadDimension(CByteInput& in)
{
    const uint64_t v = OASReadUnsigned(in);
    if (v > uint64_t(INT32_MAX))
        throw COASError(Printf("repetition dimension %llu is too large", (unsigned long long)v), kReadCaption);
    return v;
}

// Count of a list repetition (dimension + 2 positions), checked against the bytes left:
// each space or displacement takes at least one byte.
uint64_t ListCount(CByteInput& in, uint64_t dimension)
{
    // n positions need n - 1 deltas. With 10 bytes left, a count of 12 fails. A negative hint
    // means the size is unknown, and then only kMaxGeometryRepeat applies.
    const uint64_t n = dimension + 2;
    const int64_t left = in.RemainingHint();
    if (n > COASParser::kMaxGeometryRepeat || (left >= 0 && n - 1 > uint64_t(left)))
        throw COASError(Printf("repetition of %llu positions is too large", (unsigned long long)n), kReadCaption);
    return n;
}

}  // namespace

void COASParser::ReadRepetition(CByteInput& in)
{
    // Type 0 reuses the modal repetition; it fails while no repetition has been read yet.
    const uint64_t type = OASReadUnsigned(in);
    OASRepetition& r = m_modal.repetition;
    if (type == 0) {
        if (r.type < 1)
            throw COASError("rpt type 0 is not implemented", kReadCaption);
        return;
    }
    if (type > 11)
        throw COASError(Printf("rpt type %d is not implemented", int(std::min<uint64_t>(type, INT32_MAX))), kReadCaption);
    // Each type sets only its own fields, so the previous repetition is cleared first.
    r.Reset();
    switch (type) {
    case 1: {
        // Example: nx=0, ny=1, sx=10, sy=5 gives 2 columns at x 0 and 10 and 3 rows at y 0, 5 and
        // 10, which is 6 positions.
        const uint64_t nx = ReadDimension(in), ny = ReadDimension(in);
        // Spacings are stored unsigned, so values above INT64_MAX are rejected.
        const int64_t sx = ToSigned(OASReadUnsigned(in)), sy = ToSigned(OASReadUnsigned(in));
        r.columns = nx + 2;
        r.rows = ny + 2;
        r.colDx = sx;
        r.colDy = 0;
        r.rowDx = 0;
        r.rowDy = sy;
        break;
    }
    case 2:
    case 3: {
        const uint64_t n = ReadDimension(in);
        const int64_t s = ToSigned(OASReadUnsigned(in));
        // Type 2 is one row along x, type 3 one column along y. For example, n=1, s=4 under type 2
        // gives x offsets 0, 4 and 8.
        r.columns = type == 2 ? n + 2 : 1;
        r.rows = type == 2 ? 1 : n + 2;
        r.colDx = type == 2 ? s : 0;
        r.colDy = 0;
        r.rowDx = 0;
        r.rowDy = type == 3 ? s : 0;
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        // Types 4 and 5 list x spacings, types 6 and 7 list y spacings; types 5 and 7 scale each
        // spacing by a grid.
        const uint64_t n = ListCount(in, OASReadUnsigned(in));
        const int64_t grid = (type == 5 || type == 7) ? ToSigned(OASReadUnsigned(in)) : 1;
        const bool alongX = type == 4 || type == 5;
        // The reservation is capped, so a large claimed count does not allocate memory before its
        // bytes are read.
        r.offsets.reserve(size_t(std::min<uint64_t>(n, 65536)) * 2);
        int64_t q = 0;
        // The first position is always the origin, and each later one adds a spacing. For example,
        // type 5 with grid 2 and spacings 3 and 1 gives x offsets 0, 6 and 8.
        r.offsets.push_back(0);
        r.offsets.push_back(0);
        for (uint64_t k = 1; k < n; ++k) {
            // Checked arithmetic throws on overflow instead of wrapping.
            q = Add(q, Mul(ToSigned(OASReadUnsigned(in)), grid));
            r.offsets.push_back(alongX ? q : 0);
            r.offsets.push_back(alongX ? 0 : q);
        }
        break;
    }
    case 8:
    case 9: {
        const uint64_t n = ReadDimension(in);
        const uint64_t m = type == 8 ? ReadDimension(in) : 0;
        OASGDelta p, q;
        OASReadGDelta(in, p);
        // G-deltas allow any direction, so the column step has both dx and dy. Type 9 has no row
        // vector and makes a single row.
        OASDecodeGDelta(p, r.colDx, r.colDy);
        r.columns = n + 2;
        if (type == 8) {
            OASReadGDelta(in, q);
            OASDecodeGDelta(q, r.rowDx, r.rowDy);
            r.rows = m + 2;
        } else {
            r.rowDx = r.rowDy = 0;
            r.rows = 1;
        }
        break;
    }
    default: {  // 10, 11
        // Types 10 and 11 list free 2-D displacements that accumulate from the origin, and type 11
        // scales them by a grid.
        const uint64_t n = ListCount(in, OASReadUnsigned(in));
        const int64_t grid = type == 11 ? ToSigned(OASReadUnsigned(in)) : 1;
        r.offsets.reserve(size_t(std::min<uint64_t>(n, 65536)) * 2);
        int64_t x = 0, y = 0;
        r.offsets.push_back(0);
        r.offsets.push_back(0);
        for (uint64_t k = 1; k < n; ++k) {
            OASGDelta g;
            OASReadGDelta(in, g);
            int64_t dx, dy;
            OASDecodeGDelta(g, dx, dy);
            x = Add(x, Mul(dx, grid));
            y = Add(y, Mul(dy, grid));
            r.offsets.push_back(x);
            r.offsets.push_back(y);
        }
        break;
    }
    }
    // The type is stored only after all values were read, so a later type-0 record reuses this
    // one.
    r.type = int(type);
}

// A list repetition is copied as it stands. A lattice is expanded column by column: with 2 columns
// and 3 rows the order is (i,j) = (0,0),(0,1),(0,2),(1,0),(1,1),(1,2), each at i * column step + j
// * row step.
void COASParser::ExpandRepetition(std::vector<int64_t>& out, uint64_t limit) const
{
    const OASRepetition& r = m_modal.repetition;
    if (!r.IsLattice()) {
        out = r.offsets;
        return;
    }
    const uint64_t count = r.columns * r.rows;  // both below 2^31 + 2
    // The limit is checked before resizing, so an oversized lattice allocates nothing.
    if (count > limit)
        throw COASError(Printf("repetition of %llu positions is too large", (unsigned long long)count), kReadCaption);
    out.resize(size_t(count) * 2);
    size_t k = 0;
    for (uint64_t i = 0; i < r.columns; ++i) {
        const int64_t cx = Mul(int64_t(i), r.colDx), cy = Mul(int64_t(i), r.colDy);
        for (uint64_t j = 0; j < r.rows; ++j) {
            out[k++] = Add(cx, Mul(int64_t(j), r.rowDx));
            out[k++] = Add(cy, Mul(int64_t(j), r.rowDy));
        }
    }
}

int COASReader::RefNameIndex(uint64_t number)
{
    // Dense numbers, as files use them, are kept; others looked up every time. An entry
    // holds while the names have not changed since it was made (files that define names
    // between cells change them often: the entries are not cleared one by one).
    constexpr uint64_t kKept = uint64_t(1) << 20;
    // The stamp is 1 more than the change count, so a slot freshly made by resize (stamp 0) never
    // matches and is filled on first use.
    const uint64_t stamp = m_cellNameChanges + 1;
    if (number < m_refIndex.size() && m_refIndex[size_t(number)].stamp == stamp)
        return m_refIndex[size_t(number)].index;
    // A number with no CELLNAME yet returns -1 without searching the library.
    if (!m_cellNames.count(number))
        return -1;
    int index = -1;
    m_current->LocateNdx4Sname(std::string_view(CellName(number)), &index);
    // Only numbers below 2^20 with a found index are cached. A -1 is not kept, so a name defined
    // later is seen on the next call.
    if (number < kKept && index >= 0) {
        if (number >= m_refIndex.size())
            m_refIndex.resize(size_t(number) + 1);
        m_refIndex[size_t(number)] = RefSlot{index, stamp};
    }
    return index;
}

bool COASReader::SetRefName(const NameRef& cell)
{
    // Kind 2 carries the name itself, which is set directly without any lookup.
    if (cell.kind == 2) {
        m_current->SetSName(cell.text.data(), int(cell.text.size()));
        return true;
    }
    const int index = RefNameIndex(cell.number);
    if (index < 0)
        return false;
    if (CGDSStructure* s = m_current->GetCurrentStructure())
        s->SetElemSNameIndex(index);
    return true;
}

void COASReader::EndRef(const NameRef& cell, bool flip, double mag, double angle)
{
    const bool named = SetRefName(cell);
    if (flip) {
        // The high bit of the first STRANS byte marks reflection about the x axis, as in GDS-II.
        const unsigned char strans[2] = {0x80, 0};
        m_current->SetStrans(strans, 2);
    }
    // Magnification and angle are written only when they differ from the defaults.
    if (mag != 1.0)
        m_current->SetMag(mag);
    if (angle != 0.0)
        m_current->SetAngle(angle);
    EndElement();
    // A reference whose cell number has no name yet is queued with the element just ended, and
    // ResolveNames sets its index later.
    if (!named && m_lastElement)
        m_pendingRefs.emplace_back(m_lastElement, cell.number);
}

void COASReader::PlaceSRef(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle)
{
    m_current->NewSRef();
    const int64_t xy[2] = {0, 0};
    // One point at the relative origin, shifted to (x, y).
    SetPoints(xy, 1, x, y, false);
    EndRef(cell, flip, mag, angle);
}

void COASReader::PlaceARef(const NameRef& cell, int64_t x, int64_t y, uint64_t cols, uint64_t rows, int64_t cdx,
                           int64_t cdy, int64_t rdx, int64_t rdy, bool flip, double mag, double angle)
{
    ArrayTileCount(cols, rows);
    const uint64_t tile = uint64_t(kMaxArrayCount);
    // A large array is cut into tiles of at most kMaxArrayCount columns and rows. With tile T and
    // cols = 2T + 1 there are 3 column tiles, T, T and 1 wide.
    const uint64_t tilesX = (cols + tile - 1) / tile, tilesY = (rows + tile - 1) / tile;
    for (uint64_t ti = 0; ti < tilesX; ++ti) {
        for (uint64_t tj = 0; tj < tilesY; ++tj) {
            const int64_t c = int64_t(std::min(tile, cols - ti * tile));
            const int64_t r = int64_t(std::min(tile, rows - tj * tile));
            const int64_t ci = int64_t(ti * tile), rj = int64_t(tj * tile);
            // Each tile starts where its first column and row fall in the whole array.
            const int64_t ox = Add(x, Add(Mul(ci, cdx), Mul(rj, rdx)));
            const int64_t oy = Add(y, Add(Mul(ci, cdy), Mul(rj, rdy)));
            // These are the three array points: the origin, the end of the c columns, and the end
            // of the r rows.
            const int64_t v[6] = {0, 0, Mul(c, cdx), Mul(c, cdy), Mul(r, rdx), Mul(r, rdy)};
            m_current->NewARef();
            m_current->SetColRow(int(c), int(r));
            SetPoints(v, 3, ox, oy, false);
            EndRef(cell, flip, mag, angle);
        }
    }
}

void COASParser::ParsePlacement(CByteInput& in, int type)
{
    const uint8_t info = OASReadByte(in);
    NameRef& cell = m_modal.placementCell;
    // Without bit 0x80 the modal placement cell is reused. Bit 0x40 selects a reference number
    // over an explicit name.
    if (info & 0x80) {
        if (info & 0x40) {
            cell.kind = 1;
            cell.number = OASReadUnsigned(in);
            cell.text.clear();
        } else {
            cell.kind = 2;
            ReadName(in, cell.text, false);
        }
    }
    double mag = 1.0, angle = 0.0;
    const bool flip = (info & 0x01) != 0;
    // A type-17 record holds only quarter turns in bits 1 and 2, for example bits 1 and 2 both set
    // give 270 degrees. A type-18 record carries real magnification and angle values.
    if (type == 17) {
        angle = 90.0 * ((info >> 1) & 3);
    } else {
        if (info & 0x04) {
            mag = OASReadReal(in);
            if (!std::isfinite(mag))
                throw COASError("bad magnif. value NaN or Inf", kReadCaption);
            if (mag <= 0)
                throw COASError(Printf("bad magnif. value:%e", mag), kReadCaption);
        }
        if (info & 0x02) {
            angle = OASReadReal(in);
            if (!std::isfinite(angle))
                throw COASError("bad angle value NaN or Inf", kReadCaption);
            // Any angle is allowed; kept in [0, 360).
            angle = std::fmod(angle, 360.0);
            // fmod keeps the sign, so -90 becomes 270. A tiny negative angle such as -1e-20 plus
            // 360 rounds to exactly 360.0, which is why the next check maps it to 0.
            if (angle < 0)
                angle += 360.0;
            if (angle >= 360.0)
                angle = 0.0;
        }
    }
    if (info & 0x20)
        UpdateXY(m_modal.placementX, OASReadSigned(in));
    if (info & 0x10)
        UpdateXY(m_modal.placementY, OASReadSigned(in));
    const bool repeated = (info & 0x08) != 0;
    // The repetition is read before any checks, so the whole record has been taken from the stream
    // when an error is thrown.
    if (repeated)
        ReadRepetition(in);
    CheckCell("PLACEMENT");
    // No placement cell has been given yet in this file.
    if (cell.kind == 0)
        throw COASError(Printf("COASReader undefined placement-cell in record type %d\n", type), kReadCaption);
    Place(cell, m_modal.placementX, m_modal.placementY, flip, mag, angle, repeated);
}

uint64_t COASParser::PositionCount(bool repeated) const
{
    // A record without a repetition stands at one position.
    if (!repeated)
        return 1;
    const OASRepetition& r = m_modal.repetition;
    const uint64_t count = r.Count();  // a lattice's sides are both below 2^31 + 2
    if (count > kMaxGeometryRepeat)
        throw COASError(Printf("repetition of %llu positions is too large", (unsigned long long)count), kReadCaption);
    return count;
}

void COASReader::Place(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle, bool repeated)
{
    if (!repeated) {
        PlaceSRef(cell, x, y, flip, mag, angle);
        return;
    }
    const OASRepetition& r = m_modal.repetition;
    // A lattice becomes array references, and a list becomes one SREF per offset pair, each added
    // to the placement position.
    if (r.IsLattice()) {
        PlaceARef(cell, x, y, r.columns, r.rows, r.colDx, r.colDy, r.rowDx, r.rowDy, flip, mag, angle);
        return;
    }
    for (size_t i = 0; i < r.offsets.size(); i += 2)
        PlaceSRef(cell, Add(x, r.offsets[i]), Add(y, r.offsets[i + 1]), flip, mag, angle);
}
