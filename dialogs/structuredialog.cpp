/*
 * Builds a structure dialog from its resource and handles each canvas request. Load ties the rows
 * helper to the named list control and title line. Present fetches a fresh structure list from the
 * document and hands over to the subclass's Initialise, which uses ShowRows to fill and select.
 * Cleanup empties both the rows and the list.
 */
#include "dialogs/structuredialog.h"

#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "dialogs/structlistctrl.h"
#include "dialogs/structuresdocument.h"

CStructureDialog::CStructureDialog(std::unique_ptr<IStructuresDocument> document) : m_document(std::move(document))
{
}

CStructureDialog::~CStructureDialog()
{
    Cleanup();
}

bool CStructureDialog::Load(wxWindow* parent, const char* resource, const char* list, const char* title)
{
    m_loaded = QvrLoadDialog(this, parent, resource);
    if (!m_loaded)
        return false;
    m_rows.Attach(wxDynamicCast(FindWindow(XRCID(list)), myListCtrl3),
                  wxDynamicCast(FindWindow(XRCID(title)), wxStaticText));
    Bind(wxEVT_BUTTON, &CStructureDialog::OnHide, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CStructureDialog::OnClose, this);
    return true;
}

void CStructureDialog::Cleanup()
{
    m_rows.Fill({});
    m_structures.clear();
}

void CStructureDialog::Present(const CanvasDialogRequest& request)
{
    // Without a loaded resource or a document, the request is ignored, including its canvas.
    if (!m_loaded || !m_document)
        return;
    m_canvas = request.canvas;
    if (!request.title.empty())
        SetTitle(request.title);
    // The request's size is applied only once, at the first request that gives one; later requests
    // keep the size the dialog already has.
    if (!m_sized && request.size != wxDefaultSize) {
        const wxPoint at = GetPosition();
        SetSize(at.x, at.y, request.size.x, request.size.y);
        m_sized = true;
    }
    m_structures.clear();
    m_document->GetStructureList(m_structures);
    // Initialise learns whether this request refreshes a dialog that is already on screen.
    Initialise(IsShown());
}

long CStructureDialog::ShowRows(bool orFirst)
{
    m_rows.Fill(m_structures);
    // Rows leave out the structures without a name: the row is found by the structure.
    long row = m_document ? m_rows.RowOf(m_document->GetActiveTopStructure()) : -1;
    // When the active structure is not among the rows (none, or one without a name), nothing is
    // selected unless orFirst asks for row 0.
    if (row < 0 && orFirst)
        row = 0;
    m_rows.Select(row);
    m_rows.UpdateTitle();
    if (m_rows.List())
        m_rows.List()->SetCursor(wxCursor(wxCURSOR_HAND));
    return row;
}

void CStructureDialog::OnHide(wxCommandEvent&)
{
    Hide();
}

void CStructureDialog::OnClose(wxCloseEvent&)
{
    Hide();
}
