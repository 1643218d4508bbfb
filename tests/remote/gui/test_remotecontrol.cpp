// Remote control against the real main frame: clients on real sockets, each
// reading on a thread of its own while the test pumps the event loop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/display.h>
#include <wx/docview.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/support_restart.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdsstructure.h"
#include "dialogs/dlgremotenotice.h"
#include "formats/gdsfixture.h"
#include "gui_harness/gui_harness.h"
#include "remote/remoteprotocol.h"
#include "remote/remoteserver.h"

namespace {

using qvrtest::WaitFor;

std::string TestPath(const char* rel)
{
    return std::string(QVR_TESTDATA_DIR) + "/" + rel;
}

// A blocking client of the remote control, as a script would be.
class Client {
public:
    explicit Client(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<unsigned short>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{15, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Client() { Close(); }
    bool Connected() const { return m_connected; }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    void Send(const std::string& bytes)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += size_t(n);
        }
    }
    // Exactly n bytes; false when the connection ended or nothing came in time.
    bool Read(size_t n, std::string& out)
    {
        out.clear();
        char buf[65536];
        while (out.size() < n) {
            const ssize_t got = recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0)
                return false;
            out.append(buf, size_t(got));
        }
        return true;
    }
    // A text block answer, or "<closed>".
    std::string ReadText()
    {
        std::string length, text;
        if (!Read(4, length))
            return "<closed>";
        if (!Read(ReadLE32(reinterpret_cast<const unsigned char*>(length.data())), text))
            return "<closed>";
        return text;
    }
    // True when the viewer ended the connection.
    bool ClosedByPeer()
    {
        char c;
        return recv(m_fd, &c, 1, 0) == 0;
    }
    // Bytes already there, without waiting.
    std::string Pending()
    {
        char buf[4096];
        const ssize_t n = recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

std::string TextRequest(std::uint8_t code, const std::string& text)
{
    std::string out(1, char(code));
    AppendLE32(out, std::uint32_t(text.size()));
    return out + text;
}

std::string Named(const std::string& path, const std::string& inner = "")
{
    return "<tns:ViewSetup><GDSFileName>" + path + "</GDSFileName>" + inner + "</tns:ViewSetup>";
}

// Runs fn on a thread of its own while the event loop runs here.
template <class F>
auto WhilePumping(F fn) -> decltype(fn())
{
    auto result = std::async(std::launch::async, fn);
    EXPECT_TRUE(WaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60));
    return result.get();
}

bool g_gateOpen = true;

class RemoteControl : public qvrtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = GetMainFrame();
        ASSERT_NE(frame, nullptr);
        manager = wxGetApp().GetDocManager();
        if (!frame->GetRemoteServer() || !frame->GetRemoteServer()->IsListening())
            frame->StartServer(0);
        port = frame->GetRemoteListenPort();
        ASSERT_GT(port, 0);
        // The tests run inside the event loop's yields: requests are let through here.
        g_gateOpen = true;
        CRemoteServer::SetGate([] { return g_gateOpen; });
        frame->m_interactiveLoadSelection = true;
        frame->m_xmlDebug = false;
    }
    void TearDown() override
    {
        g_gateOpen = true;
        if (!frame) {
            // The test ended the frame: the tests after it get a fresh start.
            qvrtest::RestartApplication();
            GuiTest::TearDown();
            return;
        }
        frame->GetRemoteServer()->SetIdleTimeout(600);
        EXPECT_TRUE(WaitFor([this] { return frame->GetRemoteServer()->GetClientCount() == 0; }, 20));
        manager->CloseDocuments(true);
        if (CDlgRemoteNotice* notice = frame->GetRemoteNotice())
            notice->Hide();
        frame->m_interactiveLoadSelection = true;
        frame->m_xmlDebug = false;
        frame->m_topStructureChoice = 1;
        if (!frame->IsMenuBarShown())
            frame->ToggleMenuBar();
        qvrtest::PumpEvents(5);
        GuiTest::TearDown();
    }

    std::string Ask(Client& c, const std::string& request)
    {
        c.Send(request);
        return WhilePumping([&c] { return c.ReadText(); });
    }
    std::string AskText(Client& c, std::uint8_t code, const std::string& text)
    {
        return Ask(c, TextRequest(code, text));
    }
    // A one-byte answer, or -1.
    int AskFlag(Client& c, const std::string& request)
    {
        c.Send(request);
        return WhilePumping([&c] {
            std::string b;
            return c.Read(1, b) ? int(static_cast<unsigned char>(b[0])) : -1;
        });
    }
    // Proves that nothing came back for the requests sent before: a GetToolBar
    // answer (one byte 0) is the next thing read.
    void ExpectNothingBefore(Client& c) { EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetToolBar)))); }

    CWBrevnorDoc* Newest() const
    {
        const wxDocVector docs = manager->GetDocumentsVector();
        return docs.empty() ? nullptr : wxDynamicCast(docs.back(), CWBrevnorDoc);
    }
    wxString NoticeText() const
    {
        CDlgRemoteNotice* n = frame->GetRemoteNotice();
        return n && n->IsShown() ? n->GetTitle() + "|" + n->GetMessage() : wxString();
    }

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
    int port = 0;
    const std::string t9 = TestPath("gds/klayout/t9.gds");
};

