/*
 * Helpers for the dialog resource tests. ErrorLog makes itself the active log target, records
 * warnings and errors, and gives the previous target back when it is destroyed. EnsureResources
 * registers the dialog resources once per process, together with a subclass factory for the
 * structure lists, and replays the cached result and logged text on later calls.
 */
#include "support_xrc.h"

#include "XRC_resource/dialogresources.h"

#include <wx/xrc/xmlres.h>

namespace xrctest {

ErrorLog::ErrorLog() : m_prev(wxLog::SetActiveTarget(this)) {}

ErrorLog::~ErrorLog() { wxLog::SetActiveTarget(m_prev); }

void ErrorLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    // wxLOG_Warning and the more severe levels are kept. Lower levels are dropped, and nothing is
    // passed on to the previous target.
    if (level <= wxLOG_Warning)
        m_errors.push_back(msg.utf8_string());
}

bool ErrorLog::Contains(const std::string& part) const
{
    for (const auto& e : m_errors)
        if (e.find(part) != std::string::npos)
            return true;
    return false;
}

std::string ErrorLog::Joined() const
{
    std::string all;
    for (const auto& e : m_errors)
        all += e + "\n";
    return all;
}

namespace {

class StandInFactory : public wxXmlSubclassFactory
{
public:
    wxObject* Create(const wxString& className) override
    {
        if (className == "myListCtrl2" || className == "myListCtrl3")
            return new StandInListCtrl(className);
        return nullptr;
    }
};

} // namespace

bool EnsureResources(std::string* errors)
{
    static bool done = false;
    static bool ok = false;
    static std::string seen;
    if (!done) {
        done = true;
        // The factory is added before registration, so the resources can create the myListCtrl2
        // and myListCtrl3 subclasses.
        wxXmlResource::AddSubclassFactory(new StandInFactory);
        ErrorLog log;
        ok = QvrInitDialogResources() && log.Errors().empty();
        seen = log.Joined();
    }
    if (errors)
        *errors = seen;
    return ok;
}

} // namespace xrctest
