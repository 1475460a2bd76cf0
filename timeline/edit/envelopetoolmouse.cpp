#include "timeline/busrows.h"
#include "timeline/edit/envelopetoolmouse.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "persistence/undocommands.h"
#include "timeline/edit/clipboard/envelopetool.h"
#include "timeline/edit/envelopetoolmenu.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/keyframes/keyframerows.h"
#include "timeline/edit/normaltool.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/edit/clipboard/pastedialogs.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/envelopes/envelopecommands.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopemenu.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/envelopepointtext.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/envelopes/eventareaenvelopes.h"
#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kEnvelopeTool = 1;
constexpr int kToolLeaving = 1;
constexpr int kToolEntering = 2;
constexpr uint32_t kRefreshEnvelopes = REFRESH_UI_COMMAND_STATE;
constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kErrorBoxKind = 8;
constexpr int32_t kEnvCompositeLevel = 29;

// Commands the envelope tool takes from the event commands.
enum : UINT {
  kEnvelopeToolMouseCmdCut = CMD_EDIT_CUT,
  kEnvelopeToolMouseCmdCopy = CMD_EDIT_COPY,
  kEnvelopeToolMouseCmdPaste = CMD_EDIT_PASTE,
  kEnvelopeToolMouseCmdDelete = CMD_EDIT_DELETE,
  kEnvelopeToolMouseCmdPasteRepeat = CMD_EDIT_PASTE_REPEAT,
  kEnvelopeToolMouseCmdPasteInsert = CMD_EDIT_PASTE_INSERT,
};

// Edit queries of the strip (answered 1 or 0): messages, not command ids.
enum : UINT {
  kQueryCanCut = 32513,
  kQueryCanCopy = 32514,
  kQueryCanPaste = 32515,
  kQueryCanDelete = 32516,
  kQueryCanUndo = 32517,
  kQueryCanPasteSpecial = 32518,
  kQueryPaste = 32519,
  kQueryHasSelectedPoints = 32520,
  kQuerySelectAllTime = 32521,
};

struct ToolState {
  EnvelopeEditServices services;
  EnvelopeList* current = nullptr;   // the list the tool edits
  EnvelopeList* gesture = nullptr;   // the list a press went to, until its release
  EnvelopeList* rightPress = nullptr;  // the list a right press on an envelope went to
  EnvelopeList* focusedRow = nullptr;  // the focused bus row's list, while a bus row has the focus
  const TrackViewContext* focusedRowStrip = nullptr;  // the strip of that row
  tQZLIST* clipboard = nullptr;      // the envelope point clipboard
  // The last left double click away from the envelopes, to tell a third press.
  bool leftDoubleValid = false;
  LONG leftDoubleTime = 0;
  POINT leftDoublePoint{};
  TrackViewHost host{};
  const TrackViewHost* base = nullptr;
};
ToolState g_tool;

// The remembered list while it still belongs to a track or event of the
// strip's project (a closed project or a deleted owner drops it).
EnvelopeList* Known(const TrackViewContext* ctx, EnvelopeList* list);

bool ToolIsCurrent(const TrackViewContext* ctx) { return ctx && TrackView_GetEditTool(ctx) == kEnvelopeTool; }

QZTRACK* TrackAt(const TrackViewContext* ctx, int index) {
  if (!ctx || !ctx->project || !ctx->project->tracks || index < 0 || index >= ctx->project->tracks->count)
    return nullptr;
  return *QzList_Item<QZTRACK*>(ctx->project->tracks, index);
}

QZEVENT* EventAt(const QZTRACK* track, int index) {
  if (!track || !track->events || index < 0 || index >= track->events->count) return nullptr;
  return *QzList_Item<QZEVENT*>(track->events, index);
}

bool HasEnvelopes(const EnvelopeList* list) { return list && EnvelopeList_Count(list) > 0; }

EnvelopeList* Known(const TrackViewContext* ctx, EnvelopeList* list) {
  if (!list) return nullptr;
  for (int i = 0; TrackAt(ctx, i); ++i) {
    QZTRACK* track = TrackAt(ctx, i);
    if (&track->envelopes == list) return list;
    for (int k = 0; EventAt(track, k); ++k) {
      QZEVENT* event = EventAt(track, k);
      if (&event->envelopes == list) return list;
      if (track->type == QZTRACK_VIDEO &&
          (&event->video.transitionEnvelopes[0] == list || &event->video.transitionEnvelopes[1] == list))
        return list;
    }
  }
  // The bus rows' envelopes, and the video bus's.
  void* view = const_cast<TrackViewContext*>(ctx);
  const int rows = BusRows_GetCount(view, TRUE);
  for (int row = 0; row < rows; ++row) {
    int index = 0;
    if (BusRows_GetVideoBus(view, row, &index, TRUE)) {
      if (ctx->project && &ctx->project->envelopes == list) return list;
    } else if (STrackViewBusContext* context = BusRows_GetContext(view, row, TRUE); context && &context->envelopes == list) {
      return list;
    }
  }
  return nullptr;
}

// The list the tool edits, forgotten when it went away.
EnvelopeList* Current(const TrackViewContext* ctx) {
  if (g_tool.current && !Known(ctx, g_tool.current)) {
    g_tool.current = nullptr;
    g_tool.services.activeList = nullptr;
  }
  return g_tool.current;
}

// The list under the pointer: the event's when it has envelopes, else the row's.
EnvelopeList* ListUnder(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  TrackView_EventAreaHitTest(ctx, pane, x, y);
  const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
  if (!hit || !hit->track) return nullptr;
  if (hit->event && HasEnvelopes(&hit->event->envelopes)) return &hit->event->envelopes;
  if (HasEnvelopes(&hit->track->envelopes)) return &hit->track->envelopes;
  return nullptr;
}

