// What starts files and programs for the user's commands (Open and Open
// Folder in a finished render's dialog, Tools > Preview in Player, the media
// pool's Explore Folder): the system's shell, installed at start-up
// (shell/startup/programservices.cpp); tests install their own the same way.
// Without one nothing starts and each call answers FALSE.
#pragma once

#include <windows.h>

struct IShellLauncher {
  // Opens the file or folder with its default verb: TRUE when started.
  virtual BOOL Open(const wchar_t* path) = 0;
  // Starts the command line without waiting for it: TRUE when started.
  virtual BOOL Run(const wchar_t* commandLine) = 0;
  // Opens the folder in the shell's file browser (the "explore" verb): TRUE when started.
  virtual BOOL Explore(const wchar_t* folder) = 0;

 protected:
  ~IShellLauncher() = default;
};

// Installs the launcher (null takes it back); returns the one it replaces.
IShellLauncher* ShellLauncher_Install(IShellLauncher* launcher);

BOOL ShellLauncher_Open(const wchar_t* path);
BOOL ShellLauncher_Run(const wchar_t* commandLine);
BOOL ShellLauncher_Explore(const wchar_t* folder);
