// The keyframe area of a keyframe strip (pane 0): hit testing the current
// row's keyframes, the mouse (select, add by double click, move, stretch with
// Alt, copy with Ctrl or the right button, rubber-band time selection), the
// keys, the context and drop menus, and painting the rows and their keyframes.
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframeclipboard.h"
#include "timeline/edit/keyframestrip/keyframecurvepaint.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "ui/skinlook.h"

namespace {

// Passed as the row to the source's calls to mean its current row. Selecting, hit testing and
// adding go through it; painting passes real row numbers.
constexpr int kKeyframeStripAreaCurrentRow = -1;
constexpr int kSkinRowColour = 15;
constexpr int kSkinSelectionEdge = 8;
constexpr int kBlend5Percent = 13;  // of 255
constexpr COLORREF kCursorLineColour = RGB(255, 255, 255);
constexpr COLORREF kSeparatorColour = RGB(24, 24, 24);
constexpr COLORREF kPastEndColour = RGB(96, 96, 96);
constexpr int kMenuBelowMouse = 4;
// TrackPopupMenu with TPM_RETURNCMD gives 0 when the menu is dismissed, so no menu item may use
// this id.
constexpr UINT kNoChoice = 0;
constexpr int kMenuKeyframes = 1;
constexpr int kMenuDrop = 2;
constexpr int kPageStep = 100;

KeyframeStrip* Strip(TrackViewContext* ctx) { return KeyframeStrip_FromContext(ctx); }
KeyframeSourceDesc* Desc(KeyframeStrip* strip) { return &strip->keys.desc; }

// The gate in front of the mouse, key and menu code. A visible duration of 0 is refused because x
// and time cannot be converted into each other then. Painting does not use it and has its own
// checks.
bool Ready(KeyframeStrip* strip) {
  return strip && strip->hasSource && Desc(strip)->GetKeyframeCount && strip->rowTotal > 0 &&
         strip->ctx->visibleDuration > 0;
}

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Never negative, which keeps the clamps to 0..Length valid: std::clamp needs its low bound not to
// exceed its high one.
int64_t Length(KeyframeStrip* strip) { return std::max<int64_t>(KeyframeSource_GetLength(Desc(strip)), 0); }

// The pointer's time, snapped unless Shift is held, inside the source.
int64_t PointerTime(KeyframeStrip* strip, int x) {
  TrackViewContext* ctx = strip->ctx;
  const int64_t raw = KeyframeStrip_XToTime(strip, x);
  const int64_t snapped = TimelineEditing_SnapTimeWithCursor(ctx, Down(VK_SHIFT) ? 0 : 1, raw, nullptr);
  return std::clamp<int64_t>(snapped, 0, Length(strip));
}

// The pointer's time for moves and stretches: snapped, not clamped.
int64_t DragTime(KeyframeStrip* strip, int x) {
  return TimelineEditing_SnapTimeWithCursor(strip->ctx, Down(VK_SHIFT) ? 0 : 1, KeyframeStrip_XToTime(strip, x), nullptr);
}

// Only the current row's keyframes can be hit. A press on another row counts as a press on an
// empty spot.
bool InCurrentRow(KeyframeStrip* strip, int y) {
  int row = -1;
  return KeyframeStrip_RowAtY(strip, y, &row) && row == Desc(strip)->currentRow;
}

// The current row's keyframe under x (the nearest within half a row, ties the earlier), or -1.
int KeyframeAtX(KeyframeStrip* strip, int x) {
  int64_t time = KeyframeStrip_XToTime(strip, x);
  return KeyframeStrip_NearestKeyframe(&strip->keys, KeyframeStrip_HalfRowDuration(strip), &time);
}

// Selects `index` and deselects the rest of the current row. An index of -1 matches nothing and so
// deselects everything. Without SetKeyframe in the source the loop does not run.
void SelectOnly(KeyframeStrip* strip, int index) {
  KeyframeSourceDesc* desc = Desc(strip);
  const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeStripAreaCurrentRow);
  for (int i = 0; i < n && desc->SetKeyframe; ++i) {
    KeyframeRecord r{};
    if (FAILED(desc->GetKeyframe(&r, desc, kKeyframeStripAreaCurrentRow, i))) continue;
    const uint32_t flags = i == index ? (r.flags | kKeyframeSelected) : (r.flags & ~kKeyframeSelected);
    // Writes back only keyframes whose flag really changes, so the source gets no needless
    // SetKeyframe calls.
    if (flags == r.flags) continue;
    r.flags = flags;
    desc->SetKeyframe(&r, desc, kKeyframeStripAreaCurrentRow, i);
  }
}

void ToggleSelected(KeyframeStrip* strip, int index) {
  KeyframeSourceDesc* desc = Desc(strip);
  KeyframeRecord r{};
  if (!desc->GetKeyframe || !desc->SetKeyframe || FAILED(desc->GetKeyframe(&r, desc, kKeyframeStripAreaCurrentRow, index))) return;
  r.flags ^= kKeyframeSelected;
  desc->SetKeyframe(&r, desc, kKeyframeStripAreaCurrentRow, index);
}

