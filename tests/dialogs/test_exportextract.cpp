// Export to Text (the canvas's context command) and Extract Layout (after an
// extraction band), driven as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>

#include <wx/checkbox.h>
#include <wx/radiobox.h>

#include "dialogs/wdlgexportvertices.h"
#include "dialogs/wdlgextractlayout.h"
#include "dialogs/wdlgswitchstructures.h"
#include "support_docdialogs.h"

namespace {

using qvrtest::Press;
using qvrtest::Text;
using qvrtest::Tick;

using qvrtest::DocDialogsTest;

// A file that cannot be opened gives an empty string, so a find on it fails instead of throwing.
std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Builds a path in the test home directory, converted to the file system's encoding.
std::string Temp(const char* name)
{
    return std::string((qvrtest::TestHome() + "/" + name).fn_str());
}

class ExportTest : public DocDialogsTest {
protected:
    // Runs the context menu's Export to Text; `fill` answers the dialog.
    void Export(std::function<int(CWDlgExportVertices*)> fill)
    {
        // The responder answers each modal dialog shown during the command: the export dialog goes
        // to fill, and any other dialog gets wxID_NONE. Capturing fill by reference holds only
        // because the responder is cleared before Export returns.
        qvrtest::Dialogs().SetResponder([&](wxDialog* d) {
            auto* dlg = dynamic_cast<CWDlgExportVertices*>(d);
            return dlg ? fill(dlg) : int(wxID_NONE);
        });
        // Sent straight to the canvas as its context menu sends it; the modal dialog runs and is
        // answered inside this call.
        wxCommandEvent ev(wxEVT_MENU, ID_CANVAS_EXPORT_VERTICES);
        c->ProcessWindowEvent(ev);
        qvrtest::Dialogs().SetResponder(nullptr);
    }
};

TEST_F(ExportTest, OptionsReachTheFileAndThePrecisionIsKept)
{
    const std::string out = Temp("vertices.txt");
    Export([&](CWDlgExportVertices* dlg) {
        // The dialog starts from the precision stored on the canvas class, which a static getter
        // reads, so it is shared by all canvases.
        EXPECT_EQ(dlg->GetPrecision(), CWBrevnorScrWindow::GetExportPrecision());
        // An empty name keeps the dialog open.
        EXPECT_FALSE(dlg->Accept());
        EXPECT_EQ(Boxes(), (std::vector<wxString>{"Please specify the output file name!"}));
        Text(dlg, "dlg_export_vertices_output_fname")->SetValue(out);
        // Selection 1 of the orientation box gives the CW orientation checked for below, and
        // selection 1 of the top-cells box limits the output to the current structure, so PADS is
        // left out.
        wxDynamicCast(dlg->FindWindow(XRCID("dlg_export_vertices_orient_rdbox")), wxRadioBox)->SetSelection(1);
        wxDynamicCast(dlg->FindWindow(XRCID("dlg_export_topcells_rdbox")), wxRadioBox)->SetSelection(1);
        Tick(dlg, "dlg_export_vertices_flatten_chkbox", false);
        // With precision 3, the 10 um edge of TOP's square is written as 10.000, and after
        // acceptance the stored precision becomes 3.
        dlg->SetPrecision(3);
        EXPECT_TRUE(dlg->Accept());
        return int(wxID_OK);
    });
    const std::string text = Slurp(out);
    EXPECT_NE(text.find("VERTICES_ORIENT  CW"), std::string::npos);
    EXPECT_NE(text.find("STRNAME  'TOP'"), std::string::npos);
    EXPECT_EQ(text.find("STRNAME  'PADS'"), std::string::npos);  // the current structure only
    EXPECT_NE(text.find("10.000"), std::string::npos);
    EXPECT_EQ(text.find(" BBOX_XY"), std::string::npos);  // not flattened
    EXPECT_TRUE(qvrtest::Logs().Contains("Output has been saved to file:\n'" + wxString::FromUTF8(out.c_str()) + "'"));
    EXPECT_EQ(CWBrevnorScrWindow::GetExportPrecision(), 3);

    // Cancel keeps the precision; a path that cannot be written says so.
    Export([](CWDlgExportVertices* dlg) {
        dlg->SetPrecision(9);
        return int(wxID_CANCEL);
    });
    EXPECT_EQ(CWBrevnorScrWindow::GetExportPrecision(), 3);
    qvrtest::Logs().Clear();
    Export([](CWDlgExportVertices* dlg) {
        // A folder that does not exist makes the write fail, which the log reports as an error
        // with no file made.
        Text(dlg, "dlg_export_vertices_output_fname")->SetValue("/no/such/folder/v.txt");
        dlg->Accept();
        return int(wxID_OK);
    });
    EXPECT_TRUE(qvrtest::Logs().Contains("Error:"));
    EXPECT_FALSE(qvrtest::Logs().Contains("Output has been saved"));
    EXPECT_FALSE(wxFileExists("/no/such/folder/v.txt"));
}

TEST_F(ExportTest, AnOasisLayoutExportsItsLibrary)
{
    // OpenCanvas replaces c, and m_drawings is reset because the count Drawn compares against
    // belonged to the earlier canvas.
    c = OpenCanvas("oasis/klayout/bug_121a.oas");
    ASSERT_NE(c, nullptr);
    m_drawings = 0;
    ASSERT_TRUE(Drawn());
    const std::string out = Temp("oasis.txt");
    qvrtest::Logs().Clear();
    Export([&](CWDlgExportVertices* dlg) {
        Text(dlg, "dlg_export_vertices_output_fname")->SetValue(out);
        dlg->Accept();
        return int(wxID_OK);
    });
    EXPECT_TRUE(qvrtest::Logs().Contains("Output has been saved"));
    EXPECT_NE(Slurp(out).find("BOUNDARY"), std::string::npos);
}

class ExtractTest : public DocDialogsTest {
protected:
    // Opens or refreshes the extract dialog for a band given as two corners in micrometres, pumps
    // events so it is shown, and returns the canvas's open extract dialog, or null if there is
    // none.
    CWDlgExtractLayout* Band(double x0, double y0, double x1, double y1)
    {
        const double band[4] = {x0, y0, x1, y1};
        c->ShowExtractDialog(band);
        qvrtest::PumpEvents();
        return Dialog<CWDlgExtractLayout>(CanvasDialogKind::kExtractLayout);
    }
    // Returns centre X, centre Y, width and height as the dialog shows them, in that order.
    std::vector<wxString> Fields(wxWindow* dlg)
    {
        std::vector<wxString> out;
        for (const char* n : {"extrlyt_out_locx_txtctrl", "extrlyt_out_locy_txtctrl", "extrlyt_out_width_txtctrl",
                              "extrlyt_out_height_txtctrl"})
            out.push_back(Text(dlg, n)->GetValue());
        return out;
    }
};

// The smallest and largest x of the XY records of a GDS-II file, in database units.
std::pair<std::int64_t, std::int64_t> XRange(const std::string& bytes)
{
    // With no XY record, lo stays INT64_MAX and hi stays INT64_MIN.
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    auto u = [&bytes](size_t at) { return std::uint32_t(static_cast<unsigned char>(bytes[at])); };
    for (size_t at = 0; at + 4 <= bytes.size();) {
        // Each record begins with a big-endian 16-bit length that includes its 4-byte header, and
        // byte 2 is the record type; a length under 4 or one running past the end stops the walk.
        const size_t length = (u(at) << 8) | u(at + 1);
        if (length < 4 || at + length > bytes.size())
            break;
        if (u(at + 2) == 0x10)  // XY
            for (size_t p = at + 4; p + 8 <= at + length; p += 8) {
                // Each XY point is eight bytes, x then y, as big-endian signed 32-bit values; only
                // x is kept.
                const auto x = std::int32_t((u(p) << 24) | (u(p + 1) << 16) | (u(p + 2) << 8) | u(p + 3));
                lo = std::min<std::int64_t>(lo, x);
                hi = std::max<std::int64_t>(hi, x);
            }
        at += length;
    }
    return {lo, hi};
}

TEST_F(ExtractTest, BandFieldsEitherWayInSixDigitsThatKeepTheBand)
{
    // Corners (30, 5) and (-1, -1) give centre x (30 - 1) / 2 = 14.5, centre y (5 - 1) / 2 = 2,
    // width 31 and height 6; given in the other order they give the same fields, and the same
    // dialog is reused.
    CWDlgExtractLayout* dlg = Band(30, 5, -1, -1);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->GetTitle(), "Extract Layout in:tree.gds");
    EXPECT_EQ(Text(dlg, "extrlyt_out_struc_name")->GetValue(), "TOP");
    EXPECT_EQ(Fields(dlg), (std::vector<wxString>{"14.5", "2", "31", "6"}));
    EXPECT_EQ(Band(-1, -1, 30, 5), dlg);
    EXPECT_EQ(Fields(dlg), (std::vector<wxString>{"14.5", "2", "31", "6"}));

