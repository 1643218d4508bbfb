// Vertex storage of CGDSElement: raw while an element is built, delta-compressed once it
// is ended.
//
// Forms (count word bits 29-31 = delta width w, 0 for raw):
//   raw        count * 8 bytes: x, y as little-endian int32 per vertex
//   x/y delta  vertex 0 raw (8 bytes), then dx and dy of every further vertex in w bytes each
//   Manhattan  vertex 0 raw, then one delta of w bytes per vertex: dx when the vertex's bit
//              in the axis bitmap is set, else dy. The bitmap ((count >> 3) + 1 bytes, most
//              significant bit first, bit of vertex 0 = form bit) follows the coordinate
//              bytes in the same block.
// Deltas are differences modulo 2^32, so that a jump across the whole int32 range (33 bits)
// round-trips exactly in width 4.
//
// Stored forms of 8 bytes or less (one vertex; an AREF's three vertices) sit inside the
// record. A reference with a full transform or a path with extensions keeps that rare kind
// data at the head of its coordinate block, the coordinate bytes after it. A compressed
// BOUNDARY or BOX that is a closed axis-parallel rectangle keeps no bytes at all: its
// vertices are the corners of its box, in the order the count word's width bits give (bit
// 29: starts at xmax, bit 30: starts at ymax, bit 31: goes along y first). A compressed
// BOUNDARY that is the closed polygon CircleOutline gives for a circle (ELEM_FORM_CIRCLE)
// keeps no bytes either: its box is the centre plus and minus the radius, its count the
// outline's vertices and the closing one; decoding regenerates the outline (kept per
// thread for the last radii seen).

#include "database/gdselement.h"

#include "database/circleoutline.h"
#include "database/dbutils.h"
#include "database/elementowner.h"
#include "database/gdserror.h"
#include "database/layoutheap.h"

#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> g_compress{true};

// Per-thread scratch: a drawing thread and the user-interface thread never share it.
// (Compression encodes straight into the element's new block and needs no buffer.)
struct CoordScratch {
    int32_t* decode = nullptr;
    size_t decodeCap = 0;   // in pairs
    ~CoordScratch() { std::free(decode); }
};
thread_local CoordScratch t_scratch;

// Circle outlines by radius, per thread (a drawing thread decodes without a lock); a layout
// repeats a few radii. An outline is usable for the circle form only when its box is
// exactly the radius around the centre, with (r, 0) first and (-r, 0) halfway, so that the
// box alone gives the centre and radius back.
struct CircleShape {
    int64_t r = 0;   // 0: slot not filled
    int n = 0;
    bool boxed = false;
    std::vector<int32_t> offsets;
};
struct CircleCache {
    CircleShape slots[16];
};
thread_local CircleCache t_circles;

// The outline of radius r if it is usable and has n vertices (n < 0: any count), else null.
const CircleShape* CircleShapeOf(int64_t r, int n)
{
    if (r < 1 || r > INT32_MAX)
        return nullptr;
    CircleShape& c = t_circles.slots[(uint64_t(r) * 0x9E3779B97F4A7C15ull) >> 60];
    if (c.r != r) {
        // A polygon that merely looks like a circle costs one count, not an outline.
        if (n >= 0 && CircleVertexCount(r) != n)
            return nullptr;
        std::vector<int64_t> wide;
        CircleOutline(r, wide);
        c.r = r;
        c.n = int(wide.size() / 2);
        c.offsets.assign(wide.begin(), wide.end());   // within +-r: fits
        int64_t lo[2] = {0, 0}, hi[2] = {0, 0};
        for (size_t i = 0; i < wide.size(); ++i) {
            lo[i & 1] = std::min(lo[i & 1], wide[i]);
            hi[i & 1] = std::max(hi[i & 1], wide[i]);
        }
        const size_t half = size_t(c.n / 2) * 2;
        c.boxed = lo[0] == -r && lo[1] == -r && hi[0] == r && hi[1] == r && wide[0] == r && wide[1] == 0 &&
                  wide[half] == -r && wide[half + 1] == 0;
    }
    return (n < 0 || c.n == n) && c.boxed ? &c : nullptr;
}

// Little-endian 32-bit words; a plain load or store on little-endian hosts.
inline void Put32(unsigned char* p, uint32_t v)
{
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, 4);
}

inline uint32_t Get32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// Wrap-free difference of two int32 coordinates.
inline int64_t Diff(int32_t a, int32_t b)
{
    return int64_t(a) - int64_t(b);
}

void CheckCount(int n)
{
    if (n < 0 || n > kMaxElementPoints) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Too many vertices in one element: %d\n", n);
        throw CGDSError(msg);
    }
}

size_t BitmapBytes(int n)
{
    return size_t(n >> 3) + 1;
}

} // namespace

void SetCoordCompression(bool on)
{
    g_compress.store(on, std::memory_order_relaxed);
}

bool IsCoordCompression()
{
    return g_compress.load(std::memory_order_relaxed);
}

void FreeDecodeArray()
{
    std::free(t_scratch.decode);
    t_scratch.decode = nullptr;
    t_scratch.decodeCap = 0;
    for (CircleShape& c : t_circles.slots)
        c = CircleShape();
}

void FreeCoordScratch()
{
    FreeDecodeArray();
}

// ---------------------------------------------------------------- delta coding

int CGDSElement::DeltaWidthOf(int64_t d)
{
    if (d >= -128 && d <= 127)
        return 1;
    if (d >= -32768 && d <= 32767)
        return 2;
    if (d >= -8388607 && d <= 8388607)
        return 3;
    return 4;
}

namespace {

inline void EncodeDeltaImpl(unsigned char* out, int64_t d, int width)
{
    switch (width) {
    case 1:
        out[0] = uint8_t(d);
        break;
    case 2:
        out[0] = uint8_t(d);
        out[1] = uint8_t(d >> 8);
        break;
    case 3: {
        // Sign and magnitude: 23 bits of magnitude, the sign in bit 7 of the third byte.
        uint32_t m = uint32_t(d < 0 ? -d : d);
        out[0] = uint8_t(m);
        out[1] = uint8_t(m >> 8);
        out[2] = uint8_t((m >> 16) & 0x7F) | (d < 0 ? 0x80 : 0);
        break;
    }
    default:
        Put32(out, uint32_t(d));   // modulo 2^32
        break;
    }
}

inline uint32_t DecodeDeltaImpl(const unsigned char* in, int width)
{
    switch (width) {
    case 1:
        return uint32_t(int32_t(int8_t(in[0])));
    case 2:
        return uint32_t(int32_t(int16_t(uint16_t(in[0] | in[1] << 8))));
    case 3: {
        uint32_t m = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2] & 0x7F) << 16;
        return (in[2] & 0x80) ? 0u - m : m;
    }
    default:
        return Get32(in);
    }
}

} // namespace

void CGDSElement::EncodeDelta(unsigned char* out, int64_t d, int width)
{
    EncodeDeltaImpl(out, d, width);
}

uint32_t CGDSElement::DecodeDelta(const unsigned char* in, int width)
{
    return DecodeDeltaImpl(in, width);
}

// ---------------------------------------------------------------- storage

size_t CGDSElement::GetCoordByteCount() const
{
    if (!HasCoords() || (m_flags & ELEM_FLAG_RECT))
        return 0;
    size_t n = size_t(GetNumPoints());
    size_t w = size_t(GetDeltaWidth());
    if (w == 0)
        return n * 8;
    if (n == 0)
        return 0;
    if (m_flags & ELEM_FLAG_MANHATTAN)
        return 8 + (n - 1) * w;
    return 8 + 2 * (n - 1) * w;
}

const unsigned char* CGDSElement::GetAxisBitmap() const
{
    if (!HasCoords() || (m_flags & ELEM_FORM_CIRCLE) != ELEM_FLAG_MANHATTAN)
        return nullptr;
    return Coords() + GetCoordByteCount();
}

