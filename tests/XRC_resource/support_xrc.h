#ifndef QVR_TEST_SUPPORT_XRC_H
#define QVR_TEST_SUPPORT_XRC_H

// Helpers of the dialog resource tests.

#include <wx/listctrl.h>
#include <wx/log.h>

#include <string>
#include <vector>

namespace xrctest {

// Records every warning and error while it is the active log target.
class ErrorLog : public wxLog
{
public:
    ErrorLog();
    ~ErrorLog() override;
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    const std::vector<std::string>& Errors() const { return m_errors; }
    bool Contains(const std::string& part) const;
    std::string Joined() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_prev;
    std::vector<std::string> m_errors;
};

// Stands in for the structure list controls of the loader and the dialogs
// (another library): remembers which subclass the resource asked for.
class StandInListCtrl : public wxListCtrl
{
public:
    explicit StandInListCtrl(const wxString& subclass) : m_subclass(subclass) {}
    const wxString& Subclass() const { return m_subclass; }

private:
    wxString m_subclass;
};

// Registers the resources once (with the stand-in list controls) and
// returns whether registration succeeded without a logged error.
bool EnsureResources(std::string* errors = nullptr);

} // namespace xrctest

#endif
