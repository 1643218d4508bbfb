/*
 * Checks ElementList, a list of CGDSElement pointers kept in a coded form smaller than plain
 * pointers, against a std::vector model. ExpectSame compares size, iteration, indexing and both
 * ends; the pointers are made-up addresses from At, so any bit pattern can be tried. The cases
 * cover storage size for near and alternating addresses, entries the coding cannot step to, and
 * random appends, Set, EraseFirst, RemoveIf and clear.
 */
#include "database/elementlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Addresses only: the list never looks at the records.
CGDSElement* At(uintptr_t addr)
{
    return reinterpret_cast<CGDSElement*>(addr);
}

std::vector<CGDSElement*> All(const ElementList& l)
{
    return std::vector<CGDSElement*>(l.begin(), l.end());
}

void ExpectSame(const ElementList& l, const std::vector<CGDSElement*>& model)
{
    ASSERT_EQ(l.size(), model.size());
    EXPECT_EQ(All(l), model);
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(l[i], model[i]) << i;
    if (!model.empty()) {
        EXPECT_EQ(l.front(), model.front());
        EXPECT_EQ(l.back(), model.back());
    }
}

TEST(ElementList, CloseRecordsTakeAboutTwoAndAHalfBytesEach)
{
    ElementList l;
    std::vector<CGDSElement*> model;
    const uintptr_t base = uintptr_t(0x7f0000000000);
    for (size_t i = 0; i < 100000; ++i) {
        model.push_back(At(base + 40 * i));
        l.push_back(model.back());
    }
    l.ShrinkToFit();
    ExpectSame(l, model);
    // 100000 entries 40 bytes apart must fit in 250064 bytes once ShrinkToFit has dropped spare
    // capacity.
    EXPECT_LE(l.StorageBytes(), 100000 * 5 / 2 + 64);
}

// A list alternating between records of two or three spans far apart (records of several
// sizes) keeps its steps: each group counts from two or four addresses.
TEST(ElementList, RecordsFromSeveralPlacesTakeAboutThreeBytesEach)
{
    const uintptr_t a = uintptr_t(0x7f0000000000), b = a + (uintptr_t(64) << 20), c = a - (uintptr_t(1) << 30);
    for (size_t places : {2, 3}) {
        SCOPED_TRACE(places);
        ElementList l;
        std::vector<CGDSElement*> model;
        for (size_t i = 0; i < 100000; ++i) {
            // i % 5 % places cycles through the places: for two places i % 5 = 0..4 gives a, b, a,
            // b, a; for three, a, b, c, a, b. Addresses in b count down, so the steps differ in
            // sign.
            const size_t at = i % 5 % places;
            model.push_back(At(at == 0 ? a + 24 * i : at == 1 ? b - 40 * i : c + 48 * i));
            l.push_back(model.back());
        }
        l.ShrinkToFit();
        ExpectSame(l, model);
        EXPECT_LE(l.StorageBytes(), 100000 * (places == 2 ? 3 : 3.5) + 64);
        // Replacing entries keeps the coding right, a place too many included.
        for (size_t i : {size_t(0), size_t(33), size_t(99999)}) {
            // The new address lies 1 << 30 bytes above b, a place the list has not seen, and it
            // replaces the first, a middle and the last entry.
            model[i] = At(b + (uintptr_t(1) << 30) + 8 * i);
            l.Set(i, model[i]);
            ExpectSame(l, model);
        }
    }
}

