/*
 * Reads and writes gzip files through zlib's gzFile API, one mode per open. For reading, CGZip is
 * the refill source of CByteInput: Fill records the compressed offsets around each gzread,
 * GetFillMarks hands them out, and OnBlockReached pairs them with the decompressed range that
 * refill produced. GetCompressedPos then interpolates within that range. Open must come before any
 * read or write; Close, also run by the destructor, calls StopAhead before releasing the handle.
 */
#include "formats/gzstream.h"

#include <climits>
#include <zlib.h>

namespace zlib {

namespace {
// zlib's own input buffer; the default 8 KiB makes many small reads.
constexpr unsigned kGzInputBuffer = 256 * 1024;
}  // namespace

CZipper::~CZipper() = default;

CGZip::~CGZip()
{
    Close();
}

bool CGZip::Open(const std::string& path, int mode)
{
    // A second Open on an open object fails and leaves the current file and mode untouched.
    if (m_handle)
        return false;
    if (mode != ModeRead && mode != ModeWrite) {
        m_mode = ModeClosed;
        return false;
    }
    // Clears what a previous file left in the input buffer and the progress marks, so positions
    // start again from zero.
    ResetInput();
    m_blockComp0 = m_blockComp1 = m_blockPos0 = m_blockPos1 = 0;
    m_fillComp0 = m_fillComp1 = 0;
    m_compressed = false;
    gzFile h = gzopen(path.c_str(), mode == ModeRead ? "rb" : "wb");
    if (!h) {
        m_mode = ModeClosed;
        return false;
    }
    m_handle = h;
    m_mode = mode;
    if (mode == ModeRead) {
        // zlib accepts gzbuffer only before the first read, hence right after gzopen.
        gzbuffer(h, kGzInputBuffer);
        // Looks at the start of the file; must follow gzbuffer.
        m_compressed = gzdirect(h) == 0;
    } else {
        SetParams();
    }
    return true;
}

bool CGZip::Close()
{
    if (!m_handle)
        return false;
    StopAhead(false);
    int rc = gzclose(m_handle);
    m_handle = nullptr;
    m_compressed = false;
    ResetInput();
    return rc == Z_OK;
}

long CGZip::Fill(uint8_t* dst, size_t cap)
{
    if (!m_handle || m_mode != ModeRead)
        return 0;
    m_fillComp0 = uint64_t(gzoffset(m_handle));
    // gzread returns its count as an int, so the request is capped: a cap of 3 GiB asks for
    // INT_MAX bytes.
    unsigned want = cap > unsigned(INT_MAX) ? unsigned(INT_MAX) : unsigned(cap);
    int got = gzread(m_handle, dst, want);
    int err = Z_OK;
    const char* text = gzerror(m_handle, &err);
    if (got < 0 || (got == 0 && err == Z_BUF_ERROR)) {
        // Z_BUF_ERROR with nothing delivered: the file ends inside the gzip stream.
        SetError(got < 0 ? std::string("corrupt compressed data: ") + (text ? text : "")
                         : std::string("unexpected end of compressed data"));
        got = -1;
    }
    z_off_t off = gzoffset(m_handle);
    // gzoffset gives -1 on failure; the after-mark then equals the before-mark, and the refill
    // spans no compressed bytes.
    m_fillComp1 = off >= 0 ? uint64_t(off) : m_fillComp0;
    return got;
}

void CGZip::GetFillMarks(uint64_t marks[2]) const
{
    marks[0] = m_fillComp0;
    marks[1] = m_fillComp1;
}

void CGZip::OnBlockReached(uint64_t pos0, uint64_t pos1, const uint64_t marks[2])
{
    m_blockPos0 = pos0;
    m_blockPos1 = pos1;
    m_blockComp0 = marks[0];
    m_blockComp1 = marks[1];
}

uint64_t CGZip::GetCompressedPos() const
{
    if (!m_handle || m_mode != ModeRead || HasError())
        return 0;
    uint64_t pos = Position();
    // Example: a decompressed block 1000..2000 came from compressed bytes 300..500; position 1500
    // gives frac 0.5, and 300 + 100 = 400.
    if (pos <= m_blockPos0)
        return m_blockComp0;
    if (pos >= m_blockPos1)
        return m_blockComp1;
    // Inside the current block: compressed bytes in proportion.
    long double frac = (long double)(pos - m_blockPos0) / (long double)(m_blockPos1 - m_blockPos0);
    return m_blockComp0 + uint64_t(frac * (long double)(m_blockComp1 - m_blockComp0));
}

int CGZip::ReadBuffer(void* dst, int n)
{
    if (!m_handle || m_mode != ModeRead || n <= 0)
        return 0;
    size_t got = Read(dst, size_t(n));
    // A read that delivered bytes returns them even when an error is set; -1 only when nothing
    // came.
    if (got == 0 && HasError())
        return -1;
    return int(got);
}

bool CGZip::ReadAll(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_handle || m_mode != ModeRead)
        return false;
    // Ensure(1) refills the buffer when it is empty; each pass moves the whole buffered block into
    // out.
    while (Ensure(1) > 0) {
        out.insert(out.end(), Data(), Data() + Buffered());
        Advance(Buffered());
    }
    if (HasError()) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return !out.empty();
}

bool CGZip::Write(const void* data, size_t n)
{
    if (!m_handle || m_mode != ModeWrite)
        return false;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // gzwrite takes an unsigned length and returns an int, so data goes in chunks of at most 1
        // GiB; 3 GiB makes three calls. A short write returns false with the earlier chunks
        // already written.
        unsigned chunk = n > (1u << 30) ? (1u << 30) : unsigned(n);
        if (gzwrite(m_handle, p, chunk) != int(chunk))
            return false;
        p += chunk;
        n -= chunk;
    }
    return true;
}

bool CGZip::WriteString(const std::string& text)
{
    return Write(text.data(), text.size());
}

bool CGZip::SetParams()
{
    if (m_handle && m_mode == ModeWrite)
        return gzsetparams(m_handle, m_level, m_strategy) == Z_OK;
    // Outside write mode there are no parameters to apply; an open reader still reports success.
    return IsOpen();
}

bool CGZip::IsEof()
{
    if (!m_handle)
        return true;
    if (m_mode != ModeRead)
        return false;
    return AtEnd();
}

}  // namespace zlib

CGZipGDS::~CGZipGDS() = default;
CGZipOAS::~CGZipOAS() = default;
