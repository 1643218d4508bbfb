// The canvas's measuring rulers: made in Ruler mode by dragging, their ends snapped to
// the geometry or the grid, kept in user units until removed, drawn over the picture
// whenever it is shown (canvas/overlays.h).
#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>

#include "canvas/axis.h"
#include "canvas/overlays.h"
#include "canvas/rulersnap.h"
#include "canvas/wbrevnorscrwindow.h"

namespace {
// Uses the frame's ruler colour, or red when there is no frame or its colour is not valid.
RasterColour RulerColour()
{
    const ICanvasFrame* f = GetCanvasFrame();
    const wxColour c = f ? f->GetRulerColour() : wxColour(255, 0, 0);
    return c.IsOk() ? RasterRGB(c.Red(), c.Green(), c.Blue()) : RasterRGB(255, 0, 0);
}
}  // namespace

// Returns null for an index past the end of the list.
const CRulerAxis* CWBrevnorScrWindow::GetRuler(std::size_t i) const
{
    return i < m_rulers.size() ? m_rulers[i].get() : nullptr;
}

// ------------------------------------------------------------------ snapping

bool CWBrevnorScrWindow::SnapRulerWorld(const wxPoint& p, double* out)
{
    // Fails without a document or active extent, or when the device point has no world position;
    // otherwise it snaps that world point into out.
    if (!m_document || !m_document->GetActiveExtent())
        return false;
    double w[2];
    if (!Mapping().DeviceToWorld(p.x, p.y, w[0], w[1]))
        return false;
    ICanvasFrame* f = GetCanvasFrame();
    RulerSnapRequest r;
    r.document = m_document->GetShellDocument();
    r.active = m_document->GetActiveTopStructure();
    r.overlay = m_document->GetOverlayTopStructure();
    double visible[4];
    // The search box is the last recorded visible rectangle when there is one, else the rectangle
    // visible now.
    if (m_haveLastVisible) {
        r.searchBox = m_lastVisible;
    } else {
        GetVisibleWorldRect(visible);
        r.searchBox = visible;
    }
    r.gridShown = f && f->IsDrawGrid();
    // Without a frame the grid counts as hidden with spacing 0.
    r.gridSpacing = f ? f->GetGridSpacing() : 0;
    r.options = GetRulerSnapOptions();
    return SnapRulerWorldPoint(r, w[0], w[1], out);
}

// Returns p unchanged when nothing snaps; otherwise it records the snapped world point as the end
// and returns that point's device position.
wxPoint CWBrevnorScrWindow::SnapRulerPoint(const wxPoint& p)
{
    double w[2];
    if (!SnapRulerWorld(p, w))
        return p;
    // Only the press starts a ruler: a drag step that finds a candidate when the press
    // found none moves the end, never the start.
    m_hasSnapEnd = true;
    m_snapEnd[0] = w[0];
    m_snapEnd[1] = w[1];
    int q[2] = {p.x, p.y};
    WorldToDevice(w, q);
    return wxPoint(q[0], q[1]);
}

// ------------------------------------------------------------------ the gesture

void CWBrevnorScrWindow::BeginRuler(const wxPoint& press)
{
    // Both flags and any unfinished ruler are cleared first, so a snap from the last gesture
    // cannot become this ruler's start.
    m_hasSnapStart = m_hasSnapEnd = false;
    m_tempRuler.reset();
    SnapRulerPoint(press);
    if (m_hasSnapEnd) {
        m_hasSnapStart = true;
        m_snapStart[0] = m_snapEnd[0];
        m_snapStart[1] = m_snapEnd[1];
    }
}

void CWBrevnorScrWindow::DragRuler(const wxPoint& to)
{
    // A ruler appears only at the first drag step that leaves the press point; later steps run
    // even if they come back to it.
    if (!m_tempRuler && to == m_pressPoint)
        return;  // the press point itself makes no ruler
    double s[2], e[2];
    const CCanvasMapping m = Mapping();
    // Both ends start as the plain world positions of the press and the pointer; a snapped start
    // or end then replaces them.
    if (!m.DeviceToWorld(m_pressPoint.x, m_pressPoint.y, s[0], s[1]) || !m.DeviceToWorld(to.x, to.y, e[0], e[1]))
        return;
    // Cleared before each step, so an end snapped on an earlier step is dropped when this step
    // finds no candidate.
    m_hasSnapEnd = false;
    SnapRulerPoint(to);
    if (m_hasSnapStart)
        std::copy(m_snapStart, m_snapStart + 2, s);
    if (m_hasSnapEnd)
        std::copy(m_snapEnd, m_snapEnd + 2, e);
    // The ruler is made once, at the first step, with the frame's colour and font at that time and
    // 5 minor divisions.
    if (!m_tempRuler) {
        ICanvasFrame* f = GetCanvasFrame();
        m_tempRuler.reset(new CRulerAxis);
        m_tempRuler->tickColour = m_tempRuler->labelColour = RulerColour();
        m_tempRuler->labelFont = RasterFontOf(f ? f->GetRulerFont() : wxNullFont);
        m_tempRuler->minorDivisions = 5;
    }
    m_tempRuler->SetEnds(s[0], s[1], e[0], e[1]);
    if (ICanvasFrame* f = GetCanvasFrame())
        f->SetStatusMessage(m_tempRuler->LengthText(), 0);
    Refresh(false);
}

