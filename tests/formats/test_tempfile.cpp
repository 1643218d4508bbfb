// The test files' own folders: one per file, gone with it, and never taken away from
// under the process that made them by a death test's child.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "gdsfixture.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(TempFile, EachFileHasAFolderOfItsOwnThatGoesWithIt)
{
    std::string folder;
    {
        const gdstest::TempFile a("same.gds"), b("same.gds");
        EXPECT_NE(a.Path(), b.Path());
        gdstest::WriteFile(a, {'a'});
        EXPECT_TRUE(gdstest::ReadFile(b).empty()) << "b sees a's file";
        gdstest::WriteFile(a.Folder() + "beside.txt", {'x'});
        folder = a.Folder();
        EXPECT_EQ(a.Path(), folder + "same.gds");
    }
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(gdstest::TempDir()));
}

TEST(TempFileDeathTest, AChildThatExitsLeavesTheParentsFilesAlone)
{
    const gdstest::TempFile mine("mine.gds");
    gdstest::WriteFile(mine, {'m'});
    // exit() runs the destructors of the child's statics, the process folder's among them.
    EXPECT_EXIT(
        {
            const gdstest::TempFile child("child.gds");
            gdstest::WriteFile(child, {'c'});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Exists(gdstest::TempDir()));
    EXPECT_EQ(gdstest::ReadFile(mine), (gdstest::Bytes{'m'}));
}

}  // namespace
