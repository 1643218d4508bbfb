/*
 * Runs each scene build on a thread of its own, one at a time. Start stops any earlier build,
 * gives the builder the worker's cancel flag and a new generation number, and the thread hands the
 * finished scene, or an empty one carrying an error message, to the done function.
 */
#include "view3d/sceneworker.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "database/gdserror.h"

C3DSceneWorker::C3DSceneWorker(Done done) : m_done(std::move(done)) {}

C3DSceneWorker::~C3DSceneWorker()
{
    Stop();
}

unsigned C3DSceneWorker::Start(C3DSceneParams params)
{
    // The earlier thread must be joined before m_thread is assigned again, since assigning over a
    // joinable std::thread terminates the program.
    Stop();
    m_cancel.store(false);
    params.cancel = &m_cancel;
    const unsigned generation = ++m_generation;
    m_running.store(true);
    m_thread = std::thread([this, generation, p = std::move(params)]() mutable {
        std::shared_ptr<C3DScene> scene;
        try {
            scene = C3DSceneBuilder(std::move(p)).Build();
        } catch (const std::bad_alloc&) {
            // Nothing of the layout was changed: the view stays empty and says why.
            scene = std::make_shared<C3DScene>();
            scene->messages.push_back("3D: not enough memory for the scene\n");
        } catch (const CGDSError& e) {
            scene = std::make_shared<C3DScene>();
            scene->messages.push_back("Error:" + e.GetMessage() + "\n");
        } catch (const std::exception& e) {
            scene = std::make_shared<C3DScene>();
            scene->messages.push_back(std::string("Error:") + e.what() + "\n");
        }
        // Once the flag is set, nothing reaches done, even a scene already built.
        if (scene && !m_cancel.load() && m_done)
            m_done(std::move(scene), generation);
        m_running.store(false);
    });
    return generation;
}

void C3DSceneWorker::Stop()
{
    // Set before joining, so the build ends early instead of running to completion.
    m_cancel.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_running.store(false);
}
