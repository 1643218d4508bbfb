// Settings > Preferences: the frame's one Preferences sheet.
#include "app/mainframe_preferences.h"

#include <memory>

#include "app/commandids.h"
#include "app/mainframe.h"
#include "dialogs/preferencessheet.h"

namespace {

// The frame's preferences as the sheet edits them, and the sheet's current choices as
// the frame asks for them while the sheet exists. Owned by the sheet.
class FramePreferences : public IPreferencesHost, public CLivePreferences {
public:
    explicit FramePreferences(CWMainFrame* frame) : m_frame(frame) {}
    ~FramePreferences() override
    {
        // The frame may be going itself (its children go after it).
        if (GetMainFrame() == m_frame)
            m_frame->SetLivePreferences(nullptr);
    }
    void Attach(CPreferencesSheet* sheet)
    {
        m_sheet = sheet;
        m_frame->SetLivePreferences(this);
    }

    CPreferenceValues GetPreferences() const override
    {
        CPreferenceValues v;
        v.background = m_frame->GetBgColour();
        v.axisColour = m_frame->GetAxisColour();
        v.rulerColour = m_frame->GetRulerColour();
        v.textFont = m_frame->m_textFont;
        v.axisFont = m_frame->m_axisFont;
        v.rulerFont = m_frame->m_rulerFont;
        v.drawAxis = m_frame->m_drawAxis;
        v.drawOrigin = m_frame->m_drawOrigin;
        v.progressive = m_frame->m_progressivePaint;
        v.drawGrid = m_frame->m_drawGrid;
        v.skipScan = m_frame->m_skipScan;
        v.gridSpacing = m_frame->m_gridSpacing;
        v.minFeature = m_frame->m_minFeatureSize;
        v.topStructureChoice = m_frame->m_topStructureChoice;
        return v;
    }
    void SetPreferences(const CPreferenceValues& v) override
    {
        m_frame->SetBgColour(v.background);
        m_frame->SetAxisColour(v.axisColour);
        m_frame->SetRulerColour(v.rulerColour);
        m_frame->m_textFont = v.textFont;
        m_frame->m_axisFont = v.axisFont;
        m_frame->m_rulerFont = v.rulerFont;
        m_frame->m_drawAxis = v.drawAxis;
        m_frame->m_drawOrigin = v.drawOrigin;
        m_frame->m_progressivePaint = v.progressive;
        m_frame->m_drawGrid = v.drawGrid;
        m_frame->m_skipScan = v.skipScan;
        m_frame->m_gridSpacing = v.gridSpacing;
        m_frame->m_minFeatureSize = v.minFeature;
    }
    void ApplyDisplaySettingsToViews() override { m_frame->ApplyDisplaySettingsToViews(); }

    int GetTopStructureChoice() const override { return m_sheet->GetLoadCondition(); }
    bool IsOnlyLoad() const override { return m_sheet->GetOnlyLoad(); }

private:
    CWMainFrame* m_frame;
    CPreferencesSheet* m_sheet = nullptr;  // the owner
};

}  // namespace

void BindPreferencesCommand(CWMainFrame* frame)
{
    frame->Bind(
        wxEVT_MENU,
        [frame](wxCommandEvent&) {
            // Created hidden on the first command and kept, as a child of the frame, until
            // the frame goes.
            static wxWeakRef<CPreferencesSheet> sheet;
            if (!sheet) {
                auto host = std::make_unique<FramePreferences>(frame);
                FramePreferences* h = host.get();
                auto* created = new CPreferencesSheet(frame, std::move(host));
                if (!created->IsLoaded()) {
                    created->Destroy();
                    return;
                }
                h->Attach(created);
                sheet = created;
            }
            // Colours, fonts and the top-structure choice are the frame's at every
            // showing; the boxes, the spacing and the minimum feature keep the sheet's.
            sheet->SetLoadCondition(frame->m_topStructureChoice);
            sheet->SetBgColorButton(frame->GetBgColour());
            sheet->SetAxisColorButton(frame->GetAxisColour());
            sheet->SetRulerColorButton(frame->GetRulerColour());
            sheet->SetTextFontButton(frame->m_textFont);
            sheet->SetAxisFontButton(frame->m_axisFont);
            sheet->SetRulerFontButton(frame->m_rulerFont);
            sheet->Show();
            sheet->Raise();
        },
        ID_PREFERENCES);
}