    // A square far out, where six digits are a few nanometres off the band's edge.
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("FAR");
    // A 10 x 10 um square starting at x = 1000 um, far enough out that six significant digits lose
    // nanometres.
    g.Boundary(1, 0, {1000000, 0, 1000000, 10000, 1010000, 10000, 1010000, 0, 1000000, 0});
    g.EndStruct();
    g.End();
    const std::string far = Temp("far.gds");
    gdstest::WriteFile(far, g.b);
    c = OpenPath(far);
    ASSERT_NE(c, nullptr);
    m_drawings = 0;
    ASSERT_TRUE(Drawn());
    // The band 1001.23456..1008 has centre 1004.61728 and width 6.76544; six digits show the
    // centre as 1004.62, so rebuilding the left edge from the fields would give 1001.23728, not
    // 1001.23456.
    dlg = Band(1001.23456, 2, 1008, 8);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Fields(dlg), (std::vector<wxString>{"1004.62", "5", "6.76544", "6"}));
    const std::string out = Temp("far_window.gds");
    Text(dlg, "extrlyt_output_fname")->SetValue(out);

    // Left as shown, the fields stand for the band: the left edge is the band's, not
    // 1004.62 - 6.76544 / 2 = 1001.23728.
    ASSERT_TRUE(dlg->Accept());
    ASSERT_EQ(Boxes().size(), 1u);
    auto x = XRange(Slurp(out));
    // 1001.23456 um is 1001234.56 database units at 1 nm; the tolerance of one unit allows for
    // snapping to the grid.
    EXPECT_NEAR(double(x.first), 1001234.56, 1.0);
    EXPECT_NEAR(double(x.second), 1008000, 1.0);

    // A field the user typed in is read; the others keep the band's values.
    Band(1001.23456, 2, 1008, 8);
    // A width of 6 around the band's own centre 1004.61728 gives x from 1001.61728 to 1007.61728
    // um, which is the range checked below.
    Text(dlg, "extrlyt_out_width_txtctrl")->SetValue("6");
    ASSERT_TRUE(dlg->Accept());
    ASSERT_EQ(Boxes().size(), 1u);
    x = XRange(Slurp(out));
    EXPECT_NEAR(double(x.first), 1001617.28, 1.0);
    EXPECT_NEAR(double(x.second), 1007617.28, 1.0);
}

