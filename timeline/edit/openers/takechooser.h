// The take chooser: a list of an event's takes in a small modal dialog at the
// context-menu point, for choosing the active take (entry 0 "(None)", then
// the takes, the active one preselected) or for choosing takes to delete.
#pragma once

#include <windows.h>

#include <vector>

struct QZEVENT;

enum : UINT {
  IDS_TAKE_NONE = 16722,
  IDS_TAKE_UNNAMED = 16723,
  IDS_DELETE_TAKES_TITLE = 16724,
  IDS_DELETE_TAKES_PROMPT = 16725,
  IDS_CHOOSE_TAKE_TITLE = 16726,
  IDS_CHOOSE_TAKE_PROMPT = 16727,
};
// Control ids of the dialog.
constexpr WORD kTakeChooserList = 1001;
constexpr WORD kTakeChooserPrompt = 1002;

// The text of entry `entry`: for the active-take chooser entry 0 is "(None)"
// and entry n names take n - 1; for deleting, entry n names take n.
void TakeChooser_EntryText(const QZEVENT* event, BOOL forDelete, int entry, wchar_t* text, int capacity);
// Runs the dialog at the point (client coordinates of the owner). True on OK
// with the chosen entries (ascending); false when cancelled.
bool TakeChooser_Run(HWND owner, POINT at, const QZEVENT* event, BOOL forDelete, std::vector<int>* chosen);