// ---------------------------------------------------------------- rare kind data

size_t CGDSElement::ExtSize() const
{
    if (CarriesTransform())
        return (sizeof(RefExt) + 7) & ~size_t(7);
    return sizeof(PathExt);
}

uint32_t& CGDSElement::ExtCoordBytes() const
{
    if (CarriesTransform())
        return reinterpret_cast<RefExt*>(ExtBlock())->coordBytes;
    return reinterpret_cast<PathExt*>(ExtBlock())->coordBytes;
}

const unsigned char* CGDSElement::ExtCoords() const
{
    return ExtCoordBytes() ? ExtBlock() + ExtSize() : nullptr;
}

// The head as the record alone describes it (the coordinate byte count is left alone).
void CGDSElement::InitExt(unsigned char* head)
{
    if (CarriesTransform()) {
        StransData& s = reinterpret_cast<RefExt*>(head)->strans;
        const RefTransform rt = RefTrans();
        s.flagBytes[0] = rt.flags[0];
        s.flagBytes[1] = rt.flags[1];
        s.flags = (m_flags & ELEM_FLAG_STRANS) ? s.flagBytes : nullptr;
        s.mag = 1.0;
        s.angle = 90.0 * rt.quarters;
    } else {
        auto* p = reinterpret_cast<PathExt*>(head);
        p->bgnextn = 0;
        p->endextn = 0;
        p->unused = 0;
    }
}

// A head copied to a new block points into itself again.
void CGDSElement::FixExt(unsigned char* head)
{
    if (CarriesTransform()) {
        StransData& s = reinterpret_cast<RefExt*>(head)->strans;
        if (s.flags)
            s.flags = s.flagBytes;
    }
}

void CGDSElement::EnsureExt()
{
    if (m_flags & ELEM_FLAG_EXT)
        return;
    if (IsCompact())
        Spill();   // the head goes where a long record keeps its slot
    const size_t head = ExtSize();
    const size_t bytes = HasCoords() ? StoredBytes() : 0;
    unsigned char* block = static_cast<unsigned char*>(LayoutHeapAlloc(head + bytes));
    if (!block)
        FatalOutOfMemory();
    std::memset(block, 0, head);
    InitExt(block);
    if (bytes)
        std::memcpy(block + head, Coords(), bytes);
    ElemXYSlot& slot = XY();
    if (!(m_flags & (ELEM_FLAG_INLINE | ELEM_FLAG_RECT)))
        LayoutHeapFree(slot.ptr);
    slot.ptr = block;
    m_flags = static_cast<uint8_t>((m_flags & ~(ELEM_FLAG_INLINE | ELEM_FLAG_RECT)) | ELEM_FLAG_EXT);
    ExtCoordBytes() = uint32_t(bytes);
}

size_t CGDSElement::StoredBytes() const
{
    size_t n = GetCoordByteCount();
    if (n && (m_flags & ELEM_FLAG_MANHATTAN))
        n += BitmapBytes(GetNumPoints());
    return n;
}

// ---------------------------------------------------------------- coordinate storage

void CGDSElement::ReleaseCoords()
{
    if (m_flags & ELEM_FLAG_EXT) {
        ExtCoordBytes() = 0;   // the head stays; its block is resized when bytes come back
        m_flags &= static_cast<uint8_t>(~ELEM_FLAG_MANHATTAN);
        return;
    }
    if (m_flags & ELEM_FLAG_RECT) {
        // Nothing stored (a short record may not even have the slot).
        CountRef() &= 0x1FFFFFFFu;   // (a compact record moves its fields aside first)
        m_flags &= static_cast<uint8_t>(~(ELEM_FLAG_RECT | ELEM_FLAG_MANHATTAN));
        return;
    }
    ElemXYSlot& slot = XY();
    if (!(m_flags & ELEM_FLAG_INLINE))
        LayoutHeapFree(slot.ptr);
    slot.ptr = nullptr;
    m_flags &= static_cast<uint8_t>(~(ELEM_FLAG_INLINE | ELEM_FLAG_MANHATTAN));
}

void CGDSElement::DropCoordStorage()
{
    ReleaseCoords();
    if (m_flags & ELEM_FLAG_EXT) {
        ElemXYSlot& slot = XY();
        LayoutHeapFree(slot.ptr);
        slot.ptr = nullptr;
        m_flags &= static_cast<uint8_t>(~ELEM_FLAG_EXT);
    }
}

unsigned char* CGDSElement::NewCoordBytes(size_t bytes, bool zeroed)
{
    ReleaseCoords();
    if (m_flags & ELEM_FLAG_EXT) {
        const size_t head = ExtSize();
        unsigned char* block = static_cast<unsigned char*>(LayoutHeapAlloc(head + bytes));
        if (!block)
            FatalOutOfMemory();
        ElemXYSlot& slot = XY();
        std::memcpy(block, slot.ptr, head);
        FixExt(block);
        LayoutHeapFree(slot.ptr);
        slot.ptr = block;
        ExtCoordBytes() = uint32_t(bytes);
        if (zeroed)
            std::memset(block + head, 0, bytes);
        return block + head;
    }
    ElemXYSlot& slot = XY();
    if (bytes <= InlineCap()) {
        // All inline bytes zero: the record's slot and, for an AREF, the start of its kind data.
        slot.ptr = nullptr;
        if (InlineCap() > sizeof slot.bytes)
            std::memset(KindData(), 0, InlineCap() - sizeof slot.bytes);
        m_flags |= ELEM_FLAG_INLINE;
        return slot.bytes;
    }
    void* p = zeroed ? LayoutHeapCalloc(bytes, 1) : LayoutHeapAlloc(bytes);
    if (!p)
        FatalOutOfMemory();
    slot.ptr = static_cast<unsigned char*>(p);
    return slot.ptr;
}

// ---------------------------------------------------------------- short records

namespace {

// The tails of short records that an edit moved out of the compact form: rare, so a locked
// map serves them. The count lets the many records that never spill skip the lock when they
// are cleared.
std::mutex g_spillMutex;
std::atomic<size_t> g_spillCount{0};

template <class Tail>
std::unordered_map<const CGDSElement*, Tail>& SpillMap()
{
    static auto* map = new std::unordered_map<const CGDSElement*, Tail>();   // outlives every record
    return *map;
}

bool FitsCompact(int32_t v)
{
    return v >= 0 && v <= 0xFFFF;
}

} // namespace

