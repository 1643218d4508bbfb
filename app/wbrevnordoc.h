#pragma once
// The document of one open layout file: the loader with the readers and the
// library, the layer styles of every (layer, datatype) pair, the structures of
// the file with the top structures flagged, one box per structure, the active
// and overlay structure, units and zoom limits.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/docview.h>
#include <wx/weakref.h>

#include "canvas/canvashost.h"
#include "database/layerstatus.h"
#include "database/layoutedit.h"
#include "database/layerstyletable.h"
#include "database/shellservices.h"
#include "dialogs/editdocument.h"
#include "dialogs/layersdocument.h"
#include "formats/loadservices.h"
#include "view3d/view3dhost.h"
#include "formats/scancatalogue.h"

class CGDSLib;
class CGDSStructure;
class CLibraryReader;
class CLoader;
class CSelectCond;
class CWBrevnorScrWindow;
class CWGLFrame;

// One entry of the document's structure list.
struct CTopStructure {
    struct LayerRecord {
        int layer;
        short datatype;
    };
    int topFlag = 0;  // 1: a top structure
    std::vector<LayerRecord> layers;
    CGDSStructure* structure = nullptr;  // not owned
};

class CWBrevnorDoc : public wxDocument, public ILoadDocument, public ICanvasDocument, public I3DDocument,
                     public ILayersDocument, public IEditDocument {
public:
    CWBrevnorDoc();
    ~CWBrevnorDoc() override;

    // --- the toolkit's document
    bool OnOpenDocument(const wxString& path) override;

    // --- layer styles (IShellDocument)
    LayerStatus* GetLayerStyle(std::int32_t layer, std::int32_t datatype) override;
    LayerStatus* GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype) override;
    void SetLayerStyle(LayerStatus* style) override;
    // For every style of the map whose key the document has: copies it when it
    // differs (a description counts too).
    void SetLayers(const LayerMap& layers) override;
    LayerMap& GetLayerMap() override { return m_layerMap; }
    const CLayerStyleTable& GetStyleTable() const { return m_styles; }
    // Whether the pair was recorded in the top-structure entries.
    bool HasLayerPresence(int layer, int datatype) const;

    // --- units
    double GetUserUnitsPerDbUnit() const override { return m_userUnits; }
    void SetUserUnitsPerDbUnit(double v) override { m_userUnits = v; }
    double GetMetersPerDbUnit() const override { return m_meters; }
    void SetMetersPerDbUnit(double v) override { m_meters = v; }
    double GetMetersPerUserUnit() const;

    // --- boxes and feature sizes
    void AddTopBBox(const double* box, CGDSStructure* structure) override;
    void UpdateFeatureSizes(CGDSStructure* structure) override;
    const CFeatureSizes& GetFeatureSizes() const { return m_features; }
    void UpdateActiveTopBBox();
    void RefreshActiveStructureBBox() override;
    void ScaleTopBBoxes(double factor) { m_boxes.Scale(factor); }
    const CTopBoxTable& GetTopBoxes() const { return m_boxes; }

    // --- file (ILoadDocument)
    void SetFilePath(const char* path) override;
    const char* GetFilePath() const override { return m_filePath.empty() ? nullptr : m_filePath.c_str(); }
    void SetFileType(int type) override { m_fileType = type; }
    int GetFileType() const { return m_fileType; }
    CLoader* GetLoader() const { return m_loader.get(); }
    CGDSLib* GetLibrary() const;
    void AddLayerToTopStructures(int layer, int datatype) override;
    void AddFileTopStructures(CLoader* loader) override;
    void GetStructureList(std::vector<CGDSStructure*>& out) override;

    // --- the scan stage (maps of the catalogue's structures while a scan runs)
    void AssignStrName(std::string_view name, CGDSScanStructure* structure) override
    {
        m_scanNames.AssignStrName(name, structure);
    }
    void AddStrRef(std::string_view name, uint64_t count) override { m_scanNames.AddStrRef(name, count); }
    void FlagUnreferencedStructures() override { m_scanNames.FlagUnreferencedStructures(); }
    void WithdrawScanLib(const CGDSScanLib& lib) override { m_scanNames.Withdraw(lib); }
    const CScanNameIndex& GetScanNames() const { return m_scanNames; }

    // --- top structures
    const std::vector<std::unique_ptr<CTopStructure>>& GetTopStructures() const { return m_tops; }
    int GetActiveTopIndex() const { return m_activeIndex; }
    void SetActiveTopIndex(int index);
    CGDSStructure* GetActiveTopStructure() override;
    const char* GetActiveTopStructureName();
    int GetOverlayTopIndex() const { return m_overlayIndex; }
    void SetOverlayTopIndex(int index);
    CGDSStructure* GetOverlayTopStructure() override;
    int FindTopStructure(const char* name) const;
    // Makes entry `index` the active top structure (nothing for an index
    // outside the list): its boxes, depth, title and zoom limits; the canvas
    // then fits it (`resetView`) or redraws where it is.
    void SetActiveTopStructure(int index, bool resetView);
    // The deepest level of the active and the overlay structure (at least 1).
    int DrawnDepth();
    // The depth this document's canvas draws to. The Depth control shows it when
    // this document is the one in front: another document's stays as it is.
    void SetCanvasDepth(int depth);
    // Whether this document's canvas is the one in front (or none is).
    bool IsInFront() const;
    // This document's view came to the front: its canvas is the frame's current
    // one, and the Depth control, the view menu's ticks and the unit field show it.
    void ShowInFrame();
    const char* GetActiveLibModDate();
    const char* GetActiveLibAccessDate();

    // --- open steps
    // Appends the top structures by the rule of this load (the chosen names
    // with the Load Selection dialog, else the frame's top-structure choice)
    // and sets the show flag of each and of everything below it.
    void ClassifyStructures(std::vector<CGDSStructure*>& out);
    void MakeTopStructureList(CLoader* loader, const char* path, bool add);
    void ReportTopStructures(const char* path, const std::vector<CGDSStructure*>& classified);
    void SetOpenTitle(const char* path, CGDSStructure* structure);
    void UpdateViewTitle(CGDSStructure* structure);
    void SetViewTitle(const wxString& title);
    void ComputeZoomLimits();
    void ComputeZoomLimitsForScreen(int screenWidth);
    // Feature sizes as the readers raise them (tests set them directly).
    CFeatureSizes& FeatureSizes() { return m_features; }
    bool IsInteractiveSelection() const { return m_interactive; }

    // --- canvas (ICanvasDocument)
    bool IsLoaded() const override { return m_loaded; }
    const double* GetActiveExtent() override;
    void AddOverlayExtent(double* box) override;
    double GetMinZoomScale() const override { return m_minScale; }
    double GetMaxZoomScale() const override { return m_maxScale; }
    IShellDocument* GetShellDocument() override { return this; }
    void ActivateCanvas(CWBrevnorScrWindow* canvas, bool reset) override;
    void UpdateTitleForDrawing() override { UpdateViewTitle(GetActiveTopStructure()); }
    // The canvas of the first view, or null.
    CWBrevnorScrWindow* GetCanvas() const;
    void ShowUnitsInStatus() override;

    // --- selection and extraction band (canvas)
    CSelectCond* GetSelectCond() override { return m_selection.get(); }
    void CreateSelectCond(CWBrevnorScrWindow* canvas, int mouseMode, const double* w1, const double* w2,
                          const int* d1, const int* d2) override;
    void DeleteSelectCond() override;
    void UpdateSelectCondDevice(CWBrevnorScrWindow* canvas) override;
    void ClearSelectionHits() override;
    const double* GetExtractBand() override { return m_hasBand ? m_band : nullptr; }
    void SetExtractBand(const double* band) override;
    void ClearExtractBand() override { m_hasBand = false; }

    // --- editing (app/wbrevnordoc_edit.cpp)
    // File > New: a library "Default" with the typed UNITS and one empty cell, titled
    // "Doc%d.gds:<name>"; nothing is written until the user saves.
    bool OnNewDocument() override;
    // The toolkit's save would empty the file before writing nothing into it: refused.
    bool DoSaveDocument(const wxString& file) override;
    // Saving an edited document (also when it closes): the layout written as GDS-II to
    // a file the user chooses, never over the opened file unasked. False when cancelled
    // or failed, so that a closing document stays open.
    bool Save() override;
    bool SaveAs() override;
    // The structure's box, depth and elements' boxes anew, then the boxes of every
    // structure placing it and the document's entries of them.
    void RecalcStructureExtent(CGDSStructure* s) override;
    // The document's style of the layer selected in the layers panel (added to the
    // layer map when missing); null, with a message, when none is selected.
    LayerStatus* GetDrawingLayerStyle();
    // New elements on the drawing layer of the active structure (user units).
    void AddBox(const double* p0, const double* p1) override;
    void AddBoundary(const std::vector<double>& pts) override;
    void AddPath(const std::vector<double>& pts) override;
    // One text, the frame's text of the next text element, at every point.
    void AddText(const std::vector<double>& pts) override;
    bool InsertSRef(const CellPlacement& placement, const double* point) override;
    bool InsertARef(const CellPlacement& placement, const double* point) override;
    void PrepareToPlace(CGDSStructure* s) override;
    // A new empty structure in the library, listed as the active top structure with the
    // box as its extent. Refused ("Structure '%s' already exists.") for a defined name.
    bool AddNewTopStructure(const std::string& name, const double* box);
    // The first element of a new cell makes it a top structure with the new-cell box.
    void AdoptNewCellBox();
    // The reader of the document's own file (GDS-II or OASIS), or null.
    CLibraryReader* GetLibraryReader() const;
    // The number the next new document takes ("Doc%d.gds").
    static int GetNextDocumentNumber();

    // --- IEditDocument
    CGDSLib* GetEditLibrary() const override { return GetLibrary(); }
    bool HasStructure(const std::string& name) override;
    bool NewCell(const std::string& name) override;
    bool WouldPlaceItself(CGDSStructure* target) override;
    bool StartInsertCell(CGDSStructure* s, std::unique_ptr<CellPlacement> placement) override;
    bool ApplyUnits(double userUnitsPerDbUnit, double metersPerDbUnit, bool* changed, std::string* why) override;
    void BeginElementEdit() override { BeginLayoutChange(); }
    bool MoveElementToLayer(CGDSElement* e, CGDSStructure* owner, int layer, int datatype) override;
    void EndElementEdit(CGDSElement* e, CGDSStructure* owner) override;

    // --- changes of the layout
    // Editing calls this before it changes the layout: a 3D scene build that reads it
    // stops, and views built from the layout as it was are out of date.
    void NoteLayoutChange() override;
    // The canvas's drawing stops, then NoteLayoutChange.
    void BeginLayoutChange();
    std::uint64_t GetChangeCount() const override { return m_changeCount; }

    // --- 3D view (app/wbrevnordoc_3d.cpp)
    // Shows the 3D window, or opens one through the 3D settings dialog.
    void Open3DView();
    void Edit3DSettings() override;
    void Send3DKeyZoomIn();
    void Send3DKeyZoomOut();
    void Send3DKeyFit();
    void Send3DKeyReset();
    CWGLFrame* Get3DFrame() const;
    CGDSStructure* Get3DTopStructure() override { return GetActiveTopStructure(); }
    const double* Get3DExtent() override { return GetActiveExtent(); }
    std::vector<LayerStatus*> Get3DStyles() override { return m_styles.AllStyles(); }
    LayerStatus* Get3DStyle(std::int32_t layer, std::int32_t datatype) override { return m_styles.Get(layer, datatype); }
    void Create3DStyle(std::int32_t layer, std::int32_t datatype, float height) override;
    const LayerMap& Get3DLayerMap() override { return m_layerMap; }
    void Apply3DLayers(const LayerMap& layers) override;
    bool Has2DCanvas() override { return GetCanvas() != nullptr; }
    int Get2DArrayMode() override;
    wxEvtHandler* Get3DLife() override { return this; }
    void On3DFrameGone() override;

