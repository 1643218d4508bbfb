#include <gtest/gtest.h>

#include "app/mainframe.h"
#include "app/serveroption.h"
#include "app/wbrevnorapp.h"
#include "gui_harness/gui_harness.h"
#include "support_restart.h"

namespace {
struct PortCase {
    std::vector<wxString> args;
    int port;  // 0: no server
};
}  // namespace

TEST(ServerOption, PortFromTheCommandLine)
{
    const PortCase cases[] = {
        {{}, 0},
        {{"file.gds"}, 0},
        {{"-svr"}, 3001},
        {{"-svr", "4000"}, 4000},
        {{"-svr", "0"}, 0},
        {{"-svr", "abc"}, 0},
        {{"-svr", "70000"}, 0},  // would wrap to 4464 if cut to 16 bits
        {{"-svr", "65536"}, 0},
        {{"-svr", "65535"}, 65535},
        {{"-svr", "1"}, 1},
        {{"-svr", "-80"}, 0},
        {{"-svr", "+80"}, 80},
        {{"-svr", "4000abc"}, 4000},
        {{"-svr", "99999999999999999999999"}, 0},
        {{"x.gds", "-svr", "5000", "y.gds"}, 5000},
        {{"-svr", "4000", "-svr"}, 3001},  // the last one counts
        {{"-SVR", "4000"}, 0},
    };
    for (const PortCase& c : cases) {
        wxString shown;
        for (const wxString& a : c.args)
            shown << "'" << a << "' ";
        SCOPED_TRACE(shown.ToStdString());
        EXPECT_EQ(QvrParseServerPort(c.args), c.port);
    }
}

// From a fresh start; the servers the test starts go with its frame, so that the tests
// after it find a frame started without "-svr".
class ServerOptionGui : public qvrtest::FreshStartTest {
protected:
    void TearDown() override
    {
        qvrtest::RestartApplication();
        FreshStartTest::TearDown();
    }
};

TEST_F(ServerOptionGui, PortReachesTheMainFrameOnlyWhenValid)
{
    CWMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetServerPort(), -1);  // started without "-svr"
    wxGetApp().ParseServerOption({"-svr", "70000"});
    EXPECT_EQ(frame->GetServerPort(), -1);
    wxGetApp().ParseServerOption({"-svr", "abc"});
    EXPECT_EQ(frame->GetServerPort(), -1);
    wxGetApp().ParseServerOption({"-svr"});
    EXPECT_EQ(frame->GetServerPort(), 3001);
    wxGetApp().ParseServerOption({"-svr", "4000"});
    EXPECT_EQ(frame->GetServerPort(), 4000);
}
