// The editing dialogs driven as a user drives them (through the modal-dialog hook): Object
// Properties never moves what the user left alone and refuses what makes no sense; Insert
// Cell refuses cycles, taken names and counts out of range; Layout Options checks its
// units; editing works on OASIS documents too.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "canvas/cellplacement.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/gdslib.h"
#include "dialogs/wdlginsertcell.h"
#include "dialogs/wdlglayoutoptions.h"
#include "dialogs/wdlgnewcell.h"
#include "dialogs/wdlgselobjprops.h"
#include "gui_harness/gui_harness.h"
#include "dialogs/support_docdialogs.h"
#include "support_editing.h"

namespace {

using qvrtest::Dialogs;
using qvrtest::Logs;

// Fails the test and returns early when the named control is missing or holds no text entry.
// ChangeValue sets the text without sending a text-changed event, so the dialog sees the new text
// only when it next reads its fields, for example in Apply.
void SetField(wxWindow* dlg, const char* name, const wxString& text)
{
    wxWindow* w = dlg->FindWindow(XRCID(name));
    ASSERT_NE(w, nullptr) << name;
    auto* entry = dynamic_cast<wxTextEntry*>(w);
    ASSERT_NE(entry, nullptr) << name;
    entry->ChangeValue(text);
}

wxString Field(wxWindow* dlg, const char* name)
{
    auto* entry = dynamic_cast<wxTextEntry*>(dlg->FindWindow(XRCID(name)));
    return entry ? entry->GetValue() : wxString("<none>");
}

// TOP (unit 0.001), its elements far apart so that each has a pixel of its own: a boundary
// reaching y = 12345678, an array of CELL whose second point lies 301 units from the first
// with 3 columns, the array of the properties cases (P1 300 right of P0, P2 200 above it,
// 3 x 2), a Latin-1 text and a path.
gdstest::Bytes PropsFixture()
{
    // The builder collects the stream in g.b; each call appends to it in order, so elements and
    // structures come out in the order they are written here.
    gdstest::GdsBuilder g;
    // User units per database unit, then metres per database unit: one database unit is 0.001 user
    // units, so 12345678 is shown as 12345.678.
    g.Begin(0.001, 1e-9);
    g.Struct("TOP");
    // The second point, (0, 12345678), is what the first test reads back as 12345.678 in row 1 of
    // the boundary grid.
    g.Boundary(1, 0, {0, 0, 0, 12345678, 1000, 12345678, 1000, 0, 0, 0});
    // The points are the origin (3000000, 0), the column point 301 to its right and the row point
    // 100 above it, with 3 columns and 1 row. The column step is 301 / 3 = 100.333…, which is not
    // a whole number of database units.
    g.None(11).Str(18, "CELL").I16(19, {3, 1}).I32(16, {3000000, 0, 3000301, 0, 3000000, 100}).None(17);
    // P1 is 300 right of P0 over 3 columns and P2 is 200 above it over 2 rows, so both steps are
    // exactly 100 database units.
    g.None(11).Str(18, "CELL").I16(19, {3, 2}).I32(16, {5000000, 5000000, 5000300, 5000000, 5000000, 5000200});
    g.None(17);
    // The text sits at (7000, 9000) in user units, clear of every other element, so a small window
    // around it selects it alone. Its string holds the single Latin-1 byte for é.
    g.None(12).I16(13, {3}).I16(22, {0}).I32(16, {7000000, 9000000}).Str(25, "caf\xE9").None(17);
    // A path of width 50 database units, well away from the other elements.
    g.None(9).I16(13, {4}).I16(14, {0}).I32(15, {50}).I32(16, {9000000, 2000000, 9000800, 2000000, 9000800, 3000000});
    g.None(17);
    g.EndStruct();
    // Large enough to be drawn (and so selected) as more than a pixel.
    g.Struct("CELL").Boundary(2, 0, {0, 0, 0, 400000, 400000, 400000, 400000, 0, 0, 0}).EndStruct();
    // Closes the library. The bytes returned are what Open reads in each test.
    g.End();
    return g.b;
}

// Adds selection, dialog-driving and stepping helpers to the editing fixture. Each test opens its
// own document through Open, which sets doc, and works through the canvas c.
class EditDialogTest : public qvrtest::EditTest {
protected:
    // Selects everything of the active structure with a window.
    void SelectAll()
    {
        // The select-objects tool must be active first, or the drag would not build a selection
        // window.
        Send(ID_TOOL_SELECT_OBJECTS);
        const wxSize cs = c->GetClientSize();
        // Spans the whole client area less a pixel at each edge, so everything drawn in view falls
        // inside the window.
        Drag(wxPoint(1, 1), wxPoint(cs.x - 2, cs.y - 2));
        ASSERT_TRUE(Drawn());
    }
    // Opens Object Properties on the selection; `work` drives the dialog and answers it.
    void Properties(std::function<int(CWDlgSelObjProps*)> work)
    {
        // Any dialog that is not Object Properties is answered wxID_NONE. The value work returns
        // becomes what ShowModal returns.
        Dialogs().SetResponder([work](wxDialog* d) {
            auto* dlg = dynamic_cast<CWDlgSelObjProps*>(d);
            return dlg ? work(dlg) : int(wxID_NONE);
        });
        ContextCommand(wxPoint(1, 1), ID_CANVAS_PROPERTIES);
        // Cleared right away, because the lambda holds work, and work may refer to locals of the
        // test that are gone once it returns.
        Dialogs().SetResponder(nullptr);
    }
    // Runs the dialog of class D that `command` opens in its own modal loop: `work` fills it
    // in there and presses its buttons; what ShowModal returned.
    template <class D>
    int InLoop(const std::function<void()>& command, std::function<void(D*)> work)
    {
        // The loop driver returns an action only for dialogs of class D; nullptr leaves other
        // dialogs to the harness's default handling.
        Dialogs().SetLoopDriver([work](wxDialog* d) -> qvrtest::InLoopAction {
            if (!dynamic_cast<D*>(d))
                return nullptr;
            return [work](wxDialog* dlg) { work(static_cast<D*>(dlg)); };
        });
        command();
        Dialogs().SetLoopDriver(nullptr);
        // Walks from the newest record, so the answer returned is that of the last dialog that ran
        // its own loop. If none ran one, the result is wxID_NONE.
        for (auto it = Dialogs().Seen().rbegin(); it != Dialogs().Seen().rend(); ++it)
            if (it->ranLoop)
                return it->answer;
        return wxID_NONE;
    }
    // Steps to the first element of a kind; false when there is none.
    static bool StepTo(CWDlgSelObjProps* dlg, int kind, int nth = 0)
    {
        // Stepping back by the whole count always lands on the first element, because steps stop
        // at the ends.
        dlg->Step(-dlg->GetCount());
        // The post-decrement in the condition makes nth count matches. With nth = 1, the first
        // match turns nth into 0 and is passed over; the second match then compares 0 == 0 and
        // stops there.
        for (int i = 0; i < dlg->GetCount(); ++i, dlg->Step(+1))
            if (dlg->GetElement()->GetKind() == kind && nth-- == 0)
                return true;
        return false;
    }
    // Null when the library has no structure of that name.
    CGDSStructure* Top() { return doc->GetLibrary()->FindStructure("TOP"); }
};

TEST_F(EditDialogTest, ABareOKAndAUnitsToggleThereAndBackChangeNothing)
{
    ASSERT_TRUE(Open(PropsFixture(), "props.gds"));
    SelectAll();
    // Every element; the count adds each array copy drawn apart, which the zoom decides.
    ASSERT_EQ(doc->GetSelectCond()->Distinct().size(), 5u);
    // Bytes written before any edit. The test passes only if the file written afterwards is
    // identical byte for byte.
    const gdstest::Bytes before = Save(doc, "props_before.gds");
    int seen = 0;
    Properties([&](CWDlgSelObjProps* dlg) {
        EXPECT_EQ(dlg->GetCount(), 5);
        // The long coordinate is shown whole, not as "%g" makes it (12345.7).
        EXPECT_TRUE(StepTo(dlg, ELEM_BOUNDARY));
        // Row 1 is the second point, and its y, 12345678 × 0.001, must show all eight digits.
        EXPECT_EQ(dlg->GetBoundaryGrid()->GetCellValue(1, 2), "12345.678");
        dlg->Step(-dlg->GetCount());
        // Each element is applied three times with untouched fields: as loaded, after showing
        // database units, and after switching back. A rounding in any of these conversions would
        // change the bytes compared at the end.
        for (int i = 0; i < dlg->GetCount(); ++i, dlg->Step(+1)) {
            ++seen;
            EXPECT_TRUE(dlg->Apply());
            dlg->SetUseDbUnits(true);
            EXPECT_TRUE(dlg->Apply());
            dlg->SetUseDbUnits(false);
            EXPECT_TRUE(dlg->Apply());
        }
        return int(wxID_OK);
    });
    // Confirms the loop really visited all five elements rather than ending early.
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(Save(doc, "props_after.gds"), before);
}

TEST_F(EditDialogTest, LengthsShowTheShortestTextThatReadsBackAsTheStoredUnits)
{
    // One ring per unit size, its x values those of the table; in user units each shows
    // the shortest "%g" text that comes back to the stored integer, never float noise.
    const int32_t values[] = {567002, -567002, 2147483647, -2147483647 - 1, 12345678, 1, 1000000000, 123456789};
    struct Case {
        double unit;    // user units per database unit
        double metres;  // metres per database unit
        const char* shown[8];
    };
    // Each row is value × unit, written as the shortest text that reads back exactly. For example,
    // with unit 5e-4, 567002 gives 283.501 and 2147483647 gives 1073741.8235.
    const Case cases[] = {
        {1e-3, 1e-9, {"567.002", "-567.002", "2147483.647", "-2147483.648", "12345.678", "0.001", "1e+06", "123456.789"}},
        {1e-4, 1e-10, {"56.7002", "-56.7002", "214748.3647", "-214748.3648", "1234.5678", "0.0001", "100000", "12345.6789"}},
        {5e-4, 5e-10, {"283.501", "-283.501", "1073741.8235", "-1073741.824", "6172.839", "0.0005", "500000", "61728.3945"}},
        {2.5e-4, 2.5e-10,
         {"141.7505", "-141.7505", "536870.9117", "-536870.912", "3086.4195", "0.00025", "250000", "30864.1973"}},
        // The metre as the user unit.
        {1e-9, 1e-9, {"0.000567002", "-0.000567002", "2.147483647", "-2.147483648", "0.012345678", "1e-09", "1", "0.123456789"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.unit);
        gdstest::GdsBuilder g;
        // Both sizes vary together, so every case keeps the same physical scale relative to the
        // units shown.
        g.Begin(k.unit, k.metres);
        g.Struct("TOP");
        // XY of (v, i) for every value, closed back to the first.
        gdstest::Bytes xy;
        // Runs one step past the table so that the last point repeats values[0] and closes the
        // ring. Each point is (values[i], i), so y is the row index.
        for (size_t i = 0; i <= std::size(values); ++i)
            for (const uint32_t v : {uint32_t(values[i % std::size(values)]), uint32_t(i % std::size(values))})
                for (int s = 24; s >= 0; s -= 8)
                    xy.push_back(uint8_t(v >> s));
        // The boundary takes the raw point bytes built above rather than a list of integers.
        g.None(8).I16(13, {1}).I16(14, {0}).Raw(16, 3, xy).None(17);
        g.EndStruct();
        g.End();
        // Closes the previous case's document so that only this case's document is open when it is
        // loaded.
        manager->CloseDocuments(true);
        ASSERT_TRUE(Open(g.b, "lengths.gds"));
        SelectAll();
        const gdstest::Bytes before = Save(doc, "lengths_before.gds");
        std::vector<std::string> shown, back;
        auto properties = [&] { ContextCommand(wxPoint(1, 1), ID_CANVAS_PROPERTIES); };
        const int returned = InLoop<CWDlgSelObjProps>(properties, [&](CWDlgSelObjProps* dlg) {
            EXPECT_TRUE(StepTo(dlg, ELEM_BOUNDARY));
            wxGrid* grid = dlg->GetBoundaryGrid();
            // Column 1 holds the x values, in row order, as they appear in user units.
            for (int r = 0; r < int(std::size(values)); ++r)
                shown.push_back(grid->GetCellValue(r, 1).ToStdString());
            dlg->SetUseDbUnits(true);
            // In database units the largest value shows as the stored integer itself, with no
            // scaling.
            EXPECT_EQ(grid->GetCellValue(2, 1), "2147483647");
            dlg->SetUseDbUnits(false);
            // After switching back, each text must be the same as the first time, so the round
            // trip through database units loses nothing.
            for (int r = 0; r < int(std::size(values)); ++r)
                back.push_back(grid->GetCellValue(r, 1).ToStdString());
            // Pressing OK applies the unchanged fields. The save that follows proves this wrote
            // nothing back.
            qvrtest::Press(dlg, "wxID_OK");
        });
        EXPECT_EQ(returned, wxID_OK);
        EXPECT_EQ(shown, std::vector<std::string>(std::begin(k.shown), std::end(k.shown)));
        EXPECT_EQ(back, shown);
        // Nothing the user left alone is written back.
        EXPECT_EQ(Save(doc, "lengths_after.gds"), before);
    }
}

TEST_F(EditDialogTest, StepsShowTheirPlaceAndStopAtBothEnds)
{
    ASSERT_TRUE(Open(PropsFixture(), "props.gds"));
    struct State {
        bool prev, next;
        wxString count;
    };
    // Reads whether the previous and next buttons are enabled and the counter label. The label is
    // empty if the control is not a static text.
    auto state = [](CWDlgSelObjProps* dlg) {
        auto* t = wxDynamicCast(dlg->FindWindow(XRCID("dlg_selobjprops_elem_count_text")), wxStaticText);
        return State{dlg->FindWindow(XRCID("dlg_selobjprops_prev_btn"))->IsEnabled(),
                     dlg->FindWindow(XRCID("dlg_selobjprops_next_btn"))->IsEnabled(), t ? t->GetLabel() : ""};
    };
    // One element (the text, alone in its window): both ways closed.
    Send(ID_TOOL_SELECT_OBJECTS);
    // A window of 200 user units around the text at (7000, 9000). It touches nothing else in the
    // fixture.
    Drag(Px(6900, 8900), Px(7100, 9100));
    ASSERT_TRUE(Drawn());
    ASSERT_EQ(doc->GetSelectCond()->GetCount(), 1);
    Properties([&](CWDlgSelObjProps* dlg) {
        EXPECT_EQ(dlg->GetElement()->GetKind(), ELEM_TEXT);
        const State s = state(dlg);
        EXPECT_FALSE(s.prev || s.next);
        EXPECT_EQ(s.count, " #1/1 Elements");
        return int(wxID_CANCEL);
    });

    SelectAll();
    Properties([&](CWDlgSelObjProps* dlg) {
        // Rewinds to the first element, where only "next" may be enabled.
        dlg->Step(-dlg->GetCount());
        State s = state(dlg);
        EXPECT_FALSE(s.prev);
        EXPECT_TRUE(s.next);
        EXPECT_EQ(s.count, " #1/5 Elements");
        dlg->Step(+1);
        s = state(dlg);
        EXPECT_TRUE(s.prev && s.next);
        EXPECT_EQ(s.count, " #2/5 Elements");
        // Past the last: it stays there.
        dlg->Step(+10);
        const CGDSElement* last = dlg->GetElement();
        dlg->Step(+1);
        EXPECT_EQ(dlg->GetElement(), last);
        s = state(dlg);
        EXPECT_TRUE(s.prev);
        EXPECT_FALSE(s.next);
        EXPECT_EQ(s.count, " #5/5 Elements");
        return int(wxID_CANCEL);
    });
}

TEST_F(EditDialogTest, ArrayFieldsShowTheStepsAndACountEditMovesItsPoint)
{
    ASSERT_TRUE(Open(PropsFixture(), "props.gds"));
    SelectAll();
    CGDSElement* aref = nullptr;
    Properties([&](CWDlgSelObjProps* dlg) {
        // nth = 1 picks the second array in element order. The check of arefs[1] below shows this
        // is the 3 x 2 array with steps of 100.
        EXPECT_TRUE(StepTo(dlg, ELEM_AREF, 1));
        aref = dlg->GetElement();
        dlg->SetUseDbUnits(true);
        EXPECT_EQ(Field(dlg, "elem_arr_col_vectorx_text"), "100");
        EXPECT_EQ(Field(dlg, "elem_arr_col_vectory_text"), "0");
        EXPECT_EQ(Field(dlg, "elem_arr_row_vectorx_text"), "0");
        EXPECT_EQ(Field(dlg, "elem_arr_row_vectory_text"), "100");
        // Six columns at a step of 100 move the column point to 5000000 + 6 × 100 = 5000600, while
        // the row point stays where it was.
        SetField(dlg, "elem_arr_col_text", "6");
        EXPECT_TRUE(dlg->Apply());
        // The other array: 301 / 3 is no whole step, and a new count keeps the step exact.
        EXPECT_TRUE(StepTo(dlg, ELEM_AREF, 0));
        // 301 / 3 is shown with its fraction. Six columns then give 301 / 3 × 6 = 602 exactly, so
        // the column point becomes 3000602.
        EXPECT_TRUE(Field(dlg, "elem_arr_col_vectorx_text").StartsWith("100.333333"));
        SetField(dlg, "elem_arr_col_text", "6");
        EXPECT_TRUE(dlg->Apply());
        return int(wxID_OK);
    });
    // Only checks that the dialog reached an array at all; the element checks below go by position
    // in TOP.
    ASSERT_NE(aref, nullptr);
    std::vector<CGDSElement*> arefs = Elements(Top(), ELEM_AREF);
    ASSERT_EQ(arefs.size(), 2u);
    EXPECT_EQ(Points(arefs[1]), (std::vector<int32_t>{5000000, 5000000, 5000600, 5000000, 5000000, 5000200}));
    EXPECT_EQ(arefs[1]->GetColumns(), 6);
    EXPECT_EQ(Points(arefs[0]), (std::vector<int32_t>{3000000, 0, 3000602, 0, 3000000, 100}));
}

TEST_F(EditDialogTest, FieldsThatMakeNoSenseAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(Open(PropsFixture(), "props.gds"));
    SelectAll();
    const gdstest::Bytes before = Save(doc, "refuse_before.gds");
    struct Bad {
        int kind;
        const char* field;  // a text field, or "gridX" for the first X cell of the boundary
        const char* text;
    };
    // Each case is either text that is not a number, a value outside what the field can hold, or a
    // quantity that must be positive or finite. For example, 3e9 user units is 3e12 database
    // units, beyond the 32-bit range of 2147483647.
    const Bad bad[] = {
        {ELEM_BOUNDARY, "elem_layer_num_cmb_box", "abc"},     {ELEM_BOUNDARY, "elem_layer_num_cmb_box", "70000"},
        {ELEM_BOUNDARY, "elem_data_type_cmb_box", "-1"},      {ELEM_BOUNDARY, "gridX", "3e9"},
        {ELEM_BOUNDARY, "gridX", "one"},                      {ELEM_AREF, "elem_arr_col_text", "0"},
        {ELEM_AREF, "elem_arr_row_text", "40000"},            {ELEM_AREF, "elem_aref_mag_text", "0"},
        {ELEM_AREF, "elem_aref_mag_text", "nan"},             {ELEM_AREF, "elem_aref_angle_text", "inf"},
        {ELEM_AREF, "elem_arr_col_vectorx_text", "1e300"},    {ELEM_TEXT, "elem_text_type_text", "300"},
        {ELEM_TEXT, "elem_text_font_text", "5"},              {ELEM_TEXT, "elem_text_locx_text", "x"},
        {ELEM_PATH, "elem_path_type_text", "3"},              {ELEM_PATH, "elem_path_width_text", "-2"},
    };
    Properties([&](CWDlgSelObjProps* dlg) {
        for (const Bad& b : bad) {
            SCOPED_TRACE(std::string(b.field) + "=" + b.text);
            EXPECT_TRUE(StepTo(dlg, b.kind));
            // Clears the recorded messages so that each case must raise exactly one of its own.
            Dialogs().Reset();
            if (std::string(b.field) == "gridX")
                dlg->GetBoundaryGrid()->SetCellValue(2, 1, b.text);
            else
                SetField(dlg, b.field, b.text);
            EXPECT_FALSE(dlg->Apply());
            EXPECT_EQ(Messages().size(), 1u);
            // The dialog keeps what was typed.
            if (std::string(b.field) != "gridX") {
                EXPECT_EQ(Field(dlg, b.field), b.text);
            }
            // Reloads the fields from the unchanged element. Without this, the rejected text would
            // still be in the dialog and would make the next case fail for the wrong reason.
            dlg->Step(0);  // shown again from the element
        }
        return int(wxID_CANCEL);
    });
    // Every refused Apply, followed by Cancel, must leave the document byte-identical.
    EXPECT_EQ(Save(doc, "refuse_after.gds"), before);
}

TEST_F(EditDialogTest, EditsAreAppliedWholeAndKeepWhatTheyMust)
{
    ASSERT_TRUE(Open(PropsFixture(), "props.gds"));
    SelectAll();
    Properties([&](CWDlgSelObjProps* dlg) {
        // The first point of a ring moves its closing point with it.
        EXPECT_TRUE(StepTo(dlg, ELEM_BOUNDARY));
        // The first point's x in user units: -1.5 × 1000 = -1500 database units.
        dlg->GetBoundaryGrid()->SetCellValue(0, 1, "-1.5");
        // A layer the document does not know yet gets a style (the writer needs one).
        SetField(dlg, "elem_layer_num_cmb_box", "77");
        EXPECT_TRUE(dlg->Apply());
        // A Latin-1 string stays Latin-1; the reflection of a text is applied.
        EXPECT_TRUE(StepTo(dlg, ELEM_TEXT));
        // The Latin-1 byte is shown as the Unicode é.
        EXPECT_EQ(Field(dlg, "elem_text_string_text"), wxString::FromUTF8("caf\xC3\xA9"));
        SetField(dlg, "elem_text_string_text", wxString::FromUTF8("caf\xC3\xA9 2"));
        wxDynamicCast(dlg->FindWindow(XRCID("elem_text_xreflect_checkbox")), wxCheckBox)->SetValue(true);
        EXPECT_TRUE(dlg->Apply());
        // A path's width and type are applied.
        EXPECT_TRUE(StepTo(dlg, ELEM_PATH));
        SetField(dlg, "elem_path_width_text", "0.2");
        SetField(dlg, "elem_path_type_text", "2");
        EXPECT_TRUE(dlg->Apply());
        return int(wxID_CANCEL);  // what Apply did stays
    });
    CGDSStructure* top = Top();
    const CGDSElement* ring = nullptr;
    // Keeps the last boundary found on layer 77; null means the layer change was not stored.
    for (CGDSElement* e : Elements(top, ELEM_BOUNDARY))
        ring = e->GetLayer() == 77 ? e : ring;
    ASSERT_NE(ring, nullptr);
    const std::vector<int32_t> xy = Points(ring);
    EXPECT_EQ(xy[0], -1500);
    // The x of the closing point, which must follow the first point.
    EXPECT_EQ(xy[xy.size() - 2], -1500);
    // The structure's box must grow to the new left edge at -1.5.
    EXPECT_EQ(Box(top)[0], -1.5);
    const CGDSElement* text = Elements(top, ELEM_TEXT).at(0);
    EXPECT_STREQ(text->GetString(), "caf\xE9 2");
    EXPECT_TRUE(text->IsReflected());
    const CGDSElement* path = Elements(top, ELEM_PATH).at(0);
    // 0.2 user units × 1000 = 200 database units.
    EXPECT_EQ(path->GetPathData()->width, 200);
    EXPECT_EQ(path->GetPathType(), 2);

    // Written and read back as it is now.
    const std::string saved = SavePath(doc, "edited.gds");
    ASSERT_NE(OpenPath(saved), nullptr);
    // The document just reopened is the last one in the manager's list.
    auto* d2 = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    CGDSStructure* t2 = d2->GetLibrary()->FindStructure("TOP");
    ASSERT_NE(t2, nullptr);
    EXPECT_STREQ(Elements(t2, ELEM_TEXT).at(0)->GetString(), "caf\xE9 2");
    // TOP has one boundary, so at(0) is the edited one, still on layer 77 after the round trip.
    EXPECT_EQ(Elements(t2, ELEM_BOUNDARY).at(0)->GetLayer(), 77);
}

TEST_F(EditDialogTest, AChildCellEditRenewsTheBoxOfTheCellPlacingIt)
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("PARENT").Boundary(1, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0}).SRef("CHILD", 0, 0).EndStruct();
    g.Struct("CHILD").Boundary(2, 0, {0, 0, 0, 500, 500, 500, 500, 0, 0, 0}).EndStruct();
    g.End();
    ASSERT_TRUE(Open(g.b, "child.gds"));
    CGDSStructure* parent = doc->GetLibrary()->FindStructure("PARENT");
    CGDSStructure* child = doc->GetLibrary()->FindStructure("CHILD");
    // The box is minimum x, y and maximum x, y in user units. The parent's 1000-unit square is 0
    // to 1, and the 500-unit child lies inside it.
    EXPECT_EQ(Box(parent), (std::vector<double>{0, 0, 1, 1}));
    // Makes CHILD the active structure, so the selection and the edit apply to its boundary.
    doc->SetActiveTopStructure(doc->FindTopStructure("CHILD"), true);
    ASSERT_TRUE(Drawn());
    SelectAll();
    Properties([&](CWDlgSelObjProps* dlg) {
        EXPECT_TRUE(StepTo(dlg, ELEM_BOUNDARY));
        dlg->SetUseDbUnits(true);
        // Rows 2 and 3 are the points (500, 500) and (500, 0). Moving their x to 3000 widens the
        // child to 3 user units while its height stays 0.5.
        dlg->GetBoundaryGrid()->SetCellValue(2, 1, "3000");
        dlg->GetBoundaryGrid()->SetCellValue(3, 1, "3000");
        EXPECT_TRUE(dlg->Apply());
        return int(wxID_OK);
    });
    EXPECT_EQ(Box(child), (std::vector<double>{0, 0, 3, 0.5}));
    // The parent's box has to take in the wider child: x reaches 3, and the height stays 1 from
    // its own square.
    EXPECT_EQ(Box(parent), (std::vector<double>{0, 0, 3, 1}));
}

