// The main frame's progress dialog for long operations.
#include <wx/msgdlg.h>

#include "app/mainframe.h"

void CWMainFrame::CreateProgressDialog(const wxString& title, const wxString& message,
                                       wxWindow* parent, int maximum, long style)
{
    DestroyProgressDialog();
    m_progressDlg = new wxProgressDialog(title, message, maximum > 0 ? maximum : 100,
                                         parent ? parent : this, style);
}

void CWMainFrame::ShowProgressDialog(bool show)
{
    if (m_progressDlg)
        m_progressDlg->Show(show);
}

bool CWMainFrame::UpdateProgress(int value)
{
    if (!m_progressDlg)
        return true;
    // The dialog asserts on values beyond its range.
    const int top = m_progressDlg->GetRange();
    return m_progressDlg->Update(value < 0 ? 0 : (value > top ? top : value));
}

bool CWMainFrame::AskResumeProgress()
{
    if (!m_progressDlg)
        return false;
    const int answer = wxMessageBox("Would you like to resume process?", "Pause", wxYES_NO, this);
    if (answer == wxYES) {
        m_progressDlg->Resume();
        return true;
    }
    DestroyProgressDialog();
    return false;
}

void CWMainFrame::DestroyProgressDialog()
{
    if (!m_progressDlg)
        return;
    wxProgressDialog* dlg = m_progressDlg.get();
    m_progressDlg = nullptr;
    // At once, not at idle time: an application-modal dialog keeps the other
    // windows disabled until it is gone.
    delete dlg;
}
