// The XML documents of the remote control, built and read by CWXmlObj,
// checked as exact texts and as tables of request values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "database/modelbuilder.h"
#include "remote/wxmlobj.h"
#include "smallstack.h"

namespace {

// The fixed opening of every ViewSetup answer. The expected documents below add their elements and
// the closing tag to it.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><tns:ViewSetup xmlns:tns=\"http://www.korvanex.com/QVRViewer.xsd\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><!-- Contains details of the loaded file-->";

// Wraps elements in a ViewSetup request that also names a file; this is the input given to the
// parsers.
std::string ViewSetup(const std::string& inner)
{
    return "<tns:ViewSetup><GDSFileName>/tmp/a.gds</GDSFileName>" + inner + "</tns:ViewSetup>";
}

TEST(XmlMessages, LoadInfoTruncatesTheExtentTowardZero)
{
    CWXmlObj xml;
    const double extent[4] = {-10.7, 0.2, 99.9, 50.5};
    std::string out;
    // The extent is lower-left x, y then upper-right x, y. Each value is cut toward zero: -10.7
    // gives -10 and 99.9 gives 99.
    xml.BuildLoadInfo("/tmp/a.gds", "TOP", extent, false, out);
    EXPECT_EQ(kHead +
                  "<GDSFileName>/tmp/a.gds</GDSFileName><ActiveTopStructure StructureName=\"TOP\"><DataRange "
                  "XLowerLeft=\"-10\" YLowerLeft=\"0\" XUpperRight=\"99\" YUpperRight=\"50\" /></ActiveTopStructure>"
                  "</tns:ViewSetup>",
              out);
    // Values beyond 32 bits are written whole, not wrapped.
    const double far[4] = {-0.9, -5e9, 1e20, 3.5e38};
    // -0.9 is written as 0, while -5e9 and 1e20 would not fit in 32 bits.
    xml.BuildLoadInfo("f", "T", far, false, out);
    EXPECT_NE(std::string::npos, out.find("XLowerLeft=\"0\" YLowerLeft=\"-5000000000\" XUpperRight=\"100000000000000000000\""));
    // 3.5e38 has no exact double, so the digits are the exact integer value of the nearest double.
    EXPECT_NE(std::string::npos, out.find("YUpperRight=\"350000000000000001565567347835409530880\""));
    // No extent, no document.
    xml.BuildLoadInfo("f", "T", nullptr, false, out);
    EXPECT_TRUE(out.empty());
}

TEST(XmlMessages, NamesAndPathsAreWrittenAsTheirBytes)
{
    CWXmlObj xml;
    const double extent[4] = {0, 0, 1, 1};
    std::string out;
    // The path holds a valid UTF-8 é and a lone 0xE9 byte that is not valid UTF-8. Both pass
    // through unchanged, while &, < and > become entities.
    xml.BuildLoadInfo("/tmp/\xC3\xA9t\xE9 & <x>.gds", "T\xFF\"", extent, false, out);
    EXPECT_NE(std::string::npos, out.find("<GDSFileName>/tmp/\xC3\xA9t\xE9 &amp; &lt;x&gt;.gds</GDSFileName>"));
    // A value holding a double quote is printed between single quotes.
    EXPECT_NE(std::string::npos, out.find("StructureName='T\xFF&quot;'"));
}

TEST(XmlMessages, DefaultPreferences)
{
    CWXmlObj xml;
    std::string out;
    // The defaults produce this exact text, so any change to attribute order or spacing shows up
    // here.
    xml.BuildPreferences(CRemotePreferences(), false, out);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><tns:Preferences "
              "xmlns:tns=\"http://www.korvanex.com/QVRViewer.xsd\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" drawOrigin=\"true\" progressivePaint=\"true\" "
              "drawGrid=\"false\" gridSpacing=\"10\" resolution=\"10\" skipscan=\"true\"><!-- Contains preferences "
              "of the viewer--><view><color R=\"192\" G=\"192\" B=\"192\" /><font family=\"70\" /></view><axis "
              "draw=\"true\"><color R=\"0\" G=\"0\" B=\"128\" /><font family=\"70\" /></axis><ruler><color R=\"255\" "
              "G=\"0\" B=\"0\" /><font family=\"70\" /></ruler></tns:Preferences>",
              out);
    CRemotePreferences p;
    p.gridSpacing = 10.5f;
    xml.BuildPreferences(p, false, out);
    // The spacing is written as an integer, so 10.5 comes out as 10.
    EXPECT_NE(std::string::npos, out.find("gridSpacing=\"10\""));
}

