#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "drawing/canvasservices.h"
#include "drawing/drawwalk.h"
#include "platform/rasterdevice.h"

// The drawing thread of one canvas: draws background, grid, layout, axes and origin
// into a picture of its own on a joinable thread, so that the user-interface thread
// stays free and can pause, resume or stop it. It calls no wx function: status texts,
// cursors, log messages and the end of the drawing go through the canvas services.
// The picture is guarded by a mutex that the thread releases at every stop test, so
// the canvas's timer can take a consistent copy while the drawing grows.
class CWUlventThd : public IDrawStopTest {
public:
    CWUlventThd(ICanvasServices* canvas, const DrawParams& params);
    // Stops and joins a thread still running.
    ~CWUlventThd() override;
    CWUlventThd(const CWUlventThd&) = delete;
    CWUlventThd& operator=(const CWUlventThd&) = delete;

    // Starts the system thread; false when it cannot be started.
    bool Run();
    bool IsRunning() const { return m_started && !m_finished.load(); }
    bool IsFinished() const { return m_finished.load(); }
    bool IsPaused() const;
    void Pause();
    void Resume();
    // Asks the thread to end (a paused thread is resumed) and waits for it.
    void Stop();
    // Waits for the end of a thread that was started.
    void Wait();

    // The stop test of the walk (drawing thread): lets the picture go for a moment,
    // waits while paused, and answers true once a stop was asked for.
    bool TestDestroy() override;

    // Copy of the picture as it is now (what the blit timer shows); false before the
    // thread made its picture.
    bool CopyPicture(std::vector<std::uint32_t>& pixels, int& width, int& height) const;
    // Counters of the drawing; read them after Wait.
    const DrawStats& Stats() const { return m_stats; }
    bool WasStopped() const { return m_stopRequested.load(); }
    // Elements counted so far, as seen from another thread (updated at every stop test).
    std::uint64_t Progress() const { return m_progress.load(); }

    // Tests only: make the next construction (1) or start (2) fail.
    static void FailNextForTest(int which);
    static int TakeFailure(int which);

private:
    void Entry();

    ICanvasServices* m_canvas;
    DrawParams m_params;
    std::thread m_thread;
    bool m_started = false;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<std::uint64_t> m_progress{0};

    mutable std::mutex m_stateMutex;  // pause state
    std::condition_variable m_stateCv;
    bool m_paused = false;

    mutable std::mutex m_pictureMutex;
    std::unique_lock<std::mutex> m_pictureLock;  // held by the drawing thread while it draws
    CRasterDevice m_picture;
    bool m_havePicture = false;
    DrawStats m_stats;
};

// The canvas's hold on its drawing thread. The user-interface thread starts,
// pauses, stops and reaps the thread through it; the pointer is guarded, so the
// end of a drawing (reported from the thread) and the commands never race on it.
class CDrawingThreadSlot {
public:
    explicit CDrawingThreadSlot(ICanvasServices* canvas) : m_canvas(canvas) {}
    ~CDrawingThreadSlot() { Stop(); }
    CDrawingThreadSlot(const CDrawingThreadSlot&) = delete;
    CDrawingThreadSlot& operator=(const CDrawingThreadSlot&) = delete;

    // Creates and runs a drawing. On failure logs "Can't create draw!" or
    // "Can't start drawing!" as an error, ends the drawing state and answers false.
    bool Start(const DrawParams& params);
    // True while a thread draws (paused included).
    bool IsDrawing() const;
    // F7: pauses or resumes a running drawing and shows the status text; false
    // (and nothing) without one.
    bool TogglePause();
    // F8: ends the drawing state, stops the thread and waits for it, shows "drawing
    // stopped"; false (and nothing) without a running drawing. The partial picture stays.
    bool Stop();
    // After the drawing's end was reported: joins the finished thread. The picture stays
    // available until the next Start.
    void Reap();
    bool CopyPicture(std::vector<std::uint32_t>& pixels, int& width, int& height) const;
    std::uint64_t Progress() const;
    // Counters of the last drawing (after it ended).
    DrawStats LastStats() const;

private:
    ICanvasServices* m_canvas;
    mutable std::mutex m_mutex;
    std::unique_ptr<CWUlventThd> m_thread;
};

// The steps of one canvas picture: background, grid (when on), the layout of the top
// structures and the extraction band (when there is one), then, unless the stop test ended the drawing, axes and origin (when on).
// The drawing thread runs it; synchronous drawing runs it on the user-interface thread
// without a stop test. Answers false when the drawing was stopped.
bool DrawCanvasPicture(CRasterDevice& dev, const DrawParams& params, ICanvasServices* canvas, IDrawStopTest* stop,
                       DrawStats* stats = nullptr);

// Elapsed drawing time as the status field shows it: "Refresh 00m:07s\n".
std::string FormatRefreshText(std::int64_t seconds);