// True when the pointer lies on the list's current envelope (a point or its line).
bool OnEnvelope(EnvelopeList* list, int x, int y) {
  if (!list || list->viewServices != &g_tool.services.view) return false;
  const int32_t current = list->currentEnvelope >= 0 ? list->currentEnvelope : 0;
  if (list->currentEnvelope < 0) list->currentEnvelope = current;
  return EnvelopeList_HitTest(list, x, y, current) != kEnvelopeHitNothing;
}

HRESULT Selection(const TrackViewContext* ctx, int64_t* start, int64_t* length) {
  TrackView_GetSelection(ctx, start, length);
  if (*length < 0) {
    *start += *length;
    *length = -*length;
  }
  return S_OK;
}

void ShowError(TrackViewContext* ctx, HRESULT hr) {
  if (FAILED(hr) && hr != QZ_E_CANCELLED && ctx->window)
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxStyle, kErrorBoxKind, hr, nullptr, 0);
}

void Changed(TrackViewContext* ctx) {
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshEnvelopes);
  TrackView_InvalidateAll(ctx, FALSE);
}

void ClearPointSelection(EnvelopeList* list) {
  if (!list) return;
  list->selectedFirst = -1;
  list->selectedCount = 0;
}

// Every list of the project loses its point selection.
void ClearAllPointSelections(TrackViewContext* ctx) {
  for (int i = 0; TrackAt(ctx, i); ++i) {
    QZTRACK* track = TrackAt(ctx, i);
    ClearPointSelection(&track->envelopes);
    for (int k = 0; EventAt(track, k); ++k) ClearPointSelection(&EventAt(track, k)->envelopes);
  }
  ClearPointSelection(Current(ctx));
}

// The list a paste goes to: the focus track's (without one, the current
// list), with an envelope added (volume, or composite level on a video track)
// when it has no current one.
HRESULT PasteTarget(TrackViewContext* ctx, EnvelopeList** out) {
  *out = nullptr;
  // A focused bus row takes the points; else the focus track.
  EnvelopeList* row = g_tool.focusedRowStrip == ctx ? Known(ctx, g_tool.focusedRow) : nullptr;
  QZTRACK* track = row ? nullptr : TrackView_GetFocusTrackRecord(ctx);
  EnvelopeList* list = row ? row : track ? &track->envelopes : Current(ctx);
  if (!list) return S_FALSE;
  if (EnvelopeList_At(list, list->currentEnvelope)) {
    list->viewServices = &EnvelopeTool_Services(ctx)->view;
    *out = list;
    return S_OK;
  }
  QZTRACK* owner = EnvelopeList_OwnerTrack(list);
  if (owner && list == &owner->envelopes) {
    const int32_t key = owner->type == QZTRACK_VIDEO ? kEnvCompositeLevel : kEnvVolume;
    if (!EnvelopeList_Find(list, key)) {
      const HRESULT hr = Track_AddEnvelopeForAll(ctx->project, owner, key);
      if (FAILED(hr)) return hr;
    }
    for (int32_t i = 0; i < EnvelopeList_Count(list); ++i)
      if (EnvelopeList_At(list, i)->typeKey == key) list->currentEnvelope = i;
    Envelope_SetTypeVisible(ctx->project, key, TRUE);
  }
  // A list not painted yet is edited through the strip's services too.
  list->viewServices = &EnvelopeTool_Services(ctx)->view;
  *out = list;
  return S_OK;
}

bool ClipHasPoints(const tQZLIST* clipboard) {
  for (int i = 0; clipboard && i < clipboard->count; ++i) {
    const auto* item = *QzList_Item<const ClipEventItem*>(const_cast<tQZLIST*>(clipboard), i);
    if (!item || item->head.kind != kClipItemEnvelope || !item->body) continue;
    // A payload of its own (checked when pasted) or an envelope read back from Windows.
    EnvelopeClip clip;
    if (!item->body->pointClip.empty() || EnvelopeClip_FromItem(item, &clip) == S_OK) return true;
  }
  return false;
}

// The point clipboard, read again from the Windows clipboard when another
// window placed it there.
tQZLIST* ReadClipboard(TrackViewContext* ctx) {
  if (!g_tool.clipboard && FAILED(EventClipboard_CreateList(&g_tool.clipboard))) return nullptr;
  if (ctx->window && (g_appPrefs.editing.alwaysUseWindowsClipboard || GetClipboardOwner() != ctx->window) &&
      IsClipboardFormatAvailable(EventClipboard_DataFormat())) {
    tQZLIST* fresh = nullptr;
    if (SUCCEEDED(EventClipboard_CreateList(&fresh))) {
      if (SUCCEEDED(EventClipboard_ReadSystemClipboard(ctx->window, ctx->project, fresh)) && ClipHasPoints(fresh)) {
        std::swap(fresh, g_tool.clipboard);
      }
      EventClipboard_DestroyList(fresh);
    }
  }
  return g_tool.clipboard;
}

bool CanCutCopy(const TrackViewContext* ctx) {
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  return EnvelopePoints_CanCutCopy(Current(ctx), s, l);
}

bool CanPaste(const TrackViewContext*) {
  return ClipHasPoints(g_tool.clipboard) || IsClipboardFormatAvailable(EventClipboard_DataFormat());
}

constexpr uint32_t kHitPartMask = 0xFFFF;
constexpr uint32_t kAutoScrollMoveFlags = 0x27;

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Parts where a right press draws a time selection as a left press would.
bool SelectionPart(uint32_t part) {
  return part == kPartNoTrack || part == kPartTrackRow || part == kPartSelectionStart || part == kPartSelectionEnd;
}