// Builds a Preferences request from the attribute text and child elements given.
std::string Prefs(const std::string& attributes, const std::string& children = "")
{
    return "<tns:Preferences " + attributes + ">" + children + "</tns:Preferences>";
}

TEST(XmlMessages, PreferenceBooleansAreFalseOnlyForFalse)
{
    // A drawGrid value, the flag expected after parsing, and whether ParsePreferences must report
    // a change.
    struct Case {
        const char* value;  // null: attribute absent
        bool expected;
        bool changed;
    };
    // Only "false", in any letter case, clears drawGrid. "0", "no", an empty value or no attribute
    // leave it true, and since it already was, they report no change.
    const Case cases[] = {{"FALSE", false, true}, {"false", false, true}, {"0", true, false},
                          {"no", true, false},    {nullptr, true, false}, {"", true, false}};
    for (const Case& c : cases) {
        CWXmlObj xml;
        CRemotePreferences p;
        p.drawGrid = true;
        const std::string attr = c.value ? std::string("drawGrid=\"") + c.value + "\"" : std::string();
        // ParsePreferences returns whether any preference changed.
        EXPECT_EQ(c.changed, xml.ParsePreferences(Prefs(attr), p, false)) << (c.value ? c.value : "absent");
        EXPECT_EQ(c.expected, p.drawGrid) << (c.value ? c.value : "absent");
    }
}

TEST(XmlMessages, GridSpacingIsTakenOnlyWhenUsable)
{
    CWXmlObj xml;
    CRemotePreferences p;
    struct Step {
        const char* value;
        bool changed;
        float spacing;
    };
    // p lives across all steps, so each change flag is measured against the last accepted spacing.
    // Zero, negative, NaN, infinite, beyond-float and non-numeric values are refused, while
    // leading spaces and trailing text are tolerated.
    const Step steps[] = {
        {"10.5", true, 10.5f},  {"10.5", false, 10.5f},  // the same value again is no change
        {"10.1", true, 10.1f},  {"10.1", true, 10.1f},   // no float holds 10.1: a change every time
        {"0", false, 10.1f},    {"-1", false, 10.1f},    {"nan", false, 10.1f}, {"inf", false, 10.1f},
        {"1e40", false, 10.1f}, {"abc", false, 10.1f},   {"", false, 10.1f},    {" 12.25xyz", true, 12.25f},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.changed, xml.ParsePreferences(Prefs(std::string("gridSpacing=\"") + s.value + "\""), p, false))
            << s.value;
        EXPECT_EQ(s.spacing, p.gridSpacing) << s.value;
    }
}

