#pragma once
// The configuration store: a wxFileConfig standing in for the registry of
// vendor "Korvanex", application "QVREdit". The per-user file is read and
// written; the machine-wide file is read as a fallback. By default the files
// are the toolkit's (~/.QVREdit and /etc/QVREdit.conf).
#include <wx/string.h>

#include "database/dbutils.h"  // kQvrAppName, kQvrVendorName

class wxConfigBase;

// A new store; the caller owns it.
wxConfigBase* QvrCreateConfigStore();

// Replaces the two file paths used by QvrCreateConfigStore (empty: the
// toolkit's default for that file). For tests and packaging.
void QvrSetConfigFiles(const wxString& localFile, const wxString& globalFile);
