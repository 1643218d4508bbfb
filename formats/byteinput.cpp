/*
 * Provides a buffered forward reader whose refills go through the virtual Fill. Without
 * read-ahead, Refill keeps unread bytes at the front of an owned buffer and fills the rest. With
 * read-ahead, a thread cycles three blocks from spare to filled to ready, and the reader takes
 * them in stream order. The unread tail is copied into each block's head room so the data stays
 * one contiguous run. OnBlockReached and any error of a block are reported on the reader's thread
 * when it reaches that block. CFileInput supplies Fill through fread on an owned or borrowed FILE.
 */
#include "formats/byteinput.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {
// Read-ahead blocks: the data of one Fill() behind room for the unread end of the block
// before it (records of either format are at most 64 KiB + a header, so the head usually
// takes it without touching the owned buffer).
constexpr size_t kAheadHead = size_t(64) << 10;
// Each block holds kAheadHead of head room followed by this much data.
constexpr size_t kAheadData = size_t(512) << 10;
constexpr int kAheadBlocks = 3;   // the one being read and two ahead

// The input whose read-ahead thread this is (null on other threads): SetError from
// Fill() on that thread goes with the block.
thread_local const CByteInput* t_aheadOwner = nullptr;
}  // namespace

struct CByteInput::AheadBlock {
    std::unique_ptr<uint8_t[]> mem;   // kAheadHead + kAheadData bytes
    size_t len = 0;
    bool end = false;                 // Fill() delivered nothing more (end of data or error)
    // Filled by GetFillMarks on the read-ahead thread right after that block's Fill, and passed to
    // OnBlockReached later.
    uint64_t marks[2] = {0, 0};
    std::string error;
};

struct CByteInput::ReadAhead {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<AheadBlock*> ready;   // filled, in stream order
    std::vector<AheadBlock*> spare;
    AheadBlock blocks[kAheadBlocks];
    // A block is handed back to spare only once m_cur has moved to a newer block or to the owned
    // buffer.
    AheadBlock* current = nullptr;   // the block m_cur points into (null: the owned buffer)
    bool stop = false;
    std::string error;                // SetError on the thread, for the block being filled
    std::thread thread;
};

CByteInput::CByteInput() = default;

CByteInput::~CByteInput()
{
    // Normally stopped already by Close or a CReadAheadScope.
    StopAhead(false);
}

void CByteInput::SetError(std::string text)
{
    // Only the first error is kept; an empty text becomes "read error".
    if (text.empty())
        text = "read error";
    if (t_aheadOwner == this) {
        if (m_ahead->error.empty())
            m_ahead->error = std::move(text);
        return;
    }
    if (m_errorText.empty())
        m_errorText = std::move(text);
}

void CByteInput::StartReadAhead()
{
    // Does nothing while already reading ahead, for memory sources, or after the end has been
    // reached.
    if (m_ahead || m_memory || m_eof)
        return;
    m_ahead.reset(new ReadAhead);
    for (AheadBlock& b : m_ahead->blocks) {
        b.mem.reset(new uint8_t[kAheadHead + kAheadData]);
        m_ahead->spare.push_back(&b);
    }
    m_ahead->thread = std::thread([this] { RunAhead(); });
}

void CByteInput::RunAhead()
{
    ReadAhead& ra = *m_ahead;
    t_aheadOwner = this;
    for (;;) {
        AheadBlock* b;
        {
            std::unique_lock<std::mutex> lock(ra.mutex);
            ra.cv.wait(lock, [&ra] { return ra.stop || !ra.spare.empty(); });
            if (ra.stop)
                break;
            b = ra.spare.back();
            ra.spare.pop_back();
        }
        // Fill runs outside the lock, so the reader can keep consuming the block it holds.
        const long got = Fill(b->mem.get() + kAheadHead, kAheadData);
        b->len = got > 0 ? size_t(got) : 0;
        b->end = got <= 0;
        GetFillMarks(b->marks);
        // An error that Fill set through SetError on this thread moves into the block, so the
        // reader sees it only when it reaches this data.
        b->error.swap(ra.error);
        ra.error.clear();
        {
            std::lock_guard<std::mutex> lock(ra.mutex);
            ra.ready.push_back(b);
        }
        ra.cv.notify_all();
        // The thread ends after a block marked end, which is therefore always the last ready
        // entry.
        if (b->end)
            break;
    }
    t_aheadOwner = nullptr;
}

void CByteInput::ReleaseBlock(AheadBlock* b)
{
    {
        std::lock_guard<std::mutex> lock(m_ahead->mutex);
        m_ahead->spare.push_back(b);
    }
    m_ahead->cv.notify_all();
}

void CByteInput::KeepInBuffer(size_t bytes)
{
    const size_t avail = size_t(m_end - m_cur);
    const bool inBuffer = m_buf && m_cur >= m_buf.get() && m_cur <= m_buf.get() + m_bufCap;
    if (!m_buf || m_bufCap < bytes) {
        std::unique_ptr<uint8_t[]> nb(new uint8_t[bytes]);
        if (avail)
            std::memcpy(nb.get(), m_cur, avail);
        m_buf = std::move(nb);
        m_bufCap = bytes;
    } else if (m_cur != m_buf.get() && avail) {
        // When m_cur lies in the same buffer the ranges may overlap, which needs memmove. Bytes in
        // a read-ahead block are copied.
        if (inBuffer)
            std::memmove(m_buf.get(), m_cur, avail);
        else
            std::memcpy(m_buf.get(), m_cur, avail);
    }
    m_cur = m_buf.get();
    m_end = m_cur + avail;
}