TEST(XmlMessages, PreferenceNumbersOutsideTheirFieldsAreRefused)
{
    CWXmlObj xml;
    CRemotePreferences p;
    // 99999999999 does not fit and is refused, so the default 10 stays. "12px" gives its leading
    // 12.
    EXPECT_FALSE(xml.ParsePreferences(Prefs("resolution=\"99999999999\""), p, false));
    EXPECT_EQ(10, p.resolution);
    EXPECT_TRUE(xml.ParsePreferences(Prefs("resolution=\"12px\""), p, false));
    EXPECT_EQ(12, p.resolution);
    // 69 and 77 fall outside the accepted family values, and so do a negative or non-numeric one.
    // The default 70 stays each time.
    for (const char* family : {"69", "77", "-70", "x"}) {
        EXPECT_FALSE(xml.ParsePreferences(Prefs("", std::string("<view><font family=\"") + family + "\"/></view>"),
                                          p, false))
            << family;
        EXPECT_EQ(70, p.textFamily);
    }
    EXPECT_TRUE(xml.ParsePreferences(Prefs("", "<axis draw=\"false\"><font family=\"75\"/></axis>"), p, false));
    EXPECT_EQ(75, p.axisFamily);
    EXPECT_FALSE(p.drawAxis);
    // Colours: each component to its low 8 bits; a missing one stays.
    EXPECT_TRUE(xml.ParsePreferences(Prefs("", "<ruler><color R=\"256\" B=\"-1\"/></ruler>"), p, false));
    // From the default ruler colour 255, 0, 0: R 256 keeps its low byte 0, B -1 becomes 255, and
    // the missing G stays 0.
    EXPECT_EQ((CXmlColour{true, 0, 0, 255, 255}), p.rulerColour);
    // G does not fit and is refused, and R and B equal the current values, so nothing changes.
    EXPECT_FALSE(xml.ParsePreferences(Prefs("", "<ruler><color R=\"0\" G=\"99999999999\" B=\"255\"/></ruler>"), p,
                                      false));
    // Not a preferences document: nothing.
    EXPECT_FALSE(xml.ParsePreferences("<tns:ViewSetup drawGrid=\"true\"/>", p, false));
    EXPECT_FALSE(xml.ParsePreferences("<Preferences drawGrid=\"true\"/>", p, false));
    EXPECT_FALSE(p.drawGrid);
}

TEST(XmlMessages, ZoomNeedsAllFourFiniteValues)
{
    CWXmlObj xml;
    double area[4] = {0, 0, 0, 0};
    // The area comes back as center x, center y, width, height.
    EXPECT_TRUE(xml.ParseZoomArea(ViewSetup("<Zoom CenterX=\"1.5\" CenterY=\"-2\" Width=\"10\" Height=\"20\"/>"), area,
                                  false));
    EXPECT_EQ(1.5, area[0]);
    EXPECT_EQ(-2, area[1]);
    EXPECT_EQ(10, area[2]);
    EXPECT_EQ(20, area[3]);
    // A missing value, NaN, infinity, an overflow to infinity (1e999) or a wrongly cased element
    // is refused. The array is left as it was, which a[3] shows.
    for (const char* bad : {"<Zoom CenterX=\"1\" CenterY=\"2\" Width=\"3\"/>",
                            "<Zoom CenterX=\"1\" CenterY=\"2\" Width=\"3\" Height=\"nan\"/>",
                            "<Zoom CenterX=\"inf\" CenterY=\"2\" Width=\"3\" Height=\"4\"/>",
                            "<Zoom CenterX=\"1\" CenterY=\"2\" Width=\"3\" Height=\"1e999\"/>", "<zoom/>"}) {
        double a[4] = {7, 7, 7, 7};
        EXPECT_FALSE(xml.ParseZoomArea(ViewSetup(bad), a, false)) << bad;
        EXPECT_EQ(7, a[3]);
    }
    std::string out;
    const double visible[4] = {0, 10, 100, 30};
    // {0, 10, 100, 30} is read as two corners: center (50, 20), width 100, height 20, each written
    // with six decimals.
    xml.BuildZoomArea("f", visible, false, out);
    EXPECT_EQ(kHead +
                  "<Zoom CenterX=\"50.000000\" CenterY=\"20.000000\" Width=\"100.000000\" Height=\"20.000000\" />"
                  "<GDSFileName>f</GDSFileName></tns:ViewSetup>",
              out);
}

