/*
 * Implements the OASIS primitive decoders over a CByteInput: unsigned integers with a 64-bit
 * overflow check, the eight real-number types, the 1-, 2-, 3- and g-delta forms, and the three
 * string kinds. Every byte comes through OASReadByte or the input's own buffer, so running out of
 * data or a read error always ends in a COASError from OASThrowEnd. That error carries the input's
 * error text when it has one. The delta readers only split the packed integer; OASDirectionDelta
 * and OASDecodeGDelta then turn the pieces into x and y displacements.
 */
#include "formats/oasstream.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kReadCaption = "OAS Read Error";

[[noreturn]] void ThrowOverflow()
{
    throw COASError("Integer overflow: more than 64 bits", kReadCaption);
}

// Little-endian bytes of an IEEE value.
uint64_t ReadLE(CByteInput& in, int n)
{
    // Byte i fills bits 8i to 8i+7, so the bytes 01 02 give 0x0201.
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(OASReadByte(in)) << (8 * i);
    return v;
}

enum class StringKind { A, N, B };

void ReadString(CByteInput& in, std::string& out, StringKind kind)
{
    out.clear();
    uint64_t len = OASReadUnsigned(in);
    // An empty a- or b-string is valid and leaves out empty; only an empty n-string throws.
    if (len == 0) {
        if (kind == StringKind::N)
            throw COASError("zero length n-string!", "OASParser::ParseNString File Error");
        return;
    }
    // Never allocate for more bytes than the file still holds; where the size
    // left is unknown (gzip) the string grows only with the data delivered.
    int64_t left = in.RemainingHint();
    // A length larger than the bytes known to remain fails before anything is reserved, so a
    // claimed length of 2^40 in a one-megabyte file throws at once.
    if (left >= 0 && len > uint64_t(left))
        OASThrowEnd(in);
    if (left >= 0)
        out.reserve(size_t(len));
    uint64_t need = len;
    while (need > 0) {
        // The string is copied in chunks of whatever is buffered, checking each byte first for a-
        // and n-strings: a-strings accept 0x20 (space), n-strings start at 0x21, and both end at
        // 0x7E.
        size_t avail = in.Ensure(1);
        if (avail == 0)
            OASThrowEnd(in);
        size_t take = avail < need ? avail : size_t(need);
        const uint8_t* p = in.Data();
        if (kind != StringKind::B) {
            const unsigned lo = kind == StringKind::A ? 0x20 : 0x21;
            for (size_t i = 0; i < take; ++i) {
                if (p[i] < lo || p[i] > 0x7E) {
                    char msg[96];
                    std::snprintf(msg, sizeof msg, "non-printable character %02d(dec) in the %s-ASCII string!",
                                  int(p[i]), kind == StringKind::A ? "a" : "n");
                    // On a bad character the input is moved just past it and the partial string is
                    // cleared before the throw.
                    in.Advance(i + 1);
                    out.clear();
                    throw COASError(msg, kind == StringKind::A ? "OASParser::ParseAString File Error"
                                                               : "OASParser::ParseNString File Error");
                }
            }
        }
        out.append(reinterpret_cast<const char*>(p), take);
        in.Advance(take);
        need -= take;
    }
}

}  // namespace

void OASThrowEnd(const CByteInput& in)
{
    if (in.HasError())
        throw COASError("File read error: " + in.ErrorText(), kReadCaption);
    throw COASError("Unexpected end of file", kReadCaption);
}

uint64_t OASReadUnsignedSlow(CByteInput& in)
{
    // The value comes in groups of seven bits, lowest first, with bit 7 set on every byte but the
    // last: the bytes 0x96 0x01 give 0x16 + (1 << 7) = 150.
    uint64_t v = 0;
    unsigned shift = 0;
    for (;;) {
        uint8_t b = OASReadByte(in);
        uint64_t g = b & 0x7F;
        if (g != 0) {
            // Zero groups past bit 63 are harmless padding; set bits are not.
            if (shift >= 64 || (shift > 57 && (g >> (64 - shift)) != 0))
                ThrowOverflow();
            v |= g << shift;
        }
        if (!(b & 0x80))
            return v;
        // The shift stops growing past 64, so a long run of zero continuation groups never wraps
        // it.
        if (shift < 64)
            shift += 7;
    }
}