// A right press away from the envelopes: an unselected event under it
// becomes the clicked one; on an event's body it may become a right-button
// move, on empty space a time-selection drag (a double press starts one at
// once, a third press or a Ctrl double press selects the whole project).
// The press as the event area's helpers read it (hit, part, time, buttons).
const EventPressState& StorePress(TrackViewContext* ctx, MainTimeline* timeline, int x, int y, bool doubled,
                                  bool right) {
  EventPressState& press = timeline->press;
  press = EventPressState{};
  press.x = x;
  press.y = y;
  press.time = TrackView_XToTime(ctx, x);
  press.part = ctx->hitCode & kHitPartMask;
  press.hit = timeline->hit;
  press.doubleClick = doubled ? 1 : 0;
  press.right = right ? 1 : 0;
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  return press;
}

void RightPress(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys, LPARAM point) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !ctx->window) return;
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  ctx->state |= kStateFollowSuspended;
  const bool doubled = message == WM_RBUTTONDBLCLK;
  const EventPressState& press = StorePress(ctx, timeline, x, y, doubled, true);
  if (press.hit.event && !(press.hit.event->flags & kEventSelected)) {
    TrackView_SelectHitEvent(ctx, &press.hit, press.time);
    MainTimeline_InvalidateEvents(ctx);
  }
  if (press.part == kPartEventBody && press.hit.event) {
    ctx->dragMode = kModePendingEvent;
  } else if (press.part == kPartLockedEvent || SelectionPart(press.part)) {
    // As a left press: a pending click, a double press's selection drag, a
    // third press's whole project (a locked event takes a plain press).
    const bool asDouble = doubled && press.part != kPartLockedEvent;
    Timeline_ClickSelect(ctx, pane, asDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys, point);
  }
  SetCapture(ctx->window);
}

// A left press away from the envelopes: a double press selects between the
// event edges around it on its row (a time-selection drag without a row), a
// third press or a Ctrl double press selects the whole project; anything
// else places the cursor or draws a time selection.
LRESULT LeftPress(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys, LPARAM point) {
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  const bool doubled = message == WM_LBUTTONDBLCLK;
  const LONG now = GetMessageTime();
  const bool third = !doubled && g_tool.leftDoubleValid &&
                     static_cast<DWORD>(now - g_tool.leftDoubleTime) <= GetDoubleClickTime() &&
                     std::abs(x - g_tool.leftDoublePoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                     std::abs(y - g_tool.leftDoublePoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  g_tool.leftDoubleValid = doubled;
  g_tool.leftDoubleTime = now;
  g_tool.leftDoublePoint = POINT{x, y};
  const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
  if (ctx->window && (third || (doubled && (keys & MK_CONTROL)))) {
    ctx->state |= kStateFollowSuspended;
    TrackView_SelectAllTime(ctx, TRUE);
    ctx->dragMode = kModeConsumed;
    SetCapture(ctx->window);
    return 0;
  }
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (ctx->window && timeline && doubled && hit && hit->track) {
    ctx->state |= kStateFollowSuspended;
    StorePress(ctx, timeline, x, y, true, false);
    TrackView_BeginDoubleClickSelection(ctx, 0, x);
    ctx->dragMode = kModeDoubleClickSelect;
    SetCapture(ctx->window);
    return 0;
  }
  return Timeline_ClickSelect(ctx, pane, message, keys, point);
}

// The double-click selection follows the pointer until the release.
bool DoubleClickSelectionTakes(TrackViewContext* ctx, TrackViewPane* pane, UINT message, int x, int y) {
  if (ctx->dragMode != kModeDoubleClickSelect && ctx->dragMode != kModeConsumed) return false;
  if (message != WM_MOUSEMOVE && message != WM_LBUTTONUP && message != WM_CANCELMODE && message != kMsgAutoScrollTick)
    return false;
  if (ctx->dragMode == kModeDoubleClickSelect && GetCapture() == ctx->window) {
    if (message == WM_MOUSEMOVE || message == kMsgAutoScrollTick) {
      TrackView_ExtendDoubleClickSelection(ctx, x, FALSE);
      if (message == WM_MOUSEMOVE) TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoHorizontal);
      return true;
    }
    if (message == WM_LBUTTONUP) TrackView_ExtendDoubleClickSelection(ctx, x, TRUE);
  }
  if (message == WM_MOUSEMOVE || message == kMsgAutoScrollTick) return true;
  TrackView_StopAutoScroll(ctx);
  ctx->dragMode = 0;
  if (GetCapture() == ctx->window) ReleaseCapture();
  TrackView_ClearSnapIndicator(ctx);
  if (message == WM_LBUTTONUP) TrackView_SyncPointSelection(ctx);
  return true;
}

// Moves with the right button down: an event press past twice the drag
// threshold becomes a move of the selection that ends in the drop menu.
void RightMove(TrackViewContext* ctx, TrackViewPane* pane, WPARAM keys, LPARAM point) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || GetCapture() != ctx->window) return;
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  ctx->lastDragX = x;
  ctx->lastDragY = y;
  if (ctx->dragMode == kModePendingEvent) {
    const EventPressState& press = timeline->press;
    const int tx = std::max(ctx->dragThresholdX, 1) * 2, ty = std::max(ctx->dragThresholdY, 1) * 2;
    if (std::abs(x - press.x) <= tx && std::abs(y - press.y) <= ty) return;
    const BOOL groups = g_appPrefs.editing.ignoreEventGrouping ? FALSE : TRUE;
    ctx->dragMode = kModeConsumed;
    if (press.hit.event && TrackView_BeginCrossTrackMove(ctx, press.hit.event, kMoveRightDrag, groups))
      ctx->dragMode = kModeMove;
  }
  if (ctx->dragMode == kModeMove) {
    TrackView_DragTick(ctx, x, y, KeyDown(VK_SHIFT));
    TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoScrollMoveFlags);
  } else if (ctx->dragMode == kDragModePendingClick || ctx->dragMode == kDragModeTimeSelection) {
    Timeline_ClickSelect(ctx, pane, WM_MOUSEMOVE, keys, point);
  }
}

