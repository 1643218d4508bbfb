// Editing a loaded layout (database/layoutedit.h): every kind of new element, reference and
// structure written by the GDS-II writer and read back exactly; every refusal leaves the
// library as it was and savable; boxes after an edit, up the hierarchy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "database/layoutedit.h"
#include "formats/gdsreader.h"
#include "formats/gdswriter.h"
#include "formats/loader.h"
#include "gdsfixture.h"

using namespace gdstest;

namespace {

// Non-finite inputs for the refusal cases.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A layout read through the loader, with an editor on its reader's registry.
struct Layout {
    // Members are built in declaration order: file before path copies its name, loader before doc
    // takes its address. The editor gets the registry of the reader that loaded path. The load
    // result only goes to ok, so tests assert ok first.
    explicit Layout(const Bytes& bytes, const std::string& name) : file(name), doc(&loader)
    {
        path = file;
        WriteFile(path, bytes);
        ok = loader.LoadFile(&doc, path.c_str(), 1);
        loader.CollectLayers(&doc, layers);
        editor.SetRegistry(loader.FindGDSReader(path.c_str()));
    }
    // Looks the reader up by path on every call, so it follows the library the loader holds now.
    CGDSLib* Lib() { return loader.FindGDSReader(path.c_str())->GetLibrary(); }
    CGDSStructure* S(const char* name) { return Lib()->FindStructure(name); }
    // The whole library written beside the layout's file: its path.
    std::string Save(const std::string& name)
    {
        // The writer is given the whole document; Reloaded reads the result back from this path.
        const std::string out = file.Folder() + name;
        CDBGDSWriter w;
        w.SetDocument(&doc);
        w.WriteFile(out.c_str());
        return out;
    }

    const TempFile file;
    CLoader loader;
    FakeLoadDocument doc;
    LayerMap layers;
    CLayoutEditor editor;
    std::string path;
    bool ok = false;
};

struct Reloaded {
    // Loads a saved file into its own loader and document, apart from the Layout that wrote it; S
    // finds structures through the path LoadFile stored in doc.
    explicit Reloaded(const std::string& path) : doc(&loader) { ok = loader.LoadFile(&doc, path.c_str(), 1); }
    CGDSStructure* S(const char* name) { return loader.FindGDSReader(doc.path.c_str())->GetLibrary()->FindStructure(name); }
    CLoader loader;
    FakeLoadDocument doc;
    bool ok = false;
};

std::vector<int32_t> Points(const CGDSElement* e)
{
    const int32_t* xy = e ? e->GetXY() : nullptr;
    // Two int32 values per point, x then y; empty for a null element or one without coordinates.
    return xy ? std::vector<int32_t>(xy, xy + 2 * e->GetNumPoints()) : std::vector<int32_t>();
}

// Flattens every layer list in list order; references are not included.
std::vector<const CGDSElement*> Elements(const CGDSStructure* s)
{
    std::vector<const CGDSElement*> out;
    if (s && s->GetLayerLists())
        for (const LayerElemList* l : *s->GetLayerLists())
            out.insert(out.end(), l->elements.begin(), l->elements.end());
    return out;
}

// The structure's references in stored order, which the tests index.
std::vector<const CGDSElement*> Refs(const CGDSStructure* s)
{
    std::vector<const CGDSElement*> out;
    if (s && s->GetReferences())
        out.assign(s->GetReferences()->begin(), s->GetReferences()->end());
    return out;
}

// The box as xmin, ymin, xmax, ymax in user units, database units times the library unit (10000 ×
// 0.001 = 10); empty when GetBBox reports none.
std::vector<double> Box(const CGDSStructure* s)
{
    double b[4];
    if (!s->GetBBox(&b[0], &b[1], &b[2], &b[3]))
        return {};
    return {b[0], b[1], b[2], b[3]};
}

// TOP (unit 0.001) holds a 10 x 10 um square and places MID at the origin; MID places
// LEAF (a 1 um square) at (2, 2) um; HOLDER places the undefined X.
Bytes Hierarchy()
{
    GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("LEAF").Boundary(1, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0}).EndStruct();
    g.Struct("MID").SRef("LEAF", 2000, 2000).EndStruct();
    g.Struct("TOP").Boundary(1, 0, {0, 0, 0, 10000, 10000, 10000, 10000, 0, 0, 0}).SRef("MID", 0, 0).EndStruct();
    // Boundary coordinates are x, y pairs with the first point repeated at the end.
    g.Struct("HOLDER").Boundary(2, 0, {0, 0, 0, 5, 5, 5, 5, 0, 0, 0}).SRef("X", 0, 0).EndStruct();
    g.End();
    return g.b;
}

