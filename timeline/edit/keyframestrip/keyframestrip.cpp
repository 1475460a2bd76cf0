/*
 * Runs a keyframe strip as a small timeline view with its own context, window and panes, filled
 * from a keyframe source descriptor. Window messages reach the strip through the host table; the
 * callbacks recover the strip from the context and pass keyframe work to the operations on its
 * `keys` state, which use the descriptor. Strip time counts from the source's start, so an
 * exchange of cursors with the main view, `TrackView_Current`, adds or subtracts that start. The
 * strip's row scroll state is authoritative and is mirrored into the context for the vertical bar.
 * Create a strip first, then give it a source: without one, commands and cursor changes are
 * ignored.
 */
#include "timeline/edit/keyframestrip/keyframestrip.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "kernel/base/qzlist.h"
#include "model/services/timelineview.h"
#include "persistence/undocommands.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"
#include "timeline/rulers/timeboxmenu.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewservices.h"
#include "timeline/view/trackviewtoolbar.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/toolbars/commandbuttons.h"

// Last header width set on any strip, taken over by strips created later. 0 means none has been
// set yet, and the default width is used.
int32_t KeyframeStrip_SharedHeaderWidth = 0;

namespace {

constexpr int kKeyframeStripCurrentRow = -1;
constexpr uint32_t kVerticalBarFlags = 416;
constexpr uint32_t kHorizontalBarMode = 2;
constexpr uint32_t kBandsHeaderResized = 0x1400;
constexpr uint32_t kBandsRows = 0x7800;
constexpr uint32_t kRowRangeRecount = 4;
// Same bit as the next constant but a different flag word: this one is passed in when the cursor
// is set, the other is tested in the flags handed to the cursor-changed callback.
constexpr uint32_t kCursorCentreFlag = 0x800;
constexpr uint32_t kCursorChangedCentre = 0x800;  // bit 11 of the cursor-changed flags
constexpr int kRulerTimeFormat = 17;
constexpr int kTooltipCharacters = 80;
constexpr UINT kMsgRedo = 2025;
constexpr UINT kMsgCanCut = 0x7f01, kMsgCanCopy = 0x7f02, kMsgCanDelete = 0x7f04, kMsgCanClear = 0x7f08;
constexpr int kJapaneseExtra = 2;

// The program's sync-cursor choice, shared by every strip of this run.
bool SyncCursor() { return g_appPrefs.keyframeSyncMode != 0; }
// Guards against a cursor change of one strip re-entering through another.
bool g_handlingCursor = false;

LRESULT NoHelp(TrackViewContext*, UINT, WPARAM, LPARAM) { return 0; }

// Turns the answer round: `KeyframeStrip_RunCommand` gives 0 for handled, while the host expects
// 1. Notification codes other than 0, click and repeat are dropped, so other button notifications
// do not run the command.
LRESULT OnCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM) {
  KeyframeStrip* strip = KeyframeStrip_FromContext(ctx);
  if (!strip) return 0;
  const WORD code = HIWORD(wparam);
  if (code != 0 && code != kButtonNotifyClick && code != kButtonNotifyRepeat) return 0;
  return KeyframeStrip_RunCommand(strip, LOWORD(wparam)) == 0 ? 1 : 0;
}

LRESULT OnNotify(TrackViewContext*, WPARAM, LPARAM lparam) {
  auto* header = reinterpret_cast<NMHDR*>(lparam);
  if (!header || header->code != TTN_GETDISPINFOW) return 0;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
  const wchar_t* text = Command_GetTooltipText(static_cast<int>(header->idFrom));
  // `lstrcpynW` counts the terminator, so at most 79 characters are shown and longer text is cut,
  // never overrun.
  if (text) lstrcpynW(info->szText, text, std::min<int>(kTooltipCharacters, ARRAYSIZE(info->szText)));
  return 1;
}

// The program's palette, realized in the strip's window.
LRESULT OnPalette(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM) {
  const TrackViewWindowServices* services = TrackView_WindowServices();
  if (!ctx || !ctx->window || !services || !services->PaletteMessage) return 0;
  return services->PaletteMessage(ctx->window, message, wparam);
}

