#include "formats/byteinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

CByteInput::~CByteInput() = default;

void CByteInput::ResetInput()
{
    m_cur = m_end = m_buf.get();
    m_fillPos = 0;
    m_eof = false;
    m_memory = false;
    m_fail = false;
    m_errorText.clear();
}

void CByteInput::SetMemory(const uint8_t* data, size_t size)
{
    ResetInput();
    m_cur = data;
    m_end = data + size;
    m_fillPos = size;
    m_eof = true;
    m_memory = true;
}

bool CByteInput::SlowNextByte(uint8_t& b)
{
    if (Refill(1) == 0) {
        m_fail = true;
        b = 0;
        return false;
    }
    b = *m_cur++;
    return true;
}

size_t CByteInput::Refill(size_t n)
{
    size_t avail = size_t(m_end - m_cur);
    if (avail >= n || m_memory || m_eof)
        return avail;
    size_t want = std::max(m_bufSize, n);
    if (!m_buf || m_bufCap < want) {
        // Keep what is still unread when the buffer is replaced.
        std::unique_ptr<uint8_t[]> nb(new uint8_t[want]);
        if (avail)
            std::memcpy(nb.get(), m_cur, avail);
        m_buf = std::move(nb);
        m_bufCap = want;
    } else if (m_cur != m_buf.get() && avail) {
        std::memmove(m_buf.get(), m_cur, avail);
    }
    m_cur = m_buf.get();
    m_end = m_cur + avail;
    while (avail < n) {
        long got = Fill(m_buf.get() + avail, m_bufCap - avail);
        if (got <= 0) {
            m_eof = true;
            break;
        }
        avail += size_t(got);
        m_end += got;
        m_fillPos += uint64_t(got);
    }
    return avail;
}

template <class Take>
uint64_t CByteInput::Consume(uint64_t n, const Take& take)
{
    uint64_t done = 0;
    while (done < n) {
        const size_t avail = Ensure(1);
        if (avail == 0) {
            m_fail = true;
            break;
        }
        const size_t len = size_t(std::min<uint64_t>(avail, n - done));
        take(m_cur, len);
        m_cur += len;
        done += len;
    }
    return done;
}

size_t CByteInput::Read(void* dst, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    return size_t(Consume(n, [&out](const uint8_t* p, size_t len) {
        std::memcpy(out, p, len);
        out += len;
    }));
}

bool CByteInput::ReadAppend(std::vector<uint8_t>& out, uint64_t n)
{
    // Grows with the data actually delivered, so a bogus length from a file
    // cannot make us allocate more than the data holds.
    return Consume(n, [&out](const uint8_t* p, size_t len) { out.insert(out.end(), p, p + len); }) == n;
}

bool CByteInput::Skip(uint64_t n)
{
    return Consume(n, [](const uint8_t*, size_t) {}) == n;
}

// ---------------------------------------------------------------------------

uint64_t FileSizeOf(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

CFileInput::~CFileInput()
{
    Close();
}

void CFileInput::Start()
{
    ResetInput();
    m_size = 0;
    m_startOffset = 0;
    m_sizeKnown = false;
    struct stat st;
    if (fstat(fileno(m_file), &st) == 0 && S_ISREG(st.st_mode)) {
        long pos = ftell(m_file);
        m_startOffset = pos > 0 ? uint64_t(pos) : 0;
        m_size = uint64_t(st.st_size);
        m_sizeKnown = true;
    }
}

bool CFileInput::Open(const std::string& path)
{
    Close();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    m_file = f;
    m_owned = true;
    Start();
    return true;
}

void CFileInput::Attach(FILE* file)
{
    Close();
    if (!file)
        return;
    m_file = file;
    m_owned = false;
    Start();
}

bool CFileInput::Close()
{
    bool ok = !HasError();
    if (m_file && m_owned)
        ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    m_owned = false;
    m_size = 0;
    m_sizeKnown = false;
    ResetInput();
    return ok;
}

int64_t CFileInput::RemainingHint() const
{
    if (!m_sizeKnown)
        return -1;
    uint64_t used = m_startOffset + Position();
    return used >= m_size ? 0 : int64_t(m_size - used);
}

long CFileInput::Fill(uint8_t* dst, size_t cap)
{
    if (!m_file)
        return 0;
    size_t got = std::fread(dst, 1, cap, m_file);
    if (got == 0 && std::ferror(m_file)) {
        SetError(std::string("read error: ") + std::strerror(errno));
        return -1;
    }
    return long(got);
}
