// Start-up installs the system's shell as what opens files and runs programs
// for the user's commands, and takes it back at the end; without it nothing
// starts. A launcher a test installs answers in its place and hands the slot
// back to the one before it.
#include <gtest/gtest.h>

#include "shell/app/shelllauncher.h"
#include "shell/startup/programservices.h"
#include "shell/tests/recordinglauncher.h"

namespace {

IShellLauncher* Installed() {
  IShellLauncher* installed = ShellLauncher_Install(nullptr);
  ShellLauncher_Install(installed);
  return installed;
}

}  // namespace

TEST(ShellLauncherService, StartUpInstallsTheSystemsShellAndTestsPutTheirOwnInItsPlace) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(nullptr, Installed());
    EXPECT_FALSE(ShellLauncher_Open(L"C:\\nowhere\\take.wav")) << "without the program nothing starts";
    EXPECT_FALSE(ShellLauncher_Run(L"explorer.exe /n"));

    ProgramServices_InstallShellServices();
    EXPECT_EQ(ShellLauncher_System(), Installed());
    {
      RecordingLauncher launcher;
      EXPECT_EQ(&launcher, Installed());
      EXPECT_TRUE(ShellLauncher_Open(L"C:\\renders\\take.wav"));
      EXPECT_TRUE(ShellLauncher_Run(L"explorer.exe /n,\"C:\\renders\""));
      EXPECT_EQ(std::vector<std::wstring>{L"C:\\renders\\take.wav"}, launcher.opened);
      EXPECT_EQ(std::vector<std::wstring>{L"explorer.exe /n,\"C:\\renders\""}, launcher.started);
    }
    EXPECT_EQ(ShellLauncher_System(), Installed()) << "the system's shell is back";
    ProgramServices_UninstallShellServices();
    EXPECT_EQ(nullptr, Installed());
  }
}
