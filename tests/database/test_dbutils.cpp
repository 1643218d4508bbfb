/*
 * Checks the database helpers: path splitting, file existence, signed byte comparison, float
 * comparison in representable steps, string list lookup, the memory probe and the out-of-memory
 * exit. The memory test swaps the process-wide probe through qvr::SetAvailableMemoryProbe and puts
 * the old one back before the real check. The death tests run FatalOutOfMemory in a child process,
 * once from a separate thread, and match its exit code and error text.
 */
#include "database/dbutils.h"
#include "platform/memprobe.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

TEST(Utilities, FileNames)
{
    const struct {
        const char* path;
        const char* ext;    // null: none
        const char* name;
    } cases[] = {
        {"/home/u/chip.gds", ".gds", "chip.gds"},
        {"/data/dir.old/file", nullptr, "file"},   // a dot in a directory is no extension
        {"top.tar.gz", ".gz", "top.tar.gz"},
        {"a/b.gds", ".gds", "b.gds"},
        {"dir/", nullptr, ""},
        {"C:\\a\\b.gds", ".gds", "C:\\a\\b.gds"},   // a backslash is an ordinary character here
        {"noext", nullptr, "noext"},
        {"", nullptr, ""},
    };
    for (const auto& c : cases) {
        // The extension comes from the last dot of the last path component only, so "top.tar.gz"
        // gives ".gz" and "/data/dir.old/file" gives none.
        const char* ext = GetFileExtension(c.path);
        if (c.ext)
            EXPECT_STREQ(ext, c.ext) << c.path;
        else
            EXPECT_EQ(ext, nullptr) << c.path;
        EXPECT_STREQ(GetFileNameFromPath(c.path), c.name) << c.path;
    }
    EXPECT_EQ(GetFileExtension(nullptr), nullptr);
    EXPECT_EQ(GetFileNameFromPath(nullptr), nullptr);
}

TEST(Utilities, FileExists)
{
    // mkstemp replaces the six X characters and creates the file, so the path exists before the
    // first check and is gone after unlink.
    char path[] = "/tmp/qvr_fileexistsXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(FileExists(path));
    unlink(path);
    EXPECT_FALSE(FileExists(path));
    // A directory does not count as an existing file.
    EXPECT_FALSE(FileExists("/tmp"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(Utilities, CompareBytes)
{
    const unsigned char a[] = {0x00, 0x06, 0x00, 0x02};
    const unsigned char b[] = {0x00, 0x06, 0x00, 0x03};
    const unsigned char hi[] = {0x80};
    const unsigned char lo[] = {0x7F};
    EXPECT_EQ(CompareBytes(a, b, 0), 0);
    // Only the first three bytes are compared, and those match.
    EXPECT_EQ(CompareBytes(a, b, 3), 0);
    EXPECT_EQ(CompareBytes(a, b, 4), -1);
    EXPECT_EQ(CompareBytes(b, a, 4), 1);
    EXPECT_EQ(CompareBytes(hi, lo, 1), -1);   // 0x80 is negative as a signed byte
}

TEST(Utilities, FloatsNearlyEqual)
{
    const float one = 1.0f;
    const float next = std::nextafter(one, 2.0f);
    const float next2 = std::nextafter(next, 2.0f);
    const float tiny = std::nextafter(0.0f, 1.0f);
    // Steps count representable floats between the two values, so 0 and -0 are zero apart and tiny
    // against -tiny two apart, one on each side of zero; a NaN is never near anything.
    const struct {
        float a, b;
        int steps;
        bool near;
    } cases[] = {
        {one, next, 1, true},
        {one, next2, 1, false},
        {one, next2, 2, true},
        {0.0f, -0.0f, 0, true},
        {tiny, -tiny, 2, true},                   // across zero
        {FLT_MAX, -FLT_MAX, INT32_MAX, false},    // bit patterns 2^32 apart: no overflow
        {-1.0f, -std::nextafter(one, 2.0f), 1, true},
        {NAN, NAN, INT32_MAX, false},
        {0.001f, 0.001f, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatsNearlyEqual(c.a, c.b, c.steps), c.near) << c.a << " " << c.b << " " << c.steps;
}

TEST(Utilities, StringListContains)
{
    std::vector<std::string> list = {"TOP", "cell_a", ""};
    EXPECT_TRUE(StringListContains(list, "TOP"));
    // Matching is case-sensitive, and a null name is never found even though the list holds an
    // empty string.
    EXPECT_FALSE(StringListContains(list, "top"));
    EXPECT_TRUE(StringListContains(list, ""));
    EXPECT_FALSE(StringListContains(list, nullptr));
    EXPECT_FALSE(StringListContains({}, "TOP"));
}

uint64_t FakeProbe() { return 12345; }

TEST(Utilities, CheckAvailableMemory)
{
    qvr::AvailableMemoryFn old = qvr::SetAvailableMemoryProbe(&FakeProbe);
    EXPECT_TRUE(CheckAvailableMemory());
    EXPECT_EQ(GetAvailableMemory(), 12345u);
    // The old probe is back before the second call, so the final check sees real free memory.
    qvr::SetAvailableMemoryProbe(old);
    CheckAvailableMemory();
    EXPECT_GT(GetAvailableMemory(), 49152000u);
}

TEST(Utilities, OpenUrlRefusesNothing)
{
    EXPECT_FALSE(OpenUrlInBrowser(nullptr));
    EXPECT_FALSE(OpenUrlInBrowser(""));
}

// Exit code -300 reaches the parent as 212.
TEST(UtilitiesDeath, FatalOutOfMemoryFromAnyThread)
{
    EXPECT_NE(OutOfMemoryText().find("Canceled reading!\nNot enough memory.\nThis program will exit.\n"),
              std::string::npos);
    EXPECT_EXIT(FatalOutOfMemory(), ::testing::ExitedWithCode(212), "Not enough memory");
    EXPECT_EXIT(
        {
            std::thread t([] { FatalOutOfMemory(); });
            t.join();
        },
        ::testing::ExitedWithCode(212), "contact us at");
}

} // namespace
