#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Buffered forward-only byte input shared by the plain-file, gzip and in-memory
// sources of both readers. The per-byte and per-record accessors are inline
// buffer reads; only a refill goes through the virtual Fill().
class CByteInput {
public:
    static constexpr size_t kDefaultBufferSize = size_t(1) << 20;

    CByteInput();
    CByteInput(const CByteInput&) = delete;
    CByteInput& operator=(const CByteInput&) = delete;
    virtual ~CByteInput();

    // One byte; false (and the fail flag set) when no byte is left.
    bool NextByte(uint8_t& b)
    {
        if (m_cur < m_end) {
            b = *m_cur++;
            return true;
        }
        return SlowNextByte(b);
    }

    // Makes up to n bytes contiguous at Data(); returns how many are (less than n
    // only at the end of the data or after an error). Does not consume them.
    size_t Ensure(size_t n)
    {
        size_t avail = size_t(m_end - m_cur);
        return avail >= n ? avail : Refill(n);
    }
    const uint8_t* Data() const { return m_cur; }
    size_t Buffered() const { return size_t(m_end - m_cur); }
    // Consumes n bytes, which must be buffered (n <= Buffered()).
    void Advance(size_t n) { m_cur += n; }

    // Copies up to n bytes; returns the count copied. A short count sets the fail flag.
    size_t Read(void* dst, size_t n);
    // Reads exactly n bytes appended to out; false (fail flag set) when the data ends first.
    bool ReadAppend(std::vector<uint8_t>& out, uint64_t n);
    // Drops n bytes; false (fail flag set) when the data ends first.
    bool Skip(uint64_t n);

    // True when no further byte can be read (looks ahead; never consumes).
    bool AtEnd() { return Ensure(1) == 0; }

    // Bytes consumed by the caller since the source was opened.
    uint64_t Position() const { return m_fillPos - uint64_t(m_end - m_cur); }
    // Bytes left when the source knows it (plain files, memory); -1 when unknown (gzip).
    virtual int64_t RemainingHint() const { return -1; }

    // A read came up short (end of data or error). Sticky until ClearFail().
    bool Fail() const { return m_fail; }
    void ClearFail() { m_fail = false; }
    void SetFail() { m_fail = true; }
    // The source reported an I/O or data error (corrupt or truncated compressed data).
    bool HasError() const { return !m_errorText.empty(); }
    const std::string& ErrorText() const { return m_errorText; }

    // Size of the refill buffer; takes effect at the next refill after a reset.
    void SetBufferSize(size_t n) { m_bufSize = n < 16 ? 16 : n; }

    // From now on a helper thread calls Fill() a block or two ahead of the reader, so that
    // reading (or inflating) the file overlaps with parsing it. For a source read forward
    // to its end; memory sources ignore it. StopReadAhead joins the thread and keeps every
    // byte already read for the reads that follow; Close and a reset stop it too. Hold a
    // CReadAheadScope rather than calling these yourself: it stops the thread before the
    // input's destructors run.
    void StartReadAhead();
    void StopReadAhead() { StopAhead(true); }
    bool IsReadingAhead() const { return m_ahead != nullptr; }

protected:
    // Reads up to cap bytes of new data into dst: the count, 0 at the end of the
    // data, -1 on error (after SetError()).
    virtual long Fill(uint8_t* dst, size_t cap) = 0;

    // Marks a source keeps of what its last Fill() delivered, taken on the thread that ran
    // it (the gzip source: the compressed offsets before and after).
    virtual void GetFillMarks(uint64_t marks[2]) const { marks[0] = marks[1] = 0; }
    // The reader reached the data of one Fill(): stream positions [pos0, pos1) and that
    // Fill's marks. Called on the reader's thread, in order.
    virtual void OnBlockReached(uint64_t pos0, uint64_t pos1, const uint64_t marks[2])
    {
        (void)pos0;
        (void)pos1;
        (void)marks;
    }

