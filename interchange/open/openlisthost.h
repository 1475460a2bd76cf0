// What the open list asks of the program: the owner of its boxes, opening a
// project file as the current project (with the save prompt), adding media to
// the project when no timeline takes them, and the settings key the recent
// files live under, importing edit lists, and the questions of an archive's extraction. The shell implements it (shell/files/openlisthostservice.cpp);
// start-up installs it.
#pragma once

#include <windows.h>

#include "interchange/open/openlist.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/results.h"

struct IOpenListHost {
  virtual HWND Frame() = 0;
  // The project file opened as the current project: its result, 1 when the
  // user kept the current one at the save prompt.
  virtual HRESULT OpenProject(const wchar_t* path) = 0;
  virtual HRESULT AddMediaToProject(const wchar_t* path) = 0;
  // The project file's load queued as a job that makes it the current
  // project once it has run: S_OK with *queued set, 1 when the user kept the
  // current project at the save prompt, or why it could not be queued (the
  // current project stays). Without a job manager the project opens at once
  // (OpenProject) and *queued stays FALSE. `followed`: entries are queued
  // behind the load (a load the user ends at the missing-media question then
  // fails, so that they are discarded; alone it ends as a kept project).
  virtual HRESULT QueueProjectOpen(const wchar_t* path, BOOL followed, BOOL* queued) {
    (void)followed;
    *queued = FALSE;
    return OpenProject(path);
  }
  // A copy of the media entry opened by a job queued behind the jobs before
  // it: its GUI phase calls OpenList_OpenQueuedEntry. Without a job manager
  // the entry opens at once.
  virtual HRESULT QueueEntryOpen(const OpenListEntry& entry) {
    OpenListEntry copy = entry;
    return OpenList_OpenQueuedEntry(&copy, FALSE);
  }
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
  // The folder an archive's files are extracted into, chosen by the user:
  // S_OK with `folder` (`size` characters), QZ_E_CANCELLED. Without a
  // program nothing is extracted.
  virtual HRESULT ChooseArchiveFolder(wchar_t* folder, int size) {
    (void)folder;
    (void)size;
    return QZ_E_CANCELLED;
  }
  // Whether a file extracted from an archive replaces the one already at its
  // place: IDYES or IDNO. Without a program the file there stays.
  virtual int AskOverwrite(const wchar_t* name, const wchar_t* folder) {
    (void)name;
    (void)folder;
    return IDNO;
  }
  // An archive that could not be read or extracted: the error box names it and why.
  virtual void ReportArchiveFailure(const wchar_t* path, HRESULT why) {
    (void)path;
    (void)why;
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