void EndRightGesture(TrackViewContext* ctx) {
  ctx->dragMode = 0;
  if (GetCapture() == ctx->window) ReleaseCapture();
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

// The right release: a move ends through the drop menu; any other press the
// tool captured opens the context menu at the release point.
void RightRelease(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  if (!ctx->window) return;
  const bool captured = GetCapture() == ctx->window;
  if (ctx->dragMode == kModeMove) {
    TrackView_DragTick(ctx, x, y, KeyDown(VK_SHIFT));
    // The drop menu takes the mouse; until it is done the gesture counts as consumed.
    ctx->dragMode = kModeConsumed;
    if (captured) ReleaseCapture();
    TrackView_EndEventMove(ctx, FALSE);
    EndRightGesture(ctx);
    return;
  }
  if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, x, y, false);
  TrackView_StopAutoScroll(ctx);
  EndRightGesture(ctx);
  if (captured) TrackView_ShowContextMenu(ctx, x, y, ctx->hitCode, 1);
}

// While a right-button move runs, the tick moves on and a cancel drops it.
bool RightGestureTakes(const TrackViewContext* ctx, UINT message) {
  const bool moving = ctx->dragMode == kModePendingEvent || ctx->dragMode == kModeMove;
  return moving && (message == WM_MOUSEMOVE || message == kMsgAutoScrollTick || message == WM_CANCELMODE);
}

LRESULT HostEditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ToolIsCurrent(ctx)) {
    const LRESULT handled = TrackView_EnvelopeEditMessage(ctx, message, wparam, lparam);
    if (handled != 1) return handled;
  }
  return g_tool.base && g_tool.base->OnEditMessage ? g_tool.base->OnEditMessage(ctx, message, wparam, lparam) : 0;
}

LRESULT HostCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam) {
  if (ToolIsCurrent(ctx)) {
    HRESULT hr = S_FALSE;
    bool handled = true;
    switch (LOWORD(wparam)) {
      case kEnvelopeToolMouseCmdCut: hr = TrackView_EnvelopePointsCopy(ctx, TRUE); break;
      case kEnvelopeToolMouseCmdCopy: hr = TrackView_EnvelopePointsCopy(ctx, FALSE); break;
      case kEnvelopeToolMouseCmdPaste: hr = TrackView_EnvelopePointsPaste(ctx, FALSE, 1); break;
      case kEnvelopeToolMouseCmdPasteInsert: hr = TrackView_EnvelopePointsPaste(ctx, FALSE, 1); break;
      case kEnvelopeToolMouseCmdPasteRepeat: hr = TrackView_EnvelopePointsPaste(ctx, FALSE, 0); break;
      case kEnvelopeToolMouseCmdDelete: hr = TrackView_EnvelopePointsDelete(ctx); break;
      default: handled = false; break;
    }
    if (handled) {
      ShowError(ctx, hr);
      return 0;
    }
  }
  return g_tool.base && g_tool.base->OnCommand ? g_tool.base->OnCommand(ctx, wparam, lparam) : 1;
}

LPCWSTR SystemCursor(int kernelCursor) {
  switch (kernelCursor) {
    case kEnvelopeCursorPoint: return IDC_SIZEALL;
    case kEnvelopeCursorAddPoint: return IDC_CROSS;
    case kEnvelopeCursorSegment: return IDC_SIZENS;
    case kEnvelopeCursorSelection: return IDC_SIZEALL;
    case kEnvelopeCursorPaint: return IDC_CROSS;
    default: return IDC_ARROW;
  }
}

}  // namespace

EnvelopeEditServices* EnvelopeTool_Services(TrackViewContext* ctx) {
  EnvelopeEditServices& s = g_tool.services;
  if (ctx) {
    s.view.window = ctx->window;
    s.strip = ctx;
    s.project = ctx->project;
  }
  s.pointText = TrackView_EnvelopePointText;
  return &s;
}

EnvelopeList* TrackView_GetCurrentEnvelopeList(const TrackViewContext* ctx) { return Current(ctx); }

bool TrackView_EnvelopePointsCanCutCopy(const TrackViewContext* ctx) { return ctx && CanCutCopy(ctx); }

bool TrackView_EnvelopePointsCanPaste(const TrackViewContext*) { return CanPaste(nullptr); }

void TrackView_SetCurrentEnvelopeList(TrackViewContext* ctx, EnvelopeList* list) {
  if (Current(ctx) && Current(ctx) != list) ClearPointSelection(Current(ctx));
  g_tool.current = list;
  g_tool.services.activeList = list;
  if (ctx) Changed(ctx);
}