double OASReadRealOfType(CByteInput& in, uint64_t type)
{
    switch (type) {
    case 0:
        return double(OASReadUnsigned(in));
    case 1:
        return -double(OASReadUnsigned(in));
    case 2:
    case 3: {
        uint64_t d = OASReadUnsigned(in);
        // Types 2 and 3 are 1/d; d = 0 throws rather than yielding infinity.
        if (d == 0)
            throw COASError("Division by zero in real number of type " + std::to_string(type), "OasError");
        double v = 1.0 / double(d);
        return type == 3 ? -v : v;
    }
    case 4:
    case 5: {
        uint64_t n = OASReadUnsigned(in);
        uint64_t d = OASReadUnsigned(in);
        if (d == 0)
            throw COASError("Division by zero in real number of type " + std::to_string(type), "OasError");
        // Types 4 and 5 are n/d: n = 3 and d = 4 give 0.75, or -0.75 for type 5.
        double v = double(n) / double(d);
        return type == 5 ? -v : v;
    }
    case 6: {
        // Types 6 and 7 copy the little-endian bits into a float or double with memcpy, which
        // reinterprets them without breaking aliasing rules.
        uint32_t bits = uint32_t(ReadLE(in, 4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    case 7: {
        uint64_t bits = ReadLE(in, 8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    default:
        throw COASError("Unexpected real number type " + std::to_string(type), "OasError");
    }
}

double OASReadReal(CByteInput& in)
{
    uint64_t type = OASReadUnsigned(in);
    return OASReadRealOfType(in, type);
}

void OASRead1Delta(CByteInput& in, int64_t& magnitude, uint8_t& negative)
{
    uint64_t u = OASReadUnsigned(in);
    // Bit 0 is the sign and the rest the magnitude: u = 11 gives magnitude 5, negative.
    negative = uint8_t(u & 1);
    magnitude = int64_t(u >> 1);
}

void OASRead2Delta(CByteInput& in, int64_t& magnitude, uint8_t& direction)
{
    uint64_t u = OASReadUnsigned(in);
    // The low two bits are the direction (0 to 3): u = 13 gives direction 1 and magnitude 3.
    direction = uint8_t(u & 3);
    magnitude = int64_t(u >> 2);
}

void OASRead3Delta(CByteInput& in, int64_t& magnitude, uint8_t& direction)
{
    uint64_t u = OASReadUnsigned(in);
    // The low three bits are an octangular direction 0 to 7, and the magnitude is above them.
    direction = uint8_t(u & 7);
    magnitude = int64_t(u >> 3);
}

void OASReadGDelta(CByteInput& in, OASGDelta& g)
{
    uint64_t u = OASReadUnsigned(in);
    // Bit 0 picks the form. Form 0 holds the direction in bits 1 to 3 and the magnitude above bit
    // 3 in one integer. Form 1 holds the x sign in bit 1 with |x| above it, then reads a second
    // integer whose bit 0, moved to bit 1 of g.bits, is the y sign, with |y| above it.
    if ((u & 1) == 0) {
        g.form = 0;
        g.bits = uint8_t((u >> 1) & 7);
        g.first = int64_t(u >> 4);
        g.second = 0;
    } else {
        g.form = 1;
        g.bits = uint8_t((u >> 1) & 1);
        g.first = int64_t(u >> 2);
        uint64_t v = OASReadUnsigned(in);
        g.bits |= uint8_t((v & 1) << 1);
        g.second = int64_t(v >> 1);
    }
}

void OASDirectionDelta(unsigned direction, int64_t m, int64_t& dx, int64_t& dy)
{
    static const int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
    static const int kDy[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    // Masking keeps any code inside the eight-entry tables; for example direction 6 with m = 5
    // gives dx = -5 and dy = -5.
    direction &= 7;
    dx = kDx[direction] * m;
    dy = kDy[direction] * m;
}

void OASDecodeGDelta(const OASGDelta& g, int64_t& dx, int64_t& dy)
{
    if (g.form == 0) {
        OASDirectionDelta(g.bits, g.first, dx, dy);
    } else {
        dx = (g.bits & 1) ? -g.first : g.first;
        dy = (g.bits & 2) ? -g.second : g.second;
    }
}

void OASReadAString(CByteInput& in, std::string& out)
{
    ReadString(in, out, StringKind::A);
}

void OASReadNString(CByteInput& in, std::string& out)
{
    ReadString(in, out, StringKind::N);
}

void OASReadBString(CByteInput& in, std::string& out)
{
    ReadString(in, out, StringKind::B);
}

COASfstream::~COASfstream() = default;
COASMemStream::~COASMemStream() = default;
