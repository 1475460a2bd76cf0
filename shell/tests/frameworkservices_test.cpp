// Start-up's framework group: the skin look, the dialog skins and the alpha draw manager are
// there while it is installed and gone after; the video group's filter of the plug-in table likewise.
#include <gtest/gtest.h>

#include "effectsui/plugintree/pluginlistsservice.h"
#include "plumeengine/videopluginhost.h"

#include "shell/startup/programservices.h"
#include "skins/wskyndialogskin.h"
#include "skins/wskynlook.h"
#include "ui/images/alphadrawmanager.h"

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

TEST(FrameworkServices, TheVideoGroupInstallsThePlugInTableFilterAndTakesItBack) {
  ProgramServices_InstallVideoServices();
  IVideoFilterTableFilter* installed = VideoPlugInHost_InstallTableFilter(nullptr);
  EXPECT_EQ(VideoDxList_TableFilter(), installed);
  VideoPlugInHost_InstallTableFilter(installed);
  ProgramServices_UninstallVideoServices();
  EXPECT_EQ(nullptr, VideoPlugInHost_InstallTableFilter(nullptr));
}
