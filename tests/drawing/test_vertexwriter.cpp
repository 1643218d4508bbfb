// The polygon vertex text file: the format, the rings as written (closing point, repeats,
// orientation, precision), the flattened form and write errors.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "database/gdserror.h"
#include "drawing/vertexwriter.h"
#include "support_flatten.h"

namespace {

std::string Read(const std::string& path)
{
    const gdstest::Bytes b = gdstest::ReadFile(path);
    return std::string(b.begin(), b.end());
}

// The lines of the file that begin (after their indent) with the keyword.
std::vector<std::string> Lines(const std::string& text, const std::string& keyword)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, keyword.size(), keyword) == 0)
            out.push_back(line);
    }
    return out;
}

class VertexWriterTest : public ::testing::Test {
protected:
    std::string Write(CGDSStructure* top, int orientation, int precision, bool flatten, CGDSStructure* only = nullptr)
    {
        // The boxes are computed before export, so each structure's STRBBOX_XY line has a box to
        // print; TOP's box in the first test (100 to 110) comes from A's box moved by its
        // placement.
        m.lib.CalcBBoxesByDepth(top);
        VertexExportOptions o;
        o.path = file;
        o.orientation = orientation;
        o.precision = precision;
        o.flatten = flatten;
        o.topStructure = only;
        // The returned count is kept so tests can check how many boundaries were written.
        count = ExportPolygonVertices(&m.lib, &md.doc, o);
        return Read(o.path);
    }

    ModelDoc md;
    ModelBuilder& m = md.m;
    std::int64_t count = 0;
    const gdstest::TempFile file{"vertices.txt"};
};

TEST_F(VertexWriterTest, TheFileHoldsEveryStructureWithItsBoundariesAndBoxes)
{
    m.Begin("A");
    m.Rect(1, 0, 0, 10, 20);
    m.Rect(7, 0, 0, 1, 1);  // hidden
    m.Text(1, 0, 5, 5, "not a boundary");
    m.End();
    m.Begin("EMPTY");
    m.End();
    CGDSStructure* top = m.Begin("TOP");
    m.SRef("A", 100, 0);
    m.End();
    // Layer 7 is hidden, so its square is neither written nor counted; the label and the reference
    // are not boundaries either, which leaves a count of one.
    md.doc.GetLayerStyle(7, 0)->m_visible = false;
    // Orientation 0 is written as AS_IS, and precision 4 gives four decimals on every coordinate.
    const std::string text = Write(top, 0, 4, false);
    EXPECT_EQ(text,
              "UNITS  1  1e-09\n"
              "VERTICES_ORIENT  AS_IS\n"
              "BGNSTR\n"
              "  STRNAME  'A'\n"
              "  BOUNDARY\n"
              "    LAYER  1\n"
              "    DATATYPE  0\n"
              "    NUM_VERTICES  4\n"
              "    XY  0.0000  0.0000  0.0000  20.0000  10.0000  20.0000  10.0000  0.0000\n"
              "  ENDEL\n"
              "  STRBBOX_XY  0.0000  0.0000  10.0000  20.0000\n"
              "ENDSTR\n"
              "BGNSTR\n"
              "  STRNAME  'EMPTY'\n"
              "ENDSTR\n"
              "BGNSTR\n"
              "  STRNAME  'TOP'\n"
              "  STRBBOX_XY  100.0000  0.0000  110.0000  20.0000\n"
              "ENDSTR\n");
    EXPECT_EQ(count, 1);
}

TEST_F(VertexWriterTest, RingsAreWrittenAsTheirCountSaysInTheOrientationAsked)
{
    struct Case {
        const char* what;
        Ring ring;
        int orientation;
        const char* xy;
    };
    // Closing points and repeated consecutive points are dropped. Orientation 1 gives a clockwise
    // ring and 2 a counter-clockwise one, and the first vertex is kept in both. An unclosed ring
    // keeps all its points, so three points give three vertices.
    const Case cases[] = {
        {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, "0 0 10 0 10 10 0 10"},
        {"a repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 0, "0 0 10 0 10 10 0 10"},
        {"a doubled closing point", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}}, 0, "0 0 10 0 10 10 0 10"},
        {"counter-clockwise turned clockwise", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, "0 0 0 10 10 10 10 0"},
        {"clockwise kept clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 1, "0 0 0 10 10 10 10 0"},
        {"clockwise with p1 = p0 turned counter-clockwise",
         {{0, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
         2,
         "0 0 10 0 10 10 0 10"},
        {"counter-clockwise with a doubled closing point turned clockwise",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}},
         1,
         "0 0 0 10 10 10 10 0"},
        {"unclosed", {{0, 0}, {10, 0}, {10, 10}}, 0, "0 0 10 0 10 10"},
    };
    for (const Case& c : cases) {
        // A fresh document and file for each case keeps every library down to one boundary, so
        // exactly one XY line is expected.
        ModelDoc d;
        d.m.Begin("T");
        d.m.Boundary(1, 0, c.ring);
        d.m.End();
        d.m.lib.CalcBBoxesByDepth(d.m.Find("T"));
        VertexExportOptions o;
        const gdstest::TempFile ring("ring.txt");
        o.path = ring;
        o.orientation = c.orientation;
        o.precision = 0;
        ExportPolygonVertices(&d.m.lib, &d.doc, o);
        const std::string text = Read(o.path);
        std::string want = "    XY";
        std::istringstream in(c.xy);
        std::string v;
        int values = 0;
        // The expected line is rebuilt from the case string with two spaces per value. Half the
        // number of values is the vertex count, so "0 0 10 0 10 10 0 10" gives 8 values and
        // NUM_VERTICES 4.
        while (in >> v) {
            want += "  " + v;
            ++values;
        }
        ASSERT_EQ(Lines(text, "XY").size(), 1u) << c.what;
        EXPECT_EQ(Lines(text, "XY")[0], want) << c.what;
        EXPECT_EQ(Lines(text, "NUM_VERTICES")[0], "    NUM_VERTICES  " + std::to_string(values / 2)) << c.what;
    }
    // Decimals: 1234 database units of 0.001 with two of them.
    ModelDoc d;
    // With a unit of 0.001 and precision 2, 1234 becomes 1.234 and prints as 1.23, and -1236
    // becomes -1.236 and prints as -1.24. The rectangle's corners come in the order (x0,y0),
    // (x0,y1), (x1,y1), (x1,y0).
    d.m.lib.SetUnit(0.001);
    d.m.Begin("T");
    d.m.Rect(1, 1234, -1236, 2000, 0);
    d.m.End();
    d.m.lib.CalcBBoxesByDepth(d.m.Find("T"));
    VertexExportOptions o;
    const gdstest::TempFile precision("precision.txt");
    o.path = precision;
    o.precision = 2;
    ExportPolygonVertices(&d.m.lib, &d.doc, o);
    const std::string text = Read(o.path);
    EXPECT_EQ(Lines(text, "XY")[0], "    XY  1.23  -1.24  1.23  0.00  2.00  0.00  2.00  -1.24");
    EXPECT_EQ(Lines(text, "UNITS")[0], "UNITS  0.001  1e-09");
}

