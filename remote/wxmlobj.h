#pragma once
// CWXmlObj: the one codec that builds every XML answer of the remote control
// and reads every XML request. It works on plain values (the frame's
// preferences, a document's layer map and structures), so it runs without a
// window; the main frame gathers those values and applies what a request
// changed.
//
// Documents are printed compactly (declaration, then the root; no line
// breaks), names and paths as the bytes they are. Requests are parsed through
// ParseRequestXml (remote/xmlguard.h); a request it refuses changes nothing.
// Numbers from requests are checked before they are used: a value that does
// not read, overflows, is not finite or lies outside what its field can hold
// is refused and the field keeps its value.
//
// With `debug` on, every build saves its document and every parse the parsed
// request, in the current directory, under the fixed names of the protocol
// ("get_layers.xml", "parse_layers.xml"...). User-interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/layerstatus.h"

class CGDSStructure;
class TiXmlDocument;

// A colour as the protocol carries it (alpha always 255 when read).
struct CXmlColour {
    bool valid = true;
    int red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const CXmlColour& o) const
    {
        return valid == o.valid && red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CXmlColour& o) const { return !(*this == o); }
};

CXmlColour XmlColourOf(const wxColour& c);
wxColour WxColourOf(const CXmlColour& c);

// The display preferences a preferences document carries (font families are
// the toolkit's numbers 70 to 76).
struct CRemotePreferences {
    bool drawOrigin = true;
    bool progressivePaint = true;
    bool drawGrid = false;
    float gridSpacing = 10.0f;
    int resolution = 10;
    bool skipScan = true;
    CXmlColour background{true, 192, 192, 192, 255};
    int textFamily = 70;
    bool drawAxis = true;
    CXmlColour axisColour{true, 0, 0, 128, 255};
    int axisFamily = 70;
    CXmlColour rulerColour{true, 255, 0, 0, 255};
    int rulerFamily = 70;
};

// A layer style a layers request changes, with its new settings.
struct CLayerChange {
    LayerStatus* target = nullptr;  // the map's style, not owned
    std::unique_ptr<LayerStatus> settings;
};

class CWXmlObj {
public:
    CWXmlObj();
    virtual ~CWXmlObj();

    // Load info: the file name as sent, the active top structure's name and
    // its extent (xmin, ymin, xmax, ymax; null: no output).
    void BuildLoadInfo(const std::string& fileName, const char* structureName, const double* extent, bool debug,
                       std::string& out);
    // The "GDSFileName" text of a request, empty when there is none.
    std::string ReadFileName(const std::string& text);

    void BuildPreferences(const CRemotePreferences& prefs, bool debug, std::string& out);
    // Writes what the request sets into `prefs`; true when anything changed.
    bool ParsePreferences(const std::string& text, CRemotePreferences& prefs, bool debug);

    // `visible`: the canvas's visible box (xmin, ymin, xmax, ymax; null: no output).
    void BuildZoomArea(const std::string& fileName, const double* visible, bool debug, std::string& out);
    // Centre x, centre y, width, height of a zoom request; false when it has none.
    bool ParseZoomArea(const std::string& text, double area[4], bool debug);

    // The structure a request names; false when it names none.
    bool ParseActiveTopStructure(const std::string& text, std::string& name, bool debug);

    void BuildLayers(const std::string& fileName, bool outlineMode, const LayerMap& layers, bool debug,
                     std::string& out);
    // The styles of `layers` a request changes, in request order, and the
    // outline mode when it gives one. True when a style changed. Nothing of
    // `layers` is touched: the caller applies the changes.
    bool ParseLayers(const std::string& text, const LayerMap& layers, bool& outlineGiven, bool& outlineMode,
                     std::vector<CLayerChange>& changes, bool debug);

    // Every named structure of `structures`; no output without an active name.
    void BuildStructures(const std::string& fileName, const std::vector<CGDSStructure*>& structures,
                         const char* activeName, bool debug, std::string& out);

    // The reference tree below `top`. Each (depth, structure) is expanded
    // once and arrivals are summed in 64 bits, so shared cells cost one visit
    // per level; a tree deeper than kMaxHierarchyDepth (a reference cycle
    // included) gives no output.
    static constexpr int kMaxHierarchyDepth = 4096;
    void BuildHierarchy(const std::string& fileName, CGDSStructure* top, bool debug, std::string& out);

private:
    // Parses a request into the kept document; null when it was refused.
    TiXmlDocument* Parse(const std::string& text, const char* debugName, bool debug);
    void Finish(std::unique_ptr<TiXmlDocument> doc, const char* debugName, bool debug, std::string& out);

    std::unique_ptr<TiXmlDocument> m_doc;  // the last document built or parsed
};
