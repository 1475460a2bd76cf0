// The Organize Layouts dialog: the layout files of a folder on the left, the
// ten user slots on the right (a working copy of their paths), with buttons
// to assign a file to a slot, move, empty and activate slots, delete a file,
// show a slot's file in the explorer and choose the folder. OK stores the
// slots and the folder.
#pragma once

#include <windows.h>

struct FrameContext;

constexpr UINT kOrganizeLayoutsDialog = 33150;
enum : int {
  kOrganizeFolderEdit = 33152,
  kOrganizeBrowseButton = 33153,
  kOrganizeFileList = 33155,
  kOrganizeAssignButton = 33156,
  kOrganizeSlotList = 33158,
  kOrganizeExamineButton = 33159,
  kOrganizeUpButton = 33160,
  kOrganizeDownButton = 33161,
  kOrganizeRemoveButton = 33162,
  kOrganizeActivateButton = 33163,
  kOrganizeDeleteButton = 33184,
};
constexpr UINT kOrganizeStringBrowseTitle = 33173;
constexpr UINT kOrganizeStringAssign = 33175;
constexpr UINT kOrganizeStringReplace = 33176;
constexpr UINT kOrganizeStringCannotDelete = 33185;

// Modal: IDOK or IDCANCEL. Unattended runs and tests answer through the hook.
INT_PTR WindowLayouts_Organize(HWND owner, FrameContext* frame);
// The same dialog modeless, for driving it by messages; its result (0 while
// open) is WindowLayouts_OrganizeResult.
HWND WindowLayouts_CreateOrganizeDialog(HWND owner, FrameContext* frame);
INT_PTR WindowLayouts_OrganizeResult(HWND dialog);

// Answers the dialog in place of a user (unattended runs and tests): IDOK or IDCANCEL.
struct IOrganizeLayoutsAnswers {
  virtual INT_PTR AnswerOrganize() = 0;

 protected:
  ~IOrganizeLayoutsAnswers() = default;
};
// Installs the answers (null takes them back: the dialog shows); returns the
// ones they replace.
IOrganizeLayoutsAnswers* WindowLayouts_InstallOrganizeAnswers(IOrganizeLayoutsAnswers* answers);
