/*
 * Creates the program's file-based configuration store, using the local and global file paths set
 * beforehand, or wxFileConfig's default locations while those paths are empty.
 */
#include "app/configstore.h"

#include <wx/fileconf.h>

namespace {
wxString& LocalOverride()
{
    static wxString path;
    return path;
}
wxString& GlobalOverride()
{
    static wxString path;
    return path;
}
}  // namespace

// Only stores created after this call use the new paths.
void QvrSetConfigFiles(const wxString& localFile, const wxString& globalFile)
{
    LocalOverride() = localFile;
    GlobalOverride() = globalFile;
}

wxConfigBase* QvrCreateConfigStore()
{
    return new wxFileConfig(kQvrAppName, kQvrVendorName, LocalOverride(), GlobalOverride(),
                            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}
