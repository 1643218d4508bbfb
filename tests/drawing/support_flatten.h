/*
 * Builds GDS-II elements into a ModelBuilder's library, records what a flatten walk hands to its
 * sink, pairs an in-memory model with a fake load document for extractions, and reads a written
 * file back through CLoader. Each element helper begins an element with a NewX call, sets its
 * properties and closes it with EndEl, which returns it. ModelDoc::Show has to run on the top
 * structure before an extraction so that its boxes, active top and units are in place. ReadBack
 * loads in its constructor, and callers check ok before they rely on structures.
 */
#pragma once
// Helpers of the tests of the display-free walk and its consumers: a sink that records
// what the walk hands over, a model with a document for extractions, and the elements of
// a written file read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "database/modelbuilder.h"
#include "drawing/flattenwalk.h"
#include "formats/gdsfixture.h"
#include "formats/loader.h"

using Ring = std::vector<std::pair<int, int>>;

// Elements ModelBuilder has no call for.
inline CGDSElement* AddPath(ModelBuilder& m, int layer, const std::vector<std::pair<int, int>>& pts, int width,
                            int type = 0, int bgn = 0, int end = 0)
{
    // SetNumXY comes before the SetXY calls, which fill indices 0 to n-1 in order.
    m.lib.NewPath();
    m.lib.SetLayer(layer);
    m.lib.SetDataType(0);
    m.lib.SetPathType(type);
    m.lib.SetWidth(width);
    // The begin and end extensions are passed on only for path type 4; for any other type bgn and
    // end are ignored.
    if (type == 4) {
        m.lib.SetBgnExtn(bgn);
        m.lib.SetEndExtn(end);
    }
    m.lib.SetNumXY(int(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        m.lib.SetXY(int(i), pts[i].first, pts[i].second);
    return m.EndEl();
}

// The rectangle is written as five points that close back on (x0, y0); the corners are taken as
// given, so x0 > x1 gives the same box wound the other way.
inline CGDSElement* AddBox(ModelBuilder& m, int layer, int x0, int y0, int x1, int y1)
{
    m.lib.NewBox();
    m.lib.SetLayer(layer);
    m.lib.SetDataType(0);
    const std::pair<int, int> pts[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    m.lib.SetNumXY(5);
    for (int i = 0; i < 5; ++i)
        m.lib.SetXY(i, pts[i].first, pts[i].second);
    return m.EndEl();
}

inline CGDSElement* AddText(ModelBuilder& m, int layer, int x, int y, const char* text, double angle, double mag,
                            bool reflected)
{
    m.lib.NewText();
    m.lib.SetLayer(layer);
    m.lib.SetTextType(0);
    m.lib.SetString(text);
    // In GDS-II the top bit of the first STRANS byte marks reflection about the x axis; the second
    // byte stays zero.
    const unsigned char strans[2] = {static_cast<unsigned char>(reflected ? 0x80 : 0), 0};
    m.lib.SetStrans(strans, 2);
    m.lib.SetMag(mag);
    m.lib.SetAngle(angle);
    m.lib.SetNumXY(1);
    m.lib.SetXY(0, x, y);
    return m.EndEl();
}

// One placed element as a sink saw it.
struct FlatRecord {
    const CGDSElement* element = nullptr;
    int kind = 0;
    int level = 0;
    std::vector<DPoint> pts;
    // Stays all zeros when the sink got no box, as for texts.
    double box[4] = {0, 0, 0, 0};
    double mag = 1, angle = 0;
    bool reflected = false;
    // With no points, Ox and Oy return 0 rather than reading past the end.
    double Ox() const { return pts.empty() ? 0 : pts[0].x; }
    double Oy() const { return pts.empty() ? 0 : pts[0].y; }
};

class RecordingSink : public IFlattenSink {
public:
    // all decides whether the walk also hands over paths and texts; a window is copied as four
    // doubles, and without one Window returns null.
    explicit RecordingSink(bool all = false, const double* window = nullptr) : m_all(all)
    {
        if (window) {
            m_hasWindow = true;
            for (int i = 0; i < 4; ++i)
                m_window[i] = window[i];
        }
    }
    bool WantsPathsAndTexts() const override { return m_all; }
    const double* Window() const override { return m_hasWindow ? m_window : nullptr; }
    void OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double* box) override { Add(item, pts, n, box); }
    void OnPath(const FlatItem& item, const DPoint* pts, int n, const double* box) override { Add(item, pts, n, box); }
    void OnText(const FlatItem& item, const DPoint& anchor) override { Add(item, &anchor, 1, nullptr); }

    std::vector<FlatRecord> records;

private:
    // The kind is read through item.element, so every item handed over needs an element.
    void Add(const FlatItem& item, const DPoint* pts, int n, const double* box)
    {
        FlatRecord r;
        r.element = item.element;
        r.kind = item.element->GetKind();
        r.level = item.level;
        r.pts.assign(pts, pts + n);
        if (box)
            for (int i = 0; i < 4; ++i)
                r.box[i] = box[i];
        r.mag = item.mag;
        r.angle = item.angle;
        r.reflected = item.reflected;
        records.push_back(std::move(r));
    }
    bool m_all;
    bool m_hasWindow = false;
    double m_window[4] = {0, 0, 0, 0};
};

// A model built in memory, shown in a document with visible styles for layers 1 to 9.
class ModelDoc {
public:
    ModelDoc()
    {
        // Only datatype 0 of layers 1 to 9 gets a style here.
        for (int layer = 1; layer <= 9; ++layer) {
            LayerStatus* st = LayerStatus::CreateDefault(layer, 0);
            st->m_visible = true;
            doc.SetLayerStyle(st);
        }
    }
    // Boxes as the document computes them when it shows the structure.
    void Show(CGDSStructure* top)
    {
        // The units are copied from the library, so a unit set with SetUnit before Show reaches
        // the document.
        m.lib.CalcBBoxesByDepth(top);
        doc.activeTop = top;
        doc.units = m.lib.GetUnit();
    }

    ModelBuilder m;
    gdstest::FakeLoadDocument doc;
};

// A GDS-II file read back through the real loader.
struct ReadBack {
    // loader is declared before doc, so it is already constructed when doc receives its address.
    explicit ReadBack(const std::string& path) : doc(&loader)
    {
        ok = loader.LoadFile(&doc, path.c_str(), CLoader::GetFileType(path.c_str()));
        // structures is filled only when the load succeeds; after a failure it stays empty.
        if (ok)
            loader.GetStructures(path.c_str(), structures, CLoader::GetFileType(path.c_str()));
    }
    CGDSStructure* Find(const std::string& name) const
    {
        // Structures without a name are skipped, so they can never be found; the first match is
        // returned.
        for (CGDSStructure* s : structures)
            if (s->GetName() && name == s->GetName())
                return s;
        return nullptr;
    }
    // Every element of a structure (references last), in list order.
    static std::vector<const CGDSElement*> Elements(const CGDSStructure* s, int kind = -1)
    {
        std::vector<const CGDSElement*> out;
        // A null structure gives an empty list, so Elements(b->Find(name)) is empty when the name
        // is missing.
        if (!s)
            return out;
        if (s->GetLayerLists())
            for (const LayerElemList* l : *s->GetLayerLists())
                for (const CGDSElement* e : l->elements)
                    if (kind < 0 || e->GetKind() == kind)
                        out.push_back(e);
        if (s->GetReferences())
            for (const CGDSElement* e : *s->GetReferences())
                if (kind < 0 || e->GetKind() == kind)
                    out.push_back(e);
        return out;
    }
    static std::vector<std::pair<int, int>> Points(const CGDSElement* e)
    {
        std::vector<std::pair<int, int>> out;
        const int n = e->GetNumPoints();
        std::vector<std::int32_t> xy(std::size_t(n) * 2);
        // The coordinates are decoded as x, y pairs into 2n 32-bit values; when n is 0 or the
        // decoding fails, the result is empty.
        if (n > 0 && e->DecodeXY(xy.data()))
            for (int i = 0; i < n; ++i)
                out.emplace_back(xy[2 * std::size_t(i)], xy[2 * std::size_t(i) + 1]);
        return out;
    }
    // Twice the area of a ring of points (closing point or not), as a magnitude.
    static double Area2(const std::vector<std::pair<int, int>>& p)
    {
        double a = 0;
        // This is the shoelace sum with j trailing i, starting at the last point; a closing point
        // only adds a zero term. For the square (0,0), (10,0), (10,10), (0,10) it gives 200, and
        // an empty ring never enters the loop.
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            a += double(p[j].first) * p[i].second - double(p[i].first) * p[j].second;
        return std::fabs(a);
    }

    CLoader loader;
    gdstest::FakeLoadDocument doc;
    std::vector<CGDSStructure*> structures;
    bool ok = false;
};