// Dragged on the canvas in the extract-region mode, the band opens the dialog, which
// stays open beside the canvas with its fields in six digits.
TEST_F(ExtractTest, ADraggedBandShowsItsFieldsInSixDigits)
{
    // Puts the frame in extract-region mode, so a left drag on the canvas draws a band.
    Send(ID_EXTRACT_REGION);
    ASSERT_EQ(frame->GetMouseMode(), MM_EXTRACT_REGION);
    const wxSize size = c->GetClientSize();
    // The corners are fractions of the client size, so the drag stays inside the canvas whatever
    // its size.
    const wxPoint from(size.x / 7, size.y / 5), to(size.x * 5 / 7, size.y * 3 / 4);
    auto mouse = [this](wxEventType type, wxPoint at, bool held) {
        wxMouseEvent ev(type);
        ev.SetEventObject(c);
        ev.SetPosition(at);
        // m_leftDown marks the button as held during the motion events, which makes them a drag
        // rather than plain movement.
        ev.m_leftDown = held;
        c->ProcessWindowEvent(ev);
        qvrtest::PumpEvents(1);
    };
    mouse(wxEVT_LEFT_DOWN, from, true);
    mouse(wxEVT_MOTION, (from + to) / 2, true);
    mouse(wxEVT_MOTION, to, true);
    mouse(wxEVT_LEFT_UP, to, false);
    const double* band = doc->GetExtractBand();
    ASSERT_NE(band, nullptr);
    auto* dlg = Dialog<CWDlgExtractLayout>(CanvasDialogKind::kExtractLayout);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->IsShown());
    // The dialog is modeless, unlike the export dialog, so the canvas keeps drawing while it is
    // open.
    ASSERT_FALSE(dlg->IsModal());
    // The event loop runs on with the dialog open.
    ASSERT_TRUE(Drawn());
    qvrtest::PumpEvents(5);
    EXPECT_TRUE(dlg->IsShown());

    // The expected values come from the band the document recorded, in the order Fields returns
    // them.
    const double values[4] = {(band[0] + band[2]) * 0.5, (band[1] + band[3]) * 0.5, band[2] - band[0],
                              band[3] - band[1]};
    const std::vector<wxString> fields = Fields(dlg);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // %g prints six significant digits, so each shown value lies within a relative 5e-6 of the
        // exact one.
        EXPECT_EQ(fields[i], wxString::Format("%g", values[i]));
        double shown = 0;
        ASSERT_TRUE(fields[i].ToCDouble(&shown));
        EXPECT_NEAR(shown, values[i], std::fabs(values[i]) * 5e-6);
    }
}