TEST(XmlMessages, FileNameAndActiveStructureRequests)
{
    CWXmlObj xml;
    // The name's entities are decoded. An empty or self-closed element, a wrong root, non-XML text
    // and a long run of '<' all give "".
    EXPECT_EQ("/tmp/a.gds", xml.ReadFileName(ViewSetup("")));
    EXPECT_EQ("a&b", xml.ReadFileName("<tns:ViewSetup><GDSFileName>a&amp;b</GDSFileName></tns:ViewSetup>"));
    EXPECT_EQ("", xml.ReadFileName("<tns:ViewSetup><GDSFileName></GDSFileName></tns:ViewSetup>"));
    EXPECT_EQ("", xml.ReadFileName("<tns:ViewSetup><GDSFileName/></tns:ViewSetup>"));
    EXPECT_EQ("", xml.ReadFileName("<ViewSetup><GDSFileName>a</GDSFileName></ViewSetup>"));
    EXPECT_EQ("", xml.ReadFileName("no xml"));
    EXPECT_EQ("", xml.ReadFileName(std::string(100000, '<')));
    std::string name = "unchanged";
    // Without the attribute the name is left alone and false comes back. An empty attribute value
    // is taken and gives true.
    EXPECT_FALSE(xml.ParseActiveTopStructure(ViewSetup("<ActiveTopStructure/>"), name, false));
    EXPECT_EQ("unchanged", name);
    EXPECT_TRUE(xml.ParseActiveTopStructure(ViewSetup("<ActiveTopStructure StructureName=\"\"/>"), name, false));
    EXPECT_EQ("", name);
    EXPECT_TRUE(xml.ParseActiveTopStructure(ViewSetup("<ActiveTopStructure StructureName=\"R\xC3\xA9\"/>"), name,
                                            false));
    EXPECT_EQ("R\xC3\xA9", name);
}

// ---------------------------------------------------------------- layers

class LayerMessages : public ::testing::Test {
protected:
    // Creates a default status, keeps ownership in m_owned and maps its key to the raw pointer,
    // which the parser uses to find targets.
    LayerStatus* Add(std::int32_t layer, std::int32_t datatype)
    {
        m_owned.emplace_back(LayerStatus::CreateDefault(layer, datatype));
        LayerStatus* s = m_owned.back().get();
        m_map[s->GetKey()] = s;
        return s;
    }
    std::string Request(const std::string& layers) { return ViewSetup("<Layers>" + layers + "</Layers>"); }
    // Clears changes before each call and discards the outline-mode outputs. It returns whether
    // ParseLayers found any change.
    bool Parse(const std::string& layers)
    {
        changes.clear();
        bool given = false, outline = false;
        return xml.ParseLayers(Request(layers), m_map, given, outline, changes, false);
    }

    CWXmlObj xml;
    LayerMap m_map;
    std::vector<CLayerChange> changes;

private:
    std::vector<std::unique_ptr<LayerStatus>> m_owned;
};

TEST_F(LayerMessages, LayersAreWrittenAndReadWithFull32BitNumbers)
{
    LayerStatus* three = Add(3, 0);
    // 65539 does not fit in 16 bits, so it checks that layer numbers are kept whole.
    LayerStatus* big = Add(65539, 0);
    big->m_fillColour = wxColour(1, 2, 3);
    big->m_outlineColour = wxColour(4, 5, 6);
    big->m_penStyle = kPenDot;
    big->m_penWidth = 2;
    big->SetPatternIndex(7);
    std::string out;
    // The true argument is written as onlyoutline_mode="true".
    xml.BuildLayers("f", true, m_map, false, out);
    EXPECT_NE(std::string::npos,
              out.find("<Layer visible=\"true\" number=\"65539\" datatype=\"0\"><fill_solid visible=\"false\"><color "
                       "R=\"1\" G=\"2\" B=\"3\" /></fill_solid><outline width=\"2\" type=\"101\"><color R=\"4\" "
                       "G=\"5\" B=\"6\" /></outline><pattern visible=\"false\" id=\"7\" /></Layer>"))
        << out;
    EXPECT_NE(std::string::npos, out.find("<Layers onlyoutline_mode=\"true\"><Layer visible=\"true\" number=\"3\""));
    EXPECT_NE(std::string::npos, out.find("<version id=\"1.0\" /></Layers><GDSFileName>f</GDSFileName>"));

    ASSERT_TRUE(Parse("<Layer number=\"65539\" datatype=\"0\" visible=\"false\"/>"));
    ASSERT_EQ(1u, changes.size());
    // A change points at the mapped status and carries new settings. The status itself is left
    // alone.
    EXPECT_EQ(big, changes[0].target);
    EXPECT_FALSE(changes[0].settings->m_visible);
    EXPECT_TRUE(three->m_visible);
    EXPECT_TRUE(big->m_visible) << "the caller applies the changes";
}

