// The Edit menu's commands carried out here: undo and redo through the
// project's history (Undo and Select All are the script editor's while the
// user types in it), the clipboard commands sent to the focused window, and
// the post-edit ripple of the edit recorded last.
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "model/edit/ripple.h"
#include "model/services/timelineview.h"
#include "persistence/undocommands.h"
#include "scripting/editor/scripteditor.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/app/questionbox.h"
#include "shell/frame/undohistorylist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr UINT IDS_QUESTION_TEXT = 45212;  // "%s": a question whose text is made elsewhere

constexpr wchar_t kHistoryAlreadyEmpty[] = L"The Edit History for the project is already empty.";

// Clearing cannot be taken back: No is the box's default button.
BOOL AskClearHistory(const wchar_t* question) {
  return App_AskQuestionAbout(GetActiveWindow(), IDS_QUESTION_TEXT, question,
                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Clear Edit History asked for by a key or a control surface (the menu grays
// it) while there is nothing to clear: the user is told so.
bool ToldHistoryEmpty(UINT command) {
  if (command != CMD_EDIT_CLEAR_EDIT_HISTORY || Undo_GetStepCount(App_CurrentProject, CMD_EDIT_UNDO) > 0 ||
      Undo_GetStepCount(App_CurrentProject, CMD_EDIT_REDO) > 0)
    return false;
  App_AskQuestionAbout(GetActiveWindow(), IDS_QUESTION_TEXT, kHistoryAlreadyEmpty, MB_OK | MB_ICONINFORMATION);
  return true;
}

}  // namespace

HRESULT EditCommand_Undo(CommandCall* call) {
  // Typing in the script editor: its text's undo, not the project's.
  if (ScriptEditor_TakesFrameCommand(call->id)) return S_OK;
  if (!App_CurrentProject) return 1;
  // The history list's choice carries its step count as the notification
  // code; a key's code holds its modifier bits, never a count.
  if (ToldHistoryEmpty(call->id)) return 1;
  const int count = UndoHistoryList_ChosenCount() ? static_cast<int>(call->code) : 0;
  const HRESULT hr = Undo_OnCommand(App_CurrentProject, call->id, count, &AskClearHistory);
  return hr == S_FALSE ? 1 : hr;
}

HRESULT EditCommand_SelectAll(CommandCall* call) {
  if (ScriptEditor_TakesFrameCommand(call->id)) return S_OK;
  return TimelineCommand_Forward(call);
}

BOOL EditCommand_HasFocusWindow() { return GetFocus() != nullptr; }

HRESULT EditCommand_Clipboard(CommandCall* call) {
  HWND focus = GetFocus();
  if (!focus) return 1;
  UINT message = WM_CLEAR;
  switch (call->id) {
    case CMD_EDIT_CUT: message = WM_CUT; break;
    case CMD_EDIT_COPY: message = WM_COPY; break;
    case CMD_EDIT_PASTE: message = WM_PASTE; break;
  }
  SendMessageW(focus, message, 0, 0);
  return S_OK;
}

BOOL EditCommand_HasPendingRipple() {
  return App_CurrentProject && Project_GetRippleRange(App_CurrentProject, nullptr, nullptr) ? TRUE : FALSE;
}

HRESULT EditCommand_PostEditRipple(CommandCall* call) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return 1;
  const HRESULT hr = Project_RippleByCommand(project, static_cast<int>(call->id), TRUE);
  if (hr != S_OK) return hr;
  // The moved events, and for the two wider modes the markers and regions, show where they went.
  if (auto* timeline = static_cast<TrackViewContext*>(TrackView_Current); timeline && timeline->project == project) {
    if (call->id != CMD_EDIT_RIPPLE_AFFECTED_TRACKS) TrackView_RebuildMarkerLists(timeline);
    TrackView_InvalidateAll(timeline, 0);
  }
  return S_OK;
}
