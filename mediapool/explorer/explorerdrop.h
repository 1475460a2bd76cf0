// Files dropped on the Explorer pane by the frame's drop machinery (dragged
// from the Windows shell or out of another pane): the folder under the
// point shows that it takes them, and the drop puts them there. A left-button
// drop copies them; a right-button drop asks first with the drag-and-drop
// menu (copy here, move here, create shortcuts here, cancel).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"

struct IExpStorage;

// The drag-and-drop menu's commands.
constexpr UINT kExplorerDropCopy = CMD_EXPLORER_DROP_FIRST;
constexpr UINT kExplorerDropMove = CMD_EXPLORER_DROP_FIRST + 1;
constexpr UINT kExplorerDropShortcut = CMD_EXPLORER_DROP_LAST;

// Shows the drop feedback for the files at the screen point (null files:
// removes it). True when the folder there takes them.
bool ExplorerPane_DropFeedback(const std::vector<std::wstring>* paths, POINT screen);
// Drops the files on the folder at the screen point; the command carried out
// (copy, move, shortcuts), or 0 when nothing was taken (no pane, no folder
// that takes files, the menu cancelled, or the files could not be placed).
UINT ExplorerPane_DropFiles(const std::vector<std::wstring>& paths, POINT screen, bool rightButton);

// The storage the pane's control works over: the program's storage, with
// the drop's chosen action applied to the files the control drops.
HRESULT ExplorerDrop_WrapStorage(IExpStorage* storage, IExpStorage** wrapped);
// The pane's menus are tracked here (the tracker tests install, else TrackPopupMenu).
UINT ExplorerPane_TrackMenu(HMENU menu, POINT screen);