// The whole library's state that a refused edit must leave alone.
std::string Fingerprint(CGDSLib* lib)
{
    std::string out;
    for (const CGDSStructure* s : lib->GetStructures()) {
        out += std::string(s->GetName() ? s->GetName() : "?") + ":" + std::to_string(s->GetElementCount()) + ";";
        for (const CGDSElement* e : Elements(s))
            for (int32_t v : Points(e))
                out += std::to_string(v) + ",";
        for (const CGDSElement* e : Refs(s))
            for (int32_t v : Points(e))
                out += std::to_string(v) + ",";
    }
    return out;
}

}  // namespace

TEST(LayoutEdit, TypedCoordinatesBecomeDatabaseUnits)
{
    struct Case {
        double v, unit;
        bool ok;
        int32_t out;
    };
    // Expected values follow truncation toward zero: -0.0015 / 0.001 = -1.5 gives -1. 2147483.647
    // gives 2147483647, the int32 maximum, and -2147483.649 would give -2147483649, one below the
    // minimum.
    const Case cases[] = {
        {-0.0015, 0.001, true, -1},        // toward zero
        {10.5, 0.001, true, 10500},        // not 10499 by a binary fraction
        {0.4, 0.001, true, 400},
        {3.9, 0.001, true, 3900},
        {12345.678, 0.001, true, 12345678},
        {2147483.647, 0.001, true, 2147483647},
        {2147483.648, 0.001, false, 0},    // past int32
        {-2147483.649, 0.001, false, 0},
        {kNaN, 0.001, false, 0},
        {kInf, 0.001, false, 0},
        {1.0, 0.0, false, 0},
        {1.0, kNaN, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        // out starts at 7 and is checked only on success; a refusal must leave a reason.
        int32_t out = 7;
        std::string why;
        EXPECT_EQ(CLayoutEditor::ToDbUnits(c.v, c.unit, out, &why), c.ok);
        if (c.ok)
            EXPECT_EQ(out, c.out);
        else
            EXPECT_FALSE(why.empty());
    }
}

TEST(LayoutEdit, EveryKindRoundTripsThroughTheWriter)
{
    Layout l(Hierarchy(), "edit_rt.gds");
    ASSERT_TRUE(l.ok);
    CGDSStructure* top = l.S("TOP");
    ASSERT_NE(top, nullptr);
    // The rectangle of the two corners, smaller corner first.
    ASSERT_NE(l.editor.AddBox(top, 5, 2, 10.5, 20, 0.4, 3.9), nullptr);
    ASSERT_NE(l.editor.AddBoundary(top, 6, 0, {0, 0, 0, 0, 1, 0, 1, 1, 0, 1}), nullptr);
    // -0.0015 truncates to -1, and the repeated 3, 0 collapses to one vertex: three points remain.
    ASSERT_NE(l.editor.AddPath(top, 7, 1, {-0.0015, 0, 3, 0, 3, 0, 3, 4}), nullptr);
    // A string with a non-ASCII byte, expected back byte for byte.
    ASSERT_NE(l.editor.AddText(top, 8, 3, 1.25, -2.5, "caf\xE9 label"), nullptr);
    EditPlacement single;
    single.magnification = 0.1;
    single.angle = 33.5;
    single.reflected = true;
    // A single placement at (20, 30) um, which becomes refs[1] after MID's existing reference.
    ASSERT_NE(l.editor.AddReference(top, l.S("LEAF"), single, 20, 30), nullptr);
    EditPlacement array;
    // A 1 × 3 array, column step 5 um, row step 2.5 um, rotated 90 degrees, at (40, 50) um.
    array.array = true;
    array.columns = 1;
    array.rows = 3;
    array.colStepX = 5;
    array.rowStepY = 2.5;
    array.angle = 90;
    ASSERT_NE(l.editor.AddReference(top, l.S("LEAF"), array, 40, 50), nullptr);
    // Registers a style for each new layer pair in the document before saving.
    for (auto pair : {std::pair<int, int>{5, 2}, {6, 0}, {7, 1}, {8, 3}})
        l.doc.GetOrCreateLayerStyle(pair.first, pair.second);

    // Read in a separate loader, so the checks see what the writer produced.
    Reloaded r(l.Save("edit_rt_out.gds"));
    ASSERT_TRUE(r.ok);
    CGDSStructure* t = r.S("TOP");
    ASSERT_NE(t, nullptr);
    auto find = [&](int layer) -> const CGDSElement* {
        for (const CGDSElement* e : Elements(t))
            if (e->GetLayer() == layer)
                return e;
        return nullptr;
    };
    const CGDSElement* box = find(5);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetDataType(), 2);
    // The box starts at the smaller corner, goes up to y = 20000, across to x = 10500, down and
    // closes: 0.4 → 400, 3.9 → 3900, 10.5 → 10500.
    EXPECT_EQ(Points(box), (std::vector<int32_t>{400, 3900, 400, 20000, 10500, 20000, 10500, 3900, 400, 3900}));
    // The repeated point is dropped and the ring closed once.
    EXPECT_EQ(Points(find(6)), (std::vector<int32_t>{0, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 0}));
    EXPECT_EQ(Points(find(7)), (std::vector<int32_t>{-1, 0, 3000, 0, 3000, 4000}));
    const CGDSElement* text = find(8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextType(), 3);
    EXPECT_STREQ(text->GetString(), "caf\xE9 label");
    EXPECT_EQ(Points(text), (std::vector<int32_t>{1250, -2500}));

    const std::vector<const CGDSElement*> refs = Refs(t);
    // MID's original reference, then the two new ones in the order they were added.
    ASSERT_EQ(refs.size(), 3u);
    const CGDSElement* sref = refs[1];
    EXPECT_STREQ(sref->GetSName(), "LEAF");
    EXPECT_TRUE(sref->IsReflected());
    EXPECT_EQ(sref->GetMag(), 0.1);  // a double all the way, not 0.10000000149
    EXPECT_EQ(sref->GetAngle(), 33.5);
    EXPECT_EQ(Points(sref), (std::vector<int32_t>{20000, 30000}));
    // The array's third point is its origin moved by rows × row step, 50 + 3 × 2.5 = 57.5 um, with
    // the 90 degree angle not applied to it.
    const CGDSElement* aref = refs[2];
    EXPECT_EQ(aref->GetKind(), ELEM_AREF);
    EXPECT_EQ(aref->GetColumns(), 1);
    EXPECT_EQ(aref->GetRows(), 3);
    EXPECT_EQ(aref->GetAngle(), 90);
    EXPECT_FALSE(aref->IsReflected());
    // One column: the second point is the origin itself.
    EXPECT_EQ(Points(aref), (std::vector<int32_t>{40000, 50000, 40000, 50000, 40000, 57500}));
}

