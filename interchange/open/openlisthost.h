// What the open list asks of the program: the owner of its boxes, opening a
// project file as the current project (with the save prompt), adding media to
// the project when no timeline takes them, and the settings key the recent
// files live under. The shell implements it (shell/files/openlisthostservice.cpp);
// start-up installs it.
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"

struct IOpenListHost {
  virtual HWND Frame() = 0;
  // The project file opened as the current project: its result, 1 when the
  // user kept the current one at the save prompt.
  virtual HRESULT OpenProject(const wchar_t* path) = 0;
  virtual HRESULT AddMediaToProject(const wchar_t* path) = 0;
  // The program's settings key, or null.
  virtual HQZMETRIC SettingsKey() = 0;

 protected:
  ~IOpenListHost() = default;
};

// Installs the implementation (null takes it back). Without one: no frame, no
// settings key, and nothing opens (E_NOTIMPL).
// Returns the one it replaces, so a test can put it back.
IOpenListHost* OpenList_InstallHost(IOpenListHost* host);
IOpenListHost& OpenList_Host();