CGDSElement::SpillTail& CGDSElement::Spill()
{
    std::lock_guard<std::mutex> lock(g_spillMutex);
    auto& map = SpillMap<SpillTail>();
    if (m_kind & kSpilled)
        return map[this];
    // Everything a long record would hold, from the compact fields (read before the kind
    // byte says spilled).
    SpillTail t;
    t.count = CompactCountWord();
    const ElemKind kind = GetKind();
    if (kind == ELEM_SREF || kind == ELEM_AREF) {
        t.layer = LayerField();
        const RefTransform rt = RefTrans();
        std::memcpy(&t.datatype, &rt, sizeof t.datatype);
        std::memcpy(t.xy.bytes, InlineBytes(), sizeof t.xy.bytes);
        if (kind == ELEM_AREF) {
            // The other two vertices go on from the slot, as in a long record, then the counts.
            static_assert(offsetof(SpillTail, kind) == offsetof(SpillTail, xy) + sizeof(ElemXYSlot),
                          "an AREF's vertices are contiguous in its tail");
            std::memcpy(t.kind, InlineBytes() + sizeof t.xy.bytes, 16);
            const ShortLattice l = Lattice();
            const RefData counts{l.columns, l.rows};
            std::memcpy(t.kind + 16, &counts, sizeof counts);
        }
    } else if (kind == ELEM_TEXT) {
        static_assert(sizeof(TextData) <= sizeof t.kind, "a TEXT's kind data fits its tail");
        t.layer = m_compact.layer;
        t.datatype = ShortDatatypeField();
        std::memcpy(t.xy.bytes, InlineBytes(), sizeof t.xy.bytes);
        TextData* text = new (t.kind) TextData();
        text->texttype = int16_t(GetTextType());
        int length = 0;
        if (const unsigned char* p = GetPresentation(&length))
            std::memcpy(text->presentation.bytes, p, size_t(length));
        text->presentationLength = uint16_t(length);
        text->font = GetFont();
        text->vjust = GetVertJustification();
        text->hjust = GetHorzJustification();
        if (const char* str = GetString()) {
            const size_t n = std::strlen(str) + 1;
            void* copy = LayoutHeapAlloc(n);
            if (!copy)
                FatalOutOfMemory();
            std::memcpy(copy, str, n);
            text->string = static_cast<char*>(copy);
        }
    } else {
        t.layer = m_compact.layer;
        t.datatype = m_compact.datatype;
        if (kind == ELEM_PATH) {
            const uint32_t word = ShortPathWord();
            t.path.width = int32_t(word & uint32_t(kShortPathMaxWidth));
            t.path.pathtype = int16_t(GetPathType());
            // More than the slot holds: a block of its own, as a long record's, headed by
            // the extensions when there are any.
            const size_t bytes = StoredBytes();
            // (Both 0: none, as a long record that never had any.)
            const bool ext = ShortPathHasExtensions() && (ShortPathExtension(0) || ShortPathExtension(1));
            const size_t head = ext ? sizeof(PathExt) : 0;
            unsigned char* block = static_cast<unsigned char*>(LayoutHeapAlloc(head + bytes));
            if (!block)
                FatalOutOfMemory();
            if (head) {
                const PathExt ext{ShortPathExtension(0), ShortPathExtension(1), uint32_t(bytes), 0};
                std::memcpy(block, &ext, sizeof ext);
                m_flags |= ELEM_FLAG_EXT;
            }
            std::memcpy(block + head, InlineBytes(), bytes);
            t.xy.ptr = block;
            m_flags &= static_cast<uint8_t>(~ELEM_FLAG_INLINE);
        }
    }
    SpillTail& stored = map[this];
    stored = t;
    m_kind = uint8_t((m_kind & 0x0F) | kSpilled);
    g_spillCount.fetch_add(1, std::memory_order_relaxed);
    return stored;
}

const CGDSElement::SpillTail& CGDSElement::Spilled() const
{
    static const SpillTail kNone{};
    if (!(m_kind & kSpilled))
        return kNone;
    std::lock_guard<std::mutex> lock(g_spillMutex);
    auto& map = SpillMap<SpillTail>();
    auto it = map.find(this);
    return it == map.end() ? kNone : it->second;
}

void CGDSElement::ForgetSpill()
{
    if (g_spillCount.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> lock(g_spillMutex);
    if (SpillMap<SpillTail>().erase(this))
        g_spillCount.fetch_sub(1, std::memory_order_relaxed);
}

int32_t CGDSElement::ShortDatatypeField() const
{
    if (m_kind & kSpilled)
        return Spilled().datatype;
    if ((m_kind & 7) == ELEM_TEXT) {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(this) + kShortTextTransformAt, sizeof v);
        return v;
    }
    if (IsPackedRef()) {
        const RefTransform t = RefTrans();
        int32_t v;
        std::memcpy(&v, &t, sizeof v);
        return v;
    }
    return m_compact.datatype;
}

void CGDSElement::SetLayerField(int32_t v)
{
    if (!(m_kind & kShortRecord)) {
        m_layer = v;
        return;
    }
    if (IsCompact()) {
        uint32_t word;
        if (IsPackedRef()) {
            if (PackRef(v, RefTrans(), word)) {
                m_packedRef = word;
                return;
            }
        } else if (FitsCompact(v)) {
            m_compact.layer = uint16_t(v);
            return;
        }
    }
    Spill().layer = v;
}

void CGDSElement::SetDatatypeField(int32_t v)
{
    if (!(m_kind & kShortRecord))
        m_datatype = v;
    else if (IsCompact() && GetKind() == ELEM_TEXT)
        std::memcpy(reinterpret_cast<unsigned char*>(this) + kShortTextTransformAt, &v, sizeof v);
    else if (IsCompact() && !IsPackedRef() && FitsCompact(v))
        m_compact.datatype = uint16_t(v);
    else
        Spill().datatype = v;
}

CGDSElement::RefTransform CGDSElement::ShortRefTrans() const
{
    RefTransform t{{0, 0}, 0, 0};
    if (IsCompact() && IsPackedRef()) {
        const uint32_t w = m_packedRef;
        t.flags[0] = (w >> 26) & 1 ? 0x80 : 0;
        t.flags[1] = uint8_t(((w >> 27) & 1 ? 0x02 : 0) | ((w >> 28) & 1 ? 0x04 : 0));
        t.quarters = uint8_t((w >> 29) & 3);
        t.resolved = uint8_t(w >> 31);
        return t;
    }
    const int32_t v = DatatypeField();
    std::memcpy(&t, &v, sizeof t);
    return t;
}

void CGDSElement::SetRefTrans(const RefTransform& t)
{
    uint32_t word;
    if (IsCompact() && IsPackedRef() && PackRef(LayerField(), t, word)) {
        m_packedRef = word;
        return;
    }
    int32_t v;
    std::memcpy(&v, &t, sizeof v);
    SetDatatypeField(v);
}

bool CGDSElement::PackRef(int32_t nameIndex, const RefTransform& t, uint32_t& word)
{
    if (nameIndex < -1 || nameIndex >= int32_t(kPackedNameMask) || (t.flags[0] & 0x7F) != 0 ||
        (t.flags[1] & ~0x06) != 0 || t.quarters > 3 || t.resolved > 1)
        return false;
    word = uint32_t(nameIndex + 1) | (t.flags[0] ? 1u << 26 : 0) | ((t.flags[1] & 0x02) ? 1u << 27 : 0) |
           ((t.flags[1] & 0x04) ? 1u << 28 : 0) | uint32_t(t.quarters) << 29 | uint32_t(t.resolved) << 31;
    return true;
}

void CGDSElement::PathBoxVertices(const int32_t* box, uint32_t word, int32_t bgnextn, int32_t endextn, int32_t* out)
{
    // The box of a wire along an axis is its band: half the width either side, the ends
    // pushed out by the extensions of its type.
    const int64_t h = int64_t(word & uint32_t(kShortPathMaxWidth)) / 2;
    const uint32_t type = word >> 30;
    int64_t eb = 0, ee = 0;
    if (type == 1 || type == 2)
        eb = ee = h;
    else if (type == kShortPathType4) {
        eb = bgnextn;
        ee = endextn;
    }
    const int a = (word & kShortPathAlongY) ? 1 : 0;   // the axis it runs along
    const int64_t lo = box[a], hi = box[a + 2], across = int64_t(box[1 - a]) + h;
    const bool reversed = (word & kShortPathReversed) != 0;
    out[a] = int32_t(reversed ? hi - eb : lo + eb);
    out[1 - a] = int32_t(across);
    out[2 + a] = int32_t(reversed ? lo + ee : hi - ee);
    out[3 - a] = int32_t(across);
}

namespace {

// The bytes a long record keeps for two vertices in delta width w: x/y deltas, or the
// Manhattan form with its bitmap.
size_t EncodeTwoVertices(const int32_t* xy, int w, bool manhattan, unsigned char* out)
{
    Put32(out, uint32_t(xy[0]));
    Put32(out + 4, uint32_t(xy[1]));
    const int64_t dx = Diff(xy[2], xy[0]), dy = Diff(xy[3], xy[1]);
    if (!manhattan) {
        EncodeDeltaImpl(out + 8, dx, w);
        EncodeDeltaImpl(out + 8 + w, dy, w);
        return 8 + 2 * size_t(w);
    }
    EncodeDeltaImpl(out + 8, dx != 0 ? dx : dy, w);
    out[8 + w] = uint8_t(0x80 | (dx != 0 ? 0x40 : 0));
    return 9 + size_t(w);
}

} // namespace

