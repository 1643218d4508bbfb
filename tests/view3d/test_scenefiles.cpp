// 3D scenes of layouts written by other tools: the number of shapes placed under the top
// structure (KLayout's recursive polygon and box count), and faces whose triangles cover
// exactly the polygons' areas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>

#include "bench/benchsupport.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/loader.h"
#include "support_scene.h"

using namespace scenetest;

namespace {

// Joins the test data root from QVR_TESTDATA_DIR and a relative path with a slash.
std::string TestPath(const char* rel)
{
    return std::string(QVR_TESTDATA_DIR) + "/" + rel;
}

// A file loaded the way the bench programs load it.
struct Loaded {
    CLoader loader;
    std::unique_ptr<bench::BenchDocument> doc;
    std::vector<CGDSStructure*> structures;
    CGDSStructure* top = nullptr;

    // The document is built around the loader before the body runs; if the file type is 0 or
    // loading fails, the constructor returns early with no structures and a null top, which the
    // tests then catch with their assertions.
    explicit Loaded(const std::string& path) : doc(new bench::BenchDocument(loader))
    {
        // wxLogNull silences wx log output for as long as the constructor runs.
        wxLogNull quiet;
        const int type = CLoader::GetFileType(path.c_str());
        if (type == 0 || !loader.LoadFile(doc.get(), path.c_str(), type))
            return;
        loader.GetStructures(path.c_str(), structures, type);
        top = bench::FirstTop(structures);
    }
};

// The bounding boxes under the top must be calculated and the top marked shown before a build;
// every other parameter keeps its default.
C3DSceneParams ParamsFor(CGDSStructure* top)
{
    top->GetLibrary()->CalcBBoxesByDepth(top);
    top->SetShow(1);
    C3DSceneParams p;
    p.top = top;
    return p;
}

TEST(SceneFiles, PlacedShapesMatchKLayoutsCounts)
{
    struct Case {
        const char* file;
        std::uint64_t placed;
    };
    for (const Case& c : {Case{"gds/ihp/S540_S565.gds", 16733213}, Case{"gds/orfs/sky130_sram_1rw1r_44x64_8.gds", 1335430},
                          Case{"gds/klayout/arefs.gds", 384}}) {
        Loaded f(TestPath(c.file));
        ASSERT_NE(nullptr, f.top) << c.file;
        C3DSceneParams p = ParamsFor(f.top);
        p.budget = 2000;  // the count is exact whatever the budget
        auto s = C3DSceneBuilder(p).Build();
        ASSERT_TRUE(s);
        EXPECT_EQ(c.placed, s->placed) << c.file;
        EXPECT_LE(s->shown, 2000u) << c.file;
        // Each placed shape is either shown or counted as left out, so the two counts always add
        // up to the placed total.
        EXPECT_EQ(s->placed - s->shown, s->leftOut) << c.file;
        // Each shown shape gives exactly one prism.
        EXPECT_EQ(s->shown, Prisms(*s)) << c.file;
    }
}

TEST(SceneFiles, FaceTrianglesCoverThePolygons)
{
    for (const char* file : {"gds/orfs/NangateOpenCellLibrary.gds", "gds/gdsfactory/aar_bundles.gds"}) {
        Loaded f(TestPath(file));
        ASSERT_FALSE(f.structures.empty()) << file;
        size_t tessellated = 0;
        for (CGDSStructure* s : f.structures) {
            C3DSceneParams p = ParamsFor(s);
            p.solidFaces = true;
            // Depth 1 keeps each build to the structure's own elements, so every polygon is
            // checked once, in its own structure.
            p.depth = 1;
            auto scene = C3DSceneBuilder(p).Build();
            ASSERT_TRUE(scene);
            EXPECT_EQ(0u, CountMessages(*scene, "Tessellation")) << file << " " << s->GetName();
            for (const C3DLayerArrays& l : scene->layers) {
                const std::vector<FaceArea> areas = FaceAreas(l);
                for (size_t k = 0; k < areas.size(); ++k) {
                    // outlines[2k+1] is the outline's point count; only outlines of more than four
                    // points are counted, and the file passes only if over 100 of them were
                    // checked.
                    tessellated += l.outlines[2 * k + 1] > 4;
                    // The tolerance scales with the area and has a floor of 1: an outline of
                    // 200000 square units may differ by 2, while any outline of 1 or less may
                    // differ by only 1e-5.
                    EXPECT_NEAR(areas[k].outline, areas[k].triangles, 1e-5 * std::max(1.0, areas[k].outline))
                        << file << " " << s->GetName() << " outline " << k;
                }
            }
        }
        EXPECT_GT(tessellated, 100u) << file;
    }
}

}  // namespace
