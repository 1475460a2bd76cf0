// The recorded-files folder dialog that arming a track for recording shows:
// the project's record folder with its free space, a browse button and the
// "do not ask again" box. OK stores the folder in the project and marks it
// set; Cancel changes nothing.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Control ids of the dialog.
enum : int {
  kRecordFolderEditId = 1317,
  kRecordFolderBrowseId = 1183,
  kRecordFolderFreeSpaceId = 1455,
  kRecordFolderNoPromptId = 1828,
};

// Shows the dialog owned by `owner`: S_OK when confirmed (the folder is the
// project's record folder now, set and confirmed, and the "do not prompt"
// setting follows the box), QZ_E_CANCELLED when cancelled, a failure when
// the dialog could not be shown. A folder that does not exist or cannot be
// written keeps the dialog open with an error box.
HRESULT RecordFolderDialog_Show(QZPROJECT* project, HWND owner);
// The prompt the record arm asks (owned by the main timeline's window).
HRESULT RecordFolderDialog_Prompt(QZPROJECT* project);