TEST_F(EditDialogTest, AnArrayOfNoColumnsIsShownWithoutSteps)
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("TOP").Boundary(1, 0, {0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0});
    // Zero columns and two rows, with points (100, 100), (400, 100) and (100, 300).
    g.None(11).Str(18, "CELL").I16(19, {0, 2}).I32(16, {100, 100, 400, 100, 100, 300}).None(17);
    g.EndStruct();
    g.Struct("CELL").Boundary(2, 0, {0, 0, 0, 10, 10, 10, 10, 0, 0, 0}).EndStruct();
    g.End();
    ASSERT_TRUE(Open(g.b, "colrow0.gds"));
    // An array that places nothing is never drawn, so never selected on the canvas: it is
    // recorded here as a selection would record it.
    CGDSElement* aref = Elements(Top(), ELEM_AREF).at(0);
    // A point of 0.1 user units and its pixel, used as both corners of the selection window.
    const double w[2] = {0.1, 0.1};
    const int d[2] = {Px(0.1, 0.1).x, Px(0.1, 0.1).y};
    doc->CreateSelectCond(c, MM_SELECT_OBJECTS, w, w, d, d);
    // Records the array as hit in TOP, as a click on it would.
    ASSERT_TRUE(doc->GetSelectCond()->RecordHit(w, aref, nullptr, Top()));
    Properties([&](CWDlgSelObjProps* dlg) {
        EXPECT_TRUE(StepTo(dlg, ELEM_AREF));
        dlg->SetUseDbUnits(true);
        // With zero columns there is no step to divide out, so the column step shows as 0 instead
        // of a division by zero.
        EXPECT_EQ(Field(dlg, "elem_arr_col_vectorx_text"), "0");
        EXPECT_TRUE(dlg->Apply());
        // Moving it moves every point with it.
        SetField(dlg, "elem_aref_locx_text", "150");
        EXPECT_TRUE(dlg->Apply());
        return int(wxID_OK);
    });
    const std::vector<CGDSElement*> arefs = Elements(Top(), ELEM_AREF);
    ASSERT_EQ(arefs.size(), 1u);
    EXPECT_EQ(Points(arefs[0]), (std::vector<int32_t>{150, 100, 450, 100, 150, 300}));
}