TEST_F(RemoteControl, AScriptLoadsSwitchesAndReadsTheLayout)
{
    Client c(port);
    ASSERT_TRUE(c.Connected());
    const std::string info = AskText(c, kRcLoadFileQuiet, t9);
    // Without the dialog the first structure is shown (all roots are top structures).
    EXPECT_NE(std::string::npos, info.find("<GDSFileName>" + t9 + "</GDSFileName><ActiveTopStructure "
                                                                  "StructureName=\"TRANS\">"))
        << info;
    ASSERT_EQ(1u, manager->GetDocumentsVector().size());

    const std::string ringo = AskText(c, kRcSetActiveTopStructure,
                                      Named(t9, "<ActiveTopStructure StructureName=\"RINGO\"/>"));
    EXPECT_NE(std::string::npos, ringo.find("<ActiveTopStructure StructureName=\"RINGO\"><DataRange XLowerLeft=\"-1\" "
                                            "YLowerLeft=\"0\" XUpperRight=\"35\" YUpperRight=\"3\" />"))
        << ringo;
    // Already active: no bytes at all.
    c.Send(TextRequest(kRcSetActiveTopStructure, Named(t9, "<ActiveTopStructure StructureName=\"RINGO\"/>")));
    ExpectNothingBefore(c);

    const std::string tree = AskText(c, kRcGetHierarchy, Named(t9));
    EXPECT_NE(std::string::npos, tree.find("<Structure Name=\"RINGO\" visible=\"true\"><Structure Name=\"INV\" "
                                           "visible=\"true\" occurences=\"20\"><Structure Name=\"TRANS\" "
                                           "visible=\"true\" occurences=\"40\" />"))
        << tree;
    const std::string structures = AskText(c, kRcGetStructures, Named(t9));
    EXPECT_NE(std::string::npos, structures.find("<Structure Name=\"RINGO\" visible=\"true\" />")) << structures;
    EXPECT_NE(std::string::npos, structures.find("<Structure Name=\"TRANS\" visible=\"false\" />")) << structures;
    EXPECT_NE(std::string::npos, AskText(c, kRcGetLayers, Named(t9)).find("<Layer visible=\"true\" number=\"1\""));
    EXPECT_NE(std::string::npos, AskText(c, kRcGetZoomArea, Named(t9)).find("<Zoom CenterX="));

    // A name in other letter case, or no document of that name: length 0, no notice.
    std::string upper = t9;
    upper.replace(upper.size() - 6, 6, "T9.GDS");
    EXPECT_EQ("", AskText(c, kRcGetLayers, Named(upper)));
    EXPECT_EQ("", AskText(c, kRcSetActiveTopStructure, Named(upper, "<ActiveTopStructure StructureName=\"A\"/>")));
    EXPECT_EQ("", NoticeText());
}

