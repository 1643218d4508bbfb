/*
 * Builds the Support dialog and gives its two link buttons the program's fixed support address and
 * home page as labels. It fills a text field once with the configuration report from BuildReport.
 * The link buttons open a mail link or the home page through OpenUrlInBrowser. The other two copy
 * the field's current text to the clipboard or write it to a chosen file through CReplacingFile.
 * Each report line is a key, a colon and a value, with "unknown" wherever the system gives
 * nothing.
 */
#include "dialogs/wdlghelpsupport.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "XRC_resource/dialogresources.h"
#include "database/dbutils.h"
#include "database/replacefile.h"
#include "dialogs/dialogsupport.h"

namespace {

const char* const kSeparator = "=============================================\n";

wxString OrUnknown(const wxString& s)
{
    return s.empty() ? wxString("unknown") : s;
}

// The program file itself: the first command-line argument is often a bare name.
std::string ProgramPath()
{
    char buf[PATH_MAX];
    // readlink does not end its result with a terminator, so one byte is kept back and the
    // returned length builds the string. A failure (-1) or an empty result gives an empty path,
    // which the report shows as unknown.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

wxString ModificationTime(const std::string& path)
{
    struct stat st;
    std::tm tm;
    // No path, a file that cannot be stat'ed, or a time that localtime_r cannot convert all give
    // "unknown" rather than a partial date.
    if (path.empty() || stat(path.c_str(), &st) != 0 || !localtime_r(&st.st_mtime, &tm))
        return "unknown";
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CWDlgHelpSupport, wxDialog)
    EVT_BUTTON(XRCID("help_emailto"), CWDlgHelpSupport::OnEmailTo)
    EVT_BUTTON(XRCID("help_web_home"), CWDlgHelpSupport::OnWebHome)
    EVT_BUTTON(XRCID("help_support_cp2clpbrd"), CWDlgHelpSupport::OnCopyToClipboard)
    EVT_BUTTON(XRCID("help_support_cp2file"), CWDlgHelpSupport::OnSaveToFile)
wxEND_EVENT_TABLE()

CWDlgHelpSupport::CWDlgHelpSupport(wxWindow* parent)
{
    m_loaded = QvrLoadDialog(this, parent, "dlg_help_support");
    if (!m_loaded)
        return;
    const std::pair<const char*, const char*> buttons[] = {{"help_emailto", kQvrSupportAddress},
                                                           {"help_web_home", kQvrHomePage}};
    // Each button found gets its fixed text and a hand cursor. A button missing from the resource
    // is skipped.
    for (const auto& [name, label] : buttons)
        if (auto* b = wxDynamicCast(FindWindow(XRCID(name)), wxButton)) {
            b->SetLabel(wxString::Format("%s", label));
            b->SetCursor(wxCursor(wxCURSOR_HAND));
        }
    // The report is built once, when the dialog is created. Copy and save read the field's current
    // text and do not rebuild it.
    if (auto* text = wxDynamicCast(FindWindow(XRCID("help_config_info_text")), wxTextCtrl))
        text->ChangeValue(BuildReport());
}

wxString CWDlgHelpSupport::BuildReport()
{
    wxString r = kSeparator;
    r << "AppName:" << kQvrAppName << "\n";
    r << "Vendor:" << kQvrVendorName << "\n";
    const wxMemorySize free = wxGetFreeMemory();
    // wxGetFreeMemory returns -1 when the amount cannot be found, hence the sign test.
    r << "Freememory:" << (free >= 0 ? free.ToString() + " bytes" : wxString("unknown")) << "\n";
    r << "HostName:" << OrUnknown(wxGetHostName()) << "\n";
    wxString user = wxGetUserName();
    // When there is no full user name, the login id is used. If both are empty, the line reads
    // unknown.
    if (user.empty())
        user = wxGetUserId();
    r << "User:" << OrUnknown(user) << "\n";
    r << "OsDescr:" << OrUnknown(wxGetOsDescription()) << "\n";
    // Both numbers start at -1, so a platform that fills neither is reported as unknown. Only the
    // major number is tested.
    int major = -1, minor = -1;
    wxGetOsVersion(&major, &minor);
    r << "OsVersion:" << (major >= 0 ? wxString::Format("%d.%d", major, minor) : wxString("unknown")) << "\n";
    r << "FileInfo:\n";
    const std::string path = ProgramPath();
    r << "Path:" << OrUnknown(TextFromBytes(path.c_str())) << "\n";
    // The same fixed 3 and 0 as the About dialog's product line, printed here as 3.0.
    r << "Prog.version:" << 3 << "." << 0 << "\n";
    r << "Modif.time:" << ModificationTime(path) << "\n";
    r << kSeparator;
    const std::time_t now = std::time(nullptr);
    std::tm tm;
    char when[64] = "unknown\n";
    // The classic 24-character form, "Www Mmm dd hh:mm:ss yyyy", in English whatever the
    // locale.
    if (!localtime_r(&now, &tm) || !asctime_r(&tm, when))
        std::snprintf(when, sizeof when, "unknown\n");
    // asctime_r's text ends in its own newline, as does the fallback, so no "\n" follows here. Its
    // 26 bytes fit the 64-byte buffer.
    r << "Generated at:" << when;
    r << kSeparator;
    return r;
}

wxString CWDlgHelpSupport::GetReport() const
{
    auto* text = wxDynamicCast(FindWindow(XRCID("help_config_info_text")), wxTextCtrl);
    return text ? text->GetValue() : wxString();
}

bool CWDlgHelpSupport::OpenEmail()
{
    return OpenUrlInBrowser((std::string("mailto:") + kQvrSupportAddress).c_str());
}

bool CWDlgHelpSupport::OpenWebHome()
{
    return OpenUrlInBrowser(kQvrHomePage);
}

bool CWDlgHelpSupport::CopyToClipboard()
{
    auto* text = wxDynamicCast(FindWindow(XRCID("help_config_info_text")), wxTextCtrl);
    if (!text)
        return false;
    // The whole text is highlighted so the user sees what was taken. The clipboard gets the
    // field's value either way.
    text->SelectAll();
    wxClipboardLocker lock;
    // The locker opens the clipboard and closes it when it goes out of scope. A failed open tests
    // false, and the copy then reports failure without calling SetData. The clipboard takes
    // ownership of the data object.
    return !!lock && wxTheClipboard->SetData(new wxTextDataObject(text->GetValue()));
}

bool CWDlgHelpSupport::SaveToFile()
{
    auto* text = wxDynamicCast(FindWindow(XRCID("help_config_info_text")), wxTextCtrl);
    if (!text)
        return false;
    wxString path;
    // A cancelled chooser returns false with no message.
    if (!ChooseSaveFile(nullptr, "Save to a file", "applinfo.txt", "*.txt", path))
        return false;
    text->SelectAll();
    // The buffer may live in the string's own cache: the string must outlive it.
    const wxString value = text->GetValue();
    const wxScopedCharBuffer bytes = value.utf8_str();
    CReplacingFile out;
    // Only a full fwrite followed by a successful Commit counts as saved. A short write calls
    // Abandon and Commit is never called.
    bool saved = out.Open(path.fn_str());
    if (saved && std::fwrite(bytes.data(), 1, bytes.length(), out.Stream()) != bytes.length()) {
        // errno is kept across Abandon, so the message shows the write's error and not one raised
        // while abandoning.
        const int error = errno;
        out.Abandon();
        errno = error;
        saved = false;
    }
    if (saved)
        saved = out.Commit();
    // The user chose the file and must learn that it does not hold the report.
    if (!saved)
        wxLogMessage("Error:Could not save the report to '%s': %s\n", path, wxString(std::strerror(errno)));
    return saved;
}

void RunSupportDialog(wxWindow* parent)
{
    // The dialog lives on the stack and is destroyed when the function returns. A resource that
    // fails to load shows nothing.
    CWDlgHelpSupport dlg(parent);
    if (dlg.IsLoaded())
        dlg.ShowModal();
}