TEST_F(VertexWriterTest, TheFlattenedFormPlacesEveryCopyInItsStructure)
{
    m.Begin("C");
    m.Rect(1, 0, 0, 10, 10);
    m.End();
    CGDSStructure* top = m.Begin("T");
    AddBox(m, 2, -5, -5, 0, 0);
    // Three columns over 300 and two rows over 200 give a pitch of 100 both ways. The six copies
    // come column by column, with the rows inside each column.
    m.ARef("C", 3, 2, {0, 0}, {300, 0}, {0, 200});
    m.End();
    const std::string text = Write(top, 0, 0, true, top);
    const auto xy = Lines(text, "XY");
    // Seven XY lines: T's own box plus one for each of the six copies.
    ASSERT_EQ(xy.size(), 7u);
    EXPECT_EQ(xy[0], "    XY  -5  -5  0  -5  0  0  -5  0");  // the structure's own box
    const char* origins[] = {"0  0", "0  100", "100  0", "100  100", "200  0", "200  100"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(xy[size_t(i) + 1].substr(0, 8 + std::string(origins[i]).size()), std::string("    XY  ") + origins[i]);
    const auto boxes = Lines(text, "BBOX_XY");
    ASSERT_EQ(boxes.size(), 7u);
    // The last copy is at (200, 100), and its 10 x 10 square gives the box 200 100 210 110.
    EXPECT_EQ(boxes[6], "    BBOX_XY  200  100  210  110");
    EXPECT_EQ(Lines(text, "STRBBOX_XY")[0], "  STRBBOX_XY  -5  -5  210  110");
    EXPECT_EQ(count, 7);
}

TEST_F(VertexWriterTest, WriteErrorsAreReportedAndLeaveNoFile)
{
    CGDSStructure* top = m.Begin("T");
    // Twenty thousand rectangles make output far larger than the 100000-byte file size limit set
    // below.
    for (int i = 0; i < 20000; ++i)
        m.Rect(1, i, 0, i + 1, 1);
    m.End();
    m.lib.CalcBBoxesByDepth(top);
    VertexExportOptions o;
    // A full disk, simulated by a file size limit in a child process: the error is
    // reported and the old file stays as it was.
    const gdstest::TempFile full("full.txt");
    o.path = full;
    // The file starts as "old" so the child can check that a failed export leaves it as it was.
    gdstest::WriteFile(o.path, {'o', 'l', 'd'});
    // The size limit applies only inside the child process. SIGXFSZ is ignored so the write fails
    // with an error instead of killing the process, and the child exits with 0 only when the error
    // was reported and the old content is intact.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim;
            lim.rlim_cur = lim.rlim_max = 100000;
            setrlimit(RLIMIT_FSIZE, &lim);
            bool reported = false;
            try {
                ExportPolygonVertices(&m.lib, &md.doc, o);
            } catch (const CGDSError& e) {
                reported = e.GetMessage().find("Cannot write file") != std::string::npos;
            }
            _exit(reported && Read(o.path) == "old" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The folder does not exist, so the file cannot be opened and the exact message with the path
    // is expected.
    const gdstest::TempFile missing("no_such_folder/v.txt");
    o.path = missing;
    try {
        ExportPolygonVertices(&m.lib, &md.doc, o);
        FAIL() << "no error";
    } catch (const CGDSError& e) {
        EXPECT_EQ(e.GetMessage(), "Could not open file:" + o.path);
    }
    // The same walk without a file gives the figures alone.
    CWPolygVrtxWriter w(&m.lib, &md.doc);
    // Count walks the library without a file, so no bytes are written.
    w.Count();
    EXPECT_EQ(w.GetBoundaryCount(), 20000);
    // Four vertices for each of 20000 rectangles gives 80000.
    EXPECT_EQ(w.GetVertexCount(), 80000u);
    EXPECT_EQ(w.GetBytesWritten(), 0u);
    // All rectangles share layer 1 and datatype 0, so there is one entry, and its area is 20000
    // unit squares.
    ASSERT_EQ(w.GetPairs().size(), 1u);
    EXPECT_EQ(w.GetPairs().begin()->second.area, 20000.0);
}

}  // namespace