// A switch names the structure first, then applies the top-structure rule of the
// load (the Load Selection dialog's names are gone by then; without it, the
// frame's choice): "all roots" makes every structure a top structure, "named"
// adds nothing. Whatever the rule, the structure asked for is the one shown,
// also where the rule itself picks another ("root above the deepest" takes INV
// once the placements below RINGO are resolved).
TEST_F(RemoteControl, ASwitchClassifiesTheTopStructuresAgain)
{
    struct Case {
        bool dialog;         // loaded with the Load Selection dialog (its first structure)
        int choice;          // the frame's top-structure choice at the last switch
        const char* before;  // a structure switched to first, or null
        const char* to;
        std::set<std::string> tops;
    };
    const Case cases[] = {
        {false, 1, nullptr, "RINGO", {"TRANS", "INV", "RINGO"}},
        {true, 1, nullptr, "RINGO", {"TRANS", "RINGO"}},
        {false, 3, nullptr, "RINGO", {"TRANS", "RINGO"}},
        {false, 2, nullptr, "INV", {"TRANS", "INV"}},
        {false, 0, nullptr, "INV", {"TRANS", "INV"}},
        {false, 0, "RINGO", "TRANS", {"TRANS", "INV", "RINGO"}},
    };
    Client c(port);
    auto switchTo = [&](const char* name) {
        return AskText(c, kRcSetActiveTopStructure,
                       Named(t9, std::string("<ActiveTopStructure StructureName=\"") + name + "\"/>"));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.dialog ? "dialog, " : "") << "choice " << k.choice << " to " << k.to);
        frame->m_topStructureChoice = 2;  // the load makes the first structure the one top structure
        if (k.dialog)
            qvrtest::Dialogs().PushAnswer(wxID_OK);
        AskText(c, k.dialog ? kRcLoadFile : kRcLoadFileQuiet, t9);
        CWBrevnorDoc* doc = Newest();
        ASSERT_NE(nullptr, doc) << "the layout did not load";
        if (k.before)
            switchTo(k.before);
        frame->m_topStructureChoice = k.choice;
        const std::string info = switchTo(k.to);
        EXPECT_NE(std::string::npos, info.find(std::string("StructureName=\"") + k.to + "\"")) << info;
        ASSERT_NE(nullptr, doc->GetActiveTopStructureName());
        EXPECT_STREQ(k.to, doc->GetActiveTopStructureName());
        std::set<std::string> tops;
        for (const auto& t : doc->GetTopStructures())
            if (t->topFlag && t->structure && t->structure->GetName())
                tops.insert(t->structure->GetName());
        EXPECT_EQ(k.tops, tops);
        manager->CloseDocuments(true);
        qvrtest::PumpEvents(3);
    }
}

TEST_F(RemoteControl, LayersSetThenRead)
{
    Client c(port);
    AskText(c, kRcLoadFileQuiet, t9);
    c.Send(TextRequest(kRcSetLayers,
                       Named(t9, "<Layers onlyoutline_mode=\"true\"><Layer number=\"1\" datatype=\"0\" visible=\"false\">"
                                 "<fill_solid visible=\"true\"><color R=\"1\" G=\"2\" B=\"3\"/></fill_solid></Layer>"
                                 "</Layers>")));
    const std::string layers = AskText(c, kRcGetLayers, Named(t9));
    EXPECT_NE(std::string::npos, layers.find("<Layer visible=\"false\" number=\"1\" datatype=\"0\"><fill_solid "
                                             "visible=\"true\"><color R=\"1\" G=\"2\" B=\"3\" />"))
        << layers;
    CWBrevnorDoc* doc = Newest();
    ASSERT_NE(nullptr, doc) << "the layout did not load";
    LayerStatus* style = doc->GetLayerStyle(1, 0);
    ASSERT_NE(nullptr, style);
    EXPECT_FALSE(style->m_visible);
}

TEST_F(RemoteControl, AClosedDocumentAnswersNothing)
{
    Client c(port);
    AskText(c, kRcLoadFileQuiet, t9);
    c.Send(TextRequest(kRcCloseView, Named(t9)));
    EXPECT_EQ("", AskText(c, kRcGetLayers, Named(t9)));
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
}

TEST_F(RemoteControl, ARequestWithoutAFileNameAnswersFirstThenShowsTheNotice)
{
    Client c(port);
    EXPECT_EQ("", AskText(c, kRcGetLayers, "<tns:ViewSetup><GDSFileName></GDSFileName></tns:ViewSetup>"));
    EXPECT_TRUE(WaitFor([this] { return !NoticeText().empty(); }, 10));
    EXPECT_EQ("Attention|No file name was provided to get layers!", NoticeText());
    // The one notice is reused.
    c.Send(TextRequest(kRcCloseView, "<tns:ViewSetup/>"));
    ExpectNothingBefore(c);
    EXPECT_EQ("Attention|No file name was provided to CloseView!", NoticeText());
}

TEST_F(RemoteControl, OnlyTheLoopbackInterfaceListensUnlessAskedOtherwise)
{
    EXPECT_EQ("127.0.0.1", frame->GetRemoteServer()->GetAddress());
    // A value that is no IPv4 address leaves it on loopback; a second start
    // replaces the listener and keeps the clients.
    Client kept(port);
    ExpectNothingBefore(kept);
    setenv("QVR_REMOTE_ADDR", "example.org", 1);
    frame->StartServer(0);
    unsetenv("QVR_REMOTE_ADDR");
    EXPECT_EQ("127.0.0.1", frame->GetRemoteServer()->GetAddress());
    EXPECT_NE(0, frame->GetRemoteListenPort());
    ExpectNothingBefore(kept);
    port = frame->GetRemoteListenPort();
    Client fresh(port);
    ExpectNothingBefore(fresh);
}

