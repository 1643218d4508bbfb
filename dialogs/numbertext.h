#pragma once
// Numbers typed into the fields of the editing dialogs, and numbers shown in them so that
// a field the user leaves alone reads back as exactly the value it showed.
#include <wx/string.h>

// The whole text (spaces around it allowed) as a finite number, in the C locale or the
// user's; false for anything else (a word, an empty field, "inf", "nan").
bool ParseFieldDouble(const wxString& text, double& value);
// The whole text as a whole number in base 10 (no fraction); false otherwise.
bool ParseFieldInteger(const wxString& text, long long& value);
// The shortest "%g" text (6 to 17 significant digits) that reads back as v exactly.
wxString FormatFieldDouble(double v);
// "%g" in the C locale: six significant digits, for a value read at a glance.
wxString FormatFieldShort(double v);
// A whole number `db` of database units shown in user units (`unit` user units each):
// the shortest "%g" text (6 to 17 significant digits) that, divided by `unit` and
// rounded, reads back as `db`. Any other value is shown as FormatFieldDouble(db * unit).
wxString FormatFieldLength(double db, double unit);