    // Joins the read-ahead thread, if any; keepData: what it read stays buffered. A source
    // calls it before closing what Fill() reads from.
    void StopAhead(bool keepData);
    // Forgets all buffered data and state; called on open and close.
    void ResetInput();
    // Reads straight from memory that outlives the input: no copy, no refill.
    void SetMemory(const uint8_t* data, size_t size);
    // From Fill() on the read-ahead thread the error is kept with its block and reported
    // when the reader reaches it.
    void SetError(std::string text);

private:
    struct AheadBlock;
    struct ReadAhead;
    size_t RefillAhead(size_t n);
    void RunAhead();
    void ReleaseBlock(AheadBlock* b);
    // Makes room for `bytes` in the owned buffer, keeping the unread bytes at its start.
    void KeepInBuffer(size_t bytes);

    // Hands the buffered bytes to take(data, length) chunk by chunk until n bytes went or
    // the input ends (which marks it failed); returns the bytes handed over.
    template <class Take>
    uint64_t Consume(uint64_t n, const Take& take);
    bool SlowNextByte(uint8_t& b);
    size_t Refill(size_t n);

    std::unique_ptr<uint8_t[]> m_buf;
    size_t m_bufCap = 0;
    size_t m_bufSize = kDefaultBufferSize;
    const uint8_t* m_cur = nullptr;
    const uint8_t* m_end = nullptr;
    uint64_t m_fillPos = 0;  // stream offset of m_end
    bool m_eof = false;      // the source delivered 0 bytes (or failed): no more refills
    bool m_memory = false;
    bool m_fail = false;
    std::string m_errorText;
    std::unique_ptr<ReadAhead> m_ahead;
};

// Reads the input ahead for as long as it lives (see CByteInput::StartReadAhead). Declare
// it after the input, so that it is destroyed first, also when an exception unwinds.
class CReadAheadScope {
public:
    explicit CReadAheadScope(CByteInput& in) : m_in(in) { m_in.StartReadAhead(); }
    ~CReadAheadScope() { m_in.StopReadAhead(); }
    CReadAheadScope(const CReadAheadScope&) = delete;
    CReadAheadScope& operator=(const CReadAheadScope&) = delete;

private:
    CByteInput& m_in;
};

// The size of the file at the path in bytes (0 when it cannot be measured): the
// progress of a compressed file is measured against it.
uint64_t FileSizeOf(const char* path);

// A plain file read in large blocks.
class CFileInput : public CByteInput {
public:
    CFileInput() = default;
    ~CFileInput() override;

    // Opens the path for reading raw bytes; false when it cannot be opened.
    bool Open(const std::string& path);
    // Reads from a stream its owner opened and will close, from its current position.
    void Attach(FILE* file);
    // Closes an owned file, detaches a borrowed one. True when nothing failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    FILE* GetFile() const { return m_file; }
    // Size of the file in bytes (0 when unknown or not open).
    uint64_t FileSize() const { return m_size; }
    int64_t RemainingHint() const override;

protected:
    long Fill(uint8_t* dst, size_t cap) override;

private:
    void Start();

    FILE* m_file = nullptr;
    bool m_owned = false;
    uint64_t m_size = 0;
    uint64_t m_startOffset = 0;
    bool m_sizeKnown = false;
};

// Bytes held in memory, for example an inflated compressed block.
class CMemoryInput : public CByteInput {
public:
    CMemoryInput() = default;
    // Borrows the bytes: they must outlive the reads.
    CMemoryInput(const uint8_t* data, size_t size) { SetMemory(data, size); }
    // Owns the bytes.
    explicit CMemoryInput(std::vector<uint8_t> data) { Assign(std::move(data)); }

    void Assign(std::vector<uint8_t> data)
    {
        m_owned = std::move(data);
        SetMemory(m_owned.data(), m_owned.size());
    }
    void Assign(const uint8_t* data, size_t size)
    {
        m_owned.clear();
        SetMemory(data, size);
    }
    int64_t RemainingHint() const override { return int64_t(Buffered()); }

protected:
    long Fill(uint8_t*, size_t) override { return 0; }

private:
    std::vector<uint8_t> m_owned;
};
