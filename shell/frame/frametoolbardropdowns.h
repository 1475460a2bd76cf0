// The drop-downs of the main toolbar's buttons: the undo and redo history
// lists and the auto ripple button's menu of post-edit ripple modes (menu
// 365: affected tracks; affected tracks, bus tracks, markers and envelopes;
// all tracks, markers and envelopes), which checks the current mode and
// keeps the one chosen.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"

constexpr int kRippleModeMenuId = 365;
constexpr int kRippleModeCount = 3;
// The modes in the menu's order.
constexpr UINT kRippleModeCommands[kRippleModeCount] = {CMD_EDIT_RIPPLE_AFFECTED_TRACKS, CMD_EDIT_RIPPLE_ALL_AFFECTED, CMD_EDIT_RIPPLE_ALL};

// The toolbar's drop-down request for a button (screen rectangle of the button).
void FrameToolbar_OpenDropDown(int command, const RECT& screen);

// Menu 365 with the current mode checked; the caller destroys it.
HMENU FrameToolbar_BuildRippleModeMenu(HWND frame);
// Shows menu 365 below the anchor and stores the mode chosen; the mode's
// command, or 0 when the menu was closed without a choice.
UINT FrameToolbar_ShowRippleModeMenu(HWND frame, const RECT& anchor);
// The post-edit ripple mode (CMD_EDIT_RIPPLE_ALL to CMD_EDIT_RIPPLE_AFFECTED_TRACKS) and its change; another value is
// refused with E_INVALIDARG.
UINT FrameToolbar_RippleMode();
HRESULT FrameToolbar_SetRippleMode(UINT command);