void OnCursorSet(TrackViewContext* ctx, uint32_t flags) { KeyframeStrip_OnCursorChanged(ctx, flags); }

void SetVerticalRange(TrackViewContext* ctx, int32_t position, int32_t extent, uint32_t flags) {
  KeyframeStrip_SetRowRange(ctx, position, extent, flags);
}

// The entries are positional and must keep the order of the fields of `TrackViewHost`; a callback
// added or moved there has to be matched here.
const TrackViewHost kHost = {
    NoHelp,  OnCommand, nullptr, OnNotify, KeyframeStrip_EditMessage, nullptr, OnPalette, nullptr, nullptr, nullptr,
    OnCursorSet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SetVerticalRange, nullptr};

// Keyframe strips never play.
const TrackViewTransport kTransport = {
    [](TrackViewContext*, int) {},
    [](TrackViewContext*, int64_t, int64_t, int64_t, int64_t, int, double) {},
    [](TrackViewContext*, int) { return 0; },
    [](TrackViewContext*, int64_t) {},
    [](TrackViewContext*, int) {},
    [](TrackViewContext*) {},
    [](TrackViewContext*, int) {},
    [](TrackViewContext*) -> int64_t { return 0; },
    [](TrackViewContext*, int) {}};

// Gate for commands and keyframe edits. A source that cannot count keyframes is treated as having
// no rows, even if it reports some.
bool HasRows(KeyframeStrip* strip) {
  return strip->hasSource && strip->keys.desc.GetKeyframeCount && KeyframeSource_GetRowCount(&strip->keys.desc) > 0;
}

void Repaint(KeyframeStrip* strip) {
  if (strip->ctx->window) InvalidateRect(strip->ctx->window, nullptr, FALSE);
}

}  // namespace

// Row height in pixels from the system message font, or from 16 when the metrics cannot be read. A
// full row is rounded up to even, a half one is forced odd. With a font height of -12: 12 + 3 =
// 15, rounded to 16, and the half is 16 / 2 + 1 = 9. In a Japanese interface: 15 + 2 = 17, rounded
// to 18, and the half is 10, made 11.
int UIFont_GetRowHeight(int full) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  int height = 16;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) && metrics.lfMessageFont.lfHeight)
    height = std::abs(metrics.lfMessageFont.lfHeight) + 3;  // the font's cell height with its leading
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE) height += kJapaneseExtra;
  height += height & 1;
  if (full) return height;
  const int half = height / 2 + 1;
  return half | 1;
}

int KeyframeRow_InnerHeight(int height, int full) { return full ? height - 1 : height - 2; }

// The owner pointer is untyped, so the tag and the pointer back to the same context must both
// match before the cast is relied on. Callbacks get null for a context that belongs to something
// else.
KeyframeStrip* KeyframeStrip_FromContext(const TrackViewContext* ctx) {
  if (!ctx || !ctx->owner) return nullptr;
  auto* strip = static_cast<KeyframeStrip*>(ctx->owner);
  return strip->tag == kKeyframeStripTag && strip->ctx == ctx ? strip : nullptr;
}

HWND KeyframeStrip_Window(const KeyframeStrip* strip) { return strip && strip->ctx ? strip->ctx->window : nullptr; }

