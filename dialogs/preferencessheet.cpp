/*
 * Runs the preferences dialog built from the "preferences_dlg" resource. InitControls fills its
 * boxes, buttons, spacing text and spin control from the host's preferences, or from fixed
 * defaults when there is no host. As the user edits, the event handlers copy each check box, the
 * spacing text and the spin value into the sheet's fields. Colour and font buttons skip those
 * fields and go through ChooseAndApply straight to the host. OK runs Apply, which checks the
 * spacing text, merges the held fields into a fresh copy of the host's preferences and writes it
 * back; Cancel and the close box run Revert.
 */
#include "dialogs/preferencessheet.h"

#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "platform/uichooser.h"

// The spin control is bound twice, to its spin event and to its text event, so a typed value is
// held as well as a spun one.
wxBEGIN_EVENT_TABLE(CPreferencesSheet, wxDialog)
    EVT_BUTTON(XRCID("bg_color_button"), CPreferencesSheet::OnBgColorButton)
    EVT_BUTTON(XRCID("text_font_button"), CPreferencesSheet::OnTextFontButton)
    EVT_BUTTON(XRCID("axis_color_button"), CPreferencesSheet::OnAxisColorButton)
    EVT_BUTTON(XRCID("ruler_color_button"), CPreferencesSheet::OnRulerColorButton)
    EVT_BUTTON(XRCID("axis_font_button"), CPreferencesSheet::OnAxisFontButton)
    EVT_BUTTON(XRCID("ruler_font_button"), CPreferencesSheet::OnRulerFontButton)
    EVT_BUTTON(wxID_OK, CPreferencesSheet::OnOK)
    EVT_BUTTON(wxID_CANCEL, CPreferencesSheet::OnCancel)
    EVT_CLOSE(CPreferencesSheet::OnClose)
    EVT_CHECKBOX(XRCID("checkbox_draw_axis"), CPreferencesSheet::OnDrawAxis)
    EVT_CHECKBOX(XRCID("checkbox_draw_origin"), CPreferencesSheet::OnDrawOrigin)
    EVT_CHECKBOX(XRCID("checkbox_use_progr_paint"), CPreferencesSheet::OnProgressivePaint)
    EVT_CHECKBOX(XRCID("checkbox_draw_grid"), CPreferencesSheet::OnDrawGrid)
    EVT_CHECKBOX(XRCID("checkbox_int_compress"), CPreferencesSheet::OnIntCompress)
    EVT_CHECKBOX(XRCID("checkbox_only_load"), CPreferencesSheet::OnOnlyLoad)
    EVT_TEXT(XRCID("text_ctrl_grid_spacing"), CPreferencesSheet::OnGridSpacingText)
    EVT_SPINCTRL(XRCID("spin_min_feature"), CPreferencesSheet::OnMinFeatureSpin)
    EVT_TEXT(XRCID("spin_min_feature"), CPreferencesSheet::OnMinFeature)
    EVT_CHECKBOX(XRCID("checkbox_skip_scan"), CPreferencesSheet::OnSkipScan)
wxEND_EVENT_TABLE()

namespace {

// Null when no child has that name or the child is not a T; every caller checks before use.
template <class T>
T* Control(const wxWindow* w, const char* name)
{
    return wxDynamicCast(w->FindWindow(XRCID(name)), T);
}

void Check(const wxWindow* w, const char* name, bool on)
{
    if (auto* box = Control<wxCheckBox>(w, name))
        box->SetValue(on);
}

// A spacing OK may write: a number that a float holds and that is greater than 0.
bool ReadSpacing(wxString text, float& out)
{
    // Only the C locale is read here, so "1,5" is refused although the validator lets a comma be
    // typed.
    double d = 0;
    text.Trim(true).Trim(false);
    if (!text.ToCDouble(&d) || !std::isfinite(d))
        return false;
    // A double can be finite yet too large for a float: 1e39 becomes infinity here and is refused,
    // as are 0 and negatives.
    const float f = float(d);
    if (!std::isfinite(f) || !(f > 0))
        return false;
    out = f;
    return true;
}

}  // namespace