TEST_F(RemoteControl, AStalledClientDoesNotHoldUpAnother)
{
    Client slow(port), quick(port);
    const std::string request = TextRequest(kRcGetLayers, Named(t9));
    slow.Send(request.substr(0, 12));
    quick.Send(std::string{char(kRcTestEcho), 3, 'a', 'b', 'c'});
    EXPECT_EQ("abc", WhilePumping([&quick] {
                  std::string s;
                  quick.Read(3, s);
                  return s;
              }));
    slow.Send(request.substr(12));
    EXPECT_EQ("", WhilePumping([&slow] { return slow.ReadText(); }));
}

TEST_F(RemoteControl, ARequestCutByADisconnectRunsNothing)
{
    {
        Client c(port);
        // The path as far as it arrived names another file that exists.
        const std::string whole = t9 + ".bak";
        std::string request(1, char(kRcLoadFileQuiet));
        AppendLE32(request, std::uint32_t(whole.size()));
        c.Send(request + t9);
        qvrtest::PumpEvents(5);
    }
    EXPECT_TRUE(WaitFor([this] { return frame->GetRemoteServer()->GetClientCount() == 0; }, 10));
    qvrtest::PumpEvents(5);
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
}

TEST_F(RemoteControl, HeldRequestsRunInOrderOnceTheGateOpens)
{
    Client a(port), b(port);
    // The program's own gate holds every request while the event loop yields,
    // as these tests always do.
    CRemoteServer::SetGate(nullptr);
    a.Send(std::string{char(kRcTestEcho), 1, 'x'});
    qvrtest::PumpEvents(20);
    wxMilliSleep(100);
    qvrtest::PumpEvents(20);
    EXPECT_EQ("", a.Pending());
    g_gateOpen = false;
    CRemoteServer::SetGate([] { return g_gateOpen; });
    b.Send(std::string{char(kRcTestEcho), 1, 'b'});
    a.Send(std::string{char(kRcTestEcho), 1, 'a'});
    qvrtest::PumpEvents(20);
    wxMilliSleep(100);
    qvrtest::PumpEvents(20);
    EXPECT_EQ("", a.Pending());
    EXPECT_EQ("", b.Pending());
    g_gateOpen = true;
    EXPECT_EQ("x", WhilePumping([&a] {
                  std::string s;
                  a.Read(1, s);
                  return s;
              }));
    EXPECT_EQ("b", WhilePumping([&b] {
                  std::string s;
                  b.Read(1, s);
                  return s;
              }));
    EXPECT_EQ("a", WhilePumping([&a] {
                  std::string s;
                  a.Read(1, s);
                  return s;
              }));
}

TEST_F(RemoteControl, BrokenFramesCloseTheConnectionUnknownCodesDoNot)
{
    Client c(port);
    c.Send(std::string{0, 17, 43, char(255)});
    ExpectNothingBefore(c);
    c.Send(std::string("\x1e\xff\xff\xff\xff", 5));  // GetLayers with length -1
    EXPECT_TRUE(WhilePumping([&c] { return c.ClosedByPeer(); }));
}

TEST_F(RemoteControl, TestCommandsEchoAndTheMessageIsNeverAFormat)
{
    Client c(port);
    c.Send(std::string{char(kRcTestEcho), 3, 'x', 'y', 'z'});
    EXPECT_EQ("xyz", WhilePumping([&c] {
                  std::string s;
                  c.Read(3, s);
                  return s;
              }));
    const std::string block(1024, 'q');
    c.Send(std::string{char(kRcTestBlocks), 1} + block);
    EXPECT_EQ(block, WhilePumping([&c] {
                  std::string s;
                  c.Read(1024, s);
                  return s;
              }));
    const std::string payload = "%s%n%d";
    std::string message(1, char(kRcTestMessage));
    AppendLE32(message, kRemoteMessageHead);
    AppendLE32(message, std::uint32_t(payload.size()));
    message += payload;
    AppendLE32(message, kRemoteMessageTail);
    AppendLE32(message, 0);
    c.Send(message);
    EXPECT_EQ(payload, WhilePumping([&c, &payload] {
                  std::string s;
                  c.Read(payload.size(), s);
                  return s;
              }));
    EXPECT_TRUE(WaitFor([this] { return !NoticeText().empty(); }, 10));
    EXPECT_EQ("Message|Client says: %s%n%d 6\n", NoticeText());

    // A message with a wrong signature keeps nothing: no bytes come back and the
    // connection goes on. After a wrong first signature its eight bytes are read;
    // after a wrong last one the whole message is.
    struct Wrong {
        const char* what;
        std::uint32_t head, tail;
    };
    for (const Wrong& w : {Wrong{"first", 0xFEEDBEEF, kRemoteMessageTail}, Wrong{"last", kRemoteMessageHead, 0xDEADBEEF}}) {
        SCOPED_TRACE(w.what);
        if (CDlgRemoteNotice* notice = frame->GetRemoteNotice())
            notice->Hide();
        std::string wrong(1, char(kRcTestMessage));
        AppendLE32(wrong, w.head);
        AppendLE32(wrong, w.head == kRemoteMessageHead ? 3 : 0);
        if (w.head == kRemoteMessageHead) {
            wrong += "abc";
            AppendLE32(wrong, w.tail);
            AppendLE32(wrong, 0);
        }
        c.Send(wrong);
        ExpectNothingBefore(c);
        EXPECT_TRUE(WaitFor([this] { return !NoticeText().empty(); }, 10));
        EXPECT_EQ("Message|Client says:  0\n", NoticeText());
    }
}