// On success the caller owns the strip and ends it with `KeyframeStrip_Destroy`. On failure after
// the argument checks, `*out` stays null and what was built so far is undone in place, so a new
// step that can fail needs its own clean-up.
HRESULT KeyframeStrip_Create(KeyframeStrip** out, HWND parent, int controlId) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!parent) return E_INVALIDARG;
  // Allocated with `calloc`, so every field starts as zero and the strip must be released with
  // `free`, not `delete`.
  auto* strip = static_cast<KeyframeStrip*>(calloc(1, sizeof(KeyframeStrip)));
  if (!strip) return E_OUTOFMEMORY;
  // Zeroed memory is not enough here: the default initialisers set `focusKeyframe` to -1, where 0
  // would mean the first keyframe has the focus.
  new (&strip->keys) KeyframeStripState();
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  if (FAILED(TrackView_AllocContext(&strip->ctx))) {
    free(strip);
    return E_OUTOFMEMORY;
  }
  if (!TrackView_RegisterClass(instance)) {
    TrackView_FreeContext(strip->ctx);
    free(strip);
    return E_FAIL;
  }
  strip->ownerWindow = parent;
  // Set before the window is created, because creation already sends messages and
  // `KeyframeStrip_FromContext` answers null until the tag is there.
  strip->tag = kKeyframeStripTag;
  TrackViewContext* ctx = strip->ctx;
  TrackView_InitContext(ctx, strip);
  TrackView_SetGridSpacing(ctx, g_appPrefs.editing.gridSpacing);
  ctx->panes[kPaneMarkerBar]->handlers = TrackView_DefaultPaneHandlers();
  ctx->panes[5]->handlers = TrackView_DefaultPaneHandlers();
  ctx->panes[kPaneHorizontalBar]->flags = kHorizontalBarMode;
  ctx->panes[kPaneVerticalBar]->flags = kVerticalBarFlags;
  ctx->rowUnit = 1;  // the vertical bar counts rows: its arrows step by one
  ctx->panes[kPaneTrackList]->handlers = KeyframeStrip_HeaderHandlers();
  ctx->panes[kPaneEventArea]->handlers = KeyframeStrip_AreaHandlers();
  ctx->panes[kPaneEventArea]->data.eventArea.toolTables[0] = KeyframeStrip_AreaHandlers();
  ctx->panes[kPaneRuler]->handlers = TimeRuler_PaneHandlers();
  ctx->panes[kPaneBottomToolbar]->handlers = TrackView_ToolbarHandlers();
  ctx->timeBoxMenu = TrackView_ShowTimeBoxMenu;
  ctx->toolbar.definitionId = kToolbarKeyframeStrip;
  ctx->timeFormat.timeFormat = kRulerTimeFormat;
  ctx->rightMargin = kKeyframeStripRightMargin;
  ctx->transport = &kTransport;
  ctx->host = &kHost;
  ctx->width = 1;
  strip->rowHeight = UIFont_GetRowHeight(1);
  strip->headerWidth = KeyframeStrip_SharedHeaderWidth ? KeyframeStrip_SharedHeaderWidth : kKeyframeHeaderDefaultWidth;
  strip->syncButton = SyncCursor() ? kSyncButtonOn : kSyncButtonOff;
  if (!TrackView_CreateWindow(ctx, parent, controlId, WS_CLIPCHILDREN)) {
    TrackView_FreeContext(ctx);
    // Balances the successful class registration above, as `KeyframeStrip_Destroy` does.
    TrackView_ModuleShutdown(instance);
    free(strip);
    return E_FAIL;
  }
  *out = strip;
  return S_OK;
}

void KeyframeStrip_Destroy(KeyframeStrip* strip) {
  if (!strip) return;
  TrackViewContext* ctx = strip->ctx;
  // Read before the window goes, since the handle is no use after `DestroyWindow`. A strip without
  // a window falls back to the module of the process.
  HINSTANCE instance = ctx->window ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(ctx->window, GWLP_HINSTANCE))
                                   : GetModuleHandleW(nullptr);
  if (ctx->window) DestroyWindow(ctx->window);
  // The copied items are released before the list that holds them, and while `keys` still has its
  // descriptor.
  KeyframeClipboard_Clear(&strip->keys);
  if (strip->keys.clipboard) QzList_Destroy(strip->keys.clipboard);
  TrackView_FreeContext(ctx);
  TrackView_ModuleShutdown(instance);
  free(strip);
}