CPreferencesSheet::CPreferencesSheet(wxWindow* parent, std::unique_ptr<IPreferencesHost> host)
    : m_host(std::move(host))
{
    // InitControls runs only when the resource loaded; otherwise the sheet has no controls to
    // fill.
    m_loaded = QvrLoadDialog(this, parent, "preferences_dlg");
    if (m_loaded)
        InitControls();
}

CPreferencesSheet::~CPreferencesSheet() = default;

void CPreferencesSheet::InitControls()
{
    // These loading and display fields start from fixed values; the display ones are replaced from
    // the host below when there is one.
    m_onlyLoad = false;
    m_flatten = false;
    m_intCompress = true;
    m_drawAxis = m_drawOrigin = m_skipScan = m_progressive = true;
    CPreferenceValues frame;
    if (m_host) {
        frame = m_host->GetPreferences();
    } else {
        // Without a host, these literals stand in for the frame's grid and minimum-feature
        // preferences.
        frame.drawGrid = false;
        frame.gridSpacing = 10.0f;
        frame.minFeature = 10;
    }
    m_drawGrid = frame.drawGrid;
    m_minFeature = frame.minFeature;

    Check(this, "checkbox_only_load", m_onlyLoad);
    Check(this, "checkbox_flat_mode", m_flatten);
    // The box keeps its checked state but loses its label and is disabled, so the user cannot
    // change it.
    if (auto* compress = Control<wxCheckBox>(this, "checkbox_int_compress")) {
        compress->SetValue(m_intCompress);
        compress->SetLabel("");
        compress->Disable();
    }
    if (m_host) {
        SetBgColorButton(frame.background);
        SetTextFontButton(frame.textFont);
        SetAxisColorButton(frame.axisColour);
        SetRulerColorButton(frame.rulerColour);
        SetAxisFontButton(frame.axisFont);
        SetRulerFontButton(frame.rulerFont);
        m_drawAxis = frame.drawAxis;
        m_drawOrigin = frame.drawOrigin;
        m_progressive = frame.progressive;
    }
    Check(this, "checkbox_draw_axis", m_drawAxis);
    Check(this, "checkbox_draw_origin", m_drawOrigin);
    Check(this, "checkbox_use_progr_paint", m_progressive);
    Check(this, "checkbox_draw_grid", m_drawGrid);
    if (auto* spacing = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing")) {
        // The filter only limits which characters can be typed; the value itself is checked by
        // ReadSpacing in Apply.
        wxTextValidator digits(wxFILTER_INCLUDE_CHAR_LIST);
        digits.SetCharIncludes("0123456789+-.,eE");
        spacing->SetValidator(digits);
        SetGridSpacing(frame.gridSpacing);
        // The spacing text is editable only while the grid is drawn; OnDrawGrid keeps this in step
        // later.
        spacing->Enable(m_drawGrid);
    }
    if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature")) {
        spin->SetRange(0, 200);
        // The value is read back so that m_minFeature matches whatever the control actually holds
        // after SetRange.
        spin->SetValue(m_minFeature);
        m_minFeature = spin->GetValue();
    }
    // The skip-scan box is set only when the resource has a loading page; otherwise m_skipScan
    // keeps its default.
    if (FindWindow(XRCID("loading_page"))) {
        if (m_host)
            m_skipScan = frame.skipScan;
        Check(this, "checkbox_skip_scan", m_skipScan);
    }
    for (const char* name : {"radiobox2", "text_ctrl_spec_structure1", "checkbox_flat_mode"})
        if (wxWindow* w = FindWindow(XRCID(name)))
            w->Disable();
    Check(this, "checkbox_only_load", m_onlyLoad);
    Check(this, "checkbox_int_compress", m_intCompress);
}

