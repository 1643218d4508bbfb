#pragma once
// Compressed blocks of OASIS input inflated on a helper thread while the reader parses
// the blocks before them.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Inflates the raw deflate data of one compressed block into out, which ends up holding
// exactly rawBytes bytes. Throws COASError when the data is damaged or inflates to
// another size; the claimed size is trusted for more than the first megabyte only once
// the data has delivered that much.
void OASInflateBlock(const uint8_t* data, size_t size, uint64_t rawBytes, std::vector<uint8_t>& out);

// Blocks handed in are inflated in their order on a helper thread and taken back in the
// same order. A block the helper has not started when it is asked for is inflated by the
// caller itself, so that a lone block costs no wait for the thread; the thread starts
// when a second block is handed in while the first is still waiting.
class COASBlockInflater {
public:
    COASBlockInflater() = default;
    ~COASBlockInflater();
    COASBlockInflater(const COASBlockInflater&) = delete;
    COASBlockInflater& operator=(const COASBlockInflater&) = delete;

    void Submit(std::vector<uint8_t> packed, uint64_t rawBytes);
    // The inflated bytes of the oldest block not yet taken; its error is thrown here.
    // Give the buffer back with Recycle when done with it.
    std::vector<uint8_t> Take();
    void Recycle(std::vector<uint8_t> buffer);
    // An empty buffer, with room left from an earlier block where there is one: for the
    // compressed bytes of the next Submit.
    std::vector<uint8_t> Buffer();
    // Blocks handed in and not yet taken, and the inflated bytes they claim.
    size_t Waiting() const { return m_waiting; }
    uint64_t WaitingBytes() const { return m_waitingBytes; }

private:
    struct Job {
        std::vector<uint8_t> packed;
        uint64_t rawBytes = 0;
        std::vector<uint8_t> out;
        std::exception_ptr error;
        int state = 0;  // 0 waiting, 1 being inflated, 2 done
    };
    void Run();
    // Inflates a waiting job with the lock let go meanwhile (hold is locked on entry and
    // on return); its compressed bytes are kept for reuse.
    void RunJob(Job& job, std::unique_lock<std::mutex>& hold);
    // (Under the lock.)
    std::vector<uint8_t> SpareBuffer();
    void KeepSpare(std::vector<uint8_t> buffer);

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::deque<std::unique_ptr<Job>> m_jobs;
    std::vector<std::vector<uint8_t>> m_spare;
    size_t m_spareBytes = 0;   // their capacity
    bool m_stop = false;
    std::thread m_thread;
    // Touched by the caller's thread only.
    size_t m_waiting = 0;
    uint64_t m_waitingBytes = 0;
};