// Connects the strip to a source, or disconnects it when `desc` is null. Besides the descriptor it
// resets the sync button, the timeline length and the visible range, then lays the window out
// again.
void KeyframeStrip_SetSource(KeyframeStrip* strip, const KeyframeSourceDesc* desc) {
  if (!strip) return;
  TrackViewContext* ctx = strip->ctx;
  const uint32_t kind = desc ? desc->kind : 0;
  // Generated media and media effects cannot be synchronised with the main cursor, whatever the
  // preference says.
  strip->syncButton = (kind == kKeyframeSourceGenerated || kind == kKeyframeSourceMediaFx)
                          ? kSyncButtonDisabled
                          : (SyncCursor() ? kSyncButtonOn : kSyncButtonOff);
  strip->hasSource = desc != nullptr;
  strip->keys.window = ctx->window;
  KeyframeStrip_SetSource(&strip->keys, desc);
  // At least 1, so that a missing or empty source does not leave a visible range of zero, which
  // the time and pixel conversions would have to divide by.
  const int64_t length = std::max<int64_t>(KeyframeSource_GetLength(&strip->keys.desc), 1);
  TrackView_SetTimelineLength(ctx, length);
  // Sources of an event or of media are shown from end to end. Track effects, output effects and
  // the further chain take over the main view's visible range instead, provided there is such a
  // view and it shows a duration above 0.
  const bool whole = kind == kKeyframeSourceEventFx || (kind >= kKeyframeSourceGenerated && kind <= kKeyframeSourceTransitionOut);
  const auto* main = static_cast<const TrackViewContext*>(TrackView_Current);
  if (whole || !main || main == ctx || main->visibleDuration <= 0) TrackView_SetVisibleRange(ctx, 0, length, 0);
  else TrackView_SetVisibleRange(ctx, main->visibleStart, main->visibleDuration, 0);
  KeyframeStrip_SetLength(strip, length);
  if (ctx->window) {
    RECT client;
    GetClientRect(ctx->window, &client);
    // The client size has not changed, so Windows sends no `WM_SIZE`; the layout is run directly.
    TrackView_OnSize(ctx, SIZE_RESTORED, client.right, client.bottom);
  }
  Repaint(strip);
}

void KeyframeStrip_SetLength(KeyframeStrip* strip, int64_t length) {
  if (!strip) return;
  TrackView_SetTimelineLength(strip->ctx, length);
  TrackView_EnsureCursorVisible(strip->ctx, 0);
}

// Tells the source first, then records the row in the descriptor. The row is not range-checked
// here.
void KeyframeStrip_SetCurrentRow(KeyframeStrip* strip, int row, BOOL relayout) {
  if (!strip || !strip->hasSource) return;
  KeyframeSourceDesc* desc = &strip->keys.desc;
  if (desc->SetCurrentRow) desc->SetCurrentRow(desc, row);
  desc->currentRow = row;
  // The focus is an index within the old row and means nothing in the new one.
  strip->keys.focusKeyframe = -1;
  // Passes the present width and remember bit back in unchanged: the call is made for the layout
  // it triggers.
  if (relayout) KeyframeStrip_SetHeaderWidth(strip, (strip->ctx->state & kKeyframeStateRememberWidth) != 0, strip->headerWidth);
  else Repaint(strip);
}

// The clamped width is shared with later strips whether or not `remember` is set; that argument
// only sets or clears a state bit of this strip.
void KeyframeStrip_SetHeaderWidth(KeyframeStrip* strip, BOOL remember, int width) {
  if (!strip) return;
  width = std::clamp(width, kKeyframeHeaderMinWidth, kKeyframeHeaderMaxWidth);
  strip->headerWidth = width;
  KeyframeStrip_SharedHeaderWidth = width;
  if (remember) strip->ctx->state |= kKeyframeStateRememberWidth;
  else strip->ctx->state &= ~kKeyframeStateRememberWidth;
  if (HWND window = strip->ctx->window) {
    RECT client;
    GetClientRect(window, &client);
    // Sent, not posted, so the panes have their new places before the bands are invalidated.
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    TrackView_Invalidate(strip->ctx, kBandsHeaderResized);
  }
}

// Scrolls by the least amount that shows the row. With 5 visible rows from row 0, asking for row 7
// gives 7 - 5 + 1 = 3, so rows 3 to 7 show. Nothing is repainted here.
void KeyframeStrip_ScrollToRow(KeyframeStrip* strip, int row) {
  if (!strip) return;
  const int visible = std::max(strip->visibleRows, 1);
  if (row < strip->firstRow) strip->firstRow = row;
  else if (row >= strip->firstRow + visible) strip->firstRow = row - visible + 1;
  strip->firstRow = std::clamp(strip->firstRow, 0, std::max(strip->rowTotal - visible, 0));
  KeyframeStrip_SyncVerticalBar(strip);
}

