#include "XRC_resource/dialogresources.h"
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/xrc/xmlres.h>

TEST(Smoke, Init)
{
    EXPECT_TRUE(QvrInitDialogResources());
    wxDialog* d = new wxDialog;
    EXPECT_TRUE(QvrLoadDialog(d, nullptr, "dlg_about_comp"));
    d->Destroy();
}
