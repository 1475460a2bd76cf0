// Start-up's framework group: the skin look, the dialog skins and the alpha draw manager are
// there while it is installed and gone after.
#include <gtest/gtest.h>

#include "shell/startup/programservices.h"
#include "skins/wskyndialogskin.h"
#include "skins/wskynlook.h"
#include "ui/alphadrawmanager.h"

TEST(FrameworkServices, InstallPutsInTheSkinLookAndAlphaDrawManagerAndUninstallTakesThemBack) {
  for (int round = 0; round < 2; ++round) {
    ProgramServices_InstallFrameworkServices();
    EXPECT_EQ(static_cast<IQzSkinLook*>(WSkyn_SkinLook()), QzSkinLook_Get()) << "round " << round;
    EXPECT_NE(nullptr, AlphaDrawManager_Get()) << "round " << round;
    EXPECT_EQ(WSkyn_DialogSkinService(), QzDialogSkinService_Get()) << "round " << round;
    ProgramServices_UninstallFrameworkServices();
    EXPECT_EQ(nullptr, QzSkinLook_Get());
    EXPECT_EQ(nullptr, QzDialogSkinService_Get());
    EXPECT_EQ(nullptr, AlphaDrawManager_Get());
  }
}
