#pragma once
// File, colour and font choices go through one replaceable chooser, so that tests can
// answer them without a native modal dialog. Header-only: every wx library of
// the program can use it without linking the application.
#include <wx/colordlg.h>
#include <wx/colour.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/fontdlg.h>
#include <wx/string.h>

class wxWindow;

// What a file dialog is asked.
struct QvrFileRequest {
    wxWindow* parent = nullptr;
    wxString message;
    wxString defaultDir;
    wxString defaultFile;
    wxString wildcard;
    long style = wxFD_OPEN;  // wxFD_OPEN or wxFD_SAVE, with the wxFD_* modifiers
    int filterIndex = 0;     // filter selected when the dialog opens
    wxString name = wxFileDialogNameStr;
};

// What the user chose: the full path and the index of the filter in use.
struct QvrFileAnswer {
    wxString path;
    int filterIndex = 0;
};

class CUiChooser {
public:
    virtual ~CUiChooser() = default;
    // False when the user cancelled; `answer` is then left unspecified.
    virtual bool ChooseFile(const QvrFileRequest& request, QvrFileAnswer& answer) = 0;
    // False when the user cancelled; `chosen` is then unchanged.
    virtual bool ChooseColour(wxWindow* parent, const wxColour& initial, wxColour& chosen,
                              const wxString& title) = 0;
    // False when the user cancelled; `chosen` is then unchanged. A chooser that offers
    // no fonts answers cancelled.
    virtual bool ChooseFont(wxWindow* parent, const wxFont& initial, wxFont& chosen)
    {
        (void)parent, (void)initial, (void)chosen;
        return false;
    }
};

// The real dialogs.
class CUiDialogChooser : public CUiChooser {
public:
    bool ChooseFile(const QvrFileRequest& rq, QvrFileAnswer& answer) override
    {
        wxFileDialog dlg(rq.parent, rq.message, rq.defaultDir, rq.defaultFile, rq.wildcard,
                         rq.style, wxDefaultPosition, wxDefaultSize, rq.name);
        dlg.SetFilterIndex(rq.filterIndex);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        answer.path = dlg.GetPath();
        answer.filterIndex = dlg.GetFilterIndex();
        return true;
    }

    bool ChooseColour(wxWindow* parent, const wxColour& initial, wxColour& chosen,
                      const wxString& title) override
    {
        wxColourData data;
        data.SetChooseFull(true);
        if (initial.IsOk())
            data.SetColour(initial);
        wxColourDialog dlg(parent, &data);
        if (!title.empty())
            dlg.SetTitle(title);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        chosen = dlg.GetColourData().GetColour();
        return true;
    }

    bool ChooseFont(wxWindow* parent, const wxFont& initial, wxFont& chosen) override
    {
        wxFontData data;
        if (initial.IsOk())
            data.SetInitialFont(initial);
        wxFontDialog dlg(parent, data);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        chosen = dlg.GetFontData().GetChosenFont();
        return true;
    }
};

namespace qvr_detail {
inline CUiChooser*& ChooserSlot()
{
    static CUiChooser* slot = nullptr;
    return slot;
}
}  // namespace qvr_detail

// The chooser in use: the real dialogs unless a test installed its own.
inline CUiChooser& QvrGetUiChooser()
{
    static CUiDialogChooser dialogs;
    CUiChooser* c = qvr_detail::ChooserSlot();
    return c ? *c : dialogs;
}

// Installs `chooser` (not owned; null restores the real dialogs) and returns
// the one installed before.
inline CUiChooser* QvrSetUiChooser(CUiChooser* chooser)
{
    CUiChooser* old = qvr_detail::ChooserSlot();
    qvr_detail::ChooserSlot() = chooser;
    return old;
}
