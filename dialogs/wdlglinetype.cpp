/*
 * Builds the line-type picker's grid in code: one row per entry of kRowStyles, each drawn by an
 * outline renderer from a private sample style that copies the layer's outline colour and pen
 * width, and a double click records that row's pen style as the choice.
 */
#include "dialogs/wdlglinetype.h"

#include <wx/grid.h>

#include "database/layerstatus.h"
#include "dialogs/woutlinegridcellstrrenderer.h"

const int CWDlgLineType::kRowStyles[kRowCount] = {kPenSolid, kPenDot, kPenShortDash, kPenLongDash, kPenDotDash};

CWDlgLineType::CWDlgLineType() = default;

CWDlgLineType::~CWDlgLineType()
{
    // The renderers point at the samples: the grid goes first.
    if (m_grid) {
        m_grid->Destroy();
        m_grid = nullptr;
    }
    m_samples.clear();
    m_layer = nullptr;
}

void CWDlgLineType::BuildGrid()
{
    // Builds once, and only after Create() has given the dialog a window.
    if (m_grid || !GetHandle())
        return;
    const wxSize client = GetClientSize();
    m_grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), client, wxWANTS_CHARS, "grid");
    m_grid->CreateGrid(0, 1);
    PrepareSampleGrid(m_grid, kRowCount);
    m_grid->SetColSize(0, client.x);
    for (int r = 0; r < kRowCount; ++r) {
        m_grid->SetRowSize(r, 25);
        // The samples are owned here and each renderer gets only a raw pointer into them, hence
        // the destructor's order.
        auto sample = std::make_unique<LayerStatus>();
        if (m_layer) {
            sample->m_outlineColour = m_layer->m_outlineColour;
            sample->m_penWidth = m_layer->m_penWidth;
        }
        sample->m_penStyle = kRowStyles[r];
        m_grid->SetCellRenderer(r, 0, new CWOutlineGridCellStrRenderer(sample.get(), kSampleLine));
        m_samples.push_back(std::move(sample));
    }
    // Starting from the layer's own style means closing without a double click returns it
    // unchanged.
    m_chosen = m_layer ? m_layer->m_penStyle : kPenSolid;
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CWDlgLineType::OnCellLeftDClick, this);
}

void CWDlgLineType::Update()
{
    wxDialog::Update();
    if (m_grid)
        m_grid->Refresh(false);
}

void CWDlgLineType::OnCellLeftDClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    if (row >= 0 && row < int(m_samples.size()))
        m_chosen = m_samples[size_t(row)]->m_penStyle;
    event.Skip();
    // A modeless picker just records OK and stays shown.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