BOOL IsSelected(KeyframeStrip* strip, int index) {
  BOOL selected = FALSE;
  KeyframeSource_GetKeyframeInfo(Desc(strip), kKeyframeStripAreaCurrentRow, index, nullptr, nullptr, &selected);
  return selected;
}

int64_t TimeOf(KeyframeStrip* strip, int index) {
  int64_t time = 0;
  KeyframeSource_GetKeyframeInfo(Desc(strip), kKeyframeStripAreaCurrentRow, index, nullptr, &time, nullptr);
  return time;
}

void Edited(KeyframeStrip* strip) {
  KeyframeSourceDesc* desc = Desc(strip);
  if (desc->OnEdited) desc->OnEdited(desc);
}

// UpdateWindow paints at once. WM_PAINT otherwise waits until the queue has no other messages, and
// the keyframes would lag behind the mouse during a drag.
void RepaintNow(KeyframeStrip* strip) {
  TrackView_InvalidateEventArea(strip->ctx);
  if (strip->ctx->window) UpdateWindow(strip->ctx->window);
}

// Ends any drag and does no harm when called again, which both button-up handlers rely on. It
// leaves `dragOffset` and `dragAnchor` alone: the drop menu runs after it and still needs the
// offset. The double and second click bits are not drag bits and stay too.
void EndDrag(KeyframeStrip* strip) {
  TrackViewContext* ctx = strip->ctx;
  ctx->state &= ~kKeyframeStateDragBits;
  ctx->dragMode = kKeyframeDragIdle;
  ctx->snapLineShown = 0;
  TrackView_StopAutoScroll(ctx);
  // Comes after the mode is idle again, since ReleaseCapture sends WM_CAPTURECHANGED before it
  // returns. Capture held by another window is left alone.
  if (GetCapture() == ctx->window) ReleaseCapture();
}

POINT BelowMouse(TrackViewContext* ctx, int x, int y) {
  POINT p = {x, y + kMenuBelowMouse};
  if (ctx->window) ClientToScreen(ctx->window, &p);
  return p;
}

// The chosen item's id, or 0 when the menu is dismissed. TPM_RETURNCMD makes the id the return
// value instead of a WM_COMMAND to the owner, so callers act on it themselves. `which` serves only
// the chooser.
UINT RunMenu(KeyframeStrip* strip, HMENU menu, int which, POINT screen) {
  if (strip->chooseMenu) return strip->chooseMenu(menu, which);
  HWND owner = strip->ownerWindow ? strip->ownerWindow : strip->ctx->window;
  return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                          owner, nullptr));
}

// --- Mouse --------------------------------------------------------------------------------------------------