TEST_F(LayerMessages, LayersThatNameNoPairAreSkipped)
{
    Add(1, 0);
    Add(2, -1);
    const char* skipped[] = {
        "<Layer number=\"1\" visible=\"false\"/>",                        // no datatype
        "<Layer number=\"1\" datatype=\"x\" visible=\"false\"/>",         // not a number
        "<Layer number=\"4294967297\" datatype=\"0\" visible=\"false\"/>",  // beyond 32 bits
        "<Layer number=\"1\" datatype=\"1\" visible=\"false\"/>",         // a pair the document does not have
        "<Layer number=\"1\" datatype=\"0\" visible=\"true\"/>",          // no change
    };
    for (const char* layer : skipped) {
        EXPECT_FALSE(Parse(layer)) << layer;
        EXPECT_TRUE(changes.empty()) << layer;
    }
    // A skipped layer does not stop the ones after it: the unknown pair is ignored and the second
    // layer gives the only change.
    EXPECT_TRUE(Parse(std::string(skipped[3]) + "<Layer number=\"2\" datatype=\"-1\" visible=\"false\"/>"));
    EXPECT_EQ(1u, changes.size());
}

TEST_F(LayerMessages, StyleValuesOutsideTheirRangesAreRefused)
{
    LayerStatus* s = Add(1, 0);
    s->m_penWidth = 3;
    // Widths 101 and -1, types 99 and 105, and the non-integer "1e3" are each refused. Width 0 and
    // type 104 are accepted below.
    for (const char* outline : {"width=\"101\"", "width=\"-1\"", "type=\"99\"", "type=\"105\"", "type=\"1e3\""}) {
        EXPECT_FALSE(Parse(std::string("<Layer number=\"1\" datatype=\"0\"><outline ") + outline + "/></Layer>"))
            << outline;
    }
    // The outline colour gives only R, so only the red byte is replaced, as the check on
    // GetOutlineRGB shows.
    ASSERT_TRUE(Parse("<Layer number=\"1\" datatype=\"0\"><outline width=\"0\" type=\"104\"><color R=\"9\"/></outline>"
                      "<fill_solid visible=\"true\"><color R=\"10\" G=\"11\" B=\"12\"/></fill_solid>"
                      "<pattern visible=\"true\" id=\"5\"/></Layer>"));
    const LayerStatus& w = *changes[0].settings;
    EXPECT_EQ(0, w.m_penWidth);
    EXPECT_EQ(kPenDotDash, w.m_penStyle);
    EXPECT_EQ(0x090000u | (s->GetOutlineRGB() & 0xFFFF), w.GetOutlineRGB());
    EXPECT_TRUE(w.m_fillSolid);
    EXPECT_EQ(0x0A0B0Cu, w.GetFillRGB());
    // A visible pattern turns hatching on.
    EXPECT_TRUE(w.m_drawHatch);
    EXPECT_EQ(5, w.GetPatternIndex());
    // An id outside the table leaves the pattern.
    ASSERT_TRUE(Parse("<Layer number=\"1\" datatype=\"0\" visible=\"false\"><pattern id=\"22\"/></Layer>"));
    EXPECT_EQ(s->GetPatternIndex(), changes[0].settings->GetPatternIndex());
}

