// OASIS files through the loader: type detection, the read with its progress, cancel,
// and the structures and layers the document gets.
#include <gtest/gtest.h>

#include "database/gdslib.h"
#include "formats/oasreader.h"
#include "gdsfixture.h"

using gdstest::FakeLoadDocument;
using gdstest::FakeLoadFrame;
using gdstest::LogCapture;

namespace {
// Each test file keeps its own copy of the data root from QVR_TESTDATA_DIR.
const std::string kData = QVR_TESTDATA_DIR;
}

TEST(OasLoader, PlainAndGzipFilesLoadWithProgress)
{
    struct Case {
        const char* file;
        int type;
        const char* title;
    };
    const Case cases[] = {
        {"/oasis/ihp/SP01.oas", LOAD_TYPE_OASIS, "Read File SP01.oas (Stage 4)"},
        {"/gz/klayout/vexriscv.oas.gz", LOAD_TYPE_OASIS_GZ, "Read File vexriscv.oas.gz (Stage 4)"},
        // Named .gz but plain OASIS: the content decides.
        {"/oasis/klayout/issue-1214_au_NOT_GZIP.oas.gz", LOAD_TYPE_OASIS, "Read File issue-1214_au_NOT_GZIP.oas.gz (Stage 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kData + c.file;
        // An ASSERT here stops the case before loading when detection disagrees with the expected
        // type.
        ASSERT_EQ(CLoader::GetFileType(path.c_str()), c.type);
        CLoader loader;
        FakeLoadDocument doc(&loader);
        FakeLoadFrame frame;
        ASSERT_TRUE(loader.LoadFile(&doc, path.c_str(), c.type));
        EXPECT_EQ(doc.type, c.type);
        // Exactly one progress title, naming the file, is expected per load.
        EXPECT_EQ(frame.titles, std::vector<std::string>{c.title});
        EXPECT_FALSE(frame.progress.empty());
        EXPECT_FALSE(loader.GetLayerMap().empty());
        std::vector<CGDSStructure*> structures;
        loader.GetStructures(path.c_str(), structures, c.type);
        EXPECT_FALSE(structures.empty());
        // The loader keeps a reader for the path after a successful load; after a canceled load it
        // keeps none.
        COASReader* r = loader.FindOASReader(path.c_str());
        ASSERT_TRUE(r && r->GetLibrary());
        // The document gets the START unit (database units per micron).
        EXPECT_DOUBLE_EQ(doc.units, r->GetLibrary()->GetUnit());
        // Meters are the unit times 1e-6: a unit of 0.0005 gives 5e-10.
        EXPECT_DOUBLE_EQ(doc.meters, r->GetLibrary()->GetUnit() * 1e-6);
        // A second load of the same path is refused.
        EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), c.type));
    }
}

TEST(OasLoader, CancelAndBadFilesFailTheLoadWithAMessage)
{
    const std::string path = kData + "/oasis/klayout/drcSimpleTests_50.oas";
    {
        CLoader loader;
        FakeLoadDocument doc(&loader);
        FakeLoadFrame frame;
        // The frame cancels at its first question; asked == 1 shows the loader asked nothing more
        // after that.
        frame.cancelAt = 1;
        LogCapture log;
        EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), LOAD_TYPE_OASIS));
        EXPECT_EQ(frame.asked, 1);
        EXPECT_TRUE(log.Contains("Canceled reading!")) << log.All();
        EXPECT_EQ(loader.FindOASReader(path.c_str()), nullptr);
    }
    {
        // Cancel, then resume: the read goes on.
        CLoader loader;
        FakeLoadDocument doc(&loader);
        FakeLoadFrame frame;
        frame.cancelAt = 1;
        // The same cancel point followed by resume must still end in a successful load.
        frame.resume = true;
        EXPECT_TRUE(loader.LoadFile(&doc, path.c_str(), LOAD_TYPE_OASIS));
    }
    // Both files are also in the file-level negative list; through the loader their failure shows
    // as a false return and a logged "Error:" line, with no exception reaching the test.
    for (const char* negative : {"/oasis/klayout/t2.5.oas", "/oasis/klayout/t3.4.oas"}) {
        CLoader loader;
        FakeLoadDocument doc(&loader);
        LogCapture log;
        EXPECT_FALSE(loader.LoadFile(&doc, (kData + negative).c_str(), LOAD_TYPE_OASIS)) << negative;
        EXPECT_TRUE(log.Contains("Error:")) << log.All();
    }
}