TEST_F(ExtractTest, RefusedFieldsKeepTheDialogAndAFileIsWritten)
{
    CWDlgExtractLayout* dlg = Band(-1, -1, 30, 5);
    ASSERT_NE(dlg, nullptr);
    const std::string out = Temp("window.gds");
    // With no output name yet, Accept refuses with a message and the dialog stays shown.
    EXPECT_FALSE(dlg->Accept());
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Please specify an output file name"}));
    EXPECT_TRUE(dlg->IsShown());
    Text(dlg, "extrlyt_output_fname")->SetValue(out);

    // Each case puts one value that does not parse or is not finite into one field: nan, plain
    // text, 1e400 (past the range of double) and -inf. Each must be refused with that field's
    // message and leave no file, and the field then gets its old value back.
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"extrlyt_out_locx_txtctrl", "nan", "Enter the number for location X"},
        {"extrlyt_out_locy_txtctrl", "abc", "Enter the number for location Y"},
        {"extrlyt_out_width_txtctrl", "1e400", "Enter the number for width"},
        {"extrlyt_out_height_txtctrl", "-inf", "Enter the number for height"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const wxString kept = Text(dlg, k.field)->GetValue();
        Text(dlg, k.field)->SetValue(k.text);
        EXPECT_FALSE(dlg->Accept());
        EXPECT_EQ(Boxes(), (std::vector<wxString>{k.message}));
        EXPECT_TRUE(dlg->IsShown());
        EXPECT_FALSE(wxFileExists(out));
        Text(dlg, k.field)->SetValue(kept);
    }

    // While the canvas draws OK waits.
    StartDrawing();
    EXPECT_FALSE(dlg->Accept());
    EXPECT_EQ(Boxes(), (std::vector<wxString>{"Please wait for drawing to finish"}));
    ASSERT_TRUE(Drawn());

    EXPECT_TRUE(dlg->Accept());
    EXPECT_FALSE(dlg->IsShown());
    std::vector<wxString> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].StartsWith("Finished writing file\n'" + wxString::FromUTF8(out.c_str()) + "'\n"))
        << boxes[0];
    // The polygon count depends on how much of the tree falls inside the band, so only the ending
    // of the message is checked.
    EXPECT_TRUE(boxes[0].EndsWith(" polygons, 0 paths, 0 texts.")) << boxes[0];
    EXPECT_NE(Slurp(out).find("TOP"), std::string::npos);

    // A window far beyond what the file can hold is brought inside it, and ends.
    Band(-1, -1, 30, 5);
    // A width of 1e300 um is far beyond what 32-bit database units can hold, yet Accept still
    // writes a file.
    Text(dlg, "extrlyt_out_width_txtctrl")->SetValue("1e300");
    EXPECT_TRUE(dlg->Accept());
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].StartsWith("Finished writing file")) << boxes[0];

    // A file that cannot be written is an error, not a success.
    Band(-1, -1, 30, 5);
    Text(dlg, "extrlyt_output_fname")->SetValue("/no/such/folder/w.gds");
    dlg->Accept();
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].StartsWith("Error:")) << boxes[0];
}

TEST_F(ExtractTest, ChooseSwitchesTheStructureAndTheFileHoldsIt)
{
    // The band surrounds PADS's square, which spans 50..60 um.
    CWDlgExtractLayout* dlg = Band(45, 45, 65, 65);
    ASSERT_NE(dlg, nullptr);
    Press(dlg, "extrlyt_out_struc_choose_btn");
    qvrtest::PumpEvents();
    auto* chooser = Dialog<CWDlgSwitchStructures>(CanvasDialogKind::kStructureSelection);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->IsShown());
    // Row 3 is where the test expects PADS; choosing it makes PADS the active top structure and
    // updates the name in the extract dialog.
    chooser->ClickRow(3);
    chooser->Accept();
    ASSERT_EQ(ActiveName(), "PADS");
    EXPECT_EQ(Text(dlg, "extrlyt_out_struc_name")->GetValue(), "PADS");
    EXPECT_EQ(dlg->GetStructureName(), "PADS");
    ASSERT_TRUE(Drawn());

    const std::string out = Temp("pads.gds");
    Text(dlg, "extrlyt_output_fname")->SetValue(out);
    EXPECT_TRUE(dlg->Accept());
    const std::vector<wxString> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only PADS's one square lies in the band, and TOP is not written at all.
    EXPECT_TRUE(boxes[0].EndsWith("\n1 polygons, 0 paths, 0 texts.")) << boxes[0];
    const std::string bytes = Slurp(out);
    EXPECT_NE(bytes.find("PADS"), std::string::npos);
    EXPECT_EQ(bytes.find("TOP"), std::string::npos);
}

}  // namespace
