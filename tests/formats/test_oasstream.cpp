/*
 * Checks the OASIS stream primitives (unsigned and signed integers, reals of every type, 1-, 2-,
 * 3- and g-deltas, and the a-, b- and n-strings) against hand-built byte sequences. Each malformed
 * sequence must throw COASError with an exact message, caption and code 0. A second group reads
 * one repeated record through memory, plain-file and gzip sources and checks that they agree
 * across many buffer refills and report the same end-of-file error. The last test reads the START
 * record's unit from sample files. Each test builds its own streams, so no state is shared between
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats/gzstream.h"
#include "formats/oasstream.h"
#include "tempfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

using gdstest::TempFile;

// Runs fn on an in-memory source of the bytes and expects the error message.
void ExpectError(const Bytes& bytes, const std::function<void(COASMemStream&)>& fn, const std::string& message,
                 const std::string& caption)
{
    // The stream is built inside so each call starts at byte zero. Reaching the ADD_FAILURE means
    // fn returned normally. An exception other than COASError is not caught here, and gtest
    // reports it as a failure.
    COASMemStream in(bytes);
    try {
        fn(in);
        ADD_FAILURE() << "no error, expected \"" << message << "\"";
    } catch (const COASError& e) {
        EXPECT_EQ(e.GetMessage(), message);
        EXPECT_EQ(e.GetCaption(), caption);
        EXPECT_EQ(e.GetCode(), 0);
    }
}

// Caption for truncated and oversized integers and strings. The real-type and string-content
// errors use the other captions spelled out at their call sites.
const char* const kRead = "OAS Read Error";
const char* const kEnd = "Unexpected end of file";
const char* const kOverflow = "Integer overflow: more than 64 bits";

}  // namespace

TEST(OasPrimitives, UnsignedIntegers)
{
    struct Case {
        Bytes bytes;
        uint64_t value;
    };
    const Case cases[] = {
        {{0x00}, 0},
        {{0x7F}, 127},
        {{0x80, 0x01}, 128},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 268435455},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 536870911},  // beyond the old 4-byte limit
        {{0xE8, 0x07}, 1000},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, uint64_t(1) << 63},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, ~uint64_t(0)},
        // Zero groups past bit 63 change nothing.
        {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 1},
    };
    for (const Case& c : cases) {
        COASMemStream in(c.bytes);
        uint64_t v = 0;
        in.ReadUnsigned(v);
        EXPECT_EQ(v, c.value) << c.bytes.size() << " bytes";
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(in.GetByteCount(), c.bytes.size());
    }
    // The free function OASReadUnsigned must throw the same errors as the member reader.
    auto readU = [](COASMemStream& in) { OASReadUnsigned(in); };
    // Two encodings that need more than 64 bits must both raise the overflow message. An
    // unfinished byte with nothing after it, or no bytes at all, must raise end of file.
    ExpectError({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, readU, kOverflow, kRead);
    ExpectError({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, readU, kOverflow, kRead);
    ExpectError({0x80}, readU, kEnd, kRead);
    ExpectError({}, readU, kEnd, kRead);
}

TEST(OasPrimitives, SignedIntegers)
{
    struct Case {
        Bytes bytes;
        int64_t value;
    };
    const int64_t maxMag = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {{0x03}, -1},
        {{0x02}, 1},
        {{0x01}, 0},
        {{0xD1, 0x0F}, -1000},
        {{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, maxMag},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, -maxMag},
    };
    for (const Case& c : cases) {
        COASMemStream in(c.bytes);
        int64_t v = 7;
        in.ReadSigned(v);
        EXPECT_EQ(v, c.value);
    }
    auto readS = [](COASMemStream& in) { OASReadSigned(in); };
    ExpectError({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}, readS, kOverflow, kRead);
    ExpectError({0xFF, 0xFF}, readS, kEnd, kRead);
}

TEST(OasPrimitives, RealsOfEveryType)
{
    struct Case {
        Bytes bytes;
        double value;
    };
    const Case cases[] = {
        {{0x00, 0xE8, 0x07}, 1000.0},
        {{0x01, 0x05}, -5.0},
        {{0x02, 0x04}, 0.25},
        {{0x03, 0x04}, -0.25},
        {{0x04, 0x0A, 0x04}, 2.5},
        {{0x05, 0x03, 0x02}, -1.5},
        {{0x06, 0x00, 0x00, 0x48, 0x41}, 12.5},
        {{0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, 1.0},
        {{0x07, 0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F}, 0.001},
    };
    for (const Case& c : cases) {
        COASMemStream in(c.bytes);
        double v = 0;
        in.ReadReal(v);
        EXPECT_EQ(v, c.value) << "type " << int(c.bytes[0]);
        EXPECT_TRUE(in.AtEnd());
    }
    // ReadRealOfType takes the type from the caller, so the bytes start directly at the payload.
    COASMemStream typed(Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F});
    double v = 0;
    typed.ReadRealOfType(7, v);
    EXPECT_EQ(v, 1.0);

    auto readR = [](COASMemStream& in) { OASReadReal(in); };
    // Unknown type numbers are rejected, including one that needs two bytes. Zero denominators in
    // types 2 and 5 throw rather than produce an infinity. Truncated payloads of any length give
    // end of file.
    ExpectError({0x08}, readR, "Unexpected real number type 8", "OasError");
    ExpectError({0x80, 0x01}, readR, "Unexpected real number type 128", "OasError");
    ExpectError({0x02, 0x00}, readR, "Division by zero in real number of type 2", "OasError");
    ExpectError({0x05, 0x01, 0x00}, readR, "Division by zero in real number of type 5", "OasError");
    ExpectError({0x07, 0x00, 0x00, 0x00}, readR, kEnd, kRead);
    ExpectError({0x06, 0x00}, readR, kEnd, kRead);
    ExpectError({0x04, 0x01}, readR, kEnd, kRead);
}

TEST(OasPrimitives, Deltas)
{
    struct Case {
        char kind;  // '1', '2', '3'
        Bytes bytes;
        int64_t magnitude;
        uint8_t code;  // sign or direction
    };
    const Case cases[] = {
        {'1', {0x05}, 2, 1},
        {'1', {0x04}, 2, 0},
        // Five bytes, once the limit; now any 64-bit value.
        {'1', {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (int64_t(1) << 34) - 1, 1},
        {'1', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, (int64_t(1) << 35) - 1, 1},
        {'2', {0x0D}, 3, 1},
        {'2', {0x0E}, 3, 2},
        {'2', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, (int64_t(1) << 62) - 1, 3},
        {'3', {0x1C}, 3, 4},
        {'3', {0x8F, 0x01}, 17, 7},
    };
    for (const Case& c : cases) {
        COASMemStream in(c.bytes);
        int64_t m = -1;
        uint8_t code = 99;
        if (c.kind == '1')
            in.Read1Delta(m, code);
        else if (c.kind == '2')
            in.Read2Delta(m, code);
        else
            in.Read3Delta(m, code);
        EXPECT_EQ(m, c.magnitude) << c.kind << "-delta";
        EXPECT_EQ(code, c.code) << c.kind << "-delta";
    }
    // The free-function 3-delta reader must raise overflow and truncation errors like the member.
    auto read3 = [](COASMemStream& in) {
        int64_t m;
        uint8_t d;
        OASRead3Delta(in, m, d);
    };
    ExpectError({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, read3, kOverflow, kRead);
    ExpectError({0x8F}, read3, kEnd, kRead);
}

TEST(OasPrimitives, GDeltas)
{
    struct Case {
        Bytes bytes;
        uint8_t form;
        int64_t dx, dy;
    };
    const Case cases[] = {
        {{0x10}, 0, 1, 0},          // east 1
        {{0x03, 0x05}, 1, 0, -2},   // x = -0, y = -2
        {{0x5C}, 0, -5, -5},        // southwest 5
        {{0x3E}, 0, 3, -3},         // southeast 3
        {{0x22}, 0, 0, 2},          // north 2
        {{0xB1, 0x09, 0x0F}, 1, 300, -7},
        {{0xA3, 0x1F, 0xA0, 0x1F}, 1, -1000, 2000},
        // Large two-integer deltas stay exact in 64 bits.
        {{0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0x01},
         1, (int64_t(1) << 62) - 1, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        COASMemStream in(c.bytes);
        OASGDelta g;
        in.ReadGDelta(g);
        EXPECT_EQ(g.form, c.form);
        int64_t dx = 0, dy = 0;
        OASDecodeGDelta(g, dx, dy);
        EXPECT_EQ(dx, c.dx) << int(c.bytes[0]);
        EXPECT_EQ(dy, c.dy) << int(c.bytes[0]);
        EXPECT_TRUE(in.AtEnd());
    }
    // Every direction code.
    const int64_t expect[8][2] = {{4, 0}, {0, 4}, {-4, 0}, {0, -4}, {4, 4}, {-4, 4}, {-4, -4}, {4, -4}};
    for (unsigned d = 0; d < 8; ++d) {
        int64_t dx, dy;
        OASDirectionDelta(d, 4, dx, dy);
        EXPECT_EQ(dx, expect[d][0]) << d;
        EXPECT_EQ(dy, expect[d][1]) << d;
    }
    auto readG = [](COASMemStream& in) {
        OASGDelta g;
        OASReadGDelta(in, g);
    };
    // A g-delta cut off inside its payload, or one with an oversized component, throws the
    // standard errors.
    ExpectError({0x03}, readG, kEnd, kRead);
    ExpectError({0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, readG, kOverflow, kRead);
}

TEST(OasPrimitives, Strings)
{
    std::string s = "x";
    COASMemStream a(Bytes{0x03, 'a', ' ', 'b', 0x00, 0x02, 0x00, 0xFF, 0x02, 'o', 'k'});
    a.ReadAString(s);
    EXPECT_EQ(s, "a b");
    a.ReadAString(s);
    EXPECT_EQ(s, "");
    a.ReadBString(s);
    EXPECT_EQ(s, std::string("\0\xFF", 2));
    a.ReadNString(s);
    EXPECT_EQ(s, "ok");
    EXPECT_TRUE(a.AtEnd());

    auto readA = [](COASMemStream& in) {
        std::string t;
        OASReadAString(in, t);
    };
    auto readN = [](COASMemStream& in) {
        std::string t;
        OASReadNString(in, t);
    };
    auto readB = [](COASMemStream& in) {
        std::string t;
        OASReadBString(in, t);
    };
    // The n-string rejects a space and a zero length. The a-string rejects 127 and a tab. Each
    // uses its own caption rather than kRead.
    ExpectError({0x03, 'a', ' ', 'b'}, readN, "non-printable character 32(dec) in the n-ASCII string!",
                "OASParser::ParseNString File Error");
    ExpectError({0x00}, readN, "zero length n-string!", "OASParser::ParseNString File Error");
    ExpectError({0x02, 'a', 0x7F}, readA, "non-printable character 127(dec) in the a-ASCII string!",
                "OASParser::ParseAString File Error");
    ExpectError({0x01, 0x09}, readA, "non-printable character 09(dec) in the a-ASCII string!",
                "OASParser::ParseAString File Error");
    ExpectError({0x05, 'a', 'b'}, readB, kEnd, kRead);
    // A length far beyond the data fails before anything is allocated.
    ExpectError({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, readB, kEnd, kRead);
}

TEST(OasSources, SameResultsFromFileGzipAndMemory)
{
    // A little of everything, long enough to cross refills of a small buffer.
    Bytes data;
    for (int i = 0; i < 200; ++i) {
        data.insert(data.end(), {0xE8, 0x07, 0xD1, 0x0F, 0x04, 0x0A, 0x04, 0xB1, 0x09, 0x0F, 0x04, 'n', 'a', 'm', 'e'});
        data.insert(data.end(), {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F});
    }
    data.push_back(0x80);  // ends inside an integer

    const TempFile plainPath("prims.oas");
    const TempFile gzPath("prims.oas.gz");
    {
        std::ofstream f(plainPath, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    {
        zlib::CGZip gz;
        ASSERT_TRUE(gz.Open(gzPath, zlib::CZipper::ModeWrite));
        ASSERT_TRUE(gz.Write(data.data(), data.size()));
        ASSERT_TRUE(gz.Close());
    }

    // A generic lambda, so the same checks run on all three stream types. An ASSERT inside it
    // leaves only the lambda, after recording the failure.
    auto check = [&](auto& in) {
        for (int i = 0; i < 200; ++i) {
            uint64_t u = 0;
            int64_t s = 0;
            double r = 0, one = 0;
            OASGDelta g;
            std::string name;
            // ReadUnsigned returns the stream, which lets the signed read chain on.
            in.ReadUnsigned(u).ReadSigned(s);
            in.ReadReal(r);
            in.ReadGDelta(g);
            in.ReadNString(name);
            in.ReadReal(one);
            ASSERT_EQ(u, 1000u);
            ASSERT_EQ(s, -1000);
            ASSERT_EQ(r, 2.5);
            int64_t dx, dy;
            OASDecodeGDelta(g, dx, dy);
            ASSERT_EQ(dx, 300);
            ASSERT_EQ(dy, -7);
            ASSERT_EQ(name, "name");
            ASSERT_EQ(one, 1.0);
        }
        // After 200 repetitions every byte but the trailing unfinished one has been consumed.
        // Reading that byte must then throw end of file in every source.
        EXPECT_EQ(in.GetByteCount(), data.size() - 1);
        uint64_t u;
        try {
            in.ReadUnsigned(u);
            ADD_FAILURE() << "read past the end";
        } catch (const COASError& e) {
            EXPECT_EQ(e.GetMessage(), kEnd);
        }
    };

    COASMemStream mem(data);
    check(mem);

    COASfstream plain;
    // The buffer size is set before Open so that reads go through many small refills.
    plain.SetBufferSize(16);
    ASSERT_TRUE(plain.Open(plainPath));
    check(plain);
    plain.Close();

    CGZipOAS gz;
    gz.SetBufferSize(16);
    ASSERT_TRUE(gz.Open(gzPath, zlib::CZipper::ModeRead));
    // The gzip source must report itself as compressed.
    EXPECT_TRUE(gz.IsCompressed());
    check(gz);
    gz.Close();

    // A bogus string length in gzip data (size left unknown) ends with the data.
    {
        zlib::CGZip w;
        ASSERT_TRUE(w.Open(gzPath, zlib::CZipper::ModeWrite));
        const Bytes bogus = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'};
        ASSERT_TRUE(w.Write(bogus.data(), bogus.size()));
        ASSERT_TRUE(w.Close());
    }
    // The same CGZipOAS object is reopened after Close on the rewritten file. The huge b-string
    // length must throw COASError instead of allocating that much.
    ASSERT_TRUE(gz.Open(gzPath, zlib::CZipper::ModeRead));
    std::string t;
    EXPECT_THROW(gz.ReadBString(t), COASError);
}

TEST(OasSources, StartUnitsOfTestFiles)
{
    // START unit written as real types 0, 2, 4, 6 and 7 by different tools.
    struct Case {
        const char* file;
        double unit;
    };
    const Case cases[] = {
        {"oasis/oasistools_jl/trapezoids.oas", 1000.0},
        {"oasis/klayout/t1.2.oas", 0.5},
        {"oasis/klayout/t1.3.oas", 2.5},
        {"oasis/klayout/t1.4.oas", 12.5},
        {"oasis/gdstk/min_length_path.oas", 1000.0},
    };
    for (const Case& c : cases) {
        COASfstream in;
        ASSERT_TRUE(in.Open(std::string(QVR_TESTDATA_DIR "/") + c.file)) << c.file;
        char magic[13];
        ASSERT_EQ(in.Read(magic, 13), 13u);
        EXPECT_EQ(std::string(magic, 13), "%SEMI-OASIS\r\n");
        uint8_t record = 0;
        in.GetByte(record);
        EXPECT_EQ(record, 1);
        std::string version;
        in.ReadAString(version);
        EXPECT_EQ(version, "1.0");
        double unit = 0;
        in.ReadReal(unit);
        EXPECT_EQ(unit, c.unit) << c.file;
    }
}