TEST_F(RemoteControl, AtMostEightClients)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        ExpectNothingBefore(*clients.back());
    }
    Client ninth(port);
    EXPECT_TRUE(WhilePumping([&ninth] { return ninth.ClosedByPeer(); }));
    clients.front()->Close();
    EXPECT_TRUE(WaitFor([this] { return frame->GetRemoteServer()->GetClientCount() == 7; }, 10));
    Client again(port);
    ExpectNothingBefore(again);
}

TEST_F(RemoteControl, AConnectionStalledMidRequestIsClosed)
{
    frame->GetRemoteServer()->SetIdleTimeout(0.3);
    Client c(port);
    c.Send(std::string("\x1e\x10\x00", 3));
    EXPECT_TRUE(WhilePumping([&c] { return c.ClosedByPeer(); }));
}

TEST_F(RemoteControl, PreferencesAreReadAndSetWithinTheirRanges)
{
    Client c(port);
    c.Send(std::string(1, char(kRcGetPreferences)));
    const std::string prefs = WhilePumping([&c] { return c.ReadText(); });
    ASSERT_FALSE(prefs.empty());
    EXPECT_EQ('\0', prefs.back()) << "the length counts a closing zero byte";
    EXPECT_EQ(0u, prefs.find("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><tns:Preferences"));

    const bool grid = frame->m_drawGrid;
    const float spacing = frame->m_gridSpacing;
    c.Send(TextRequest(kRcSetPreferences, "<tns:Preferences drawGrid=\"" + std::string(grid ? "false" : "true") +
                                              "\" gridSpacing=\"2.5\"><view><color R=\"1\" G=\"2\" B=\"3\"/></view>"
                                              "</tns:Preferences>"));
    ExpectNothingBefore(c);
    EXPECT_EQ(!grid, frame->m_drawGrid);
    EXPECT_EQ(2.5f, frame->m_gridSpacing);
    EXPECT_EQ(wxColour(1, 2, 3), frame->GetBgColour());
    c.Send(TextRequest(kRcSetPreferences, "<tns:Preferences gridSpacing=\"nan\" resolution=\"1e99\"/>"));
    ExpectNothingBefore(c);
    EXPECT_EQ(2.5f, frame->m_gridSpacing);
    // Back as the other tests expect the frame.
    c.Send(TextRequest(kRcSetPreferences, "<tns:Preferences drawGrid=\"" + std::string(grid ? "true" : "false") +
                                              "\" gridSpacing=\"" + std::to_string(spacing) +
                                              "\"><view><color R=\"192\" G=\"192\" B=\"192\"/></view>"
                                              "</tns:Preferences>"));
    ExpectNothingBefore(c);
    EXPECT_EQ(spacing, frame->m_gridSpacing);
}

TEST_F(RemoteControl, TheZoomAnswerReportsTheAreaJustSet)
{
    Client c(port);
    AskText(c, kRcLoadFileQuiet, t9);
    AskText(c, kRcSetActiveTopStructure, Named(t9, "<ActiveTopStructure StructureName=\"RINGO\"/>"));
    const std::string before = AskText(c, kRcGetZoomArea, Named(t9));
    const std::string after =
        AskText(c, kRcSetZoomArea,
                Named(t9, "<Zoom CenterX=\"17\" CenterY=\"1\" Width=\"8\" Height=\"4\"/>"));
    EXPECT_NE(before, after);
    EXPECT_EQ(after, AskText(c, kRcGetZoomArea, Named(t9)));
    // A request lacking a value changes nothing.
    EXPECT_EQ(after, AskText(c, kRcSetZoomArea, Named(t9, "<Zoom CenterX=\"0\" CenterY=\"0\" Width=\"1\"/>")));
}