size_t CByteInput::RefillAhead(size_t n)
{
    ReadAhead& ra = *m_ahead;
    size_t avail = size_t(m_end - m_cur);
    while (avail < n && !m_eof) {
        AheadBlock* b;
        {
            std::unique_lock<std::mutex> lock(ra.mutex);
            ra.cv.wait(lock, [&ra] { return !ra.ready.empty(); });
            b = ra.ready.front();
            ra.ready.pop_front();
        }
        const uint64_t pos0 = m_fillPos;
        const size_t len = b->len;
        const bool end = b->end;
        const uint64_t marks[2] = {b->marks[0], b->marks[1]};
        std::string error;
        error.swap(b->error);
        if (len) {
            uint8_t* data = b->mem.get() + kAheadHead;
            AheadBlock* previous = ra.current;
            // For example, 10 unread bytes go to data-10, making m_cur data-10 and m_end data+len.
            if (avail <= kAheadHead) {
                // The unread end goes just before the new data: one contiguous run.
                if (avail)
                    std::memcpy(data - avail, m_cur, avail);
                m_cur = data - avail;
                m_end = data + len;
                ra.current = b;
            } else {
                // A request longer than the head: gather in the owned buffer.
                KeepInBuffer(std::max(m_bufSize, avail + len));
                std::memcpy(m_buf.get() + avail, data, len);
                m_end = m_cur + avail + len;
                ra.current = nullptr;
                ReleaseBlock(b);
            }
            // The previous block is released only after its unread bytes were copied out, because
            // m_cur pointed into it.
            if (previous)
                ReleaseBlock(previous);
            avail += len;
            m_fillPos += len;
        } else {
            ReleaseBlock(b);
        }
        // Also called for an empty block, with pos0 equal to m_fillPos.
        OnBlockReached(pos0, m_fillPos, marks);
        if (end) {
            m_eof = true;
            if (!error.empty())
                SetError(error);
        }
    }
    return avail;
}

void CByteInput::StopAhead(bool keepData)
{
    if (!m_ahead)
        return;
    ReadAhead& ra = *m_ahead;
    {
        // stop is set under the lock so the waiting thread cannot miss it. A thread that is inside
        // Fill finishes that Fill before join returns.
        std::lock_guard<std::mutex> lock(ra.mutex);
        ra.stop = true;
    }
    ra.cv.notify_all();
    if (ra.thread.joinable())
        ra.thread.join();
    if (keepData) {
        // Whatever was read ahead stays for the reads that follow, in order.
        size_t total = size_t(m_end - m_cur);
        for (const AheadBlock* b : ra.ready)
            total += b->len;
        // KeepInBuffer first copies the unread bytes out of the current block, which m_ahead.reset
        // frees below.
        KeepInBuffer(std::max(total, m_bufSize));
        for (AheadBlock* b : ra.ready) {
            const uint64_t pos0 = m_fillPos;
            // m_end now points into the owned buffer, which is large enough for every ready block.
            std::memcpy(const_cast<uint8_t*>(m_end), b->mem.get() + kAheadHead, b->len);
            m_end += b->len;
            m_fillPos += b->len;
            OnBlockReached(pos0, m_fillPos, b->marks);
            if (b->end) {
                m_eof = true;
                if (!b->error.empty())
                    SetError(b->error);
            }
        }
    } else {
        // Without keepData every buffered byte is dropped.
        m_cur = m_end = m_buf.get();
    }
    m_ahead.reset();
}

void CByteInput::ResetInput()
{
    StopAhead(false);
    m_cur = m_end = m_buf.get();
    m_fillPos = 0;
    m_eof = false;
    m_memory = false;
    m_fail = false;
    m_errorText.clear();
}

void CByteInput::SetMemory(const uint8_t* data, size_t size)
{
    // m_eof and m_memory together stop Refill from ever calling Fill. m_fillPos = size gives
    // Position = size minus the unread bytes.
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
        // b is zeroed so a failed read leaves a defined value.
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
    if (m_ahead)
        return RefillAhead(n);
    KeepInBuffer(std::max(m_bufSize, n));
    while (avail < n) {
        const uint64_t pos0 = m_fillPos;
        long got = Fill(m_buf.get() + avail, m_bufCap - avail);
        if (got > 0) {
            avail += size_t(got);
            m_end += got;
            m_fillPos += uint64_t(got);
        }
        uint64_t marks[2];
        GetFillMarks(marks);
        // Reported even when got <= 0, with pos0 equal to m_fillPos. A 0 or -1 from Fill ends all
        // further refills.
        OnBlockReached(pos0, m_fillPos, marks);
        if (got <= 0) {
            m_eof = true;
            break;
        }
    }
    return avail;
}

template <class Take>
uint64_t CByteInput::Consume(uint64_t n, const Take& take)
{
    uint64_t done = 0;
    while (done < n) {
        // Takes at most what is buffered at each step, so n is never allocated up front.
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
    // A null path, a failed stat or a file that is not regular all give 0.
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
        // Attach can start mid-file; the offset lets RemainingHint count from the stream's current
        // position.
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
    // The thread is joined before fclose so that Fill never reads a closed stream.
    StopAhead(false);
    bool ok = !HasError();
    // The result is false if a read error was recorded or fclose fails; a borrowed stream is left
    // open.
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
    // For example, size 1000, start offset 200 and 300 bytes consumed leave 500.
    uint64_t used = m_startOffset + Position();
    return used >= m_size ? 0 : int64_t(m_size - used);
}

long CFileInput::Fill(uint8_t* dst, size_t cap)
{
    if (!m_file)
        return 0;
    size_t got = std::fread(dst, 1, cap, m_file);
    // A short or empty read without ferror means end of file and returns the count; only an error
    // returns -1.
    if (got == 0 && std::ferror(m_file)) {
        SetError(std::string("read error: ") + std::strerror(errno));
        return -1;
    }
    return long(got);
}