const unsigned char* CGDSElement::ShortPathBoxBytes() const
{
    thread_local unsigned char bytes[16];
    int32_t xy[4];
    PathBoxVertices(m_box, ShortPathWord(), GetRawBgnExtn(), GetRawEndExtn(), xy);
    EncodeTwoVertices(xy, int(((m_kind >> 4) & 3) + 1), (m_flags & ELEM_FLAG_MANHATTAN) != 0, bytes);
    return bytes;
}

void CGDSElement::SetShortPathWord(int32_t width, uint32_t typeBits)
{
    const uint32_t word = uint32_t(width) | typeBits << 30;
    std::memcpy(reinterpret_cast<unsigned char*>(this) + kShortPathWidthAt, &word, sizeof word);
}

int32_t CGDSElement::ShortPathExtension(int which) const
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(this) + kShortPathCoordsAt + 4 * which, sizeof v);
    return v;
}

void CGDSElement::SetShortPathExtension(int which, int32_t extn)
{
    std::memcpy(reinterpret_cast<unsigned char*>(this) + kShortPathCoordsAt + 4 * which, &extn, sizeof extn);
}

CGDSElement* CGDSElement::ShrinkRect(CGDSElement** released)
{
    static_assert(offsetof(CGDSElement, m_layer) == kShortRecordBytes, "a short record ends before the layer field");
    const ElemKind kind = GetKind();
    if (!(m_flags & ELEM_FLAG_RECT) || (m_kind & kShortRecord) || Room() != 0 ||
        (kind != ELEM_BOUNDARY && kind != ELEM_BOX) || !FitsCompact(m_layer) || !FitsCompact(m_datatype))
        return this;
    // The corner order, from the count word's width bits (the count of a rectangle is 5; a
    // circle's comes from its box).
    CGDSElement* e = NewShortRecord(kShortRecordBytes, uint8_t(kind | kShortRecord | ((m_count >> 29) << 4)), m_flags, false);
    if (!e)
        return this;   // the long record serves as well
    e->m_compact.layer = uint16_t(m_layer);
    e->m_compact.datatype = uint16_t(m_datatype);
    GiveUp(released);
    return e;
}

// A long record replaced by a short one (its blocks freed already): to `released` when
// given, else back to the heap.
void CGDSElement::GiveUp(CGDSElement** released)
{
    if (released)
        *released = this;
    else
        LayoutHeapFree(this);
}

CGDSElement* CGDSElement::NewShortRecord(size_t bytes, uint8_t kind, uint8_t flags, bool zeroed) const
{
    void* mem = LayoutHeapAlloc(bytes);
    if (!mem)
        return nullptr;
    if (zeroed)
        std::memset(mem, 0, bytes);
    CGDSElement* e = static_cast<CGDSElement*>(mem);
    std::memcpy(e->m_box, m_box, sizeof m_box);
    e->m_lib = m_lib;
    e->m_kind = kind;
    e->m_flags = flags;
    return e;
}

CGDSElement* CGDSElement::ShrinkRecord(CGDSElement** released)
{
    if (m_kind & kShortRecord)
        return this;
    switch (GetKind()) {
    case ELEM_PATH: return ShrinkPath(released);
    case ELEM_SREF: return ShrinkRef(released);
    case ELEM_AREF: return ShrinkARef(released);
    case ELEM_TEXT: return ShrinkText(released);
    default: return ShrinkRect(released);
    }
}

// A compressed wire of a few vertices, without the unusual path types: its coordinate bytes
// (and extensions) go into the record.
CGDSElement* CGDSElement::ShrinkPath(CGDSElement** released)
{
    static_assert(kShortPathCoordsAt + 12 == sizeof(CGDSElement), "a two-vertex wire keeps its 40 bytes");
    const PathData* pd = static_cast<const PathData*>(KindData());
    const uint32_t w = uint32_t(GetDeltaWidth());
    const int n = GetNumPoints();
    if (Room() < sizeof(PathData) || (m_flags & (ELEM_FLAG_INLINE | ELEM_FLAG_RECT)) || !m_xy.ptr || n < 2 ||
        n > 255 || w == 0 || pd->pathtype < 0 || pd->pathtype == 3 || pd->pathtype > 4 ||
        pd->width > kShortPathMaxWidth || !FitsCompact(m_layer) || !FitsCompact(m_datatype))
        return this;
    const unsigned char* coords = Coords();
    if (!coords)
        return this;   // (extensions without vertices)
    const bool type4 = pd->pathtype == 4;
    if ((m_flags & ELEM_FLAG_EXT) && !type4)
        return this;   // extensions kept for a path that no longer uses them
    const size_t bytes = StoredBytes();
    const size_t countAt = kShortPathCoordsAt + (type4 ? 8 : 0);
    const size_t coordsAt = countAt + (n > 2 ? 1 : 0);
    uint32_t word = uint32_t(pd->width) | (type4 ? kShortPathType4 : uint32_t(pd->pathtype)) << 30;
    if (n == 2 && (m_flags & ELEM_FLAG_BBOX) && bytes <= 16) {
        // A wire along an axis whose box gives its bytes back exactly keeps none.
        int32_t xy[4];
        DecodeXY(xy);
        if ((xy[0] == xy[2]) != (xy[1] == xy[3])) {
            const bool alongY = xy[0] == xy[2];
            const uint32_t boxWord = word | kShortPathBoxForm | (alongY ? kShortPathAlongY : 0) |
                                     (xy[2 + alongY] < xy[alongY] ? kShortPathReversed : 0);
            int32_t back[4];
            unsigned char again[16];
            PathBoxVertices(m_box, boxWord, GetRawBgnExtn(), GetRawEndExtn(), back);
            if (EncodeTwoVertices(back, int(w), (m_flags & ELEM_FLAG_MANHATTAN) != 0, again) == bytes &&
                std::memcmp(again, coords, bytes) == 0)
                word = boxWord;
        }
    }
    const size_t record = (word & kShortPathBoxForm) ? (countAt + 7) & ~size_t(7) : (coordsAt + bytes + 7) & ~size_t(7);
    if (record > kShortPathMaxBytes)
        return this;
    CGDSElement* e = NewShortRecord(record, uint8_t(ELEM_PATH | kShortRecord | ((w - 1) << 4) | (n > 2 ? kShortPathCounted : 0)),
                                    static_cast<uint8_t>((m_flags & ~ELEM_FLAG_EXT) | ELEM_FLAG_INLINE));
    if (!e)
        return this;   // the long record serves as well
    e->m_compact.layer = uint16_t(m_layer);
    e->m_compact.datatype = uint16_t(m_datatype);
    std::memcpy(reinterpret_cast<unsigned char*>(e) + kShortPathWidthAt, &word, sizeof word);
    if (type4) {
        e->SetShortPathExtension(0, GetRawBgnExtn());
        e->SetShortPathExtension(1, GetRawEndExtn());
    }
    unsigned char* self = reinterpret_cast<unsigned char*>(e);
    if (n > 2)
        self[countAt] = uint8_t(n);
    if (!(word & kShortPathBoxForm))
        std::memcpy(self + coordsAt, coords, bytes);
    LayoutHeapFree(m_xy.ptr);
    m_xy.ptr = nullptr;
    m_flags &= static_cast<uint8_t>(~ELEM_FLAG_EXT);
    GiveUp(released);
    return e;
}

