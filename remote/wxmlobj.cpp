/*
 * Turns viewer state into the XML answers of the remote protocol, and reads requests' XML back
 * into that state. Each Build method starts a document with NewDocument or NewViewSetup and adds
 * elements whose numbers come from the locale-free text helpers. It then hands the document to
 * Finish, which prints it compactly into `out` and keeps it in m_doc. Each Parse or Read method
 * goes through Parse, which keeps the parsed request in m_doc, then finds its top element with
 * TopElement and reads attributes through ReadLeading and its wrappers. A missing, unreadable or
 * out-of-range attribute leaves its field as it was.
 */
#include "remote/wxmlobj.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include <tinyxml.h>

#include "database/fillpatterns.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "remote/xmlguard.h"

namespace {

// Root element names and the two namespace values put on every root this file builds; parsing
// looks for the same two root names.
const char kSchemaLocation[] = "http://www.korvanex.com/QVRViewer.xsd";
const char kSchemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";
const char kViewSetup[] = "tns:ViewSetup";
const char kPreferences[] = "tns:Preferences";

// ---------------------------------------------------------------- writing
// Numbers are formatted without the C locale, which the toolkit may have
// switched to one with a decimal comma.

std::string IntegerText(std::int64_t v)
{
    // 32 bytes hold any 64-bit integer with its sign, and to_chars writes plain digits with no
    // locale separators.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A real truncated toward zero and written as an integer, for any magnitude.
std::string TruncatedText(double v)
{
    // Non-finite values become "0". Example: -2.7 truncates to -2, and -0.3 truncates to -0, which
    // the added 0.0 turns into 0, so the text is "0".
    if (!std::isfinite(v))
        return "0";
    const double t = std::trunc(v) + 0.0;  // no "-0"
    // Below about 9.2e18 the value fits a 64-bit integer; larger magnitudes use fixed formatting
    // with no decimals, which the 400-byte buffer holds for any finite double.
    if (std::fabs(t) < 9.2e18)
        return IntegerText(static_cast<std::int64_t>(t));
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}

// "%f": fixed point with six decimals.
std::string RealText(double v)
{
    // Example: 1.5 gives "1.500000"; infinities and NaN give the same text as 0.
    if (!std::isfinite(v))
        return "0.000000";
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

// Writes the two words ReadBool tells apart, and ReadBool reads only "false" (in any case) as
// false.
const char* BoolText(bool b)
{
    return b ? "true" : "false";
}

// Appends a "color" child with R, G and B only; the alpha of `c` is not written, and ReadColour
// sets 255 when it reads the element back.
void SetColour(TiXmlElement* parent, const CXmlColour& c)
{
    auto* e = new TiXmlElement("color");
    e->SetAttribute("R", IntegerText(c.red).c_str());
    e->SetAttribute("G", IntegerText(c.green).c_str());
    e->SetAttribute("B", IntegerText(c.blue).c_str());
    parent->LinkEndChild(e);
}

// Unpacks a 0xRRGGBB value: 0x00FF8000 gives R 255, G 128, B 0. The top byte is dropped and alpha
// is set to 255.
CXmlColour ToXmlColour(std::uint32_t rgb)
{
    return CXmlColour{true, int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF), 255};
}

// The file name becomes the element's text, not an attribute; ReadFileName reads it back from the
// first child when that child is a text node.
void AddFileName(TiXmlElement* parent, const std::string& name)
{
    auto* e = new TiXmlElement("GDSFileName");
    e->LinkEndChild(new TiXmlText(name.c_str()));
    parent->LinkEndChild(e);
}

// A new document with the declaration and the root with its namespaces; the
// comment follows the root's own attributes.
std::unique_ptr<TiXmlDocument> NewDocument(const char* rootName, TiXmlElement*& root)
{
    // Nodes linked with LinkEndChild belong to their parent in TinyXML, so the whole tree is freed
    // with the document; `root` is handed back through the reference for callers to extend.
    auto doc = std::make_unique<TiXmlDocument>();
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    root = new TiXmlElement(rootName);
    root->SetAttribute("xmlns:tns", kSchemaLocation);
    root->SetAttribute("xmlns:xsi", kSchemaInstance);
    doc->LinkEndChild(root);
    return doc;
}

// The comment is the root's first child, so it comes before every element the callers add.
std::unique_ptr<TiXmlDocument> NewViewSetup(TiXmlElement*& root)
{
    auto doc = NewDocument(kViewSetup, root);
    root->LinkEndChild(new TiXmlComment(" Contains details of the loaded file"));
    return doc;
}

// ---------------------------------------------------------------- reading

const char* SkipBlanks(const char* s)
{
    // The same six characters that isspace accepts in the C locale, tested directly so the current
    // locale plays no part.
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f')
        ++s;
    return s;
}

// A leading number of the attribute's text ("12abc" reads 12; blanks and a
// '+' before it are skipped), read without the locale.
template <class T>
bool ReadLeading(const TiXmlElement* e, const char* name, T& out)
{
    const char* text = e ? e->Attribute(name) : nullptr;
    if (!text)
        return false;
    const char* s = SkipBlanks(text);
    // from_chars takes no '+' sign, so one is stepped over; "+-5" keeps its '+' and fails instead
    // of reading -5. Example: " +12abc" reads 12.
    if (*s == '+' && s[1] != '-')
        ++s;
    // from_chars stops at the first character that cannot continue the number. It fails on no
    // digits or on a value outside the type's range, such as "1e999" for a double, and then leaves
    // the value unmodified.
    return std::from_chars(s, s + std::strlen(s), out).ec == std::errc();
}

// A leading integer, refused when it does not fit the range.
bool ReadInteger(const TiXmlElement* e, const char* name, std::int64_t lo, std::int64_t hi, std::int64_t& out)
{
    // The value is read as 64-bit so the range check sees it before any narrowing: "3000000000"
    // against 32-bit bounds is refused, not wrapped.
    std::int64_t v = 0;
    if (!ReadLeading(e, name, v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool ReadInt(const TiXmlElement* e, const char* name, std::int64_t lo, std::int64_t hi, int& out)
{
    std::int64_t v = 0;
    if (!ReadInteger(e, name, lo, hi, v))
        return false;
    // The cast is exact whenever lo and hi lie within the range of int.
    out = static_cast<int>(v);
    return true;
}

// A leading finite real.
bool ReadReal(const TiXmlElement* e, const char* name, double& out)
{
    double v = 0;
    // Non-finite values are refused; from_chars accepts "inf" and "nan", which would otherwise get
    // through.
    if (!ReadLeading(e, name, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// False only for "false" in any case; absent: unchanged.
bool ReadBool(const TiXmlElement* e, const char* name, bool& out)
{
    // Returns whether the attribute exists, so a caller can tell an absent value from a given one;
    // "FALSE" reads false, while "0" or "no" read true.
    const char* text = e ? e->Attribute(name) : nullptr;
    if (!text)
        return false;
    out = strcasecmp(text, "false") != 0;
    return true;
}

// R, G and B, each reduced to its low 8 bits; a missing or unreadable
// component keeps its value. Alpha becomes 255.
CXmlColour ReadColour(const TiXmlElement* e, CXmlColour c)
{
    // A missing element returns `c` unchanged, possibly still marked invalid; a present element is
    // marked valid even when none of its components could be read.
    if (!e)
        return c;
    int* parts[3] = {&c.red, &c.green, &c.blue};
    const char* names[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        std::int64_t v = 0;
        // Any 32-bit value is accepted and only its low byte is kept: R="300" gives 44 and R="-1"
        // gives 255. A value beyond 32 bits leaves the component as it was.
        if (ReadInteger(e, names[i], INT32_MIN, INT32_MAX, v))
            *parts[i] = int(v & 0xFF);
    }
    c.valid = true;
    c.alpha = 255;
    return c;
}

// The request's top element of that name: an element among the document's
// top-level nodes.
const TiXmlElement* TopElement(const TiXmlDocument* doc, const char* name)
{
    // A document that failed to parse (null) or has no element yields null, so every reader can
    // pass Parse's result straight in.
    if (!doc || !doc->RootElement())
        return nullptr;
    // FirstChild by name looks only at the document's direct children, so a matching element
    // nested deeper is not found.
    const TiXmlNode* node = doc->FirstChild(name);
    return node ? node->ToElement() : nullptr;
}

// Fonts are the toolkit's families 70 (default) to 76 (teletype).
bool ReadFamily(const TiXmlElement* font, int& family)
{
    return ReadInt(font, "family", 70, 76, family);
}

}  // namespace

// An invalid colour maps to an invalid CXmlColour of black with alpha 255; ReadColour marks it
// valid as soon as its element is present.
CXmlColour XmlColourOf(const wxColour& c)
{
    if (!c.IsOk())
        return CXmlColour{false, 0, 0, 0, 255};
    return CXmlColour{true, c.Red(), c.Green(), c.Blue(), c.Alpha()};
}

wxColour WxColourOf(const CXmlColour& c)
{
    // Each component is cast to unsigned char, which keeps only its low 8 bits.
    return wxColour(static_cast<unsigned char>(c.red), static_cast<unsigned char>(c.green),
                    static_cast<unsigned char>(c.blue), static_cast<unsigned char>(c.alpha));
}

CWXmlObj::CWXmlObj() = default;

CWXmlObj::~CWXmlObj() = default;

// Stream printing writes the tree with no indentation or line breaks. The document then replaces
// m_doc, which frees the previous one along with any element pointer taken from it.
void CWXmlObj::Finish(std::unique_ptr<TiXmlDocument> doc, const char* debugName, bool debug, std::string& out)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    doc->Accept(&printer);
    out = printer.Str();
    if (debug)
        doc->SaveFile(debugName);  // a copy that cannot be written is no failure
    m_doc = std::move(doc);
}

TiXmlDocument* CWXmlObj::Parse(const std::string& text, const char* debugName, bool debug)
{
    // ParseRequestXml fills the fresh document. On failure, null is returned and m_doc keeps its
    // previous document. On success the old document is freed, so a pointer from an earlier Parse
    // must not be used after another call.
    auto doc = std::make_unique<TiXmlDocument>();
    if (!ParseRequestXml(text, *doc))
        return nullptr;
    // Callers pass a null name when no copy is wanted, and then none is saved whatever `debug`
    // says.
    if (debug && debugName)
        doc->SaveFile(debugName);
    m_doc = std::move(doc);
    return m_doc.get();
}

// ---------------------------------------------------------------- load info

void CWXmlObj::BuildLoadInfo(const std::string& fileName, const char* structureName, const double* extent,
                             bool debug, std::string& out)
{
    // `out` is cleared first, so a null extent leaves an empty answer.
    out.clear();
    if (!extent)
        return;
    TiXmlElement* root = nullptr;
    auto doc = NewViewSetup(root);
    AddFileName(root, fileName);
    auto* active = new TiXmlElement("ActiveTopStructure");
    active->SetAttribute("StructureName", structureName ? structureName : "");
    auto* range = new TiXmlElement("DataRange");
    // The extent is read as lower-left x and y, then upper-right x and y, each truncated toward
    // zero: 12.9 becomes 12 and -12.9 becomes -12.
    range->SetAttribute("XLowerLeft", TruncatedText(extent[0]).c_str());
    range->SetAttribute("YLowerLeft", TruncatedText(extent[1]).c_str());
    range->SetAttribute("XUpperRight", TruncatedText(extent[2]).c_str());
    range->SetAttribute("YUpperRight", TruncatedText(extent[3]).c_str());
    active->LinkEndChild(range);
    root->LinkEndChild(active);
    Finish(std::move(doc), "get_load_info.xml", debug, out);
}

std::string CWXmlObj::ReadFileName(const std::string& text)
{
    // Empty is returned when the text does not parse, when the root is not a ViewSetup, or when
    // the name element has no text child.
    const TiXmlElement* root = TopElement(Parse(text, nullptr, false), kViewSetup);
    const TiXmlElement* name = root ? root->FirstChildElement("GDSFileName") : nullptr;
    const TiXmlNode* value = name ? name->FirstChild() : nullptr;
    return value && value->ToText() ? std::string(value->Value()) : std::string();
}

// ---------------------------------------------------------------- preferences

void CWXmlObj::BuildPreferences(const CRemotePreferences& p, bool debug, std::string& out)
{
    out.clear();
    TiXmlElement* root = nullptr;
    auto doc = NewDocument(kPreferences, root);
    // The scalar settings go on the root as attributes; the comment is linked before the groups,
    // so it comes first among the children.
    root->SetAttribute("drawOrigin", BoolText(p.drawOrigin));
    root->SetAttribute("progressivePaint", BoolText(p.progressivePaint));
    root->SetAttribute("drawGrid", BoolText(p.drawGrid));
    // The spacing is written truncated: 2.75 goes out as "2", though ParsePreferences accepts
    // fractions.
    root->SetAttribute("gridSpacing", TruncatedText(p.gridSpacing).c_str());
    root->SetAttribute("resolution", IntegerText(p.resolution).c_str());
    root->SetAttribute("skipscan", BoolText(p.skipScan));
    root->LinkEndChild(new TiXmlComment(" Contains preferences of the viewer"));
    // Each group gets a colour element and a font carrying only its family. The group is returned
    // so the axis can carry its extra draw attribute.
    auto addGroup = [root](const char* name, const CXmlColour& colour, int family) {
        auto* group = new TiXmlElement(name);
        SetColour(group, colour);
        auto* font = new TiXmlElement("font");
        font->SetAttribute("family", IntegerText(family).c_str());
        group->LinkEndChild(font);
        root->LinkEndChild(group);
        return group;
    };
    addGroup("view", p.background, p.textFamily);
    addGroup("axis", p.axisColour, p.axisFamily)->SetAttribute("draw", BoolText(p.drawAxis));
    addGroup("ruler", p.rulerColour, p.rulerFamily);
    Finish(std::move(doc), "get_prefs.xml", debug, out);
}

bool CWXmlObj::ParsePreferences(const std::string& text, CRemotePreferences& p, bool debug)
{
    // A field changes only when its attribute is present, readable and different, so `changed`
    // tells whether anything in `p` was altered. A root that is not Preferences, or text that does
    // not parse, returns false with `p` untouched.
    const TiXmlElement* root = TopElement(Parse(text, "parse_preferences.xml", debug), kPreferences);
    if (!root)
        return false;
    bool changed = false;
    auto setBool = [&](const TiXmlElement* e, const char* name, bool& field) {
        bool v = field;
        if (ReadBool(e, name, v) && v != field) {
            field = v;
            changed = true;
        }
    };
    setBool(root, "drawOrigin", p.drawOrigin);
    setBool(root, "progressivePaint", p.progressivePaint);
    setBool(root, "drawGrid", p.drawGrid);
    double spacing = 0;
    // A spacing of 0 or less would never end the grid pass; one beyond a float
    // would become infinite.
    if (ReadReal(root, "gridSpacing", spacing) && spacing > 0 && spacing <= FLT_MAX &&
        spacing != double(p.gridSpacing)) {
        p.gridSpacing = static_cast<float>(spacing);
        changed = true;
    }
    int resolution = 0;
    // Any 32-bit resolution is taken, with no further limit.
    if (ReadInt(root, "resolution", INT32_MIN, INT32_MAX, resolution) && resolution != p.resolution) {
        p.resolution = resolution;
        changed = true;
    }
    setBool(root, "skipscan", p.skipScan);
    // An absent group returns null and leaves its colour and family alone; a family outside 70 to
    // 76 is ignored.
    auto setGroup = [&](const char* name, CXmlColour& colour, int& family) {
        const TiXmlElement* group = root->FirstChildElement(name);
        if (!group)
            return group;
        if (const TiXmlElement* c = group->FirstChildElement("color")) {
            // ReadColour starts from the current colour, so components the request leaves out keep
            // their values; the result is then compared as a whole.
            const CXmlColour v = ReadColour(c, colour);
            if (v != colour) {
                colour = v;
                changed = true;
            }
        }
        int f = family;
        if (ReadFamily(group->FirstChildElement("font"), f) && f != family) {
            family = f;
            changed = true;
        }
        return group;
    };
    setGroup("view", p.background, p.textFamily);
    // The axis draw flag is read only when an axis element exists.
    if (const TiXmlElement* axis = setGroup("axis", p.axisColour, p.axisFamily))
        setBool(axis, "draw", p.drawAxis);
    setGroup("ruler", p.rulerColour, p.rulerFamily);
    return changed;
}

// ---------------------------------------------------------------- zoom

void CWXmlObj::BuildZoomArea(const std::string& fileName, const double* v, bool debug, std::string& out)
{
    out.clear();
    if (!v)
        return;
    // Width and height are absolute, so either corner order gives positive sizes. Example: corners
    // (10, 20) and (30, 60) give width 20 and height 40, centre x 10 + 10 = 20 and centre y 60 -
    // 20 = 40.
    const double w = std::fabs(v[2] - v[0]);
    const double h = std::fabs(v[3] - v[1]);
    TiXmlElement* root = nullptr;
    auto doc = NewViewSetup(root);
    auto* zoom = new TiXmlElement("Zoom");
    zoom->SetAttribute("CenterX", RealText(v[0] + w / 2).c_str());
    zoom->SetAttribute("CenterY", RealText(v[3] - h / 2).c_str());
    zoom->SetAttribute("Width", RealText(w).c_str());
    zoom->SetAttribute("Height", RealText(h).c_str());
    root->LinkEndChild(zoom);
    AddFileName(root, fileName);
    Finish(std::move(doc), "get_zoom.xml", debug, out);
}

bool CWXmlObj::ParseZoomArea(const std::string& text, double area[4], bool debug)
{
    // Unlike BuildZoomArea's corners, the request carries a centre and a size. `area` receives
    // centre x, centre y, width and height in that order, and is written only when all four are
    // finite reals.
    const TiXmlElement* root = TopElement(Parse(text, "parse_zoom_area.xml", debug), kViewSetup);
    const TiXmlElement* zoom = root ? root->FirstChildElement("Zoom") : nullptr;
    double v[4];
    if (!zoom || !ReadReal(zoom, "CenterX", v[0]) || !ReadReal(zoom, "CenterY", v[1]) ||
        !ReadReal(zoom, "Width", v[2]) || !ReadReal(zoom, "Height", v[3]))
        return false;
    std::copy(v, v + 4, area);
    return true;
}

// ---------------------------------------------------------------- active structure

bool CWXmlObj::ParseActiveTopStructure(const std::string& text, std::string& name, bool debug)
{
    // An empty StructureName still counts as success; only a missing attribute, element or root
    // fails.
    const TiXmlElement* root = TopElement(Parse(text, "parse_activetopstruc.xml", debug), kViewSetup);
    const TiXmlElement* active = root ? root->FirstChildElement("ActiveTopStructure") : nullptr;
    const char* value = active ? active->Attribute("StructureName") : nullptr;
    if (!value)
        return false;
    name = value;
    return true;
}

// ---------------------------------------------------------------- layers

void CWXmlObj::BuildLayers(const std::string& fileName, bool outlineMode, const LayerMap& layers, bool debug,
                           std::string& out)
{
    out.clear();
    TiXmlElement* root = nullptr;
    auto doc = NewViewSetup(root);
    auto* list = new TiXmlElement("Layers");
    // Layers are written in the map's own order, and null statuses are skipped.
    list->SetAttribute("onlyoutline_mode", BoolText(outlineMode));
    for (const auto& kv : layers) {
        const LayerStatus* s = kv.second;
        if (!s)
            continue;
        auto* layer = new TiXmlElement("Layer");
        layer->SetAttribute("visible", BoolText(s->m_visible));
        // Every 32-bit layer and datatype as it is: no two pairs share a number.
        layer->SetAttribute("number", IntegerText(s->m_layer).c_str());
        layer->SetAttribute("datatype", IntegerText(s->m_datatype).c_str());
        auto* fill = new TiXmlElement("fill_solid");
        fill->SetAttribute("visible", BoolText(s->m_fillSolid));
        SetColour(fill, ToXmlColour(s->GetFillRGB()));
        layer->LinkEndChild(fill);
        auto* outline = new TiXmlElement("outline");
        outline->SetAttribute("width", IntegerText(s->m_penWidth).c_str());
        outline->SetAttribute("type", IntegerText(s->m_penStyle).c_str());
        SetColour(outline, ToXmlColour(s->GetOutlineRGB()));
        layer->LinkEndChild(outline);
        auto* pattern = new TiXmlElement("pattern");
        pattern->SetAttribute("visible", BoolText(s->m_drawHatch));
        // A layer without a pattern reports id 0.
        pattern->SetAttribute("id", IntegerText(s->HasPattern() ? s->GetPatternIndex() : 0).c_str());
        layer->LinkEndChild(pattern);
        list->LinkEndChild(layer);
    }
    // The version element follows every Layer, and the file name follows the Layers list.
    auto* version = new TiXmlElement("version");
    version->SetAttribute("id", "1.0");
    list->LinkEndChild(version);
    root->LinkEndChild(list);
    AddFileName(root, fileName);
    Finish(std::move(doc), "get_layers.xml", debug, out);
}

bool CWXmlObj::ParseLayers(const std::string& text, const LayerMap& layers, bool& outlineGiven, bool& outlineMode,
                           std::vector<CLayerChange>& changes, bool debug)
{
    // The outputs are reset before parsing, so a failed parse returns with no changes and with
    // outlineGiven false.
    outlineGiven = false;
    changes.clear();
    const TiXmlElement* root = TopElement(Parse(text, "parse_layers.xml", debug), kViewSetup);
    const TiXmlElement* list = root ? root->FirstChildElement("Layers") : nullptr;
    if (!list)
        return false;
    // outlineMode changes only when the attribute is present, and outlineGiven records whether it
    // was.
    outlineGiven = ReadBool(list, "onlyoutline_mode", outlineMode);
    for (const TiXmlElement* e = list->FirstChildElement("Layer"); e; e = e->NextSiblingElement("Layer")) {
        // Layer and datatype are full 32-bit numbers; anything else names no pair.
        std::int64_t number = 0, datatype = 0;
        if (!ReadInteger(e, "number", INT32_MIN, INT32_MAX, number) ||
            !ReadInteger(e, "datatype", INT32_MIN, INT32_MAX, datatype))
            continue;
        // A pair not in `layers`, or one mapped to null, is skipped without error.
        auto it = layers.find(MakeLayerKey(std::int32_t(number), std::int32_t(datatype)));
        if (it == layers.end() || !it->second)
            continue;
        LayerStatus* current = it->second;
        // Each change is built on a copy of the current status, so `layers` is not touched here;
        // the caller receives the current pointer together with its edited copy. A pair listed
        // twice yields two entries, each built from the current status.
        auto work = std::make_unique<LayerStatus>();
        work->Assign(*current);
        ReadBool(e, "visible", work->m_visible);
        if (const TiXmlElement* fill = e->FirstChildElement("fill_solid")) {
            ReadBool(fill, "visible", work->m_fillSolid);
            if (const TiXmlElement* c = fill->FirstChildElement("color"))
                work->m_fillColour = WxColourOf(ReadColour(c, XmlColourOf(work->m_fillColour)));
        }
        if (const TiXmlElement* pattern = e->FirstChildElement("pattern")) {
            ReadBool(pattern, "visible", work->m_drawHatch);
            std::int64_t id = 0;
            if (ReadInteger(pattern, "id", INT32_MIN, INT32_MAX, id)) {
                work->m_fillBrush = wxBrush(work->m_fillColour, wxBRUSHSTYLE_SOLID);
                // The index is set only when it lies within the fill pattern table and the status
                // already has a pattern; any other id is ignored.
                if (id >= 0 && id < kFillPatternCount && work->HasPattern())
                    work->SetPatternIndex(int(id));
            }
        }
        if (const TiXmlElement* outline = e->FirstChildElement("outline")) {
            // A width outside 0 to 100, or a style outside kPenSolid to kPenDotDash, leaves the
            // value as it was.
            ReadInt(outline, "width", 0, 100, work->m_penWidth);
            ReadInt(outline, "type", kPenSolid, kPenDotDash, work->m_penStyle);
            if (const TiXmlElement* c = outline->FirstChildElement("color"))
                work->m_outlineColour = WxColourOf(ReadColour(c, XmlColourOf(work->m_outlineColour)));
        }
        // Only edits that leave the status different produce an entry, so the return value tells
        // whether anything would change.
        if (!(*work == *current))
            changes.push_back(CLayerChange{current, std::move(work)});
    }
    return !changes.empty();
}

// ---------------------------------------------------------------- structures

void CWXmlObj::BuildStructures(const std::string& fileName, const std::vector<CGDSStructure*>& structures,
                               const char* activeName, bool debug, std::string& out)
{
    out.clear();
    // A null active name yields an empty answer; structures that are null or have no name are left
    // out.
    if (!activeName)
        return;
    TiXmlElement* root = nullptr;
    auto doc = NewViewSetup(root);
    auto* list = new TiXmlElement("Structures");
    for (const CGDSStructure* s : structures) {
        const char* name = s ? s->GetName() : nullptr;
        if (!name)
            continue;
        auto* e = new TiXmlElement("Structure");
        e->SetAttribute("Name", name);
        // Only the structure whose name equals activeName is marked visible.
        e->SetAttribute("visible", BoolText(std::strcmp(name, activeName) == 0));
        list->LinkEndChild(e);
    }
    root->LinkEndChild(list);
    AddFileName(root, fileName);
    Finish(std::move(doc), "get_structures.xml", debug, out);
}

// ---------------------------------------------------------------- hierarchy

namespace {

// One "Structure" element of the tree: a structure's name at one depth.
struct HierarchyNode {
    CGDSStructure* structure;  // the structure of that name met first
    int parent;                // index of the node it first arrived from; -1 for the top
    std::uint64_t count;       // arrivals, saturating
};

}  // namespace

void CWXmlObj::BuildHierarchy(const std::string& fileName, CGDSStructure* top, bool debug, std::string& out)
{
    out.clear();
    // Without a top structure, a name or a library, the answer stays empty.
    if (!top || !top->GetName() || !top->GetLibrary())
        return;
    // Each structure's placements are fetched once through PlacedStructures and reused by both
    // passes. References into the unordered_map stay valid while later entries are added.
    std::unordered_map<CGDSStructure*, Placements> placed;
    auto placedBy = [&placed](CGDSStructure* s) -> const Placements& {
        auto it = placed.find(s);
        if (it == placed.end())
            it = placed.emplace(s, PlacedStructures(s)).first;
        return it->second;
    };

    // The tree first, without the document, so that a tree too deep to print
    // is given up before anything deep is built. nodes[0] is the top
    // structure; levels[d] maps a name met at depth d to its node (the top
    // structure sits at depth 1 and so do the structures it places).
    std::vector<HierarchyNode> nodes{{top, -1, 1}};
    // Starts with two maps, so the map at index 1 exists for the top's name and for its children's
    // names before the loop runs.
    std::vector<std::map<std::string, int>> levels(2);
    levels[1][top->GetName()] = 0;
    // A node is made at the first arrival of its name at its depth, under the
    // node it arrived from, and only then is its structure expanded (later
    // arrivals make nothing new). Depth first, without recursion.
    struct Frame {
        // Index into nodes of the structure whose placements are being walked.
        int node;
        int depth;
        // Index of the next placement of that structure to try.
        std::size_t next;
    };
    std::vector<Frame> stack{{0, 1, 0}};
    while (!stack.empty()) {
        // `f` is not used after the push_back below, which may move the stack's storage.
        Frame& f = stack.back();
        const Placements& kids = placedBy(nodes[size_t(f.node)].structure);
        if (f.next >= kids.size()) {
            stack.pop_back();
            continue;
        }
        CGDSStructure* t = kids[f.next++].first;
        // A child's name is entered in its parent's depth map. The top, at depth 1, registers its
        // children in levels[1] next to its own name, and they get depth 2. A name already in that
        // map, the top's own included, makes no new node.
        auto [it, added] = levels[size_t(f.depth)].try_emplace(t->GetName(), int(nodes.size()));
        if (!added)
            continue;
        const int child = it->second;
        const int depth = f.depth + 1;
        nodes.push_back(HierarchyNode{t, f.node, 0});
        // A tree this deep (a reference cycle makes one) cannot be printed.
        if (depth > kMaxHierarchyDepth)
            return;
        // Grows the level maps so the new child can register its own children at its depth.
        if (levels.size() <= size_t(depth))
            levels.resize(size_t(depth) + 1);
        stack.push_back(Frame{child, depth, 0});
    }

    // The counts, level by level: a node gets one arrival for each path from
    // the top to a structure that places it, per reference.
    std::map<int, std::uint64_t> paths{{0, 1}};
    // paths maps a node to the number of paths from the top that reach it; a placement with r
    // references adds n×r to the child. Example: A places B twice and C once, and C places B once.
    // Then B under A counts 2, C counts 1, and the B under C counts 1. The loop stops once no path
    // reaches a deeper node.
    for (std::size_t d = 1; d < levels.size() && !paths.empty(); ++d) {
        std::map<int, std::uint64_t> next;
        for (const auto& [from, n] : paths)
            for (const auto& [t, references] : placedBy(nodes[size_t(from)].structure)) {
                auto it = levels[d].find(t->GetName());
                if (it == levels[d].end())
                    continue;
                const std::uint64_t arrivals = SaturatingMul(n, references);
                HierarchyNode& node = nodes[size_t(it->second)];
                node.count = SaturatingAdd(node.count, arrivals);
                // next gathers the paths into each child for the following depth, summed over
                // every parent that reaches it.
                next[it->second] = SaturatingAdd(next[it->second], arrivals);
            }
        paths.swap(next);
    }

    TiXmlElement* root = nullptr;
    auto doc = NewViewSetup(root);
    AddFileName(root, fileName);
    auto* active = new TiXmlElement("ActiveTopStructure");
    active->SetAttribute("StructureName", top->GetName());
    root->LinkEndChild(active);
    auto* hierarchy = new TiXmlElement("Hierarchy");
    active->LinkEndChild(hierarchy);
    // Parents come before their children in `nodes`.
    std::vector<TiXmlElement*> elements(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* e = new TiXmlElement("Structure");
        e->SetAttribute("Name", nodes[i].structure->GetName());
        e->SetAttribute("visible", "true");
        // The top never gets the occurences attribute, nor does a node reached only once; in the
        // example above, only B under A gets occurences="2".
        if (i > 0 && nodes[i].count > 1) {
            // 24 bytes hold the 20 digits of any 64-bit unsigned count.
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, nodes[i].count);
            e->SetAttribute("occurences", std::string(buf, r.ptr).c_str());
        }
        (i == 0 ? hierarchy : elements[size_t(nodes[i].parent)])->LinkEndChild(e);
        elements[i] = e;
    }
    Finish(std::move(doc), "get_hierarchy.xml", debug, out);
}
