#pragma once
// Test doubles of the canvas and helpers shared by the drawing tests.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "database/gdsstructure.h"
#include "database/layerstatus.h"
#include "database/modelbuilder.h"
#include "database/support_fakeshelldoc.h"
#include "drawing/canvasservices.h"
#include "platform/rasterdevice.h"

// Records what the drawing asks of the canvas; safe to call from the drawing thread.
class FakeCanvas : public ICanvasServices {
public:
    void SetStatusText(const std::string& text, int field) override { Add("status" + std::to_string(field) + ":" + text); }
    void SetWaitCursor() override { Add("wait cursor"); }
    void RestoreModeCursor() override { Add("mode cursor"); }
    void LogMessage(const std::string& text, int level) override { Add((level == 0 ? "error:" : "info:") + text); }
    void OnDrawingEnd() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back("end");
        ++m_ends;
        m_cv.notify_all();
    }
    void CreateMissingLayerStyle(std::int32_t layer, std::int32_t datatype) override
    {
        Add("create style " + std::to_string(layer) + " " + std::to_string(datatype));
    }
    void RecordSelectionHit(const SelectionHit& hit) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hits.push_back(hit);
    }
    void ShowPictureSoFar() override { Add("picture"); }
    void DrawBackground(CRasterDevice& dev, const DrawParams& p) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_events.push_back("background");
            m_cv.notify_all();
            m_cv.wait(lock, [&] { return m_gateOpen; });
        }
        dev.Clear(p.background);
    }
    // While closed, a drawing waits in its background step.
    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = false;
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = true;
        m_cv.notify_all();
    }
    void WaitForEvent(const std::string& e)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return std::find(m_events.begin(), m_events.end(), e) != m_events.end(); });
    }
    void DrawGrid(CRasterDevice&, const DrawParams&) override { Add("grid"); }
    void DrawAxes(CRasterDevice&, const DrawParams&) override { Add("axes"); }
    void DrawOrigin(CRasterDevice&, const DrawParams&) override { Add("origin"); }

    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    size_t Count(const std::string& text) const
    {
        auto ev = Events();
        return size_t(std::count(ev.begin(), ev.end(), text));
    }
    // Waits until OnDrawingEnd was called n times in all.
    void WaitForEnds(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_ends >= n; });
    }
    int Ends() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ends;
    }
    std::vector<SelectionHit> hits;

private:
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_events;
    int m_ends = 0;
    bool m_gateOpen = true;
};

// A document whose styles exist for the given layers: visible, outline and fill colour.
inline void AddStyle(FakeShellDocument& doc, int layer, int datatype, unsigned r, unsigned g, unsigned b)
{
    LayerStatus* st = LayerStatus::CreateDefault(layer, datatype);
    st->m_fillColour = wxColour(r, g, b);
    st->m_outlineColour = wxColour(r, g, b);
    st->m_visible = true;
    doc.SetLayerStyle(st);
}

// A window selection from (x0, y0) to (x1, y1), and a point selection, as a drawing gets them.
inline SelectionQuery WindowSelection(double x0, double y0, double x1, double y1)
{
    SelectionQuery q;
    q.mode = SelectionQuery::kWindow;
    q.minX = x0;
    q.minY = y0;
    q.maxX = x1;
    q.maxY = y1;
    return q;
}

inline SelectionQuery PointSelection(double x, double y)
{
    SelectionQuery q;
    q.mode = SelectionQuery::kPoint;
    q.minX = q.maxX = x;
    q.minY = q.maxY = y;
    return q;
}

// Parameters that map world (x, y) to device (x - ox) * s, H - (y - oy) * s, identity view.
inline DrawParams MakeParams(IShellDocument& doc, CGDSStructure* top, int w, int h, double s, double ox, double oy)
{
    DrawParams p;
    p.width = w;
    p.height = h;
    p.scale = s;
    p.originX = ox;
    p.originY = oy;
    p.flipHeight = h;
    p.background = RasterRGB(255, 255, 255);
    p.document = &doc;
    if (top)
        p.tops.push_back(top);
    ComputeVisibleWorldBox(p);
    return p;
}
