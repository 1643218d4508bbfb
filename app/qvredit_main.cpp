// Entry point of the qvredit executable: the application object lives in the app library.
#include "app/wbrevnorapp.h"

wxIMPLEMENT_APP(CWBrevnorApp);
