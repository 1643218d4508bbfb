/*
 * Builds the fill-colour and fill-pattern grids and the line-type and preview buttons at run time,
 * each attached to a placeholder of the "dlg_patterns_colors" resource, and writes every choice
 * straight into the layer style it was given. A caller loads the dialog, sets the style, then
 * calls InitControls, which fills the grids once and makes the buttons. Each edit (a grid click,
 * the width spin, the colour chooser, the line-type picker) changes the style and redraws through
 * UpdatePreview. The pattern grid draws its rows with renderers that point at samples held in
 * m_patternSamples, so ClearControls destroys that grid before it releases the samples.
 */
#include "dialogs/wdlgpatternscolors.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/fillpatterns.h"
#include "database/layerstatus.h"
#include "dialogs/mygrdevthandler.h"
#include "dialogs/wdlglinetype.h"
#include "dialogs/woutlinegridcellstrrenderer.h"
#include "platform/uichooser.h"

namespace {

// Only red, green and blue are compared, so a difference in alpha never counts; two invalid
// colours match each other, while an invalid and a valid one never do.
bool SameRGB(const wxColour& a, const wxColour& b)
{
    if (!a.IsOk() || !b.IsOk())
        return a.IsOk() == b.IsOk();
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

// Makes a grid with one column and no rows in the place of a resource placeholder; when the
// placeholder is not found, the grid is destroyed and null is returned, and every user of the grid
// pointers checks for that.
wxGrid* MakeGrid(wxWindow* parent, const char* placeholder)
{
    auto* grid = new wxGrid(parent, wxID_ANY, wxPoint(0, 0), wxSize(70, 60), wxWANTS_CHARS, "grid");
    grid->CreateGrid(0, 1);
    if (!wxXmlResource::Get()->AttachUnknownControl(placeholder, grid, parent)) {
        grid->Destroy();
        return nullptr;
    }
    return grid;
}

}  // namespace

CWDlgPatternsColors::CWDlgPatternsColors(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_patterns_colors");
    // On a failed load no grids are made and no handlers are bound, and IsLoaded stays false.
    if (!m_loaded)
        return;
    m_colourGrid = MakeGrid(this, "grid_colors");
    m_patternGrid = MakeGrid(this, "grid_patterns");
    for (wxGrid* grid : {m_colourGrid, m_patternGrid}) {
        if (!grid)
            continue;
        // Both grids share the click handlers; OnCellLeftClick tells them apart by the event's
        // object.
        grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWDlgPatternsColors::OnCellLeftClick, this);
        grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CWDlgPatternsColors::OnCellLeftDClick, this);
    }
    // The pushed handler is owned here: ClearControls pops it and deletes it before it destroys
    // the grid.
    if (m_patternGrid)
        m_patternGrid->PushEventHandler(new MyGrdEvtHandler(m_patternGrid, this));
    Bind(wxEVT_SPINCTRL, &CWDlgPatternsColors::OnLineWidthSpin, this, XRCID("line_width_spin"));
    Bind(wxEVT_BUTTON, &CWDlgPatternsColors::OnLineColorButton, this, XRCID("line_color_btn"));
    Bind(wxEVT_BUTTON, &CWDlgPatternsColors::OnLineTypeButton, this, XRCID("line_type_btn"));
}

CWDlgPatternsColors::~CWDlgPatternsColors()
{
    ClearControls();
}

// Destroys the child windows in an order the renderers need, empties the samples and drops the
// style, leaving every control pointer null; a later InitControls then finds no grids and builds
// nothing.
void CWDlgPatternsColors::ClearControls()
{
    if (m_colourGrid) {
        m_colourGrid->Destroy();
        m_colourGrid = nullptr;
    }
    if (m_patternGrid) {
        delete m_patternGrid->PopEventHandler();
        // The renderers point at the samples: the grid goes before them.
        m_patternGrid->Destroy();
        m_patternGrid = nullptr;
    }
    if (m_lineTypeButton) {
        m_lineTypeButton->Destroy();
        m_lineTypeButton = nullptr;
    }
    if (m_previewButton) {
        m_previewButton->Destroy();
        m_previewButton = nullptr;
    }
    m_patternSamples.clear();
    m_layer = nullptr;
}