TEST_F(LayerMessages, TheOutlineModeComesBackWhenGiven)
{
    Add(1, 0);
    bool given = false, outline = true;
    // An empty Layers element reports no mode. "False" in mixed case is read as false. Neither
    // call changes a layer, so both return false.
    EXPECT_FALSE(xml.ParseLayers(Request("") , m_map, given, outline, changes, false));
    EXPECT_FALSE(given);
    EXPECT_FALSE(xml.ParseLayers(ViewSetup("<Layers onlyoutline_mode=\"False\"/>"), m_map, given, outline, changes,
                                 false));
    EXPECT_TRUE(given);
    EXPECT_FALSE(outline);
}

// ---------------------------------------------------------------- structures and hierarchy

TEST(XmlMessages, StructuresMarkTheActiveOne)
{
    ModelBuilder m;
    m.Begin("A");
    m.End();
    m.Begin("B");
    m.End();
    // Null entries are skipped. The active name marks B visible and the others not.
    std::vector<CGDSStructure*> list = {m.Find("A"), nullptr, m.Find("B")};
    CWXmlObj xml;
    std::string out;
    xml.BuildStructures("f", list, "B", false, out);
    EXPECT_EQ(kHead +
                  "<Structures><Structure Name=\"A\" visible=\"false\" /><Structure Name=\"B\" visible=\"true\" />"
                  "</Structures><GDSFileName>f</GDSFileName></tns:ViewSetup>",
              out);
    // With no active name, no document is built.
    xml.BuildStructures("f", list, nullptr, false, out);
    EXPECT_TRUE(out.empty());
}

// Builds the hierarchy under top; an empty string means it was refused.
std::string Hierarchy(CGDSStructure* top)
{
    CWXmlObj xml;
    std::string out;
    xml.BuildHierarchy("f", top, false, out);
    return out;
}

// The expected document for a top structure named TOP.
std::string HierarchyOf(const std::string& tree)
{
    return kHead + "<GDSFileName>f</GDSFileName><ActiveTopStructure StructureName=\"TOP\"><Hierarchy>" + tree +
           "</Hierarchy></ActiveTopStructure></tns:ViewSetup>";
}

TEST(XmlMessages, HierarchyCountsEveryArrival)
{
    ModelBuilder m;
    m.Begin("B");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    m.Begin("A");
    for (int i = 0; i < 3; ++i)
        m.SRef("B", i, 0);
    m.End();
    m.Begin("TOP");
    m.SRef("A", 0, 0);
    m.SRef("A", 5, 0);
    m.End();
    // TOP places A twice and A places B three times: A arrives 2 times and B 2 × 3 = 6. The top
    // has no count.
    EXPECT_EQ(HierarchyOf("<Structure Name=\"TOP\" visible=\"true\"><Structure Name=\"A\" visible=\"true\" "
                          "occurences=\"2\"><Structure Name=\"B\" visible=\"true\" occurences=\"6\" /></Structure>"
                          "</Structure>"),
              Hierarchy(m.Find("TOP")));
}

TEST(XmlMessages, HierarchySharesAnEntryPerDepthUnderItsFirstParent)
{
    ModelBuilder m;
    m.Begin("B");
    m.End();
    m.Begin("A");
    m.SRef("B", 0, 0);
    m.End();
    m.Begin("C");
    m.SRef("B", 0, 0);
    m.SRef("MISSING", 0, 0);
    m.End();
    m.Begin("TOP");
    m.SRef("A", 0, 0);
    m.SRef("C", 0, 0);
    m.End();
    // B arrives once through A and once through C. Its single entry sits under A with count 2, C
    // lists no B, and the unresolved MISSING adds nothing. A count of one writes no attribute.
    EXPECT_EQ(HierarchyOf("<Structure Name=\"TOP\" visible=\"true\"><Structure Name=\"A\" visible=\"true\"><Structure "
                          "Name=\"B\" visible=\"true\" occurences=\"2\" /></Structure><Structure Name=\"C\" "
                          "visible=\"true\" /></Structure>"),
              Hierarchy(m.Find("TOP")));
}