void ButtonDown(KeyframeStrip* strip, TrackViewPane* pane, UINT message, int x, int y) {
  TrackViewContext* ctx = strip->ctx;
  KeyframeSourceDesc* desc = Desc(strip);
  // A press of the other button during a drag is ignored, so the anchor, the mode and an edit
  // already begun stay as they were.
  if (ctx->dragMode != kKeyframeDragIdle) return;
  const bool right = message == WM_RBUTTONDOWN;
  const bool doubleClick = message == WM_LBUTTONDBLCLK;
  if (doubleClick) ctx->state |= kKeyframeStateDoubleClick;
  else ctx->state &= ~kKeyframeStateDoubleClick;
  // The press that follows a double click closely (a third click) only takes the mouse.
  const LONG now = GetMessageTime();
  const bool secondClick =
      !doubleClick && !right && strip->lastDoubleValid &&
      static_cast<DWORD>(now - strip->lastDoubleTime) <= GetDoubleClickTime() &&
      std::abs(x - strip->lastDoublePoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
      std::abs(y - strip->lastDoublePoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  // Valid for one press only: the third click of a series is swallowed, and the fourth is an
  // ordinary press again.
  strip->lastDoubleValid = doubleClick ? TRUE : FALSE;
  strip->lastDoubleTime = now;
  strip->lastDoublePoint = POINT{x, y};
  if (secondClick) {
    // No drag mode is set here, so moves do nothing. The button-up in AreaMessage finds this bit,
    // clears it and releases the capture.
    ctx->state |= kKeyframeStateSecondClick;
    SetCapture(ctx->window);
    return;
  }
  const int64_t time = PointerTime(strip, x);
  const int hit = InCurrentRow(strip, y) ? KeyframeAtX(strip, x) : -1;
  // Remembered for the context menu, which opens only on release and then needs to know which
  // keyframe was pressed.
  strip->keys.focusKeyframe = hit;
  ctx->dragStartX = x;
  ctx->dragStartY = y;
  // The anchor is the pointer's snapped time, not the time of the keyframe hit. Drag offsets are
  // measured from it, so a keyframe keeps its distance to the pointer instead of jumping under it.
  ctx->dragAnchor = time;
  if (doubleClick) {
    // The edit opens before it is known whether anything will be added. Both branches must reach
    // the EndEdit below, which gets TRUE, as a cancelled drag does, when no keyframe was added.
    KeyframeSource_BeginEdit(desc, 0);
    KeyframeSource_PrepareEdit(desc);
    bool changed = false;
    if (hit < 0) {
      KeyframeList_SelectRange(desc, FALSE, TRUE, -1, -1);
      if (desc->AddKeyframe && SUCCEEDED(desc->AddKeyframe(desc, kKeyframeStripAreaCurrentRow, time))) {
        changed = true;
        if (desc->OnCursorMoved) desc->OnCursorMoved(desc, time, FALSE);
        int64_t at = time;
        // Looks the new keyframe up by its time with a tolerance of 0, since AddKeyframe returns
        // only a result code and not an index.
        SelectOnly(strip, KeyframeStrip_NearestKeyframe(&strip->keys, 0, &at));
        TrackView_SetCursorAndCenter(ctx, time, FALSE);
      }
    } else {
      const int64_t at = TimeOf(strip, hit);
      TrackView_SetCursorAndCenter(ctx, at, FALSE);
      if (desc->OnCursorMoved) desc->OnCursorMoved(desc, at, FALSE);
    }
    Edited(strip);
    TrackView_InvalidateEventArea(ctx);
    KeyframeSource_EndEdit(desc, changed ? FALSE : TRUE);
    // Neither drag mode nor capture is set, so the button-up that follows a double click moves no
    // cursor and changes no selection.
    return;
  }
  if (hit >= 0) {
    ctx->dragMode = kKeyframeDragPressed;
    if (right) ctx->state |= kKeyframeStateRightDrag;
    // A keyframe already selected keeps the whole selection on a press, so that several can be
    // dragged together; LeftUp narrows it to one if no drag follows. Ctrl changes nothing here
    // either, because the press may become a copying drag. A right press ignores Shift and Ctrl
    // and only makes sure that the keyframe hit is selected.
    const bool selected = IsSelected(strip, hit);
    if (right) {
      if (!selected) SelectOnly(strip, hit);
    } else if (Down(VK_SHIFT)) {
      // Shift selects from the cursor to the keyframe hit. The smaller time goes first, whichever
      // side of the cursor the keyframe is on.
      const int64_t a = std::min(ctx->cursor, TimeOf(strip, hit)), b = std::max(ctx->cursor, TimeOf(strip, hit));
      KeyframeList_SelectRange(desc, FALSE, TRUE, a, b);
    } else if (!Down(VK_CONTROL) && !selected) {
      SelectOnly(strip, hit);
    }
    TrackView_InvalidateEventArea(ctx);
  } else {
    ctx->dragMode = kKeyframeDragPressedEmpty;
    if (right) ctx->state |= kKeyframeStateRightDrag;
  }
  (void)pane;
  // With the capture, moves and the release still arrive when the pointer leaves the window.
  SetCapture(ctx->window);
}

void MouseMove(KeyframeStrip* strip, TrackViewPane* pane, int x, int y) {
  TrackViewContext* ctx = strip->ctx;
  KeyframeSourceDesc* desc = Desc(strip);
  switch (ctx->dragMode) {
    case kKeyframeDragPressed: {
      // The drag starts only beyond the threshold in x or y: with a threshold of 4, a move of 4
      // pixels is still a click and one of 5 is a drag.
      if (std::abs(x - ctx->dragStartX) <= ctx->dragThresholdX && std::abs(y - ctx->dragStartY) <= ctx->dragThresholdY)
        return;
      // Chooses the kind of drag once, at its start. Right and Ctrl drags leave the source
      // untouched until the drop and open no edit here. Only a plain drag opens one, which LeftUp
      // or CancelDrag must close. Ctrl also marks the drop as a copy without a menu.
      if (ctx->state & kKeyframeStateRightDrag) ctx->state |= kKeyframeStateDropMenu;
      else if (Down(VK_CONTROL)) ctx->state |= kKeyframeStateDropMenu | kKeyframeStateSilentCopy;
      else {
        KeyframeSource_BeginEdit(desc, 0);
        KeyframeSource_PrepareEdit(desc);
      }
      // Must precede the first move. Later moves pass the full distance from the anchor, not the
      // step since the last move, so the starting times have to be held for the whole drag.
      KeyframeSource_CommitAnchors(desc);
      // Alt stretches only in a plain drag. Right and Ctrl drags already have a drag bit set here
      // and always move.
      const bool scale = Down(VK_MENU) && !(ctx->state & kKeyframeStateDragBits);
      ctx->dragMode = scale ? kKeyframeDragScaling : kKeyframeDragMoving;
      // The move that crosses the threshold is also carried out, so its distance is not lost.
      [[fallthrough]];
    }
    case kKeyframeDragMoving:
    case kKeyframeDragScaling: {
      // Not clamped to the source: the move and the stretch keep the selection inside
      // it themselves, so a pointer past an edge takes the selection right up to it.
      const int64_t time = DragTime(strip, x);
      // With an anchor of 1000 and the pointer at 1300 the offset is 300, and a selected keyframe
      // at 980 gets its copy painted at 1280. The drop menu later uses the same offset.
      strip->dragOffset = time - ctx->dragAnchor;
      // Only the painted copies follow the pointer in this kind of drag; the keyframes themselves
      // stay where they are.
      if (ctx->state & kKeyframeStateDropMenu) {
        TrackView_InvalidateEventArea(ctx);
        return;
      }
      if (ctx->dragMode == kKeyframeDragScaling) KeyframeStrip_ScaleSelected(&strip->keys, time, ctx->dragAnchor);
      else KeyframeStrip_MoveSelected(&strip->keys, time, ctx->dragAnchor);
      RepaintNow(strip);
      Edited(strip);
      TrackView_CheckAutoScroll(ctx, x, y, &pane->rect, nullptr, kAutoHorizontal);
      return;
    }
    case kKeyframeDragPressedEmpty:
      // Twice the usual threshold, and only sideways: with 4 pixels, the band starts at the ninth.
      // Vertical movement has no meaning for a time selection.
      if (std::abs(x - ctx->dragStartX) <= 2 * ctx->dragThresholdX) return;
      ctx->dragMode = kKeyframeDragSelecting;
      [[fallthrough]];
    case kKeyframeDragSelecting: {
      const int64_t time = PointerTime(strip, x);
      // The times are put in order, so dragging left works as well: an anchor of 500 and a pointer
      // at 200 select 200 to 500.
      KeyframeList_SelectRange(desc, FALSE, Down(VK_CONTROL) ? FALSE : TRUE, std::min(time, ctx->dragAnchor),
                               std::max(time, ctx->dragAnchor));
      // More than feedback: AreaPaint draws the band from the drag anchor to the cursor, so the
      // band would not grow if the cursor stayed behind.
      TrackView_SetCursorAndCenter(ctx, time, FALSE);
      RepaintNow(strip);
      return;
    }
    default: return;
  }
}

// Finishes a left press. Without a drag it acts as a click, which sets the cursor and the
// selection. After a drag it closes the edit or hands over to the drop menu.
void LeftUp(KeyframeStrip* strip, int x) {
  TrackViewContext* ctx = strip->ctx;
  KeyframeSourceDesc* desc = Desc(strip);
  const int64_t time = PointerTime(strip, x);
  switch (ctx->dragMode) {
    case kKeyframeDragPressed:
    case kKeyframeDragPressedEmpty: {
      int64_t at = KeyframeStrip_XToTime(strip, x);
      // The keyframe is looked up again at the release point. A press that began on an empty spot
      // stays -1, even if the pointer has slipped onto a keyframe since.
      const int nearest = ctx->dragMode == kKeyframeDragPressed
                           ? KeyframeStrip_NearestKeyframe(&strip->keys, KeyframeStrip_HalfRowDuration(strip), &at)
                           : -1;
      if (nearest < 0) {
        TrackView_SetCursorAndCenter(ctx, time, FALSE);
        KeyframeList_SelectRange(desc, FALSE, TRUE, -1, -1);
      } else if (Down(VK_CONTROL)) {
        // Ctrl toggles on release and not on press, so a Ctrl drag starts with the selection
        // intact.
        ToggleSelected(strip, nearest);
      } else if (!Down(VK_SHIFT)) {
        // Here a click on one of several selected keyframes narrows the selection to it, as the
        // press left the group alone. With Shift nothing happens, because the press has already
        // selected the range.
        TrackView_SetCursorAndCenter(ctx, at, FALSE);
        SelectOnly(strip, nearest);
      }
      TrackView_InvalidateEventArea(ctx);
      break;
    }
    case kKeyframeDragSelecting: TrackView_InvalidateEventArea(ctx); break;
    case kKeyframeDragMoving:
    case kKeyframeDragScaling:
      if (ctx->state & kKeyframeStateDropMenu) {
        const int64_t anchor = ctx->dragAnchor;
        const POINT screen = BelowMouse(ctx, x, ctx->dragStartY);
        // Saved around EndDrag, which clears it with the other drag bits. The drop menu reads it
        // from the state to copy without asking, and the EndDrag at the end of this function
        // clears it for good.
        const uint32_t silent = ctx->state & kKeyframeStateSilentCopy;
        EndDrag(strip);
        ctx->state |= silent;
        KeyframeStrip_DropMenu(strip, screen, anchor);
      } else {
        // Closes the edit that MouseMove opened when this plain drag began.
        KeyframeSource_EndEdit(desc, FALSE);
      }
      break;
    default: break;
  }
  EndDrag(strip);
  Edited(strip);
}

void RightUp(KeyframeStrip* strip, int x, int y) {
  TrackViewContext* ctx = strip->ctx;
  // While the left button is held, its own drag may be running and must not be ended from here.
  if (Down(VK_LBUTTON)) return;
  const POINT screen = BelowMouse(ctx, x, y);
  // A right drag can only be in the moving mode, since its drag bit rules out stretching.
  if (ctx->dragMode == kKeyframeDragMoving) {
    const int64_t anchor = ctx->dragAnchor;
    strip->keys.focusKeyframe = -1;
    EndDrag(strip);
    KeyframeStrip_DropMenu(strip, screen, anchor);
  } else {
    // Read before EndDrag, which resets the mode. The menu runs its own message loop, so the drag
    // is over and the capture free before it opens.
    const bool onKeyframe = ctx->dragMode == kKeyframeDragPressed;
    EndDrag(strip);
    KeyframeStrip_KeyframeMenu(strip, screen, onKeyframe ? TRUE : FALSE);
  }
  EndDrag(strip);
  TrackView_InvalidateEventArea(ctx);
}

void CancelDrag(KeyframeStrip* strip) {
  TrackViewContext* ctx = strip->ctx;
  KeyframeSourceDesc* desc = Desc(strip);
  // A drag that was to end in the drop menu has changed nothing and opened no edit, so it only
  // needs EndDrag.
  if ((ctx->dragMode == kKeyframeDragMoving || ctx->dragMode == kKeyframeDragScaling) &&
      !(ctx->state & kKeyframeStateDropMenu)) {
    // Every selected keyframe goes back to where the drag found it.
    KeyframeStrip_MoveSelected(&strip->keys, ctx->dragAnchor, ctx->dragAnchor);
    KeyframeSource_EndEdit(desc, TRUE);
    TrackView_InvalidateAll(ctx, 0);
  }
  EndDrag(strip);
}

// --- Pane table ---------------------------------------------------------------------------------------------

int AreaInit(TrackViewContext* ctx, TrackViewPane*, int phase) {
  KeyframeStrip* strip = Strip(ctx);
  if (phase == 0) {
    // A stock font belongs to the system and need not be deleted.
    if (!ctx->font) ctx->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  } else if (strip) {
    KeyframeClipboard_Clear(&strip->keys);
  }
  return 1;
}

void AreaLayout(TrackViewContext* ctx, TrackViewPane*, RECT* free) {
  KeyframeStrip* strip = Strip(ctx);
  if (!strip) return;
  // Read anew at each layout, as the painting, the scrolling below and Ready all depend on it.
  strip->rowTotal = strip->hasSource ? KeyframeSource_GetRowCount(Desc(strip)) : 0;
  ctx->state |= kStateNoBlitScroll;
  // Counts whole rows: 100 pixels with rows of 18 give 5, and painting adds one more for the part
  // left over. Both limits of 1 guard small values, the inner one against dividing by zero.
  strip->visibleRows = std::max(static_cast<int>(free->bottom - free->top) / std::max(strip->rowHeight, 1), 1);
  // The row headers get the same top and height as this pane, so each header stays level with its
  // row.
  TrackViewPane* header = ctx->panes[kPaneTrackList];
  header->rect.top = free->top;
  header->height = std::max<int>(free->bottom - free->top, 0);
  header->rect.bottom = header->rect.top + header->height;
  // Comes last, since scrolling to the current row depends on the row counts set above. Without a
  // current row, row 0 is used.
  KeyframeStrip_ScrollToRow(strip, std::max(Desc(strip)->currentRow, 0));
}

uint32_t AreaHitTest(TrackViewContext* ctx, TrackViewPane*, int x, int y) {
  KeyframeStrip* strip = Strip(ctx);
  if (!Ready(strip) || !InCurrentRow(strip, y)) return 0;
  const int hit = KeyframeAtX(strip, x);
  if (hit < 0) return 0;
  // A hit test also sets the focused keyframe. A miss leaves the former one in place.
  strip->keys.focusKeyframe = hit;
  return kKeyframePartKeyframe;
}

LRESULT AreaMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  KeyframeStrip* strip = Strip(ctx);
  if (!Ready(strip)) return DefWindowProcW(ctx->window, message, wparam, lparam);
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      ButtonDown(strip, pane, message, x, y);
      return 0;
    case WM_MOUSEMOVE:
      // Without the capture no press is being tracked, so a passing pointer changes nothing.
      if (GetCapture() == ctx->window) MouseMove(strip, pane, x, y);
      return 0;
    case WM_LBUTTONUP:
      if (ctx->dragMode != kKeyframeDragIdle) {
        LeftUp(strip, x);
      } else if (ctx->state & kKeyframeStateSecondClick) {
        ctx->state &= ~kKeyframeStateSecondClick;
        if (GetCapture() == ctx->window) ReleaseCapture();
      }
      return 0;
    case WM_RBUTTONUP:
      RightUp(strip, x, y);
      return 0;
    case WM_RBUTTONDBLCLK:
      if (ctx->dragMode == kKeyframeDragIdle && !Down(VK_LBUTTON)) ctx->state ^= kKeyframeStateDoubleClick;
      return 0;
    // This message carries screen coordinates, unlike the other mouse messages here, so they go to
    // the menu without conversion.
    case WM_CONTEXTMENU: {
      POINT screen = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      KeyframeStrip_KeyframeMenu(strip, screen, FALSE);
      return 0;
    }
    case WM_CANCELMODE:
      CancelDrag(strip);
      return 0;
    default: return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

// Returns nonzero when the key was used. Home, End and the arrows count only with Ctrl and
// otherwise return 0. Keys not listed go to KeyframeStrip_AreaKey.
LRESULT AreaKey(TrackViewContext* ctx, TrackViewPane*, UINT code, WPARAM key, LPARAM) {
  KeyframeStrip* strip = Strip(ctx);
  if (code != kNotifyKeyDown || !Ready(strip)) return 0;
  const bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
      TrackView_StepCursor(ctx, key == VK_PRIOR ? -kPageStep : kPageStep, shift ? 1 : 0, 0);
      return 1;
    case VK_HOME: return ctrl ? (KeyframeStrip_RunCommand(strip, kCmdKeyframeFirst), 1) : 0;
    case VK_END: return ctrl ? (KeyframeStrip_RunCommand(strip, kCmdKeyframeLast), 1) : 0;
    case VK_LEFT: return ctrl ? (KeyframeStrip_RunCommand(strip, kCmdKeyframePrevious), 1) : 0;
    case VK_RIGHT: return ctrl ? (KeyframeStrip_RunCommand(strip, kCmdKeyframeNext), 1) : 0;
    case VK_INSERT:
    case VK_ADD: KeyframeStrip_RunCommand(strip, kCmdKeyframeAdd); return 1;
    case VK_F3:
    case VK_F9:
      // Jogs: stopped, the cursor moves by a pixel (a frame with Ctrl).
      TrackView_JogKey(ctx, 1, key == VK_F3, ctrl, Down(VK_MENU), shift, ctrl);
      return 1;
    default: break;
  }
  // The key handler gets only the keyframe state and not the strip, so the cursor and the pick
  // tolerance are copied into it first.
  strip->keys.cursor = ctx->cursor;
  strip->keys.nearTolerance = KeyframeStrip_HalfRowDuration(strip);
  const LRESULT handled = KeyframeStrip_AreaKey(&strip->keys, static_cast<UINT>(key), ctrl ? TRUE : FALSE,
                                                std::max<int64_t>(TrackView_PixelsToDuration(ctx, 1), 1),
                                                static_cast<int64_t>(ctx->frameDuration));
  if (handled) {
    Edited(strip);
    TrackView_InvalidateEventArea(ctx);
  }
  return handled;
}

LPCWSTR AreaCursor(TrackViewContext*, TrackViewPane*, uint32_t hitCode) {
  // The part is in the low 16 bits of the hit code, so the upper bits are masked off.
  return (hitCode & 0xffff) == kKeyframePartKeyframe ? IDC_SIZEWE : IDC_ARROW;
}

LRESULT AreaHelp(TrackViewContext*, TrackViewPane*, WPARAM, LPARAM) { return 1; }

// --- Painting -----------------------------------------------------------------------------------------------

int StripTimeToX(const void* strip, int64_t time) {
  return KeyframeStrip_TimeToX(static_cast<const KeyframeStrip*>(strip), time);
}

// The row's interpolation over its plain fill, while the curve pictures are shown.
void PaintRowCurves(KeyframeStrip* strip, HDC dc, int row, const RECT& box) {
  KeyframeSourceDesc* desc = Desc(strip);
  std::vector<KeyframeCurveKey> keys;
  const int n = KeyframeSource_GetKeyframeCount(desc, row);
  for (int i = 0; i < n; ++i) {
    KeyframeCurveKey key{};
    BOOL selected = FALSE;
    KeyframeSource_GetKeyframeInfo(desc, row, i, &key.interpolation, &key.time, &selected);
    keys.push_back(key);
  }
  const KeyframeCurveRowMapping mapping = {strip->ctx->visibleStart, KeyframeStrip_XToTime(strip, box.right),
                                           Length(strip), StripTimeToX, strip};
  KeyframeCurves_PaintRow(dc, box, keys, mapping);
}

void PaintRows(KeyframeStrip* strip, HDC dc, const RECT& area, int x0, int xEnd) {
  const COLORREF base = Skin_GetColor(kSkinRowColour);
  const bool curves = KeyframeCurves_Shown();
  // One row more than fit whole, for the one cut off at the bottom: from row 2 with 5 visible,
  // rows 2 to 7 are painted.
  for (int row = strip->firstRow; row < strip->rowTotal && row < strip->firstRow + strip->visibleRows + 1; ++row) {
    const int top = KeyframeStrip_RowTop(strip, row);
    if (top >= area.bottom) break;
    const int bottom = std::min<int>(top + strip->rowHeight, area.bottom);
    const COLORREF fill = BlendColorRef(base, row % 2 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0), kBlend5Percent);
    FillBox(dc, x0, top, std::min<int>(xEnd, area.right), bottom, fill);
    if (curves) PaintRowCurves(strip, dc, row, RECT{x0, top, std::min<int>(xEnd, area.right), bottom});
    // When the source's end is scrolled off to the left, xEnd lies before x0 and the whole row
    // gets the past-end colour.
    if (xEnd < area.right) FillBox(dc, std::max<int>(xEnd, x0), top, area.right, bottom, kPastEndColour);
    // Painted after the fill and the curves, which would otherwise cover it.
    FillBox(dc, x0, top, area.right, top + 1, kSeparatorColour);
  }
  // The top of the row after the last one is where the rows end; the rest of the pane is filled
  // from there.
  const int below = KeyframeStrip_RowTop(strip, strip->rowTotal);
  if (below < area.bottom) FillBox(dc, x0, std::max<int>(below, area.top), area.right, area.bottom, kPastEndColour);
}

