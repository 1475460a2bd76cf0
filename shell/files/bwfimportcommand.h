// File > Import > Broadcast Wave: the files chosen in the dialog with its
// arrangement, track order and placement (kept for the run) are read and
// placed by the import job (shell/files/bwfimportjob.h).
#pragma once

#include <windows.h>

struct CommandCall;

enum : UINT {
  IDS_BWF_DIALOG_TITLE = 18312,    // Import Broadcast Wave
};

HRESULT FileCommand_ImportBwf(CommandCall* call);
