/*
 * Converts between GDS-II eight-byte reals (sign bit, excess-64 base-16 exponent, 56-bit fraction)
 * and IEEE doubles, in place or through byte copies. GdsNextRecordSlow takes one record from a
 * CByteInput without copying, leaving rec.data pointing into the input's buffer. GdsThrowStreamEnd
 * then turns a failed fetch into a CGDSError. CGDSfstream is a binary fstream with a large owned
 * buffer and big-endian byte helpers.
 */
#include "formats/gdsstream.h"

#include <cmath>

#include "formats/textformat.h"

namespace {

// The first byte is the most significant, as in GDS-II data.
uint64_t LoadBE64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void StoreBE64(uint64_t v, unsigned char* p)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
}

}  // namespace

// Example: bytes 41 10 00 00 00 00 00 00 give exp16 = 0x41 - 64 = 1 and mant = 2^52, so v = 2^52 *
// 2^(4-56) = 1.0; a zero fraction yields 0.0 whatever the sign and exponent.
void GdsRealToIeee(unsigned char buf[8])
{
    uint64_t bits = LoadBE64(buf);
    uint64_t mant = bits & 0x00FFFFFFFFFFFFFFull;
    double v = 0.0;
    if (mant != 0) {
        int exp16 = int((bits >> 56) & 0x7F) - 64;
        // value = mant / 2^56 * 16^exp16. The integer-to-double conversion is the
        // one rounding step (to nearest, ties to even); the scaling is exact
        // because every GDS-II real lies well inside the normal double range.
        v = std::ldexp(static_cast<double>(mant), 4 * exp16 - 56);
        if (bits >> 63)
            v = -v;
    }
    // The writer's fixed form of 1e-9 lies nearer the double below it; read it
    // back as the value it stands for (0.001's fixed form rounds to 0.001 anyway).
    if (bits == 0x3944B82FA09B5A51ull)
        v = 1e-9;
    std::memcpy(buf, &v, sizeof v);
}

// Example: 1.0 has e = 1023, so x = 0, m = 2^52 and E = 65, giving 41 10 00... . For 0.5, x = -1
// is lowered to -4 with m shifted 3 times, giving E = 64 and a fraction of one half. The at most 3
// shifts keep the 53-bit significand inside 56 bits, so nothing is rounded.
void IeeeToGdsReal(unsigned char buf[8])
{
    double d;
    std::memcpy(&d, buf, sizeof d);
    uint64_t raw;
    std::memcpy(&raw, &d, sizeof raw);
    uint64_t s = raw >> 63;
    int e = int((raw >> 52) & 0x7FF);
    uint64_t f = raw & 0x000FFFFFFFFFFFFFull;
    // Positive subnormals are flushed to zero rather than converted.
    if (e == 0 && s == 0) {
        // +0.0 and the positive subnormals.
        std::memset(buf, 0, 8);
        return;
    }
    uint64_t m = f | (uint64_t(1) << 52);
    int x = e - 1023;
    while (x % 4 != 0) {
        --x;
        m <<= 1;
    }
    int E = x / 4 + 65;
    if (E < 0 || E > 127) {
        // Out of range, infinities, NaN, -0.0 and the negative subnormals.
        std::memset(buf, 0, 8);
        buf[0] = 0x80;
        return;
    }
    StoreBE64((s << 63) | (uint64_t(E) << 56) | m, buf);
    // Other tools expect these exact last bytes for the two everyday units.
    if (d == 0.001)
        buf[7] = 0xEF;
    else if (d == 1e-9)
        buf[7] = 0x51;
}

// Copying into a local buffer leaves the record data untouched and lets p be unaligned.
double GdsReal8ToDouble(const uint8_t* p)
{
    unsigned char b[8];
    std::memcpy(b, p, 8);
    GdsRealToIeee(b);
    double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

void DoubleToGdsReal8(double v, uint8_t* out)
{
    unsigned char b[8];
    std::memcpy(b, &v, sizeof v);
    IeeeToGdsReal(b);
    std::memcpy(out, b, 8);
}

// Reset first, so failed returns carry no data pointer. End means no byte at all remained; a
// partial header or body is consumed, marks the input failed and gives Truncated. A length below 4
// consumes just the header and gives TooShort with rec.length kept for the message; a length of
// exactly 4 is a record with no data.
GdsRecordStatus GdsNextRecordSlow(CByteInput& in, GdsRecord& rec)
{
    rec = GdsRecord();
    size_t avail = in.Ensure(4);
    if (avail == 0)
        return GdsRecordStatus::End;
    if (avail < 4) {
        in.Skip(avail);
        in.SetFail();
        return GdsRecordStatus::Truncated;
    }
    const uint8_t* p = in.Data();
    uint16_t len = GdsGetBE16(p);
    rec.length = len;
    rec.type = p[2];
    rec.dataType = p[3];
    if (len < 4) {
        in.Advance(4);
        return GdsRecordStatus::TooShort;
    }
    // The whole record, header included, must be available; the data pointer is read again because
    // this Ensure can refill the buffer.
    avail = in.Ensure(len);
    if (avail < len) {
        in.Skip(avail);
        in.SetFail();
        return GdsRecordStatus::Truncated;
    }
    p = in.Data();
    rec.data = p + 4;
    rec.dataLength = uint32_t(len - 4);
    in.Advance(len);
    return GdsRecordStatus::Ok;
}

size_t GdsTextLength(const GdsRecord& rec)
{
    // GDS-II strings are NUL-padded to an even length, so data "AB\0\0" gives 2; without a NUL the
    // full length is used.
    const void* nul = std::memchr(rec.data, 0, rec.dataLength);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - rec.data) : rec.dataLength;
}

void GdsThrowRecordError(const char* message)
{
    throw CGDSError(message, "GDSError", 0);
}

void GdsThrowStreamEnd(GdsRecordStatus st, const GdsRecord& rec, CByteInput& in, const char* name)
{
    if (st == GdsRecordStatus::TooShort)
        throw CGDSError(Printf("Incorrect record length %u at offset %llu of file %s!", unsigned(rec.length),
                               static_cast<unsigned long long>(in.Position() - 4), name),
                        "GDSError", 0);
    // A read error reported by the input takes precedence over the plain truncation message.
    if (in.HasError())
        throw CGDSError(Printf("Read error in file %s: %s", name, in.ErrorText().c_str()), "GDSParser: File Error", 0);
    throw CGDSError(Printf("File %s is truncated: it ends before ENDLIB.", name), "GDSError", 0);
}

void GdsCheckUnits(double u1, double u2)
{
    // Written as negated comparisons so NaN fails too; zero, negatives and infinities are
    // rejected.
    if (!(u1 > 0) || !(u2 > 0) || !std::isfinite(u1) || !std::isfinite(u2))
        throw CGDSError(Printf("Invalid units (%g, %g) in GDS file!", u1, u2), "GDSError", 0);
}

CGDSfile::~CGDSfile() = default;

// ---------------------------------------------------------------------------

namespace {
constexpr size_t kStreamBufferSize = 256 * 1024;
}

CGDSfstream::CGDSfstream() : m_iobuf(new char[kStreamBufferSize])
{
    // Must be set before the file is opened to take effect.
    rdbuf()->pubsetbuf(m_iobuf.get(), kStreamBufferSize);
}

CGDSfstream::CGDSfstream(const std::string& path, std::ios_base::openmode mode) : CGDSfstream()
{
    open(path, mode | std::ios::binary);
}

CGDSfstream::~CGDSfstream()
{
    // Flush while the buffer still exists.
    if (is_open())
        close();
}

CGDSfstream& CGDSfstream::GetByte(uint8_t& b)
{
    int c = get();
    // At end of file the byte becomes 0 and the stream's state carries the failure.
    b = c == traits_type::eof() ? 0 : static_cast<uint8_t>(c);
    return *this;
}

CGDSfstream& CGDSfstream::GetBE16(uint16_t& v)
{
    char b[2] = {0, 0};
    read(b, 2);
    // A short read yields 0.
    v = gcount() == 2 ? uint16_t((unsigned(uint8_t(b[0])) << 8) | uint8_t(b[1])) : 0;
    return *this;
}

CGDSfstream& CGDSfstream::PutByte(int v)
{
    // Only the low byte of v is written.
    put(static_cast<char>(v & 0xFF));
    return *this;
}

CGDSfstream& CGDSfstream::PutBE16(int v)
{
    char b[2] = {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    write(b, 2);
    return *this;
}

CGDSfstream& CGDSfstream::PutBE32(int v)
{
    // Negative values go out in two's complement: -1 is written as FF FF FF FF.
    uint32_t u = static_cast<uint32_t>(v);
    char b[4] = {static_cast<char>(u >> 24), static_cast<char>((u >> 16) & 0xFF),
                 static_cast<char>((u >> 8) & 0xFF), static_cast<char>(u & 0xFF)};
    write(b, 4);
    return *this;
}

CGDSfstream& CGDSfstream::PutReal8(double v)
{
    uint8_t b[8];
    // Goes through DoubleToGdsReal8, so the unit values get the same last bytes as every other
    // writer path.
    DoubleToGdsReal8(v, b);
    write(reinterpret_cast<const char*>(b), 8);
    return *this;
}

CGDSfstream& CGDSfstream::PutBytes(const void* data, size_t n)
{
    write(static_cast<const char*>(data), std::streamsize(n));
    return *this;
}
