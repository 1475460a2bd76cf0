// What the render progress dialogs (dialog 166: Render As and Render in Real
// Time) show once their file is complete: the line naming the file and its
// folder, the done bar full, Cancel become Close, and Open and Open Folder
// with the check box that makes such a dialog close by itself when its render
// is done (one program-wide setting, kept for the session).
#pragma once

#include <windows.h>

// The controls of dialog 166.
enum : int {
  kRenderDialogTitle = 1562,
  kRenderDialogDoneBar = 1559,
  kRenderDialogRemaining = 1556,
  kRenderDialogElapsed = 1563,
  kRenderDialogCloseWhenDone = 1724,
  kRenderDialogOpen = 1723,
  kRenderDialogOpenFolder = 1722,
};

BOOL RenderDialog_CloseWhenDone();
void RenderDialog_SetCloseWhenDone(BOOL close);
// The check box as the setting has it (it shows once the render is done).
void RenderDialog_InitCloseWhenDone(HWND dialog);
// The check box was clicked: the setting follows it.
void RenderDialog_OnCloseWhenDone(HWND dialog);
// The completed state for the file at `path` (Open is greyed when the file is missing).
void RenderDialog_ShowCompleted(HWND dialog, const wchar_t* path);
// Open (the file in the program the system opens it with) or Open Folder (the
// folder with the file selected); the dialog closes after either, and a file
// no program opens is told in a box. FALSE for another control.
BOOL RenderDialog_OnOpen(HWND dialog, int control, const wchar_t* path);
