#pragma once
#include <wx/app.h>

// The application object: owns what lives as long as the program.
class CWBrevnorApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

wxDECLARE_APP(CWBrevnorApp);
