/*
 * Test doubles for the canvas. TestCanvasDoc answers both the loader's document interface and the
 * canvas's document interface. Load fills its top structure and extent, and the canvas later reads
 * them back. RecordingFrame returns fixed or test-set settings and stores the status, zoom and
 * history-tool calls the canvas makes. Its fields are public so tests can set them before a canvas
 * is built and check them afterwards. WaitFor and WaitForDrawings pump events until a condition
 * holds, which keeps tests from racing background drawing.
 */
#pragma once
// A document for canvas tests: reads a layout through the real loader, shows its
// first top structure and records what the canvas asks of the frame.
#include <memory>
#include <string>
#include <vector>

#include <chrono>

#include <wx/frame.h>
#include <wx/utils.h>

#include "gui_harness/gui_harness.h"

#include "canvas/canvashost.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/layerstyletable.h"
#include "formats/loader.h"
#include "formats/loadservices.h"

namespace canvastest {

class TestCanvasDoc : public ILoadDocument, public ICanvasDocument {
public:
    // Reads the file; false when it cannot be read or has no drawable structure.
    bool Load(const std::string& path);

    // ILoadDocument
    LayerStatus* GetLayerStyle(std::int32_t layer, std::int32_t datatype) override { return styles.Get(layer, datatype); }
    // Also counts creations made off the UI thread in stylesCreatedOffUiThread.
    LayerStatus* GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype) override;
    void SetLayerStyle(LayerStatus* style) override { styles.Set(style); }
    double GetUserUnitsPerDbUnit() const override { return m_units; }
    void SetUserUnitsPerDbUnit(double v) override { m_units = v; }
    double GetMetersPerDbUnit() const override { return m_meters; }
    void SetMetersPerDbUnit(double v) override { m_meters = v; }
    // The top-list and feature-size hooks below do nothing; the top structure is chosen in Load
    // instead.
    void AddTopBBox(const double*, CGDSStructure*) override {}
    void UpdateFeatureSizes(CGDSStructure*) override {}
    // A null path leaves the stored path unchanged.
    void SetFilePath(const char* path) override { if (path) m_path = path; }
    const char* GetFilePath() const override { return m_path.c_str(); }
    void SetFileType(int type) override { m_type = type; }
    void AddLayerToTopStructures(int, int) override {}
    void AddFileTopStructures(CLoader*) override {}
    CGDSStructure* GetActiveTopStructure() override { return top; }
    // Asks the loader again with the path and type it last reported, so the list matches what Load
    // used.
    void GetStructureList(std::vector<CGDSStructure*>& out) override { loader.GetStructures(m_path.c_str(), out, m_type); }

    // ICanvasDocument
    bool IsLoaded() const override { return loaded; }
    // Null until Load has found a top structure.
    const double* GetActiveExtent() override { return top ? extent : nullptr; }
    void AddOverlayExtent(double*) override {}
    CGDSStructure* GetOverlayTopStructure() override { return nullptr; }
    double GetMinZoomScale() const override { return minScale; }
    double GetMaxZoomScale() const override { return maxScale; }
    // The document itself serves as the shell document.
    IShellDocument* GetShellDocument() override { return this; }
    // Only counts activations; tests read the activations field.
    void ActivateCanvas(CWBrevnorScrWindow*, bool) override { ++activations; }
    void RefreshActiveStructureBBox() override {}

    CLoader loader;
    CLayerStyleTable styles;
    CGDSStructure* top = nullptr;
    // Ordered as left, bottom, right, top, for example {0, 0, 100, 50} for a layout 100 wide and
    // 50 high. Filled by Load from the top structure's box.
    double extent[4] = {0, 0, 0, 0};
    bool loaded = false;
    // Zoom limits wide enough that tests are rarely stopped by them.
    double minScale = 1e-7;
    double maxScale = 1e12;
    int activations = 0;
    int stylesCreatedOffUiThread = 0;

private:
    // Defaults apply until the loader calls the setters with the file's units.
    double m_units = 1e-3, m_meters = 1e-9;
    std::string m_path;
    int m_type = 0;
};

// Records the frame calls of the canvas.
class RecordingFrame : public ICanvasFrame {
public:
    // This grey is the background tests compare against when counting ink.
    wxColour GetBgColour() const override { return wxColour(192, 192, 192); }
    wxColour GetAxisColour() const override { return wxColour(0, 0, 128); }
    bool IsProgressivePaint() const override { return progressive; }
    bool IsOnlyLoad() const override { return onlyLoad; }
    bool IsDrawGrid() const override { return false; }
    bool IsDrawOrigin() const override { return false; }
    bool IsDrawAxis() const override { return axes; }
    int GetMinFeatureSize() const override { return minFeature; }
    int GetHierarchyDepth() const override { return 0; }
    int GetTextFontPointSize() const override { return 10; }
    wxCursor GetModeCursor() const override { return wxCursor(wxCURSOR_ARROW); }
    void SetDrawingState(bool drawing) override { drawingState = drawing; }
    void SetStatusMessage(const std::string& text, int field) override;
    void SetZoomPercent(double percent) override { zoomPercent = percent; }
    void EnableViewHistoryTools(bool p, bool n) override
    {
        previousEnabled = p;
        nextEnabled = n;
    }
    bool SawStatus(const std::string& part) const;

    // Settings the canvas reads back; set them before the canvas is created.
    bool progressive = true;
    bool onlyLoad = false;
    bool axes = false;
    int minFeature = 1;
    bool drawingState = false;
    double zoomPercent = 0;
    bool previousEnabled = false, nextEnabled = false;
    // Every status message, oldest first, in the form "field:text".
    std::vector<std::string> status;
};

std::string TestFile(const char* relative);
// Pumps events until pred() holds; false after a generous minute.
template <class Pred>
bool WaitFor(Pred pred)
{
    // The limit of 60 is passed straight to qvrtest::WaitFor.
    return qvrtest::WaitFor(pred, 60);
}

// True once the canvas has finished at least `finished` drawings and is not drawing.
bool WaitForDrawings(CWBrevnorScrWindow* canvas, int finished);
// Pixels of the picture that differ from the background.
long CountInk(const wxImage& img, const wxColour& background);

}  // namespace canvastest
