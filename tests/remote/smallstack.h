#pragma once
// Runs a function on a thread with a small stack: code that recursed once per
// level of its input would crash there.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

inline void OnSmallStack(const std::function<void()>& fn, size_t bytes = 256 * 1024)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto call = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(0, pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&fn)));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