// Mirrors the row state into the context in units of rows, not pixels. Call it after changing
// `firstRow`, `visibleRows` or `rowTotal`.
void KeyframeStrip_SyncVerticalBar(KeyframeStrip* strip) {
  if (!strip) return;
  TrackViewContext* ctx = strip->ctx;
  ctx->panes[kPaneVerticalBar]->data.vertical.contentExtent = std::max(strip->rowTotal, 0);
  ctx->verticalPosition = strip->firstRow;
  ctx->verticalExtent = std::max(strip->visibleRows, 1);
}

void KeyframeStrip_SetRowRange(TrackViewContext* ctx, int32_t first, int32_t count, uint32_t flags) {
  KeyframeStrip* strip = KeyframeStrip_FromContext(ctx);
  if (!strip) return;
  if (flags & kRowRangeRecount) strip->rowTotal = KeyframeSource_GetRowCount(&strip->keys.desc);
  // Clamped before `firstRow`, whose upper limit depends on it. With 10 rows, a count of 4 and a
  // first row of 9, the strip starts at row 6. Without rows, the count is 1 and the first row 0.
  strip->visibleRows = std::clamp(count, 1, std::max(strip->rowTotal, 1));
  strip->firstRow = std::clamp(first, 0, std::max(strip->rowTotal - strip->visibleRows, 0));
  KeyframeStrip_SyncVerticalBar(strip);
  TrackView_Invalidate(ctx, kBandsRows);
}

// Not limited to the pane: a row scrolled off the top gives a value above the pane's top edge.
int KeyframeStrip_RowTop(const KeyframeStrip* strip, int row) {
  return strip->ctx->panes[kPaneEventArea]->rect.top + (row - strip->firstRow) * strip->rowHeight;
}

bool KeyframeStrip_RowAtY(const KeyframeStrip* strip, int y, int* row) {
  if (!strip || strip->rowHeight <= 0) return false;
  const int top = strip->ctx->panes[kPaneEventArea]->rect.top;
  // Needed because integer division rounds towards zero: a point just above the area would
  // otherwise count as the first visible row.
  if (y < top) return false;
  // With the top at 20, rows 16 high and `firstRow` 2, y = 55 gives 2 + 35 / 16 = row 4.
  const int r = strip->firstRow + (y - top) / strip->rowHeight;
  if (r >= strip->rowTotal || r >= strip->firstRow + strip->visibleRows) return false;
  if (row) *row = r;
  return true;
}

// Returns the kind of button and fills the square even for a row that has none, so callers must
// check the kind. A row 16 high gets a 14 pixel square starting 2 pixels below the row's top.
int KeyframeStrip_RowButtonRect(RECT* rect, KeyframeStrip* strip, int row) {
  KeyframeSourceDesc* desc = &strip->keys.desc;
  const int kind = desc->GetRowButton ? desc->GetRowButton(desc, row) : kRowButtonNone;
  const int side = strip->rowHeight - 2;
  const int left = strip->ctx->panes[kPaneTrackList]->rect.left + 5;
  const int top = KeyframeStrip_RowTop(strip, row) + 2;
  if (rect) *rect = {left, top, left + side, top + side};
  return kind;
}

int64_t KeyframeStrip_HalfRowDuration(const KeyframeStrip* strip) {
  const TrackViewContext* ctx = strip->ctx;
  // Multiplies in 64 bits before dividing, to keep precision. A row height of 16, a duration of
  // 3000 and a width of 300 give 15 * 3000 / 300 / 2 = 75.
  return static_cast<int64_t>(strip->rowHeight - 1) * ctx->visibleDuration / std::max(ctx->width, 1) / 2;
}

int64_t KeyframeStrip_XToTime(const KeyframeStrip* strip, int x) { return TrackView_XToTime(strip->ctx, x); }