// A placement with one raw vertex and a transform of the usual bits only.
CGDSElement* CGDSElement::ShrinkRef(CGDSElement** released)
{
    static_assert(kShortRefVertexAt + 8 == kShortRefBytes, "a short SREF ends with its vertex");
    uint32_t word;
    if (Room() != 0 || (m_flags & (ELEM_FLAG_EXT | ELEM_FLAG_INLINE)) != ELEM_FLAG_INLINE || m_count != (1u << 1) ||
        !PackRef(m_layer, RefTrans(), word))
        return this;
    CGDSElement* e = NewShortRecord(kShortRefBytes, uint8_t(ELEM_SREF | kShortRecord), m_flags, false);
    if (!e)
        return this;   // the long record serves as well
    e->m_packedRef = word;
    std::memcpy(reinterpret_cast<unsigned char*>(e) + kShortRefVertexAt, m_xy.bytes, sizeof m_xy.bytes);
    GiveUp(released);
    return e;
}

// The columns and rows, then the pitches (see the short records), when they give the three
// vertices back exactly; false otherwise.
bool CGDSElement::PackLattice(const int32_t* xy, int columns, int rows, ShortLattice& lattice, bool& alongY)
{
    if (columns < 1 || columns > 0xFFFF || rows < 1 || rows > 0xFFFF)
        return false;
    int64_t spans[2];
    if (xy[3] == xy[1] && xy[4] == xy[0]) {
        alongY = false;
        spans[0] = Diff(xy[2], xy[0]);
        spans[1] = Diff(xy[5], xy[1]);
    } else if (xy[2] == xy[0] && xy[5] == xy[1]) {
        alongY = true;
        spans[0] = Diff(xy[3], xy[1]);
        spans[1] = Diff(xy[4], xy[0]);
    } else {
        return false;
    }
    const int64_t counts[2] = {columns, rows};
    for (int i = 0; i < 2; ++i) {
        const int64_t pitch = spans[i] / counts[i];
        if (pitch * counts[i] != spans[i] || pitch < INT16_MIN || pitch > INT16_MAX)
            return false;
        lattice.pitch[i] = int16_t(pitch);
    }
    lattice.columns = uint16_t(columns);
    lattice.rows = uint16_t(rows);
    return true;
}

CGDSElement::ShortLattice CGDSElement::Lattice() const
{
    ShortLattice l;
    std::memcpy(&l, reinterpret_cast<const unsigned char*>(this) + kShortARefLatticeAt, sizeof l);
    return l;
}

void CGDSElement::DecodeLattice(int32_t* out) const
{
    const unsigned char* origin = reinterpret_cast<const unsigned char*>(this) + kShortRefVertexAt;
    const ShortLattice l = Lattice();
    const int32_t x = int32_t(Get32(origin)), y = int32_t(Get32(origin + 4));
    // (PackLattice made sure that the spans land inside the int32 range.)
    const int32_t a = int32_t(int64_t(l.columns) * l.pitch[0]), b = int32_t(int64_t(l.rows) * l.pitch[1]);
    const bool alongY = (m_kind & kShortARefAlongY) != 0;
    const int32_t xy[6] = {x, y, alongY ? x : int32_t(int64_t(x) + a), alongY ? int32_t(int64_t(y) + a) : y,
                           alongY ? int32_t(int64_t(x) + b) : x, alongY ? y : int32_t(int64_t(y) + b)};
    std::memcpy(out, xy, sizeof xy);
}

const unsigned char* CGDSElement::ShortARefBytes() const
{
    thread_local unsigned char bytes[24];
    int32_t xy[6];
    DecodeLattice(xy);
    for (int i = 0; i < 6; ++i)
        Put32(bytes + 4 * i, uint32_t(xy[i]));
    return bytes;
}

// An array on an axis-parallel lattice whose pitches fit 16 bits, with the SREF's rules for
// its name and transform.
CGDSElement* CGDSElement::ShrinkARef(CGDSElement** released)
{
    static_assert(kShortARefLatticeAt == kShortRefVertexAt + 8 && kShortARefLatticeAt + sizeof(ShortLattice) == kShortARefBytes,
                  "a short AREF ends with its lattice");
    uint32_t word;
    ShortLattice lattice;
    bool alongY = false;
    if (Room() < 16 + sizeof(RefData) || (m_flags & (ELEM_FLAG_EXT | ELEM_FLAG_INLINE)) != ELEM_FLAG_INLINE ||
        m_count != (3u << 1) || !PackRef(m_layer, RefTrans(), word))
        return this;
    int32_t xy[6];
    const unsigned char* bytes = m_xy.bytes;   // going on into the kind data
    for (int i = 0; i < 6; ++i)
        xy[i] = int32_t(Get32(bytes + 4 * i));
    const RefData* counts = GetRefData();
    if (!PackLattice(xy, counts->columns, counts->rows, lattice, alongY))
        return this;
    CGDSElement* e =
        NewShortRecord(kShortARefBytes, uint8_t(ELEM_AREF | kShortRecord | (alongY ? kShortARefAlongY : 0)), m_flags, false);
    if (!e)
        return this;   // the long record serves as well
    e->m_packedRef = word;
    std::memcpy(reinterpret_cast<unsigned char*>(e) + kShortRefVertexAt, bytes, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(e) + kShortARefLatticeAt, &lattice, sizeof lattice);
    GiveUp(released);
    return e;
}

// A label with the usual presentation and font and a string of modest length, with the
// transform the record holds.
CGDSElement* CGDSElement::ShrinkText(CGDSElement** released)
{
    static_assert(kShortTextVertexAt == kShortTextTransformAt + 4 && kShortTextPresentationAt == kShortTextVertexAt + 8 &&
                      kShortTextStringAt == kShortTextPresentationAt + 4,
                  "a short TEXT's fields follow each other");
    const TextData* t = static_cast<const TextData*>(KindData());
    if (Room() < sizeof(TextData) || (m_flags & (ELEM_FLAG_EXT | ELEM_FLAG_INLINE)) != ELEM_FLAG_INLINE ||
        (m_count & 0x1FFFFFFFu) != (1u << 1) || !FitsCompact(m_layer) || t->presentationLength > 2 ||
        t->font < 0 || t->font > 3 || t->vjust < 0 || t->vjust > 3 || t->hjust < 0 || t->hjust > 3)
        return this;
    const size_t length = t->string ? std::strlen(t->string) : 0;
    const size_t record = (kShortTextStringAt + length + 1 + 7) & ~size_t(7);
    if (record > kShortTextMaxBytes)
        return this;
    CGDSElement* e = NewShortRecord(record, uint8_t(ELEM_TEXT | kShortRecord | ((m_count >> 29) << 4)), m_flags);
    if (!e)
        return this;   // the long record serves as well
    e->m_compact.layer = uint16_t(m_layer);
    e->m_compact.datatype = uint16_t(t->texttype);
    unsigned char* self = reinterpret_cast<unsigned char*>(e);
    std::memcpy(self + kShortTextTransformAt, &m_datatype, sizeof m_datatype);
    std::memcpy(self + kShortTextVertexAt, m_xy.bytes, sizeof m_xy.bytes);
    unsigned char* fields = self + kShortTextPresentationAt;
    std::memcpy(fields, t->presentation.bytes, t->presentationLength);
    fields[2] = uint8_t(t->presentationLength);
    fields[3] = uint8_t(t->font | t->vjust << 2 | t->hjust << 4 | (t->string ? kShortTextHasString : 0));
    if (t->string)
        std::memcpy(self + kShortTextStringAt, t->string, length + 1);
    LayoutHeapFree(t->string);
    static_cast<TextData*>(KindData())->string = nullptr;
    GiveUp(released);
    return e;
}

void CGDSElement::SetNumPoints(int n)
{
    CheckCount(n);
    // The stored bytes must never describe fewer vertices than the count says: keep them
    // only when raw and at least as many.
    if (HasCoords() && (!IsRawForm() || n > GetNumPoints()))
        ReleaseCoords();
    CountRef() = uint32_t(n) << 1;
}

void CGDSElement::AllocXY(int n)
{
    CheckCount(n);
    ReleaseCoords();
    CountRef() = uint32_t(n) << 1;
    if (n == 0)
        return;
    NewCoordBytes(size_t(n) * 8, true);
}