void CWBrevnorScrWindow::EndRuler(const wxPoint& at)
{
    // The release may come without a motion to its point.
    if (m_tempRuler && at != m_lastPoint)
        DragRuler(at);
    if (!m_tempRuler)
        return;
    // A press and release with no drag leaves no temporary ruler, so nothing is added.
    m_rulers.push_back(std::move(m_tempRuler));
    // The version goes up on each change to the list or its rulers.
    ++m_rulerVersion;
    Refresh(false);
}

// ------------------------------------------------------------------ the ruler list

void CWBrevnorScrWindow::ClearRulers()
{
    m_rulers.clear();
    ++m_rulerVersion;
    Refresh(false);
}

void CWBrevnorScrWindow::RemoveLastRuler()
{
    if (m_rulers.empty())
        return;
    m_rulers.pop_back();
    ++m_rulerVersion;
    Refresh(false);
}

// Sets the frame's current colour and font on every stored ruler; the temporary ruler keeps those
// it was made with.
void CWBrevnorScrWindow::UpdateRulerColours()
{
    ICanvasFrame* f = GetCanvasFrame();
    const RasterColour colour = RulerColour();
    const RasterFontSpec font = RasterFontOf(f ? f->GetRulerFont() : wxNullFont);
    for (auto& r : m_rulers) {
        r->tickColour = r->labelColour = colour;
        r->labelFont = font;
    }
    ++m_rulerVersion;
    Refresh(false);
}

// ------------------------------------------------------------------ painting

void CWBrevnorScrWindow::PaintTemporaryRuler(wxDC& dc)
{
    // Nothing is drawn while the preview is open.
    if (!m_tempRuler || m_previewOpen)
        return;
    const CCanvasMapping m = Mapping();
    double s[2], e[2];
    m.WorldToDevice(m_tempRuler->StartX(), m_tempRuler->StartY(), s[0], s[1]);
    m.WorldToDevice(m_tempRuler->EndX(), m_tempRuler->EndY(), e[0], e[1]);
    // The ruler's own rectangle (as CRulerAxis::Draw lays it out), within the window.
    double x0, y0, x1, y1;
    // The rectangle covers the ruler's device span plus a band of kAxisBand + 1 pixels: to the
    // right of the start for a vertical ruler, above it for a horizontal one. For example, with s
    // = (10.7, 40.2) and e = (60.3, 40.2), the horizontal case gives x0 = 10, x1 = 61, y0 = 40 −
    // kAxisBand and y1 = 41.
    if (m_tempRuler->IsVertical()) {
        x0 = std::trunc(s[0]);
        x1 = x0 + kAxisBand + 1;
        y0 = std::min(std::trunc(s[1]), std::trunc(e[1]));
        y1 = std::max(std::trunc(s[1]), std::trunc(e[1])) + 1;
    } else {
        x0 = std::min(std::trunc(s[0]), std::trunc(e[0]));
        x1 = std::max(std::trunc(s[0]), std::trunc(e[0])) + 1;
        y0 = std::trunc(s[1]) - kAxisBand;
        y1 = std::trunc(s[1]) + 1;
    }
    const wxSize cs = GetClientSize();
    // Clamping to the client area means a ruler wholly outside it leaves an empty rectangle and is
    // skipped.
    const int ox = int(std::max(0.0, std::min(x0, double(cs.x)))), oy = int(std::max(0.0, std::min(y0, double(cs.y))));
    const int ex = int(std::max(0.0, std::min(x1, double(cs.x)))), ey = int(std::max(0.0, std::min(y1, double(cs.y))));
    if (!std::isfinite(x0) || !std::isfinite(y0) || ex <= ox || ey <= oy)
        return;
    CRasterDevice dev;
    if (!dev.Resize(ex - ox, ey - oy))
        return;
    // What the window shows there, then the ruler over it.
    dev.Clear(RasterRGB(m_bgColour.Red(), m_bgColour.Green(), m_bgColour.Blue()));
    const std::vector<std::uint32_t>& under = m_shownPixels.empty() ? m_picturePixels : m_shownPixels;
    if (under.size() >= size_t(m_pictureW) * size_t(m_pictureH))
        for (int y = oy; y < ey && y < m_pictureH; ++y)
            for (int x = ox; x < ex && x < m_pictureW; ++x)
                dev.GetPixels()[size_t(y - oy) * size_t(dev.GetWidth()) + size_t(x - ox)] =
                    under[size_t(y) * size_t(m_pictureW) + size_t(x)];
    // The mapping is shifted so the small raster's origin lands at (ox, oy) in the window.
    CCanvasMapping shifted = m;
    shifted.view.tx -= ox;
    shifted.view.ty -= oy;
    m_tempRuler->Draw(dev, shifted, kAxisBand, true);
    dc.DrawBitmap(wxBitmap(ImageFromPixels(dev.GetPixels(), dev.GetWidth(), dev.GetHeight())), ox, oy, false);
}
