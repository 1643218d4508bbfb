#pragma once
// CWDlg3DLayersSet: the modal "3D Settings" dialog that stands before every 3D view. Its
// "Layers" page shows one grid row per layer of the document (z-order, visibility, height)
// and works on copies of the document's styles, which OK gives back to the document; its
// "View" page holds the view options. The grid reads and writes the copies directly
// through a table of its own.
//
// Numbers typed in the Height cells and in the height and light fields count only when
// they are finite and no larger than 1e9 in magnitude; anything else is not a number and
// changes nothing. User-interface thread only.
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "view3d/view3dhost.h"

class wxGrid;
class wxGridEvent;
class C3DLayerTable;

class CWDlg3DLayersSet : public wxDialog {
public:
    // Loaded from the resource "dlg3dlayersset"; IsLoaded() says whether that worked.
    explicit CWDlg3DLayersSet(wxWindow* parent);
    ~CWDlg3DLayersSet() override;
    bool IsLoaded() const { return m_loaded; }

    // The document whose layers OK (and Read Layers) apply to; it may close while the
    // dialog is open, which then applies nothing.
    void SetDocument(I3DDocument* document);
    // Deep copies of the layer map's styles, in key order.
    void LoadLayers(const LayerMap& layers);
    void FillGrid();

    // --- the view page
    C3DViewOptions GetViewOptions() const;
    void SetViewOptions(const C3DViewOptions& options);
    bool GetTopBottomWireframe() const;
    void SetTopBottomWireframe(bool on);
    bool GetSideWireframe() const;
    void SetSideWireframe(bool on);
    bool GetRotateAroundOrigin() const;
    void SetRotateAroundOrigin(bool on);
    // The light fields as numbers; 1.0 for a missing field or a text that is not a number.
    float GetLightX() const;
    float GetLightY() const;
    float GetLightZ() const;
    void SetLightX(float v);
    void SetLightY(float v);
    void SetLightZ(float v);
    wxColour GetBackgroundColour3D() const;
    void SetBackgroundColour3D(const wxColour& c);
    wxColour GetAxisColour() const;
    void SetAxisColour(const wxColour& c);
    bool GetShowAxis() const;
    void SetShowAxis(bool on);

    // The scene depth the view is fitted to: the highest layer as the grid first shows it
    // (height step x z-order + height), and after OK the height field's number when it
    // holds one.
    float GetDepth() const { return m_depth; }

    // --- the layer copies (the layer table file reads and writes them)
    // Takes the grid's values and the height field: z-levels stacked in row order, depth.
    void ReadGrid();
    LayerStatus* FindLayer(int layer, int datatype) const;
    const std::vector<LayerStatus*>& Rows() const { return m_rows; }
    const std::map<LayerKey, LayerStatus*>& Copies() const { return m_copyView; }
    // Shows the row's z-order, visibility and height from `status` again.
    void UpdateRow(int row, LayerStatus* status);
    wxGrid* GetGrid() const { return m_grid; }

    // What OK does before the dialog ends: the grid's values go to the document.
    void Commit();
    // A left click on a Visible cell turns that layer on or off.
    void ToggleVisible(int row, int column);

    // A number as this dialog accepts it: finite, |v| <= 1e9.
    static bool ParseNumber(const wxString& text, double& value);

private:
    void InitControls();
    void OnBackgroundColour(wxCommandEvent& event);
    void OnAxisColour(wxCommandEvent& event);
    void OnHeightAllLayers(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnReadLayers(wxCommandEvent& event);
    void OnWriteLayers(wxCommandEvent& event);
    void PickColour(const char* button);
    // A layer table file from the file dialog; false when none was chosen.
    bool ChooseTableFile(long style, wxString& path);
    void RaiseMainFrame();
    float LightField(const char* name) const;
    void SetLightField(const char* name, float v);
    bool RadioValue(const char* name) const;
    void SetRadioPair(const char* on, const char* off, bool value);
    I3DDocument* Document() const;

    bool m_loaded = false;
    I3DDocument* m_document = nullptr;
    wxWeakRef<wxEvtHandler> m_documentLife;
    wxGrid* m_grid = nullptr;
    C3DLayerTable* m_table = nullptr;  // owned by the grid
    int m_columns = 5;
    std::map<LayerKey, std::unique_ptr<LayerStatus>> m_copies;
    std::map<LayerKey, LayerStatus*> m_copyView;
    std::vector<LayerStatus*> m_rows;
    float m_depth = 0.0f;

    wxDECLARE_EVENT_TABLE();
};
