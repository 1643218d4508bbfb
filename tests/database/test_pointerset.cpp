// The flat set of record addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "database/pointerset.h"

namespace {

// Turns a plain integer into an address value for the set; the test never dereferences these
// addresses.
const void* At(std::uintptr_t a)
{
    return reinterpret_cast<const void*>(a);
}

TEST(PointerSet, HoldsWhatWasInsertedThroughItsGrowth)
{
    PointerSet set;
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(At(8)));
    // A null address is refused: Insert reports false and Contains still finds nothing.
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_FALSE(set.Contains(nullptr));
    // Records 32 bytes apart, as a list's elements lie, and some far away.
    std::set<std::uintptr_t> model;
    for (std::uintptr_t i = 0; i < 5000; ++i) {
        // Six of every seven addresses step by 32 from one base, the rest lie far below it; Insert
        // must report a new value exactly when the model did.
        const std::uintptr_t a = i % 7 ? 0x7f0000000000 + 32 * i : 0x10000 + 8 * i * 7919;
        EXPECT_EQ(model.insert(a).second, set.Insert(At(a)));
    }
    EXPECT_FALSE(set.Insert(At(0x7f0000000000 + 32)));
    EXPECT_EQ(model.size(), set.Size());
    for (std::uintptr_t a : model)
        EXPECT_TRUE(set.Contains(At(a)));
    // Addresses halfway between two inserted neighbours must not be found.
    for (std::uintptr_t i = 0; i < 5000; ++i)
        EXPECT_FALSE(set.Contains(At(0x7f0000000000 + 32 * i + 16)));
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(At(0x7f0000000000 + 32)));
}

}  // namespace
