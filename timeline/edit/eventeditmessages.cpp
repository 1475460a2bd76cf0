/*
 * Answers the clipboard, undo and query messages of the event strip. TrackView_OnEditMessage first
 * holds back clipboard edits while recorded takes are being added, then cancels a running drag,
 * then hands the message to the envelope tool if that is current, and only after these steps
 * reaches its own switch. Cut, copy and paste end in Report, which shows a failure to the user and
 * returns 0, so the caller never sees the HRESULT. What can be pasted is judged from the clip list
 * while this window owns the clipboard, and otherwise from the format on offer.
 */
#include "timeline/edit/eventeditmessages.h"

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/services/transport.h"
#include "persistence/undocommands.h"
#include "timeline/edit/envelopetoolmouse.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The edit tool whose edit messages work on envelope points.
constexpr int kEnvelopeEditTool = 1;
constexpr int kEventEditMessagesAudioType = 2, kEventEditMessagesVideoType = 3;
constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kErrorBoxKind = 8;

bool EnvelopeToolIsCurrent(const TrackViewContext* ctx) { return TrackView_GetEditTool(ctx) == kEnvelopeEditTool; }

bool StripOwnsClipboard(const TrackViewContext* ctx) { return ctx->window && GetClipboardOwner() == ctx->window; }

// The main frame the strip sits in (null for a strip on its own).
HWND MainFrame(const TrackViewContext* ctx) {
  // A top-level window is its own root. The next line turns that case into null, so undo is not
  // sent back to the strip as a frame command.
  HWND root = ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  return root != ctx->window ? root : nullptr;
}

// A failed edit tells the user; S_FALSE (nothing to do) says nothing.
LRESULT Report(const TrackViewContext* ctx, HRESULT hr) {
  if (FAILED(hr) && ctx->window) QzErrorHandler_MsgBox(ctx->window, kErrorBoxStyle, 0, hr, nullptr, kErrorBoxKind);
  return 0;
}

int Ripple() { return g_appPrefs.editing.autoRipple ? 1 : 0; }

// The clipboard edits wait while the takes of a recording that ended are
// added to the project.
bool WaitsWhileAddingTakes(UINT message) {
  switch (message) {
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    // Unlike the other queries this one pastes, so it has to wait with the real edits.
    case kEditQueryPasteSpecial: return App_IsAddingRecordedTakes() != FALSE;
    default: return false;
  }
}

}  // namespace

int TrackView_CanPaste(const TrackViewContext* ctx) {
  if (!ctx || !ctx->project) return 0;
  if (TransportClient_IsRecording()) return 0;
  if (!g_appPrefs.editing.legacyPathBehavior && Project_IsUntitled(ctx->project)) return 0;
  if (!StripOwnsClipboard(ctx)) return IsClipboardFormatAvailable(EventClipboard_DataFormat()) ? 1 : 0;
  const tQZLIST* list = EventClipboard_List();
  if (!list || list->count == 0) return 0;
  ClipSummary summary{};
  EventClipboard_Summarize(list, &summary);
  if (EnvelopeToolIsCurrent(ctx)) return summary.contentKind == kClipItemEnvelope ? 1 : 0;
  return summary.contentKind == kClipItemEvent || summary.contentKind == kClipItemEnvelope ? 1 : 0;
}

// One selected event of a counted type is enough. With two audio events selected and a record of 3
// video and 0 audio events the answer is 0; adding a video event to the selection makes it 1.
int TrackView_ClipboardMatchesSelection(const TrackViewContext* ctx) {
  if (!ctx || !ctx->selectedEvents || ctx->selectedEvents->count == 0) return 0;
  ClipMetaData record{};
  static_assert(sizeof(record) == kClipboardSummaryBytes, "the summary record is read whole");
  if (!TrackView_ReadClipboardSummary(ctx->window, &record)) return 0;
  for (int i = 0; i < ctx->selectedEvents->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(ctx->selectedEvents, i);
    if (!event) continue;
    if (event->type == kEventEditMessagesVideoType && record.videoEvents > 0) return 1;
    if (event->type == kEventEditMessagesAudioType && record.audioEvents > 0) return 1;
  }
  return 0;
}

LRESULT TrackView_OnEditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!ctx) return 0;
  // Tested before the drag is cancelled, so a held-back edit leaves a running drag alone.
  if (WaitsWhileAddingTakes(message)) return 1;
  // Sent, not posted, so the window has dealt with the cancel before the edit or query below runs.
  if (ctx->dragMode != 0 && ctx->window) SendMessageW(ctx->window, WM_CANCELMODE, 0, 0);
  if (EnvelopeToolIsCurrent(ctx)) return TrackView_EnvelopeEditMessage(ctx, message, wparam, lparam);
  switch (message) {
    case WM_CUT: return Report(ctx, TrackView_Cut(ctx, 0, Ripple()));
    case WM_COPY: return Report(ctx, TrackView_Copy(ctx, 0));
    case WM_PASTE: return Report(ctx, TrackView_Paste(ctx, 0, 1));
    case WM_CLEAR: TrackView_Delete(ctx, 0, Ripple()); return 0;
    case WM_UNDO:
      // A nonzero wparam means redo; the undo and redo keys in EditKeys share this one message.
      if (HWND frame = MainFrame(ctx)) SendMessageW(frame, WM_COMMAND, wparam ? kCmdEditRedo : kCmdEditUndo, 0);
      return 0;
    case WM_RENDERFORMAT: EventClipboard_Render(ctx->window, EventClipboard_List(), static_cast<UINT>(wparam)); return 0;
    case WM_RENDERALLFORMATS: EventClipboard_Render(ctx->window, EventClipboard_List(), 0); return 0;
    case WM_DESTROYCLIPBOARD:
      // The clipboard has been emptied, so the list no longer stands for what is on it.
      if (EventClipboard_List()) EventClipboard_Clear(EventClipboard_List());
      return 0;
    case kEditQueryCanCut:
    case kEditQueryCanCopy:
    case kEditQueryCanDelete: return TrackView_CanCutCopy(ctx) ? 1 : 0;
    case kEditQueryCanPaste:
    case kEditQueryCanPasteSpecial: return TrackView_CanPaste(ctx);
    case kEditQueryCanUndo: return ctx->project && Undo_GetStepCount(ctx->project, kCmdEditUndo) > 0 ? 1 : 0;
    case kEditQueryPasteSpecial:
      if (wparam == kPasteSpecialInsert) return Report(ctx, TrackView_Paste(ctx, 1, 1));
      if (wparam == kPasteSpecialRepeat) return Report(ctx, TrackView_Paste(ctx, 0, -1));
      if (wparam == kPasteSpecialAttributes) return Report(ctx, TrackView_PasteEventAttributes(ctx));
      return 0;
    case kEditQueryHasSelection:
      // A time range counts without any selected event. Its length can be negative, hence the test
      // against 0 instead of for a positive value.
      return TrackView_GetSelectedEventCount(ctx) > 0 || ctx->selectionLength != 0 ? 1 : 0;
    // A wparam of 0 selects; any other value is the select-none case.
    case kEditQuerySelectAll: TrackView_SelectAll(ctx, wparam == 0); return 0;
    default: return 0;
  }
}
