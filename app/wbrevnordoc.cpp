#include "app/wbrevnordoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWBrevnorDoc, wxDocument);
