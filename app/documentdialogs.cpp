/*
 * Adapts a CWBrevnorDoc to the IStructuresDocument interface the structure dialogs ask for, and
 * registers one factory per dialog kind with the canvas dialog hook. A factory turns the request's
 * document into an adapter through ForDialogs, then Make builds the dialog and hands it that
 * adapter by move. Most adapter methods forward unchanged; TopIndexOf, FindTopStructure and
 * PrepareOverlayTopStructure add checks or work of their own. The factories exist only once
 * RegisterDocumentDialogs has run.
 */
#include "app/documentdialogs.h"

#include <memory>

#include <wx/log.h>

#include "app/wbrevnordoc.h"
#include "canvas/canvasdialogs.h"
#include "database/gdserror.h"
#include "database/gdsstructure.h"
#include "dialogs/structuresdocument.h"
#include "dialogs/wdlgexportvertices.h"
#include "dialogs/wdlgextractlayout.h"
#include "dialogs/wdlgovlstructures.h"
#include "dialogs/wdlgstructures.h"
#include "dialogs/wdlgswitchstructures.h"
#include "formats/loader.h"

namespace {

// The document as the structure dialogs ask for it.
class DocumentForDialogs : public IStructuresDocument {
public:
    // Keeps the document pointer without owning it, so the document must stay alive as long as the
    // adapter is used.
    explicit DocumentForDialogs(CWBrevnorDoc* doc) : m_doc(doc) {}

    void GetStructureList(std::vector<CGDSStructure*>& out) override { m_doc->GetStructureList(out); }
    const char* GetFilePath() override { return m_doc->GetFilePath(); }
    CGDSStructure* GetActiveTopStructure() override { return m_doc->GetActiveTopStructure(); }
    int GetActiveTopIndex() override { return m_doc->GetActiveTopIndex(); }
    // Tries the structure's own index first: with index 3 and tops[3] holding this structure, 3 is
    // returned at once. When that slot holds another structure or the index is out of range, a
    // linear scan finds the position. Null, or a structure not among the tops, gives -1.
    int TopIndexOf(const CGDSStructure* s) override
    {
        const auto& tops = m_doc->GetTopStructures();
        if (!s)
            return -1;
        const int i = s->GetIndex();
        if (i >= 0 && size_t(i) < tops.size() && tops[size_t(i)]->structure == s)
            return i;
        for (size_t k = 0; k < tops.size(); ++k)
            if (tops[k]->structure == s)
                return int(k);
        return -1;
    }
    int FindTopStructure(const char* name) override
    {
        // A null or empty name gives -1 without asking the document.
        return name && *name ? m_doc->FindTopStructure(name) : -1;
    }
    void SetActiveTopStructure(int index, bool fit) override { m_doc->SetActiveTopStructure(index, fit); }
    void SetActiveTopIndex(int index) override { m_doc->SetActiveTopIndex(index); }
    void UpdateActiveTopBBox() override { m_doc->UpdateActiveTopBBox(); }
    int GetOverlayTopIndex() override { return m_doc->GetOverlayTopIndex(); }
    void SetOverlayTopIndex(int index) override { m_doc->SetOverlayTopIndex(index); }
    CGDSStructure* GetOverlayTopStructure() override { return m_doc->GetOverlayTopStructure(); }
    void PrepareOverlayTopStructure() override
    {
        CGDSStructure* o = m_doc->GetOverlayTopStructure();
        const char* path = m_doc->GetFilePath();
        // Nothing happens without an overlay, a library, a file path or a loader.
        if (!o || !o->GetLibrary() || !path || !m_doc->GetLoader())
            return;
        // As the active structure is prepared: boxes below it, every placement shown, and
        // its entry's box.
        try {
            m_doc->GetLoader()->CalcStructureBBoxes(m_doc, path, o);
        } catch (const CGDSError& e) {
            // A failed box calculation is logged and the overlay index is cleared, so no
            // half-prepared structure stays selected as the overlay.
            wxLogMessage("Error:%s\n", wxString::FromUTF8(e.GetMessage().c_str()));
            m_doc->SetOverlayTopIndex(-1);
            return;
        }
        std::vector<CGDSStructure*> shown{o};
        o->CollectChildren(shown);
        for (CGDSStructure* c : shown)
            c->SetShow(1);
        m_doc->ReportTopStructures(path, {o});
    }
    void UpdateViewTitle() override { m_doc->UpdateViewTitle(m_doc->GetActiveTopStructure()); }
    IShellDocument* GetShellDocument() override { return m_doc; }
    ILoadDocument* GetLoadDocument() override { return m_doc; }

private:
    CWBrevnorDoc* m_doc;
};

// Null when the request's document is not a CWBrevnorDoc; a null document also gives null, since
// dynamic_cast of a null pointer yields null.
std::unique_ptr<IStructuresDocument> ForDialogs(const CanvasDialogRequest& r)
{
    auto* doc = dynamic_cast<CWBrevnorDoc*>(r.document);
    return doc ? std::make_unique<DocumentForDialogs>(doc) : nullptr;
}

// A dialog class made for a request, or null (and nothing left behind) when the
// request has no document or the resource does not load.
template <class Dialog, class... Extra>
wxDialog* Make(const CanvasDialogRequest& r, Extra... extra)
{
    std::unique_ptr<IStructuresDocument> doc = ForDialogs(r);
    if (!doc)
        return nullptr;
    // The dialog takes ownership of the adapter, and any extra arguments follow it. The Export to
    // Text factory uses this to pass the canvas and the precision.
    auto* dlg = new Dialog(r.parent, std::move(doc), extra...);
    if (!dlg->IsLoaded()) {
        // Destroy lets the toolkit delete the window itself rather than this code calling delete
        // on it.
        dlg->Destroy();
        return nullptr;
    }
    return dlg;
}

}  // namespace

// Each lambda becomes the factory for its kind. Only the Export to Text dialog takes constructor
// arguments beyond the parent and the adapter.
void RegisterDocumentDialogs()
{
    SetCanvasDialogFactory(CanvasDialogKind::kHierarchy, [](const CanvasDialogRequest& r) { return Make<CWDlgStructures>(r); });
    SetCanvasDialogFactory(CanvasDialogKind::kStructureSelection,
                           [](const CanvasDialogRequest& r) { return Make<CWDlgSwitchStructures>(r); });
    SetCanvasDialogFactory(CanvasDialogKind::kOverlay, [](const CanvasDialogRequest& r) { return Make<CWDlgOvlStructures>(r); });
    SetCanvasDialogFactory(CanvasDialogKind::kExtractLayout,
                           [](const CanvasDialogRequest& r) { return Make<CWDlgExtractLayout>(r); });
    SetCanvasDialogFactory(CanvasDialogKind::kExportVertices, [](const CanvasDialogRequest& r) {
        return Make<CWDlgExportVertices>(r, r.canvas, r.precision);
    });
}
