// Save As Image and Save to File from the real application: the format by the name, the
// picture as shown, and a failed save that keeps the old file, leaves no temporary file
// and says why.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/image.h>

#include "app/wbrevnordoc.h"
#include "canvas/canvasexport.h"
#include "canvas/rulersnap.h"
#include "formats/loader.h"
#include "support_frametest.h"

namespace {

using qvrtest::Choosers;
using qvrtest::Dialogs;

std::string Home(const std::string& name)
{
    return std::string((qvrtest::TestHome() + "/" + name).fn_str());
}

// The names in a folder (the temporary files of a save among them).
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ExportTest : public qvrtest::CanvasFrameTest {
protected:
    void SetUp() override
    {
        CanvasFrameTest::SetUp();
        // Registers wxWidgets' image handlers, so the saved JPEG and BMP files can be loaded back
        // in the checks below.
        wxInitAllImageHandlers();
        c = OpenPath(qvrtest::WriteSquareLayout("square.gds", "SQ"));
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Drawn());
        // The newest document in the manager is the one SetUp has just opened.
        doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    }
    // The one "Error:" box of the last command.
    wxString ErrorBox() const
    {
        // Takes the first dialog seen whose message starts with "Error:" and returns it as
        // "title|message". It returns an empty string when there is no such dialog, and the tests
        // use that to mean the save succeeded.
        for (const auto& d : Dialogs().Seen())
            if (d.message.StartsWith("Error:"))
                return d.title + "|" + d.message;
        return "";
    }
    CWBrevnorDoc* doc = nullptr;
};

TEST_F(ExportTest, TheNameChoosesJpegOrBmpAndTheImageIsThePictureAsShown)
{
    // A ruler over the picture: the saved image holds it.
    Send(ID_TOOL_RULER);
    // With both snaps off, the ruler ends where the drag ends. The next line puts the default
    // options back for the other tests.
    GetRulerSnapOptions() = RulerSnapOptions{false, false};
    Drag(wxPoint(40, 60), wxPoint(300, 60));
    GetRulerSnapOptions() = RulerSnapOptions{};
    ASSERT_EQ(c->GetRulerCount(), 1u);

    // The extension is upper case, yet the file must still load as JPEG. Its size must equal the
    // canvas client area.
    const std::string jpg = Home("picture.JPG");
    Choosers().Reset();
    Choosers().PushFile(wxString::FromUTF8(jpg.c_str()));
    Send(ID_SAVE_IMAGE);
    ASSERT_EQ(Choosers().FileRequests().size(), 1u);
    const QvrFileRequest rq = Choosers().FileRequests()[0];
    EXPECT_EQ(rq.message, "Choose output file");
    EXPECT_EQ(rq.wildcard, "JPG image files (*.jpg)|*.jpg|BMP image files (*.bmp)|*.bmp|all files (*.*)|*.*");
    EXPECT_EQ(rq.style, long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    EXPECT_EQ(rq.name, "filedlg");
    wxImage loaded;
    ASSERT_TRUE(loaded.LoadFile(wxString::FromUTF8(jpg.c_str()), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(loaded.GetSize(), c->GetClientSize());

    // A ".jpeg" name and a name with no extension both give a BMP. That is checked by the "BM"
    // signature and by loading the file as BMP.
    for (const char* name : {"picture.jpeg", "picture"}) {
        SCOPED_TRACE(name);
        const std::string path = Home(name);
        Choosers().PushFile(wxString::FromUTF8(path.c_str()));
        Send(ID_SAVE_IMAGE);
        const gdstest::Bytes bytes = gdstest::ReadFile(path);
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        ASSERT_TRUE(loaded.LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_BMP));
        const wxImage shown = c->GetShownImage();
        ASSERT_EQ(loaded.GetSize(), shown.GetSize());
        // BMP stores pixels without loss, so the raw RGB buffers must match byte for byte. For
        // example, 300x200 pixels gives 180000 bytes compared. The JPEG above was checked only by
        // its size.
        EXPECT_EQ(0, std::memcmp(loaded.GetData(), shown.GetData(), size_t(shown.GetWidth()) * shown.GetHeight() * 3));
    }
    EXPECT_TRUE(ErrorBox().empty());
}

TEST_F(ExportTest, NoPictureNoQuestion)
{
    // With m_onlyLoad set, the document opens without being drawn. Save As Image then has no
    // picture, and must not even ask for a file name.
    frame->m_onlyLoad = true;
    CWBrevnorScrWindow* other = OpenPath(qvrtest::WriteSquareLayout("other.gds", "SQ"));
    frame->m_onlyLoad = false;
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetDrawingsStarted(), 0);
    Choosers().Reset();
    Send(ID_SAVE_IMAGE);
    EXPECT_TRUE(Choosers().FileRequests().empty());
}

TEST_F(ExportTest, ASaveIntoAMissingFolderSaysWhyAndWritesNothing)
{
    // Save As Image and Save to File must both report the failed open and must not create the
    // file.
    for (int command : {ID_SAVE_IMAGE, ID_SAVE_FILE}) {
        SCOPED_TRACE(command);
        Dialogs().Reset();
        const std::string path = Home("missing/out.bmp");
        Choosers().PushFile(wxString::FromUTF8(path.c_str()));
        Send(command);
        EXPECT_TRUE(ErrorBox().StartsWith("Message|Error:Cannot open file " + wxString::FromUTF8(path.c_str())))
            << ErrorBox();
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(path.c_str())));
    }
}

