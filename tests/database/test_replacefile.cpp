// A replacing file meets a target that is no regular file: written straight into it,
// never replaced by a file renamed over it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/replacefile.h"

TEST(ReplacingFile, APipeIsWrittenIntoAndStaysAPipe)
{
    char dir[] = "/tmp/qvr_replace_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that does not wait, so that opening the pipe for writing does not block.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CReplacingFile f;
    ASSERT_TRUE(f.Open(fifo.c_str()));
    ASSERT_EQ(std::fputs("bytes", f.Stream()), 1);
    EXPECT_TRUE(f.Commit());
    char buf[16] = {};
    EXPECT_EQ(read(reader, buf, sizeof buf - 1), 5);
    EXPECT_STREQ(buf, "bytes");
    close(reader);
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A folder is no file to write.
    EXPECT_FALSE(f.Open(dir));
    unlink(fifo.c_str());
    EXPECT_EQ(rmdir(dir), 0);  // nothing else was left in it
}
