// The OASIS reader against the shape dumps of another reader (oasis/klayout/reference):
// every shape, text and placement of each test file, compared as canonical lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "database/gdserror.h"
#include "oastestutil.h"

using namespace oastest;

namespace {

// Inputs sit directly in this directory. Each input's dump is reference/<name>_au.txt.
const std::string kDir = std::string(QVR_TESTDATA_DIR) + "/oasis/klayout";

// Splits a dump line into words; a {...} group is one word without its braces.
std::vector<std::string> Words(const std::string& line)
{
    // Spaces are skipped. A '{' takes everything up to the next '}' as one word. Any other
    // character starts a word that runs to the next space. For example, "text {1 2}" yields "text"
    // and "1 2".
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
        } else if (line[i] == '{') {
            size_t j = line.find('}', i);
            // An unclosed brace takes the rest of the line. i then goes past the end and the loop
            // stops.
            if (j == std::string::npos)
                j = line.size();
            out.push_back(line.substr(i + 1, j - i - 1));
            i = j + 1;
        } else {
            size_t j = line.find(' ', i);
            if (j == std::string::npos)
                j = line.size();
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

std::string Poly(const std::string& head, std::vector<std::pair<long, long>> v)
{
    // The size check keeps a single-point list intact.
    if (v.size() > 1 && v.front() == v.back())
        v.pop_back();
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    std::string s = head;
    for (auto& p : v)
        s += " " + std::to_string(p.first) + "," + std::to_string(p.second);
    return s;
}

std::pair<long, long> Point(const std::string& w)
{
    std::istringstream is(w);
    long x, y;
    is >> x >> y;
    return {x, y};
}

std::string Num(const std::string& w)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", std::stod(w));
    return buf;
}

// Canonical lines of the reference dump, by cell.
std::map<std::string, std::vector<std::string>> ReadReference(const std::string& path)
{
    // Lines before any begin_cell go under the empty cell name. Keywords not handled below are
    // dropped.
    std::map<std::string, std::vector<std::string>> cells;
    std::ifstream f(path);
    std::string line, cell;
    while (std::getline(f, line)) {
        std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        // Shapes with properties: "boxp $props ...".
        if (w.size() > 1 && w[1] == "$props") {
            // Removes the "$props" word and the keyword's trailing letter, so "boxp" is handled as
            // "box".
            w.erase(w.begin() + 1);
            w[0].pop_back();
        }
        if (w[0] == "begin_cell") {
            cell = w[1];
            // Registers the cell even when it has no lines. The test accepts such cells being
            // absent from the reader's result.
            cells[cell];
        } else if (w[0] == "box") {
            // w[3] and w[4] are opposite corners. The rectangle is expanded to four points so it
            // matches a boundary with the same outline. For example, corners (0,0),(2,1) give "0,0
            // 0,1 2,0 2,1" after Poly sorts them.
            const auto a = Point(w[3]), b = Point(w[4]);
            cells[cell].push_back(Poly("poly " + w[1] + " " + w[2], {a, {b.first, a.second}, b, {a.first, b.second}}));
        } else if (w[0] == "boundary") {
            std::vector<std::pair<long, long>> v;
            for (size_t i = 3; i < w.size(); ++i)
                v.push_back(Point(w[i]));
            cells[cell].push_back(Poly("poly " + w[1] + " " + w[2], v));
        } else if (w[0] == "path") {
            // A one-point path whose width (w[3]) is twice its begin extension (w[4]), with equal
            // extensions, is written in Canonical's circle form with radius w[4]. For example,
            // width 20, extensions 10 10 and point "5 5" give "circle L D 5 5 10".
            if (w.size() == 7 && std::stol(w[3]) == 2 * std::stol(w[4]) && w[4] == w[5]) {
                const auto c = Point(w[6]);
                cells[cell].push_back("circle " + w[1] + " " + w[2] + " " + std::to_string(c.first) + " " +
                                      std::to_string(c.second) + " " + w[4]);
                continue;
            }
            std::string s = "path " + w[1] + " " + w[2] + " " + w[3] + " " + w[4] + " " + w[5];
            for (size_t i = 6; i < w.size(); ++i)
                s += " " + w[i];
            cells[cell].push_back(s);
        } else if (w[0] == "text") {
            // Words 3 and 4 are skipped. The line keeps the position (w[5]) and string (w[6]), in
            // Canonical's text order.
            cells[cell].push_back("text " + w[1] + " " + w[2] + " " + w[5] + " " + w[6]);
        } else if (w[0] == "sref") {
            // Name, angle, mirror flag, magnification and position, in the order Canonical's sref
            // format uses.
            cells[cell].push_back("sref " + w[1] + " " + Num(w[2]) + " " + w[3] + " " + Num(w[4]) + " " + w[5]);
        } else if (w[0] == "aref") {
            // Adds columns, rows and the three lattice points, matching Canonical's pt(0), pt(1)
            // and pt(2).
            cells[cell].push_back("aref " + w[1] + " " + Num(w[2]) + " " + w[3] + " " + Num(w[4]) + " " + w[5] + " " + w[6] +
                                  " " + w[7] + " " + w[8] + " " + w[9]);
        }
    }
    // Sorting per cell makes the comparison ignore element order.
    for (auto& kv : cells)
        std::sort(kv.second.begin(), kv.second.end());
    return cells;
}

std::string Canonical(const CGDSElement* e, bool circles)
{
    const int n = e->GetNumPoints();
    std::vector<int32_t> xy(size_t(n) * 2);
    if (n)
        e->DecodeXY(xy.data());
    auto pt = [&](int i) { return std::to_string(xy[2 * i]) + " " + std::to_string(xy[2 * i + 1]); };
    char buf[128];
    switch (e->GetKind()) {
    case ELEM_BOUNDARY: {
        const std::string head = "poly " + std::to_string(e->GetLayer()) + " " + std::to_string(e->GetDataType());
        // For the circle files every boundary becomes a circle. The centre is the midpoint of the
        // point bounding box and the radius is half its width, both truncated by integer division.
        // For example, x and y spanning 0..20 give "circle L D 10 10 10".
        if (circles) {
            long x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
            for (int i = 0; i < n; ++i) {
                x0 = std::min<long>(x0, xy[2 * i]);
                x1 = std::max<long>(x1, xy[2 * i]);
                y0 = std::min<long>(y0, xy[2 * i + 1]);
                y1 = std::max<long>(y1, xy[2 * i + 1]);
            }
            return "circle " + std::to_string(e->GetLayer()) + " " + std::to_string(e->GetDataType()) + " " +
                   std::to_string((x0 + x1) / 2) + " " + std::to_string((y0 + y1) / 2) + " " + std::to_string((x1 - x0) / 2);
        }
        std::vector<std::pair<long, long>> v;
        for (int i = 0; i < n; ++i)
            v.push_back({xy[2 * i], xy[2 * i + 1]});
        return Poly(head, v);
    }
    case ELEM_PATH: {
        // Extensions depend on the path type. Type 2 uses half the width at both ends. Type 4
        // converts the stored extensions by dividing by GetUnit and rounding. Every other type
        // uses 0. For example, width 20 with type 2 gives "path L D 20 10 10".
        const long w = long(e->GetRawWidth());
        long b = 0, en = 0;
        if (e->GetPathType() == 2)
            b = en = w / 2;
        else if (e->GetPathType() == 4) {
            b = std::lround(e->GetBgnExtn() / e->GetUnit());
            en = std::lround(e->GetEndExtn() / e->GetUnit());
        }
        std::snprintf(buf, sizeof buf, "path %d %d %ld %ld %ld", e->GetLayer(), e->GetDataType(), w, b, en);
        std::string s = buf;
        for (int i = 0; i < n; ++i)
            s += " " + pt(i);
        return s;
    }
    case ELEM_TEXT:
        return "text " + std::to_string(e->GetLayer()) + " " + std::to_string(e->GetDataType()) + " " + pt(0) + " " +
               (e->GetString() ? e->GetString() : "");
    case ELEM_SREF:
        // The trailing space in the format lets pt(0) append directly.
        std::snprintf(buf, sizeof buf, "sref %s %g %d %g ", e->GetSName(), e->GetAngle(), e->IsReflected() ? 1 : 0,
                      e->GetMag());
        return buf + pt(0);
    case ELEM_AREF:
        std::snprintf(buf, sizeof buf, "aref %s %g %d %g %d %d ", e->GetSName(), e->GetAngle(), e->IsReflected() ? 1 : 0,
                      e->GetMag(), e->GetColumns(), e->GetRows());
        return buf + pt(0) + " " + pt(1) + " " + pt(2);
    default:
        // No dump line produces "other", so any such element fails the comparison.
        return "other";
    }
}

std::vector<uint8_t> Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

class OasReference : public ::testing::TestWithParam<const char*> {};

TEST_P(OasReference, SameShapesAsTheReferenceDump)
{
    const std::string name = GetParam();
    // Inputs whose names start with t12 or t13 compare their boundaries as circles. rfind with
    // position 0 is a prefix test.
    const bool circles = name.rfind("t12", 0) == 0 || name.rfind("t13", 0) == 0;
    const auto expected = ReadReference(kDir + "/reference/" + name + "_au.txt");
    std::unique_ptr<COASReader> r;
    try {
        r = ReadBytes(Slurp(kDir + "/" + name + ".oas"));
    } catch (const COASError& e) {
        // FAIL returns from the test, so no later code uses an unset reader.
        FAIL() << e.GetMessage();
    } catch (const CGDSError& e) {
        FAIL() << e.GetMessage();
    }
    ASSERT_TRUE(r->GetLibrary());
    std::map<std::string, std::vector<std::string>> got;
    // Each structure's lines combine its layer elements and its references, sorted like the
    // dump's.
    for (CGDSStructure* s : r->GetLibrary()->GetStructures()) {
        std::vector<std::string>& lines = got[s->GetName()];
        if (auto* lists = s->GetLayerLists())
            for (const LayerElemList* l : *lists)
                for (const CGDSElement* e : l->elements)
                    lines.push_back(Canonical(e, circles));
        if (auto* refs = s->GetReferences())
            for (const CGDSElement* e : *refs)
                lines.push_back(Canonical(e, circles));
        std::sort(lines.begin(), lines.end());
    }
    // Cells the dump lists without content may be names only (a CELLNAME without CELL).
    for (const auto& kv : expected) {
        SCOPED_TRACE(kv.first);
        auto it = got.find(kv.first);
        // A cell missing from the reader passes only when the dump gave it no lines.
        if (it == got.end()) {
            EXPECT_TRUE(kv.second.empty());
            continue;
        }
        EXPECT_EQ(it->second, kv.second);
    }
    // The reverse check: every structure the reader produced must appear in the dump.
    for (const auto& kv : got)
        EXPECT_TRUE(expected.count(kv.first)) << kv.first;
}

// Runs the test once per file. The name generator swaps '.' for '_', because gtest parameter names
// allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Conformance, OasReference,
                         ::testing::Values("t1.1", "t1.2", "t1.3", "t1.4", "t1.5", "t2.1", "t2.2", "t2.4", "t2.6", "t2.7",
                                           "t3.1", "t3.2", "t3.5", "t3.9", "t3.10", "t3.12", "t4.1", "t4.2", "t5.1",
                                           "t5.2", "t5.3", "t6.1", "t7.1", "t8.1", "t8.2", "t8.3", "t8.4", "t8.5",
                                           "t8.6", "t8.7", "t8.8", "t9.1", "t9.2", "t10.1", "t11.1", "t11.2", "t11.3",
                                           "t11.4", "t11.5", "t11.6", "t11.7", "t12.1", "t13.1", "t13.2", "t13.3",
                                           "t13.4", "t14.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             std::replace(s.begin(), s.end(), '.', '_');
                             return s;
                         });
