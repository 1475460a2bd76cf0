// The Explorer window as a user brings it up and points it at a folder:
// Alt+1, then the folder typed into its path box and Enter.
#pragma once

#include <windows.h>

#include <string>

#include "kernel/ui/qzexplorerctl.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The Explorer's file list once the folder has been typed into its path
// box, or null when the Explorer never showed its path box and list.
inline HWND ExploreTypedFolder(RunningProgram& program, const std::wstring& folder) {
  program.PressKeys({VK_MENU, '1'});
  HWND pathEdit = nullptr, list = nullptr;
  if (!program.WaitUntil([&] {
        HWND explorer = program.FindChild(kQzExplorerClass);
        if (!explorer || !IsWindowVisible(explorer)) return false;
        HWND pathBox = reinterpret_cast<HWND>(SendMessageW(explorer, QZEXP_GETCHILD, kExpChildPathBox, 0));
        pathEdit = pathBox ? FindWindowExW(pathBox, nullptr, L"Edit", nullptr) : nullptr;
        list = reinterpret_cast<HWND>(SendMessageW(explorer, QZEXP_GETCHILD, kExpChildList, 0));
        return pathEdit && list && IsWindowVisible(list);
      }))
    return nullptr;
  SendMessageW(pathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  // Sent to the box, not posted: a posted Enter goes through the frame's key
  // translation, which reads Alt as still down while the Alt+1 release is on
  // its way, and Alt+Enter opens Project Properties.
  SendMessageW(pathEdit, WM_KEYDOWN, VK_RETURN, 0);
  return list;
}

}  // namespace journey
