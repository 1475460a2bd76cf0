// What the program does after an import (an edit list, an interchange file)
// changed the current project: the pending refresh is applied, the media the
// file named that are not where it said are looked for and the user is asked
// about the rest (the missing-media dialog), and the new media's audio opens
// are queued. The shell implements it; start-up installs it.
#pragma once

#include <windows.h>

struct QZPROJECT;

struct IImportFollowUp {
  // `file` is the imported file (the boxes name it).
  virtual void AfterImport(QZPROJECT* project, const wchar_t* file) = 0;

 protected:
  ~IImportFollowUp() = default;
};

// Installs the implementation (null takes it back) and returns the one it
// replaces. Without one, an import is followed by nothing.
IImportFollowUp* ModelServices_SetImportFollowUp(IImportFollowUp* service);

// Runs the installed follow-up for the project (nothing for null).
void Import_FollowUp(QZPROJECT* project, const wchar_t* file);