TEST(XmlMessages, HierarchyOfADoublingChainCountsIn64Bits)
{
    // 41 structures, each placing the next twice: 2^40 arrivals at the bottom.
    ModelBuilder m;
    const std::string out = Hierarchy(BuildLadder(m, 41, {0, 1}));
    EXPECT_NE(std::string::npos, out.find("<Structure Name=\"L39\" visible=\"true\" occurences=\"2\">"));
    EXPECT_NE(std::string::npos, out.find("<Structure Name=\"L20\" visible=\"true\" occurences=\"1048576\">"));
    // 2^40 arrivals do not fit in 32 bits, so the count must be kept in 64.
    EXPECT_NE(std::string::npos, out.find("<Structure Name=\"L0\" visible=\"true\" occurences=\"1099511627776\" />"));
    // 80 doublings saturate instead of wrapping.
    ModelBuilder deep;
    // 81 levels give 2^80 arrivals at the bottom, and the count stops at 2^64 - 1.
    EXPECT_NE(std::string::npos, Hierarchy(BuildLadder(deep, 81, {0, 1})).find("occurences=\"18446744073709551615\""));
}

TEST(XmlMessages, HierarchyDeeperThanItsLimitOrCyclicGivesNothing)
{
    ModelBuilder atLimit;
    // A ladder of exactly kMaxHierarchyDepth levels is built, and one level more gives nothing.
    EXPECT_FALSE(Hierarchy(BuildLadder(atLimit, CWXmlObj::kMaxHierarchyDepth, {0})).empty());
    ModelBuilder beyond;
    EXPECT_TRUE(Hierarchy(BuildLadder(beyond, CWXmlObj::kMaxHierarchyDepth + 1, {0})).empty());
    // A chain as deep as the database holds: given up without recursing.
    ModelBuilder chain;
    CGDSStructure* top = BuildLadder(chain, 100000, {0});
    std::string out = "unset";
    // The 100000-level chain runs on a 256 KiB stack, so a walk that recursed per level would
    // crash the thread.
    OnSmallStack([&] { out = Hierarchy(top); });
    EXPECT_TRUE(out.empty());

    ModelBuilder cycle;
    cycle.Begin("A");
    cycle.SRef("B", 0, 0);
    cycle.End();
    cycle.Begin("B");
    cycle.SRef("A", 0, 0);
    cycle.End();
    // A places B and B places A, and the cycle gives an empty result.
    EXPECT_TRUE(Hierarchy(cycle.Find("A")).empty());
}

// ---------------------------------------------------------------- debug copies

TEST(XmlMessages, DebugCopiesGoToTheCurrentDirectory)
{
    // The working directory is saved so it can be restored, and debug copies land in a fresh
    // temporary directory.
    const wxString before = wxGetCwd();
    char tmpl[] = "/tmp/qvrxml-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    ASSERT_EQ(0, chdir(tmpl));
    CWXmlObj xml;
    std::string out;
    xml.BuildPreferences(CRemotePreferences(), false, out);
    // With the debug flag false no copy is written, and with it true the document is saved as
    // get_prefs.xml.
    EXPECT_FALSE(wxFileExists("get_prefs.xml"));
    xml.BuildPreferences(CRemotePreferences(), true, out);
    EXPECT_TRUE(wxFileExists("get_prefs.xml"));
    CRemotePreferences p;
    // The request is saved even though it is not XML.
    xml.ParsePreferences("<not xml", p, true);  // saved before any check
    EXPECT_TRUE(wxFileExists("parse_preferences.xml"));
    xml.ReadFileName(ViewSetup(""));  // the file-name reader saves nothing
    // Returns to the old directory before removing the temporary one.
    EXPECT_EQ(0, chdir(before.fn_str()));
    wxFileName::Rmdir(tmpl, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace
