#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byteinput.h"

// The error type of the OASIS side: thrown by value, caught by copy.
class COASError {
public:
    COASError(std::string message, std::string caption = "OasError", int code = 0)
        : m_message(std::move(message)), m_caption(std::move(caption)), m_code(code) {}
    COASError(const COASError&) = default;
    COASError& operator=(const COASError&) = default;
    virtual ~COASError() = default;

    const std::string& GetMessage() const { return m_message; }
    const std::string& GetCaption() const { return m_caption; }
    int GetCode() const { return m_code; }

private:
    std::string m_message;
    std::string m_caption;
    int m_code;
};

// One decoded g-delta.
struct OASGDelta {
    uint8_t form = 0;    // 0: octangular direction and magnitude; 1: separate x and y
    uint8_t bits = 0;    // form 0: direction 0-7; form 1: bit 0 x negative, bit 1 y negative
    int64_t first = 0;   // form 0: magnitude; form 1: |x|
    int64_t second = 0;  // form 1: |y|
};

// Primitive decoders over any byte input (plain file, gzip, inflated block).
// Integers are decoded into 64 bits; a value that does not fit is an error.
// Every failure throws COASError.
[[noreturn]] void OASThrowEnd(const CByteInput& in);

inline uint8_t OASReadByte(CByteInput& in)
{
    uint8_t b;
    if (!in.NextByte(b))
        OASThrowEnd(in);
    return b;
}

// Byte-by-byte decoding with the overflow checks; any length, any buffer state.
uint64_t OASReadUnsignedSlow(CByteInput& in);

// Most integers are short and already buffered: up to 9 bytes (63 bits) cannot
// overflow, so they are decoded straight from the buffer; the rest take the slow path.
inline uint64_t OASReadUnsigned(CByteInput& in)
{
    const uint8_t* p = in.Data();
    size_t n = in.Buffered();
    if (n > 9)
        n = 9;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        v |= uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            in.Advance(i + 1);
            return v;
        }
    }
    return OASReadUnsignedSlow(in);
}

// Sign in bit 0, magnitude above it.
inline int64_t OASReadSigned(CByteInput& in)
{
    uint64_t u = OASReadUnsigned(in);
    int64_t m = int64_t(u >> 1);
    return (u & 1) ? -m : m;
}
// Real: the type (unsigned-integer), then the value of that type.
double OASReadReal(CByteInput& in);
// Types 0-7: positive/negative whole, reciprocal and ratio, IEEE float32 and
// float64 (little-endian).
double OASReadRealOfType(CByteInput& in, uint64_t type);
// Magnitudes are never negative and at most 2^63 - 1, so negating them is safe.
void OASRead1Delta(CByteInput& in, int64_t& magnitude, uint8_t& negative);
void OASRead2Delta(CByteInput& in, int64_t& magnitude, uint8_t& direction);
void OASRead3Delta(CByteInput& in, int64_t& magnitude, uint8_t& direction);
void OASReadGDelta(CByteInput& in, OASGDelta& g);
// Displacement of an octangular direction code 0-7 (east, north, west, south,
// northeast, northwest, southwest, southeast) for magnitude m.
void OASDirectionDelta(unsigned direction, int64_t m, int64_t& dx, int64_t& dy);
void OASDecodeGDelta(const OASGDelta& g, int64_t& dx, int64_t& dy);

// Strings: an unsigned-integer length, then the bytes. a-strings take 0x20-0x7E,
// n-strings 0x21-0x7E and must not be empty, b-strings any byte.
void OASReadAString(CByteInput& in, std::string& out);
void OASReadNString(CByteInput& in, std::string& out);
void OASReadBString(CByteInput& in, std::string& out);

// The decoders as members of a byte source.
template <class Base>
class TOasInput : public Base {
public:
    using Base::Base;

    TOasInput& GetByte(uint8_t& b)
    {
        b = OASReadByte(*this);
        return *this;
    }
    TOasInput& ReadUnsigned(uint64_t& v)
    {
        v = OASReadUnsigned(*this);
        return *this;
    }
    TOasInput& ReadSigned(int64_t& v)
    {
        v = OASReadSigned(*this);
        return *this;
    }
    void ReadReal(double& v) { v = OASReadReal(*this); }
    void ReadRealOfType(uint64_t type, double& v) { v = OASReadRealOfType(*this, type); }
    void Read1Delta(int64_t& magnitude, uint8_t& negative) { OASRead1Delta(*this, magnitude, negative); }
    void Read2Delta(int64_t& magnitude, uint8_t& direction) { OASRead2Delta(*this, magnitude, direction); }
    void Read3Delta(int64_t& magnitude, uint8_t& direction) { OASRead3Delta(*this, magnitude, direction); }
    void ReadGDelta(OASGDelta& g) { OASReadGDelta(*this, g); }
    void ReadAString(std::string& s) { OASReadAString(*this, s); }
    void ReadNString(std::string& s) { OASReadNString(*this, s); }
    void ReadBString(std::string& s) { OASReadBString(*this, s); }
    // Bytes consumed since the source was opened: the progress of a plain file.
    uint64_t GetByteCount() const { return this->Position(); }
};

// Plain OASIS file.
class COASfstream : public TOasInput<CFileInput> {
public:
    COASfstream() = default;
    ~COASfstream() override;
};

// OASIS bytes in memory, such as the inflated contents of a CBLOCK.
class COASMemStream : public TOasInput<CMemoryInput> {
public:
    using TOasInput<CMemoryInput>::TOasInput;
    ~COASMemStream() override;
};
