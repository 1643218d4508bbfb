// The loader's scan stages with "Skip scanning" off: the scan, the stage-2 choice (the
// fake frame answers it), the collection and the selective read.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "database/gdsstructure.h"
#include "formats/gdsscanner.h"
#include "formats/loader.h"
#include "formats/scancatalogue.h"
#include "gdsfixture.h"

using namespace gdstest;

namespace {

// TOP places MID and SIDE; MID places LEAF; UNUSED is a second root.
Bytes Hierarchy()
{
    // Every structure but TOP carries one boundary on its own layer, 1 to 4. LEAF is reachable
    // only through MID.
    GdsBuilder g;
    g.Begin();
    g.Struct("LEAF").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("MID").Boundary(2, 0, {0, 0, 1, 0, 1, 1, 0, 0}).SRef("LEAF", 0, 0).EndStruct();
    g.Struct("SIDE").Boundary(3, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.Struct("TOP").SRef("MID", 0, 0).SRef("SIDE", 0, 0).EndStruct();
    g.Struct("UNUSED").Boundary(4, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    g.End();
    return g.b;
}

// Picks the structure of this name (none when absent) and goes on.
std::function<bool(const std::vector<CGDSScanStructure*>&, CGDSScanStructure*&)> Pick(const std::string& name)
{
    // chosen is left as it was when no name matches. With several matches the last one wins.
    return [name](const std::vector<CGDSScanStructure*>& list, CGDSScanStructure*& chosen) {
        for (CGDSScanStructure* s : list)
            if (s->GetName() == name)
                chosen = s;
        return true;
    };
}

std::set<std::string> ReadNames(CLoader& loader, const std::string& path, int type)
{
    std::vector<CGDSStructure*> all;
    loader.GetStructures(path.c_str(), all, type);
    std::set<std::string> out;
    for (CGDSStructure* s : all)
        out.insert(s->GetName());
    return out;
}

}  // namespace

TEST(ScanLoad, ContinueReadsExactlyTheChosenStructureAndWhatLiesBelow)
{
    const TempFile path("scan_hier.gds");
    WriteFile(path, Hierarchy());
    FakeLoadFrame frame;
    frame.skipScan = false;
    CLoader loader;
    FakeLoadDocument doc(&loader);
    bool scannerDuringChoice = false;
    // Runs while the choice is open: it records whether a scanner exists at that moment, checks
    // the root flags, then picks MID.
    frame.choose = [&](const std::vector<CGDSScanStructure*>& list, CGDSScanStructure*& chosen) {
        scannerDuringChoice = loader.FindGDSScanner(path.c_str()) != nullptr;
        // The roots are flagged before the choice.
        for (CGDSScanStructure* s : list)
            EXPECT_EQ(s->IsRoot(), s->GetName() == std::string("TOP") || s->GetName() == std::string("UNUSED"))
                << s->GetName();
        return Pick("MID")(list, chosen);
    };
    ASSERT_TRUE(loader.LoadFile(&doc, path.c_str(), LOAD_TYPE_GDS));
    EXPECT_TRUE(scannerDuringChoice);
    EXPECT_EQ(frame.offered.size(), 5u);
    EXPECT_EQ(frame.choiceTitle, "Read Selection: scan_hier.gds");
    // Only the chosen structure and what it places are read: MID and LEAF, not TOP, SIDE or
    // UNUSED.
    EXPECT_EQ(ReadNames(loader, path, LOAD_TYPE_GDS), (std::set<std::string>{"MID", "LEAF"}));
    EXPECT_EQ(loader.GetLastChosenStructure(), "MID");
    // No scanner and no catalogue name outlives the stages.
    EXPECT_EQ(loader.FindGDSScanner(path.c_str()), nullptr);
    EXPECT_TRUE(doc.scanNames.IsEmpty());
    // No title for stage 2 appears among the progress titles.
    const std::vector<std::string> stages{"Scan File scan_hier.gds (Stage 1)", "Collect Structures (Stage 3)",
                                          "Read File scan_hier.gds (Stage 4)"};
    EXPECT_EQ(frame.titles, stages);

    // With scanning skipped nothing is asked and everything is read.
    FakeLoadFrame skipping;
    CLoader all;
    FakeLoadDocument doc2(&all);
    ASSERT_TRUE(all.LoadFile(&doc2, path.c_str(), LOAD_TYPE_GDS));
    EXPECT_EQ(skipping.stage2, 0);
    EXPECT_EQ(ReadNames(all, path, LOAD_TYPE_GDS).size(), 5u);
    EXPECT_EQ(all.GetLastChosenStructure(), "");
}

TEST(ScanLoad, CancelAndEmptyChoicesEndTheLoad)
{
    const TempFile path("scan_cancel.gds");
    WriteFile(path, Hierarchy());
    // One log capture spans all three cases. Contains finds a message logged by any of them.
    LogCapture log;
    {
        // Cancel in the dialog.
        FakeLoadFrame frame;
        frame.skipScan = false;
        CLoader loader;
        FakeLoadDocument doc(&loader);
        // The load fails after stage 2 ran once. Neither a scanner nor a reader stays registered
        // for the path.
        EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), LOAD_TYPE_GDS));
        EXPECT_EQ(frame.stage2, 1);
        EXPECT_EQ(loader.FindGDSScanner(path.c_str()), nullptr);
        EXPECT_EQ(loader.FindGDSReader(path.c_str()), nullptr);
        EXPECT_TRUE(doc.scanNames.IsEmpty());
    }
    {
        // Cancel in the scan's progress dialog, not resumed.
        FakeLoadFrame frame;
        frame.skipScan = false;
        // Cancelling at the first progress report stops the scan, so stage 2 is never reached.
        frame.cancelAt = 0;
        CLoader loader;
        FakeLoadDocument doc(&loader);
        EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), LOAD_TYPE_GDS));
        EXPECT_TRUE(log.Contains("Error:Canceled scanning!"));
        EXPECT_EQ(frame.stage2, 0);
        EXPECT_TRUE(doc.scanNames.IsEmpty());
    }
    {
        // Continue without a structure (an empty library): nothing is read.
        GdsBuilder g;
        // A library with no structures: the offered list is empty, Pick finds nothing, and the
        // load fails with the no-layers log message.
        g.Begin().End();
        const TempFile empty("scan_empty.gds");
        WriteFile(empty, g.b);
        FakeLoadFrame frame;
        frame.skipScan = false;
        frame.choose = Pick("nothing");
        CLoader loader;
        FakeLoadDocument doc(&loader);
        EXPECT_FALSE(loader.LoadFile(&doc, empty.c_str(), LOAD_TYPE_GDS));
        EXPECT_EQ(frame.stage2, 1);
        EXPECT_TRUE(frame.offered.empty());
        EXPECT_TRUE(log.Contains("No layers have been loaded for file:"));
        EXPECT_EQ(loader.GetLastChosenStructure(), "");
    }
}

