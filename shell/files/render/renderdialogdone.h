// What the render progress dialogs (dialog 166: Render As and Render in Real
// Time) show once their file is complete: the line naming the file and its
// folder, the done bars full, Cancel become Close, and Open and Open Folder
// with the check box that makes such a dialog close by itself when its render
// is done ("Close Render Dialog On Complete", one program-wide setting).
#pragma once

#include <windows.h>

#include <cstdint>

#include "shell/files/render/renderprogressdialog.h"

BOOL RenderDialog_CloseWhenDone();
void RenderDialog_SetCloseWhenDone(BOOL close);
// The check box as the setting has it (it shows once the render is done).
void RenderDialog_InitCloseWhenDone(HWND dialog);
// The check box was clicked: the setting follows it.
void RenderDialog_OnCloseWhenDone(HWND dialog);
// The completed state for the file at `path`; a render of several files
// (`passes` above 1) has Open Folder only, and Open is greyed when the file
// is missing.
void RenderDialog_ShowCompleted(HWND dialog, const wchar_t* path, uint32_t passes = 1);
// Open (the file in the program the system opens it with) or Open Folder (the
// folder as "Open Folder After Render Options" says); the dialog closes after
// either, and a file no program opens is told in a box. FALSE for another
// control. Both start through the shell launcher (shell/app/shelllauncher.h).
BOOL RenderDialog_OnOpen(HWND dialog, int control, const wchar_t* path);
