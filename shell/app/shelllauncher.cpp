#include "shell/app/shelllauncher.h"

#include "shell/app/appservices.h"

namespace {

struct SystemLauncher final : IShellLauncher {
  BOOL Open(const wchar_t* path) override { return App_ShellOpen(path); }
  BOOL Run(const wchar_t* commandLine) override { return App_RunProgram(commandLine, FALSE); }
  BOOL Explore(const wchar_t* folder) override { return App_ShellExplore(folder); }
};

SystemLauncher g_system;

}  // namespace

IShellLauncher* ShellLauncher_System() { return &g_system; }