TEST_F(RemoteControl, LoadsOfMissingAndRepeatedPaths)
{
    Client c(port);
    frame->m_interactiveLoadSelection = true;
    EXPECT_EQ("", AskText(c, kRcLoadFileQuiet, "/no/such/file.gds"));
    EXPECT_TRUE(frame->m_interactiveLoadSelection) << "restored after the load";
    EXPECT_TRUE(WaitFor([this] { return !NoticeText().empty(); }, 10));
    EXPECT_TRUE(NoticeText().Contains("/no/such/file.gds")) << NoticeText();
    // An empty path answers nothing at all.
    c.Send(TextRequest(kRcLoadFileQuiet, std::string("\0x", 2)));
    ExpectNothingBefore(c);

    // The same path twice: two documents, the newest answers.
    qvrtest::Dialogs().PushAnswer(wxID_OK);  // the Load Selection dialog of 20
    EXPECT_NE("", AskText(c, kRcLoadFile, t9));
    EXPECT_NE("", AskText(c, kRcLoadFileQuiet, t9));
    ASSERT_EQ(2u, manager->GetDocumentsVector().size());
    c.Send(TextRequest(kRcSetLayers, Named(t9, "<Layers><Layer number=\"1\" datatype=\"0\" visible=\"false\"/></Layers>")));
    ExpectNothingBefore(c);
    auto* first = wxDynamicCast(manager->GetDocumentsVector().front(), CWBrevnorDoc);
    CWBrevnorDoc* newest = Newest();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, newest);
    ASSERT_NE(nullptr, first->GetLayerStyle(1, 0));
    ASSERT_NE(nullptr, newest->GetLayerStyle(1, 0));
    EXPECT_TRUE(first->GetLayerStyle(1, 0)->m_visible);
    EXPECT_FALSE(newest->GetLayerStyle(1, 0)->m_visible);
}

TEST_F(RemoteControl, DebugCopiesWhileTheSwitchIsOn)
{
    const wxString cwd = wxGetCwd();
    const wxString dir = qvrtest::TestHome() + "/remote-debug";
    ASSERT_TRUE(wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxSetWorkingDirectory(dir));
    Client c(port);
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetXmlDebug))));
    c.Send(std::string{char(kRcSetXmlDebug), 1});
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetXmlDebug))));
    AskText(c, kRcLoadFileQuiet, t9);
    EXPECT_NE("", AskText(c, kRcGetLayers, Named(t9)));
    EXPECT_TRUE(wxFileExists(dir + "/get_layers.xml"));
    EXPECT_TRUE(wxFileExists(dir + "/get_load_info.xml"));
    c.Send(std::string{char(kRcSetXmlDebug), 2});  // neither on nor off: unchanged
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetXmlDebug))));
    c.Send(std::string{char(kRcSetXmlDebug), 0});
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetXmlDebug))));
    wxSetWorkingDirectory(cwd);
}

TEST_F(RemoteControl, BarsAndTheMenusRebuiltAfterThem)
{
    Client c(port);
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetToolBar))));
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetAppFrame))));
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetStatusBar))));
    c.Send(std::string{char(kRcSetStatusBar), 0});
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetStatusBar))));
    c.Send(std::string{char(kRcSetStatusBar), 2});
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetStatusBar))));
    c.Send(std::string{char(kRcSetStatusBar), 1});
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetStatusBar))));

    AskText(c, kRcLoadFileQuiet, t9);
    CWBrevnorDoc* doc = Newest();
    ASSERT_NE(nullptr, doc) << "the layout did not load";
    EXPECT_TRUE(WaitFor([doc] { return doc->GetCanvas() && !doc->GetCanvas()->IsDrawing(); }, 30));
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetMenuBar))));
    c.Send(std::string{char(kRcSetMenuBar), 0});
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetMenuBar))));
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(nullptr, bar) << "hidden, the bar stays attached";
    EXPECT_EQ(0u, bar->GetMenuCount());
    qvrtest::PumpEvents(10);
    EXPECT_FALSE(bar->IsShown()) << "the frame's idle time shows no hidden bar again";
    c.Send(std::string{char(kRcSetMenuBar), 1});
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetMenuBar))));
    EXPECT_TRUE(bar->IsShown());
    // The whole bar: the five menus and the Window menu in front of Help.
    EXPECT_EQ(6u, bar->GetMenuCount());
    EXPECT_EQ(bar->FindMenu("Help") - 1, bar->FindMenu("Window"));
    // With a document open, its menus are on in the rebuilt bar.
    wxMenu* settings = wxGetApp().GetSettingsMenu();
    ASSERT_NE(nullptr, settings);
    EXPECT_TRUE(settings->IsEnabled(ID_LAYERS));
    // Hidden and shown once more: still the whole bar.
    c.Send(std::string{char(kRcSetMenuBar), 0});
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetMenuBar))));
    c.Send(std::string{char(kRcSetMenuBar), 1});
    EXPECT_EQ(1, AskFlag(c, std::string(1, char(kRcGetMenuBar))));
    EXPECT_EQ(6u, bar->GetMenuCount());
    EXPECT_NE(wxNOT_FOUND, bar->FindMenu("Window"));
}

