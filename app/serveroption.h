#pragma once
// The "-svr [port]" command-line option.
#include <vector>

#include <wx/string.h>

constexpr int kQvrDefaultServerPort = 3001;

// Scans the arguments (without the program name) in order. At "-svr" the next
// argument, when there is one, is the port (an optional sign and the leading
// decimal digits) and is skipped; without a next argument the port is 3001.
// Returns the port of the last "-svr" when it lies in 1..65535, else 0 (no
// server); 0 also when no "-svr" is given.
int QvrParseServerPort(const std::vector<wxString>& args);