void CWDlgPatternsColors::InitControls()
{
    // Both fills run, so neither is skipped when the other fails; the buttons and the spin are set
    // up only when at least one grid was filled by this call, so a second call finds rows in both
    // grids and does nothing.
    const bool colours = FillColorGrid();
    const bool patterns = FillPatternGrid();
    if (!colours && !patterns)
        return;
    CreateLineTypeButton();
    CreatePreviewButton();
    if (m_layer)
        if (auto* spin = wxDynamicCast(FindWindow(XRCID("line_width_spin")), wxSpinCtrl))
            spin->SetValue(m_layer->m_penWidth);
    UpdatePreview();
}

bool CWDlgPatternsColors::FillColorGrid()
{
    // Refuses when there is no grid, no style, or the grid already has rows, so the palette is
    // written at most once per grid.
    if (!m_colourGrid || !m_layer || m_colourGrid->GetNumberRows() > 0)
        return false;
    PrepareSampleGrid(m_colourGrid, kNamedColourCount);
    int match = -1;
    for (int i = 0; i < kNamedColourCount; ++i) {
        const NamedColour& nc = NamedColourTable[i];
        const wxColour c(nc.red, nc.green, nc.blue, wxALPHA_OPAQUE);
        m_colourGrid->SetRowSize(i, 40);
        m_colourGrid->SetCellBackgroundColour(i, 0, c);
        // When several palette rows share the fill colour's RGB, the last one is selected.
        if (SameRGB(c, m_layer->m_fillColour))
            match = i;
    }
    if (match >= 0)
        m_colourGrid->SelectRow(match);
    return true;
}

bool CWDlgPatternsColors::FillPatternGrid()
{
    if (!m_patternGrid || !m_layer || m_patternGrid->GetNumberRows() > 0)
        return false;
    PrepareSampleGrid(m_patternGrid, kFillPatternCount);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    for (int j = 0; j < kFillPatternCount; ++j) {
        // Each row gets its own sample style, holding only pattern j on the button-shadow colour,
        // for its renderer to draw; moving it into m_patternSamples keeps it alive as long as the
        // grid.
        auto sample = std::make_unique<LayerStatus>();
        sample->m_fillColour = shadow;
        sample->SetPatternIndex(j);
        m_patternGrid->SetRowSize(j, 40);
        m_patternGrid->SetCellBackgroundColour(j, 0, shadow);
        m_patternGrid->SetCellRenderer(j, 0, new CWOutlineGridCellStrRenderer(sample.get(), kSampleFill));
        m_patternSamples.push_back(std::move(sample));
    }
    // The style's pattern row is selected only when it has a pattern; otherwise m_selectedPattern
    // stays -1 and no row is selected.
    if (m_layer->HasPattern()) {
        m_selectedPattern = m_layer->GetPatternIndex();
        m_patternGrid->SelectRow(m_selectedPattern);
    }
    return true;
}

wxSize CWDlgPatternsColors::LineColourButtonSize() const
{
    // At least 80 by 32, grown in each dimension where the line-colour button is larger; a 100 by
    // 28 button gives 100 by 32.
    wxSize size(80, 32);
    if (wxWindow* b = FindWindow(XRCID("line_color_btn")))
        size.IncTo(b->GetClientSize());
    return size;
}

void CWDlgPatternsColors::CreateLineTypeButton()
{
    // Made only once, and only when the line-colour button exists, since that button's size sets
    // the bitmap; when attaching fails the pointer stays null and UpdatePreview and
    // OnLineTypeButton skip the button.
    if (!m_layer || m_lineTypeButton || !FindWindow(XRCID("line_color_btn")))
        return;
    const wxBitmap bmp = MakeLayerSampleBitmap(*m_layer, kSampleLine, LineColourButtonSize(), *wxWHITE);
    m_lineTypeButton = new wxBitmapButton(this, XRCID("line_type_btn"), bmp, wxDefaultPosition, wxDefaultSize,
                                          wxBU_AUTODRAW, wxDefaultValidator, "button");
    if (!wxXmlResource::Get()->AttachUnknownControl("line_type_btn", m_lineTypeButton, this)) {
        m_lineTypeButton->Destroy();
        m_lineTypeButton = nullptr;
        return;
    }
    m_lineTypeButton->SetFocus();
}

