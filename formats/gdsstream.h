#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "database/gdserror.h"
#include "database/gdsrecords.h"
#include "formats/byteinput.h"

// GDS-II eight-byte real <-> IEEE double, in place on an eight-byte buffer.
// GdsRealToIeee rounds to nearest (ties to even) where the 56-bit mantissa does
// not fit a double; the result is the double in the machine's byte order. The
// writer's fixed bytes for 1e-9 read back as 1e-9.
void GdsRealToIeee(unsigned char buf[8]);
// Exact. Magnitudes a GDS-II real cannot hold, infinities and NaN give the
// overflow form 80 00 00 00 00 00 00 00.
void IeeeToGdsReal(unsigned char buf[8]);

double GdsReal8ToDouble(const uint8_t* p);
void DoubleToGdsReal8(double v, uint8_t* out);

inline uint16_t GdsGetBE16(const uint8_t* p)
{
    return uint16_t((unsigned(p[0]) << 8) | p[1]);
}
inline uint32_t GdsGetBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// One record as it sits in the input buffer. data points at the data bytes
// (after the 4-byte header) and stays valid until the next read of the input.
struct GdsRecord {
    uint16_t length = 0;  // whole record, header included
    uint8_t type = 0;
    uint8_t dataType = 0;
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
};

enum class GdsRecordStatus {
    Ok,
    End,        // no byte left: the data ended cleanly between records
    Truncated,  // the data ends inside a record header or its data
    TooShort,   // record length below 4 (header consumed)
};

GdsRecordStatus GdsNextRecordSlow(CByteInput& in, GdsRecord& rec);

// Record checks shared by the reader and the scanner.
// Bytes of a name or string record up to the first NUL (the padding).
size_t GdsTextLength(const GdsRecord& rec);
// Throws CGDSError(message) unless the record's data divided into values of `valueSize`
// bytes gives `expected` values.
[[noreturn]] void GdsThrowRecordError(const char* message);
inline void GdsCheckCount(const GdsRecord& rec, unsigned valueSize, unsigned expected, const char* message)
{
    if (rec.dataLength / valueSize != expected)
        GdsThrowRecordError(message);
}
// Throws the error of a record fetch that gave no record: a record length below 4, a
// read error, or the end of the data before ENDLIB. `name` names the file.
[[noreturn]] void GdsThrowStreamEnd(GdsRecordStatus st, const GdsRecord& rec, CByteInput& in, const char* name);
// Throws unless both UNITS values are finite and positive: every size on screen is a
// multiple of the unit.
void GdsCheckUnits(double userUnitsPerDbUnit, double metersPerDbUnit);

// Fetches the next whole record from the input without copying it.
inline GdsRecordStatus GdsNextRecord(CByteInput& in, GdsRecord& rec)
{
    size_t avail = in.Buffered();
    if (avail >= 4) {
        const uint8_t* p = in.Data();
        uint16_t len = GdsGetBE16(p);
        if (len >= 4 && len <= avail) {
            rec.length = len;
            rec.type = p[2];
            rec.dataType = p[3];
            rec.data = p + 4;
            rec.dataLength = uint32_t(len - 4);
            in.Advance(len);
            return GdsRecordStatus::Ok;
        }
    }
    return GdsNextRecordSlow(in, rec);
}

// Big-endian value reads. A short read stores 0 (never stale bytes) and sets the
// input's fail flag, which the caller tests.
template <size_t N, class T, class Decode>
inline T GdsReadValue(CByteInput& in, T& v, Decode decode)
{
    if (in.Ensure(N) >= N) {
        v = decode(in.Data());
        in.Advance(N);
    } else {
        in.Skip(in.Buffered());
        in.SetFail();
        v = T(0);
    }
    return v;
}
inline uint16_t GdsReadBE16(CByteInput& in, uint16_t& v)
{
    return GdsReadValue<2>(in, v, GdsGetBE16);
}
inline uint32_t GdsReadBE32(CByteInput& in, uint32_t& v)
{
    return GdsReadValue<4>(in, v, GdsGetBE32);
}
inline double GdsReadReal8(CByteInput& in, double& v)
{
    return GdsReadValue<8>(in, v, GdsReal8ToDouble);
}

// The GDS-II value readers on top of any byte input (plain file or gzip).
template <class Base>
class TGdsInput : public Base {
public:
    using Base::Base;
    uint16_t ReadBE16(uint16_t& v) { return GdsReadBE16(*this, v); }
    uint32_t ReadBE32(uint32_t& v) { return GdsReadBE32(*this, v); }
    double ReadReal8(double& v) { return GdsReadReal8(*this, v); }
    GdsRecordStatus NextRecord(GdsRecord& rec) { return GdsNextRecord(*this, rec); }
};

// Plain-file input of the GDS-II reader and scanner: Attach() a FILE the owner
// opened, or Open() a path.
class CGDSfile : public TGdsInput<CFileInput> {
public:
    CGDSfile() = default;
    ~CGDSfile() override;
};

// Byte stream over a file for the writer and the type detection. The fail state
// is that of the standard stream; a short read stores 0.
class CGDSfstream : public std::fstream {
public:
    CGDSfstream();
    CGDSfstream(const std::string& path, std::ios_base::openmode mode);
    ~CGDSfstream() override;

    // Always raw bytes.
    void open(const std::string& path, std::ios_base::openmode mode)
    {
        std::fstream::open(path, mode | std::ios::binary);
    }
    void open(const char* path, std::ios_base::openmode mode)
    {
        std::fstream::open(path, mode | std::ios::binary);
    }

    CGDSfstream& GetByte(uint8_t& b);
    CGDSfstream& GetBE16(uint16_t& v);
    CGDSfstream& PutByte(int v);
    CGDSfstream& PutBE16(int v);
    CGDSfstream& PutBE32(int v);
    CGDSfstream& PutReal8(double v);
    CGDSfstream& PutBytes(const void* data, size_t n);

private:
    std::unique_ptr<char[]> m_iobuf;
};