void CGDSElement::SetXY(int i, int32_t x, int32_t y)
{
    // Only raw storage can be written vertex by vertex, and only inside its vertices.
    if (!HasCoords() || !IsRawForm() || i < 0 || i >= GetNumPoints())
        return;
    if (IsCompact() && GetKind() == ELEM_AREF)
        Spill();   // its vertices are not stored as such
    unsigned char* p = const_cast<unsigned char*>(Coords()) + size_t(i) * 8;
    Put32(p, uint32_t(x));
    Put32(p + 4, uint32_t(y));
    if (i >= 1 && m_lib) {
        const int32_t two[4] = {int32_t(Get32(p - 8)), int32_t(Get32(p - 4)), x, y};
        NoteSteps(two, 2);
    }
}

// Lowers the library's smallest steps by the steps between the n vertices (x, y pairs).
void CGDSElement::NoteSteps(const int32_t* xy, int n)
{
    if (n < 2)
        return;
    CGDSLib* lib = GetLibrary();
    if (!lib)
        return;
    uint64_t minX = UINT32_MAX, minY = UINT32_MAX;
    for (int i = 1; i < n; ++i) {
        uint64_t dx = uint64_t(std::llabs(Diff(xy[2 * i], xy[2 * i - 2])));
        uint64_t dy = uint64_t(std::llabs(Diff(xy[2 * i + 1], xy[2 * i - 1])));
        if (dx > 0 && dx < minX)
            minX = dx;
        if (dy > 0 && dy < minY)
            minY = dy;
    }
    ElementLibraryNoteSteps(lib, minX == UINT32_MAX ? 0 : uint32_t(minX), minY == UINT32_MAX ? 0 : uint32_t(minY));
}

void CGDSElement::SetAllXY(const int32_t* pairs, int n)
{
    if (!pairs || n == 0) {
        AllocXY(n);
        return;
    }
    if (n == 1 && IsCompact() && GetKind() == ELEM_SREF) {
        // A moved placement keeps its short record.
        unsigned char* out = const_cast<unsigned char*>(InlineBytes());
        Put32(out, uint32_t(pairs[0]));
        Put32(out + 4, uint32_t(pairs[1]));
        return;
    }
    if (n == 1 && IsCompact() && GetKind() == ELEM_TEXT) {
        // A moved label keeps its short record: one raw vertex.
        unsigned char* self = reinterpret_cast<unsigned char*>(this);
        Put32(self + kShortTextVertexAt, uint32_t(pairs[0]));
        Put32(self + kShortTextVertexAt + 4, uint32_t(pairs[1]));
        m_kind &= static_cast<uint8_t>(~0x70);
        return;
    }
    if (n == 3 && IsCompact() && GetKind() == ELEM_AREF) {
        // A moved array keeps its short record while its lattice fits.
        ShortLattice lattice;
        bool alongY = false;
        const ShortLattice now = Lattice();
        if (PackLattice(pairs, now.columns, now.rows, lattice, alongY)) {
            unsigned char* self = reinterpret_cast<unsigned char*>(this);
            Put32(self + kShortRefVertexAt, uint32_t(pairs[0]));
            Put32(self + kShortRefVertexAt + 4, uint32_t(pairs[1]));
            std::memcpy(self + kShortARefLatticeAt, &lattice, sizeof lattice);
            m_kind = uint8_t((m_kind & ~kShortARefAlongY) | (alongY ? kShortARefAlongY : 0));
            if (m_lib)
                NoteSteps(pairs, n);
            return;
        }
    }
    // Every byte is written below: no need to zero the block first.
    CheckCount(n);
    ReleaseCoords();
    CountRef() = uint32_t(n) << 1;
    unsigned char* out = NewCoordBytes(size_t(n) * 8, false);
    for (int i = 0; i < 2 * n; ++i)
        Put32(out + 4 * size_t(i), uint32_t(pairs[i]));
    if (m_lib)
        NoteSteps(pairs, n);
}

void CGDSElement::SetXYCompressed(const int32_t* pairs, int n)
{
    if (!pairs || n == 0 || IsReference() || !IsCoordCompression()) {
        SetAllXY(pairs, n);
        return;
    }
    CheckCount(n);
    ReleaseCoords();
    CountRef() = uint32_t(n) << 1;
    if (!m_lib) {
        CompressPairs(pairs, n);
        return;
    }
    uint32_t steps[2];
    CompressPairs(pairs, n, steps);
    if (n >= 2)
        if (CGDSLib* lib = GetLibrary())
            ElementLibraryNoteSteps(lib, steps[0], steps[1]);
}

