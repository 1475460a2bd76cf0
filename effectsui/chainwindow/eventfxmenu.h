// The menu of an audio event's FX badge: bypass, enable or remove every
// plug-in of the event's chain, or open the plug-in chooser on it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;

// Menu commands of the event FX badge.
enum : UINT {
  kCmdEventFxChooser = 32713,
  kCmdEventFxBypassAll = 32714,
  kCmdEventFxEnableAll = 32715,
  kCmdEventFxRemoveAll = 32716,
};
constexpr int32_t kUndoOpEventFxRemoveAll = 1100;

// Runs one command of the badge's menu on the event.
HRESULT AudioEvent_RunFxMenuCommand(HWND owner, QZEVENT* event, UINT command);
// Builds the badge's menu (the chain commands greyed for an empty chain); the caller destroys it.
HMENU AudioEvent_BuildFxMenu(const QZEVENT* event);
// Tracks the badge's menu at the screen point and runs the chosen command.
HRESULT AudioEvent_FxMenu(HWND owner, POINT screen, QZEVENT* event);