TEST_F(ExportTest, AWriteProtectedFileIsRefusedAndKept)
{
    // Permission bits do not stop root from writing, so this test would not show a refusal.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const std::string locked = Home("locked.gds");
    gdstest::WriteFile(locked, gdstest::Bytes{'o', 'l', 'd'});
    // Mode 0444 makes the file read-only. Each command must refuse it and leave its three bytes
    // unchanged.
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    for (int command : {ID_SAVE_IMAGE, ID_SAVE_FILE}) {
        SCOPED_TRACE(command);
        Dialogs().Reset();
        Choosers().PushFile(wxString::FromUTF8(locked.c_str()));
        Send(command);
        EXPECT_TRUE(ErrorBox().StartsWith("Message|Error:Cannot open file " + wxString::FromUTF8(locked.c_str()) + "!"))
            << ErrorBox();
        EXPECT_EQ(gdstest::ReadFile(locked), (gdstest::Bytes{'o', 'l', 'd'}));
    }
    chmod(locked.c_str(), 0644);
}

// A write that fails halfway (the file-size limit of a child process) keeps the old
// bytes and leaves no temporary file.
TEST_F(ExportTest, AWriteThatFailsHalfwayKeepsTheOldFile)
{
    const std::string folder = Home("halfway");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string image = folder + "/old.bmp", gds = folder + "/old.gds";
    const gdstest::Bytes old{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
    gdstest::WriteFile(image, old);
    gdstest::WriteFile(gds, old);
    const wxImage picture = c->GetShownImage();
    ASSERT_TRUE(picture.IsOk());
    // Runs one write in a forked child limited to files of 64 bytes. The child exits with 0 only
    // when the write reports failure and its error contains "Cannot write file". The parent
    // returns that exit code, or -1 if the child did not exit normally.
    auto inChild = [&](auto write) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Only file writing runs here: no window is touched.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{64, 64};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            const bool ok = write(&error);
            // _exit leaves the child without running exit handlers or destructors of the objects
            // it copied from the test process.
            _exit(!ok && error.find("Cannot write file") != std::string::npos ? 0 : 1);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(0, inChild([&](std::string* e) { return WriteImageFile(picture, image, e); }));
    EXPECT_EQ(0, inChild([&](std::string* e) { return WriteGdsFile(doc, gds, e); }));
    EXPECT_EQ(gdstest::ReadFile(image), old);
    EXPECT_EQ(gdstest::ReadFile(gds), old);
    // Only the two old files remain. Any temporary file the failed writes used must be gone.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"old.bmp", "old.gds"}));
}

TEST_F(ExportTest, SavingOverTheOpenFileWritesALayoutThatReadsBack)
{
    // Saves over the very file the document was opened from.
    const std::string path = std::string(wxString::FromUTF8(doc->GetFilePath()).fn_str());
    Choosers().PushFile(wxString::FromUTF8(path.c_str()));
    Send(ID_SAVE_FILE);
    EXPECT_TRUE(ErrorBox().empty()) << ErrorBox();
    CLoader loader;
    gdstest::FakeLoadDocument back(&loader);
    // Reads the new file back with a fresh loader and a fake document. The layout must hold just
    // the structure "SQ" with its one element.
    ASSERT_TRUE(loader.LoadFile(&back, path.c_str(), CLoader::GetFileType(path.c_str())));
    std::vector<CGDSStructure*> all;
    back.GetStructureList(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->GetName(), "SQ");
    EXPECT_EQ(all[0]->GetElementCount(), 1);
}

}  // namespace