TEST(ElementList, FarApartAndOddEntriesKeepPlainPointers)
{
    struct Case {
        const char* name;
        std::vector<uintptr_t> addrs;
    };
    // Offsets are multiples of 8, and the limit cases sit exactly on the bounds their names give,
    // on either side of a base.
    const uintptr_t b = uintptr_t(0x7f0000000000);
    const Case cases[] = {
        {"jump beyond 16 bits of steps", {b, b + 8, b + 8 * 40000, b + 16}},
        {"backwards jump", {b + 8 * 70000, b, b + 8}},
        {"null entries", {0, b, 0, b + 8}},
        {"whole address range", {8, ~uintptr_t(7), b}},
        {"steps at the 16-bit limits", {b, b + 8 * 32767, b - 8 * 32768}},
        {"two places at the 15-bit limits", {b, b + 8 * 40000, b + 8 * 16383, b + 8 * 40000 - 8 * 16384, b - 8 * 16384}},
        {"three places", {b, b + 8 * 40000, b + 8 * 80000, b + 8}},
        {"five places", {b, b + 8 * 40000, b + 8 * 80000, b + 8 * 120000, b - 8 * 40000, b + 8 * 80001, b + 16}},
        {"four places at the 14-bit limits", {b, b + 8 * 40000, b + 8 * 8191, b - 8 * 8192, b + 8 * 80000, b - 8 * 40000, b + 8 * 48191}},
        {"second place at an odd address", {b, b + 8 * 40000 + 2, b + 8 * 40001 + 2, b + 8}},
        {"odd address", {b + 1, b + 3, b + 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementList l;
        std::vector<CGDSElement*> model;
        // Pad to put the entries both at the start of a group and inside one.
        for (int pad : {0, 5}) {
            for (int i = 0; i < pad; ++i) {
                model.push_back(At(b + 8 * i));
                l.push_back(model.back());
            }
            // The list ends up as the case's addresses, five padding entries, then the addresses
            // again.
            for (uintptr_t a : c.addrs) {
                model.push_back(At(a));
                l.push_back(model.back());
            }
        }
        ExpectSame(l, model);
    }
}

// Random appends, replacements (as a reader does when a record shrinks) and removals,
// against a plain vector.
TEST(ElementList, RandomEditsMatchAVector)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ElementList l;
        std::vector<CGDSElement*> model;
        uintptr_t cursor = uintptr_t(0x7f0000000000) + 8 * (rng() % 1000);
        for (int step = 0; step < 600; ++step) {
            // Six steps in ten append, two replace and two erase; an empty model always appends.
            const unsigned op = unsigned(rng() % 10);
            if (op < 6 || model.empty()) {
                // Mostly near the last one, sometimes far away.
                cursor = rng() % 8 ? cursor + 8 * (rng() % 12) : uintptr_t(0x7e0000000000) + 8 * (rng() % (1u << 30));
                // Seven times in eight the address is up to 88 bytes past the last one, so entries
                // can repeat.
                model.push_back(At(cursor));
                l.push_back(model.back());
            } else if (op < 8) {
                const size_t i = size_t(rng() % model.size());
                CGDSElement* e = rng() % 2 ? At(reinterpret_cast<uintptr_t>(model[i]) + 8) : At(8 * (rng() % (1u << 30)));
                model[i] = e;
                l.Set(i, e);
            } else {
                const size_t i = size_t(rng() % model.size());
                CGDSElement* e = model[i];
                // With duplicates possible, both sides remove the first equal entry, which
                // EraseFirst must match.
                model.erase(std::find(model.begin(), model.end(), e));
                EXPECT_TRUE(l.EraseFirst(e));
            }
            if (step % 50 == 0)
                ExpectSame(l, model);
        }
        ExpectSame(l, model);
        // Many at once, in one pass: the rest keeps its order.
        const uintptr_t pick = uintptr_t(8 * (rng() % 5 + 2));
        auto odd = [pick](const CGDSElement* e) { return reinterpret_cast<uintptr_t>(e) % pick == 0; };
        const size_t before = model.size();
        model.erase(std::remove_if(model.begin(), model.end(), odd), model.end());
        EXPECT_EQ(before - model.size(), l.RemoveIf(odd));
        ExpectSame(l, model);
        if (model.empty())
            continue;
        // Every address is a multiple of 8, so 4 is never present and EraseFirst must report
        // false.
        EXPECT_FALSE(l.EraseFirst(At(4)));
        // With duplicates allowed, iteration must reach the first copy of the last value at the
        // same position as the model.
        EXPECT_EQ(std::find(l.begin(), l.end(), model.back()) - l.begin(),
                  std::find(model.begin(), model.end(), model.back()) - model.begin());
        l.clear();
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(l.begin(), l.end());
    }
}

} // namespace