void PaintKeyframes(KeyframeStrip* strip, HDC dc, const RECT& area) {
  TrackViewContext* ctx = strip->ctx;
  KeyframeSourceDesc* desc = Desc(strip);
  const int64_t length = Length(strip);
  const int64_t half = KeyframeStrip_HalfRowDuration(strip);
  // Widened by half a row on both sides, so a keyframe centred just outside the view still shows
  // the part that reaches in.
  const int64_t from = ctx->visibleStart - half, to = ctx->visibleStart + ctx->visibleDuration + half;
  const int size = KeyframeRow_InnerHeight(strip->rowHeight, 1);
  for (int row = strip->firstRow; row < strip->rowTotal && row < strip->firstRow + strip->visibleRows + 1; ++row) {
    const bool current = row == desc->currentRow;
    const int y = KeyframeStrip_RowTop(strip, row) + strip->rowHeight / 2;
    if (y - size / 2 >= area.bottom) break;
    const int n = KeyframeSource_GetKeyframeCount(desc, row);
    int previousX = INT32_MIN;
    for (int i = 0; i < n; ++i) {
      int32_t interpolation = 0;
      int64_t time = 0;
      BOOL selected = FALSE;
      KeyframeSource_GetKeyframeInfo(desc, row, i, &interpolation, &time, &selected);
      // Keyframes past the length are drawn at the length. With a length of 1000 and keyframes at
      // 900, 1200 and 1500, the one at 1200 is drawn at 1000 and the one at 1500 ends the loop.
      // This relies on the source giving its keyframes in order of time.
      const bool beyond = time > length;
      if (beyond) time = length;
      if (time < from || time > to) continue;
      const int x = KeyframeStrip_TimeToX(strip, time);
      if (beyond && x == previousX) break;  // every later one lies at the length too
      // Selection shows only in the current row, the one the mouse and the menus work on. A
      // keyframe on the same pixel as the one before is flagged to the drawing call.
      KeyframeStrip_DrawKeyframe(dc, x, y, size, size, interpolation, current && selected, x == previousX, FALSE);
      previousX = x;
    }
    // Copies shown where a move-or-copy drag would put the selection.
    if (current && ctx->dragMode == kKeyframeDragMoving && (ctx->state & kKeyframeStateDropMenu)) {
      for (int i = 0; i < n; ++i) {
        int32_t interpolation = 0;
        int64_t time = 0;
        BOOL selected = FALSE;
        KeyframeSource_GetKeyframeInfo(desc, row, i, &interpolation, &time, &selected);
        if (!selected) continue;
        KeyframeStrip_DrawKeyframe(dc, KeyframeStrip_TimeToX(strip, time + strip->dragOffset), y, size, size,
                                   interpolation, TRUE, FALSE, TRUE);
      }
    }
  }
}