LRESULT TrackView_EnvelopeToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                      LPARAM point) {
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  EnvelopeTool_Services(ctx);
  // A press that went to an envelope keeps its list until the release.
  if (g_tool.gesture) {
    EnvelopeList* list = g_tool.gesture;
    switch (message) {
      case WM_MOUSEMOVE:
        EnvelopeList_OnMouseMessage(list, message, keys, x, y);
        return 0;
      case WM_LBUTTONUP:
      case WM_CANCELMODE:
        g_tool.gesture = nullptr;
        EnvelopeList_OnMouseMessage(list, message, keys, x, y);
        if (GetCapture() == ctx->window) ReleaseCapture();
        Changed(ctx);
        return 0;
      default:
        break;
    }
  }
  if (KeyframeRows_OnMouse(ctx, message, keys, point)) return 0;
  if (DoubleClickSelectionTakes(ctx, pane, message, x, y)) return 0;
  if (RightGestureTakes(ctx, message)) {
    if (message == WM_MOUSEMOVE) {
      RightMove(ctx, pane, keys, point);
    } else if (message == kMsgAutoScrollTick) {
      if (ctx->dragMode == kModeMove && GetCapture() == ctx->window) TrackView_DragTick(ctx, x, y, TRUE);
      else TrackView_StopAutoScroll(ctx);
    } else {
      TrackView_StopAutoScroll(ctx);
      if (ctx->dragMode == kModeMove) TrackView_EndEventMove(ctx, TRUE);
      EndRightGesture(ctx);
    }
    return 0;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (ctx->dragMode != 0) return 0;
      EnvelopeList* list = ListUnder(ctx, pane, x, y);
      if (list && OnEnvelope(list, x, y)) {
        TrackView_SetCurrentEnvelopeList(ctx, list);
        // A double click on a line starts the drag of the point it adds.
        if (EnvelopeList_OnMouseMessage(list, message, keys, x, y) && g_tool.services.gestureFlags != 0) {
          g_tool.gesture = list;
          if (ctx->window && GetCapture() != ctx->window) SetCapture(ctx->window);
        }
        return 0;
      }
      if (list) TrackView_SetCurrentEnvelopeList(ctx, list);
      return LeftPress(ctx, pane, message, keys, point);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // A click that drew no time selection also selects the event under it.
      const bool click = message == WM_LBUTTONUP && ctx->dragMode == kDragModePendingClick;
      const MainTimeline* timeline = MainTimeline_FromContext(ctx);
      const EventHitRecord hit = timeline ? timeline->hit : EventHitRecord{-1, nullptr, -1, nullptr};
      const LRESULT r = Timeline_ClickSelect(ctx, pane, message, keys, point);
      if (click && hit.event) {
        if ((keys & MK_CONTROL) && !(keys & MK_SHIFT)) TrackView_ToggleEventSelection(ctx, hit.trackIndex, hit.eventIndex);
        else TrackView_SelectHitEvent(ctx, &hit, TrackView_XToTime(ctx, x));
      }
      if (message == WM_LBUTTONUP) TrackView_SyncPointSelection(ctx);
      return r;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      g_tool.rightPress = nullptr;
      if (ctx->dragMode != 0 || (keys & MK_LBUTTON)) return 0;
      EnvelopeList* list = ListUnder(ctx, pane, x, y);
      if (list && OnEnvelope(list, x, y)) {
        TrackView_SetCurrentEnvelopeList(ctx, list);
        g_tool.rightPress = list;
        return 0;
      }
      RightPress(ctx, pane, message, keys, point);
      return 0;
    }
    case WM_RBUTTONUP: {
      EnvelopeList* list = Known(ctx, g_tool.rightPress);
      g_tool.rightPress = nullptr;
      if (keys & MK_LBUTTON) return 0;
      if (list) {
        EnvelopeList_ShowContextMenu(list, keys, x, y);
        Changed(ctx);
        return 0;
      }
      RightRelease(ctx, pane, x, y);
      return 0;
    }
    case WM_CONTEXTMENU:
      return TrackView_EnvelopeToolContextMenu(ctx, pane);
    case WM_CANCELMODE:
      g_tool.rightPress = nullptr;
      if (Current(ctx)) EnvelopeList_OnMouseMessage(Current(ctx), message, keys, x, y);
      return Timeline_ClickSelect(ctx, pane, message, keys, point);
    default:
      return Timeline_ClickSelect(ctx, pane, message, keys, point);
  }
}

namespace {

// A shown list of a row or its event with the class of its hit parts.
struct ShownList {
  EnvelopeList* list;
  uint32_t partClass;
};

// The lists drawn for the track's row, or (without a track) for the event, in
// the order the hit test tries them: a video event's transition-in and
// transition-out progress envelopes (while that side has a fade), then the
// event's own.
int ShownListsOf(QZTRACK* track, QZEVENT* event, ShownList* out) {
  // Envelopes the view hides (View > Show Envelopes, or the stored switch of
  // the events' or the tracks' alone) take no clicks.
  if (track) {
    if (!g_appPrefs.editing.showEnvelopes) return 0;
    out[0] = {&track->envelopes, kPartTrackEnvelope};
    return 1;
  }
  if (!event || !g_appPrefs.editing.showEventEnvelopes) return 0;
  int n = 0;
  if (event->track && event->track->type == QZTRACK_VIDEO) {
    if (event->video.fadeInChain && event->fade.fadeIn > 0)
      out[n++] = {&event->video.transitionEnvelopes[0], kPartTransitionInEnvelope};
    if (event->video.fadeOutChain && event->fade.fadeOut > 0)
      out[n++] = {&event->video.transitionEnvelopes[1], kPartTransitionOutEnvelope};
  }
  out[n++] = {&event->envelopes, kPartEventEnvelope};
  return n;
}

// The first drawn list of the set with a point or line at (x, y), with the
// envelope editor's hit kind and the list's part class.
EnvelopeList* ShownListAt(TrackViewContext* ctx, QZTRACK* track, QZEVENT* event, int x, int y, int* kind,
                          uint32_t* partClass) {
  EnvelopeEditServices* services = EnvelopeTool_Services(ctx);
  ShownList lists[3];
  const int n = ShownListsOf(track, event, lists);
  for (int i = 0; i < n; ++i) {
    EnvelopeList* list = lists[i].list;
    if (!HasEnvelopes(list) || list->viewServices != &services->view) continue;
    if (list->displayRect.right <= list->displayRect.left) continue;
    *kind = EnvelopeList_HitTest(list, x, y, -1);
    if (*kind == kEnvelopeHitNothing) continue;
    if (partClass) *partClass = lists[i].partClass;
    return list;
  }
  return nullptr;
}

// The envelope list drawn for the track or the event that has a point or
// line at (x, y), the track's first, with the envelope editor's hit part.
EnvelopeList* ShownEnvelopeAt(TrackViewContext* ctx, QZTRACK* track, QZEVENT* event, int x, int y, int* part) {
  if (!track) return nullptr;
  if (EnvelopeList* list = ShownListAt(ctx, track, nullptr, x, y, part, nullptr)) return list;
  return event ? ShownListAt(ctx, nullptr, event, x, y, part, nullptr) : nullptr;
}

// The shown envelope line or point under the pointer for the other tools:
// the track's envelopes first, then those of the event there. Null for none.
EnvelopeList* EnvelopeLineUnder(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  // The question leaves the strip's hit record as the last hit test left it.
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return nullptr;
  const EventHitRecord kept = timeline->hit;
  TrackView_EventAreaHitTest(ctx, pane, x, y);
  const EventHitRecord under = timeline->hit;
  timeline->hit = kept;
  int part = kEnvelopeHitNothing;
  return ShownEnvelopeAt(ctx, under.track, under.event, x, y, &part);
}

}  // namespace

