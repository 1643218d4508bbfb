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

#include "database/gdselement.h"

#include "database/dbutils.h"
#include "database/elementowner.h"
#include "database/layoutheap.h"
#include "formats/gdserror.h"

#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> g_compress{true};

// Per-thread scratch: a drawing thread and the user-interface thread never share it.
struct CoordScratch {
    int32_t* decode = nullptr;
    size_t decodeCap = 0;   // in pairs
    unsigned char* comp = nullptr;
    size_t compCap = 0;
    ~CoordScratch()
    {
        std::free(decode);
        std::free(comp);
    }
};
thread_local CoordScratch t_scratch;

inline void Put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t Get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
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
}

void FreeCoordScratch()
{
    FreeDecodeArray();
    std::free(t_scratch.comp);
    t_scratch.comp = nullptr;
    t_scratch.compCap = 0;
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

void CGDSElement::EncodeDelta(unsigned char* out, int64_t d, int width)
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

uint32_t CGDSElement::DecodeDelta(const unsigned char* in, int width)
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

// ---------------------------------------------------------------- storage

size_t CGDSElement::GetCoordByteCount() const
{
    if (!m_coords)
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
    if (!m_coords || !(m_flags & ELEM_FLAG_MANHATTAN))
        return nullptr;
    return m_coords + GetCoordByteCount();
}

void CGDSElement::SetNumPoints(int n)
{
    CheckCount(n);
    // The stored bytes must never describe fewer vertices than the count says: keep them
    // only when raw and at least as many.
    if (m_coords && (GetDeltaWidth() != 0 || n > GetNumPoints())) {
        LayoutHeapFree(m_coords);
        m_coords = nullptr;
        m_flags &= static_cast<uint8_t>(~ELEM_FLAG_MANHATTAN);
    }
    m_count = uint32_t(n) << 1;
}

void CGDSElement::AllocXY(int n)
{
    CheckCount(n);
    LayoutHeapFree(m_coords);
    m_coords = nullptr;
    m_flags &= static_cast<uint8_t>(~ELEM_FLAG_MANHATTAN);
    m_count = uint32_t(n) << 1;
    if (n == 0)
        return;
    m_coords = static_cast<unsigned char*>(LayoutHeapCalloc(size_t(n), 8));
    if (!m_coords)
        FatalOutOfMemory();
}

void CGDSElement::SetXY(int i, int32_t x, int32_t y)
{
    // Only raw storage can be written vertex by vertex, and only inside its vertices.
    if (!m_coords || GetDeltaWidth() != 0 || i < 0 || i >= GetNumPoints())
        return;
    unsigned char* p = m_coords + size_t(i) * 8;
    Put32(p, uint32_t(x));
    Put32(p + 4, uint32_t(y));
    if (i >= 1 && m_owner)
        NoteSteps(reinterpret_cast<const int32_t*>(p - 8), 2);
}

// Lowers the library's smallest steps by the steps between the n raw vertices at xy.
void CGDSElement::NoteSteps(const int32_t* raw, int n)
{
    CGDSLib* lib = GetLibrary();
    if (!lib || n < 2)
        return;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(raw);
    uint32_t minX = UINT32_MAX, minY = UINT32_MAX;
    int32_t px = int32_t(Get32(b)), py = int32_t(Get32(b + 4));
    for (int i = 1; i < n; ++i) {
        int32_t x = int32_t(Get32(b + 8 * size_t(i))), y = int32_t(Get32(b + 8 * size_t(i) + 4));
        int64_t dx = std::llabs(Diff(x, px)), dy = std::llabs(Diff(y, py));
        if (dx > 0 && uint64_t(dx) < minX)
            minX = uint32_t(std::min<int64_t>(dx, UINT32_MAX - 1));
        if (dy > 0 && uint64_t(dy) < minY)
            minY = uint32_t(std::min<int64_t>(dy, UINT32_MAX - 1));
        px = x;
        py = y;
    }
    ElementLibraryNoteSteps(lib, minX == UINT32_MAX ? 0 : minX, minY == UINT32_MAX ? 0 : minY);
}

void CGDSElement::SetAllXY(const int32_t* pairs, int n)
{
    AllocXY(n);
    if (!pairs || n == 0)
        return;
    for (int i = 0; i < n; ++i) {
        Put32(m_coords + 8 * size_t(i), uint32_t(pairs[2 * i]));
        Put32(m_coords + 8 * size_t(i) + 4, uint32_t(pairs[2 * i + 1]));
    }
    if (m_owner)
        NoteSteps(reinterpret_cast<const int32_t*>(m_coords), n);
}

void CGDSElement::TrimNumPoints(int n)
{
    if (n >= 0 && GetDeltaWidth() == 0 && uint32_t(n) * 2 < m_count)
        m_count = uint32_t(n) << 1;
}

bool CGDSElement::GetFirstXY(int32_t& x, int32_t& y) const
{
    if (!m_coords)
        return false;
    x = int32_t(Get32(m_coords));
    y = int32_t(Get32(m_coords + 4));
    return true;
}

bool CGDSElement::DecodeXY(int32_t* out) const
{
    if (!m_coords)
        return false;
    const int n = GetNumPoints();
    const int w = GetDeltaWidth();
    const unsigned char* p = m_coords;
    if (w == 0) {
        for (int i = 0; i < 2 * n; ++i)
            out[i] = int32_t(Get32(p + 4 * size_t(i)));
        return true;
    }
    if (n == 0)
        return true;
    uint32_t x = Get32(p), y = Get32(p + 4);
    out[0] = int32_t(x);
    out[1] = int32_t(y);
    p += 8;
    if (m_flags & ELEM_FLAG_MANHATTAN) {
        const unsigned char* bits = m_coords + GetCoordByteCount();
        for (int i = 1; i < n; ++i, p += w) {
            uint32_t d = DecodeDelta(p, w);
            if (bits[i >> 3] & (0x80 >> (i & 7)))
                x += d;
            else
                y += d;
            out[2 * i] = int32_t(x);
            out[2 * i + 1] = int32_t(y);
        }
    } else {
        for (int i = 1; i < n; ++i, p += 2 * w) {
            x += DecodeDelta(p, w);
            y += DecodeDelta(p + w, w);
            out[2 * i] = int32_t(x);
            out[2 * i + 1] = int32_t(y);
        }
    }
    return true;
}

const int32_t* CGDSElement::GetXY() const
{
    if (!m_coords)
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
    if (IsReference() || (m_flags & ELEM_FLAG_MANHATTAN) || !m_coords)
        return;
    const int n = GetNumPoints();
    if (n == 0)
        return;
    if (GetDeltaWidth() != 0) {
        wxLogError("The logic of code is not correct\n");
        return;
    }
    const unsigned char* raw = m_coords;
    auto X = [raw](int i) { return int32_t(Get32(raw + 8 * size_t(i))); };
    auto Y = [raw](int i) { return int32_t(Get32(raw + 8 * size_t(i) + 4)); };

    // Widths and whether every edge is axis-parallel.
    int w = 1;
    bool manhattan = true;
    for (int i = 1; i < n; ++i) {
        int64_t dx = Diff(X(i), X(i - 1)), dy = Diff(Y(i), Y(i - 1));
        if (dx == 0) {
            w = std::max(w, DeltaWidthOf(dy));
        } else if (dy == 0) {
            w = std::max(w, DeltaWidthOf(dx));
        } else {
            w = std::max(w, std::max(DeltaWidthOf(dx), DeltaWidthOf(dy)));
            manhattan = false;
        }
    }
    const size_t bitmapBytes = BitmapBytes(n);
    const size_t manBytes = 8 + size_t(n - 1) * size_t(w);
    const size_t xyBytes = 8 + 2 * size_t(n - 1) * size_t(w);
    const bool useManhattan = manhattan && bitmapBytes + manBytes < xyBytes;
    const size_t total = useManhattan ? manBytes + bitmapBytes : xyBytes;

    CoordScratch& s = t_scratch;
    if (s.compCap < total) {
        std::free(s.comp);
        s.compCap = 0;
        s.comp = static_cast<unsigned char*>(std::calloc(total, 1));
        if (!s.comp)
            FatalOutOfMemory();
        s.compCap = total;
    }
    unsigned char* out = s.comp;
    std::memcpy(out, raw, 8);
    unsigned char* p = out + 8;
    if (useManhattan) {
        unsigned char* bits = out + manBytes;
        std::memset(bits, 0, bitmapBytes);
        for (int i = 1; i < n; ++i, p += w) {
            int64_t dx = Diff(X(i), X(i - 1));
            if (dx != 0) {
                bits[i >> 3] |= uint8_t(0x80 >> (i & 7));
                EncodeDelta(p, dx, w);
            } else {
                EncodeDelta(p, Diff(Y(i), Y(i - 1)), w);
            }
        }
        bits[0] |= 0x80;   // the form bit: the bitmap is complete
    } else {
        for (int i = 1; i < n; ++i, p += 2 * w) {
            EncodeDelta(p, Diff(X(i), X(i - 1)), w);
            EncodeDelta(p + w, Diff(Y(i), Y(i - 1)), w);
        }
    }

    unsigned char* block = static_cast<unsigned char*>(LayoutHeapAlloc(total));
    if (!block)
        FatalOutOfMemory();
    std::memcpy(block, out, total);
    LayoutHeapFree(m_coords);
    m_coords = block;
    m_count = (m_count & 0x1FFFFFFFu) | (uint32_t(w) << 29);
    if (useManhattan)
        m_flags |= ELEM_FLAG_MANHATTAN;
    else
        m_flags &= static_cast<uint8_t>(~ELEM_FLAG_MANHATTAN);
}

void CGDSElement::Move(int dx, int dy)
{
    const int n = GetNumPoints();
    if (!m_coords || n == 0)
        return;
    const int32_t* xy = GetXY();
    int32_t* pts = const_cast<int32_t*>(xy);   // this thread's decode array
    for (int i = 0; i < n; ++i) {
        // Clamped rather than wrapped at the ends of the coordinate range.
        pts[2 * i] = int32_t(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, int64_t(pts[2 * i]) + dx)));
        pts[2 * i + 1] = int32_t(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, int64_t(pts[2 * i + 1]) + dy)));
    }
    SetAllXY(pts, n);
    CompressXY();
}

void CGDSElement::MoveVertex(int i, int32_t x, int32_t y)
{
    const int n = GetNumPoints();
    if (!m_coords || i < 0 || i >= n)
        return;
    int32_t* pts = const_cast<int32_t*>(GetXY());
    pts[2 * i] = x;
    pts[2 * i + 1] = y;
    SetAllXY(pts, n);
    CompressXY();
}
