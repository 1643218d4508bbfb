/*
 * Tests the GDS-II stream primitives: conversion between 8-byte GDS reals and IEEE doubles (to a
 * buffer, from a buffer and in place), the chained big-endian Put and Get calls of CGDSfstream,
 * and CGDSfile, which reads values from a FILE it borrows or opens and splits a buffered file into
 * records. The real conversions are checked against fixed byte patterns, rounding cases and a
 * round trip. The stream and file tests write a temporary file, read it back, and check how short
 * reads, failure flags, end of file and malformed records are reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "formats/gdsstream.h"
#include "gdsfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gdstest::ReadFile;
using gdstest::TempFile;
using gdstest::WriteFile;

// Every caller passes an 8-byte vector, so the conversion always has a whole real to read.
double ReadReal(const Bytes& b)
{
    return GdsReal8ToDouble(b.data());
}

// Returns the converted bytes as a vector so a result can be compared whole against a Bytes
// literal with EXPECT_EQ.
Bytes WriteReal(double v)
{
    Bytes b(8);
    DoubleToGdsReal8(v, b.data());
    return b;
}

}  // namespace

// Each case pairs a byte pattern with the double it must read as. EXPECT_EQ is exact, so a result
// one unit in the last place off fails, which is what the rounding cases need.
TEST(GdsReal, ReadsKnownValues)
{
    struct Case {
        Bytes bytes;
        double value;
    };
    const Case cases[] = {
        {{0x41, 0x10, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0xC1, 0x10, 0, 0, 0, 0, 0, 0}, -1.0},
        {{0x40, 0x80, 0, 0, 0, 0, 0, 0}, 0.5},
        // Rounded to nearest, not truncated to the double just below.
        {{0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}, 0.001},
        // The writer's fixed form of 1e-9, the exact form, and the double below.
        {{0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51}, 1e-9},
        {{0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x54}, 1e-9},
        {{0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x50}, std::nextafter(1e-9, 0.0)},
        {{0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xF0}, 0.001},
        {{0x3C, 0x10, 0xC6, 0xF7, 0xA0, 0xB5, 0xED, 0x8D}, 1e-6},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        // A zero mantissa is +0.0 whatever the sign and exponent.
        {{0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0xC5, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        // Largest and smallest magnitudes stay finite and normal.
        {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::ldexp(1.0, 252)},
        {{0x00, 0x10, 0, 0, 0, 0, 0, 0}, std::ldexp(1.0, -260)},
    };
    for (const Case& c : cases) {
        double v = ReadReal(c.bytes);
        EXPECT_EQ(v, c.value) << "first byte " << int(c.bytes[0]);
        // No pattern may read as negative zero, not even the ones with the sign bit set and a zero
        // mantissa.
        EXPECT_FALSE(std::signbit(v) && v == 0.0);
    }
}

// Each expected value is an integer constant converted to double, so it is an exact double. ldexp
// with exponent 0 returns its argument unchanged.
TEST(GdsReal, RoundsTiesToEven)
{
    // Mantissa with 56 significant bits: the three dropped bits decide.
    // 0x80000000000004 is exactly half way between two doubles: stays even (down).
    EXPECT_EQ(ReadReal({0x4E, 0x80, 0, 0, 0, 0, 0, 0x04}), std::ldexp(double(0x80000000000000ull), 0));
    // 0x8000000000000C is half way with an odd lower neighbour: rounds up.
    EXPECT_EQ(ReadReal({0x4E, 0x80, 0, 0, 0, 0, 0, 0x0C}), double(0x80000000000010ull));
    // Just above half way rounds up.
    EXPECT_EQ(ReadReal({0x4E, 0x80, 0, 0, 0, 0, 0, 0x05}), double(0x80000000000008ull));
}

// The table shows the rule for values the format cannot hold: negative zero, magnitudes out of
// range, both infinities and NaN are all written as one overflow pattern, while a denormal too
// small to hold becomes plain zero.
TEST(GdsReal, WritesKnownValues)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Bytes overflow = {0x80, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {1.0, {0x41, 0x10, 0, 0, 0, 0, 0, 0}},
        {-1.0, {0xC1, 0x10, 0, 0, 0, 0, 0, 0}},
        {0.5, {0x40, 0x80, 0, 0, 0, 0, 0, 0}},
        {0.001, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}},
        {1e-9, {0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51}},
        {1e-6, {0x3C, 0x10, 0xC6, 0xF7, 0xA0, 0xB5, 0xED, 0x8D}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, overflow},
        {1e80, overflow},
        {-1e80, overflow},
        {inf, overflow},
        {-inf, overflow},
        {std::numeric_limits<double>::quiet_NaN(), overflow},
        {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteReal(c.value), c.bytes) << c.value;
}

// Only in-range values are listed; out-of-range ones are covered by the overflow cases of
// WritesKnownValues.
TEST(GdsReal, RoundTripsExactly)
{
    // Every double in range is held exactly by a GDS-II real.
    const double values[] = {1.0,     -1.0,   0.5,      1e-6,    2.5e-10, 1e-10, 0.15,
                             1.667,   1e-3,   123456.7, -3.25e7, 1e70,    1e-75, 0.1};
    for (double v : values)
        EXPECT_EQ(ReadReal(WriteReal(v)), v) << v;
}

// Both in-place functions rewrite the same 8-byte buffer. After GdsRealToIeee it holds the
// double's own bytes, read out with memcpy, and IeeeToGdsReal turns it back into the starting
// pattern.
TEST(GdsReal, InPlaceConversions)
{
    unsigned char b[8] = {0x41, 0x10, 0, 0, 0, 0, 0, 0};
    GdsRealToIeee(b);
    double d;
    std::memcpy(&d, b, 8);
    EXPECT_EQ(d, 1.0);
    IeeeToGdsReal(b);
    EXPECT_EQ(Bytes(b, b + 8), Bytes({0x41, 0x10, 0, 0, 0, 0, 0, 0}));
}

TEST(GdsFstream, PutsBigEndianAndReadsBack)
{
    const TempFile path("fstream.bin");
    {
        CGDSfstream out(path, std::ios::out | std::ios::trunc);
        ASSERT_TRUE(out.is_open());
        // Each Put returns the stream, so the calls chain. The expected bytes show -2 and -1
        // written as two's complement and PutByte keeping only the low 8 bits of 0x1AB.
        out.PutBE16(0x1234).PutBE32(1).PutBE32(-2).PutByte(0x1AB).PutReal8(0.001);
        out.PutBE16(-1);
        EXPECT_TRUE(out.good());
    }
    EXPECT_EQ(ReadFile(path), Bytes({0x12, 0x34, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0xAB, 0x3E, 0x41,
                                     0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0xFF, 0xFF}));

    // Default-constructed and opened afterwards, so open() is covered apart from the writing
    // constructor.
    CGDSfstream in;
    in.open(path, std::ios::in);
    ASSERT_TRUE(in.is_open());
    uint16_t w = 0;
    uint8_t b = 0;
    // Reads 0x1234, then the third byte of the file, which is the high byte of the 32-bit value 1
    // and therefore 0.
    in.GetBE16(w).GetByte(b);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(b, 0);
    in.seekg(-1, std::ios::end);
    // One byte left: the 16-bit read is short, stores 0 and fails the stream.
    in.GetBE16(w);
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(in.fail());
    // clear() resets the fail state so the next read is attempted at all. The file's last byte is
    // 0xFF, yet GetByte stores 0 and sets eof, so the short 16-bit read has already taken that
    // byte.
    in.clear();
    in.GetByte(b);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(in.eof());
    std::remove(path.c_str());
}

// The Read functions both store into their argument and return the value. Position counts the
// bytes consumed, and Fail and AtEnd report a short read.
TEST(GdsFile, ReadsValuesAndReportsShortReads)
{
    const TempFile path("values.bin");
    WriteFile(path, {0x00, 0x06, 0x12, 0x34, 0x56, 0x78, 0x41, 0x10, 0, 0, 0, 0, 0, 0, 0xAA});
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    CGDSfile in;
    // Attach borrows f: Close leaves it open, which the fclose at the end checks by returning 0.
    in.Attach(f);
    uint16_t w = 1;
    uint32_t d = 1;
    double r = 0;
    EXPECT_EQ(in.ReadBE16(w), 6);
    EXPECT_EQ(in.ReadBE32(d), 0x12345678u);
    EXPECT_EQ(in.ReadReal8(r), 1.0);
    EXPECT_FALSE(in.Fail());
    // 2 + 4 + 8 = 14 bytes consumed, leaving one byte.
    EXPECT_EQ(in.Position(), 14u);
    // Only 0xAA is left: no stale bytes of the previous read survive.
    EXPECT_EQ(in.ReadBE32(d), 0u);
    EXPECT_EQ(d, 0u);
    EXPECT_TRUE(in.Fail());
    EXPECT_TRUE(in.AtEnd());
    in.Close();
    // The borrowed FILE stays open for its owner.
    EXPECT_EQ(std::fclose(f), 0);
    std::remove(path.c_str());
}

// The same data is read with buffers smaller than, equal to and larger than the 44-byte XY record,
// so a record that straddles a buffer refill must still come out whole.
TEST(GdsFile, FetchesRecordsAcrossRefills)
{
    // HEADER, a long XY record, ENDLIB, then a record cut off inside its data.
    Bytes data = {0x00, 0x06, 0x00, 0x02, 0x02, 0x58};
    // The length word 0x2C is 44: a 4-byte header plus 40 data bytes, as the dataLength assertion
    // below expects.
    Bytes xy = {0x00, 0x2C, 0x10, 0x03};
    for (int i = 0; i < 40; ++i)
        xy.push_back(uint8_t(i));
    data.insert(data.end(), xy.begin(), xy.end());
    const Bytes endlib = {0x00, 0x04, 0x04, 0x00};
    data.insert(data.end(), endlib.begin(), endlib.end());
    const TempFile path("records.gds");

    // Buffer sizes below, at and above the record sizes.
    for (size_t bufSize : {16u, 44u, 4096u}) {
        WriteFile(path, data);
        CGDSfile in;
        in.SetBufferSize(bufSize);
        ASSERT_TRUE(in.Open(path));
        GdsRecord rec;
        ASSERT_EQ(in.NextRecord(rec), GdsRecordStatus::Ok);
        EXPECT_EQ(rec.type, 0);
        EXPECT_EQ(rec.dataType, 2);
        // rec.data starts after the 4-byte header, so its first two bytes are the header record's
        // value.
        EXPECT_EQ(GdsGetBE16(rec.data), 600);
        ASSERT_EQ(in.NextRecord(rec), GdsRecordStatus::Ok);
        EXPECT_EQ(rec.length, 44);
        EXPECT_EQ(rec.type, 0x10);
        ASSERT_EQ(rec.dataLength, 40u);
        EXPECT_EQ(Bytes(rec.data, rec.data + 40), Bytes(xy.begin() + 4, xy.end()));
        ASSERT_EQ(in.NextRecord(rec), GdsRecordStatus::Ok);
        EXPECT_EQ(rec.type, 4);
        EXPECT_EQ(rec.dataLength, 0u);
        // After the last record the result is End rather than Truncated, because the file ends
        // exactly on a record boundary, and Position then equals the file size.
        EXPECT_EQ(in.NextRecord(rec), GdsRecordStatus::End);
        EXPECT_EQ(in.Position(), data.size());
    }

    // Each malformed input must give its own status. A declared length of 8 with only 6 or 3 bytes
    // present is Truncated. A declared length of 2 or 0, below the 4-byte header, is TooShort.
    struct Bad {
        Bytes bytes;
        GdsRecordStatus status;
    };
    const Bad bad[] = {
        {{0x00, 0x08, 0x0D, 0x02, 0x00, 0x01}, GdsRecordStatus::Truncated},
        {{0x00, 0x08, 0x0D}, GdsRecordStatus::Truncated},
        {{0x00, 0x02, 0x0D, 0x02, 0x00, 0x01}, GdsRecordStatus::TooShort},
        {{0x00, 0x00, 0x00, 0x00}, GdsRecordStatus::TooShort},
    };
    for (const Bad& b : bad) {
        WriteFile(path, b.bytes);
        CGDSfile in;
        ASSERT_TRUE(in.Open(path));
        GdsRecord rec;
        EXPECT_EQ(in.NextRecord(rec), b.status) << b.bytes.size();
    }
    std::remove(path.c_str());
}

// A failed Open leaves the object closed and reporting end of file.
TEST(GdsFile, OpenFailsOnMissingFile)
{
    CGDSfile in;
    const TempFile missing("does_not_exist.gds");
    EXPECT_FALSE(in.Open(missing));
    EXPECT_FALSE(in.IsOpen());
    EXPECT_TRUE(in.AtEnd());
}