TEST(ScanLoad, ScanProgressOfASmallFileComesInOnePercentSteps)
{
    // A 1,000-byte file, mostly of 4-byte records: every percent gets its report, once
    // (only the few long records at the start step over some).
    GdsBuilder g;
    g.Begin().Struct("A").Boundary(1, 0, {0, 0, 1, 0, 1, 1, 0, 0}).EndStruct();
    // Pads with g.None records up to 996 bytes; End then brings the file to exactly 1000 bytes, as
    // the ASSERT checks.
    while (g.b.size() < 996)
        g.None(60);
    g.End();
    ASSERT_EQ(g.b.size(), 1000u);
    const TempFile path("scan_1000.gds");
    WriteFile(path, g.b);
    FakeLoadFrame frame;
    FakeLoadDocument doc;
    CGDSScanner scanner;
    scanner.SetDocument(&doc);
    scanner.SetFileType(LOAD_TYPE_GDS);
    scanner.ScanFile(path.c_str());
    // The reports must be strictly increasing from 0 to 100, number between 85 and 101, and
    // include every percent from 20 to 100.
    ASSERT_GE(frame.progress.size(), 85u);
    EXPECT_LE(frame.progress.size(), 101u);
    EXPECT_EQ(frame.progress.front(), 0);
    EXPECT_EQ(frame.progress.back(), 100);
    for (size_t i = 1; i < frame.progress.size(); ++i)
        EXPECT_GT(frame.progress[i], frame.progress[i - 1]);
    for (int percent = 20; percent <= 100; ++percent)
        EXPECT_NE(std::find(frame.progress.begin(), frame.progress.end(), percent), frame.progress.end()) << percent;
    // One stage title, one shown dialog, and a final status of "0: ".
    EXPECT_EQ(frame.titles, std::vector<std::string>{"Scan File scan_1000.gds (Stage 1)"});
    EXPECT_EQ(frame.shown, 1);
    EXPECT_EQ(frame.status.back(), "0: ");
}

TEST(ScanLoad, OasisReadsEverythingAndPreselectsTheChoice)
{
    const std::string path = std::string(QVR_TESTDATA_DIR) + "/oasis/klayout/t10.1.oas";
    FakeLoadFrame frame;
    frame.skipScan = false;
    std::string picked;
    frame.choose = [&](const std::vector<CGDSScanStructure*>& list, CGDSScanStructure*& chosen) {
        // The last non-root structure offered is chosen. If every structure is a root, picked
        // stays empty and the ASSERT below fails.
        for (CGDSScanStructure* s : list)
            if (!s->IsRoot())
                chosen = s;
        if (chosen)
            picked = chosen->GetName();
        return true;
    };
    CLoader loader;
    FakeLoadDocument doc(&loader);
    // The file type is detected from the file rather than fixed as in the GDS tests.
    const int type = CLoader::GetFileType(path.c_str());
    ASSERT_TRUE(loader.LoadFile(&doc, path.c_str(), type));
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(loader.GetLastChosenStructure(), picked);
    // Every offered structure ends up read, whatever was chosen.
    EXPECT_EQ(ReadNames(loader, path, type).size(), frame.offered.size());
}