private:
    // Top-structure rule 0-3 (3: the roots named in `names`), as ClassifyStructures.
    void ClassifyByRule(int rule, const std::vector<std::string>& names, std::vector<CGDSStructure*>& out);
    static void ShowWithEverythingBelow(CGDSStructure* s);
    // Detaches and destroys the 3D window (the document's teardown).
    void Close3DView();
    // Editing: the active structure to add to and the drawing layer, the editor ready
    // and the drawing stopped; false (nothing to do) without them.
    bool PrepareAdd(CGDSStructure*& s, int& layer, int& datatype);
    // One element on the drawing layer of the active structure: add(s, layer, datatype, why).
    template <class Add>
    void AddOnDrawingLayer(Add&& add);
    void FinishEdit(CGDSElement* added, const std::string& why);
    bool InsertReference(const CellPlacement& placement, const double* point, bool array);
    // The document's entries of structures whose boxes changed, and the zoom limits.
    void RenewBoxes(const std::vector<CGDSStructure*>& changed);
    // A style, a layer-map entry and a presence record for a pair new elements use.
    void EnsureLayerKnown(int layer, int datatype);
    void CreateNewLibrary(const std::string& path, const std::string& name);

    void RestoreAfterFailedOpen(const wxCursor& cursor);

    CLayerStyleTable m_styles;
    std::vector<std::uint8_t> m_presence;  // 256 x 257
    std::unordered_set<LayerKey> m_presenceOutside;  // pairs outside the table
    std::unique_ptr<CLoader> m_loader;
    std::string m_filePath;
    std::vector<std::unique_ptr<CTopStructure>> m_tops;
    CTopBoxTable m_boxes;
    CFeatureSizes m_features;
    LayerMap m_layerMap;
    bool m_interactive = false;
    double m_maxScale = 1.0;
    double m_minScale = 1.0;
    double m_minScaleFactor = 10.0;
    std::vector<std::string>* m_chosenNames = nullptr;
    int m_activeIndex = -1;
    bool m_loaded = false;
    bool m_newCell = false;
    int m_fileType = 0;
    // Structure names and reference counts of the scan stage.
    CScanNameIndex m_scanNames;
    double m_userUnits;
    double m_meters;
    int m_overlayIndex = -1;
    double m_extent[4] = {0, 0, 0, 0};
    std::unique_ptr<CSelectCond> m_selection;
    bool m_hasBand = false;
    double m_band[4] = {0, 0, 0, 0};
    std::uint64_t m_changeCount = 0;
    CLayoutEditor m_editor;
    wxWeakRef<wxFrame> m_3dFrame;  // a CWGLFrame

    wxDECLARE_DYNAMIC_CLASS(CWBrevnorDoc);
};

// Status field 1 for a unit of `metersPerUserUnit` metres: "[µm]" for any value
// that prints as 1e-06, else "[%g m]".
wxString UnitStatusText(double metersPerUserUnit);