int KeyframeStrip_TimeToX(const KeyframeStrip* strip, int64_t time) {
  const TrackViewContext* ctx = strip->ctx;
  if (ctx->visibleDuration <= 0) return -1;
  const double x = static_cast<double>(ctx->panes[kPaneEventArea]->rect.left) +
                   static_cast<double>(time - ctx->visibleStart) * ctx->width / static_cast<double>(ctx->visibleDuration);
  // Clamped while still 64 bits wide, so a time far outside the view cannot overflow the `int`.
  // Within range, a left edge of 100, a width of 400 and a view of 2000 from 1000 put time 1500 at
  // x = 200.
  return static_cast<int>(std::clamp<int64_t>(TrackView_Round(x), -16384, 16383));
}

void TrackView_SetCursorAndCenter(TrackViewContext* ctx, int64_t time, BOOL centre) {
  if (!ctx || ctx->visibleDuration <= 0) return;
  TrackView_SetCursorAndSelection(ctx, time, 0, centre ? (kCursorCentreFlag | kSelectJumpPlayback) : kSelectJumpPlayback);
  TrackView_EnsureCursorVisible(ctx, centre ? 1 : 0);
}

void KeyframeStrip_MoveCursorTo(KeyframeStrip* strip, int64_t time) {
  if (!strip || !strip->hasSource) return;
  TrackViewContext* ctx = strip->ctx;
  TrackView_SetCursorAndCenter(ctx, std::max<int64_t>(time, 0), FALSE);
  auto* main = static_cast<TrackViewContext*>(TrackView_Current);
  // Uses the cursor the view ended up with, not the requested time. With a source start of 5000
  // and a strip cursor of 200, the main cursor goes to 5200. A main view that is playing is left
  // alone.
  if (strip->syncButton == kSyncButtonOn && main && main != ctx && !(main->state & kStatePlaying))
    TrackView_SetCursorAndCenter(main, KeyframeSource_GetStart(&strip->keys.desc) + ctx->cursor, FALSE);
}

// Returns 0 when handled and 1 when not. View commands are dealt with here, everything else by
// `KeyframeStrip_OnCommand`. Even the cursor commands need a source with rows.
LRESULT KeyframeStrip_RunCommand(KeyframeStrip* strip, UINT id) {
  if (!strip || !HasRows(strip)) return 1;
  TrackViewContext* ctx = strip->ctx;
  KeyframeStripState* keys = &strip->keys;
  if (id == kCmdKeyframeCentre) {
    TrackView_SetCursorAndCenter(ctx, ctx->cursor, TRUE);
    return 0;
  }
  if (id == kCmdJogReverse || id == kCmdJogForward) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    TrackView_JogKey(ctx, 1, id == kCmdJogReverse, ctrl, (GetKeyState(VK_MENU) & 0x8000) != 0,
                     (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl);
    return 0;
  }
  if (id == kCmdKeyframeSyncCursor) {
    // Counts as handled, but leaves the shared preference as it is.
    if (strip->syncButton == kSyncButtonDisabled) return 0;
    g_appPrefs.keyframeSyncMode = SyncCursor() ? 0 : 1;
    strip->syncButton = SyncCursor() ? kSyncButtonOn : kSyncButtonOff;
    const auto* main = static_cast<const TrackViewContext*>(TrackView_Current);
    // Switching sync on brings the strip to the main cursor, not the reverse. With a source start
    // of 5000, a main cursor of 5200 gives 200, and one of 4000 is held at 0.
    if (SyncCursor() && main && main != ctx)
      TrackView_SetCursorAndCenter(ctx, std::max<int64_t>(main->cursor - KeyframeSource_GetStart(&keys->desc), 0), FALSE);
    return 0;
  }
  // The keyframe operations work on a copy of the cursor, which is carried back to the view below
  // if they moved it. The tolerance depends on zoom and width, so it is worked out afresh for each
  // command.
  keys->cursor = ctx->cursor;
  keys->nearTolerance = KeyframeStrip_HalfRowDuration(strip);
  const LRESULT answer = KeyframeStrip_OnCommand(keys, id);
  if (answer != 0) return answer;
  if (keys->cursor != ctx->cursor) TrackView_SetCursorAndCenter(ctx, keys->cursor, FALSE);
  TrackView_InvalidateEventArea(ctx);
  return 0;
}