TEST(LayoutEdit, RefusalsLeaveTheLibraryAsItWasAndSavable)
{
    Layout l(Hierarchy(), "edit_refuse.gds");
    ASSERT_TRUE(l.ok);
    CGDSLib* lib = l.Lib();
    CGDSStructure* top = l.S("TOP");
    CGDSStructure* leaf = l.S("LEAF");
    // Snapshot taken before any refusal, compared once all of them have run.
    const std::string before = Fingerprint(lib);
    const size_t structures = lib->GetStructures().size();

    std::string why;
    // Degenerate shapes.
    EXPECT_EQ(l.editor.AddBox(top, 1, 0, 3, 3, 3, 8, &why), nullptr);
    // Both x values are 3, so the box has no width, and the reason says so.
    EXPECT_NE(why.find("no width"), std::string::npos);
    // Once the repeated 1, 1 is dropped, only two distinct points remain.
    EXPECT_EQ(l.editor.AddBoundary(top, 1, 0, {0, 0, 1, 1, 1, 1, 0, 0}, &why), nullptr);
    // 0.0001 / 0.001 = 0.1 truncates to 0, the same vertex as 0, 0, which leaves two distinct
    // points.
    EXPECT_EQ(l.editor.AddBoundary(top, 1, 0, {0, 0, 0.0001, 0.0001, 1, 1}, &why), nullptr);  // merged by truncation
    // Both path points are the same.
    EXPECT_EQ(l.editor.AddPath(top, 1, 0, {2, 2, 2, 2}, &why), nullptr);
    EXPECT_EQ(l.editor.AddText(top, 1, 0, 0, 0, "", &why), nullptr);
    EXPECT_EQ(l.editor.AddBoundary(top, 70000, 0, {0, 0, 1, 0, 1, 1}, &why), nullptr);
    // 3e6 um at unit 0.001 is 3e9 database units, above 2147483647.
    EXPECT_EQ(l.editor.AddBox(top, 1, 0, 0, 0, 3e6, 1, &why), nullptr);  // past int32
    // A string with an embedded NUL is refused as well as an empty one.
    EXPECT_EQ(l.editor.AddText(top, 1, 0, 0, 0, std::string("a\0b", 3), &why), nullptr);

    // Placements that make no sense.
    struct Bad {
        const char* what;
        EditPlacement p;
    };
    std::vector<Bad> bad;
    // Each case starts from a valid 2 × 2 array with unit steps and changes one field, so the
    // refusal can only come from that field.
    auto add = [&](const char* what, auto edit) {
        EditPlacement p;
        p.array = true;
        p.columns = p.rows = 2;
        p.colStepX = p.rowStepY = 1;
        edit(p);
        bad.push_back({what, p});
    };
    add("0 columns", [](EditPlacement& p) { p.columns = 0; });
    add("40000 rows", [](EditPlacement& p) { p.rows = 40000; });
    add("negative rows", [](EditPlacement& p) { p.rows = -2; });
    add("magnification 0", [](EditPlacement& p) { p.magnification = 0; });
    add("magnification nan", [](EditPlacement& p) { p.magnification = kNaN; });
    add("magnification inf", [](EditPlacement& p) { p.magnification = kInf; });
    add("angle nan", [](EditPlacement& p) { p.angle = kNaN; });
    add("step inf", [](EditPlacement& p) { p.rowStepX = kInf; });
    // 32767 columns × 1000 um = 32767000 um, 3.2767e10 database units at unit 0.001, past int32.
    add("past int32", [](EditPlacement& p) {
        p.columns = 32767;
        p.colStepX = 1000;
    });
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        why.clear();
        EXPECT_EQ(l.editor.AddReference(top, leaf, b.p, 0, 0, &why), nullptr);
        EXPECT_FALSE(why.empty());
    }

    // A duplicate name.
    EXPECT_EQ(CLayoutEditor::AddStructure(lib, "MID", &why), nullptr);
    EXPECT_EQ(why, "Structure 'MID' already exists.");
    EXPECT_EQ(CLayoutEditor::AddStructure(lib, "", &why), nullptr);

    // Neither elements nor the structure list changed, and the library still saves and reloads.
    EXPECT_EQ(Fingerprint(lib), before);
    EXPECT_EQ(lib->GetStructures().size(), structures);
    Reloaded r(l.Save("edit_refuse_out.gds"));
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.S("TOP"), nullptr);
}

