// The application under test: the real CWBrevnorApp, started by the harness's main.
#include "app/wbrevnorapp.h"

wxIMPLEMENT_APP_NO_MAIN(CWBrevnorApp);
