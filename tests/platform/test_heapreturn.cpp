#include "platform/heapreturn.h"
#include "platform/memprobe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMiB = 1024 * 1024;

// Seen from outside, so that the compiler cannot drop a block that is only written and freed.
char* volatile g_lastBlock = nullptr;

// A block of that size with every page written (resident).
char* Written(size_t bytes)
{
    char* p = static_cast<char*>(std::malloc(bytes));
    if (p)
        std::memset(p, 0x5a, bytes);
    g_lastBlock = p;
    return g_lastBlock;
}

// After a document's large buffer is freed, the next document's buffers of a few MiB must
// still go back to the system when they are freed (glibc would serve them from its heap
// and keep them, having raised its thresholds to the size of the freed buffer).
TEST(HeapReturn, LargeBlocksKeepMappingsOfTheirOwnAfterALargerOneWasFreed)
{
    if (!qvr::FixHeapThresholds())
        GTEST_SKIP() << "not glibc's allocator";
    std::free(Written(24 * kMiB));
    std::vector<char*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(Written(3 * kMiB));
        ASSERT_NE(blocks.back(), nullptr);
    }
    const uint64_t held = qvr::ResidentBytes();
    for (char* p : blocks)
        std::free(p);
    const uint64_t after = qvr::ResidentBytes();
    ASSERT_GT(held, after);
    EXPECT_GE(held - after, 20 * kMiB);
}

// Blocks below the threshold freed under one still in use stay with the heap until the
// free pages are handed back.
TEST(HeapReturn, FreePagesUnderABlockInUseGoBackWhenAsked)
{
    if (!qvr::FixHeapThresholds())
        GTEST_SKIP() << "not glibc's allocator";
    std::vector<char*> blocks;
    for (int i = 0; i < 200; ++i) {
        blocks.push_back(Written(100 * 1024));
        ASSERT_NE(blocks.back(), nullptr);
    }
    char* pin = Written(64);
    const uint64_t held = qvr::ResidentBytes();
    for (char* p : blocks)
        std::free(p);
    qvr::ReturnFreeHeapPages();
    const uint64_t after = qvr::ResidentBytes();
    std::free(pin);
    ASSERT_GT(held, after);
    EXPECT_GE(held - after, 15 * kMiB);
}

// A worker thread (a reader, a drawing) filled its arena and ended; the user-interface
// thread frees the small records it left (as a document's close does): then the whole
// arena goes back, although those records lay between the worker's freed blocks and the
// arena's top.
TEST(HeapReturn, AFinishedThreadsArenaGivesItsPagesBack)
{
    if (!qvr::FixHeapThresholds())
        GTEST_SKIP() << "not glibc's allocator";
    uint64_t held = 0;
    char* records[64];
    std::thread worker([&held, &records] {
        char* large[200];   // on the stack: nothing else of the thread's is freed after them
        for (char*& p : large)
            p = Written(100 * 1024);
        for (char*& p : records)
            p = Written(32);
        held = qvr::ResidentBytes();
        for (char* p : large)
            std::free(p);
    });
    worker.join();
    // This thread's own cache of such blocks is full, as it is after a load.
    char* own[8];
    for (char*& p : own)
        p = Written(32);
    for (char* p : own)
        std::free(p);
    for (char* p : records)
        std::free(p);
    qvr::ReturnFreeHeapPages();
    const uint64_t after = qvr::ResidentBytes();
    ASSERT_GT(held, after);
    EXPECT_GE(held - after, 15 * kMiB);
}

}  // namespace