bool TrackView_EnvelopeLineMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                   LPARAM point) {
  if (!ctx) return false;
  const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  if (g_tool.gesture) {
    EnvelopeList* list = g_tool.gesture;
    switch (message) {
      case WM_MOUSEMOVE:
        EnvelopeList_OnMouseMessage(list, message, keys, x, y);
        return true;
      case WM_LBUTTONUP:
      case WM_CANCELMODE:
        g_tool.gesture = nullptr;
        EnvelopeList_OnMouseMessage(list, message, keys, x, y);
        if (GetCapture() == ctx->window) ReleaseCapture();
        Changed(ctx);
        return true;
      default:
        return false;
    }
  }
  // The right button opens the line's or point's menu on its release.
  if (message == WM_RBUTTONUP && g_tool.rightPress) {
    EnvelopeList* list = Known(ctx, g_tool.rightPress);
    g_tool.rightPress = nullptr;
    if (!list || (keys & MK_LBUTTON)) return list != nullptr;
    EnvelopeList_ShowContextMenu(list, keys, x, y);
    Changed(ctx);
    return true;
  }
  if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) {
    g_tool.rightPress = nullptr;
    if (ctx->dragMode != 0 || (keys & MK_LBUTTON)) return false;
    EnvelopeList* list = EnvelopeLineUnder(ctx, pane, x, y);
    if (!list) return false;
    TrackView_SetCurrentEnvelopeList(ctx, list);
    g_tool.rightPress = list;
    return true;
  }
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return false;
  if (ctx->dragMode != 0) return false;
  EnvelopeList* list = EnvelopeLineUnder(ctx, pane, x, y);
  if (!list) return false;
  TrackView_SetCurrentEnvelopeList(ctx, list);
  if (EnvelopeList_OnMouseMessage(list, message, keys, x, y) && g_tool.services.gestureFlags != 0) {
    g_tool.gesture = list;
    if (ctx->window && GetCapture() != ctx->window) SetCapture(ctx->window);
  }
  return true;
}

uint32_t TrackView_EnvelopePartAt(TrackViewContext* ctx, QZTRACK* track, QZEVENT* event, int x, int y) {
  if (!ctx || (!track && !event)) return 0;
  int kind = kEnvelopeHitNothing;
  uint32_t partClass = 0;
  EnvelopeList* list = ShownListAt(ctx, track, track ? nullptr : event, x, y, &kind, &partClass);
  if (!list) return 0;
  // The hover text of the point or line, while no envelope is being dragged.
  wchar_t text[kTooltipTextChars] = {};
  if (!g_tool.gesture && EnvelopeList_PointTipAt(list, x, y, kind, text, kTooltipTextChars) > 0)
    TrackView_SetHitTooltipText(ctx, text);
  return partClass | (static_cast<uint32_t>(kind) & kPartSubMask);
}

LPCWSTR TrackView_EnvelopeLineCursor(TrackViewContext* ctx, TrackViewPane* pane) {
  if (g_tool.gesture) return SystemCursor(EnvelopeList_CursorFor(&g_tool.services, kEnvelopeHitPoint));
  POINT p{};
  if (!ctx || !ctx->window || !GetCursorPos(&p) || !ScreenToClient(ctx->window, &p)) return nullptr;
  EnvelopeList* list = EnvelopeLineUnder(ctx, pane, p.x, p.y);
  if (!list) return nullptr;
  return SystemCursor(EnvelopeList_CursorFor(&g_tool.services, EnvelopeList_HitTest(list, p.x, p.y, -1)));
}

LPCWSTR TrackView_EnvelopeToolCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode) {
  const uint32_t part = hitCode & 0xFFFF;
  if (part == kPartSelectionStart || part == kPartSelectionEnd) return IDC_SIZEWE;
  POINT p{};
  if (!ctx || !ctx->window || !GetCursorPos(&p) || !ScreenToClient(ctx->window, &p)) return IDC_ARROW;
  EnvelopeList* list = g_tool.gesture ? g_tool.gesture : ListUnder(ctx, pane, p.x, p.y);
  if (!list || list->viewServices != &g_tool.services.view) return IDC_ARROW;
  const int hit = g_tool.gesture ? kEnvelopeHitPoint : EnvelopeList_HitTest(list, p.x, p.y, list->currentEnvelope);
  return SystemCursor(EnvelopeList_CursorFor(&g_tool.services, hit));
}