TEST(LayoutEdit, PlacementsThatWouldPlaceTheirHolderAreRefused)
{
    GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("C").Boundary(1, 0, {0, 0, 0, 10, 10, 10, 10, 0, 0, 0}).EndStruct();
    g.Struct("B").SRef("C", 0, 0).EndStruct();
    g.Struct("A").SRef("B", 0, 0).EndStruct();
    g.Struct("H").Boundary(2, 0, {0, 0, 0, 5, 5, 5, 5, 0, 0, 0}).SRef("X", 0, 0).EndStruct();
    g.End();
    Layout l(g.b, "edit_cycle.gds");
    ASSERT_TRUE(l.ok);
    CGDSLib* lib = l.Lib();
    EditPlacement p;
    std::string why;
    // A places C two levels down: C cannot place A, nor itself.
    EXPECT_EQ(l.editor.AddReference(l.S("C"), l.S("A"), p, 0, 0, &why), nullptr);
    // A reaches C through B, so a reference from C to A would make C place itself.
    EXPECT_NE(why.find("place itself"), std::string::npos);
    EXPECT_EQ(l.editor.AddReference(l.S("C"), l.S("C"), p, 0, 0, &why), nullptr);
    // Both refusals left C with just its boundary.
    EXPECT_EQ(l.S("C")->GetElementCount(), 1);
    // The other way is a placement like any other.
    EXPECT_NE(l.editor.AddReference(l.S("A"), l.S("C"), p, 0, 0, &why), nullptr);

    // X is only referenced: it may be defined, and H's reference then places it by name.
    CGDSStructure* x = CLayoutEditor::AddStructure(lib, "X", &why);
    // X is created empty and is now what FindStructure returns for the name H places.
    ASSERT_NE(x, nullptr) << why;
    EXPECT_EQ(lib->FindStructure("X"), x);
    // H already places X by name, so X placing H would close a cycle.
    EXPECT_EQ(l.editor.AddReference(x, l.S("H"), p, 0, 0, &why), nullptr);
    EXPECT_EQ(x->GetElementCount(), 0);
    // The reader's own cycle check does not throw on the edited library.
    EXPECT_NO_THROW(l.loader.FindGDSReader(l.path.c_str())->CheckReferenceCycles());
    Reloaded r(l.Save("edit_cycle_out.gds"));
    EXPECT_TRUE(r.ok);
}