void CGDSElement::SetRectXY(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const ElemKind kind = GetKind();
    if (x1 < x0 || y1 < y0 || (kind != ELEM_BOUNDARY && kind != ELEM_BOX) || !IsCoordCompression()) {
        const int32_t xy[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        SetXYCompressed(xy, 5);
        CalcBBoxFrom(xy, 5);
        return;
    }
    ReleaseCoords();
    CountRef() = 5u << 1;   // corner order 0: from the lower left, x first
    m_box[0] = x0;
    m_box[1] = y0;
    m_box[2] = x1;
    m_box[3] = y1;
    m_flags = static_cast<uint8_t>(((m_flags | ELEM_FLAG_RECT) & ~(ELEM_FLAG_INLINE | ELEM_FLAG_MANHATTAN)) | ELEM_FLAG_BBOX);
    if (!m_lib)
        return;
    // The smallest steps are the sides (a side of 2^32 - 1 counts as none, as in CompressPairs).
    auto step = [](int32_t lo, int32_t hi) {
        const uint64_t d = uint64_t(int64_t(hi) - lo);
        return d < UINT32_MAX ? uint32_t(d) : 0u;
    };
    if (CGDSLib* lib = GetLibrary())
        ElementLibraryNoteSteps(lib, step(x0, x1), step(y0, y1));
}

void CGDSElement::TrimNumPoints(int n)
{
    if (n >= 0 && IsRawForm() && uint32_t(n) * 2 < CountWord())
        CountRef() = uint32_t(n) << 1;
}

bool CGDSElement::GetFirstXY(int32_t& x, int32_t& y) const
{
    if (!HasCoords())
        return false;
    if (IsCircleForm()) {
        x = m_box[2];   // the centre plus (r, 0)
        y = int32_t((int64_t(m_box[1]) + m_box[3]) / 2);
        return true;
    }
    if (m_flags & ELEM_FLAG_RECT) {
        int32_t xy[10];
        DecodeRect(xy);
        x = xy[0];
        y = xy[1];
        return true;
    }
    x = int32_t(Get32(Coords()));
    y = int32_t(Get32(Coords() + 4));
    return true;
}

// ---------------------------------------------------------------- rectangle form

void CGDSElement::DecodeRect(int32_t* out) const
{
    const uint32_t code = CountWord() >> 29;
    const int32_t sx = (code & 1) ? m_box[2] : m_box[0], ox = (code & 1) ? m_box[0] : m_box[2];
    const int32_t sy = (code & 2) ? m_box[3] : m_box[1], oy = (code & 2) ? m_box[1] : m_box[3];
    const bool yFirst = (code & 4) != 0;
    const int32_t xy[10] = {sx, sy, yFirst ? sx : ox, yFirst ? oy : sy, ox, oy, yFirst ? ox : sx, yFirst ? sy : oy, sx, sy};
    std::memcpy(out, xy, sizeof xy);
}

bool CGDSElement::TryRectForm(const int32_t* xy, int n)
{
    const ElemKind kind = GetKind();
    if (n != 5 || (kind != ELEM_BOUNDARY && kind != ELEM_BOX) || xy[8] != xy[0] || xy[9] != xy[1])
        return false;
    int32_t box[4] = {xy[0], xy[1], xy[0], xy[1]};
    for (int i = 1; i < 4; ++i) {
        box[0] = std::min(box[0], xy[2 * i]);
        box[1] = std::min(box[1], xy[2 * i + 1]);
        box[2] = std::max(box[2], xy[2 * i]);
        box[3] = std::max(box[3], xy[2 * i + 1]);
    }
    // Called with the old storage released: nothing to free here.
    const int32_t saved[4] = {m_box[0], m_box[1], m_box[2], m_box[3]};
    const uint8_t savedFlags = m_flags;
    uint32_t& count = CountRef();
    const uint32_t savedCount = count;
    std::memcpy(m_box, box, sizeof box);
    m_flags |= ELEM_FLAG_RECT;
    // A box of some width and height has one corner order at most: the one its first two
    // vertices give. (A flat box may match several: the first is taken.)
    uint32_t from = 0, to = 8;
    if (box[0] < box[2] && box[1] < box[3]) {
        from = (xy[0] == box[2] ? 1u : 0u) | (xy[1] == box[3] ? 2u : 0u) | (xy[2] == xy[0] ? 4u : 0u);
        to = from + 1;
    }
    for (uint32_t code = from; code < to; ++code) {
        count = (uint32_t(n) << 1) | (code << 29);
        int32_t back[10];
        DecodeRect(back);
        if (std::memcmp(back, xy, sizeof back) == 0) {
            // The box is the vertices' box: it is complete now.
            m_flags = static_cast<uint8_t>((m_flags & ~(ELEM_FLAG_INLINE | ELEM_FLAG_MANHATTAN)) | ELEM_FLAG_BBOX);
            return true;
        }
    }
    std::memcpy(m_box, saved, sizeof saved);
    m_flags = savedFlags;
    count = savedCount;
    return false;
}

// Leaves the rectangle or circle form for stored vertices, so that the box can change on
// its own.
void CGDSElement::StoreBoxFormVertices()
{
    if (IsPathBoxForm()) {
        Spill();   // the tail keeps the vertices' bytes
        return;
    }
    if (!(m_flags & ELEM_FLAG_RECT))
        return;
    const int n = GetNumPoints();
    std::vector<int32_t> xy(size_t(n) * 2);
    DecodeXY(xy.data());
    ReleaseCoords();
    CountRef() = uint32_t(n) << 1;
    CompressPairs(xy.data(), n, nullptr, false);
}

// ---------------------------------------------------------------- circle form

bool CGDSElement::TryCircleForm(const int32_t* xy, int n)
{
    // Cheap tests first: closed, 8 to 1024 vertices (a multiple of 4), the middle vertex
    // level with the first and 2r left of it.
    if (GetKind() != ELEM_BOUNDARY || n < 9 || n > 1025 || (n - 1) % 4 != 0 || xy[2 * n - 2] != xy[0] ||
        xy[2 * n - 1] != xy[1])
        return false;
    const int half = (n - 1) / 2;
    const int64_t d = int64_t(xy[0]) - xy[2 * half];
    if (d <= 0 || (d & 1) || xy[2 * half + 1] != xy[1])
        return false;
    const int64_t r = d / 2;
    const CircleShape* c = CircleShapeOf(r, n - 1);
    if (!c)
        return false;
    const int64_t cx = int64_t(xy[0]) - r, cy = xy[1];
    const int32_t* off = c->offsets.data();
    for (int i = 1; i < n - 1; ++i)
        if (xy[2 * i] != cx + off[2 * i] || xy[2 * i + 1] != cy + off[2 * i + 1])
            return false;
    // Called with the old storage released. The box is the vertices' box: complete now.
    m_box[0] = int32_t(cx - r);
    m_box[1] = int32_t(cy - r);
    m_box[2] = int32_t(cx + r);
    m_box[3] = int32_t(cy + r);
    CountRef() = uint32_t(n) << 1;
    m_flags = static_cast<uint8_t>((m_flags & ~ELEM_FLAG_INLINE) | ELEM_FORM_CIRCLE | ELEM_FLAG_BBOX);
    return true;
}

uint32_t CGDSElement::CircleCountWord() const
{
    const CircleShape* c = CircleShapeOf((int64_t(m_box[2]) - m_box[0]) / 2, -1);
    return c ? uint32_t(c->n + 1) << 1 : 0;
}

void CGDSElement::DecodeCircle(int32_t* out) const
{
    const int64_t r = (int64_t(m_box[2]) - m_box[0]) / 2;
    const int64_t cx = m_box[0] + r, cy = m_box[1] + r;
    const int n = GetNumPoints();
    const CircleShape* c = n > 1 ? CircleShapeOf(r, n - 1) : nullptr;
    // (Only a circle's own box and count get here: the outline is always there.)
    const int m = c ? n - 1 : 0;
    for (int i = 0; i < m; ++i) {
        out[2 * i] = int32_t(cx + c->offsets[2 * size_t(i)]);
        out[2 * i + 1] = int32_t(cy + c->offsets[2 * size_t(i) + 1]);
    }
    for (int i = m; i < n; ++i) {   // the closing vertex
        out[2 * i] = int32_t(cx + r);
        out[2 * i + 1] = int32_t(cy);
    }
}

namespace {

// Decoding loops with the width fixed at compile time.
template <int W>
inline uint32_t Delta(const unsigned char* p)
{
    return DecodeDeltaImpl(p, W);
}

template <int W>
void DecodeManhattan(const unsigned char* p, const unsigned char* bits, int n, uint32_t x, uint32_t y, int32_t* out)
{
    for (int i = 1; i < n; ++i, p += W) {
        uint32_t d = Delta<W>(p);
        if (bits[i >> 3] & (0x80 >> (i & 7)))
            x += d;
        else
            y += d;
        out[2 * i] = int32_t(x);
        out[2 * i + 1] = int32_t(y);
    }
}

template <int W>
void DecodeDeltas(const unsigned char* p, int n, uint32_t x, uint32_t y, int32_t* out)
{
    for (int i = 1; i < n; ++i, p += 2 * W) {
        x += Delta<W>(p);
        y += Delta<W>(p + W);
        out[2 * i] = int32_t(x);
        out[2 * i + 1] = int32_t(y);
    }
}

} // namespace

bool CGDSElement::DecodeXY(int32_t* out) const
{
    if (!HasCoords())
        return false;
    if (m_flags & ELEM_FLAG_RECT) {
        if (m_flags & ELEM_FLAG_MANHATTAN)
            DecodeCircle(out);
        else
            DecodeRect(out);
        return true;
    }
    if (IsCompact() && GetKind() == ELEM_AREF) {
        DecodeLattice(out);
        return true;
    }
    if (IsPathBoxForm()) {
        PathBoxVertices(m_box, ShortPathWord(), GetRawBgnExtn(), GetRawEndExtn(), out);
        return true;
    }
    const int n = GetNumPoints();
    const int w = GetDeltaWidth();
    const unsigned char* p = Coords();
    if (w == 0) {
        for (int i = 0; i < 2 * n; ++i)
            out[i] = int32_t(Get32(p + 4 * size_t(i)));
        return true;
    }
    if (n == 0)
        return true;
    const uint32_t x = Get32(p), y = Get32(p + 4);
    out[0] = int32_t(x);
    out[1] = int32_t(y);
    p += 8;
    if (m_flags & ELEM_FLAG_MANHATTAN) {
        const unsigned char* bits = Coords() + GetCoordByteCount();
        switch (w) {
        case 1: DecodeManhattan<1>(p, bits, n, x, y, out); break;
        case 2: DecodeManhattan<2>(p, bits, n, x, y, out); break;
        case 3: DecodeManhattan<3>(p, bits, n, x, y, out); break;
        default: DecodeManhattan<4>(p, bits, n, x, y, out); break;
        }
    } else {
        switch (w) {
        case 1: DecodeDeltas<1>(p, n, x, y, out); break;
        case 2: DecodeDeltas<2>(p, n, x, y, out); break;
        case 3: DecodeDeltas<3>(p, n, x, y, out); break;
        default: DecodeDeltas<4>(p, n, x, y, out); break;
        }
    }
    return true;
}

const int32_t* CGDSElement::GetXY() const
{
    if (!HasCoords())
        return nullptr;
    size_t n = size_t(GetNumPoints());
    CoordScratch& s = t_scratch;
    if (s.decodeCap < n || !s.decode) {
        // Grows without copying: the old contents are of no use.
        std::free(s.decode);
        s.decodeCap = 0;
        s.decode = static_cast<int32_t*>(std::malloc(std::max<size_t>(n, 1) * 2 * sizeof(int32_t)));
        if (!s.decode)
            FatalOutOfMemory();
        s.decodeCap = std::max<size_t>(n, 1);
    }
    DecodeXY(s.decode);
    return s.decode;
}

void CGDSElement::CompressXY()
{
    if (IsReference() || (m_flags & (ELEM_FLAG_MANHATTAN | ELEM_FLAG_RECT)) || !HasCoords())
        return;
    const int n = GetNumPoints();
    if (n == 0)
        return;
    if (GetDeltaWidth() != 0) {
        wxLogError("The logic of code is not correct\n");
        return;
    }
    if (n == 1 && IsCompact() && GetKind() == ELEM_TEXT) {
        m_kind = uint8_t((m_kind & ~0x70) | (1 << 4));   // one vertex: the same 8 bytes, width 1
        return;
    }
    if (m_flags & (ELEM_FLAG_INLINE | ELEM_FLAG_EXT)) {
        // The new form is written where the old one is: compress a decoded copy.
        CompressPairs(GetXY(), n);
        return;
    }
    ElemXYSlot& slot = XY();
    unsigned char* raw = slot.ptr;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The raw form is the pairs themselves (the block is 8-byte aligned).
    const int32_t* pairs = reinterpret_cast<const int32_t*>(raw);
#else
    const int32_t* pairs = GetXY();
#endif
    slot.ptr = nullptr;
    CompressPairs(pairs, n);
    LayoutHeapFree(raw);
}

namespace {

// Encoding loops with the width fixed at compile time.
template <int W>
void EncodeManhattan(const int32_t* xy, int n, unsigned char* p, unsigned char* bits)
{
    for (int i = 1; i < n; ++i, p += W) {
        int64_t dx = Diff(xy[2 * i], xy[2 * i - 2]);
        if (dx != 0) {
            bits[i >> 3] |= uint8_t(0x80 >> (i & 7));
            EncodeDeltaImpl(p, dx, W);
        } else {
            EncodeDeltaImpl(p, Diff(xy[2 * i + 1], xy[2 * i - 1]), W);
        }
    }
}

template <int W>
void EncodeDeltas(const int32_t* xy, int n, unsigned char* p)
{
    for (int i = 1; i < n; ++i, p += 2 * W) {
        EncodeDeltaImpl(p, Diff(xy[2 * i], xy[2 * i - 2]), W);
        EncodeDeltaImpl(p + W, Diff(xy[2 * i + 1], xy[2 * i - 1]), W);
    }
}

} // namespace

// Replaces the (already released or detached) storage by the compressed form of the n
// pairs, in one exactly sized block of the layout heap.
namespace {

// The extreme deltas, whether every edge is axis-parallel and, with Steps, the smallest
// nonzero steps, in one pass.
template <bool Steps>
void ScanPairs(const int32_t* xy, int n, int64_t& lo, int64_t& hi, bool& manhattan, uint64_t& minX, uint64_t& minY)
{
    for (int i = 1; i < n; ++i) {
        int64_t dx = Diff(xy[2 * i], xy[2 * i - 2]), dy = Diff(xy[2 * i + 1], xy[2 * i - 1]);
        lo = std::min(lo, std::min(dx, dy));
        hi = std::max(hi, std::max(dx, dy));
        manhattan = manhattan && (dx == 0 || dy == 0);
        if (Steps) {
            const uint64_t ax = uint64_t(std::llabs(dx)), ay = uint64_t(std::llabs(dy));
            if (ax > 0 && ax < minX)
                minX = ax;
            if (ay > 0 && ay < minY)
                minY = ay;
        }
    }
}

} // namespace

void CGDSElement::CompressPairs(const int32_t* xy, int n, uint32_t* steps, bool boxForms)
{
    // The width follows from the extreme deltas; and whether every edge is axis-parallel.
    int64_t lo = 0, hi = 0;
    bool manhattan = true;
    uint64_t minX = UINT32_MAX, minY = UINT32_MAX;
    if (steps) {
        ScanPairs<true>(xy, n, lo, hi, manhattan, minX, minY);
        steps[0] = minX == UINT32_MAX ? 0 : uint32_t(minX);
        steps[1] = minY == UINT32_MAX ? 0 : uint32_t(minY);
    } else {
        ScanPairs<false>(xy, n, lo, hi, manhattan, minX, minY);
    }
    // (The polygon of a circle of radius 1 is Manhattan.)
    if (boxForms && ((manhattan && TryRectForm(xy, n)) || TryCircleForm(xy, n)))
        return;
    const int w = std::max(DeltaWidthOf(lo), DeltaWidthOf(hi));
    const size_t bitmapBytes = BitmapBytes(n);
    const size_t manBytes = 8 + size_t(n - 1) * size_t(w);
    const size_t xyBytes = 8 + 2 * size_t(n - 1) * size_t(w);
    const bool useManhattan = manhattan && bitmapBytes + manBytes < xyBytes;
    const size_t total = useManhattan ? manBytes + bitmapBytes : xyBytes;

    unsigned char* out = NewCoordBytes(total, false);
    Put32(out, uint32_t(xy[0]));
    Put32(out + 4, uint32_t(xy[1]));
    if (useManhattan) {
        unsigned char* bits = out + manBytes;
        std::memset(bits, 0, bitmapBytes);
        switch (w) {
        case 1: EncodeManhattan<1>(xy, n, out + 8, bits); break;
        case 2: EncodeManhattan<2>(xy, n, out + 8, bits); break;
        case 3: EncodeManhattan<3>(xy, n, out + 8, bits); break;
        default: EncodeManhattan<4>(xy, n, out + 8, bits); break;
        }
        bits[0] |= 0x80;   // the form bit: the bitmap is complete
        m_flags |= ELEM_FLAG_MANHATTAN;
    } else {
        switch (w) {
        case 1: EncodeDeltas<1>(xy, n, out + 8); break;
        case 2: EncodeDeltas<2>(xy, n, out + 8); break;
        case 3: EncodeDeltas<3>(xy, n, out + 8); break;
        default: EncodeDeltas<4>(xy, n, out + 8); break;
        }
        m_flags &= static_cast<uint8_t>(~ELEM_FLAG_MANHATTAN);
    }
    uint32_t& count = CountRef();
    count = (count & 0x1FFFFFFFu) | (uint32_t(w) << 29);
}

// Both moves keep the box with the vertices.
void CGDSElement::Move(int dx, int dy)
{
    const int n = GetNumPoints();
    if (!HasCoords() || n == 0)
        return;
    const int32_t* xy = GetXY();
    int32_t* pts = const_cast<int32_t*>(xy);   // this thread's decode array
    for (int i = 0; i < n; ++i) {
        // Clamped rather than wrapped at the ends of the coordinate range.
        pts[2 * i] = int32_t(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, int64_t(pts[2 * i]) + dx)));
        pts[2 * i + 1] = int32_t(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, int64_t(pts[2 * i + 1]) + dy)));
    }
    SetAllXY(pts, n);
    CompressXY();   // whatever the compression switch says
    RecalcBBox();
}

void CGDSElement::MoveVertex(int i, int32_t x, int32_t y)
{
    const int n = GetNumPoints();
    if (!HasCoords() || i < 0 || i >= n)
        return;
    int32_t* pts = const_cast<int32_t*>(GetXY());
    pts[2 * i] = x;
    pts[2 * i + 1] = y;
    SetAllXY(pts, n);
    CompressXY();
    RecalcBBox();
}
