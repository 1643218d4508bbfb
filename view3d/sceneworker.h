#pragma once
// C3DSceneWorker: builds 3D scenes on a thread of its own, so that the user-interface
// thread stays free while a big layout is walked. A newer build or Stop cancels the one
// under way and waits for it (a build looks at its cancel flag often enough to end within
// a few milliseconds). wx-free.
//
// Threads: Start, Stop and IsBuilding belong to one thread (the user-interface thread);
// the done function runs on the worker thread.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "view3d/scene3d.h"

class C3DSceneWorker {
public:
    // Called on the worker thread with the scene of every build that was not cancelled and
    // the number Start gave that build.
    using Done = std::function<void(std::shared_ptr<C3DScene> scene, unsigned generation)>;

    explicit C3DSceneWorker(Done done);
    ~C3DSceneWorker();
    C3DSceneWorker(const C3DSceneWorker&) = delete;
    C3DSceneWorker& operator=(const C3DSceneWorker&) = delete;

    // Cancels a build under way, then starts one (params.cancel is the worker's own).
    // Answers the new build's number.
    unsigned Start(C3DSceneParams params);
    // Cancels a build under way and waits for its thread.
    void Stop();
    bool IsBuilding() const { return m_running.load(); }
    unsigned Generation() const { return m_generation; }

private:
    Done m_done;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    unsigned m_generation = 0;
};