int CPreferencesSheet::GetLoadCondition(std::vector<std::string>* names) const
{
    // Only choice 3 appends the name, and only when a vector is given.
    if (m_loadCondition == 3 && names)
        names->push_back(m_structureName);
    return m_loadCondition;
}

void CPreferencesSheet::SetButtonColour(const char* name, const wxColour& c)
{
    if (auto* b = Control<wxButton>(this, name))
        b->SetBackgroundColour(c);
}

void CPreferencesSheet::SetButtonFont(const char* name, const wxFont& f)
{
    // An invalid font leaves the button's current font in place.
    if (auto* b = Control<wxButton>(this, name))
        if (f.IsOk())
            b->SetFont(f);
}

void CPreferencesSheet::SetGridSpacing(float spacing)
{
    m_spacing = spacing;
    // The "%f" text, e.g. "10.000000" for 10, is the same form Apply compares against to recognise
    // an untouched field.
    if (auto* t = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing"))
        t->SetValue(wxString::Format("%f", spacing));
}

template <class T, class Ask>
void CPreferencesSheet::ChooseAndApply(T CPreferenceValues::*field, const char* button,
                                       void (CPreferencesSheet::*showOn)(const char*, const T&), Ask ask)
{
    // The initial value comes from the host, not from the button. Without a host it is the
    // CPreferenceValues default.
    CPreferenceValues v;
    if (m_host)
        v = m_host->GetPreferences();
    T chosen = v.*field;
    // When ask returns false (the chooser was cancelled or, for fonts, gave an invalid font),
    // nothing changes.
    if (!ask(v.*field, chosen))
        return;
    (this->*showOn)(button, chosen);
    // Without a host the choice only shows on the button.
    if (!m_host)
        return;
    v.*field = chosen;
    // The whole preference set is written back with just this field changed, then pushed at once
    // rather than waiting for OK.
    m_host->SetPreferences(v);
    m_host->ApplyDisplaySettingsToViews();
}

void CPreferencesSheet::ChooseColour(int which)
{
    static const char* const kButtons[3] = {"bg_color_button", "axis_color_button", "ruler_color_button"};
    static wxColour CPreferenceValues::*const kFields[3] = {&CPreferenceValues::background,
                                                            &CPreferenceValues::axisColour,
                                                            &CPreferenceValues::rulerColour};
    // `which` indexes both tables directly, so it must be 0, 1 or 2.
    ChooseAndApply(kFields[which], kButtons[which], &CPreferencesSheet::SetButtonColour,
                   [this](const wxColour& initial, wxColour& chosen) {
                       return QvrGetUiChooser().ChooseColour(this, initial, chosen, wxString());
                   });
}

void CPreferencesSheet::ChooseFont(int which)
{
    static const char* const kButtons[3] = {"text_font_button", "axis_font_button", "ruler_font_button"};
    static wxFont CPreferenceValues::*const kFields[3] = {&CPreferenceValues::textFont, &CPreferenceValues::axisFont,
                                                          &CPreferenceValues::rulerFont};
    ChooseAndApply(kFields[which], kButtons[which], &CPreferencesSheet::SetButtonFont,
                   [this](const wxFont& initial, wxFont& chosen) {
                       return QvrGetUiChooser().ChooseFont(this, initial, chosen) && chosen.IsOk();
                   });
}

bool CPreferencesSheet::Apply()
{
    if (m_host) {
        CPreferenceValues v = m_host->GetPreferences();
        // The spacing as typed, checked before anything is written.
        float spacing = v.gridSpacing;
        // If the text is still exactly the "%f" form of the frame's spacing, it is kept without
        // parsing. Otherwise the text must pass ReadSpacing, and the box appears before anything
        // is written.
        if (auto* t = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing")) {
            const wxString text = t->GetValue();
            if (text != wxString::Format("%f", v.gridSpacing) && !ReadSpacing(text, spacing)) {
                wxMessageBox("The grid spacing must be a number greater than 0.", "Message",
                             wxOK | wxICON_INFORMATION, this);
                return false;
            }
        } else {
            // Without the text control, the spacing last held by the sheet is used.
            spacing = m_spacing;
        }
        m_spacing = spacing;
        bool changed = false;
        // Skip scanning is copied unconditionally and does not set `changed`.
        v.skipScan = m_skipScan;  // not a display setting: no push for it
        auto* bg = Control<wxButton>(this, "bg_color_button");
        // The background is taken from the button's colour, or white when the button is missing.
        // It is compared like the other fields.
        const wxColour background = bg ? bg->GetBackgroundColour() : *wxWHITE;
        if (background != v.background) {
            v.background = background;
            changed = true;
        }
        // Each held value replaces the frame's copy only when it differs; any difference sets
        // `changed`.
        auto take = [&changed](auto& frameValue, auto sheetValue) {
            if (frameValue != sheetValue) {
                frameValue = sheetValue;
                changed = true;
            }
        };
        take(v.drawAxis, m_drawAxis);
        take(v.drawOrigin, m_drawOrigin);
        take(v.progressive, m_progressive);
        take(v.drawGrid, m_drawGrid);
        take(v.gridSpacing, spacing);
        take(v.minFeature, m_minFeature);
        // The preferences are always written back. Only a change triggers the push to the
        // canvases.
        m_host->SetPreferences(v);
        if (changed)
            m_host->ApplyDisplaySettingsToViews();
    }
    // The sheet hides on success with or without a host. On a refused spacing it has already
    // returned false and stays shown.
    Hide();
    return true;
}

void CPreferencesSheet::Revert()
{
    // The check-box fields (axis, origin, progressive, grid, only load) are not reset here, so the
    // next OK still writes their edited values.
    m_intCompress = true;
    Hide();
    if (!m_host)
        return;
    const CPreferenceValues v = m_host->GetPreferences();
    SetBgColorButton(v.background);
    SetAxisColorButton(v.axisColour);
    SetRulerColorButton(v.rulerColour);
    SetTextFontButton(v.textFont);
    SetAxisFontButton(v.axisFont);
    SetRulerFontButton(v.rulerFont);
    // This also resets m_spacing, so the held spacing matches the frame again.
    SetGridSpacing(v.gridSpacing);
    m_minFeature = v.minFeature;
    if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature"))
        spin->SetValue(v.minFeature);
    m_skipScan = v.skipScan;
    Check(this, "checkbox_skip_scan", m_skipScan);
}

void CPreferencesSheet::OnOK(wxCommandEvent&)
{
    // Apply's result is not needed here: on refusal Apply has not hidden the sheet, so it stays
    // open.
    Apply();
}

void CPreferencesSheet::OnCancel(wxCommandEvent&)
{
    Revert();
}

void CPreferencesSheet::OnClose(wxCloseEvent&)
{
    // The close box acts as Cancel; the sheet stays for the next showing.
    Revert();
}

void CPreferencesSheet::OnDrawGrid(wxCommandEvent& event)
{
    m_drawGrid = event.IsChecked();
    // The spacing field follows the grid box: disabled text is still read by Apply, whose check it
    // must pass.
    if (auto* t = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing"))
        t->Enable(m_drawGrid);
}

void CPreferencesSheet::OnGridSpacingText(wxCommandEvent& event)
{
    double d = 0;
    wxString text = event.GetString();
    text.Trim(true).Trim(false);
    // The value is taken unchecked, even 0 or negative. When the text control exists, Apply parses
    // the text again and overwrites m_spacing.
    if (text.ToCDouble(&d))
        m_spacing = float(d);
}

void CPreferencesSheet::ReadMinFeature()
{
    // One reader serves both the spin and the text events.
    if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature"))
        m_minFeature = spin->GetValue();
}
