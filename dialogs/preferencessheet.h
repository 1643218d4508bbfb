#pragma once
// The modeless "Preferences" sheet of the main frame: display preferences (colours,
// fonts, axis, origin, grid, progressive painting, minimum feature resolution) and
// loading preferences (skip scanning, only load). The frame makes one at the first
// Preferences command and keeps it, hidden between showings, for as long as it lives.
//
// Colour and font choices apply at once. The other display settings are held in the
// sheet and written into the frame by OK, which has the frame push its display
// settings to every canvas only when one of them changed; skip scanning is written by
// OK without a push. While the sheet exists the frame asks it for "Only load (no view)"
// (so the box acts at once) and for the top-structure choice. A grid spacing that OK
// would write must be a number greater than 0 that a float holds; otherwise OK says so
// and the sheet stays open.
#include <memory>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/font.h>

class wxSpinEvent;

// The frame's preferences the sheet reads and writes.
struct CPreferenceValues {
    wxColour background, axisColour, rulerColour;
    wxFont textFont, axisFont, rulerFont;
    bool drawAxis = true;
    bool drawOrigin = true;
    bool progressive = true;
    bool drawGrid = false;
    bool skipScan = true;
    float gridSpacing = 10.0f;
    int minFeature = 10;
    int topStructureChoice = 1;
};

// The main frame as the sheet sees it.
class IPreferencesHost {
public:
    virtual ~IPreferencesHost() = default;
    virtual CPreferenceValues GetPreferences() const = 0;
    virtual void SetPreferences(const CPreferenceValues& values) = 0;
    // Pushes the display settings to every open canvas, which redraws.
    virtual void ApplyDisplaySettingsToViews() = 0;
};

class CPreferencesSheet : public wxDialog {
public:
    // The host belongs to the sheet (null: the sheet edits its own defaults only).
    CPreferencesSheet(wxWindow* parent, std::unique_ptr<IPreferencesHost> host);
    ~CPreferencesSheet() override;
    // False when the resource could not be loaded (the sheet must not be shown).
    bool IsLoaded() const { return m_loaded; }

    // What the frame asks while the sheet exists.
    bool GetOnlyLoad() const { return m_onlyLoad; }
    // The relayed top-structure choice; for choice 3 the sheet's structure name (empty,
    // nothing sets it) is appended to `names` first.
    int GetLoadCondition(std::vector<std::string>* names = nullptr) const;
    void SetLoadCondition(int condition) { m_loadCondition = condition; }

    // What the frame pushes at every opening.
    void SetBgColorButton(const wxColour& c) { SetButtonColour("bg_color_button", c); }
    void SetAxisColorButton(const wxColour& c) { SetButtonColour("axis_color_button", c); }
    void SetRulerColorButton(const wxColour& c) { SetButtonColour("ruler_color_button", c); }
    void SetTextFontButton(const wxFont& f) { SetButtonFont("text_font_button", f); }
    void SetAxisFontButton(const wxFont& f) { SetButtonFont("axis_font_button", f); }
    void SetRulerFontButton(const wxFont& f) { SetButtonFont("ruler_font_button", f); }
    // The spacing text ("%f") and the sheet's spacing.
    void SetGridSpacing(float spacing);

    // OK: the changed settings into the frame, a push when a display setting changed,
    // then hidden. False, with a box, when the grid spacing is refused (the sheet stays).
    bool Apply();
    // Cancel (and the close box): hidden; colours, fonts, spacing, minimum feature and
    // skip scanning shown from the frame again; the check boxes keep their edited state.
    void Revert();

    // The sheet's held values (tests).
    bool GetSkipScan() const { return m_skipScan; }
    float GetSpacing() const { return m_spacing; }

private:
    void InitControls();
    void SetButtonColour(const char* name, const wxColour& c);
    void SetButtonFont(const char* name, const wxFont& f);
    // Colour and font choices: 0 background or text, 1 axis, 2 ruler. The choice shows on
    // its button and goes to the frame, which pushes it to every canvas.
    void ChooseColour(int which);
    void ChooseFont(int which);
    template <class T, class Ask>
    void ChooseAndApply(T CPreferenceValues::*field, const char* button,
                        void (CPreferencesSheet::*showOn)(const char*, const T&), Ask ask);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnBgColorButton(wxCommandEvent&) { ChooseColour(0); }
    void OnAxisColorButton(wxCommandEvent&) { ChooseColour(1); }
    void OnRulerColorButton(wxCommandEvent&) { ChooseColour(2); }
    void OnTextFontButton(wxCommandEvent&) { ChooseFont(0); }
    void OnAxisFontButton(wxCommandEvent&) { ChooseFont(1); }
    void OnRulerFontButton(wxCommandEvent&) { ChooseFont(2); }
    void OnDrawAxis(wxCommandEvent& event) { m_drawAxis = event.IsChecked(); }
    void OnDrawOrigin(wxCommandEvent& event) { m_drawOrigin = event.IsChecked(); }
    void OnProgressivePaint(wxCommandEvent& event) { m_progressive = event.IsChecked(); }
    void OnDrawGrid(wxCommandEvent& event);
    void OnIntCompress(wxCommandEvent& event) { m_intCompress = event.IsChecked(); }
    void OnOnlyLoad(wxCommandEvent& event) { m_onlyLoad = event.IsChecked(); }
    void OnGridSpacingText(wxCommandEvent& event);
    // The spin control's value (its spin and its text).
    void ReadMinFeature();
    void OnMinFeature(wxCommandEvent&) { ReadMinFeature(); }
    void OnMinFeatureSpin(wxSpinEvent&) { ReadMinFeature(); }
    void OnSkipScan(wxCommandEvent& event) { m_skipScan = event.IsChecked(); }

    bool m_loaded = false;
    std::unique_ptr<IPreferencesHost> m_host;
    int m_loadCondition = 1;
    bool m_onlyLoad = false;
    bool m_flatten = false;      // shown in its disabled box; nothing reads it
    bool m_intCompress = true;   // shown in its disabled box; coordinates are always compressed
    bool m_drawAxis = true;
    bool m_drawOrigin = true;
    bool m_progressive = true;
    bool m_drawGrid = false;
    bool m_skipScan = true;
    float m_spacing = 10.0f;
    int m_minFeature = 10;
    std::string m_structureName;

    wxDECLARE_EVENT_TABLE();
};