void TrackView_EnvelopeToolChange(TrackViewContext* ctx, TrackViewPane*, int phase, int) {
  if (!ctx) return;
  if (phase == kToolEntering) {
    EnvelopeColors_Recompute(TRUE);
    TrackView_SyncPointSelection(ctx);
  } else if (phase == kToolLeaving) {
    EnvelopeColors_Recompute(FALSE);
    g_tool.gesture = nullptr;
    ClearAllPointSelections(ctx);
    g_tool.current = nullptr;
    g_tool.services.activeList = nullptr;
  } else {
    return;
  }
  TrackView_InvalidateAll(ctx, FALSE);
}

// The list becomes the tool's, with its points inside the time selection
// selected; the other lists lose their point selection.
static void MakeCurrentWithSelection(TrackViewContext* ctx, EnvelopeList* list) {
  ClearAllPointSelections(ctx);
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  if (l > 0 && HasEnvelopes(list)) EnvelopeList_SelectPointsInRange(list, s, l);
  g_tool.current = list;
  g_tool.services.activeList = list;
  TrackView_InvalidateAll(ctx, FALSE);
}

void TrackView_FollowFocusedRowEnvelopes(TrackViewContext* ctx, EnvelopeList* list) {
  if (!ctx || !list) return;
  g_tool.focusedRow = list;
  g_tool.focusedRowStrip = ctx;
  if (ToolIsCurrent(ctx)) MakeCurrentWithSelection(ctx, list);
}

void TrackView_EnvelopeToolFollowFocusTrack(TrackViewContext* ctx) {
  if (g_tool.focusedRowStrip == ctx) {
    g_tool.focusedRow = nullptr;
    g_tool.focusedRowStrip = nullptr;
  }
  QZTRACK* focus = TrackView_GetFocusTrackRecord(ctx);
  if (!focus || !ToolIsCurrent(ctx)) return;
  EnvelopeList* current = Current(ctx);
  if (current && EnvelopeList_OwnerTrack(current) == focus) return;
  MakeCurrentWithSelection(ctx, &focus->envelopes);
}

LRESULT TrackView_EnvelopeToolNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam,
                                     LPARAM lparam) {
  if (code == kNotifyKeyDown && Current(ctx) && EnvelopeList_OnKey(Current(ctx), static_cast<UINT>(wparam), TRUE))
    return 1;
  return TrackView_EventAreaNotify(ctx, pane, code, wparam, lparam);
}

void TrackView_SyncPointSelection(TrackViewContext* ctx) {
  if (!ctx) return;
  ClearAllPointSelections(ctx);
  EnvelopeList* list = Current(ctx);
  if (!list && g_tool.focusedRowStrip == ctx) list = Known(ctx, g_tool.focusedRow);
  QZTRACK* focus = TrackView_GetFocusTrackRecord(ctx);
  if (!list && focus && HasEnvelopes(&focus->envelopes)) list = &focus->envelopes;
  if (!list) return;
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  if (l > 0) EnvelopeList_SelectPointsInRange(list, s, l);
  g_tool.current = list;
  g_tool.services.activeList = list;
  TrackView_InvalidateAll(ctx, FALSE);
}

// With the envelope tool: the track becomes the focus track (its selection
// kept) and the first of the lists that has envelopes the tool's, each with
// its points inside the time selection selected.
static void SelectPointsOf(TrackViewContext* ctx, QZTRACK* track, std::initializer_list<EnvelopeList*> lists) {
  if (!ToolIsCurrent(ctx) || !track || !ctx->project) return;
  const int index = Project_FindTrackIndex(ctx->project, track);
  if (index < 0) return;
  TrackView_SetFocusTrack(ctx, index, kFocusKeepSelected);
  ClearAllPointSelections(ctx);
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  EnvelopeList* first = nullptr;
  for (EnvelopeList* list : lists) {
    if (!HasEnvelopes(list)) continue;
    if (l > 0) EnvelopeList_SelectPointsInRange(list, s, l);
    if (!first) first = list;
  }
  if (first) {
    g_tool.current = first;
    g_tool.services.activeList = first;
  }
  TrackView_InvalidateAll(ctx, FALSE);
}

void TrackView_SelectTrackEnvelopePoints(TrackViewContext* ctx, QZTRACK* track) {
  if (track) SelectPointsOf(ctx, track, {&track->envelopes});
}

void TrackView_SelectEventEnvelopePoints(TrackViewContext* ctx, QZEVENT* event) {
  if (!event) return;
  if (event->type == QZTRACK_VIDEO)
    SelectPointsOf(ctx, event->track,
                   {&event->envelopes, &event->video.transitionEnvelopes[0], &event->video.transitionEnvelopes[1]});
  else
    SelectPointsOf(ctx, event->track, {&event->envelopes});
}

void TrackView_SelectAllTime(TrackViewContext* ctx, BOOL select) {
  if (!ctx) return;
  const int64_t length = ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
  TrackView_SetSelection(ctx, 0, select ? length : 0);
}

HRESULT TrackView_EnvelopePointsCopy(TrackViewContext* ctx, BOOL cut) {
  if (!ctx) return E_POINTER;
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  if (!EnvelopePoints_CanCutCopy(Current(ctx), s, l)) return S_FALSE;
  if (!g_tool.clipboard && FAILED(EventClipboard_CreateList(&g_tool.clipboard))) return E_OUTOFMEMORY;
  const HRESULT hr = EnvelopePoints_Copy(Current(ctx), s, l, g_tool.clipboard, cut);
  if (FAILED(hr)) return hr;
  // Other strips and instances read the points from the Windows clipboard.
  if (ctx->window) {
    ctx->clipboardList = &g_tool.clipboard;
    EventClipboard_PublishFrom(ctx->window, g_tool.clipboard);
  }
  if (cut) TrackView_SyncPointSelection(ctx);
  Changed(ctx);
  return hr;
}

