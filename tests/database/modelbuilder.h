/*
 * Helpers that fill a CGDSLib through the same call sequence a file reader uses. A structure is
 * opened and named, each element is opened, given its records and closed with a layer record from
 * the registry, and then the structure is closed. Begin must come before element calls and End
 * after them, because every call goes through the library's open structure and element. The header
 * also provides a log sink that records messages and an exact bounding-box value for comparisons.
 */
#pragma once
// Builds libraries through the reader protocol, the way the file readers do.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerpair.h"

class TestLayerRegistry : public CLayerRegistry {
public:
    // Creates one LayerPair per (layer, datatype) on first request and returns the same pointer on
    // each later request, with the map owning the records. Layer -1 yields nullptr, so the element
    // gets no layer record.
    LayerPair* GetLayerRecord(int layer, int datatype) override
    {
        if (layer == -1)
            return nullptr;
        auto& rec = m_records[{layer, datatype}];
        if (!rec)
            rec.reset(new LayerPair{layer, datatype});
        return rec.get();
    }

private:
    std::map<std::pair<int, int>, std::unique_ptr<LayerPair>> m_records;
};

class ModelBuilder {
public:
    CGDSLib lib;
    TestLayerRegistry registry;

    CGDSStructure* Begin(const std::string& name)
    {
        CGDSStructure* s = lib.AddNewStructure();
        // The name is set through the library rather than on s, so this call must follow
        // AddNewStructure to name the structure just added.
        lib.SetStrName(name.data(), int(name.size()));
        return s;
    }
    void End() { lib.EndStructure(nullptr); }

    // The layer record is looked up from the library's current layer and datatype, so SetLayer and
    // SetDataType must come before this call.
    CGDSElement* EndEl() { return lib.EndElement(nullptr, registry.GetLayerRecord(lib.GetLayer(), lib.GetDataType())); }

    // Sets the open element's vertices and ends it.
    CGDSElement* EndWithPoints(const std::vector<std::pair<int, int>>& pts)
    {
        // The point count is set before the points are written.
        lib.SetNumXY(int(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i)
            lib.SetXY(int(i), pts[i].first, pts[i].second);
        return EndEl();
    }

    CGDSElement* Boundary(int layer, int datatype, const std::vector<std::pair<int, int>>& pts)
    {
        lib.NewBoundary();
        lib.SetLayer(layer);
        lib.SetDataType(datatype);
        return EndWithPoints(pts);
    }
    CGDSElement* Rect(int layer, int x0, int y0, int x1, int y1)
    {
        // Builds a closed five-point ring on datatype 0: (x0, y0), (x0, y1), (x1, y1), (x1, y0),
        // and back to the start.
        return Boundary(layer, 0, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
    }
    CGDSElement* Path(int layer, int datatype, int pathtype, int width, const std::vector<std::pair<int, int>>& pts)
    {
        lib.NewPath();
        lib.SetLayer(layer);
        lib.SetDataType(datatype);
        lib.SetPathType(pathtype);
        lib.SetWidth(width);
        return EndWithPoints(pts);
    }
    CGDSElement* Text(int layer, int texttype, int x, int y, const char* s)
    {
        lib.NewText();
        lib.SetLayer(layer);
        lib.SetTextType(texttype);
        lib.SetString(s);
        lib.SetNumXY(1);
        lib.SetXY(0, x, y);
        return EndEl();
    }
    CGDSElement* SRef(const std::string& name, int x, int y, double angle = 0.0, double mag = 1.0, bool reflected = false)
    {
        lib.NewSRef();
        lib.SetSName(name.data(), int(name.size()));
        // Only values that differ from the defaults are written. With no reflection, a
        // magnification of 1 and an angle of 0, those records are left unset.
        if (reflected) {
            const unsigned char strans[2] = {0x80, 0};
            lib.SetStrans(strans, 2);
        }
        if (mag != 1.0)
            lib.SetMag(mag);
        if (angle != 0.0)
            lib.SetAngle(angle);
        lib.SetNumXY(1);
        lib.SetXY(0, x, y);
        return EndEl();
    }
    CGDSElement* ARef(const std::string& name, int cols, int rows, std::pair<int, int> p0, std::pair<int, int> p1,
                      std::pair<int, int> p2)
    {
        lib.NewARef();
        lib.SetSName(name.data(), int(name.size()));
        lib.SetColRow(cols, rows);
        // The three points are written in the order given, with column and row counts from
        // SetColRow. In the CRTM tests, p1 - p0 spans the columns and p2 - p0 spans the rows.
        lib.SetNumXY(3);
        lib.SetXY(0, p0.first, p0.second);
        lib.SetXY(1, p1.first, p1.second);
        lib.SetXY(2, p2.first, p2.second);
        return EndEl();
    }

    CGDSStructure* Find(const std::string& name) { return lib.FindStructure(name.c_str()); }
};

// L0 holds a unit square; every further level places the one below at each x offset.
inline CGDSStructure* BuildLadder(ModelBuilder& m, int levels, std::initializer_list<int> offsets)
{
    m.Begin("L0");
    m.Rect(1, 0, 0, 1, 1);
    m.End();
    for (int i = 1; i < levels; ++i) {
        m.Begin("L" + std::to_string(i));
        for (int x : offsets)
            m.SRef("L" + std::to_string(i - 1), x, 0);
        m.End();
    }
    // Returns the top level. Each level holds one placement per offset, so the top holds
    // offsets.size()^(levels - 1) unit squares. For example, 3 levels with offsets {0, 10} give 4
    // squares, and a single level returns L0 on its own.
    return m.Find("L" + std::to_string(levels - 1));
}

// Records log messages while it lives.
class LogCapture : public wxLog {
public:
    // Installs itself as the active target and keeps the previous one, which the destructor puts
    // back. Setting the log level to wxLOG_Max and turning on verbose logging lets every message
    // through.
    LogCapture() { m_old = wxLog::SetActiveTarget(this); wxLog::SetLogLevel(wxLOG_Max); wxLog::SetVerbose(true); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_old); }
    std::vector<std::string> messages;
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const auto& m : messages)
            n += m.find(part) != std::string::npos;
        return n;
    }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { messages.push_back(msg.ToStdString()); }

private:
    wxLog* m_old = nullptr;
};

struct Box {
    double xmin, ymin, xmax, ymax;
};
inline bool operator==(const Box& a, const Box& b)
{
    // Compares coordinates exactly, with no tolerance.
    return a.xmin == b.xmin && a.ymin == b.ymin && a.xmax == b.xmax && a.ymax == b.ymax;
}
inline std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.xmin << ", " << b.ymin << ")-(" << b.xmax << ", " << b.ymax << ")";
}
inline Box BoxOf(const CGDSStructure* s)
{
    Box b{0, 0, 0, 0};
    s->GetBBox(&b.xmin, &b.ymin, &b.xmax, &b.ymax);
    return b;
}
inline Box RawBoxOf(const CGDSElement* e)
{
    // Widens the element's stored box coordinates to double so the result can be compared with
    // BoxOf results.
    return Box{double(e->BoxXMin()), double(e->BoxYMin()), double(e->BoxXMax()), double(e->BoxYMax())};
}
