/*
 * Carries out a command by its id: the command table's state decides whether the row's handler
 * runs, CommonTail shows a failure, and the observer hears the outcome last. Handlers report
 * through the call record, whose errorContext and extraText feed the error box, so the text must
 * outlive the handler.
 */
#include "shell/commanddispatch.h"

#include "framework/appprefs.h"
#include "kernel/qzerrorhandler.h"
#include "kernel/qzlang.h"
#include "kernel/qzprintf.h"
#include "kernel/qzresult.h"
#include "shell/refresh.h"
#include "shell/splashscreen.h"

namespace {

// A success the error box still shows.
constexpr HRESULT kShownSuccess = QzSuccess(0x05);
constexpr int kDetailCapacity = 320;

CommandObserver g_observer{};

// The row must exist; one without a name is shown by its number.
void AddNotBuiltDetail(UINT id, const CommandRow* row) {
  wchar_t name[16];
  const wchar_t* shown = row->name;
  if (!shown) {
    QzCchPrintF(name, 16, 0, L"%u", id);
    shown = name;
  }
  wchar_t detail[kDetailCapacity];
  QzCchPrintF(detail, kDetailCapacity, 0, QzGetString(nullptr, IDS_COMMAND_NOT_BUILT), shown);
  QzErrorHandler_DetailsAddString(E_NOTIMPL, detail);
}

HRESULT CommonTail(CommandCall* call, HRESULT result) {
  bool fromPending = false;
  if (result >= 0) {
    const HRESULT pending = QzErrorHandler_GetLastError();
    // An error left pending during a successful command becomes its result, and is cleared so that
    // the next command does not report it again. A command that failed itself keeps its own code
    // and leaves the pending one untouched.
    if (pending != S_OK) {
      result = pending;
      fromPending = true;
      QzErrorHandler_SetLastError(S_OK);
    }
  }
  if (FAILED(result) || result == kShownSuccess) {
    Splash_Close();
    QzErrorHandler_MsgBox(nullptr, MB_ICONEXCLAMATION, call->errorContext, result, call->extraText,
                          fromPending ? QZERRBOX_PENDING : 0);
  }
  return result;
}

}  // namespace

HRESULT Frame_OnCommand(FrameContext* context, UINT id, HWND source, UINT code) {
  CommandCall call{context, id, source, code, CMDERR_NONE, nullptr};
  const CommandRow* row = CommandTable_Find(id);
  const CommandState state = CommandTable_State(id);
  HRESULT result = S_FALSE;
  switch (state) {
    case COMMAND_UNKNOWN:
      break;
    case COMMAND_NOT_BUILT:
      AddNotBuiltDetail(id, row);
      result = E_NOTIMPL;
      break;
    case COMMAND_UNAVAILABLE:
      result = kCommandNothingDone;
      break;
    case COMMAND_ENABLED:
      result = row->handler(&call);
      // Runs after a failed handler too, since it may have changed something before it failed.
      RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
      break;
  }
  result = CommonTail(&call, result);
  // The observer gets the result after CommonTail, so a pending error shows up here in place of
  // the handler's success.
  if (g_observer.observe) g_observer.observe(g_observer.context, CommandOutcome{id, state, result});
  return result;
}

CommandObserver CommandDispatch_SetObserver(CommandObserver observer) {
  const CommandObserver previous = g_observer;
  g_observer = observer;
  return previous;
}
