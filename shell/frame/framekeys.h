// The frame's keys: loading the key map when the frame makes its menu (with
// the shortcut texts written into the menu), offering every key press of the
// main loop to the key map with the binding context of the window it goes to,
// and saving the maps when the frame goes.
#pragma once

#include <windows.h>

struct FrameContext;
struct tQZLIST;

// Loads every binding context from the active key map file, names the frame
// and its main timeline as the places commands go, and writes the shortcut
// texts into the frame's menu.
HRESULT FrameKeys_Load(FrameContext* context);
// Puts the shortcut texts of the command lists on the frame menu's items.
void FrameKeys_AddShortcutTexts(HWND frame);
// 1 when the key map consumed the message (the message is not dispatched).
int FrameKeys_Translate(const MSG* message);
// 1 when an application command (WM_APPCOMMAND's lParam) that reached the
// frame is the Global list's: its key is translated as a key press, so the
// frame answers it handled without acting on it again.
int FrameKeys_ClaimsAppCommand(HWND frame, LPARAM lParam);
// Saves the maps (unless running without a window) and frees them.
void FrameKeys_Shutdown();