// Over remote control a layout behind the one in front switches to a structure
// deeper than the one it showed. Its tab, once chosen, draws the new structure
// to that structure's depth; the layout in front keeps its depth meanwhile.
TEST_F(RemoteControl, ASwitchBehindTheLayoutInFrontDrawsTheNewStructureToItsDepth)
{
    // The load shows the first structure, LEAF, to depth 1. TOP has no shapes of
    // its own: drawn to depth 1 it would show nothing.
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("LEAF");
    g.Boundary(1, 0, {0, 0, 0, 10000, 10000, 10000, 10000, 0, 0, 0});
    g.EndStruct();
    g.Struct("TOP");
    g.SRef("LEAF", 50000, 50000);
    g.EndStruct();
    g.End();
    const std::string behind = std::string((qvrtest::TestHome() + "/behind.gds").fn_str());
    gdstest::WriteFile(behind, g.b);
    frame->m_topStructureChoice = 2;

    Client c(port);
    AskText(c, kRcLoadFileQuiet, behind);
    CWBrevnorDoc* doc = Newest();
    ASSERT_NE(nullptr, doc) << "the layout did not load";
    ASSERT_STREQ("LEAF", doc->GetActiveTopStructureName());
    CWBrevnorScrWindow* canvas = doc->GetCanvas();
    ASSERT_NE(nullptr, canvas);
    ASSERT_TRUE(WaitFor([canvas] { return canvas->GetDrawingsFinished() >= 1 && !canvas->IsDrawing(); }, 30));
    AskText(c, kRcLoadFileQuiet, t9);
    CWBrevnorDoc* front = Newest();
    ASSERT_NE(doc, front);
    CWBrevnorScrWindow* frontCanvas = front->GetCanvas();
    ASSERT_NE(nullptr, frontCanvas);
    ASSERT_TRUE(WaitFor([&] { return frontCanvas->GetDrawingsFinished() >= 1 && !frontCanvas->IsDrawing(); }, 30));
    const int frontDepth = frame->GetDepthValue();
    ASSERT_EQ(frontDepth, frontCanvas->GetDisplayDepth());

    const std::string info = AskText(c, kRcSetActiveTopStructure,
                                     Named(behind, "<ActiveTopStructure StructureName=\"TOP\"/>"));
    EXPECT_NE(std::string::npos, info.find("<ActiveTopStructure StructureName=\"TOP\"><DataRange XLowerLeft=\"50\" "
                                           "YLowerLeft=\"50\" XUpperRight=\"60\" YUpperRight=\"60\" />"))
        << info;
    // The Depth control still shows the layout in front.
    EXPECT_EQ(frontDepth, frame->GetDepthValue());
    EXPECT_EQ(wxString::Format("%d", frontDepth), frame->GetDepthText()->GetLabel());

    // Window > Previous brings the switched layout to the front: TOP with LEAF in it.
    const int drawn = canvas->GetDrawingsFinished();
    wxCommandEvent previous(wxEVT_MENU, wxID_MDI_WINDOW_PREV);
    frame->GetEventHandler()->ProcessEvent(previous);
    ASSERT_TRUE(WaitFor([&] { return manager->GetCurrentDocument() == doc; }, 10));
    EXPECT_EQ(2, frame->GetDepthValue());
    ASSERT_TRUE(WaitFor([&] { return canvas->GetDrawingsFinished() > drawn && !canvas->IsDrawing(); }, 30));
    // The middle of LEAF's square is drawn (the fit puts the square across the canvas).
    int lo[2], hi[2];
    const double a[2] = {52.5, 52.5}, b[2] = {57.5, 57.5};
    canvas->WorldToDevice(a, lo);
    canvas->WorldToDevice(b, hi);
    const wxRect middle(wxPoint(std::min(lo[0], hi[0]), std::min(lo[1], hi[1])),
                        wxPoint(std::max(lo[0], hi[0]), std::max(lo[1], hi[1])));
    const wxImage picture = canvas->GetPictureImage();
    ASSERT_TRUE(wxRect(picture.GetSize()).Contains(middle));
    EXPECT_GT(qvrtest::CountInk(picture.GetSubImage(middle), canvas->GetBackgroundColour()),
              middle.width * middle.height / 8);

    // Back in front, t9 shows its own depth again.
    wxCommandEvent next(wxEVT_MENU, wxID_MDI_WINDOW_NEXT);
    frame->GetEventHandler()->ProcessEvent(next);
    ASSERT_TRUE(WaitFor([&] { return manager->GetCurrentDocument() == front; }, 10));
    EXPECT_EQ(frontDepth, frame->GetDepthValue());
    EXPECT_EQ(frontDepth, frontCanvas->GetDisplayDepth());
}