HRESULT TrackView_EnvelopePointsDelete(TrackViewContext* ctx) {
  if (!ctx) return E_POINTER;
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  const HRESULT hr = EnvelopePoints_Delete(Current(ctx), s, l);
  TrackView_SyncPointSelection(ctx);
  Changed(ctx);
  return hr;
}

HRESULT TrackView_EnvelopePointsPaste(TrackViewContext* ctx, BOOL keepCursor, int count) {
  if (!ctx || !ctx->project) return E_POINTER;
  tQZLIST* clipboard = ReadClipboard(ctx);
  if (!ClipHasPoints(clipboard)) return S_FALSE;
  int32_t copies = count;
  double spacing = 0.0;
  int32_t seamless = 1;
  if (count < 1) {
    PasteRepeatSettings& stored = g_pasteRepeatSettings;
    copies = stored.count;
    spacing = stored.spacing;
    seamless = stored.evenSpacing;
    int32_t unit = stored.timeFormat;
    QZTIMESETTINGS format = ctx->timeFormat;
    const int answer = PasteRepeatDialog_Show(ctx->window, &format, &copies, &spacing, &seamless, &unit);
    if (answer < 0) return E_FAIL;
    if (answer > 0) return S_FALSE;  // cancelled: nothing to tell
    stored.count = copies;
    stored.spacing = spacing;
    stored.evenSpacing = seamless;
    stored.timeFormat = unit;
  }
  if (copies < 1) return S_FALSE;
  EnvelopeList* target = nullptr;
  HRESULT hr = PasteTarget(ctx, &target);
  if (hr != S_OK) return hr;
  int64_t s = 0, l = 0;
  Selection(ctx, &s, &l);
  const int64_t at = l > 0 ? s : ctx->cursor;
  const int64_t step = seamless ? 0 : std::llround(spacing);
  int64_t clipLength = 0;
  hr = EnvelopePoints_PasteSpaced(target, clipboard, at, copies, step, &clipLength);
  if (FAILED(hr)) return hr;
  g_tool.current = target;
  if (l == 0 && !keepCursor) {
    const int64_t advance = seamless ? clipLength * copies : std::llround(spacing * copies);
    TrackView_MoveCursor(ctx, ctx->cursor + advance, 0);
  }
  TrackView_SyncPointSelection(ctx);
  Changed(ctx);
  return hr;
}

LRESULT TrackView_EnvelopeEditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM) {
  if (!ToolIsCurrent(ctx)) return 1;
  HRESULT hr = S_OK;
  switch (message) {
    case WM_CUT: hr = TrackView_EnvelopePointsCopy(ctx, TRUE); break;
    case WM_COPY: hr = TrackView_EnvelopePointsCopy(ctx, FALSE); break;
    case WM_PASTE: hr = TrackView_EnvelopePointsPaste(ctx, FALSE, 1); break;
    case WM_CLEAR: hr = TrackView_EnvelopePointsDelete(ctx); break;
    case WM_UNDO:
      if (ctx->project) hr = Undo_OnCommand(ctx->project, wparam ? kCmdEditRedo : kCmdEditUndo, 1);
      break;
    case kQueryCanCut:
    case kQueryCanCopy: return CanCutCopy(ctx) ? 1 : 0;
    case kQueryCanDelete: {
      int64_t s = 0, l = 0;
      Selection(ctx, &s, &l);
      return l > 0 && Current(ctx) && EnvelopeList_At(Current(ctx), Current(ctx)->currentEnvelope) ? 1 : 0;
    }
    case kQueryCanPaste:
    case kQueryCanPasteSpecial: return CanPaste(ctx) ? 1 : 0;
    case kQueryCanUndo: return ctx->project && Undo_GetStepCount(ctx->project, kCmdEditUndo) > 0 ? 1 : 0;
    case kQueryPaste: hr = TrackView_EnvelopePointsPaste(ctx, FALSE, wparam == 1 ? 0 : 1); break;
    case kQueryHasSelectedPoints: return Current(ctx) && Current(ctx)->selectedCount > 0 ? 1 : 0;
    case kQuerySelectAllTime: TrackView_SelectAllTime(ctx, wparam == 0); return 0;
    default: return 1;
  }
  ShowError(ctx, hr);
  return 0;
}

// The strips the tool wraps are the ones whose envelopes it edits: their
// lists are painted with its services, so that its hit tests find them.
static void* StripEnvelopeServices(TrackViewContext* ctx) {
  return ctx && ctx->host == &g_tool.host ? &EnvelopeTool_Services(ctx)->view : nullptr;
}

const TrackViewHost* EnvelopeTool_WrapHost(const TrackViewHost* base) {
  TrackView_EnvelopeServicesFor = StripEnvelopeServices;
  g_tool.base = base;
  if (base) g_tool.host = *base;
  g_tool.host.OnEditMessage = HostEditMessage;
  g_tool.host.OnCommand = HostCommand;
  return &g_tool.host;
}

void EnvelopeTool_ForgetStrip(TrackViewContext* ctx) {
  if (ctx && g_tool.focusedRowStrip == ctx) {
    g_tool.focusedRow = nullptr;
    g_tool.focusedRowStrip = nullptr;
  }
  if (!ctx || g_tool.services.strip != ctx) return;
  g_tool.services.strip = nullptr;
  g_tool.services.project = nullptr;
  g_tool.services.activeList = nullptr;
  g_tool.current = nullptr;
  g_tool.gesture = nullptr;
  g_tool.rightPress = nullptr;
}

void EnvelopeTool_ReleaseClipboard() {
  if (g_tool.clipboard) EventClipboard_DestroyList(g_tool.clipboard);
  g_tool.clipboard = nullptr;
  g_tool.current = nullptr;
  g_tool.gesture = nullptr;
}
