#pragma once
// Extractions of an in-memory model, read back through the real loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/windowextract.h"
#include "support_flatten.h"

// The ring without its closing point, started at its smallest point and running counter-
// clockwise, so that rings compare whatever their first point and direction.
inline Ring Canonical(Ring r)
{
    if (r.size() > 1 && r.front() == r.back())
        r.pop_back();
    if (r.empty())
        return r;
    double a = 0;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
        a += double(r[j].first) * r[i].second - double(r[i].first) * r[j].second;
    if (a < 0)
        std::reverse(r.begin(), r.end());
    std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
    return r;
}

class ExtractFixture : public ::testing::Test {
protected:
    // Extracts the window of top, shown in d, and reads the file back; r receives the counts.
    static std::unique_ptr<ReadBack> ExtractFrom(ModelDoc& d, CGDSStructure* top, const WindowRecord& w,
                                                 ExtractResult* r = nullptr)
    {
        d.Show(top);
        ExtractRequest req;
        req.window = w;
        req.structureName = top->GetName();
        const gdstest::TempFile file("extract.gds");
        req.outputPath = file;
        const ExtractResult res = ExtractLayoutWindow(&d.doc, req);
        if (r)
            *r = res;
        auto back = std::make_unique<ReadBack>(req.outputPath);
        EXPECT_TRUE(back->ok);
        return back;
    }
    std::unique_ptr<ReadBack> Extract(CGDSStructure* top, const WindowRecord& w, ExtractResult* r = nullptr)
    {
        return ExtractFrom(md, top, w, r);
    }
    // The boundaries of the extracted structure as canonical rings.
    static std::vector<Ring> Rings(const ReadBack& b, const char* name, int kind = ELEM_BOUNDARY)
    {
        std::vector<Ring> out;
        for (const CGDSElement* e : ReadBack::Elements(b.Find(name), kind))
            out.push_back(Canonical(ReadBack::Points(e)));
        std::sort(out.begin(), out.end());
        return out;
    }
    static WindowRecord Win(double x0, double y0, double x1, double y1)
    {
        WindowRecord w;
        w.xmin = x0, w.ymin = y0, w.xmax = x1, w.ymax = y1;
        return w;
    }

    ModelDoc md;
    ModelBuilder& m = md.m;
};