// Answers 1 when done, or yes for a query, and 0 otherwise. `S_FALSE` from an edit counts as done,
// since only failure codes give 0.
LRESULT KeyframeStrip_EditMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM) {
  KeyframeStrip* strip = KeyframeStrip_FromContext(ctx);
  if (!strip) return 0;
  // Ends a mouse drag in progress first, so that it does not go on over keyframes the edit has
  // changed or removed.
  if (GetCapture() == ctx->window) SendMessageW(ctx->window, WM_CANCELMODE, 0, 0);
  KeyframeStripState* keys = &strip->keys;
  HRESULT hr = S_FALSE;
  // The strip's Ctrl+Shift+V: keyframes have no time to make room in, so
  // its paste is the plain one; its paste-repeat form (wParam 1) has no
  // keyframe counterpart.
  if (message == kMsgPasteInsert) {
    if (wparam != 0) return 0;
    message = WM_PASTE;
  }
  const bool editsKeyframes = message == WM_CUT || message == WM_COPY || message == WM_PASTE || message == WM_CLEAR;
  if (editsKeyframes && !HasRows(strip)) return 0;
  switch (message) {
    case WM_CUT: hr = KeyframeClipboard_Cut(keys); break;
    case WM_COPY: hr = KeyframeClipboard_Copy(keys); break;
    case WM_PASTE: hr = KeyframeClipboard_Paste(keys, ctx->cursor); break;
    case WM_CLEAR: hr = KeyframeStrip_DeleteSelected(keys); break;
    case WM_UNDO:
    case kMsgRedo: {
      // Undo and redo are passed as commands to the top-level window; the strip carries out
      // neither itself.
      HWND frame = GetAncestor(ctx->window, GA_ROOT);
      if (frame) SendMessageW(frame, WM_COMMAND, message == WM_UNDO ? kCmdEditUndo : kCmdEditRedo, 0);
      return 1;
    }
    case kMsgCanCut:
    case kMsgCanCopy:
    case kMsgCanDelete:
    case kMsgCanClear: return HasRows(strip) && KeyframeSource_CountSelected(&keys->desc, nullptr) > 0 ? 1 : 0;
    case kMsgSelectAll:
      if (!HasRows(strip)) return 0;
      // wParam 0 selects everything from 0 to the source's length; any other value clears the
      // selection.
      if (wparam == 0) KeyframeList_SelectRange(&keys->desc, FALSE, TRUE, 0, KeyframeSource_GetLength(&keys->desc));
      else KeyframeList_SelectRange(&keys->desc, FALSE, TRUE, -1, -1);
      TrackView_InvalidateEventArea(ctx);
      return 1;
    default: return 0;
  }
  TrackView_InvalidateEventArea(ctx);
  return SUCCEEDED(hr) ? 1 : 0;
}

// Passes a cursor move to the source, whose answer decides whether the main view follows. It
// follows only if this strip's window has the focus, so a strip that is merely being updated does
// not pull the main cursor along.
void KeyframeStrip_OnCursorChanged(TrackViewContext* ctx, uint32_t flags) {
  KeyframeStrip* strip = KeyframeStrip_FromContext(ctx);
  if (!strip || !strip->hasSource || (ctx->state & kStateDragSelecting) || g_handlingCursor) return;
  KeyframeSourceDesc* desc = &strip->keys.desc;
  if (!desc->OnCursorMoved) return;
  // Moving the main cursor can bring further cursor changes back here. The flag must be cleared on
  // every way out, so do not add a return before the end.
  g_handlingCursor = true;
  const BOOL follow = desc->OnCursorMoved(desc, ctx->cursor, (flags & kCursorChangedCentre) ? TRUE : FALSE);
  auto* main = static_cast<TrackViewContext*>(TrackView_Current);
  if (follow && main && main != ctx && GetFocus() == ctx->window && !(main->state & kStatePlaying))
    TrackView_SetCursorAndCenter(main, KeyframeSource_GetStart(desc) + ctx->cursor, FALSE);
  g_handlingCursor = false;
}
