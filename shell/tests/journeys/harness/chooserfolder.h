// A folder of the plug-in chooser opened the way the user opens it: its
// item double-clicked until the list shows what the folder holds.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The index of `name` in the chooser's `list` once it shows, double-clicking
// the item `folder` while it does not; -1 when it never shows.
inline int OpenChooserFolderFor(RunningProgram& program, HWND list, const std::wstring& folder,
                                const std::wstring& name) {
  int item = -1;
  program.WaitUntil([&] {
    item = FindListItem(program, list, name);
    if (item >= 0) return true;
    const int folderItem = FindListItem(program, list, folder);
    POINT at{};
    if (folderItem >= 0 && ListItemCentre(program, list, folderItem, &at)) program.DoubleClick(list, at);
    // A label edit the clicks began (a slow double click on a busy machine) is cancelled.
    if (HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)))
      PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    return false;
  });
  return item;
}

}  // namespace journey
