/*
 * Runs one canvas drawing on a worker thread. CWUlventThd owns the thread, the picture buffer and
 * the pause and stop flags. Entry sizes the picture and draws it through DrawCanvasPicture,
 * handing itself to the walk as the stop test. TestDestroy publishes progress, blocks while paused
 * and releases the picture mutex around that wait, so CopyPicture on another thread can read a
 * partial picture. CDrawingThreadSlot keeps at most one such thread, does all access under its own
 * mutex, and joins a finished thread before starting the next. FailNextForTest arms one injected
 * failure, either at construction (1) or at thread start (2).
 */
#include "drawing/drawthread.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <system_error>

#include "database/dbutils.h"

namespace {
// Holds the step that fails next: 0 for none, 1 for construction, 2 for start.
std::atomic<int> g_failNext{0};
}

void CWUlventThd::FailNextForTest(int which)
{
    g_failNext = which;
}

int CWUlventThd::TakeFailure(int which)
{
    int expected = which;
    // Compare-exchange checks and clears in one step, so each arming fails exactly one call. After
    // FailNextForTest(2), TakeFailure(1) returns 0 and leaves it armed, while TakeFailure(2)
    // returns 2 and clears it.
    return g_failNext.compare_exchange_strong(expected, 0) ? which : 0;
}

std::string FormatRefreshText(std::int64_t seconds)
{
    // Negative spans print as 00m:00s. For example, 125 seconds prints as "Refresh 02m:05s".
    if (seconds < 0)
        seconds = 0;
    char text[64];
    std::snprintf(text, sizeof text, "Refresh %02lldm:%02llds\n", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

CWUlventThd::CWUlventThd(ICanvasServices* canvas, const DrawParams& params)
    : m_canvas(canvas), m_params(params), m_pictureLock(m_pictureMutex, std::defer_lock)
{
    if (TakeFailure(1))
        throw std::bad_alloc();
}

CWUlventThd::~CWUlventThd()
{
    // Stop sets the stop flag, wakes a paused drawing and joins, so the thread cannot outlive this
    // object.
    Stop();
}

bool CWUlventThd::Run()
{
    // A thread object runs at most once.
    if (m_started)
        return false;
    try {
        if (TakeFailure(2))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        // A thread that cannot start throws system_error; that is reported as false, and m_started
        // stays false.
        m_thread = std::thread([this] { Entry(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_started = true;
    return true;
}

bool CWUlventThd::IsPaused() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_paused;
}

void CWUlventThd::Pause()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_paused = true;
}

void CWUlventThd::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_paused = false;
    }
    m_stateCv.notify_all();
}

void CWUlventThd::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_stopRequested = true;
        m_paused = false;
    }
    m_stateCv.notify_all();
    Wait();
}

void CWUlventThd::Wait()
{
    // std::thread::join throws when called from the joined thread itself, so that case is skipped.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CWUlventThd::TestDestroy()
{
    m_progress.store(m_elementCounter, std::memory_order_relaxed);
    // The picture lock is dropped and retaken on every call, not only while paused, which gives
    // CopyPicture a chance to get in between checks.
    const bool held = m_pictureLock.owns_lock();
    if (held)
        m_pictureLock.unlock();
    {
        std::unique_lock<std::mutex> lock(m_stateMutex);
        // Stop clears m_paused as well as setting the flag, so a paused drawing wakes up and then
        // returns true here.
        m_stateCv.wait(lock, [this] { return !m_paused || m_stopRequested.load(); });
    }
    if (held)
        m_pictureLock.lock();
    return m_stopRequested.load();
}

bool CWUlventThd::CopyPicture(std::vector<std::uint32_t>& pixels, int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_pictureMutex);
    // Returns false until Entry has sized the picture.
    if (!m_havePicture)
        return false;
    width = m_picture.GetWidth();
    height = m_picture.GetHeight();
    pixels.assign(m_picture.GetPixels(), m_picture.GetPixels() + size_t(width) * size_t(height));
    return true;
}

void CWUlventThd::Entry()
{
    const std::time_t start = std::time(nullptr);
    ICanvasServices* ui = m_canvas;
    // m_finished is set on every return path so that Reap and LastStats can see that the drawing
    // has ended.
    if (!ui) {
        m_finished = true;
        return;
    }
    ui->SetStatusText("drawing...use Pause(F7)/Stop(F8)..", 2);
    if (!m_params.document || m_params.tops.empty()) {
        ui->OnDrawingEnd();
        m_finished = true;
        return;
    }
    ui->SetWaitCursor();
    bool stopped = false;
    try {
        m_pictureLock.lock();
        // Negative sizes are clamped to 0, and a failed resize is handled as out of memory.
        if (!m_picture.Resize(std::max(0, m_params.width), std::max(0, m_params.height)))
            throw std::bad_alloc();
        m_havePicture = true;
        // The drawing counts as stopped if the walk stopped, or if a stop request arrived after
        // the walk had finished.
        stopped = !DrawCanvasPicture(m_picture, m_params, ui, this, &m_stats) || m_stopRequested.load();
        m_pictureLock.unlock();
    } catch (const std::bad_alloc&) {
        FatalOutOfMemory();
    } catch (const std::exception& e) {
        // An exception thrown mid-draw can leave the member lock held, and that would block
        // CopyPicture callers.
        if (m_pictureLock.owns_lock())
            m_pictureLock.unlock();
        ui->LogMessage(std::string("Drawing failed: ") + e.what(), 0);
        stopped = true;
    }
    // The refresh time goes out before the end, so that what the canvas shows at the end
    // (the selection count) follows it in the status field.
    if (!stopped) {
        ui->RestoreModeCursor();
        ui->SetStatusText(FormatRefreshText(std::int64_t(std::time(nullptr) - start)), 2);
    }
    ui->OnDrawingEnd();
    m_finished = true;
}

