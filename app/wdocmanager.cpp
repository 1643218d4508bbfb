/*
 * Builds an open-file filter from the visible document templates, asks the replaceable file
 * chooser for a path and returns the template that will read the file. The chosen filter decides
 * the template when the file matches it; otherwise the template is looked up from the path.
 * Cancelling, or choosing a file that does not exist, returns null with an empty path; an unknown
 * format returns null after a message.
 */
#include "app/wdocmanager.h"

#include <vector>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "platform/uichooser.h"

wxDocTemplate* CWDocManager::SelectDocumentPath(wxDocTemplate** templates, int noTemplates,
                                                wxString& path, long, bool)
{
    // One filter per visible template, in registration order; the chosen filter
    // index maps back to its template.
    wxString filters;
    // byFilter[k] is the template of the k-th filter; because hidden templates are skipped, filter
    // indices and template indices differ once any template is hidden.
    std::vector<wxDocTemplate*> byFilter;
    for (int i = 0; i < noTemplates; ++i) {
        if (!templates[i]->IsVisible())
            continue;
        if (!filters.empty())
            filters << '|';
        // Each entry reads "description (pattern) |pattern", and entries are joined by '|', as a
        // file-dialog wildcard expects.
        filters << templates[i]->GetDescription() << " (" << templates[i]->GetFileFilter() << ") |"
                << templates[i]->GetFileFilter();
        byFilter.push_back(templates[i]);
    }

    QvrFileRequest request;
    request.parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    request.message = _("Open File");
    request.defaultDir = GetLastDirectory();
    request.wildcard = filters;
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    QvrFileAnswer answer;
    // Cleared before asking, so a cancelled or failed choice gives the caller an empty path.
    path.clear();
    if (!QvrGetUiChooser().ChooseFile(request, answer) || answer.path.empty())
        return nullptr;

    if (!wxFileExists(answer.path)) {
        wxMessageBox(_("Sorry, could not open this file."), _("File error"),
                     wxOK | wxICON_EXCLAMATION | wxCENTRE);
        return nullptr;
    }
    SetLastDirectory(wxPathOnly(answer.path));
    path = answer.path;

    wxDocTemplate* chosen = nullptr;
    // A negative or out-of-range index, or a file that the filter's template does not match, falls
    // through to FindTemplateForPath.
    if (answer.filterIndex >= 0 && static_cast<size_t>(answer.filterIndex) < byFilter.size()) {
        chosen = byFilter[answer.filterIndex];
        if (!chosen->FileMatchesTemplate(path))
            chosen = nullptr;
    }
    if (!chosen)
        chosen = FindTemplateForPath(path);
    if (!chosen)
        wxMessageBox(_("Sorry, the format for this file is unknown."), _("Open File"),
                     wxOK | wxICON_EXCLAMATION | wxCENTRE);
    return chosen;
}