// ------------------------------------------------------------------ Insert Cell

// A places B, B places C; H places the undefined X.
gdstest::Bytes ChainFixture()
{
    gdstest::GdsBuilder g;
    g.Begin(0.001, 1e-9);
    g.Struct("A").Boundary(1, 0, {0, 0, 0, 100, 100, 100, 100, 0, 0, 0}).SRef("B", 0, 0).EndStruct();
    g.Struct("B").SRef("C", 10, 10).EndStruct();
    g.Struct("C").Boundary(2, 0, {0, 0, 0, 50, 50, 50, 50, 0, 0, 0}).EndStruct();
    // X is placed by H but has no structure of its own in the library.
    g.Struct("H").Boundary(3, 0, {0, 0, 0, 50, 50, 50, 50, 0, 0, 0}).SRef("X", 0, 0).EndStruct();
    g.End();
    return g.b;
}

class InsertCellTest : public EditDialogTest {
protected:
    // Runs Insert Cell; `work` fills the dialog and presses its buttons.
    void InsertCell(std::function<void(CWDlgInsertCell*)> work)
    {
        Dialogs().SetResponder([work](wxDialog* d) {
            auto* dlg = dynamic_cast<CWDlgInsertCell*>(d);
            if (!dlg)
                return int(wxID_NONE);
            work(dlg);
            return dlg->GetReturnCode() == wxID_OK ? int(wxID_OK) : int(wxID_CANCEL);
        });
        Send(ID_TOOL_INSERT_CELL);
        Dialogs().SetResponder(nullptr);
    }
    // "Single Instance" (0) or "Array Placement" (1), clicked.
    static void ChooseKind(wxWindow* dlg, int kind)
    {
        auto* box = wxDynamicCast(dlg->FindWindow(XRCID("dlg_insert_cell_asref_rdbox")), wxRadioBox);
        ASSERT_NE(box, nullptr);
        // SetSelection sends no event, so the radio-box event is built and processed by hand. This
        // lets the dialog's own handler enable or disable the array fields.
        box->SetSelection(kind);
        wxCommandEvent ev(wxEVT_RADIOBOX, box->GetId());
        ev.SetInt(kind);
        ev.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(ev);
    }
    static void Choose(CWDlgInsertCell* dlg, const char* name)
    {
        std::vector<CGDSStructure*> list;
        // Selects rows from the top until the chosen structure has the wanted name, or until no
        // structure comes back, which ends the search.
        for (long row = 0;; ++row) {
            dlg->SelectRow(row);
            CGDSStructure* s = dlg->GetSelectedStructure();
            if (!s || std::string(s->GetName()) == name)
                return;
        }
    }
    std::string Fingerprint()
    {
        std::string out;
        for (CGDSStructure* s : doc->GetLibrary()->GetStructures())
            out += std::string(s->GetName()) + ":" + std::to_string(s->GetElementCount()) + ";";
        return out;
    }
};

