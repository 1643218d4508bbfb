#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byteinput.h"
#include "formats/gdsstream.h"
#include "formats/oasstream.h"

struct gzFile_s;

namespace zlib {

// Compressed-stream interface: mode, compression level and strategy.
class CZipper {
public:
    enum { ModeClosed = 0, ModeWrite = 1, ModeRead = 2 };

    CZipper() = default;
    virtual ~CZipper();
    virtual bool SetMode(int mode)
    {
        m_mode = mode;
        return true;
    }
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool ReadAll(std::vector<uint8_t>& out) = 0;
    virtual bool Write(const void* data, size_t n) = 0;
    virtual bool WriteString(const std::string& text) = 0;
    virtual int ReadBuffer(void* dst, int n) = 0;
    virtual bool SetParams() = 0;

    int GetMode() const { return m_mode; }

protected:
    int m_mode = ModeClosed;
    int m_level = -1;    // zlib's default level
    int m_strategy = 0;  // zlib's default strategy
};

// A gzip file. Reading goes through the large buffer of CByteInput, so the
// decompressed data is fetched in big blocks; a file that is not gzip data is
// read transparently (IsCompressed() tells).
class CGZip : public CZipper, public CByteInput {
public:
    CGZip() = default;
    ~CGZip() override;

    // mode ModeRead ("rb") or ModeWrite ("wb"). False when already open or the
    // file cannot be opened.
    bool Open(const std::string& path, int mode);
    bool Close() override;
    bool IsOpen() const override { return m_handle != nullptr; }
    // Rest of the data appended to out; false when nothing was read or on a data
    // error (out then holds nothing).
    bool ReadAll(std::vector<uint8_t>& out) override;
    bool Write(const void* data, size_t n) override;
    bool WriteString(const std::string& text) override;
    // Bytes delivered (fewer at the end), -1 on a data error, 0 when not open for reading.
    int ReadBuffer(void* dst, int n) override;
    bool SetParams() override;

    // True when closed or no further byte can be read.
    bool IsEof();
    // Whether the open file is gzip data rather than read transparently.
    bool IsCompressed() const { return m_handle && m_compressed; }
    // Compressed bytes consumed up to the decompressed position the caller has
    // reached (interpolated within the current block); 0 when not open for reading.
    uint64_t GetCompressedPos() const;

protected:
    long Fill(uint8_t* dst, size_t cap) override;
    void GetFillMarks(uint64_t marks[2]) const override;
    void OnBlockReached(uint64_t pos0, uint64_t pos1, const uint64_t marks[2]) override;

private:
    gzFile_s* m_handle = nullptr;
    bool m_compressed = false;
    // Compressed offsets before and after the last refill, and the decompressed
    // positions that refill covers.
    uint64_t m_blockComp0 = 0, m_blockComp1 = 0;
    uint64_t m_blockPos0 = 0, m_blockPos1 = 0;
    // The compressed offsets around the last Fill(), on the thread that ran it.
    uint64_t m_fillComp0 = 0, m_fillComp1 = 0;
};

}  // namespace zlib

// Gzip input of the GDS-II reader and scanner.
class CGZipGDS : public TGdsInput<zlib::CGZip> {
public:
    CGZipGDS() = default;
    ~CGZipGDS() override;
};

// Gzip input of the OASIS reader and scanner.
class CGZipOAS : public TOasInput<zlib::CGZip> {
public:
    CGZipOAS() = default;
    ~CGZipOAS() override;
};
