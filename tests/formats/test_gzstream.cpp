/*
 * Checks the gzip-aware inputs against files the suite compresses itself and against test data.
 * CGZip delivers raw bytes or a whole buffer, and CGZipGDS splits the same stream into GDS-II
 * records. Both report progress as a position in the compressed file. Plain files open through the
 * same calls and read unchanged, and IsCompressed tells the two apart. A damaged stream must end
 * reading with HasError and IsEof set. The ReadAhead tests run the same reads with read-ahead
 * started through CReadAheadScope or StartReadAhead, and they require exactly the bytes, positions
 * and error text that a reading without it gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "formats/gzstream.h"
#include "gdsfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gdstest::ReadFile;
using gdstest::TempFile;
using gdstest::WriteFile;

// Size on disk, used as the end value of GetCompressedPos; a failed stat gives 0 rather than an
// error.
uint64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Compressed by the program's own zipper.
void WriteThroughZipper(const std::string& path, const Bytes& data)
{
    zlib::CGZip gz;
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeWrite));
    ASSERT_TRUE(gz.Write(data.data(), data.size()));
    ASSERT_TRUE(gz.Close());
}

// A GDS-II-like stream of n XY records of varied content, then ENDLIB.
Bytes MakeRecords(int n)
{
    // Opens with the same six-byte header record the plain-file test writes; every later record is
    // a big-endian length, two type bytes, then its data.
    Bytes d = {0x00, 0x06, 0x00, 0x02, 0x02, 0x58};
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        // count runs from 8 to 57 four-byte values, so len runs from 36 (i = 0: 4 + 8 × 4) to 232
        // and fits the 16-bit length; over a 50-record cycle a record averages 134 bytes, about
        // 2.7 MB for 20000 records and 4 MB for 30000.
        int count = 8 + i % 50;
        uint16_t len = uint16_t(4 + count * 4);
        d.push_back(uint8_t(len >> 8));
        d.push_back(uint8_t(len));
        d.push_back(0x10);
        d.push_back(0x03);
        for (int k = 0; k < count * 4; ++k) {
            // Linear congruential step in 32-bit wrapping arithmetic; alternate bytes take bits
            // 16-23 and 24-31, so the content varies enough that the compressed file is not tiny.
            seed = seed * 1103515245u + 12345u;
            d.push_back(uint8_t(seed >> (k % 2 ? 24 : 16)));
        }
    }
    // The closing four-byte record, type 4 with no data; the record loops stop on it.
    d.insert(d.end(), {0x00, 0x04, 0x04, 0x00});
    return d;
}

}  // namespace

TEST(GZip, ReadsGzipRecordsWithProgress)
{
    const Bytes data = MakeRecords(20000);
    const TempFile path("records.gds.gz");
    WriteThroughZipper(path, data);
    const uint64_t compressedSize = FileSize(path);
    ASSERT_GT(compressedSize, 1000u);

    CGZipGDS gz;
    // A 64 KiB buffer makes the reader refill many times over a file this size, so the compressed
    // position can be seen part way rather than only at 0 and the end.
    gz.SetBufferSize(64 * 1024);
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    EXPECT_TRUE(gz.IsCompressed());
    // Nothing of the compressed file has been consumed right after Open.
    EXPECT_EQ(gz.GetCompressedPos(), 0u);

    GdsRecord rec;
    int records = 0;
    uint64_t lastPos = 0;
    bool progressInside = false;
    Bytes copy;
    // Each record is turned back into bytes (two length bytes, type, data type, data), so the
    // concatenation must equal the input exactly.
    while (gz.NextRecord(rec) == GdsRecordStatus::Ok) {
        ++records;
        copy.push_back(uint8_t(rec.length >> 8));
        copy.push_back(uint8_t(rec.length));
        copy.push_back(rec.type);
        copy.push_back(rec.dataType);
        copy.insert(copy.end(), rec.data, rec.data + rec.dataLength);
        // The compressed position must never go back nor pass the file size.
        uint64_t pos = gz.GetCompressedPos();
        EXPECT_GE(pos, lastPos);
        EXPECT_LE(pos, compressedSize);
        // Set once a reading lands strictly between 0 and half the file, which shows the position
        // grows with the reading instead of jumping.
        if (pos > 0 && pos < compressedSize / 2)
            progressInside = true;
        lastPos = pos;
        if (rec.type == 4)
            break;
    }
    // 20000 generated records plus the header and the closing record.
    EXPECT_EQ(records, 20002);
    EXPECT_EQ(copy, data);
    EXPECT_TRUE(progressInside);
    EXPECT_TRUE(gz.IsEof());
    EXPECT_FALSE(gz.HasError());
    // After the last record the whole compressed file has been consumed.
    EXPECT_EQ(gz.GetCompressedPos(), compressedSize);
    EXPECT_TRUE(gz.Close());
    // Close resets the compressed position to 0 and leaves IsEof true.
    EXPECT_EQ(gz.GetCompressedPos(), 0u);
    EXPECT_TRUE(gz.IsEof());
    std::remove(path.c_str());
}

TEST(GZip, OpenStatesAndReadBuffer)
{
    const TempFile path("small.gz");
    const TempFile other("other.gz");
    WriteThroughZipper(path, {1, 2, 3, 4, 5});
    WriteThroughZipper(other, {9, 9});

    zlib::CGZip gz;
    uint8_t buf[8] = {};
    EXPECT_EQ(gz.ReadBuffer(buf, 8), 0);  // closed
    // Close fails on an object that is not open.
    EXPECT_FALSE(gz.Close());
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    EXPECT_EQ(gz.GetMode(), zlib::CZipper::ModeRead);
    // The second Open fails and the first file stays open at its start, as the following reads of
    // 1..5 show.
    EXPECT_FALSE(gz.Open(other, zlib::CZipper::ModeRead));  // already open: untouched
    EXPECT_EQ(gz.ReadBuffer(buf, 3), 3);
    // Only 2 of the 8 asked remain, so the return is the count actually read.
    EXPECT_EQ(gz.ReadBuffer(buf + 3, 8), 2);
    EXPECT_EQ(Bytes(buf, buf + 5), Bytes({1, 2, 3, 4, 5}));
    // At the end a read returns 0 and IsEof becomes true.
    EXPECT_EQ(gz.ReadBuffer(buf, 8), 0);
    EXPECT_TRUE(gz.IsEof());
    EXPECT_TRUE(gz.Close());

    const TempFile written("written.gz");
    ASSERT_TRUE(gz.Open(written, zlib::CZipper::ModeWrite));
    // A file opened for writing gives nothing to ReadBuffer.
    EXPECT_EQ(gz.ReadBuffer(buf, 8), 0);  // not open for reading
    EXPECT_TRUE(gz.WriteString("abc"));
    EXPECT_TRUE(gz.Close());
    // A failed Open leaves the object closed.
    EXPECT_FALSE(gz.Open(written.Folder() + "no_such_dir/x.gz", zlib::CZipper::ModeRead));
    EXPECT_FALSE(gz.IsOpen());
}

TEST(GZip, ReadAll)
{
    const TempFile path("all.gz");
    Bytes data(2500);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    WriteThroughZipper(path, data);
    zlib::CGZip gz;
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    Bytes out;
    // 2500 bytes of i × 7 modulo 256 come back whole.
    EXPECT_TRUE(gz.ReadAll(out));
    EXPECT_EQ(out, data);
    gz.Close();

    WriteThroughZipper(path, {});
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    // An empty stream makes ReadAll fail, and out, still holding 2500 bytes from the first read,
    // comes back empty.
    EXPECT_FALSE(gz.ReadAll(out));
    EXPECT_TRUE(out.empty());
    std::remove(path.c_str());
}

TEST(GZip, PlainFileReadsTransparently)
{
    const TempFile path("plain.gds");
    const Bytes data = {0x00, 0x06, 0x00, 0x02, 0x02, 0x58, 0x00, 0x04, 0x04, 0x00};
    WriteFile(path, data);
    CGZipGDS gz;
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    // No gzip header, so the bytes are read as they are and IsCompressed is false.
    EXPECT_FALSE(gz.IsCompressed());
    uint16_t w = 0;
    // The return is the first two bytes read big-endian: 0x00, 0x06 give 6.
    EXPECT_EQ(gz.ReadBE16(w), 6);
    uint32_t d = 0;
    // The next four bytes, 00 02 02 58, read as one big-endian 32-bit value.
    EXPECT_EQ(gz.ReadBE32(d), 0x00020258u);
    GdsRecord rec;
    // Six bytes are consumed, so the record reader starts at the closing four-byte record and then
    // reports End.
    EXPECT_EQ(gz.NextRecord(rec), GdsRecordStatus::Ok);
    EXPECT_EQ(rec.type, 4);
    EXPECT_EQ(gz.NextRecord(rec), GdsRecordStatus::End);
    // For an uncompressed file the compressed position is the plain byte offset, here all 10
    // bytes.
    EXPECT_EQ(gz.GetCompressedPos(), data.size());
    std::remove(path.c_str());

    // A real OASIS file named .gz that is not compressed.
    zlib::CGZip notGz;
    ASSERT_TRUE(notGz.Open(QVR_TESTDATA_DIR "/oasis/klayout/issue-1214_au_NOT_GZIP.oas.gz",
                           zlib::CZipper::ModeRead));
    // Detection goes by content; the .gz suffix makes no difference.
    EXPECT_FALSE(notGz.IsCompressed());
    char head[14] = {};
    ASSERT_EQ(notGz.ReadBuffer(head, 14), 14);
    EXPECT_EQ(std::string(head, 12), "%SEMI-OASIS\r");
}

TEST(GZip, ReadsGzippedTestdata)
{
    const std::string path = QVR_TESTDATA_DIR "/gz/caravel/empty_macro.gds.gz";
    CGZipGDS gz;
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    EXPECT_TRUE(gz.IsCompressed());
    GdsRecord rec;
    ASSERT_EQ(gz.NextRecord(rec), GdsRecordStatus::Ok);
    // The stream opens with a record of type 0 and length 6, like the header MakeRecords writes.
    EXPECT_EQ(rec.type, 0);
    EXPECT_EQ(rec.length, 6);
    bool units = false, endlib = false;
    while (gz.NextRecord(rec) == GdsRecordStatus::Ok) {
        if (rec.type == 3) {
            // The type-3 record carries two 8-byte reals, decoded to 0.001 and 1e-9.
            ASSERT_EQ(rec.dataLength, 16u);
            EXPECT_EQ(GdsReal8ToDouble(rec.data), 0.001);
            EXPECT_EQ(GdsReal8ToDouble(rec.data + 8), 1e-9);
            units = true;
        }
        if (rec.type == 4) {
            endlib = true;
            break;
        }
    }
    EXPECT_TRUE(units);
    EXPECT_TRUE(endlib);
    // Position counts uncompressed bytes delivered, while GetCompressedPos counts bytes of the
    // file; both stand at their ends.
    EXPECT_EQ(gz.Position(), 178u);
    EXPECT_TRUE(gz.IsEof());
    EXPECT_EQ(gz.GetCompressedPos(), FileSize(path));
}

TEST(GZip, DamagedDataIsAnError)
{
    Bytes data = MakeRecords(3000);
    const TempFile good("good.gz");
    WriteThroughZipper(good, data);
    const Bytes gzBytes = ReadFile(good);

    // Cut in the middle of the deflate data, and with bytes overwritten.
    Bytes cut(gzBytes.begin(), gzBytes.begin() + gzBytes.size() / 2);
    // A copy of the good file with bytes 100 to 139 overwritten with 0xFF.
    Bytes corrupt = gzBytes;
    for (size_t i = 100; i < 140; ++i)
        corrupt[i] = 0xFF;

    for (const Bytes* damaged : {&cut, &corrupt}) {
        const TempFile path("damaged.gz");
        WriteFile(path, *damaged);
        zlib::CGZip gz;
        ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
        Bytes out;
        // Either damage makes ReadAll fail with nothing delivered, not a partial result.
        EXPECT_FALSE(gz.ReadAll(out));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(gz.HasError());
        EXPECT_TRUE(gz.IsEof());
        // After the error a zero-length read still returns 0, while a real read returns -1, which
        // tells an error apart from the end of data.
        EXPECT_EQ(gz.ReadBuffer(out.data(), 0), 0);
        uint8_t b[4];
        EXPECT_EQ(gz.ReadBuffer(b, 4), -1);
        std::remove(path.c_str());
    }
    std::remove(good.c_str());
}

namespace {

// Reads the whole input in a mix of the ways the readers use: records, long Ensure()
// requests beyond a read-ahead block's head, Read, Skip, and a stop of the read-ahead in
// the middle (the rest is read without it). Returns the bytes seen, in order.
Bytes ReadMixed(CByteInput& in, zlib::CGZip* gz, uint64_t compressedSize)
{
    Bytes seen;
    uint64_t lastPos = 0;
    // Runs after every step for compressed input only: the compressed position never goes back and
    // stays within the file.
    auto progress = [&] {
        if (!gz)
            return;
        const uint64_t pos = gz->GetCompressedPos();
        EXPECT_GE(pos, lastPos);
        EXPECT_LE(pos, compressedSize);
        lastPos = pos;
    };
    int step = 0;
    bool stopped = false;
    while (!in.AtEnd()) {
        // Steps cycle 0, 1, 2, 3; one cycle takes up to 150000 + 2000 × 37 + 70000 + 1000 = 295000
        // bytes, so seen passes 1500000 in the sixth cycle (five give 1475000) and read-ahead
        // stops at that cycle's last step.
        switch (step++ % 4) {
        case 0: {   // a long contiguous run, longer than a block's head
            // Asks for more than any run taken, then takes at most 150000 of what came back, which
            // may be less near the end.
            const size_t n = in.Ensure(200000);
            seen.insert(seen.end(), in.Data(), in.Data() + std::min<size_t>(n, 150000));
            in.Advance(std::min<size_t>(n, 150000));
            break;
        }
        case 1: {   // small records' worth
            for (int i = 0; i < 2000 && in.Ensure(37) > 0; ++i) {
                // Ensure may make more than 37 bytes available; only 37 are taken per record.
                const size_t n = std::min<size_t>(in.Buffered(), 37);
                seen.insert(seen.end(), in.Data(), in.Data() + n);
                in.Advance(n);
            }
            break;
        }
        case 2: {
            Bytes chunk(70000);
            // Read returns the count copied, and the chunk is cut to it.
            chunk.resize(in.Read(chunk.data(), chunk.size()));
            seen.insert(seen.end(), chunk.begin(), chunk.end());
            in.ClearFail();
            break;
        }
        default: {
            // Skipped bytes are compared through the position only.
            const uint64_t before = in.Position();
            const size_t n = std::min<size_t>(in.Ensure(1000), 1000);
            seen.insert(seen.end(), in.Data(), in.Data() + n);
            // Skip must succeed for the n bytes Ensure made available and move Position by exactly
            // n.
            EXPECT_TRUE(in.Skip(n));
            EXPECT_EQ(in.Position(), before + n);
            if (!stopped && seen.size() > 1500000) {
                in.StopReadAhead();   // what was read ahead stays
                stopped = true;
            }
            break;
        }
        }
        progress();
    }
    return seen;
}

}  // namespace

TEST(ReadAhead, DeliversExactlyTheBytesOfAPlainRead)
{
    const Bytes data = MakeRecords(30000);   // a few MB: many read-ahead blocks
    ASSERT_GT(data.size(), size_t(3) << 20);
    const TempFile plain("ahead.gds");
    const TempFile packed("ahead.gds.gz");
    WriteFile(plain, data);
    WriteThroughZipper(packed, data);

    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        CGDSfile file;
        CGZipGDS gz;
        // The same reading code runs on both inputs through one CByteInput reference.
        CByteInput& in = gzip ? static_cast<CByteInput&>(gz) : static_cast<CByteInput&>(file);
        ASSERT_TRUE(gzip ? gz.Open(packed, zlib::CZipper::ModeRead) : file.Open(plain));
        {
            CReadAheadScope ahead(in);
            // The scope has started read-ahead on entry.
            EXPECT_TRUE(in.IsReadingAhead());
            // FileSize(packed) bounds the compressed position; in the plain pass gz is null and
            // progress checks nothing.
            const Bytes seen = ReadMixed(in, gzip ? &gz : nullptr, FileSize(packed));
            EXPECT_FALSE(in.IsReadingAhead());   // stopped half way
            EXPECT_EQ(seen, data);
        }
        // Position ends at the full uncompressed size for both inputs.
        EXPECT_EQ(in.Position(), data.size());
        EXPECT_FALSE(in.HasError());
        if (gzip) {
            EXPECT_EQ(gz.GetCompressedPos(), FileSize(packed));
        }

        // Records through the GDS-II record reader, read ahead from the start to the end.
        if (gzip) {
            // Reopening starts the second pass at byte 0 with a fresh read-ahead.
            ASSERT_TRUE(gz.Close());
            ASSERT_TRUE(gz.Open(packed, zlib::CZipper::ModeRead));
        } else {
            ASSERT_TRUE(file.Close());
            ASSERT_TRUE(file.Open(plain));
        }
        // Declared after file and gz, so it is destroyed first at the end of each loop pass.
        CReadAheadScope ahead(in);
        GdsRecord rec;
        size_t bytes = 0;
        int records = 0;
        while (GdsNextRecord(in, rec) == GdsRecordStatus::Ok) {
            // A record's data starts 4 bytes after its start offset, past the length and type
            // bytes.
            ASSERT_EQ(0, std::memcmp(rec.data, data.data() + bytes + 4, rec.dataLength));
            // rec.length covers header and data, so the running sum is the next record's offset.
            bytes += rec.length;
            ++records;
        }
        // 30000 generated records plus header and closing record.
        EXPECT_EQ(records, 30002);
        EXPECT_EQ(bytes, data.size());
    }
    std::remove(plain.c_str());
    std::remove(packed.c_str());
}

TEST(ReadAhead, DamagedGzipFailsWhereTheDataEnds)
{
    const Bytes data = MakeRecords(30000);
    const TempFile good("ahead_good.gz");
    WriteThroughZipper(good, data);
    const Bytes gzBytes = ReadFile(good);
    const TempFile path("ahead_cut.gz");
    // Three quarters of the compressed file; the later assertion needs more than half the data
    // readable before the error.
    WriteFile(path, Bytes(gzBytes.begin(), gzBytes.begin() + gzBytes.size() * 3 / 4));

    // Without read-ahead: what a reader gets before the error, and the error.
    Bytes plainSeen;
    std::string plainError;
    {
        zlib::CGZip gz;
        ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
        // Takes whatever each Ensure(1) makes available until none is left, then keeps the error
        // text.
        while (gz.Ensure(1) > 0) {
            plainSeen.insert(plainSeen.end(), gz.Data(), gz.Data() + gz.Buffered());
            gz.Advance(gz.Buffered());
        }
        plainError = gz.ErrorText();
    }
    ASSERT_FALSE(plainError.empty());
    ASSERT_GT(plainSeen.size(), data.size() / 2);

    // With it: the same bytes, and the error only once the reader has had them all.
    zlib::CGZip gz;
    ASSERT_TRUE(gz.Open(path, zlib::CZipper::ModeRead));
    CReadAheadScope ahead(gz);
    Bytes seen;
    while (gz.Ensure(1) > 0) {
        // While bytes are still coming no error may show, even though the read-ahead may already
        // have reached the cut.
        EXPECT_FALSE(gz.HasError());
        // Slices of at most 5000 bytes make the reader consume in steps unlike the reading without
        // read-ahead.
        seen.insert(seen.end(), gz.Data(), gz.Data() + std::min<size_t>(gz.Buffered(), 5000));
        gz.Advance(std::min<size_t>(gz.Buffered(), 5000));
    }
    // The same bytes and the same error, only delivered later.
    EXPECT_EQ(seen, plainSeen);
    EXPECT_EQ(gz.ErrorText(), plainError);
    EXPECT_TRUE(gz.IsEof());
    std::remove(good.c_str());
    std::remove(path.c_str());
}

TEST(ReadAhead, StopsOnCloseAndWhenAReaderThrows)
{
    const Bytes data = MakeRecords(30000);
    const TempFile path("ahead_stop.gds");
    WriteFile(path, data);
    // An exception out of the reader: the scope joins the thread before the input goes.
    EXPECT_THROW(
        {
            CGDSfile in;
            ASSERT_TRUE(in.Open(path));
            CReadAheadScope ahead(in);
            in.Ensure(100);
            throw std::runtime_error("bad record");
        },
        std::runtime_error);
    // Closed while the thread may still be reading; then opened again and read whole.
    CGDSfile in;
    ASSERT_TRUE(in.Open(path));
    in.StartReadAhead();
    in.Ensure(10);
    // Close is called while read-ahead may still run and must stop it itself.
    EXPECT_TRUE(in.Close());
    EXPECT_FALSE(in.IsReadingAhead());
    // After such a Close the file opens again and reads whole from the start.
    ASSERT_TRUE(in.Open(path));
    in.StartReadAhead();
    Bytes all;
    while (in.Ensure(1) > 0) {
        all.insert(all.end(), in.Data(), in.Data() + in.Buffered());
        in.Advance(in.Buffered());
    }
    EXPECT_EQ(all, data);
    EXPECT_TRUE(in.Close());
    // Memory sources have nothing to read ahead.
    CMemoryInput mem(data.data(), data.size());
    // On a memory input StartReadAhead leaves read-ahead off.
    mem.StartReadAhead();
    EXPECT_FALSE(mem.IsReadingAhead());
    std::remove(path.c_str());
}
