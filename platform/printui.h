#pragma once
// The native print dialogs and the printer run go through one replaceable interface, as
// file choices do (platform/uichooser.h), so that tests can print without a print system
// and without a modal dialog. Header-only.
#include <wx/cmndata.h>
#include <wx/print.h>
#include <wx/printdlg.h>

class wxWindow;

class CPrintUi {
public:
    virtual ~CPrintUi() = default;
    // Runs the printer on the printout, with its dialog when `prompt`; the printer's answer.
    virtual bool Print(wxPrinter& printer, wxWindow* parent, wxPrintout* printout, bool prompt) = 0;
    // The print dialog, modal; `data` takes back its settings whatever closed it.
    virtual void PrinterSetup(wxWindow* parent, wxPrintDialogData& data) = 0;
    // The page-setup dialog, modal; `data` takes back its settings whatever closed it.
    virtual void PageSetup(wxWindow* parent, wxPageSetupDialogData& data) = 0;
};

// The toolkit's dialogs and printer.
class CPrintUiNative : public CPrintUi {
public:
    bool Print(wxPrinter& printer, wxWindow* parent, wxPrintout* printout, bool prompt) override
    {
        return printer.Print(parent, printout, prompt);
    }
    void PrinterSetup(wxWindow* parent, wxPrintDialogData& data) override
    {
        wxPrintDialog dlg(parent, &data);
        dlg.ShowModal();
        data = dlg.GetPrintDialogData();
    }
    void PageSetup(wxWindow* parent, wxPageSetupDialogData& data) override
    {
        wxPageSetupDialog dlg(parent, &data);
        dlg.ShowModal();
        data = dlg.GetPageSetupDialogData();
    }
};

namespace qvr_detail {
inline CPrintUi*& PrintUiSlot()
{
    static CPrintUi* slot = nullptr;
    return slot;
}
}  // namespace qvr_detail

// The print interface in use: the native one unless a test installed its own.
inline CPrintUi& QvrGetPrintUi()
{
    static CPrintUiNative native;
    CPrintUi* ui = qvr_detail::PrintUiSlot();
    return ui ? *ui : native;
}

// Installs `ui` (not owned; null restores the native one) and returns the one before.
inline CPrintUi* QvrSetPrintUi(CPrintUi* ui)
{
    CPrintUi* old = qvr_detail::PrintUiSlot();
    qvr_detail::PrintUiSlot() = ui;
    return old;
}