bool DrawCanvasPicture(CRasterDevice& dev, const DrawParams& params, ICanvasServices* canvas, IDrawStopTest* stop,
                       DrawStats* stats)
{
    // Without a canvas only the walk draws. With one, the background and the optional grid are
    // shown at once, each before the walk begins.
    if (canvas) {
        canvas->DrawBackground(dev, params);
        canvas->ShowPictureSoFar();
        if (params.drawGrid) {
            canvas->DrawGrid(dev, params);
            canvas->ShowPictureSoFar();
        }
    }
    CDrawWalk walk(dev, params, canvas, stop);
    walk.drawThreads = DefaultDrawThreads();
    walk.DrawLayout();
    if (stats)
        *stats = walk.Stats();
    // The extract band is drawn even after a stop, but axes and origin are drawn only after a
    // complete walk.
    if (canvas && params.hasExtractBand)
        canvas->DrawExtractBand(dev, params);
    if (walk.Stopped())
        return false;
    if (canvas) {
        if (params.drawAxes)
            canvas->DrawAxes(dev, params);
        if (params.drawOrigin)
            canvas->DrawOrigin(dev, params);
    }
    return true;
}

// ---------------------------------------------------------------- slot

bool CDrawingThreadSlot::Start(const DrawParams& params)
{
    // This is declared before the lock guard, so a previous thread object is destroyed only after
    // m_mutex has been released.
    std::unique_ptr<CWUlventThd> old;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only one drawing runs at a time.
    if (m_thread && m_thread->IsRunning())
        return false;
    old = std::move(m_thread);  // a finished drawing: joined below
    if (old)
        old->Wait();
    std::unique_ptr<CWUlventThd> t;
    try {
        t.reset(new CWUlventThd(m_canvas, params));
    } catch (const std::bad_alloc&) {
        if (m_canvas) {
            m_canvas->LogMessage("Can't create draw!", 0);
            m_canvas->OnDrawingEnd();
        }
        return false;
    }
    // On failure t is destroyed here; its Stop finds no joinable thread and returns at once.
    if (!t->Run()) {
        if (m_canvas) {
            m_canvas->LogMessage("Can't start drawing!", 0);
            m_canvas->OnDrawingEnd();
        }
        return false;
    }
    m_thread = std::move(t);
    return true;
}

bool CDrawingThreadSlot::IsDrawing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread && m_thread->IsRunning();
}

bool CDrawingThreadSlot::TogglePause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread || !m_thread->IsRunning())
        return false;
    if (m_thread->IsPaused()) {
        m_thread->Resume();
        if (m_canvas)
            m_canvas->SetStatusText("drawing resumed..use (F7) to pause again", 2);
    } else {
        m_thread->Pause();
        if (m_canvas)
            m_canvas->SetStatusText("drawing paused..use (F7) to resume", 2);
    }
    return true;
}

bool CDrawingThreadSlot::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A drawing that is no longer running is still joined here.
    if (!m_thread || !m_thread->IsRunning()) {
        if (m_thread)
            m_thread->Wait();
        return false;
    }
    if (m_canvas)
        m_canvas->OnDrawingEnd();
    // This blocks under m_mutex until Entry returns.
    m_thread->Stop();
    if (m_canvas)
        m_canvas->SetStatusText("drawing stopped", 2);
    return true;
}

void CDrawingThreadSlot::Reap()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Joins only after Entry has set m_finished, so this call does not wait on a drawing in
    // progress.
    if (m_thread && m_thread->IsFinished())
        m_thread->Wait();
}

bool CDrawingThreadSlot::CopyPicture(std::vector<std::uint32_t>& pixels, int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread && m_thread->CopyPicture(pixels, width, height);
}

std::uint64_t CDrawingThreadSlot::Progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread ? m_thread->Progress() : 0;
}

DrawStats CDrawingThreadSlot::LastStats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Default stats are returned until a drawing has finished.
    if (!m_thread || !m_thread->IsFinished())
        return DrawStats();
    return m_thread->Stats();
}