void CWDlgPatternsColors::CreatePreviewButton()
{
    if (!m_layer || m_previewButton || !FindWindow(XRCID("line_color_btn")))
        return;
    const wxSize size = LineColourButtonSize();
    // The bitmap starts blank, as wide as the line-colour button and three times as high;
    // UpdatePreview paints it.
    const wxBitmap bmp(size.x, size.y * 3);
    m_previewButton = new wxBitmapButton(this, XRCID("preview_btn"), bmp, wxDefaultPosition, wxDefaultSize,
                                         wxBU_AUTODRAW, wxDefaultValidator, "button");
    if (!wxXmlResource::Get()->AttachUnknownControl("preview_btn", m_previewButton, this)) {
        m_previewButton->Destroy();
        m_previewButton = nullptr;
    }
}

void CWDlgPatternsColors::UpdatePreview()
{
    if (!m_layer)
        return;
    if (m_lineTypeButton) {
        // The line sample keeps the size of the bitmap it already has, falling back to the
        // line-colour button size only when there is no valid bitmap.
        const wxSize size = m_lineTypeButton->GetBitmapLabel().IsOk() ? m_lineTypeButton->GetBitmapLabel().GetSize()
                                                                      : LineColourButtonSize();
        m_lineTypeButton->SetBitmapLabel(MakeLayerSampleBitmap(*m_layer, kSampleLine, size, *wxWHITE));
        m_lineTypeButton->Refresh();
    }
    if (m_previewButton) {
        wxSize size = m_previewButton->GetClientSize();
        const wxSize made = m_previewButton->GetBitmapLabel().GetSize();
        // Before layout the client size can be tiny; then the size the bitmap was made with is
        // used instead.
        if (size.x <= 12 || size.y <= 12)
            size = made;
        CRasterDevice dev(size.x, size.y);
        dev.Clear(RasterRGB(255, 255, 255));
        // A 6-pixel margin on every side: a button 12 pixels wide gives x1 equal to x0, and only
        // the white background is drawn.
        const double x0 = 6, y0 = 6, x1 = size.x - 6, y1 = size.y - 6;
        if (x1 > x0 && y1 > y0) {
            const double box[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
            PaintLayerFill(dev, *m_layer, box, 4);
            // The outline is drawn with the And raster op over the fill, and its right and bottom
            // edges sit one pixel in, so the closed five-point line stays inside the box.
            dev.SetRasterOp(RasterOp::And);
            dev.SetPen(LayerOutlinePen(*m_layer));
            const double edges[10] = {x0, y0, x1 - 1, y0, x1 - 1, y1 - 1, x0, y1 - 1, x0, y0};
            dev.DrawLines(edges, 5);
        }
        m_previewButton->SetBitmapLabel(RasterToBitmap(dev));
        m_previewButton->Refresh();
    }
    Refresh();
}

void CWDlgPatternsColors::SetLineColorButton(const wxColour& colour)
{
    if (!m_layer)
        return;
    auto* button = wxDynamicCast(FindWindow(XRCID("line_color_btn")), wxButton);
    // Nothing changes without a style, the button or a valid colour.
    if (!button || !colour.IsOk())
        return;
    // A GTK theme may ignore a button's background colour: the swatch shows it.
    button->SetBackgroundColour(colour);
    const wxSize size = LineColourButtonSize();
    // The swatch is 16 pixels narrower and 12 lower than the button, but at least 8 by 8; the 80
    // by 32 minimum gives 64 by 20.
    wxBitmap swatch(std::max(8, size.x - 16), std::max(8, size.y - 12));
    {
        CRasterDevice dev(swatch.GetWidth(), swatch.GetHeight());
        dev.Clear(RasterRGB(colour.Red(), colour.Green(), colour.Blue()));
        swatch = RasterToBitmap(dev);
    }
    button->SetBitmap(swatch);
    button->Refresh();
}

void CWDlgPatternsColors::Update()
{
    wxDialog::Update();
    RefreshPatternGrid();
}

void CWDlgPatternsColors::RefreshPatternGrid()
{
    if (m_patternGrid)
        m_patternGrid->Refresh(false);
}

void CWDlgPatternsColors::OnCellLeftClick(wxGridEvent& event)
{
    bool changed = false;
    const int row = event.GetRow();
    // A colour row becomes the fill colour, made opaque, with a solid brush from it; a pattern row
    // gives the pattern index of its sample, and the row is remembered as m_selectedPattern.
    if (m_layer && event.GetEventObject() == m_colourGrid && row >= 0 && row < m_colourGrid->GetNumberRows()) {
        const wxColour c = m_colourGrid->GetCellBackgroundColour(row, 0);
        if (!SameRGB(c, m_layer->m_fillColour)) {
            m_layer->m_fillColour = wxColour(c.Red(), c.Green(), c.Blue(), wxALPHA_OPAQUE);
            m_layer->m_fillBrush = wxBrush(m_layer->m_fillColour, wxBRUSHSTYLE_SOLID);
            changed = true;
        }
    } else if (m_layer && event.GetEventObject() == m_patternGrid && row >= 0 &&
               row < int(m_patternSamples.size())) {
        const int index = m_patternSamples[size_t(row)]->GetPatternIndex();
        if (index != m_layer->GetPatternIndex()) {
            m_layer->SetPatternIndex(index);
            m_selectedPattern = row;
            changed = true;
        }
    }
    // Skipping lets the grid go on to select the clicked cell; the preview is redrawn only when
    // the style really changed.
    event.Skip();
    if (changed)
        UpdatePreview();
}

void CWDlgPatternsColors::OnCellLeftDClick(wxGridEvent& event)
{
    // Double-clicks are passed on to the grid untouched.
    event.Skip();
}

void CWDlgPatternsColors::OnLineWidthSpin(wxSpinEvent& event)
{
    if (!m_layer)
        return;
    // The width is held in 0 to 100 whatever the spin reports.
    m_layer->m_penWidth = std::clamp(event.GetPosition(), 0, 100);
    UpdatePreview();
}

void CWDlgPatternsColors::OnLineColorButton(wxCommandEvent&)
{
    if (!m_layer)
        return;
    wxColour chosen;
    // The chooser starts from the outline colour; a cancel or an invalid result leaves the style
    // as it was, yet the dialog repaints either way.
    if (QvrGetUiChooser().ChooseColour(this, m_layer->m_outlineColour, chosen, wxString()) && chosen.IsOk()) {
        m_layer->m_outlineColour = wxColour(chosen.Red(), chosen.Green(), chosen.Blue(), wxALPHA_OPAQUE);
        SetLineColorButton(m_layer->m_outlineColour);
        UpdatePreview();
    }
    Update();
}

void CWDlgPatternsColors::OnLineTypeButton(wxCommandEvent&)
{
    if (!m_lineTypeButton || !m_layer)
        return;
    const wxPoint pos = m_lineTypeButton->ClientToScreen(wxPoint(0, 0));
    const wxSize client = m_lineTypeButton->GetClientSize();
    // The picker opens at the line-type button's screen position, at least 60 wide and 200 high,
    // and is given the same style; the pen is rebuilt only when OK returns a different line type.
    CWDlgLineType picker;
    if (!picker.Create(this, wxID_ANY, wxString(), pos, wxSize(std::max(client.x, 60), 200),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"))
        return;
    picker.SetLayerStatus(m_layer);
    picker.BuildGrid();
    if (picker.ShowModal() == wxID_OK && picker.GetLineType() != m_layer->m_penStyle) {
        m_layer->m_penStyle = picker.GetLineType();
        m_layer->RebuildPen();
    }
    UpdatePreview();
    Update();
}
