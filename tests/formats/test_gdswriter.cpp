/*
 * Tests CDBGDSWriter end to end. GDS-II bytes built with GdsBuilder, or test data files, are
 * loaded through CLoader into a FakeLoadDocument and written back. The output is then loaded again
 * and inspected through the library model, or scanned as raw records and compared. The Loaded
 * helper bundles the load, the layer collection done before each write, and a Write into the
 * input's temporary folder. The cases cover every element kind, elements kept as short records,
 * path extension records, long XY lists, hidden layers, structure order, an empty document,
 * failing writes and OASIS circles.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <dirent.h>
#include <algorithm>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "formats/gdsreader.h"
#include "formats/gdswriter.h"
#include "formats/loader.h"
#include "formats/oasreader.h"
#include "gdsfixture.h"

using namespace gdstest;

namespace {

// A loaded document with a style for every pair, all visible; the files it writes go
// beside its own.
struct Loaded {
    // Members are built in declaration order: file first, so its name is ready for the body, then
    // loader, whose address doc takes. ok only records the result of LoadFile, so a failed load
    // does not stop construction; each test asserts it itself.
    explicit Loaded(const Bytes& bytes, const std::string& name) : file(name), doc(&loader)
    {
        path = file;
        WriteFile(path, bytes);
        // Passes file type 1, the value the real-file test below treats as an uncompressed GDS
        // file.
        ok = loader.LoadFile(&doc, path.c_str(), 1);
        loader.CollectLayers(&doc, layers);
    }
    // Returns the library built by the reader registered for this path during the load.
    CGDSLib* Lib() { return loader.FindGDSReader(path.c_str())->GetLibrary(); }
    // Writes next to the input file and keeps the writer's own byte count, which tests compare
    // with the size of the file on disk.
    std::string Write(const std::string& name)
    {
        const std::string out = file.Folder() + name;
        CDBGDSWriter w;
        w.SetDocument(&doc);
        w.WriteFile(out.c_str());
        bytesWritten = w.GetBytesWritten();
        return out;
    }
    const TempFile file;
    CLoader loader;
    FakeLoadDocument doc;
    LayerMap layers;
    std::string path;
    bool ok = false;
    uint64_t bytesWritten = 0;
};

// Gathers the elements of every per-layer list of s, in list order. References are held apart
// under GetReferences and are not included. A null structure or one without lists gives an empty
// vector.
std::vector<const CGDSElement*> Elements(CGDSStructure* s)
{
    std::vector<const CGDSElement*> out;
    if (s && s->GetLayerLists())
        for (const LayerElemList* l : *s->GetLayerLists())
            out.insert(out.end(), l->elements.begin(), l->elements.end());
    return out;
}

// Returns 2 * GetNumPoints values, x and y interleaved, or an empty vector when the element has no
// XY.
std::vector<int32_t> Points(const CGDSElement* e)
{
    const int32_t* xy = e->GetXY();
    return xy ? std::vector<int32_t>(xy, xy + 2 * e->GetNumPoints()) : std::vector<int32_t>();
}

// The bytes a loaded document (its layers collected first) writes.
Bytes WrittenBytes(CLoader& loader, FakeLoadDocument& doc)
{
    // The map is local and dropped after CollectLayers; only what the call does to doc matters for
    // the write.
    LayerMap layers;
    loader.CollectLayers(&doc, layers);
    const TempFile out("written.gds");
    CDBGDSWriter w;
    w.SetDocument(&doc);
    w.WriteFile(out.c_str());
    return ReadFile(out);
}

}  // namespace

// Builds TOP with a boundary, a box, a path, two texts (one without a string), an AREF and two
// SREFs, one of them to an undefined cell. It writes and reloads TOP and checks that each field
// survived.
TEST(GdsWriter, RoundTripOfEveryElementKind)
{
    GdsBuilder g;
    g.Begin().Struct("TOP");
    g.Boundary(300, 1000, {0, 0, 10, 0, 10, 10, 0, 0});
    g.None(45).I16(13, {40000}).I16(46, {7}).I32(16, {0, 0, 5, 0, 5, 5, 0, 5, 0, 0}).None(17);
    g.None(9).I16(13, {2}).I16(14, {1}).I16(33, {4}).I32(15, {20}).I32(48, {5}).I32(49, {6}).I32(16, {0, 0, 100, 0}).None(17);
    g.None(12).I16(13, {3}).I16(22, {4}).Raw(23, 1, {0, 0x16}).Raw(26, 1, {0x80, 0x06}).Real(27, {2.5}).Real(28, {90});
    g.I32(16, {1, 2}).Str(25, "odd").None(17);
    g.None(12).I16(13, {3}).I16(22, {4}).I32(16, {8, 9}).None(17);  // no STRING
    g.None(11).Str(18, "SUBCELL").Raw(26, 1, {0, 0}).Real(28, {180}).I16(19, {3, 2}).I32(16, {0, 0, 30, 0, 0, 20}).None(17);
    g.SRef("SUBCELL", 7, 7).SRef("GHOST", 1, 1);
    g.EndStruct().Struct("SUBCELL").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    Loaded a(g.b, "rt_in.gds");
    ASSERT_TRUE(a.ok);
    LogCapture log;
    const std::string out = a.Write("rt_out.gds");
    // The byte count the writer reports must equal the size of the file it produced.
    EXPECT_EQ(a.bytesWritten, ReadFile(out).size());
    Loaded b(ReadFile(out), "rt_again.gds");
    ASSERT_TRUE(b.ok);
    CGDSStructure* top = b.Lib()->FindStructure("TOP");
    ASSERT_NE(top, nullptr);
    std::map<int, const CGDSElement*> byKind;
    for (const CGDSElement* e : Elements(top))
        byKind[e->GetKind() * 10 + (e->GetString() ? 1 : 0)] = e;
    ASSERT_EQ(Elements(top).size(), 5u);
    const CGDSElement* boundary = byKind.at(ELEM_BOUNDARY * 10);
    EXPECT_EQ(boundary->GetLayer(), 300);
    EXPECT_EQ(boundary->GetDataType(), 1000);
    const CGDSElement* box = byKind.at(ELEM_BOX * 10);
    EXPECT_EQ(box->GetLayer(), 40000);
    EXPECT_EQ(box->GetDataType(), 7);
    EXPECT_EQ(Points(box), (std::vector<int32_t>{0, 0, 5, 0, 5, 5, 0, 5, 0, 0}));
    const CGDSElement* path = byKind.at(ELEM_PATH * 10);
    EXPECT_EQ(path->GetPathType(), 4);
    EXPECT_EQ(path->GetPathWidth(), 20);
    EXPECT_EQ(path->GetRawBgnExtn(), 5);
    EXPECT_EQ(path->GetRawEndExtn(), 6);
    const CGDSElement* text = byKind.at(ELEM_TEXT * 10 + 1);
    EXPECT_STREQ(text->GetString(), "odd");
    EXPECT_EQ(text->GetTextType(), 4);
    EXPECT_EQ(text->GetFont(), 1);
    EXPECT_EQ(text->GetVertJustification(), 1);
    EXPECT_EQ(text->GetHorzJustification(), 2);
    EXPECT_TRUE(text->IsReflected());
    EXPECT_TRUE(text->IsAbsMag());
    EXPECT_TRUE(text->IsAbsAngle());
    EXPECT_DOUBLE_EQ(text->GetMag(), 2.5);
    EXPECT_DOUBLE_EQ(text->GetAngle(), 90);
    EXPECT_EQ(byKind.count(ELEM_TEXT * 10), 1u);  // the text without a string is kept
    // The reference to the undefined GHOST is the one thing left out.
    ASSERT_NE(top->GetReferences(), nullptr);
    ASSERT_EQ(top->GetReferences()->size(), 2u);
    // The checks below rely on the AREF being first in the reference list.
    const CGDSElement* aref = top->GetReferences()->front();
    EXPECT_EQ(aref->GetKind(), ELEM_AREF);
    EXPECT_EQ(aref->GetColumns(), 3);
    EXPECT_EQ(aref->GetRows(), 2);
    EXPECT_DOUBLE_EQ(aref->GetAngle(), 180);
    EXPECT_EQ(Points(aref), (std::vector<int32_t>{0, 0, 30, 0, 0, 20}));
    EXPECT_STREQ(b.Lib()->GetLibName(), "LIB");
    // The modification time is carried over from the input library, not set at write time.
    EXPECT_STREQ(b.Lib()->GetModTime(), a.Lib()->GetModTime());
    EXPECT_DOUBLE_EQ(b.Lib()->GetUnit(), 0.001);
}

// Paths, SREFs, AREFs and TEXTs are read into short records where they fit: written back,
// each element's records come out byte for byte as read (these are written in the
// writer's own record order, so that the bytes can be compared whole).
TEST(GdsWriter, ShortRecordsWriteTheirElementsUnchanged)
{
    // Each lambda varies only the fields that decide between a short and a long record: layer and
    // datatype range, path type, width, extensions, coordinates, transform, magnification and
    // angle.
    auto path = [](int layer, int datatype, int pathtype, int width, std::initializer_list<int64_t> xy) {
        GdsBuilder e;
        e.None(9).I16(13, {layer}).I16(14, {datatype}).I16(33, {pathtype}).I32(15, {width}).I32(16, xy).None(17);
        return e.b;
    };
    auto path4 = [](int width, int bgn, int end, std::initializer_list<int64_t> xy) {
        GdsBuilder e;
        e.None(9).I16(13, {6}).I16(14, {0}).I16(33, {4}).I32(15, {width}).I32(48, {bgn}).I32(49, {end}).I32(16, xy).None(17);
        return e.b;
    };
    auto sref = [](Bytes strans, double mag, double angle, int x, int y) {
        GdsBuilder e;
        e.None(10).Str(18, "SUB").Raw(26, 1, strans).Real(27, {mag}).Real(28, {angle}).I32(16, {x, y}).None(17);
        return e.b;
    };
    auto aref = [](Bytes strans, double angle, int cols, int rows, std::initializer_list<int64_t> xy) {
        GdsBuilder e;
        e.None(11).Str(18, "SUB").Raw(26, 1, strans).Real(27, {1}).Real(28, {angle}).I16(19, {cols, rows}).I32(16, xy).None(17);
        return e.b;
    };
    auto text = [](int layer, int texttype, uint8_t presentation, Bytes strans, double mag, double angle,
                   const char* string) {
        GdsBuilder e;
        e.None(12).I16(13, {layer}).I16(22, {texttype}).Raw(23, 1, {0, presentation}).I16(33, {0}).I32(15, {1});
        e.Raw(26, 1, strans).Real(27, {mag}).Real(28, {angle}).I32(16, {-5, 6}).Str(25, string).None(17);
        return e.b;
    };
    // Of the 12 paths and texts, 10 are expected short: all but the over-wide path and the
    // magnified text. Of the 9 references, 6 are expected short: all but the magnified SREF, the
    // 45-degree SREF and the skewed AREF.
    const std::vector<Bytes> elements = {
        path(1, 0, 0, 10, {0, 0, 100, 0}),
        path(2, 3, 1, 20, {5, -7, 5, 4000000}),
        path(65535, 65535, 2, 7, {1000, 9, -1000, 9}),
        path(4, 0, 0, 8, {0, 0, -3000, 2000}),
        path(4, 1, 0, 8, {0, 0, 100000, 100000}),
        path(5, 0, 1, 10, {0, 0, 100, 0, 100, 100, 300, 100}),
        path4(10, 5, 20, {0, 0, 0, -700}),
        path4(10, -5, 3, {0, 0, 90, 0}),
        path(4, 2, 2, 0x40000000, {0, 0, 0, 50}),   // too wide a path: a long record
        text(7, 0, 0x00, {0, 0}, 1, 0, "VDD"),
        text(7, 3, 0x26, {0x80, 0}, 1, 90, "net<12>"),
        text(7, 3, 0x15, {0, 0}, 2, 180, "MAG"),   // magnified: a long record
        sref({0, 0}, 1, 0, 1, 2),
        sref({0x80, 0}, 1, 90, -3, 4),
        sref({0, 0x06}, 1, 270, 5, -6),
        sref({0x80, 0x06}, 1, 180, 7, 8),
        sref({0, 0}, 2.5, 0, 9, 9),     // magnified: a long record
        sref({0x80, 0}, 1, 45, 0, 0),   // off the quarter turns: a long record
        aref({0, 0}, 0, 4, 3, {0, 0, 400, 0, 0, 300}),
        aref({0x80, 0x06}, 270, 2, 5, {10, 10, 10, -90, 510, 10}),
        aref({0, 0}, 0, 2, 2, {0, 0, 400, 10, 0, 300}),   // a skewed lattice: a long record
    };
    GdsBuilder g;
    g.Begin().Struct("SUB").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().Struct("TOP");
    for (const Bytes& e : elements)
        g.b.insert(g.b.end(), e.begin(), e.end());
    g.EndStruct().End();
    Loaded a(g.b, "short_in.gds");
    ASSERT_TRUE(a.ok);
    CGDSStructure* top = a.Lib()->FindStructure("TOP");
    ASSERT_NE(top, nullptr);
    // Counted after the load and before the write, so these numbers check the reader's choice of
    // form. The search below checks the writer.
    size_t shortPaths = 0, shortRefs = 0;
    for (const CGDSElement* e : Elements(top))
        shortPaths += e->IsShortRecord();
    for (const CGDSElement* e : *top->GetReferences())
        shortRefs += e->IsShortRecord();
    EXPECT_EQ(shortPaths, 10u);
    EXPECT_EQ(shortRefs, 6u);
    const Bytes out = ReadFile(a.Write("short_out.gds"));
    // std::search only finds each element's bytes somewhere in the output; their order and
    // position are not checked.
    for (size_t i = 0; i < elements.size(); ++i)
        EXPECT_NE(std::search(out.begin(), out.end(), elements[i].begin(), elements[i].end()), out.end())
            << "element " << i << " not written as read";
}

// Paths of types 0, 1 and 2 are written without extension records even when the input had them.
// Type 4 always gets both records, 0 and 0 when the input had none.
TEST(GdsWriter, PathExtensionRecordsOnlyForType4)
{
    struct Case {
        int type;
        std::vector<int> extn;  // the BGNEXTN and ENDEXTN read, none when empty
        int64_t bgn, end;       // written; -1 for no record
    };
    const Case cases[] = {
        {0, {}, -1, -1},  {0, {3, 4}, -1, -1},  {1, {}, -1, -1}, {1, {3, 4}, -1, -1},
        {2, {}, -1, -1},  {2, {0, 0}, -1, -1},  {2, {7, 8}, -1, -1},
        {4, {}, 0, 0},    {4, {5, -3}, 5, -3},  {4, {0, 9}, 0, 9},
    };
    GdsBuilder g;
    g.Begin().Struct("TOP");
    // The layer doubles as a 1-based case index, so each scanned path can be matched to its case
    // whatever order the writer uses.
    int layer = 1;
    for (const Case& c : cases) {
        g.None(9).I16(13, {layer++}).I16(14, {0}).I16(33, {c.type}).I32(15, {40});
        if (!c.extn.empty())
            g.I32(48, {c.extn[0]}).I32(49, {c.extn[1]});
        g.I32(16, {0, 0, 100, 0, 100, 50}).None(17);
    }
    g.EndStruct().End();
    Loaded a(g.b, "ext_in.gds");
    ASSERT_TRUE(a.ok);
    std::vector<PathRecords> written = ScanPaths(ReadFile(a.Write("ext_out.gds")));
    ASSERT_EQ(written.size(), std::size(cases));
    for (const PathRecords& p : written) {
        ASSERT_GE(p.layer, 1);
        // ASSERT_GE above guarantees the index is at least 0 before it is used.
        const Case& c = cases[p.layer - 1];
        SCOPED_TRACE(testing::Message() << "path type " << c.type << " case " << p.layer);
        EXPECT_EQ(p.pathtype, c.type);
        EXPECT_EQ(p.width, 40);
        EXPECT_EQ(p.bgnextn, c.bgn);
        EXPECT_EQ(p.endextn, c.end);
        EXPECT_EQ(p.xy, (std::vector<int32_t>{0, 0, 100, 0, 100, 50}));
    }
}

// Files of other tools with square-ended (type 2) and extended (type 4) paths: every
// PATH written again has the type, width and extension records it was read with.
TEST(GdsWriter, PathsOfRealFilesKeepTheirRecords)
{
    // Plain GDS, gzipped GDS and OASIS inputs. For GDS the expected records come from the raw
    // file; for OASIS they come from the loaded model, since there are no GDS records to scan.
    const char* files[] = {"gds/caravel/digital_pll.xor.gds", "gds/klayout/EX2.gds", "gds/klayout/bbdevices1_LEdit.gds",
                           "gz/klayout/blend_crash_au.gds.gz", "oasis/klayout/t6.1.oas", "oasis/klayout/paths_au.oas",
                           "oasis/klayout/blend_crash2.oas"};
    LogCapture log;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QVR_TESTDATA_DIR) + "/" + name;
        CLoader loader;
        FakeLoadDocument doc(&loader);
        const int type = CLoader::GetFileType(path.c_str());
        ASSERT_TRUE(loader.LoadFile(&doc, path.c_str(), type)) << log.All();
        std::vector<PathRecords> written = ScanPaths(WrittenBytes(loader, doc));

        std::vector<PathRecords> want;
        // File types 1 and 3 are GDS, and type 3 is gunzipped before scanning.
        if (type == 1 || type == 3) {
            // The original's records, with the defaults of records it leaves out.
            want = ScanPaths(type == 3 ? ReadGunzip(path) : ReadFile(path));
            for (PathRecords& p : want) {
                // Brings the scanned values to what the writer emits when a record was left out. A
                // missing datatype or pathtype scans below 0 and becomes 0. A width of -1 (no
                // record) becomes 0, and any other negative width is expected back as its
                // magnitude, e.g. -40 as 40.
                p.datatype = std::max(p.datatype, 0);
                p.pathtype = std::max(p.pathtype, 0);
                p.width = p.width < 0 ? (p.width == -1 ? 0 : -p.width) : p.width;
                // Extensions are normalised only for type 4, because the other types are written
                // without them.
                if (p.pathtype == 4) {
                    p.bgnextn = std::max<int64_t>(p.bgnextn, 0);
                    p.endextn = std::max<int64_t>(p.endextn, 0);
                }
            }
        } else {
            // OASIS: what the model holds.
            for (CGDSStructure* st : loader.FindOASReader(path.c_str())->GetLibrary()->GetStructures())
                for (const CGDSElement* e : Elements(st)) {
                    if (e->GetKind() != ELEM_PATH)
                        continue;
                    PathRecords p;
                    p.structure = st->GetName();
                    p.layer = e->GetLayer();
                    // The datatype is clamped at 0 as in the GDS branch, so both branches are
                    // compared under the same rule.
                    p.datatype = std::max(0, int(e->GetDataType()));
                    p.pathtype = e->GetPathType();
                    p.width = e->GetPathData()->width;
                    if (p.pathtype == 4) {
                        p.bgnextn = e->GetRawBgnExtn();
                        p.endextn = e->GetRawEndExtn();
                    }
                    p.xy = Points(e);
                    want.push_back(p);
                }
        }
        // An empty expectation would let the comparison below pass without checking anything.
        ASSERT_FALSE(want.empty());
        // Sorting both lists makes the comparison independent of the order of structures and
        // elements in the output.
        std::sort(want.begin(), want.end());
        std::sort(written.begin(), written.end());
        ASSERT_EQ(written.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_TRUE(written[i] == want[i])
                << "structure " << want[i].structure << " layer " << want[i].layer << " type " << want[i].pathtype
                << ": written type " << written[i].pathtype << " width " << written[i].width << " extensions "
                << written[i].bgnextn << "/" << written[i].endextn << ", read width " << want[i].width
                << " extensions " << want[i].bgnextn << "/" << want[i].endextn;
        }
    }
}

// ABC holds one element of n + 1 points, far more than one XY record can hold, plus a boundary on
// layer 2 that is then hidden. ABC also references B, whose only element is on the same hidden
// layer.
TEST(GdsWriter, LongElementsHiddenLayersAndPadding)
{
    GdsBuilder g;
    g.Begin().Struct("ABC").None(8).I16(13, {1}).I16(14, {0});
    std::vector<int64_t> ring;
    const int n = 20000;
    // x counts up while y alternates between 0 and 1. The closing 0,0 appended after the loop
    // gives n + 1 = 20001 points.
    for (int i = 0; i < n; ++i) {
        ring.push_back(i);
        ring.push_back(i % 2);
    }
    ring.push_back(0);
    ring.push_back(0);
    // Written by hand in XY records of at most 8191 points.
    for (size_t at = 0; at < ring.size(); at += 2 * 8191) {
        Bytes d;
        for (size_t k = at; k < std::min(ring.size(), at + 2 * 8191); ++k)
            for (int s = 24; s >= 0; s -= 8)
                d.push_back(uint8_t(uint32_t(ring[k]) >> s));
        g.Raw(16, 3, d);
    }
    g.None(17).Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).SRef("B", 0, 0).EndStruct();
    g.Struct("B").Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    Loaded a(g.b, "long_in.gds");
    ASSERT_TRUE(a.ok);
    // Hiding layer 2 datatype 0 must drop the boundaries on it in both ABC and B.
    a.doc.GetLayerStyle(2, 0)->m_visible = false;
    const std::string out = a.Write("long_out.gds");
    const Bytes bytes = ReadFile(out);
    // STRNAME "ABC" is padded with one NUL to 4 bytes; "B" to 2.
    const uint8_t abc[] = {0, 8, 6, 6, 'A', 'B', 'C', 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), abc, abc + 8), bytes.end());
    Loaded b(bytes, "long_again.gds");
    ASSERT_TRUE(b.ok);
    const auto elems = Elements(b.Lib()->FindStructure("ABC"));
    ASSERT_EQ(elems.size(), 1u);  // the hidden layer is left out
    EXPECT_EQ(elems[0]->GetNumPoints(), n + 1);
    // The reloaded points equal those of the first load, so the writer's own splitting of the long
    // list loses no point.
    EXPECT_EQ(Points(elems[0]), Points(Elements(a.Lib()->FindStructure("ABC"))[0]));
    // References do not depend on layer visibility; B is written, without its hidden box.
    ASSERT_NE(b.Lib()->FindStructure("ABC")->GetReferences(), nullptr);
    ASSERT_NE(b.Lib()->FindStructure("B"), nullptr);
    EXPECT_TRUE(Elements(b.Lib()->FindStructure("B")).empty());
}

TEST(GdsWriter, StructureOrderFollowsReferences)
{
    GdsBuilder g;
    // TOP references Z before M, and M references A, so plain reference order would give a
    // different result from the one expected below.
    g.Begin().Struct("TOP").SRef("Z", 0, 0).SRef("M", 0, 0).Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("A").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("M").SRef("A", 0, 0).EndStruct();
    g.Struct("Z").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct().End();
    Loaded a(g.b, "order_in.gds");
    ASSERT_TRUE(a.ok);
    Loaded b(ReadFile(a.Write("order_out.gds")), "order_again.gds");
    std::vector<std::string> names;
    for (CGDSStructure* s : b.Lib()->GetStructures())
        names.push_back(s->GetName());
    // After TOP the smallest waiting name each time: M, then A (waiting since M), then Z.
    EXPECT_EQ(names, (std::vector<std::string>{"TOP", "M", "A", "Z"}));
}

// No library is loaded; only the units are set, so the writer has no active structure to take a
// name or date from.
TEST(GdsWriter, NoActiveStructureGivesUnknownLibraryAndCurrentDate)
{
    CLoader loader;
    FakeLoadDocument doc(&loader);
    doc.units = 0.001;
    const TempFile out("empty_out.gds");
    CDBGDSWriter w;
    w.SetDocument(&doc);
    w.WriteFile(out.c_str());
    Loaded b(ReadFile(out), "empty_again.gds");
    // The load reports failure only because the file has no layers; the reader still exists and
    // holds the header read.
    EXPECT_FALSE(b.ok);  // no layers in it
    CGDSLib* lib = b.loader.FindGDSReader(b.path.c_str())->GetLibrary();
    EXPECT_STREQ(lib->GetLibName(), "unknown");
    // atoi reads the leading number of the modification time, which must be a current year.
    EXPECT_GE(std::atoi(lib->GetModTime()), 2024);
}

// 3000 boundaries make the output larger than the 20000-byte size limit set below, so that write
// fails partway through.
TEST(GdsWriter, FailedWritesKeepTheOldFile)
{
    GdsBuilder g;
    g.Begin().Struct("A");
    for (int i = 0; i < 3000; ++i)
        g.Boundary(1, 0, {0, 0, i, 0, i, 1, 0, 0});
    g.EndStruct().End();
    Loaded a(g.b, "fail_in.gds");
    ASSERT_TRUE(a.ok);
    // An unopenable path is reported by throwing CGDSError; reaching FAIL means nothing was
    // thrown.
    try {
        CDBGDSWriter w;
        w.SetDocument(&a.doc);
        w.WriteFile((a.file.Folder() + "no_such_dir/x.gds").c_str());
        FAIL() << "no error";
    } catch (const CGDSError& e) {
        EXPECT_NE(e.GetMessage().find("Cannot open file"), std::string::npos);
        EXPECT_EQ(e.GetCaption(), "GDSParser: File Error");
    }
    // A full disk, simulated by a file size limit: the error is reported and the old
    // file stays as it was.
    const std::string target = a.file.Folder() + "fail_target.gds";
    WriteFile(target, Bytes{'o', 'l', 'd'});
    // Runs in a child process so the file size limit and the ignored SIGXFSZ stay out of the rest
    // of the test run. With SIGXFSZ ignored, going over the limit fails the write instead of
    // killing the process.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim;
            lim.rlim_cur = lim.rlim_max = 20000;
            setrlimit(RLIMIT_FSIZE, &lim);
            bool reported = false;
            try {
                CDBGDSWriter w;
                w.SetDocument(&a.doc);
                w.WriteFile(target.c_str());
            } catch (const CGDSError& e) {
                reported = e.GetMessage().find("Cannot write file") != std::string::npos;
            }
            // _exit: nothing of the parent's objects is torn down in the child.
            _exit(reported && ReadFile(target) == Bytes{'o', 'l', 'd'} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // No temporary file is left behind.
    int leftovers = 0;
    if (DIR* d = opendir(a.file.Folder().c_str())) {
        while (dirent* ent = readdir(d))
            leftovers += std::string(ent->d_name).rfind("fail_target.gds.", 0) == 0;
        closedir(d);
    }
    EXPECT_EQ(leftovers, 0);
    // A successful write replaces the file.
    a.Write("fail_target.gds");
    EXPECT_EQ(ReadFile(target).size(), a.bytesWritten);
}

// Circles read from OASIS keep only their box in memory; the file written from them is the
// one written from their stored polygons (compression off), dates aside.
TEST(GdsWriter, CirclesOfOasisFilesWriteTheirPolygons)
{
    // Splits a file into records by their 16-bit length words, stopping at a length below 4 or one
    // past the end. It zeroes the data of the two date-carrying records so that files written at
    // different times compare equal.
    auto records = [](const Bytes& b) {
        std::vector<Bytes> out;
        for (size_t i = 0; i + 4 <= b.size();) {
            const size_t n = size_t(b[i]) << 8 | b[i + 1];
            if (n < 4 || i + n > b.size())
                break;
            Bytes r(b.begin() + long(i), b.begin() + long(i + n));
            if ((r[2] == 0x01 || r[2] == 0x05) && r[3] == 0x02)   // BGNLIB, BGNSTR: dates
                std::fill(r.begin() + 4, r.end(), 0);
            out.push_back(r);
            i += n;
        }
        return out;
    };
    LogCapture log;
    for (const char* name : {"oasis/klayout/t12.1.oas", "oasis/klayout/t13.1.oas", "oasis/klayout/paths_au.oas",
                             "oasis/oasistools_jl/paths.oas"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(QVR_TESTDATA_DIR) + "/" + name;
        std::vector<Bytes> written[2];
        // Compression applies only while loading. It is set back to true before the ASSERT, which
        // could return early, so a failure never leaves it off for later tests.
        for (bool compress : {false, true}) {
            SetCoordCompression(compress);
            CLoader loader;
            FakeLoadDocument doc(&loader);
            const bool ok = loader.LoadFile(&doc, path.c_str(), CLoader::GetFileType(path.c_str()));
            SetCoordCompression(true);
            ASSERT_TRUE(ok) << log.All();
            size_t circles = 0;
            for (CGDSStructure* st : loader.FindOASReader(path.c_str())->GetLibrary()->GetStructures())
                for (const CGDSElement* e : Elements(st))
                    circles += e->IsCircleForm() ? 1 : 0;
            // Circles stay in circle form only with compression on; with it off they load as
            // stored polygons.
            EXPECT_EQ(circles > 0, compress);
            written[compress] = records(WrittenBytes(loader, doc));
        }
        ASSERT_GT(written[0].size(), 10u);
        // Loads with and without compression must write the same records, dates aside.
        EXPECT_TRUE(written[0] == written[1]);
    }
}
