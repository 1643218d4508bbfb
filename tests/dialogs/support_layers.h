#pragma once
// Shared by the layer dialog tests: documents opened through the real
// application, a document double that holds many layers, and the clicks and
// ticks a user makes.
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/grid.h>
#include <wx/image.h>

#include "app/mainframe.h"
#include "app/wbrevnordoc.h"
#include "canvas/wbrevnorscrwindow.h"
#include "dialogs/layersdocument.h"
#include "gui_harness/gui_harness.h"

namespace layerstest {

std::string TestFile(const char* relative);
std::string TempFile(const std::string& name);

class LayersFixture : public qvrtest::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens a file of the test data without the Load Selection dialog and waits
    // for its first drawing; null when it cannot be opened.
    CWBrevnorDoc* Open(const char* relative);
    static CWBrevnorScrWindow* CanvasOf(CWBrevnorDoc* doc);
    // Waits until `finished` drawings of the canvas have ended and none runs.
    static bool WaitDrawn(CWBrevnorScrWindow* canvas, int finished);

    CWMainFrame* frame = nullptr;
    wxDocManager* manager = nullptr;
};

// A document that is only a layer map: (layer, datatype) pairs with default styles.
class FakeLayersDoc : public ILayersDocument {
public:
    void Add(int layer, int datatype);
    LayerStatus* At(int layer, int datatype) const;
    LayerMap& GetLayerMap() override { return m_map; }
    void SetLayers(const LayerMap& layers) override;
    const char* GetFilePath() const override { return m_path.c_str(); }

    int setLayersCalls = 0;

private:
    LayerMap m_map;
    std::vector<std::unique_ptr<LayerStatus>> m_owned;
    std::string m_path = "/some/dir/fake.gds";
};

// A grid event as the grid sends it, through the grid's handlers.
void SendGridEvent(wxGrid* grid, wxEventType type, int row, int col);
// Ticks (or unticks) a check box of a window and sends its event.
void Tick(wxWindow* parent, const char* name, bool on);
// Presses a button of a window by its id.
void Press(wxWindow* parent, int id);

}  // namespace layerstest
