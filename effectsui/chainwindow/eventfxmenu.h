// The menu of an audio event's FX badge: bypass, enable or remove every
// plug-in of the event's chain, or open the plug-in chooser on it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZEVENT;

// Menu commands of the event FX badge: those of the FX button's menu.
enum : UINT {
  kCmdEventFxChooser = CMD_TRACK_FX_CHOOSER,
  kCmdEventFxBypassAll = CMD_TRACK_FX_BYPASS_ALL,
  kCmdEventFxEnableAll = CMD_TRACK_FX_ENABLE_ALL,
  kCmdEventFxRemoveAll = CMD_TRACK_FX_DELETE_ALL,
};
constexpr int32_t kUndoOpEventFxRemoveAll = 1100;

// The texts of a chain's menu (the event badge's and the Video FX chain
// button's), each with a letter of its own.
constexpr wchar_t kEventFxMenuBypassAllText[] = L"&Bypass All";
constexpr wchar_t kEventFxMenuEnableAllText[] = L"&Enable All";
constexpr wchar_t kEventFxMenuRemoveAllText[] = L"&Remove All";
constexpr wchar_t kEventFxMenuChooserText[] = L"Plug-In &Chooser...";

// Runs one command of the badge's menu on the event.
HRESULT AudioEvent_RunFxMenuCommand(HWND owner, QZEVENT* event, UINT command);
// Builds the badge's menu (the chain commands greyed for an empty chain); the caller destroys it.
HMENU AudioEvent_BuildFxMenu(const QZEVENT* event);
// Tracks the badge's menu at the screen point and runs the chosen command.
HRESULT AudioEvent_FxMenu(HWND owner, POINT screen, QZEVENT* event);
