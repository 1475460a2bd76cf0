// The subclip dialog: the name of a subclip about to be made and whether it
// plays reversed. Laid out in code; a test may install its own answer.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kSubclipNameChars = 520;

// Dialog and control ids.
enum : int {
  kSubclipDialogId = 389,
  kSubclipDialogName = 1283,
  kSubclipDialogReverse = 1386,
};

struct SubclipDialogData {
  int32_t reverse;
  wchar_t name[kSubclipNameChars];
};

// Shows the dialog centred on `owner` with `data` filled in; S_OK on OK
// (data holds the answers), S_FALSE on Cancel, a failure when it could not be shown.
HRESULT SubclipDialog_Run(HWND owner, SubclipDialogData* data);