// Paints from back to front: rows with their curves, selection band, keyframes, then the cursor
// line, which stays visible over everything else.
void AreaPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  KeyframeStrip* strip = Strip(ctx);
  const RECT& area = pane->rect;
  if (!strip || !strip->hasSource) {
    FillBox(dc, area.left, area.top, area.right, area.bottom, kPastEndColour);
    return;
  }
  // The matching RestoreDC removes the clipping set below, so it cannot affect what is painted
  // next on this device context.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  const int64_t length = Length(strip);
  // Without a visible duration KeyframeStrip_TimeToX returns -1, which would paint every row as
  // past the end; the right edge is used instead.
  const int xEnd = ctx->visibleDuration > 0 ? std::clamp(KeyframeStrip_TimeToX(strip, length), -16384, 16383)
                                            : static_cast<int>(area.right);
  PaintRows(strip, dc, area, area.left, xEnd);
  if (ctx->dragMode == kKeyframeDragSelecting && Desc(strip)->currentRow >= 0) {
    const int top = KeyframeStrip_RowTop(strip, Desc(strip)->currentRow);
    const int a = KeyframeStrip_TimeToX(strip, std::min(ctx->dragAnchor, ctx->cursor));
    const int b = KeyframeStrip_TimeToX(strip, std::max(ctx->dragAnchor, ctx->cursor));
    // The right edge of a RECT is exclusive, so the 1 added takes in the cursor's own column and
    // keeps the band at least one pixel wide.
    RECT band = {a, top, b + 1, top + strip->rowHeight};
    HBRUSH edge = CreateSolidBrush(Skin_GetColor(kSkinSelectionEdge));
    if (edge) {
      FrameRect(dc, &band, edge);
      DeleteObject(edge);
    }
  }
  PaintKeyframes(strip, dc, area);
  if (ctx->cursor >= ctx->visibleStart && ctx->cursor <= ctx->visibleStart + ctx->visibleDuration) {
    const int x = KeyframeStrip_TimeToX(strip, ctx->cursor);
    FillBox(dc, x, area.top, x + 1, area.bottom, kCursorLineColour);
  }
  RestoreDC(dc, saved);
}

