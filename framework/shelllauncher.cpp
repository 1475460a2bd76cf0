#include "framework/shelllauncher.h"

#include "kernel/base/qzservice.h"

namespace {

// Without a launcher nothing starts.
struct QuietLauncher final : IShellLauncher {
  BOOL Open(const wchar_t*) override { return FALSE; }
  BOOL Run(const wchar_t*) override { return FALSE; }
  BOOL Explore(const wchar_t*) override { return FALSE; }
};

QzService<IShellLauncher, QuietLauncher> g_launcher;

}  // namespace

IShellLauncher* ShellLauncher_Install(IShellLauncher* launcher) { return g_launcher.Install(launcher); }
BOOL ShellLauncher_Open(const wchar_t* path) { return g_launcher->Open(path); }
BOOL ShellLauncher_Run(const wchar_t* commandLine) { return g_launcher->Run(commandLine); }
BOOL ShellLauncher_Explore(const wchar_t* folder) { return g_launcher->Explore(folder); }
