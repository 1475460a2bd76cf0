/*
 * Runs a frame command from its id to its reported outcome. The table gives the row and state, the
 * state picks between the handler and a fixed result, and the common tail turns failures and
 * errors left pending into the error box. The observer hears last, so it gets the result as the
 * tail left it.
 */
#include "shell/dispatch/commanddispatch.h"

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/app/splashscreen.h"
#include "kernel/base/qzservice.h"

namespace {

// A success the error box still shows.
constexpr HRESULT kShownSuccess = QZ_S_SYNC_UNAVAILABLE;
constexpr int kDetailCapacity = 320;

// Without an installed observer: nobody hears the outcomes.
struct NoCommandObserver final : ICommandObserver {
  void Observe(const CommandOutcome&) override {}
};
// Used without a null test in the dispatch, which relies on the silent observer standing in when
// none is installed.
QzService<ICommandObserver, NoCommandObserver> g_observer;

// Why a command that is shown disabled cannot run: the part it waits for.
struct NotBuiltReason {
  UINT first, last;
  UINT reason;
};
constexpr NotBuiltReason kNotBuiltReasons[] = {
    {CMD_FILE_PUBLISH, CMD_FILE_PUBLISH_SETUP, IDS_PUBLISH_COMPONENT_MISSING},  // publish, publish setup
    {CMD_TOOLS_RESCAN_SCRIPT_MENU, CMD_TOOLS_RESCAN_SCRIPT_MENU, IDS_SCRIPTS_NEED_SCRIPTING_HOST},  // rescan the script menu
    {CMD_SCRIPT_FIRST, CMD_SCRIPT_LAST, IDS_SCRIPTS_NEED_SCRIPTING_HOST},  // the scripting host's command objects
};

}  // namespace

// Returns the first matching range's string id; 0 means that there is no reason to add. It does
// not check whether the command really is unbuilt.
UINT CommandDispatch_NotBuiltReason(UINT id) {
  for (const NotBuiltReason& r : kNotBuiltReasons) {
    if (id >= r.first && id <= r.last) return r.reason;
  }
  return 0;
}

namespace {

void AddNotBuiltDetail(UINT id, const CommandRow* row) {
  // Room for the longest UINT, ten digits, and the terminator.
  wchar_t name[16];
  const wchar_t* shown = row->name;
  if (!shown) {
    QzCchPrintF(name, 16, 0, L"%u", id);
    shown = name;
  }
  wchar_t detail[kDetailCapacity];
  QzCchPrintF(detail, kDetailCapacity, 0, QzGetString(nullptr, IDS_COMMAND_NOT_BUILT), shown);
  QzErrorHandler_DetailsAddString(E_NOTIMPL, detail);
  if (const UINT reason = CommandDispatch_NotBuiltReason(id)) {
    QzErrorHandler_DetailsAddString(E_NOTIMPL, QzGetString(nullptr, reason));
  }
}

// Handlers can fail by return value or by leaving a last error behind; both end up here.
HRESULT CommonTail(CommandCall* call, HRESULT result) {
  bool fromPending = false;
  if (result >= 0) {
    const HRESULT pending = QzErrorHandler_GetLastError();
    if (pending != S_OK) {
      result = pending;
      fromPending = true;
      // Cleared so that the next command does not report the same error again.
      QzErrorHandler_SetLastError(S_OK);
    }
  }
  if (FAILED(result) || result == kShownSuccess) {
    Splash_Close();
    // Owned by the frame: the user answers it before the frame takes clicks,
    // keys or handed-over lines again.
    HWND owner = call->frame ? call->frame->frame : nullptr;
    QzErrorHandler_MsgBox(owner, MB_ICONEXCLAMATION, call->errorContext, result, call->extraText,
                          fromPending ? QZERRBOX_PENDING : 0);
  }
  return result;
}

}  // namespace

HRESULT Frame_OnCommand(FrameContext* context, UINT id, HWND source, UINT code) {
  // The handler may fill in errorContext and extraText; the tail reads them from this same record.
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
      // Equal to S_FALSE, so only the observed state tells unavailable from unknown.
      result = kCommandNothingDone;
      break;
    case COMMAND_ENABLED:
      result = row->handler(&call);
      RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
      break;
  }
  result = CommonTail(&call, result);
  g_observer->Observe(CommandOutcome{id, state, result});
  return result;
}

ICommandObserver* CommandDispatch_InstallObserver(ICommandObserver* observer) { return g_observer.Install(observer); }