// The entries are matched by position, so their order must follow the fields of
// TrackViewPaneHandlers. The null entry is a slot this pane does not use.
const TrackViewPaneHandlers kAreaHandlers = {AreaInit,  AreaLayout, AreaHitTest, AreaMessage, AreaPaint,
                                             AreaCursor, nullptr,   AreaKey,     AreaHelp};

}  // namespace

const TrackViewPaneHandlers* KeyframeStrip_AreaHandlers() { return &kAreaHandlers; }

void KeyframeStrip_KeyframeMenu(KeyframeStrip* strip, POINT screen, BOOL onKeyframe) {
  if (!Ready(strip)) return;
  KeyframeStripState* keys = &strip->keys;
  onKeyframe = onKeyframe && keys->focusKeyframe >= 0;
  // The keyframe is selected before the menu state is worked out, so the items reflect it. It is
  // repainted at once, because the menu then blocks until a choice is made.
  if (onKeyframe && !IsSelected(strip, keys->focusKeyframe)) {
    SelectOnly(strip, keys->focusKeyframe);
    RepaintNow(strip);
  }
  const KeyframeMenuState state = KeyframeStrip_MenuState(keys, onKeyframe);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  auto add = [menu](UINT id, const wchar_t* text, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text);
  };
  add(kCmdKeyframeMenuCut, L"Cu&t", state.cut);
  add(kCmdKeyframeMenuCopy, L"&Copy", state.copy);
  add(kCmdKeyframeMenuPaste, L"&Paste", state.paste);
  add(kCmdKeyframeMenuDelete, L"&Delete", state.remove);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  static const wchar_t* const kTypes[] = {L"Lin&ear", L"&Hold", L"&Slow", L"&Fast", L"S&mooth", L"Sh&arp"};
  // The six command ids must be consecutive and in the order of kTypes: entry 2, Slow, gets the
  // linear id plus 2. The radio mark below counts the same way.
  for (int i = 0; i < 6; ++i) add(kCmdKeyframeMenuLinear + static_cast<UINT>(i), kTypes[i], state.interpolation);
  if (state.interpolation && state.checkedInterpolation >= 0)
    CheckMenuRadioItem(menu, kCmdKeyframeMenuLinear, kCmdKeyframeMenuSharp,
                       kCmdKeyframeMenuLinear + static_cast<UINT>(state.checkedInterpolation), MF_BYCOMMAND);
  const UINT chosen = RunMenu(strip, menu, kMenuKeyframes, screen);
  DestroyMenu(menu);
  if (chosen == kNoChoice) return;
  // Refreshed only after the menu closes, so the command works at the strip's present cursor.
  keys->cursor = strip->ctx->cursor;
  KeyframeStrip_OnMenuCommand(keys, chosen);
  TrackView_InvalidateEventArea(strip->ctx);
}

