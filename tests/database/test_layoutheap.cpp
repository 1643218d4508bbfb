#include "database/layoutheap.h"
#include "platform/pagesource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

bool AllZero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

TEST(LayoutHeap, NullZeroAndOverflow)
{
    LayoutHeapFree(nullptr);   // ignored

    void* zero = LayoutHeapAlloc(0);
    ASSERT_NE(zero, nullptr);
    std::memset(zero, 0xAB, 8);   // a zero-byte request still gives a usable block
    LayoutHeapFree(zero);

    EXPECT_EQ(LayoutHeapCalloc(SIZE_MAX / 2, 3), nullptr);
    EXPECT_EQ(LayoutHeapCalloc(65536, SIZE_MAX / 65535), nullptr);
    EXPECT_EQ(LayoutHeapAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(LayoutHeapAlloc(SIZE_MAX - 64), nullptr);
}

TEST(LayoutHeap, AlignmentAndZeroedReuse)
{
    // Dirty blocks of every size class, free them, and ask for zeroed ones of the same sizes.
    const size_t sizes[] = {1, 7, 8, 9, 23, 56, 100, 240, 256, 257, 1000, 4096, 8193, 32767, 32768, 32769, 300000};
    std::vector<void*> blocks;
    for (size_t n : sizes) {
        void* p = LayoutHeapAlloc(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << n;
        std::memset(p, 0xFF, n);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        LayoutHeapFree(p);
    blocks.clear();
    for (size_t n : sizes) {
        void* p = LayoutHeapCalloc(n, 1);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_TRUE(AllZero(p, n)) << n;
        blocks.push_back(p);
    }
    for (void* p : blocks)
        LayoutHeapFree(p);
}

TEST(LayoutHeap, LargeBlockGoesBackToTheSystemWhenFreed)
{
    LayoutHeapStats before = LayoutHeapGetStats();
    const size_t mib = 1024 * 1024;
    char* p = static_cast<char*>(LayoutHeapCalloc(mib, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, mib));
    p[mib - 1] = 1;
    EXPECT_EQ(LayoutHeapGetStats().largeBlocks, before.largeBlocks + 1);
    EXPECT_TRUE(qvr::PagesMapped(p, mib));
    LayoutHeapFree(p);
    EXPECT_FALSE(qvr::PagesMapped(p, mib));
    LayoutHeapStats after = LayoutHeapGetStats();
    EXPECT_EQ(after.largeBlocks, before.largeBlocks);
    EXPECT_EQ(after.mappedBytes, before.mappedBytes);
}

TEST(LayoutHeap, RecordsAreReusedAndFreeSegmentsReleased)
{
    // A library's worth of element-sized records, freed in a scrambled order.
    const size_t n = 200000;
    std::vector<void*> recs(n);
    for (auto& r : recs) {
        r = LayoutHeapAlloc(56);
        ASSERT_NE(r, nullptr);
        std::memset(r, 0x5A, 56);
    }
    LayoutHeapStats full = LayoutHeapGetStats();
    EXPECT_GE(full.mappedBytes, n * 56);
    EXPECT_LE(full.mappedBytes, n * 56 * 2 + (8u << 20));

    // Freed and allocated again: same blocks, no new system memory.
    std::vector<void*> some(recs.begin(), recs.begin() + 1000);
    for (void* r : some)
        LayoutHeapFree(r);
    for (size_t i = 0; i < 1000; ++i)
        recs[i] = LayoutHeapAlloc(56);
    EXPECT_EQ(LayoutHeapGetStats().mappedBytes, full.mappedBytes);

    std::mt19937 rng(7);
    std::shuffle(recs.begin(), recs.end(), rng);
    for (void* r : recs)
        LayoutHeapFree(r);
    LayoutHeapTrim();
    LayoutHeapStats empty = LayoutHeapGetStats();
    EXPECT_EQ(empty.blocksInUse, full.blocksInUse - n);
    // At most the segment still shared with other tests' leftovers stays mapped.
    EXPECT_LE(empty.mappedBytes, full.mappedBytes - n * 56 + (4u << 20));
}

TEST(LayoutHeapDeath, ForeignBlockAborts)
{
    void* p = LayoutHeapAlloc(64);
    ASSERT_NE(p, nullptr);
    EXPECT_DEATH(LayoutHeapFree(static_cast<char*>(p) + 4), "");
    LayoutHeapFree(p);
}

} // namespace

namespace {

// A drawing thread making placement nodes while another thread loads: the blocks each
// thread gets must never overlap.
TEST(LayoutHeap, TwoThreadsAllocateAndFree)
{
    auto work = [](unsigned char tag, bool* ok) {
        std::vector<unsigned char*> mine;
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 2000; ++i) {
                auto* p = static_cast<unsigned char*>(LayoutHeapAlloc(24 + (i % 5) * 16));
                if (!p) {
                    *ok = false;
                    return;
                }
                std::memset(p, tag, 24);
                mine.push_back(p);
            }
            for (size_t i = 0; i < mine.size(); i += 2) {
                for (int k = 0; k < 24; ++k)
                    if (mine[i][k] != tag)
                        *ok = false;
                LayoutHeapFree(mine[i]);
                mine[i] = nullptr;
            }
            std::vector<unsigned char*> keep;
            for (auto* p : mine)
                if (p)
                    keep.push_back(p);
            mine.swap(keep);
        }
        for (auto* p : mine)
            LayoutHeapFree(p);
    };
    bool ok1 = true, ok2 = true;
    std::thread a(work, 0x11, &ok1), b(work, 0x22, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

// A reader's scope that begins while the last one is stopping its helper gets a helper
// of its own, and the stopped helper still ends: one that took the new scope for its own
// kept the stopping reader waiting forever.
std::thread g_nextReader;
std::promise<void>* g_nextReaderBegun = nullptr;
std::future<void>* g_nextReaderMayEnd = nullptr;

TEST(LayoutHeap, AFillAheadScopeBeginningWhileTheLastOneStopsNeverHangs)
{
    std::promise<void> begun, mayEnd;
    std::future<void> mayEndFuture = mayEnd.get_future();
    g_nextReaderBegun = &begun;
    g_nextReaderMayEnd = &mayEndFuture;
    // Between the stop and the wait: the next reader begins, on a thread of its own.
    LayoutHeapSetFillStopHook([] {
        LayoutHeapSetFillStopHook(nullptr);
        g_nextReader = std::thread([] {
            LayoutHeapFillAhead scope;
            g_nextReaderBegun->set_value();
            g_nextReaderMayEnd->wait();
        });
        g_nextReaderBegun->get_future().wait();
    });
    LayoutHeapTrim();
    const size_t mapped = LayoutHeapGetStats().mappedBytes;
    auto first = std::async(std::launch::async, [mapped] {
        LayoutHeapFillAhead scope;
        // Until the helper has its segment ready and waits for the next call.
        for (int i = 0; i < 5000 && LayoutHeapGetStats().mappedBytes == mapped; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    const bool ended = first.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    LayoutHeapSetFillStopHook(nullptr);
    mayEnd.set_value();
    if (!ended) {
        // The first reader waits for good: end here rather than at the test runner's limit.
        std::fprintf(stderr, "the first reader's helper never ended\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    ASSERT_TRUE(g_nextReader.joinable());
    g_nextReader.join();
    LayoutHeapTrim();
}

// Readers fill the heap with a helper thread preparing segments ahead; scopes nest and may
// be opened on two threads at once. What the helper prepared and nobody used goes back
// with the other free memory.
TEST(LayoutHeap, FillAheadThreadsServeReadersAndGiveBackWhatIsLeft)
{
    LayoutHeapTrim();
    const LayoutHeapStats before = LayoutHeapGetStats();
    auto fill = [](unsigned char tag, std::vector<unsigned char*>* out, bool* ok) {
        LayoutHeapFillAhead outer;
        LayoutHeapFillAhead inner;   // nested: one helper for both
        for (int i = 0; i < 60000; ++i) {
            auto* p = static_cast<unsigned char*>(LayoutHeapAlloc(40 + (i % 3) * 8));
            if (!p) {
                *ok = false;
                return;
            }
            std::memset(p, tag, 40);
            out->push_back(p);
        }
    };
    std::vector<unsigned char*> a, b;
    bool okA = true, okB = true;
    std::thread ta(fill, 0x33, &a, &okA), tb(fill, 0x44, &b, &okB);
    ta.join();
    tb.join();
    ASSERT_TRUE(okA);
    ASSERT_TRUE(okB);
    for (unsigned char* p : a)
        EXPECT_EQ(p[39], 0x33);
    for (unsigned char* p : b)
        EXPECT_EQ(p[39], 0x44);
    EXPECT_GE(LayoutHeapGetStats().mappedBytes, before.mappedBytes + 120000 * 40);
    for (unsigned char* p : a)
        LayoutHeapFree(p);
    for (unsigned char* p : b)
        LayoutHeapFree(p);
    LayoutHeapTrim();
    EXPECT_LE(LayoutHeapGetStats().mappedBytes, before.mappedBytes);
}

} // namespace

namespace {

// Readers on several threads take blocks in batches and keep what they free, while other
// threads free some of their blocks (a document closed on the user-interface thread). No
// block is handed out twice, none is lost, and the counts come back when the caches end.
TEST(LayoutHeap, ThreadCachesServeReadersAndTakeBackBlocksFreedElsewhere)
{
    const size_t inUseBefore = LayoutHeapGetStats().blocksInUse;
    constexpr int kThreads = 4;
    constexpr int kBlocks = 30000;
    std::vector<std::vector<unsigned char*>> made(kThreads);
    std::vector<int> bad(kThreads, 0);
    auto reader = [&](int t) {
        LayoutHeapThreadCache cache;
        LayoutHeapThreadCache nested;   // does nothing
        const unsigned char tag = static_cast<unsigned char>(0x10 + t);
        std::vector<unsigned char*>& mine = made[t];
        for (int i = 0; i < kBlocks; ++i) {
            const size_t size = 24 + size_t(i % 4) * 8;
            auto* p = static_cast<unsigned char*>(LayoutHeapAlloc(size));
            if (!p) {
                ++bad[t];
                return;
            }
            std::memset(p, tag, size);
            mine.push_back(p);
            if (i % 3 == 0) {
                // Freed at once on this thread: kept for its next request.
                LayoutHeapFree(mine.back());
                mine.pop_back();
            }
        }
        for (unsigned char* p : mine)
            if (p[0] != tag || p[23] != tag)
                ++bad[t];
    };
    // Half of thread 0's blocks are freed by another thread while thread 0 still reads.
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back(reader, t);
    std::thread first([&] {
        LayoutHeapThreadCache cache;
        reader(0);
        std::thread other([&] {
            for (size_t i = 0; i < made[0].size(); i += 2) {
                LayoutHeapFree(made[0][i]);
                made[0][i] = nullptr;
            }
        });
        other.join();
        // More than the thread keeps: blocks go back to the heap and come again in batches.
        for (int i = 0; i < 5000; ++i)
            made[0].push_back(static_cast<unsigned char*>(LayoutHeapAlloc(24)));
        // Many freed at once on this thread: past what it keeps, they go back in batches.
        for (size_t i = made[0].size() - 3000; i < made[0].size(); ++i) {
            LayoutHeapFree(made[0][i]);
            made[0][i] = nullptr;
        }
    });
    first.join();
    for (std::thread& t : threads)
        t.join();

    std::vector<unsigned char*> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(bad[t], 0) << "thread " << t;
        for (unsigned char* p : made[t])
            if (p)
                all.push_back(p);
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a block was handed out twice";
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, inUseBefore + all.size());
    for (unsigned char* p : all)
        LayoutHeapFree(p);
    EXPECT_EQ(LayoutHeapGetStats().blocksInUse, inUseBefore);
}

}  // namespace
