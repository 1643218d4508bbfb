/*
 * Gives the layer dialog tests a fixture, a layer-map document double and helpers that send check
 * box, button and grid events through each window's own handlers. The fixture opens test-data
 * files through the application's document manager without the Load Selection prompt, then waits
 * for their first drawing. SetUp turns off the frame's interactive selection and only-load flags.
 * TearDown closes every document, pumps events, clears the global layers and turns interactive
 * selection back on, so each test starts from the same frame. The double owns its LayerStatus
 * objects in a vector, and its map points into them.
 */
#include "dialogs/support_layers.h"

#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "app/wbrevnorapp.h"
#include "app/wbrevnorview.h"

namespace layerstest {

std::string TestFile(const char* relative)
{
    return std::string(QVR_TESTDATA_DIR) + "/" + relative;
}

std::string TempFile(const std::string& name)
{
    return std::string(qvrtest::TestHome().fn_str()) + "/" + name;
}

void LayersFixture::SetUp()
{
    GuiTest::SetUp();
    frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    manager = wxGetApp().GetDocManager();
    frame->m_interactiveLoadSelection = false;
    frame->m_onlyLoad = false;
}

void LayersFixture::TearDown()
{
    // True forces every document closed, even a modified one; the pumping afterwards lets their
    // windows go before the frame's global layers are cleared.
    manager->CloseDocuments(true);
    qvrtest::PumpEvents(5);
    frame->ClearGlobalLayers();
    frame->m_interactiveLoadSelection = true;
    frame->DisableAllTools();
    GuiTest::TearDown();
}

CWBrevnorDoc* LayersFixture::Open(const char* relative)
{
    const std::string path = TestFile(relative);
    auto* doc = wxDynamicCast(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT), CWBrevnorDoc);
    CWBrevnorScrWindow* canvas = CanvasOf(doc);
    // A document that failed to open gives a null canvas, so the wait is skipped and null is
    // returned; a finished count of 1 is the document's first drawing.
    if (!canvas || !WaitDrawn(canvas, 1))
        return nullptr;
    return doc;
}

CWBrevnorScrWindow* LayersFixture::CanvasOf(CWBrevnorDoc* doc)
{
    auto* v = doc ? wxDynamicCast(doc->GetFirstView(), CWBrevnorView) : nullptr;
    return v ? v->GetCanvas() : nullptr;
}

bool LayersFixture::WaitDrawn(CWBrevnorScrWindow* canvas, int finished)
{
    return qvrtest::WaitFor([&] { return canvas->GetDrawingsFinished() >= finished && !canvas->IsDrawing(); }, 60);
}

void FakeLayersDoc::Add(int layer, int datatype)
{
    // m_owned keeps each status alive while m_map holds only its raw pointer; adding the same pair
    // twice repoints the map to the newer status, and the older one stays owned.
    m_owned.emplace_back(LayerStatus::CreateDefault(layer, datatype));
    m_map[MakeLayerKey(layer, datatype)] = m_owned.back().get();
}

LayerStatus* FakeLayersDoc::At(int layer, int datatype) const
{
    const auto it = m_map.find(MakeLayerKey(layer, datatype));
    return it == m_map.end() ? nullptr : it->second;
}

void FakeLayersDoc::SetLayers(const LayerMap& layers)
{
    // Counted so a test can check how many times a dialog applied its map to the document.
    ++setLayersCalls;
    ApplyLayerMap(layers, m_map);
}

void SendGridEvent(wxGrid* grid, wxEventType type, int row, int col)
{
    // The pixel position is -1, -1 because only the row and column reach the handlers; true marks
    // the event as a selecting one.
    wxGridEvent ev(grid->GetId(), type, grid, row, col, -1, -1, true);
    grid->GetEventHandler()->ProcessEvent(ev);
}

void Tick(wxWindow* parent, const char* name, bool on)
{
    auto* box = wxDynamicCast(parent->FindWindow(XRCID(name)), wxCheckBox);
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(on);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(ev);
}

void Press(wxWindow* parent, int id)
{
    wxWindow* button = parent->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    // The event carries the id the caller gave, the same one FindWindow matched.
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
}

}  // namespace layerstest
