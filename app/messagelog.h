#pragma once
// The program's message log, made by the application for the toolkit: what the
// program logs is shown in a message box once the event loop is idle, all of it in
// one box, in the order logged, captioned and marked after the gravest of them; a
// list longer than a box shows well (a layout that places hundreds of structures it
// does not hold) goes into a scrolling text instead.
#include <wx/log.h>

class CMessageLog : public wxLogGui {
private:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override;
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt& severities,
                                   const wxArrayLong& times, const wxString& title, int style) override;
};
