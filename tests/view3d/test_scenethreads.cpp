// Scene builds on the worker thread: beside a 2D drawing of the same layout (both only
// read it), and cancelled by Stop and by a newer build. These tests need no GTK and also
// run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drawing/drawwalk.h"
#include "drawing/support_draw.h"
#include "support_scene.h"
#include "view3d/sceneworker.h"

using namespace scenetest;

namespace {

// Collects what the worker delivers.
struct Delivery {
    std::mutex mutex;
    std::condition_variable cv;
    std::shared_ptr<C3DScene> scene;
    unsigned generation = 0;
    int count = 0;

    C3DSceneWorker::Done Receiver()
    {
        return [this](std::shared_ptr<C3DScene> s, unsigned g) {
            std::lock_guard<std::mutex> lock(mutex);
            scene = std::move(s);
            generation = g;
            ++count;
            cv.notify_all();
        };
    }
    bool WaitFor(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return count >= n; });
    }
};

class SceneThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStyle(doc, 1, 0, 255, 0, 0);
        m.Begin("Cell");
        m.Rect(1, 0, 0, 8, 8);
        m.Boundary(1, 0, {{0, 0}, {10, 5}, {0, 10}, {3, 5}, {0, 0}});
        m.End();
        top = m.Begin("Top");
        m.ARef("Cell", side, side, {0, 0}, {side * 20, 0}, {0, side * 20});
        m.End();
        m.lib.CalcBBoxesByDepth(top);
        top->SetShow(1);
        params.top = top;
        params.solidFaces = true;
        params.visibility = {{MakeLayerKey(1, 0), true}};
    }

    static constexpr int side = 400;  // 160,000 cells, 320,000 shapes
    ModelBuilder m;
    FakeShellDocument doc;
    CGDSStructure* top = nullptr;
    C3DSceneParams params;
};

TEST_F(SceneThreadTest, ThreadBuildsBesideATwoDimensionalDrawing)
{
    CRasterDevice dev;
    DrawParams p = MakeParams(doc, top, 400, 400, 400.0 / (side * 20), -10, -10);
    dev.Resize(p.width, p.height);
    std::thread draw([&] {
        CDrawWalk walk(dev, p, nullptr, nullptr);
        walk.DrawLayout();
    });
    Delivery d;
    C3DSceneWorker worker(d.Receiver());
    const unsigned g = worker.Start(params);
    ASSERT_TRUE(d.WaitFor(1));
    draw.join();
    EXPECT_EQ(g, d.generation);
    ASSERT_TRUE(d.scene);
    EXPECT_EQ(std::uint64_t(2 * side * side), d.scene->placed);
    EXPECT_EQ(d.scene->shown, Prisms(*d.scene));
}

TEST_F(SceneThreadTest, ThreadStopAndNewerBuildsCancelQuickly)
{
    params.budget = 100000000;
    Delivery d;
    C3DSceneWorker worker(d.Receiver());
    worker.Start(params);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto t0 = std::chrono::steady_clock::now();
    worker.Stop();
    const auto stopped = std::chrono::steady_clock::now() - t0;
    // Generous: sanitizer builds and a loaded machine run slowly; an uncancelled build takes far longer.
    EXPECT_LT(stopped, std::chrono::milliseconds(1000));
    EXPECT_FALSE(worker.IsBuilding());

    // Only the newest of two builds delivers.
    worker.Start(params);
    params.budget = 10;
    const unsigned last = worker.Start(params);
    ASSERT_TRUE(d.WaitFor(1));
    worker.Stop();
    EXPECT_EQ(1, d.count);
    EXPECT_EQ(last, d.generation);
    EXPECT_LE(d.scene->shown, 10u);
}

}  // namespace