TEST(LayoutEdit, BoxesFollowEditsUpTheHierarchy)
{
    Layout l(Hierarchy(), "edit_boxes.gds");
    ASSERT_TRUE(l.ok);
    CGDSLib* lib = l.Lib();
    // Computes boxes for TOP and the structures below it; HOLDER is left without one.
    lib->CalcBBoxesByDepth(l.S("TOP"));
    CGDSStructure* top = l.S("TOP");
    CGDSStructure* mid = l.S("MID");
    CGDSStructure* leaf = l.S("LEAF");
    EXPECT_EQ(Box(top), (std::vector<double>{0, 0, 10, 10}));
    EXPECT_EQ(Box(mid), (std::vector<double>{2, 2, 3, 3}));

    // A box in the leaf that reaches out: the leaf, MID and TOP grow, and they are reported.
    ASSERT_NE(l.editor.AddBox(leaf, 1, 0, 0, 0, 20, 1), nullptr);
    std::vector<CGDSStructure*> changed = l.editor.TakeChanged();
    // Reported from the edited structure upward: LEAF, then MID, then TOP.
    EXPECT_EQ(changed, (std::vector<CGDSStructure*>{leaf, mid, top}));
    // LEAF now spans 0..20 × 0..1 um; placed at (2, 2) it spans 2..22 × 2..3 in MID, and TOP's x
    // reaches 22.
    EXPECT_EQ(Box(mid), (std::vector<double>{2, 2, 22, 3}));
    EXPECT_EQ(Box(top), (std::vector<double>{0, 0, 22, 10}));

    // The vertex moved back inside: the boxes shrink again all the way up.
    CGDSElement* added = nullptr;
    // The new box is the only element of LEAF that reaches x = 20000.
    for (const CGDSElement* e : Elements(leaf))
        if (e->BoxXMax() == 20000)
            added = const_cast<CGDSElement*>(e);
    ASSERT_NE(added, nullptr);
    // The box's points run (0,0), (0,1000), (20000,1000), (20000,0), (0,0); moving points 2 and 3
    // to x = 1000 gives a 1 × 1 um square again.
    added->MoveVertex(2, 1000, 1000);
    added->MoveVertex(3, 1000, 0);
    // Called after the direct vertex moves; it recomputes LEAF and the structures above it.
    l.editor.AfterChange(leaf);
    EXPECT_EQ(l.editor.TakeChanged(), (std::vector<CGDSStructure*>{leaf, mid, top}));
    EXPECT_EQ(Box(leaf), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(Box(top), (std::vector<double>{0, 0, 10, 10}));

    // Inside the box: nothing above the structure changes.
    ASSERT_NE(l.editor.AddBox(top, 1, 0, 1, 1, 2, 2), nullptr);
    // TOP's 0..10 box already holds 1..2, so no box changes and nothing is reported, not even TOP.
    EXPECT_TRUE(l.editor.TakeChanged().empty());

    // A structure nobody computed a box for (HOLDER is not below TOP) gets one computed
    // whole before the new element widens it.
    CGDSStructure* holder = l.S("HOLDER");
    ASSERT_FALSE(holder->IsBBoxValid());
    ASSERT_NE(l.editor.AddBox(holder, 1, 0, 0.01, 0.01, 0.02, 0.02), nullptr);
    // HOLDER's boundary spans 0..5 database units (0..0.005 um) and the new box 10..20; the result
    // 0..0.02 um needs the old boundary counted first.
    EXPECT_EQ(Box(holder), (std::vector<double>{0, 0, 0.02, 0.02}));

    // A new structure placed before it has elements adds nothing; its first element then
    // reaches the structure that places it.
    std::string why;
    CGDSStructure* fresh = CLayoutEditor::AddStructure(lib, "FRESH", &why);
    ASSERT_NE(fresh, nullptr);
    EditPlacement p;
    // FRESH has no elements yet, so placing it at (50, 50) um adds nothing to TOP's box.
    ASSERT_NE(l.editor.AddReference(top, fresh, p, 50, 50), nullptr);
    EXPECT_EQ(Box(top), (std::vector<double>{0, 0, 10, 10}));
    ASSERT_NE(l.editor.AddBox(fresh, 1, 0, 0, 0, 1, 1), nullptr);
    // FRESH's 0..1 um box placed at 50, 50 reaches 51, 51 in TOP.
    EXPECT_EQ(Box(top), (std::vector<double>{0, 0, 51, 51}));
    EXPECT_EQ(top->GetDepth(), 3);
}

TEST(LayoutEdit, UnitsAreCheckedBeforeTheyChange)
{
    Layout l(Hierarchy(), "edit_units.gds");
    ASSERT_TRUE(l.ok);
    CGDSLib* lib = l.Lib();
    lib->CalcBBoxesByDepth(l.S("TOP"));
    for (double bad : {0.0, -1.0, kInf, kNaN}) {
        std::string why;
        // Each bad value is refused, with its own message for either argument.
        EXPECT_FALSE(CLayoutEditor::ApplyUnits(lib, bad, 1e-9, &why)) << bad;
        EXPECT_EQ(why, "Enter the number of dbunits > 0");
        EXPECT_FALSE(CLayoutEditor::ApplyUnits(lib, 0.001, bad, &why)) << bad;
        EXPECT_EQ(why, "Enter the size of dbunits > 0");
    }
    // The failed calls left the unit as it was.
    EXPECT_EQ(lib->GetUnit(), 0.001);
    ASSERT_TRUE(CLayoutEditor::ApplyUnits(lib, 0.002, 2e-9));
    // Coordinates stay in database units, so doubling the unit doubles every box: 10000 × 0.002 =
    // 20 um.
    EXPECT_EQ(Box(l.S("TOP")), (std::vector<double>{0, 0, 20, 20}));
    EXPECT_EQ(Points(Elements(l.S("LEAF"))[0]), (std::vector<int32_t>{0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0}));
}
