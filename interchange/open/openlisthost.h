// What the open list asks of the program: the owner of its boxes, opening a
// project file as the current project (with the save prompt), adding media to
// the project when no timeline takes them, and the settings key the recent
// files live under, and importing edit lists. The shell implements it (shell/files/openlisthostservice.cpp);
// start-up installs it.
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/results.h"

struct IOpenListHost {
  virtual HWND Frame() = 0;
  // The project file opened as the current project: its result, 1 when the
  // user kept the current one at the save prompt.
  virtual HRESULT OpenProject(const wchar_t* path) = 0;
  virtual HRESULT AddMediaToProject(const wchar_t* path) = 0;
  // An edit list of the open type (the EDL table or a text dialect) queued
  // for import into the current project, after the save prompt:
  // QZ_E_CANCELLED when the user cancelled it. Without a program nothing
  // imports it.
  virtual HRESULT ImportEditList(const wchar_t* path, int openType) {
    (void)path;
    (void)openType;
    return QZ_E_NOREADER;
  }
  // An AAF interchange file queued for import as a new project in place of
  // the current one, after the save prompt: QZ_E_CANCELLED when the user
  // cancelled it. Without a program nothing imports it.
  virtual HRESULT ImportAAF(const wchar_t* path) {
    (void)path;
    return QZ_E_NOREADER;
  }
  // A CD track file (".cda") extracted to an audio file: S_OK with `path`
  // (`size` characters) naming the extracted file in its place,
  // QZ_E_CANCELLED when the user cancelled. Without a program nothing
  // extracts it.
  virtual HRESULT ExtractCdTrack(wchar_t* path, int size) {
    (void)path;
    (void)size;
    return QZ_E_NOREADER;
  }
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
