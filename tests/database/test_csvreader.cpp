/*
 * Checks CCsvReader, which reads one line per ReadLine call from an istream, returns the line text
 * unchanged and splits it on any character of a separator set. Fields are then read with
 * GetFieldCount and GetField, and Split splits the current line again. The cases fix quoting, line
 * ends, stale fields after a shorter line, and failing or null streams.
 */
#include "database/csvreader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(CCsvReader& r)
{
    std::vector<std::string> out;
    for (int i = 0; i < r.GetFieldCount(); ++i)
        out.push_back(r.GetField(i));
    return out;
}

// Also checks that ReadLine returns the line exactly as written, quotes included.
std::vector<std::string> SplitOne(const std::string& line, const std::string& sep = ",")
{
    std::istringstream in(line);
    CCsvReader r(&in, sep);
    std::string got;
    r.ReadLine(got);
    EXPECT_EQ(got, line);
    return Fields(r);
}

using V = std::vector<std::string>;

TEST(CsvReader, Splitting)
{
    // By these cases a quote opens a quoted field only as its first character; inside it a doubled
    // quote yields one quote, text after the closing quote is appended, and an unclosed quote runs
    // to the line end. An empty line has no fields.
    const struct {
        std::string line;
        V fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"", {}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"abc\"def,g", {"abcdef", "g"}},
        {"\"abc\"def", {"abcdef"}},
        {"\"abc", {"abc"}},
        {"ab\"c", {"ab\"c"}},
        {" \"a\"", {" \"a\""}},
        {"\"\",x", {"", "x"}},
        {"1,40,0,1,0,255,0,0,3,\"0x00ff00\",100,1,\"metal, top\"",
         {"1", "40", "0", "1", "0", "255", "0", "0", "3", "0x00ff00", "100", "1", "metal, top"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitOne(c.line), c.fields) << c.line;
    EXPECT_EQ(SplitOne("a;b,c", ",;"), (V{"a", "b", "c"}));
}

TEST(CsvReader, FieldsOfAShorterLine)
{
    std::istringstream in("1,2,3,4,5\nx,y,z\n");
    CCsvReader r(&in, ",");
    std::string line;
    ASSERT_TRUE(r.ReadLine(line));
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(r.GetFieldCount(), 3);
    EXPECT_EQ(r.GetField(2), "z");
    // Indices 3 and 4 held values from the longer first line and must now read empty.
    EXPECT_EQ(r.GetField(3), "");
    EXPECT_EQ(r.GetField(4), "");
    EXPECT_EQ(r.GetField(-1), "");
    EXPECT_EQ(r.Split(), 3);
    EXPECT_EQ(r.GetField(0), "x");
}

// Every line a caller reading until false gets.
V AllLines(const std::string& text)
{
    std::istringstream in(text);
    CCsvReader r(&in, ",");
    V lines;
    std::string line;
    // The guard ends the loop after 100 lines, so a reader that never returns false fails instead
    // of hanging.
    for (int guard = 0; guard < 100 && r.ReadLine(line); ++guard)
        lines.push_back(line);
    return lines;
}

TEST(CsvReader, LineEnds)
{
    // CR LF, a lone CR and a lone LF each end one line, two ends in a row give an empty line, and
    // an end at the very end adds none.
    const struct {
        std::string text;
        V lines;
    } cases[] = {
        {"a\nb", {"a", "b"}},            // a last line without a line end is not lost
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"", {}},
        {"x\r", {"x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllLines(c.text), c.lines) << c.text;
}

// A stream that fails with an error (not the end of data) after some characters.
class FailingBuf : public std::streambuf {
public:
    explicit FailingBuf(std::string data) : m_data(std::move(data)) {}

protected:
    // Returns the next character without consuming it and throws once the data is used up; istream
    // turns a throw from its buffer into badbit.
    int_type underflow() override
    {
        if (m_pos < m_data.size())
            return traits_type::to_int_type(m_data[m_pos]);
        throw std::ios_base::failure("device error");
    }
    int_type uflow() override
    {
        int_type c = underflow();
        ++m_pos;
        return c;
    }

private:
    std::string m_data;
    size_t m_pos = 0;
};

TEST(CsvReader, ReadErrorStopsTheCaller)
{
    FailingBuf buf("a,b\nc");
    std::istream in(&buf);
    CCsvReader r(&in, ",");
    std::string line;
    EXPECT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "a,b");
    EXPECT_FALSE(r.ReadLine(line));   // error in the middle of the line
    EXPECT_FALSE(r.ReadLine(line));   // and it stays an error
    EXPECT_EQ(r.GetFieldCount(), 0);

    CCsvReader none(nullptr, ",");
    EXPECT_FALSE(none.ReadLine(line));
}

} // namespace
