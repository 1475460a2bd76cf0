// The motion windows' preset box: a drop-down combo box whose list, while it
// is up, spans eight times the box's closed height (the rest scrolls).
#pragma once

#include <windows.h>

// The box's style: without integral height the dropped list takes the
// height the box is given as it drops, not a count of rows.
constexpr DWORD kPresetBoxStyle = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT;
// The box's closed height: a drop-down box's window is as tall as its edit
// field while its list is closed.
int PresetBox_ClosedHeight(HWND combo);
// Sizes the box for its list: dropped (at CBN_DROPDOWN), eight times its
// closed height; closed (at CBN_CLOSEUP), back to the closed height.
void PresetBox_SizeForList(HWND combo, bool dropped);
