#include "shell/app/shelllauncher.h"

#include "kernel/base/qzservice.h"
#include "shell/app/appservices.h"

namespace {

// Without a launcher nothing starts.
struct QuietLauncher final : IShellLauncher {
  BOOL Open(const wchar_t*) override { return FALSE; }
  BOOL Run(const wchar_t*) override { return FALSE; }
};

struct SystemLauncher final : IShellLauncher {
  BOOL Open(const wchar_t* path) override { return App_ShellOpen(path); }
  BOOL Run(const wchar_t* commandLine) override { return App_RunProgram(commandLine, FALSE); }
};

QzService<IShellLauncher, QuietLauncher> g_launcher;
SystemLauncher g_system;

}  // namespace

IShellLauncher* ShellLauncher_Install(IShellLauncher* launcher) { return g_launcher.Install(launcher); }
IShellLauncher* ShellLauncher_System() { return &g_system; }
BOOL ShellLauncher_Open(const wchar_t* path) { return g_launcher->Open(path); }
BOOL ShellLauncher_Run(const wchar_t* commandLine) { return g_launcher->Run(commandLine); }
