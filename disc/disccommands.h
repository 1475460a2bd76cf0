// The disc commands of the main frame: every one stops what plays first,
// those that burn ask about offline media, then the operation runs.
#pragma once

#include <windows.h>

struct QZPROJECT;

HRESULT Disc_OnCommand(HWND owner, QZPROJECT* project, UINT command);
// 0 to go on; 0x8004E00C when media are offline and the user declines.
HRESULT Disc_ConfirmOfflineMedia(HWND owner, QZPROJECT* project);
// How many of the project's events play offline media.
int Disc_CountOfflineEvents(QZPROJECT* project);
