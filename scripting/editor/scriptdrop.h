// The script editor's own drop target: a script file dragged from the shell
// or another program onto the editor, docked or floating, is taken; other
// files are refused.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

// Posted to the window once a drop is over (the drag source has its answer,
// so the editor may ask questions): lParam is a new std::wstring with the
// dropped script file's path, which the window deletes.
constexpr UINT kScriptDropOpenMessage = WM_APP + 0x51;

// Registers the window as that drop target; RevokeDragDrop takes it back.
HRESULT ScriptDrop_Register(HWND window);
