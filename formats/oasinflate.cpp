/*
 * Inflates raw-deflate CBLOCK payloads to exactly the byte count they claim, and queues such
 * blocks for one worker thread. Submit appends a job, and the worker starts once two jobs wait;
 * Run takes the oldest pending job. Take always returns the front job, inflating it on the
 * caller's thread when no one has started it, so results come out in submit order. Packed and
 * inflated buffers go back to a spare pool bounded in count and total capacity.
 */
#include "formats/oasinflate.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <zlib.h>

#include "formats/oasstream.h"
#include "formats/textformat.h"

namespace {

constexpr const char* kReadCaption = "OAS Read Error";
// Buffers kept for the next blocks (fresh ones would cost their page faults every time).
constexpr size_t kMaxSpare = 12;
constexpr size_t kMaxSpareBytes = size_t(64) << 20;

}  // namespace

void OASInflateBlock(const uint8_t* data, size_t size, uint64_t rawBytes, std::vector<uint8_t>& out)
{
    // The buffer starts at no more than 1 MiB and then grows to twice plus one, capped at the
    // claim. A 3 MiB claim goes 1 MiB, 2 MiB+1, 3 MiB.
    out.resize(size_t(std::min<uint64_t>(rawBytes, uint64_t(1) << 20)));
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Negative window bits select raw deflate with no zlib header.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw COASError("CBLOCK: cannot start decompression", kReadCaption);
    zs.next_in = const_cast<uint8_t*>(data);
    zs.avail_in = uInt(size);
    size_t produced = 0;
    int rc = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= rawBytes) {
                // All claimed bytes are out: the stream must end here.
                uint8_t probe;
                zs.next_out = &probe;
                zs.avail_out = 1;
                rc = inflate(&zs, Z_FINISH);
                // With avail_out at 0 a byte came out, so the data is longer than its claim.
                if (rc != Z_STREAM_END || zs.avail_out == 0)
                    rc = Z_DATA_ERROR;
                break;
            }
            out.resize(size_t(std::min<uint64_t>(rawBytes, uint64_t(out.size()) * 2 + 1)));
        }
        zs.next_out = out.data() + produced;
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END || rc != Z_OK)
            break;
        // Input used up with room still left means the stream is cut short.
        if (zs.avail_in == 0 && produced < out.size()) {
            rc = Z_BUF_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced != rawBytes)
        throw COASError(Printf("CBLOCK data is damaged: %llu bytes inflated, %llu expected", (unsigned long long)produced,
                               (unsigned long long)rawBytes),
                        kReadCaption);
}

COASBlockInflater::~COASBlockInflater()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void COASBlockInflater::Submit(std::vector<uint8_t> packed, uint64_t rawBytes)
{
    auto job = std::make_unique<Job>();
    job->packed = std::move(packed);
    job->rawBytes = rawBytes;
    bool start = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_jobs.push_back(std::move(job));
        // A single queued block never starts the thread; Take inflates it on the caller's thread.
        start = !m_thread.joinable() && m_jobs.size() >= 2;
    }
    ++m_waiting;
    m_waitingBytes += rawBytes;
    if (!start) {
        m_wake.notify_one();
        return;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: Take inflates every block itself.
    }
}

std::vector<uint8_t> COASBlockInflater::Take()
{
    std::unique_lock<std::mutex> hold(m_lock);
    Job* job = m_jobs.front().get();
    // States are 0 pending, 1 running and 2 done. A pending front job is run here instead of
    // waiting for the worker.
    if (job->state == 0)
        RunJob(*job, hold);
    m_done.wait(hold, [job] { return job->state == 2; });
    std::unique_ptr<Job> mine = std::move(m_jobs.front());
    m_jobs.pop_front();
    hold.unlock();
    --m_waiting;
    m_waitingBytes -= mine->rawBytes;
    if (mine->error) {
        Recycle(std::move(mine->out));
        std::rethrow_exception(mine->error);
    }
    return std::move(mine->out);
}

void COASBlockInflater::Recycle(std::vector<uint8_t> buffer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    KeepSpare(std::move(buffer));
}

std::vector<uint8_t> COASBlockInflater::Buffer()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<uint8_t> b = SpareBuffer();
    b.clear();
    return b;
}

void COASBlockInflater::KeepSpare(std::vector<uint8_t> buffer)
{
    if (m_spare.size() < kMaxSpare && buffer.capacity() > 0 && m_spareBytes + buffer.capacity() <= kMaxSpareBytes) {
        m_spareBytes += buffer.capacity();
        m_spare.push_back(std::move(buffer));
    }
}

std::vector<uint8_t> COASBlockInflater::SpareBuffer()
{
    if (m_spare.empty())
        return {};
    std::vector<uint8_t> b = std::move(m_spare.back());
    m_spare.pop_back();
    m_spareBytes -= b.capacity();
    return b;
}

void COASBlockInflater::RunJob(Job& job, std::unique_lock<std::mutex>& hold)
{
    job.state = 1;
    job.out = SpareBuffer();
    hold.unlock();
    try {
        OASInflateBlock(job.packed.data(), job.packed.size(), job.rawBytes, job.out);
    } catch (...) {
        job.error = std::current_exception();
    }
    hold.lock();
    job.state = 2;
    // The packed bytes are no longer needed, so their buffer joins the spares.
    KeepSpare(std::move(job.packed));
    job.packed = std::vector<uint8_t>();
}

void COASBlockInflater::Run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        if (m_stop)
            return;
        Job* job = nullptr;
        for (auto& j : m_jobs)
            if (j->state == 0) {
                job = j.get();
                break;
            }
        if (!job) {
            // Sleeps until Submit queues more work or the destructor sets m_stop.
            m_wake.wait(hold);
            continue;
        }
        RunJob(*job, hold);
        m_done.notify_all();
    }
}
