// The layer table file: both forms written and read back, the reading rules,
// hostile files refused whole, and writes that fail keeping the old file.
#include "database/layertablefile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include "database/csvreader.h"
#include "tempfile.h"

namespace {

// A layer map that owns its styles.
struct OwnedMap {
    // Each key comes from MakeLayerKey, and each value is a raw pointer whose style is kept alive
    // by `owned` for as long as this struct lives.
    LayerMap map;
    std::vector<std::unique_ptr<LayerStatus>> owned;

    // Makes a default style for the layer, sets the datatype, and files the style under the
    // (layer, datatype) key. Adding the same pair again replaces the map entry, but the earlier
    // style stays in `owned`.
    LayerStatus* Add(int layer, int datatype)
    {
        owned.emplace_back(LayerStatus::CreateDefault(layer, -1));
        LayerStatus* s = owned.back().get();
        s->m_datatype = datatype;
        map[MakeLayerKey(layer, datatype)] = s;
        return s;
    }
    // Uses map.at, so asking for a pair that was never added throws std::out_of_range instead of
    // inserting a null entry.
    LayerStatus* At(int layer, int datatype) { return map.at(MakeLayerKey(layer, datatype)); }
};

// Binary mode keeps CR and LF bytes as they are, so the result can be compared byte for byte with
// FormatLayerTable output.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The fixed name "t.csv" is what the reader puts into its error messages, and the hostile-row test
// matches on that name.
bool Read(const std::string& text, LayerTableForm form, std::vector<LayerTableRow>& rows, LayerTableError& err)
{
    std::istringstream in(text);
    return ReadLayerTable(in, "t.csv", form, rows, err);
}

// Reads `text` in `form` and applies it to `m`; fails the test on a read error.
int ReadInto(const std::string& text, LayerTableForm form, OwnedMap& m)
{
    std::vector<LayerTableRow> rows;
    LayerTableError err;
    EXPECT_TRUE(Read(text, form, rows, err)) << err.message;
    // EXPECT rather than ASSERT, so a failed read still applies whatever rows came back. The
    // return value is the count ApplyLayerTableRows reports.
    return ApplyLayerTableRows(rows, m.map);
}

// A complete 2D row of eleven fields for layer 5, datatype 0, with pattern 3, pen style 101, width
// 2 and description "metal"; it serves as a known good row.
const char* kRow2D = "1,5,0,0,0,10 20 30,3,40 50 60,101,2,metal";

TEST(LayerTableFile, HeadersAreExact)
{
    OwnedMap m;
    // An empty map yields only the header line, so each string is the whole output for its form.
    EXPECT_EQ(FormatLayerTable(m.map, LayerTableForm::Form2D),
              "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id,Outline Color, "
              "Outline Type, Outline Width, Description\n");
    EXPECT_EQ(FormatLayerTable(m.map, LayerTableForm::Form3D),
              "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id, Outline Color, "
              "Outline Type, Outline Width, Description, Z-Order, Height, Z-Level\n");
}

TEST(LayerTableFile, BothFormsRoundTripInKeyOrder)
{
    for (LayerTableForm form : {LayerTableForm::Form2D, LayerTableForm::Form3D}) {
        OwnedMap src;
        // Inserted out of order: rows come by key. (1, 256) and (2, -1) shared a key once.
        const int pairs[][2] = {{300, 5}, {1, 256}, {0, -1}, {1, 0}, {2, -1}};
        // i numbers the pairs in insertion order and drives every field, so no two styles match;
        // for example, i = 1, the pair (1, 256), gets a solid fill, pattern 20 and width 25.
        int i = 0;
        for (const auto& p : pairs) {
            LayerStatus* s = src.Add(p[0], p[1]);
            s->m_visible = i % 2 == 0;
            s->m_fillSolid = i == 1;
            s->m_drawHatch = i == 2;
            s->m_fillColour = wxColour(i, 100 + i, 255 - i);
            s->m_outlineColour = wxColour(7 * i, 3, 250);
            s->SetPatternIndex(21 - i);
            s->m_penStyle = kPenSolid + i;
            s->m_penWidth = i * 25;
            s->m_order3D = i;
            s->m_height3D = 0.1f * float(i + 1);
            s->m_zLevel3D = -1234.567f * float(i);
            ++i;
        }
        src.At(300, 5)->SetDescription("metal, \"top\" layer");
        src.At(1, 0)->SetDescription("line\r\nbreak");
        const std::string text = FormatLayerTable(src.map, form);
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        std::vector<std::string> pairsWritten;
        while (std::getline(lines, line)) {
            // a is the index just past the first comma, b is the comma that ends the datatype
            // field. For "0,300,5,..." a is 2 and b is 7, giving "300,5".
            const size_t a = line.find(',') + 1;
            const size_t b = line.find(',', line.find(',', a) + 1);
            pairsWritten.push_back(line.substr(a, b - a));
        }
        // Key order puts (1, 256) after (2, -1), so it is not plain layer-then-datatype order.
        const std::vector<std::string> keyOrder = {"0,-1", "1,0", "2,-1", "1,256", "300,5"};
        EXPECT_EQ(pairsWritten, keyOrder) << text;

        // The destination holds default styles for the same five pairs, so every row finds its
        // layer and all five apply.
        OwnedMap dst;
        for (const auto& p : pairs)
            dst.Add(p[0], p[1]);
        EXPECT_EQ(ReadInto(text, form, dst), 5);
        for (const auto& p : pairs) {
            const LayerStatus& a = *src.At(p[0], p[1]);
            const LayerStatus& b = *dst.At(p[0], p[1]);
            SCOPED_TRACE(std::to_string(p[0]) + "/" + std::to_string(p[1]));
            EXPECT_EQ(a.m_visible, b.m_visible);
            EXPECT_EQ(a.m_fillSolid, b.m_fillSolid);
            EXPECT_EQ(a.m_drawHatch, b.m_drawHatch);
            EXPECT_EQ(a.GetFillRGB(), b.GetFillRGB());
            EXPECT_EQ(a.GetOutlineRGB(), b.GetOutlineRGB());
            EXPECT_EQ(a.GetPatternIndex(), b.GetPatternIndex());
            EXPECT_EQ(a.m_penStyle, b.m_penStyle);
            EXPECT_EQ(a.m_penWidth, b.m_penWidth);
            // Reading rebuilds the fill brush, so the brush must be valid after apply.
            EXPECT_TRUE(b.m_fillBrush.IsOk());
            if (form == LayerTableForm::Form3D) {
                EXPECT_EQ(a.m_order3D, b.m_order3D);
                EXPECT_EQ(a.m_height3D, b.m_height3D);
                EXPECT_EQ(a.m_zLevel3D, b.m_zLevel3D);
            }
        }
        EXPECT_STREQ(dst.At(300, 5)->GetDescription(), "metal, \"top\" layer");
        // The CR LF pair inside the description comes back as two spaces.
        EXPECT_STREQ(dst.At(1, 0)->GetDescription(), "line  break");
    }
}

TEST(LayerTableFile, RowsFollowTheReadingRules)
{
    OwnedMap m;
    LayerStatus* a = m.Add(5, 0);
    LayerStatus* b = m.Add(6, -1);
    a->SetDescription("keep me");
    a->m_order3D = 9;
    a->m_height3D = 2.5f;
    const int pattern = a->GetPatternIndex();
    // Flags: only exactly "0" clears; "" and " 0" set. Colour components modulo 256.
    // Pattern 22 leaves the pattern; an empty description keeps the name; a 3D
    // row read by the 2D reader leaves the 3D values; a row for a layer nobody
    // holds and a short row are skipped; comments and headers too.
    const std::string text =
        "// a comment\r\n"
        "VISIBLE, whatever\r\n"
        ",5,0, 0,0,256 300 -1,22,1 2 3,100,0,,7,8.5,9.5\r"
        "1,77,0,1,1,1 1 1,1,1 1 1,100,1,nobody\n"
        "1,6\n"
        "0,6,-1,1,0,\t4 5 6 ,+7,-1 -2 -3,104,100,\"six, quoted\"";  // no line end at the end
    // Two rows apply: (5, 0) and (6, -1). The row for layer 77 has no style and "1,6" is too
    // short. Both are skipped along with the comment and header, so the map keeps its two entries.
    EXPECT_EQ(ReadInto(text, LayerTableForm::Form2D, m), 2);
    EXPECT_TRUE(a->m_visible);
    EXPECT_TRUE(a->m_fillSolid);
    EXPECT_FALSE(a->m_drawHatch);
    // Trace of "256 300 -1": 256 mod 256 is 0, 300 mod 256 is 44, and -1 wraps to 255.
    EXPECT_EQ(a->GetFillRGB(), 0x002CFFu);  // (0, 44, 255)
    EXPECT_EQ(a->GetPatternIndex(), pattern);
    EXPECT_EQ(a->GetOutlineRGB(), 0x010203u);
    EXPECT_EQ(a->m_penWidth, 0);
    EXPECT_STREQ(a->GetDescription(), "keep me");
    EXPECT_EQ(a->m_order3D, 9);
    EXPECT_EQ(a->m_height3D, 2.5f);
    EXPECT_FALSE(b->m_visible);
    // The tab and trailing space around "4 5 6" are tolerated. "+7" reads as pattern 7, and "-1 -2
    // -3" wraps to 255, 254, 253.
    EXPECT_EQ(b->GetFillRGB(), 0x040506u);
    EXPECT_EQ(b->GetPatternIndex(), 7);
    EXPECT_EQ(b->GetOutlineRGB(), 0xFFFEFDu);
    EXPECT_EQ(b->m_penStyle, kPenDotDash);
    EXPECT_STREQ(b->GetDescription(), "six, quoted");
    EXPECT_EQ(m.map.size(), 2u);

    // The 3D reader takes the 3D values, skips every 2D row, and the later row wins.
    const std::string rows3D = std::string("\xEF\xBB\xBF") + LayerTableHeader(LayerTableForm::Form3D) +
                               "\r\n1,5,0,0,0,1 1 1,2,1 1 1,100,1,,1,1,1\r\n" + kRow2D + "\r\n" +
                               "1,5,0,0,0,9 9 9,2,1 1 1,100,1,,4,0.25,-3e2\r\n";
    EXPECT_EQ(ReadInto(rows3D, LayerTableForm::Form3D, m), 2);
    EXPECT_EQ(a->GetFillRGB(), 0x090909u);
    EXPECT_EQ(a->m_order3D, 4);
    EXPECT_EQ(a->m_height3D, 0.25f);
    EXPECT_EQ(a->m_zLevel3D, -300.0f);
    // A pattern index picks that pattern only for a layer that has one.
    a->SetPatternIndex(-1);
    // With no pattern on the layer, the row's pattern 3 is not taken. The non-empty description
    // "metal" replaces "keep me".
    EXPECT_EQ(ReadInto(std::string(kRow2D) + "\n", LayerTableForm::Form2D, m), 1);
    EXPECT_FALSE(a->HasPattern());
    EXPECT_STREQ(a->GetDescription(), "metal");
}

TEST(LayerTableFile, AHostileRowRefusesTheWholeFile)
{
    // A row the reader must refuse, and the one-based column its error must name. Column 10 is
    // outline width, 9 is pen style, 6 and 8 are the colours, and 2, 3 and 7 are layer, datatype
    // and pattern.
    struct Case {
        const char* row;
        int column;
    };
    const Case cases[] = {
        {"1,5,0,0,0,1 2 3,3,1 2 3,100,2147483648,x", 10},
        {"1,5,0,0,0,1 2 3,3,1 2 3,100,101,x", 10},
        {"1,5,0,0,0,1 2 3,3,1 2 3,7,1,x", 9},
        {"1,5,0,0,0,1 2,3,1 2 3,100,1,x", 6},
        {"1,5,0,0,0,1 2 3,3,1 2 3 4,100,1,x", 8},
        {"1,5x,0,0,0,1 2 3,3,1 2 3,100,1,x", 2},
        {"1,5,,0,0,1 2 3,3,1 2 3,100,1,x", 3},
        {"1,5,0,0,0,1 2 3,nan,1 2 3,100,1,x", 7},
        {"1,99999999999,0,0,0,1 2 3,3,1 2 3,100,1,x", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        OwnedMap m;
        LayerStatus* s = m.Add(5, 0);
        const std::uint32_t fill = s->GetFillRGB();
        // The bad row comes after a good one for the same layer, and the bad row's
        // layer need not be held at all: nothing is read.
        const std::string text = std::string(LayerTableHeader(LayerTableForm::Form2D)) + "\n" +
                                 "0,5,0,1,1,9 9 9,1,9 9 9,101,3,good\n" + c.row + "\n";
        std::vector<LayerTableRow> rows;
        LayerTableError err;
        EXPECT_FALSE(Read(text, LayerTableForm::Form2D, rows, err));
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(err.line, 3);
        EXPECT_EQ(err.column, c.column);
        EXPECT_EQ(err.message.rfind("Error reading layer file t.csv: line 3, column ", 0), 0u) << err.message;
        EXPECT_EQ(ApplyLayerTableRows(rows, m.map), 0);
        EXPECT_EQ(s->GetFillRGB(), fill);
    }
    // The 3D columns: z-order below 0, a height that is not a finite float.
    const char* bad3D[] = {"1,5,0,0,0,1 2 3,3,1 2 3,100,1,x,-1,1,1", "1,5,0,0,0,1 2 3,3,1 2 3,100,1,x,1,nan,1",
                           "1,5,0,0,0,1 2 3,3,1 2 3,100,1,x,1,1,1e39", "1,5,0,0,0,1 2 3,3,1 2 3,100,1,x,1,1,inf"};
    for (const char* row : bad3D) {
        std::vector<LayerTableRow> rows;
        LayerTableError err;
        EXPECT_FALSE(Read(std::string(row) + "\n", LayerTableForm::Form3D, rows, err)) << row;
        EXPECT_EQ(err.line, 1);
    }
    // A line over 64 KiB and a NUL byte.
    std::vector<LayerTableRow> rows;
    LayerTableError err;
    const std::string longLine = std::string(kRow2D) + std::string(100 * 1024, 'x') + "\n";
    EXPECT_FALSE(Read(std::string(kRow2D) + "\n" + longLine + kRow2D + "\n", LayerTableForm::Form2D, rows, err));
    EXPECT_EQ(err.line, 2);
    EXPECT_NE(err.message.find("longer than 65536"), std::string::npos);
    // operator+ with a char pointer stops at the literal's embedded NUL, so this text ends "...,a"
    // followed by the single NUL from std::string(1, '\0'), with no line end.
    EXPECT_FALSE(Read(std::string(kRow2D) + "\n1,5,0,0,0,1 2 3,3,1 2 3,100,1,a\0b\n" + std::string(1, '\0'),
                      LayerTableForm::Form2D, rows, err));
    EXPECT_FALSE(Read(std::string("1,5,0,0,0,1 2 3,3,1 2 3,100,1,a") + std::string(1, '\0') + "b\n",
                      LayerTableForm::Form2D, rows, err));
    EXPECT_EQ(err.line, 1);
    EXPECT_EQ(err.column, 11);
    EXPECT_NE(err.message.find("NUL"), std::string::npos);
}

TEST(LayerTableFile, CsvReaderRefusesOverlongLines)
{
    std::istringstream in("abcd\nabcdefgh\nab\n");
    CCsvReader r(&in, ",");
    // "abcd" fits in 5 characters. "abcdefgh" is refused with its first 5 characters left in
    // `line`, and after that even "ab" is not read.
    r.SetMaxLineLength(5);
    std::string line;
    EXPECT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "abcd");
    EXPECT_FALSE(r.ReadLine(line));
    EXPECT_TRUE(r.LineTooLong());
    EXPECT_EQ(line, "abcde");
    EXPECT_FALSE(r.ReadLine(line));  // for good
}

TEST(LayerTableFile, FilesAreWrittenWholeOrNotAtAll)
{
    OwnedMap m;
    // l % 256 gives layers 0 to 255 and l / 256 gives datatypes 0 to 7, so all 2000 pairs are
    // distinct. The output is also far larger than the 4000-byte limit set below.
    for (int l = 0; l < 2000; ++l)
        m.Add(l % 256, l / 256);
    LayerTableError err;
    const gdstest::TempFile targetFile("full.csv");
    const std::string missing = targetFile.Folder() + "no_such_dir/x.csv";
    // The folder does not exist, so opening fails. Writing and reading report the same message,
    // with no space after the colon.
    EXPECT_FALSE(WriteLayerTableFile(missing, m.map, LayerTableForm::Form2D, err));
    EXPECT_EQ(err.message, "Error opening file:" + missing);
    std::vector<LayerTableRow> rows;
    EXPECT_FALSE(ReadLayerTableFile(missing, LayerTableForm::Form2D, rows, err));
    EXPECT_EQ(err.message, "Error opening file:" + missing);

    // A full disk, simulated by a file size limit: reported, the old file intact.
    const std::string target = targetFile;
    WriteAll(target, "old");
    // The child process takes the file-size limit and ignores SIGXFSZ, so going over the limit
    // makes a write fail instead of killing the process. It exits 0 only if the write failed with
    // the expected message and "old" is still the file's content.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim;
            lim.rlim_cur = lim.rlim_max = 4000;
            setrlimit(RLIMIT_FSIZE, &lim);
            LayerTableError e;
            const bool ok = WriteLayerTableFile(target, m.map, LayerTableForm::Form3D, e);
            _exit(!ok && e.message == "Error writing file:" + target && ReadAll(target) == "old" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Counts files in the folder whose names start with "full.csv."; none may remain after the
    // failed write in the child.
    int leftovers = 0;
    if (DIR* d = opendir(targetFile.Folder().c_str())) {
        while (dirent* ent = readdir(d))
            leftovers += std::string(ent->d_name).rfind("full.csv.", 0) == 0;
        closedir(d);
    }
    EXPECT_EQ(leftovers, 0);
    // A good write replaces it, and reads back.
    ASSERT_TRUE(WriteLayerTableFile(target, m.map, LayerTableForm::Form3D, err)) << err.message;
    // The file must hold exactly the formatted text, and reading it back must give one row per
    // style, 2000 in all.
    EXPECT_EQ(ReadAll(target), FormatLayerTable(m.map, LayerTableForm::Form3D));
    ASSERT_TRUE(ReadLayerTableFile(target, LayerTableForm::Form3D, rows, err)) << err.message;
    EXPECT_EQ(rows.size(), 2000u);
    EXPECT_EQ(ApplyLayerTableRows(rows, m.map), 2000);
}

}  // namespace
