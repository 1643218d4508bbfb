#pragma once
// The window clipper of a window extraction: cuts element geometry to a rectangular
// window and writes what lies in it into a GDS-II writer, in the database units of the
// file written.
//
// Coordinates reach the file rounded to the nearest database unit. Boundaries (and boxes)
// are cut exactly, on the database grid, by the polygon Boolean module; a piece with holes
// is written as one BOUNDARY whose holes are joined to its ring by keyhole cuts. Geometry
// beyond the 32-bit range of the file is first cut to the window in doubles. Paths are not
// cut: a path whose band reaches the window (half its width around the centre line, the
// ends extended as its type says) is written whole. Texts are written when their anchor
// lies in the window, edges included.
//
// An element wholly inside the window is written unchanged (a BOX as a BOX); a BOX that
// crosses the border is written as its BOUNDARY pieces. Paths and texts placed through
// references keep their own width, magnification, angle and reflection composed with the
// placement's.
//
// Threads: one clipper serves one writer on one thread.
#include <cstdint>
#include <vector>

#include "database/walkrecords.h"
#include "drawing/flattenwalk.h"
#include "drawing/keyhole.h"
#include "formats/gdswriter.h"

struct PolyPolygon;

class CMClipper : public IWindowClipper, private IFlattenSink {
public:
    CMClipper();
    ~CMClipper() override;
    CMClipper(const CMClipper&) = delete;
    CMClipper& operator=(const CMClipper&) = delete;

    // The window (user units) and the size of a database unit of the file written, in user
    // units. Throws CGDSError for a window or unit that is not a finite number, a unit that
    // is not positive, or a window beyond the 32-bit coordinates of the file. A window
    // without area on the database grid (an inverted one among them) clips nothing away and
    // lets nothing through.
    void SetWindow(const WindowRecord& window, double unit);
    bool HasWindow() const { return m_windowSet != nullptr; }
    const WindowRecord& GetWindow() const { return m_window; }
    double GetUnit() const { return m_unit; }

    // The extracted structure's own elements. Each returns whether something was written.
    bool ClipBoundary(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style);
    bool ClipPath(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style);
    bool ClipText(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style);

    // Placed copies, in user units of the extracted structure. A BOUNDARY's or BOX's
    // vertices as stored (isBox: written as a BOX when inside); a path's centre line with
    // the magnification of its placement; a text's anchor with its placed transform.
    bool ClipBoundaryPoints(CDBGDSWriter& writer, const DPoint* pts, int n, const LayerStatus* style,
                            bool isBox = false);
    bool ClipPathPoints(CDBGDSWriter& writer, const DPoint* pts, int n, const CGDSElement* path,
                        const LayerStatus* style, double mag = 1.0);
    bool ClipTextPoints(CDBGDSWriter& writer, const DPoint& anchor, const CGDSElement* text, const LayerStatus* style,
                        const PlacedStrans* placed = nullptr);

    // IWindowClipper: what the writer hands over during an extraction.
    bool ClipElement(CDBGDSWriter& writer, const CGDSElement* e, const LayerStatus* style) override;
    void ExpandReference(CDBGDSWriter& writer, IShellDocument* doc, CGDSStructure* top, const CGDSElement* ref,
                         CGDSStructure* target) override;

private:
    // IFlattenSink: the copies below an expanded reference.
    bool WantsPathsAndTexts() const override { return true; }
    const double* Window() const override { return m_walkWindow; }
    void OnPolygon(const FlatItem& item, const DPoint* pts, int n, const double* box) override;
    void OnPath(const FlatItem& item, const DPoint* pts, int n, const double* box) override;
    void OnText(const FlatItem& item, const DPoint& anchor) override;

    // Points of one element in user units.
    bool UserPoints(const CGDSElement* e);
    // m_db from points (rounded database units of the file); false when one is not finite.
    bool ToDatabase(const DPoint* pts, int n);
    bool FitsInt32() const;
    bool WriteInt32(CDBGDSWriter& writer, const LayerStatus* style, bool isBox);
    bool CutToWindow(CDBGDSWriter& writer, const LayerStatus* style);
    void WriteResult(CDBGDSWriter& writer, const LayerStatus* style, const PolyPolygon* result);
    bool BandReachesWindow(const CGDSElement* path, double mag) const;

    PolyPolygon* m_windowSet = nullptr;
    WindowRecord m_window;
    double m_unit = 1.0;
    double m_db0[4] = {0, 0, 0, 0};        // the window in database units of the file
    double m_walkWindow[4] = {0, 0, 0, 0};  // user units, half a database unit wider
    CDBGDSWriter* m_writer = nullptr;       // while a reference is expanded
    std::vector<DPoint> m_user;
    std::vector<double> m_db;  // x, y pairs
    std::vector<std::int32_t> m_xy;
    std::vector<IPoint> m_ring;
    std::vector<std::vector<IPoint>> m_holes;
};