TEST_F(InsertCellTest, CyclesTakenNamesAndBadCountsAreRefusedInTheDialog)
{
    ASSERT_TRUE(Open(ChainFixture(), "chain.gds"));
    // C is the structure placements go into in this test.
    doc->SetActiveTopStructure(doc->FindTopStructure("C"), true);
    ASSERT_TRUE(Drawn());
    const std::string before = Fingerprint();
    struct Case {
        const char* what;
        const char* choose;
        std::function<void(CWDlgInsertCell*)> fill;
        const char* message;  // its beginning
    };
    // The selection is set without an event, so the array fields are enabled directly. Each step
    // is set to 1 so that only rows or magnification can be the wrong field.
    auto array = [](const char* rows, const char* mag) {
        return [=](CWDlgInsertCell* dlg) {
            wxDynamicCast(dlg->FindWindow(XRCID("dlg_insert_cell_asref_rdbox")), wxRadioBox)->SetSelection(1);
            dlg->EnableArrayFields(true);
            SetField(dlg, "dlg_insert_cell_aref_rows_txt", rows);
            SetField(dlg, "dlg_insert_cell_mag_txt", mag);
            for (const char* f : {"dlg_insert_cell_aref_rowx_txt", "dlg_insert_cell_aref_rowy_txt",
                                  "dlg_insert_cell_aref_colx_txt", "dlg_insert_cell_aref_coly_txt"})
                SetField(dlg, f, "1");
        };
    };
    const Case cases[] = {
        {"A places C two levels down", "A", nullptr, "Could not insert structure 'A' into 'C'"},
        {"C itself", "C", nullptr, "Could not insert into structure with the same name!"},
        {"0 rows", "H", array("0", "1"), "Enter the number of rows!"},
        {"40000 rows", "H", array("40000", "1"), "Enter the number of rows!"},
        {"magnification 0", "H", array("2", "0"), "Enter the magnification number!"},
        {"magnification nan", "H", array("2", "nan"), "Enter the magnification number!"},
        {"magnification inf", "H", array("2", "inf"), "Enter the magnification number!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Dialogs().Reset();
        InsertCell([&](CWDlgInsertCell* dlg) {
            Choose(dlg, k.choose);
            if (k.fill)
                k.fill(dlg);
            dlg->PlaceOldCell();
        });
        ASSERT_FALSE(Messages().empty());
        EXPECT_TRUE(Messages()[0].StartsWith(k.message)) << Messages()[0];
        // A refused placement must leave the canvas with no placement in progress.
        EXPECT_EQ(c->GetCellPlacement(), nullptr);
    }
    // A new cell under a taken name.
    Dialogs().Reset();
    InsertCell([](CWDlgInsertCell* dlg) {
        // B is already a structure in the library.
        SetField(dlg, "dlg_insert_new_cell_name_txt", "B");
        dlg->NewCell();
    });
    EXPECT_EQ(Messages(), (std::vector<wxString>{"Structure 'B' already exists."}));
    EXPECT_EQ(Fingerprint(), before);
    // The library can still give its reader after the refusals.
    EXPECT_NO_THROW(doc->GetLibraryReader());
}

TEST_F(InsertCellTest, OKHandsTheCanvasTheRecordOfItsFields)
{
    ASSERT_TRUE(Open(ChainFixture(), "chain.gds"));
    // Placements in this test go into A.
    ASSERT_STREQ(doc->GetActiveTopStructureName(), "A");
    struct Case {
        const char* what;
        const char *mag, *angle;
        bool reflect;
        int kind;  // the radio box at OK
        const char *rows, *cols, *rowx, *rowy, *colx, *coly;  // typed with Array Placement chosen
        std::vector<double> record;  // as Fields gives it
    };
    // Kind, magnification, angle, reflection, rows, columns, row step x, y, column step x, y.
    auto Fields = [](const CellPlacement& p) {
        return std::vector<double>{double(p.kind), p.magnification, p.angle, double(p.reflectX),
                                   double(p.rows), double(p.columns), p.rowVectorX, p.rowVectorY,
                                   p.colVectorX, p.colVectorY};
    };
    const Case cases[] = {
        {"single, magnified, turned and reflected", "2", "90", true, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, {CellPlacement::kSingle, 2, 90, 1, 0, 0, 0, 0, 0, 0}},
        {"array of 2 rows and 3 columns", "0.5", "45", false, 1, "2", "3", "0", "1.5", "2.25", "0",
         {CellPlacement::kArray, 0.5, 45, 0, 2, 3, 0, 1.5, 2.25, 0}},
        {"array fields typed, then Single Instance again", "1", "0", false, 0, "2", "3", "1", "1", "1", "1",
         {CellPlacement::kSingle, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    CGDSStructure* a = doc->GetLibrary()->FindStructure("A");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Dialogs().Reset();
        const int returned = InLoop<CWDlgInsertCell>([&] { Send(ID_TOOL_INSERT_CELL); }, [&](CWDlgInsertCell* dlg) {
            Choose(dlg, "C");
            SetField(dlg, "dlg_insert_cell_mag_txt", k.mag);
            SetField(dlg, "dlg_insert_cell_angle_txt", k.angle);
            wxDynamicCast(dlg->FindWindow(XRCID("dlg_insert_cell_reflx_chkbx")), wxCheckBox)->SetValue(k.reflect);
            if (k.rows) {
                ChooseKind(dlg, 1);
                SetField(dlg, "dlg_insert_cell_aref_rows_txt", k.rows);
                SetField(dlg, "dlg_insert_cell_aref_cols_txt", k.cols);
                SetField(dlg, "dlg_insert_cell_aref_rowx_txt", k.rowx);
                SetField(dlg, "dlg_insert_cell_aref_rowy_txt", k.rowy);
                SetField(dlg, "dlg_insert_cell_aref_colx_txt", k.colx);
                SetField(dlg, "dlg_insert_cell_aref_coly_txt", k.coly);
            }
            ChooseKind(dlg, k.kind);
            // The rows field is enabled only while Array Placement is chosen, which shows the
            // hand-sent event reached the dialog.
            EXPECT_EQ(dlg->FindWindow(XRCID("dlg_insert_cell_aref_rows_txt"))->IsEnabled(), k.kind == 1);
            qvrtest::Press(dlg, "dlg_insert_old_cell_name_btn");
        });
        EXPECT_EQ(returned, wxID_OK);
        EXPECT_TRUE(Messages().empty());
        const CellPlacement* p = c->GetCellPlacement();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->structure, doc->GetLibrary()->FindStructure("C"));
        EXPECT_EQ(Fields(*p), k.record);
        if (p->kind == CellPlacement::kArray) {
            // Placed: the second point lies columns column steps from the first, the third
            // rows row steps (database units of 0.001).
            Mouse(wxEVT_LEFT_DOWN, Px(0.5, 0.5), true);
            Mouse(wxEVT_LEFT_UP, Px(0.5, 0.5), false);
            Settle();
            const std::vector<CGDSElement*> arefs = Elements(a, ELEM_AREF);
            ASSERT_EQ(arefs.size(), 1u);
            const std::vector<int32_t> xy = Points(arefs[0]);
            ASSERT_EQ(xy.size(), 6u);
            // Three column steps of 2.25 user units give 6.75, that is 6750 database units. Two
            // row steps of 1.5 give 3.0, that is 3000.
            EXPECT_EQ(xy[2] - xy[0], 6750);
            EXPECT_EQ(xy[3] - xy[1], 0);
            EXPECT_EQ(xy[4] - xy[0], 0);
            EXPECT_EQ(xy[5] - xy[1], 3000);
            EXPECT_EQ(arefs[0]->GetColumns(), 3);
            EXPECT_EQ(arefs[0]->GetRows(), 2);
        }
        // Escape ends placing, so the next case starts with no placement.
        Key(WXK_ESCAPE);
        EXPECT_EQ(c->GetCellPlacement(), nullptr);
    }
}

TEST_F(InsertCellTest, APlacementGoingOnAfterTheActiveStructureChangedIsCheckedAgain)
{
    ASSERT_TRUE(Open(ChainFixture(), "chain.gds"));
    // Placing C into A is fine; then C becomes the active structure while placing goes on.
    InsertCell([](CWDlgInsertCell* dlg) {
        Choose(dlg, "C");
        // C into A is allowed, so placement starts with A active.
        dlg->PlaceOldCell();
    });
    ASSERT_NE(c->GetCellPlacement(), nullptr);
    CGDSStructure* cstruct = doc->GetLibrary()->FindStructure("C");
    // The active structure becomes C while the placement of C is still pending.
    doc->SetActiveTopStructure(doc->FindTopStructure("C"), true);
    ASSERT_TRUE(Drawn());
    Logs().Clear();
    Mouse(wxEVT_LEFT_DOWN, Px(20, 20), true);
    Mouse(wxEVT_LEFT_UP, Px(20, 20), false);
    // The click is refused because C would contain itself; only the log records the refusal.
    EXPECT_TRUE(Logs().Contains("place itself"));
    // C keeps only its own boundary.
    EXPECT_EQ(cstruct->GetElementCount(), 1);
    Key(WXK_ESCAPE);
}

TEST_F(InsertCellTest, AMissingCellDefinedLaterCannotTakeItsHolder)
{
    ASSERT_TRUE(Open(ChainFixture(), "chain.gds"));
    // X, only referenced by H, is made as a new cell and becomes the active structure.
    Dialogs().SetResponder([](wxDialog* d) {
        if (auto* nc = dynamic_cast<CWDlgNewCell*>(d))
            return nc->GetStructName() == "X" ? int(wxID_OK) : int(wxID_CANCEL);
        if (auto* dlg = dynamic_cast<CWDlgInsertCell*>(d)) {
            SetField(dlg, "dlg_insert_new_cell_name_txt", "X");
            dlg->NewCell();
            return dlg->GetReturnCode();
        }
        return int(wxID_NONE);
    });
    Send(ID_TOOL_INSERT_CELL);
    Dialogs().SetResponder(nullptr);
    // X now exists and is the active structure.
    ASSERT_STREQ(doc->GetActiveTopStructureName(), "X");
    ASSERT_TRUE(Drawn());
    Dialogs().Reset();
    InsertCell([](CWDlgInsertCell* dlg) {
        // H already places X, so putting H into X would form a cycle.
        Choose(dlg, "H");
        dlg->PlaceOldCell();
    });
    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages()[0].StartsWith("Could not insert structure 'H' into 'X'")) << Messages()[0];
    // The refused insert leaves X empty.
    EXPECT_EQ(doc->GetActiveTopStructure()->GetElementCount(), 0);
    // The library stays savable and cycle-free.
    const std::string saved = SavePath(doc, "chain_saved.gds");
    EXPECT_NE(OpenPath(saved), nullptr);
}

// ------------------------------------------------------------------ Layout Options

TEST_F(EditDialogTest, LayoutOptionsChecksItsUnitsAndScalesTheLayout)
{
    ASSERT_TRUE(Open(PropsFixture(), "units.gds"));
    // An empty string leaves that field as the dialog filled it. The result of ApplyUnits decides
    // between OK and Cancel.
    auto options = [&](const wxString& a, const wxString& b, bool* ok) {
        Dialogs().SetResponder([=](wxDialog* d) {
            auto* dlg = dynamic_cast<CWDlgLayoutOptions*>(d);
            if (!dlg)
                return int(wxID_NONE);
            if (!a.empty())
                SetField(dlg, "lyt_options_numdbunits", a);
            if (!b.empty())
                SetField(dlg, "lyt_options_sizedbunits", b);
            *ok = dlg->ApplyUnits();
            return *ok ? int(wxID_OK) : int(wxID_CANCEL);
        });
        c->ShowLayoutOptions();
        Dialogs().SetResponder(nullptr);
    };
    bool ok = true;
    Dialogs().Reset();
    options("0", "word", &ok);
    EXPECT_FALSE(ok);
    // Both fields are checked and both errors reported, in field order, rather than stopping at
    // the first.
    EXPECT_EQ(Messages(), (std::vector<wxString>{"Enter the number of dbunits > 0", "Enter the size of dbunits > 0"}));
    for (const char* bad : {"-1", "inf", "nan"}) {
        Dialogs().Reset();
        options(bad, "", &ok);
        EXPECT_FALSE(ok) << bad;
    }
    // None of the refused values reached the library.
    EXPECT_EQ(doc->GetLibrary()->GetUnit(), 0.001);

    // Unchanged: the dialog closes and the canvas does not draw again.
    Settle();
    const int drawings = c->GetDrawingsStarted();
    options("", "", &ok);
    EXPECT_TRUE(ok);
    qvrtest::PumpEvents(3);
    // Unchanged units must not start a new drawing, even after the event queue has been pumped.
    EXPECT_EQ(c->GetDrawingsStarted(), drawings);

    // 0.001 -> 0.002: every box doubles, the stored coordinates stay.
    const std::vector<double> box = Box(Top());
    const double* e = doc->GetActiveExtent();
    const double extent = e[2];
    options("0.002", "", &ok);
    EXPECT_TRUE(ok);
    // The maximum y, 12345678 × 0.002 = 24691.356, is twice 12345.678.
    EXPECT_EQ(Box(Top())[3], 2 * box[3]);
    EXPECT_DOUBLE_EQ(doc->GetActiveExtent()[2], 2 * extent);
    EXPECT_EQ(doc->GetUserUnitsPerDbUnit(), 0.002);
    // The stored integer is untouched; only its scale changed.
    EXPECT_EQ(Points(Elements(Top(), ELEM_BOUNDARY).at(0))[3], 12345678);
}

TEST_F(EditDialogTest, OasisDocumentsAreEditedThroughTheirOwnReader)
{
    c = OpenCanvas("oasis/oasistools_jl/nested.oas");
    ASSERT_NE(c, nullptr);
    // The document just opened is the last one in the manager's list.
    doc = wxDynamicCast(manager->GetDocumentsVector().back(), CWBrevnorDoc);
    ASSERT_TRUE(Drawn());
    ASSERT_NE(doc->GetLibrary(), nullptr);
    CGDSStructure* top = doc->GetActiveTopStructure();
    ASSERT_NE(top, nullptr);
    // Adds layer 9, datatype 1 as a global layer before the new box is drawn on it.
    frame->AddGlobalLayer(9, 1, true);
    const int before = top->GetElementCount();
    const double* e = doc->GetActiveExtent();
    // One corner is the extent's lower-left point and the other its centre, so the box covers the
    // lower-left quarter.
    const double a[2] = {e[0], e[1]}, b[2] = {e[0] + (e[2] - e[0]) / 2, e[1] + (e[3] - e[1]) / 2};
    doc->AddBox(a, b);
    EXPECT_EQ(top->GetElementCount(), before + 1);
    // The new pair has a record of the file's reader, as the drawing expects.
    const LayerElemList* list = top->FindLayerList(9, 1);
    ASSERT_NE(list, nullptr);
    // A null key on the new layer list would mean the pair has no record of the reader.
    EXPECT_NE(list->key, nullptr);
    bool changed = false;
    std::string why;
    // Doubles the unit and keeps the metres per unit. The call reports success and sets changed.
    EXPECT_TRUE(doc->ApplyUnits(doc->GetLibrary()->GetUnit() * 2, doc->GetLibrary()->GetMetersPerUnit(), &changed, &why));
    EXPECT_TRUE(changed);
    // A new cell in it.
    EXPECT_TRUE(doc->AddNewTopStructure("NEWCELL", CWDlgNewCell::GetNewCellBox()));
    EXPECT_NE(doc->GetLibrary()->FindStructure("NEWCELL"), nullptr);
}

}  // namespace
