// The broadcast-wave import dialog's page (shell/resources/bwfdialogpage.rc):
// the arrangement, track order and placement combos, the recent-folder combo
// (the open dialog's folders, handled by the open page's hook), and the
// selected file's information with what its bext chunk says, the originator
// and description cut with "..." to their fields' width in their font.
#pragma once

#include <windows.h>

#include <string>

#include "interchange/bwf/bwfimport.h"
#include "shell/files/filedialog/filedialogpage.h"

enum : int {
  kBwfPageTemplate = 221,
  kBwfPageArrange = 3751,
  kBwfPagePlacement = 3761,
  kBwfPageOrder = 3762,
  kBwfPageOrderLabel = 3763,
  kBwfPageRecentFolders = 1059,
  kBwfInfoOriginator = 46250,
  kBwfInfoDescription = 46251,
  kBwfInfoDate = 46252,
  kBwfInfoTimeStamp = 46253,
  kBwfPageRecentLabel = 3770,
  kBwfPageArrangeLabel = 3771,
  kBwfPagePlacementLabel = 3772,
  kBwfPageInfoBox = 3773,
};

struct BwfDialogPageState {
  FileDialogPageState open;  // first: the open page's hook takes the page state as its own
  BwfImportOptions options;  // the combos' choices
};

// What the information fields show of a file's bext chunk (all empty
// without one: `found` false).
struct BwfFileInfo {
  bool found = false;
  std::wstring originator, description, date, timeStamp;
};
BwfFileInfo BwfFileInfo_Describe(const wchar_t* path);

// The dialog's hook (OPENFILENAMEW::lCustData is the page state).
UINT_PTR CALLBACK BwfDialogPage_Hook(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
