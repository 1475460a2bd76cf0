// The Save Layout As dialog: a layout name, the slot it goes into and the
// folder of its file. OK gives the slot the file "<folder><name>.TavroWindowLayout".
#pragma once

#include <windows.h>

struct FrameContext;

constexpr UINT kSaveLayoutAsDialog = 33172;
constexpr int kLayoutShortcutCombo = 33166;
constexpr int kLayoutNameEdit = 33168;
constexpr int kLayoutFolderEdit = 33170;    // a control id, not a command
constexpr int kLayoutBrowseButton = 33171;  // a control id, not a command
constexpr UINT kSaveLayoutBrowseTitle = 33174;

// Modal: IDOK once the slot has its path, IDCANCEL. slot -1: no preselected
// slot (the first empty one, slot 0 when all are used).
INT_PTR WindowLayouts_NameSlotDialog(HWND parent, FrameContext* frame, int slot);
// The same dialog modeless, for driving it by messages; its result is kept
// until it is destroyed (WindowLayouts_DialogResult: 0 while open).
HWND WindowLayouts_CreateNameSlotDialog(HWND parent, int slot);
INT_PTR WindowLayouts_DialogResult(HWND dialog);

// Unattended runs and tests answer the modal dialog instead of a user: IDOK
// (after naming the slot) or IDCANCEL.
struct INameSlotAnswers {
  virtual INT_PTR AnswerNameSlot(int slot) = 0;

 protected:
  ~INameSlotAnswers() = default;
};
// Installs the answers (null takes them back: the dialog shows); returns the
// ones they replace.
INameSlotAnswers* WindowLayouts_InstallNameSlotAnswers(INameSlotAnswers* answers);