// Carries out a right or Ctrl drag once it is dropped. `anchor` is the time at which the drag
// began, and the distance comes from `dragOffset`. S_FALSE means that the strip was not ready or
// Cancel was chosen; a menu dismissed without a choice gives S_OK.
HRESULT KeyframeStrip_DropMenu(KeyframeStrip* strip, POINT screen, int64_t anchor) {
  if (!Ready(strip)) return S_FALSE;
  TrackViewContext* ctx = strip->ctx;
  KeyframeStripState* keys = &strip->keys;
  KeyframeSourceDesc* desc = Desc(strip);
  // Ctrl held at the drop also counts, so a right drag can copy without the menu too.
  const bool silentCopy = (ctx->state & kKeyframeStateSilentCopy) != 0 || Down(VK_CONTROL);
  UINT chosen = kCmdKeyframeMenuCopy;
  if (!silentCopy) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return E_OUTOFMEMORY;
    AppendMenuW(menu, MF_STRING, kCmdKeyframeDropMove, L"&Move Here");
    AppendMenuW(menu, MF_STRING, kCmdKeyframeMenuCopy, L"Copy &Here");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCmdKeyframeDropCancel, L"&Cancel");
    chosen = RunMenu(strip, menu, kMenuDrop, screen);
    DestroyMenu(menu);
  }
  HRESULT hr = S_OK;
  if (chosen == kCmdKeyframeMenuCopy) {
    // The earliest selected time plus the offset is where the copy is pasted. Keyframes at 200 and
    // 500 dragged by 300 are pasted at 500; dragged by -300 the sum is -100, and the paste goes to
    // 0.
    int64_t first = INT64_MAX;
    const int n = KeyframeSource_GetKeyframeCount(desc, kKeyframeStripAreaCurrentRow);
    for (int i = 0; i < n; ++i)
      if (IsSelected(strip, i)) first = std::min(first, TimeOf(strip, i));
    hr = KeyframeClipboard_Copy(keys);
    // If nothing is selected, `first` keeps its starting value and the paste is skipped, which
    // also avoids adding the offset to INT64_MAX.
    if (SUCCEEDED(hr) && first != INT64_MAX)
      hr = KeyframeClipboard_Paste(keys, std::clamp<int64_t>(first + strip->dragOffset, 0, Length(strip)));
  } else if (chosen == kCmdKeyframeDropMove) {
    // The edit opens only now, because the drag itself changed nothing. The move uses the starting
    // times recorded when the drag began.
    KeyframeSource_BeginEdit(desc, 0);
    KeyframeSource_PrepareEdit(desc);
    KeyframeStrip_MoveSelected(keys, anchor + strip->dragOffset, anchor);
    KeyframeSource_EndEdit(desc, FALSE);
  } else {
    hr = chosen == kCmdKeyframeDropCancel ? S_FALSE : S_OK;
  }
  ctx->state &= ~kKeyframeStateDragBits;
  TrackView_InvalidateEventArea(ctx);
  return hr;
}