// A remote load of a layout that places hundreds of structures it does not hold:
// the notice lists them all in a text that scrolls, in a window well inside the
// screen. The next, short notice is plain text again.
TEST_F(RemoteControl, ALongNoticeScrolls)
{
    Client c(port);
    EXPECT_NE("", AskText(c, kRcLoadFileQuiet, TestPath("gz/klayout/blend_crash_au.gds.gz")));
    ASSERT_TRUE(WaitFor([this] { return !NoticeText().empty(); }, 10));
    CDlgRemoteNotice* notice = frame->GetRemoteNotice();
    wxTextCtrl* list = notice->GetListText();
    ASSERT_NE(nullptr, list) << "a notice of " << notice->GetMessage().Freq('\n') + 1 << " lines";
    EXPECT_TRUE(list->IsMultiLine());
    EXPECT_FALSE(list->IsEditable());
    const wxArrayString lines = wxSplit(notice->GetMessage(), '\n', '\0');
    EXPECT_GT(lines.size(), 100u);
    for (const wxString& line : lines)
        EXPECT_TRUE(line.StartsWith("Structure '") && line.EndsWith("' is referenced but not defined.")) << line;
    const int tall = notice->GetSize().y;
    EXPECT_LT(tall, wxDisplay(notice).GetClientArea().height * 2 / 3) << "a notice " << tall << " px tall";

    c.Send(TextRequest(kRcCloseView, "<tns:ViewSetup/>"));
    ExpectNothingBefore(c);
    EXPECT_EQ("Attention|No file name was provided to CloseView!", NoticeText());
    EXPECT_EQ(nullptr, notice->GetListText());
    EXPECT_LT(notice->GetSize().y, tall);
}

// Vetoes the frame's close and remembers that it was asked.
struct CloseCatcher {
    bool asked = false;
    void OnClose(wxCloseEvent& e)
    {
        asked = true;
        e.Veto();
    }
};

TEST_F(RemoteControl, ExitClosesEveryDocumentThenAsksTheFrameToClose)
{
    CloseCatcher catcher;
    frame->Bind(wxEVT_CLOSE_WINDOW, &CloseCatcher::OnClose, &catcher);
    Client c(port);
    AskText(c, kRcLoadFileQuiet, t9);
    c.Send(std::string(1, char(kRcExit)));
    EXPECT_TRUE(WaitFor([&catcher] { return catcher.asked; }, 10));
    EXPECT_TRUE(manager->GetDocumentsVector().empty());
    frame->Unbind(wxEVT_CLOSE_WINDOW, &CloseCatcher::OnClose, &catcher);
    ExpectNothingBefore(c);
}

// Hidden by remote control, the menu bar stays hidden at idle time and while a
// layout opens. When the program ends with it hidden, the menus taken out of it
// go with the frame; the application starts again for the tests after it.
TEST_F(RemoteControl, AMenuBarHiddenUntilTheEnd)
{
    Client c(port);
    c.Send(std::string{char(kRcSetMenuBar), 0});
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetMenuBar))));
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(nullptr, bar);
    qvrtest::PumpEvents(10);
    EXPECT_FALSE(bar->IsShown());
    AskText(c, kRcLoadFileQuiet, t9);
    AskText(c, kRcLoadFileQuiet, t9);
    CWBrevnorDoc* doc = Newest();
    ASSERT_NE(nullptr, doc) << "the layout did not load";
    EXPECT_TRUE(WaitFor([doc] { return doc->GetCanvas() && !doc->GetCanvas()->IsDrawing(); }, 30));
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(doc->GetFirstView(), manager->GetCurrentView()) << "the newest layout is in front";
    EXPECT_EQ(0, AskFlag(c, std::string(1, char(kRcGetMenuBar))));

    // The end of the program: the frame closes with its documents and goes.
    CWBrevnorApp& app = wxGetApp();
    std::vector<wxWeakRef<wxMenu>> menus = {app.GetFileMenu(), app.GetEditMenu(), app.GetViewMenu(),
                                            app.GetSettingsMenu(), app.GetHelpMenu()};
    for (const wxWeakRef<wxMenu>& m : menus)
        ASSERT_TRUE(m) << "the menus are kept while the bar is hidden";
    c.Close();
    frame->Close(true);
    EXPECT_TRUE(WaitFor([] { return GetMainFrame() == nullptr; }, 10));
    frame = nullptr;
    for (size_t i = 0; i < menus.size(); ++i)
        EXPECT_FALSE(menus[i]) << "menu " << i << " outlived the frame";
}

}  // namespace
