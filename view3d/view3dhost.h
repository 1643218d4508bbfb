#pragma once
// What the 3D view asks of its document and of the main frame. The application's
// document and an adapter over the main frame implement these; the 3D view never sees
// the application's classes. User-interface thread only.
#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/string.h>

#include "database/layerstatus.h"

class CGDSStructure;
class wxEvtHandler;
class wxWindow;

// The 3D popup's commands. 250-253 are the main frame's mouse-mode commands, which the
// popup's "Navigations" items send on to it.
enum C3DCommandId {
    ID_3D_MODE_ROTATE = 250,
    ID_3D_MODE_ZOOM_IN = 251,
    ID_3D_MODE_ZOOM_OUT = 252,
    ID_3D_MODE_PAN = 253,
    ID_3D_OPTIONS = 274,
    ID_3D_REFRESH = 275,
    ID_3D_NAVIGATIONS = 276,
    ID_3D_ZOOMINGS = 281,
    ID_3D_ZOOM_IN = 282,
    ID_3D_ZOOM_OUT = 283,
    ID_3D_FIT = 284,
    ID_3D_RESET = 285,
};

// The view page of the 3D settings: what the 3D canvas shows and how.
struct C3DViewOptions {
    bool topBottomWire = true;      // top and bottom faces as outlines
    bool sideWire = false;          // side walls as vertical edges
    bool rotateAboutOrigin = false; // pivot (0, 0, 0) instead of the layout's centre
    float light[3] = {0.0f, 1.0f, 0.0f};  // direction of the light (x, y, z)
    wxColour background{0, 0, 0};
    wxColour axis{255, 255, 255};
    bool showAxis = true;
};

class I3DDocument {
public:
    virtual ~I3DDocument() = default;

    // The active top structure and its extent (xmin, ymin, xmax, ymax; user units); null
    // when there is none.
    virtual CGDSStructure* Get3DTopStructure() = 0;
    virtual const double* Get3DExtent() = 0;
    // Every layer style of the document, and the one of a pair (null when it has none).
    virtual std::vector<LayerStatus*> Get3DStyles() = 0;
    virtual LayerStatus* Get3DStyle(std::int32_t layer, std::int32_t datatype) = 0;
    // A pair the scene met without a style gets one now (with the given height).
    virtual void Create3DStyle(std::int32_t layer, std::int32_t datatype, float height) = 0;
    // The layer map the 3D settings dialog edits copies of.
    virtual const LayerMap& Get3DLayerMap() = 0;
    // Takes the dialog's copies into the document's styles: drawings that read the styles
    // are stopped first and the 2D views are drawn again.
    virtual void Apply3DLayers(const LayerMap& layers) = 0;
    // Whether the document's first view has a layout canvas, and that canvas's array
    // display mode (0 without one).
    virtual bool Has2DCanvas() = 0;
    virtual int Get2DArrayMode() = 0;
    // Counts changes of the layout: a scene built from an older count is out of date.
    virtual std::uint64_t GetChangeCount() const = 0;
    // An object that lives exactly as long as the document (for wxWeakRef).
    virtual wxEvtHandler* Get3DLife() = 0;
    // The document's 3D window closed: the document no longer has one.
    virtual void On3DFrameGone() = 0;
    // Reruns the 3D settings dialog on the document's 3D window ("Options").
    virtual void Edit3DSettings() = 0;
};

class I3DFrameHost {
public:
    virtual ~I3DFrameHost() = default;

    // The main frame: parent of the 3D windows and dialogs (null without one).
    virtual wxWindow* GetWindow() = 0;
    virtual bool IsZoomInMode() const = 0;
    virtual bool IsZoomOutMode() const = 0;
    virtual bool IsPanMode() const = 0;
    virtual bool IsBrowseMode() const = 0;
    virtual wxCursor GetModeCursor() const = 0;
    // The Depth control: the deepest level shown; 0 or less shows every level.
    virtual int GetHierarchyDepth() const = 0;
    // The height new layers get.
    virtual float Get3DHeightStep() const = 0;
    // The 3D defaults of the view page.
    virtual C3DViewOptions Get3DDefaults() const = 0;
    virtual void SetStatusText(const wxString& text, int field) = 0;
};

// The frame host in use; null when none is registered (the 3D view then uses defaults).
I3DFrameHost* Get3DFrameHost();
// Registers a host (null unregisters); returns the previous one.
I3DFrameHost* Set3DFrameHost(I3DFrameHost* host);
