/*
 * Runs the track strip's window: it registers the class, binds a TrackViewContext to the window
 * through its user data and turns Windows messages into calls on panes, host callbacks and the
 * strip's helpers. A context is allocated, initialised and then passed to window creation, whose
 * WM_CREATE starts the panes; WM_DESTROY shuts them down before the context may be freed. WM_SIZE
 * lays the panes out in a fixed order, and the event area gets the rest. Hit testing then stores a
 * code made of pane and part, and that stored code decides which pane receives mouse, cursor and
 * menu messages.
 */
#include "timeline/view/trackviewwindow.h"

#include "timeline/view/clipboard/eventclipboard.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/layout/trackviewbarpaint.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/trackviewvbar.h"

#include <windowsx.h>

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "timeline/view/layout/trackviewcaret.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewservices.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "timeline/view/trackviewtooltip.h"

const wchar_t kTrackViewClassName[] = L"UlvoFerrantInc_TrackView";

namespace {

constexpr int kPaneCount = kTrackViewPaneCount;
// A hit code holds the pane index in bits 16 to 20 and the pane's own part number in the low 16
// bits. Part 5 of pane 3 is 0x30005. A code with no pane bits belongs to pane 0.
constexpr uint32_t kHitPaneShift = 16;
constexpr uint32_t kHitPaneMask = 0x1f;
constexpr uint32_t kRefreshToolChanged = REFRESH_UI_COMMAND_STATE;
constexpr uint32_t kHorizontalBarFlags = 0x2;
constexpr uint32_t kVerticalBarFlags = 0x80;
constexpr int kMenuPointInset = 16;
// Both values are percentages of the system's double-click time: the wait before the first
// host-timer tick and the period of the ticks after it.
constexpr int kHostTimerFirstPercent = 80;
constexpr int kHostTimerNextPercent = 10;
// Layout order of the panes; pane 0 takes what is left, three times over.
constexpr int kLayoutOrder[] = {1, 16, 8, 9, 2, 3, 5, 10, 11, 12, 4, 6, 15, 14, 0, 0, 0};
// Panes whose own wheel handling excludes the strip's.
constexpr int kWheelOwnPanes[] = {1, 3, 8, 9, 13, 14, 16};

// Counts successful TrackView_RegisterClass calls not yet matched by TrackView_ModuleShutdown. The
// window class and the bar glyphs live while it is above zero.
LONG g_classRegistrations = 0;

// Init is called with 0 to start a pane and with 1 to shut it down. A start that returns 0 makes
// window creation fail, hence the 1 here.
int DefaultInit(TrackViewContext*, TrackViewPane*, int) { return 1; }
// A height of 0 takes the pane out of hit testing, and the free rectangle stays as it was, so a
// pane without a handler table of its own uses no space.
void DefaultLayout(TrackViewContext*, TrackViewPane* pane, RECT*) { pane->height = 0; }
LRESULT DefaultOnMessage(TrackViewContext* ctx, TrackViewPane*, UINT message, WPARAM wparam, LPARAM lparam) {
  return ctx->window ? DefWindowProcW(ctx->window, message, wparam, lparam) : 0;
}
void DefaultPaint(TrackViewContext*, TrackViewPane*, HDC, const RECT*) {}

// Layout and OnMessage are called without a null check in this code, so a table that replaces this
// one must fill them. The slots left null here are checked by their callers before use.
constexpr TrackViewPaneHandlers kDefaultHandlers = {
    DefaultInit, DefaultLayout, nullptr, DefaultOnMessage, DefaultPaint, nullptr, nullptr, nullptr, nullptr};

// Gives null only when the index in the code is outside the pane range. A point that hit nothing
// leaves the code 0, which resolves to pane 0 and not to null.
TrackViewPane* HitPanePtr(TrackViewContext* ctx) {
  const int index = TrackView_HitPane(ctx->hitCode);
  return index >= 0 ? ctx->panes[index] : nullptr;
}

void SetCursorFromHit(TrackViewContext* ctx) {
  if (ctx->dragMode == kDragModeNoHitTest) return;
  TrackViewPane* pane = HitPanePtr(ctx);
  LPCWSTR id = IDC_ARROW;
  // The identifier from GetCursor is loaded with a null instance, so it has to name a system
  // cursor. A null identifier falls back to the arrow.
  if (pane && pane->handlers->GetCursor) id = pane->handlers->GetCursor(ctx, pane, ctx->hitCode);
  HCURSOR cursor = LoadCursorW(nullptr, id ? id : IDC_ARROW);
  if (cursor && cursor != GetCursor()) SetCursor(cursor);
}

void RefreshDragThresholds(TrackViewContext* ctx) {
  // Half of the system's drag size, rounded up: a size of 4 gives (4 + 1) / 2 = 2, and a size of 1
  // still gives 1.
  ctx->dragThresholdX = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
  ctx->dragThresholdY = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
}

BOOL OnCreate(HWND window, const CREATESTRUCTW* create) {
  auto* ctx = static_cast<TrackViewContext*>(create->lpCreateParams);
  if (!ctx) return FALSE;
  ctx->window = window;  // panes may draw or set timers while they start
  for (int i = 1; i < kPaneCount; ++i) {
    TrackViewPane* pane = ctx->panes[i];
    if (pane->handlers->Init && !pane->handlers->Init(ctx, pane, 0)) {
      ctx->window = nullptr;
      return FALSE;
    }
  }
  // The event area starts after the loop over the other panes. As with them, a failed start clears
  // ctx->window, and WM_CREATE answers -1, which makes window creation return null.
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  if (area->handlers->Init && !area->handlers->Init(ctx, area, 0)) {
    ctx->window = nullptr;
    return FALSE;
  }
  // From here on the class procedure finds the context. Messages that arrive while the panes start
  // still see null user data and go to DefWindowProcW, so no handler works on a half-started
  // strip.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ctx));
  TrackView_CreateToolTip(ctx);
  TrackView_SetVisibleRange(ctx, ctx->visibleStart, ctx->visibleDuration, kRangeKeepFollowing);
  return TRUE;
}

void OnDestroy(HWND window, TrackViewContext* ctx) {
  // The user data is cleared first, so messages sent during the teardown go to DefWindowProcW.
  // ctx->window stays set until the last step because the timer, tooltip and pane shutdown calls
  // may still need the handle. The context itself is not freed here; its owner does that later
  // with TrackView_FreeContext.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  TrackView_StopHostTimer(ctx);
  TrackView_StopAutoScroll(ctx);
  for (UINT_PTR id : {kTimerTooltipHide, kTimerScrubEnd, kTimerDelayedKey, kTimerDeferredCursor, kTimerCaret,
                      kTimerLengthAnimation})
    KillTimer(window, id);
  TrackView_DestroyToolTip(ctx);
  TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
  TrackView_FreeOffscreenDC(ctx);
  ctx->offscreenNesting = 0;
  for (int i = 1; i < kPaneCount; ++i)
    if (ctx->panes[i]->handlers->Init) ctx->panes[i]->handlers->Init(ctx, ctx->panes[i], 1);
  if (ctx->panes[0]->handlers->Init) ctx->panes[0]->handlers->Init(ctx, ctx->panes[0], 1);
  TrackView_FreePaneCache(ctx);
  ctx->window = nullptr;
}

void OnTimer(TrackViewContext* ctx, UINT_PTR id) {
  switch (id) {
    case kTimerHost:
      // The first tick comes after the long initial wait. It re-arms the timer with the short
      // repeat period and zeroes the field, so later ticks leave the timer alone. The callback
      // runs last and may stop the timer itself.
      if (ctx->hostTimerNextPeriod) {
        KillTimer(ctx->window, kTimerHost);
        SetTimer(ctx->window, kTimerHost, ctx->hostTimerNextPeriod, nullptr);
        ctx->hostTimerNextPeriod = 0;
      }
      if (ctx->hostTimerCallback) ctx->hostTimerCallback(ctx);
      break;
    case kTimerTooltipHide:
      TrackView_OnTooltipTimer(ctx);
      break;
    case kTimerScrubEnd:
      TrackView_OnScrubTimer(ctx);
      break;
    case kTimerDelayedKey:
      TrackView_OnDelayedKeyTimer(ctx);
      break;
    case kTimerDeferredCursor: {
      // Windows timers repeat until killed, so this one is ended at once to act a single time.
      KillTimer(ctx->window, kTimerDeferredCursor);
      const uint32_t code = ctx->hitCode;
      // These codes carry no pane bits, so they are parts of pane 0. With any other hit, or during
      // a drag, the cursor is left as it is.
      if (ctx->dragMode == 0 && (code == 1 || code == 2 || code == 4 || code == 8)) {
        // The pointer has not moved since the last hit test, so without this flag
        // TrackView_HitTest would return the stored code for the same point and the cursor would
        // not change.
        ctx->interaction |= kInteractHitStale;
        TrackView_HitTest(ctx, ctx->hitX, ctx->hitY);
        SetCursorFromHit(ctx);
      }
      break;
    }
    case kTimerCaret:
      TrackView_OnCaretTimer(ctx);
      break;
    case kTimerLengthAnimation:
      TrackView_OnLengthAnimationTick(ctx);
      break;
    case kTimerAutoScroll:
      TrackView_AutoScrollTick(ctx);
      break;
    case kTimerTrackListClick: {
      KillTimer(ctx->window, kTimerTrackListClick);
      TrackViewPane* pane = ctx->panes[kPaneTrackList];
      // The track list's delayed click is handed to its pane as a WM_TIMER message with the timer
      // id. It too fires once, since the timer was killed just before.
      if (pane && pane->handlers && pane->handlers->OnMessage) pane->handlers->OnMessage(ctx, pane, WM_TIMER, id, 0);
      break;
    }
    default:
      break;
  }
}

void OnButtonPress(TrackViewContext* ctx, LPARAM lparam) {
  // Without a capture Windows hit tests every press (WM_NCHITTEST); posted
  // presses skip that, so the strip makes sure the hit is the pressed point.
  if (((ctx->interaction & kInteractHitStale) || !GetCapture()) && ctx->dragMode == 0)
    TrackView_HitTest(ctx, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  if (ctx->trackingToolAdded) TrackView_HideToolTip(ctx);
  TrackViewPane* pane = HitPanePtr(ctx);
  if (pane && (pane->flags & kPaneFlagAsksFocus) && pane->handlers->OnNotify) {
    // A pane that asks for the focus names the pane that should get it, which may be another one.
    // An answer outside the pane range, such as -1, leaves the focus where it was. Panes that do
    // not ask send the focus to the event area.
    const LRESULT focus = pane->handlers->OnNotify(ctx, pane, kNotifyFocusPane, 0, ctx->hitCode);
    if (focus >= 0 && focus < kPaneCount) TrackView_SetFocusPane(ctx, static_cast<int>(focus));
  } else {
    TrackView_SetFocusPane(ctx, kPaneEventArea);
  }
}

LRESULT OnMouse(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The wheel comes first because its lparam is a screen point, unlike the client points of the
  // other mouse messages. The pane is therefore taken from the stored hit code. That pane may use
  // the message up by answering kWheelHandled; otherwise the strip's own wheel handling runs,
  // except for the panes in kWheelOwnPanes, whose answer is final.
  if (message == WM_MOUSEWHEEL) {
    if (ctx->dragMode != 0) return 0;
    TrackView_StopMiddleScroll(ctx);
    TrackViewPane* pane = HitPanePtr(ctx);
    const int index = TrackView_HitPane(ctx->hitCode);
    LRESULT answer = pane ? pane->handlers->OnMessage(ctx, pane, message, wparam, lparam) : 0;
    if (answer == kWheelHandled || std::find(std::begin(kWheelOwnPanes), std::end(kWheelOwnPanes), index) !=
                                       std::end(kWheelOwnPanes))
      return answer;
    TrackView_OnMouseWheel(ctx, window, message, wparam, lparam);
    return kWheelHandled;
  }
  if (message == WM_MOUSEWHEEL || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
    TrackView_StopMiddleScroll(ctx);
  if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) {
    // During another kind of drag the middle button is not taken here and falls through to the
    // pane under the hit code. While the strip is already middle scrolling it is taken, so that
    // the scroll can be ended.
    if (ctx->dragMode == 0 || (ctx->state & kStateMiddleScrolling)) {
      if ((ctx->interaction & kInteractHitStale) && ctx->dragMode == 0)
        TrackView_HitTest(ctx, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return TrackView_OnMiddleButton(ctx, window, message, wparam, lparam);
    }
  }
  // The move goes to the middle-scroll handler and then continues below, so the tooltip and the
  // pane see it too.
  if (message == WM_MOUSEMOVE && (ctx->state & kStateMiddleScrolling))
    TrackView_OnMiddleButton(ctx, window, message, wparam, lparam);
  // While the mouse is captured the stored hit is left alone. Moves and the release then reach the
  // pane that was pressed, even when the pointer is over another pane or outside the window.
  if (message == WM_MOUSEMOVE && !GetCapture() && ctx->dragMode != kDragModeNoHitTest)
    TrackView_HitTest(ctx, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
      message == WM_RBUTTONDBLCLK) {
    // A click breaks a chord off as another key does.
    TrackView_DropHeldKey(ctx);
    OnButtonPress(ctx, lparam);
  }
  if (message == WM_MOUSEMOVE && ctx->hoverId != 0) {
    // Tests a point one pixel inside the hover frame to learn which pane the frame lies in,
    // without touching the stored hit. Once the pointer is in a different pane the frame is taken
    // away.
    const uint32_t hoverCode =
        TrackView_HitTestPoint(ctx, ctx->hoverRect.left + 1, ctx->hoverRect.top + 1);
    if (TrackView_HitPane(hoverCode) != TrackView_HitPane(ctx->hitCode))
      TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
  }
  if (ctx->state & kStateTooltipActive) TrackView_RelayToToolTip(ctx, message, wparam, lparam);
  TrackViewPane* pane = HitPanePtr(ctx);
  return pane ? pane->handlers->OnMessage(ctx, pane, message, wparam, lparam)
              : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT HostSlot(TrackViewContext* ctx, LRESULT (*slot)(TrackViewContext*, UINT, WPARAM, LPARAM), UINT message,
                 WPARAM wparam, LPARAM lparam) {
  // An unset host callback answers 0, so callers can pass a null slot when there is no host at
  // all.
  return slot ? slot(ctx, message, wparam, lparam) : 0;
}

// Rendering and loss of the event clipboard this strip placed; a strip that
// placed none leaves the messages to its host.
LRESULT OnClipboardMessage(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam) {
  // The context holds the address of the list pointer, so the list itself may be null even when
  // clipboardList is set.
  tQZLIST* list = ctx->clipboardList ? *ctx->clipboardList : nullptr;
  switch (message) {
    case WM_RENDERFORMAT:
      EventClipboard_Render(window, list, static_cast<UINT>(wparam));
      break;
    case WM_RENDERALLFORMATS:
      EventClipboard_Render(window, list, 0);
      break;
    case WM_DESTROYCLIPBOARD:
      // Another window took the clipboard; not when this strip empties it to place anew.
      if (list && GetOpenClipboardWindow() != window) EventClipboard_Clear(list);
      break;
    default:
      break;
  }
  return 0;
}

void OnContextMenuMessage(TrackViewContext* ctx, HWND window, WPARAM wparam, LPARAM lparam) {
  // A lparam of -1 means the menu was asked for from the keyboard, so there is no pointer
  // position. For a mouse request the screen point is converted to client coordinates and the
  // stored hit code says what was clicked.
  if (wparam != 0 && lparam != -1) {
    POINT p = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ScreenToClient(window, &p);
    TrackView_ShowContextMenu(ctx, p.x, p.y, ctx->hitCode, 1);
    return;
  }
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  // A keyboard menu opens at the time cursor, kept inside the event area. With left 100 and width
  // 400 the x is held between 116 and 500. With a width of 10 the upper bound would be 110, below
  // the lower one, and std::clamp needs ordered bounds; the max raises it to 116.
  const int x = std::clamp<int>(TrackView_TimeToX(ctx, ctx->cursor), area.rect.left + kMenuPointInset,
                                std::max<int>(area.rect.left + kMenuPointInset, area.rect.left + area.width));
  TrackView_ShowContextMenu(ctx, x, area.rect.top + kMenuPointInset, static_cast<uint32_t>(ctx->focusPane) << 16, 0);
}

// The popups the strip shows get their item images from the program's menu
// manager; TRUE when the manager measured or drew the item.
BOOL RouteMenuImageMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP: {
      // This runs before the strip's own dispatch. An item the manager does not claim goes on, so
      // WM_DRAWITEM and WM_MEASUREITEM can still reach the host's OnOwnerDraw.
      const TrackViewWindowServices* services = TrackView_WindowServices();
      return services && services->MenuImageMessage && services->MenuImageMessage(message, wparam, lparam);
    }
    default:
      return FALSE;
  }
}

}  // namespace

// A class that already exists is only counted again. Each successful call needs one
// TrackView_ModuleShutdown, and a failed registration is not counted. The bar glyphs are made when
// the count leaves zero.
ATOM TrackView_RegisterClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(instance, kTrackViewClassName, &wc)) {
    ++g_classRegistrations;
    return static_cast<ATOM>(GetClassInfoExW(instance, kTrackViewClassName, &wc));
  }
  wc = {};
  wc.cbSize = sizeof(wc);
  // CS_DBLCLKS is needed for the double-click messages that OnMouse handles; without it Windows
  // sends a second plain press instead.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = TrackView_ClassWndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kTrackViewClassName;
  const ATOM atom = RegisterClassExW(&wc);
  if (atom && g_classRegistrations++ == 0) TrackView_InitBarGlyphs();
  return atom;
}

int TrackView_ModuleShutdown(HINSTANCE instance) {
  // Surplus calls do nothing, as the count never drops below zero. The last matching call removes
  // the class and the glyphs together.
  if (g_classRegistrations > 0 && --g_classRegistrations == 0) {
    UnregisterClassW(kTrackViewClassName, instance);
    TrackView_FreeBarGlyphs();
  }
  return 1;
}

const TrackViewPaneHandlers* TrackView_DefaultPaneHandlers() { return &kDefaultHandlers; }

// Overwrites the whole context, so the host, font, tool tables and similar settings have to be
// assigned after this call.
void TrackView_InitContext(TrackViewContext* ctx, void* owner) {
  if (!ctx) return;
  *ctx = TrackViewContext{};
  ctx->owner = owner;
  // The strip's width and height are kept at 1 or more, here as in TrackView_OnSize.
  ctx->width = 1;
  ctx->height = 1;
  RefreshDragThresholds(ctx);
  for (int i = 0; i < kPaneCount; ++i) {
    // The pane pointers refer to records inside this same context. A context must therefore not be
    // copied or moved in memory, or the copy would work on the panes of the original.
    ctx->panes[i] = &ctx->paneRecords[i];
    ctx->panes[i]->handlers = &kDefaultHandlers;
    // The base already has the pane's bits in place, 0x30000 for pane 3, so a hit test only has to
    // OR in the part number.
    ctx->panes[i]->hitBase = static_cast<uint32_t>(i) << kHitPaneShift;
  }
  // Every strip draws its own bars; owners change their flags or tables.
  ctx->panes[kPaneHorizontalBar]->handlers = TrackView_HBarHandlers();
  ctx->panes[kPaneVerticalBar]->handlers = TrackView_VBarHandlers();
  ctx->panes[kPaneHorizontalBar]->flags = kHorizontalBarFlags;
  ctx->panes[kPaneVerticalBar]->flags = kVerticalBarFlags;
  ctx->playPosition = 0;
  ctx->playLineX = kPlayLineInitial;
  ctx->returnCursor = -1;
  ctx->focusTrack = -1;
  ctx->timeFormat = g_appPrefs.defaultTime;
  ctx->gridSpacing = 1.0;
  ctx->frameQuantum = 0.0;
  ctx->frameDuration = TrackView_GetFrameDuration(ctx);
  ctx->rowUnit = 512;
  ctx->panes[kPaneEventArea]->flags |= kPaneFlagRunPastEnd;
  ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool = -1;
}

// The memory is zeroed but not ready for use: pane pointers and handler tables are null until
// TrackView_InitContext has run, and window creation dereferences them.
HRESULT TrackView_AllocContext(TrackViewContext** out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<TrackViewContext*>(App_AllocZeroed(sizeof(TrackViewContext)));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The strip's window must be destroyed first, since its user data keeps pointing at the context
// until WM_DESTROY.
void TrackView_FreeContext(TrackViewContext* ctx) {
  if (ctx) TrackView_FreeVisibleItems(ctx);
  App_FreeZeroed(ctx);
}

// The window starts with size 0 by 0, and panes get their places when the owner sizes it. The
// context travels as the creation parameter to WM_CREATE. The class is looked up under the
// parent's module instance, so it should be registered with that instance.
HWND TrackView_CreateWindow(TrackViewContext* ctx, HWND parent, int id, DWORD extraStyle) {
  if (!ctx || !parent) return nullptr;
  return CreateWindowExW(0, kTrackViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | extraStyle, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), ctx);
}

LRESULT CALLBACK TrackView_ClassWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    auto* ctx = reinterpret_cast<TrackViewContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // No context means the window is not yet created, its creation failed, or it has already been
    // through WM_DESTROY. Only WM_CREATE is treated specially then, and -1 makes Windows give up
    // the creation.
    if (!ctx) {
      if (message == WM_CREATE) return OnCreate(window, reinterpret_cast<CREATESTRUCTW*>(lparam)) ? 0 : -1;
      return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_DESTROY) {
      OnDestroy(window, ctx);
      return 0;
    }
    if (RouteMenuImageMessage(message, wparam, lparam)) return TRUE;
    return TrackView_WndProc(ctx, window, message, wparam, lparam);
  } catch (...) {
    // Past this frame the exception would cross the system's message
    // dispatch, which may swallow it and leave the program half way.
    if (!TrackView_ReportCaughtException()) throw;
    return 0;
  }
}

namespace {

// The caret blinks while the strip has the focus; the host hears of the
// focus pane either way, and the tool buttons refresh.
void OnFocusMessage(TrackViewContext* ctx, bool gained) {
  const TrackViewHost* host = ctx->host;
  if (gained) {
    TrackView_CreateCaret(ctx);
    TrackView_StartCaretBlink(ctx);
  } else {
    TrackView_DestroyCaret(ctx);
    // The key-up of a held key will go to the window that takes the focus, so the strip has to let
    // go of the key here.
    TrackView_DropHeldKey(ctx);
  }
  // The last argument tells the host the phase: 3 when the window gains the focus and 0 when it
  // loses it. TrackView_SetFocusPane sends 1 before and 2 after a change of pane.
  if (host && host->OnFocusPane) host->OnFocusPane(ctx, ctx->focusPane, gained ? 3 : 0);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshToolChanged);
}

LRESULT OnPaintMessage(TrackViewContext* ctx, HWND window) {
  // The guard is not part of the context, so a paint that starts inside another strip's paint is
  // turned away too. It returns without BeginPaint, so the area stays invalid and Windows asks for
  // the paint again later.
  if (TrackView_PaintGuard) return 1;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc) {
    // A paint that throws ends the paint and lowers the guard before the
    // class procedure reports the exception.
    TrackView_PaintGuard = true;
    try {
      TrackView_Paint(ctx, dc, &ps.rcPaint, !g_appPrefs.paintTrackViewDirect);
    } catch (...) {
      TrackView_PaintGuard = false;
      EndPaint(window, &ps);
      throw;
    }
    TrackView_PaintGuard = false;
  }
  EndPaint(window, &ps);
  return 1;
}

// The system's answer; while nothing holds the mouse the strip tracks what
// lies under the pointer.
LRESULT OnHitTestMessage(TrackViewContext* ctx, HWND window, WPARAM wparam, LPARAM lparam) {
  const LRESULT answer = DefWindowProcW(window, WM_NCHITTEST, wparam, lparam);
  if (!GetCapture()) {
    POINT p = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ScreenToClient(window, &p);
    TrackView_HitTest(ctx, p.x, p.y);
  }
  return answer;
}

// Every key, but Tab leaves when the event area says so.
LRESULT DialogCode(TrackViewContext* ctx, const MSG* msg) {
  // Answering 0 for Tab lets the dialog manager move the focus to the next control. The message
  // pointer is null when the query is not about a particular message, and then all keys are asked
  // for.
  if ((ctx->panes[kPaneEventArea]->flags & kPaneFlagTabLeaves) && msg && msg->message == WM_KEYDOWN &&
      msg->wParam == VK_TAB)
    return 0;
  return DLGC_WANTALLKEYS;
}

// Alt+Tab and Alt+Space stay the system's; a modifier alone updates the
// cursor; other keys with Alt are the strip's keys.
LRESULT OnSystemKey(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (wparam == VK_TAB || wparam == VK_SPACE) return DefWindowProcW(window, message, wparam, lparam);
  if (wparam == VK_SHIFT || wparam == VK_CONTROL || wparam == VK_MENU) {
    if (ctx->dragMode == 0) SetCursorFromHit(ctx);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // The key handler is given the plain key messages, so it needs no cases of its own for the
  // system variants.
  return TrackView_OnKey(ctx, message == WM_SYSKEYDOWN ? WM_KEYDOWN : WM_KEYUP, static_cast<UINT>(wparam), lparam);
}

}  // namespace

LRESULT TrackView_WndProc(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const TrackViewHost* host = ctx->host;
  switch (message) {
    case WM_SIZE:
      TrackView_OnSize(ctx, static_cast<UINT>(wparam), LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocusMessage(ctx, message == WM_SETFOCUS);
      return 0;
    case WM_PAINT:
      return OnPaintMessage(ctx, window);
    case WM_ERASEBKGND:
      // Claims that the background is erased, which avoids flicker but leaves it to the paint to
      // cover the whole invalid area.
      return 1;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      RefreshDragThresholds(ctx);
      return HostSlot(ctx, host ? host->OnSettingChange : nullptr, message, wparam, lparam);
    case WM_CANCELMODE:
      if (GetCapture()) {
        // The pane holding the drag hears of the cancellation before DefWindowProcW releases the
        // capture, so it can still end its drag in an orderly way.
        if (TrackViewPane* pane = HitPanePtr(ctx)) pane->handlers->OnMessage(ctx, pane, WM_CANCELMODE, 0, 0);
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_SETCURSOR: {
      const LRESULT set = TrackView_SetCursorForHit(ctx, reinterpret_cast<HWND>(wparam), LOWORD(lparam), HIWORD(lparam));
      return set ? set : DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return HostSlot(ctx, host ? host->OnOwnerDraw : nullptr, message, wparam, lparam);
    case WM_NOTIFY:
      return host && host->OnNotify ? host->OnNotify(ctx, wparam, lparam) : 0;
    case WM_COMMAND:
      return host && host->OnCommand ? host->OnCommand(ctx, wparam, lparam) : 0;
    case WM_HELP: {
      const LRESULT handled = HostSlot(ctx, host ? host->OnHelp : nullptr, message, wparam, lparam);
      return handled ? handled : DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_APPCOMMAND:
      if (host && host->OnAppCommand && host->OnAppCommand(ctx, wparam, lparam)) return 1;
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_SETFONT:
      ctx->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(ctx->font);
    case WM_CONTEXTMENU:
      OnContextMenuMessage(ctx, window, wparam, lparam);
      return 0;
    case WM_NCHITTEST:
      return OnHitTestMessage(ctx, window, wparam, lparam);
    case WM_GETDLGCODE:
      return DialogCode(ctx, reinterpret_cast<const MSG*>(lparam));
    case WM_KEYDOWN:
    case WM_KEYUP:
      return TrackView_OnKey(ctx, message, static_cast<UINT>(wparam), lparam);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return OnSystemKey(ctx, window, message, wparam, lparam);
    case WM_TIMER:
      OnTimer(ctx, wparam);
      return 0;
    case WM_MENUSELECT:
    case WM_ENTERIDLE: {
      // The owner pointer is read as the address of a window handle, so an owner object has to
      // begin with its HWND. Without an owner or a handle the message is answered with 0.
      HWND ownerWindow = ctx->owner ? *static_cast<HWND*>(ctx->owner) : nullptr;
      return ownerWindow ? SendMessageW(ownerWindow, message, wparam, lparam) : 0;
    }
    case WM_MOUSELEAVE:
      TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
      return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return HostSlot(ctx, host ? host->OnEditMessage : nullptr, message, wparam, lparam);
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
      // A strip with a clipboard list renders its own data; otherwise the host's edit callback
      // gets the message.
      if (ctx->clipboardList) return OnClipboardMessage(ctx, window, message, wparam);
      return HostSlot(ctx, host ? host->OnEditMessage : nullptr, message, wparam, lparam);
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
      return HostSlot(ctx, host ? host->OnPalette : nullptr, message, wparam, lparam);
    default:
      break;
  }
  if (message >= WM_MOUSEFIRST && message <= 0x20D) return OnMouse(ctx, window, message, wparam, lparam);
  if (message == kMsgPaneItemRect) {
    // Here wparam is a pane index chosen by the sender, so it is checked before it indexes the
    // array. The pane receives 0 in its place and the lparam unchanged.
    if (wparam >= static_cast<WPARAM>(kTrackViewPaneCount)) return 0;
    TrackViewPane* pane = ctx->panes[wparam];
    return pane && pane->handlers->OnMessage ? pane->handlers->OnMessage(ctx, pane, message, 0, lparam) : 0;
  }
  if (message >= 0x7f00 && message <= 0x7f09)
    return HostSlot(ctx, host ? host->OnEditMessage : nullptr, message, wparam, lparam);
  if (message >= 0x7f0a && message <= 0x7f0e)
    return HostSlot(ctx, host ? host->OnPrivate : nullptr, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

void TrackView_OnSize(TrackViewContext* ctx, UINT sizeType, int cx, int cy) {
  // A minimised or empty window keeps its last layout, so ranges and pane positions are still
  // there when it is restored.
  if ((cx == 0 && cy == 0) || sizeType == SIZE_MINIMIZED) return;
  TrackViewEventAreaData& data = ctx->panes[kPaneEventArea]->data.eventArea;
  data.scrollRect = {0, 0, cx, cy};
  data.clientCopy = data.scrollRect;
  ctx->clientWidth = cx;
  ctx->clientHeight = cy;
  RECT freeRect = {0, 0, cx, cy};
  for (int index : kLayoutOrder) {
    TrackViewPane* pane = ctx->panes[index];
    // Each pane cuts its share from freeRect, so the order decides who gets which edge. Pane 14
    // must come after panes 3 and 15, because it takes part of pane 3's column from the bus rows'
    // top down. Layout sets left, top, width and height; right and bottom are derived here, so
    // left 10 and width 50 give right 60.
    pane->handlers->Layout(ctx, pane, &freeRect);
    pane->rect.right = pane->rect.left + pane->width;
    pane->rect.bottom = pane->rect.top + pane->height;
  }
  // Panes 7 and 13 are not in the layout order. They are emptied so that a hit test cannot land on
  // them.
  for (int hidden : {7, 13}) {
    ctx->panes[hidden]->rect = {};
    ctx->panes[hidden]->width = ctx->panes[hidden]->height = 0;
  }
  TrackView_FreePaneCache(ctx);
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  // Whatever the other panes left becomes the event area. Its size is raised to at least 1 even
  // when nothing is left.
  area->rect = freeRect;
  area->width = std::max<int>(freeRect.right - freeRect.left, 1);
  area->height = std::max<int>(freeRect.bottom - freeRect.top, 1);
  const int32_t oldWidth = ctx->width;
  const int32_t oldHeight = ctx->height;
  // The usable size leaves out the margins: an area 800 wide with a right margin of 50 gives 750.
  // The old size is saved first because TrackView_ResizeRanges needs both to adapt the visible
  // ranges.
  ctx->width = std::max(area->width - ctx->rightMargin, 1);
  ctx->height = std::max(area->height - ctx->bottomMargin, 1);
  TrackView_ResizeRanges(ctx, oldWidth, oldHeight);
  if (ctx->window && GetFocus() == ctx->window) {
    // The blink state is read before the caret is destroyed. The caret is then made anew for the
    // new layout and blinks again only if it did so before or was about to.
    const bool blinking = (ctx->state & kStateCaretShown) || (ctx->interaction & kInteractCaretBlinkPending);
    TrackView_DestroyCaret(ctx);
    TrackView_CreateCaret(ctx);
    if (blinking) TrackView_StartCaretBlink(ctx);
  }
}

// Inverse of the pane's hitBase: 0x30005 gives 3. The field can hold 0 to 31, and an index with no
// pane behind it gives -1.
int TrackView_HitPane(uint32_t hitCode) {
  const uint32_t index = (hitCode >> kHitPaneShift) & kHitPaneMask;
  return index < static_cast<uint32_t>(kPaneCount) ? static_cast<int>(index) : -1;
}

uint32_t TrackView_HitTest(TrackViewContext* ctx, int x, int y) {
  if (!ctx) return 0;
  // The same point is not tested twice unless the hit is marked stale. Code that changes what lies
  // under a resting pointer must therefore call TrackView_InvalidateHitTest or
  // TrackView_UpdateHitTest.
  if (!(ctx->interaction & kInteractHitStale) && x == ctx->hitX && y == ctx->hitY) return ctx->hitCode;
  ctx->state &= ~kStateHitWantsTooltip;
  ctx->hitCode = 0;
  for (int i = 0; i < kPaneCount; ++i) {
    TrackViewPane* pane = ctx->panes[i];
    if (pane->height <= 0) continue;
    const RECT& r = pane->rect;
    // Right and bottom edges are outside: a pane from 0 to 100 is hit at x = 99, while x = 100
    // belongs to its neighbour.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    ctx->hitCode = pane->hitBase;
    // A pane without a usable hit test only leaves its base code and the search goes on, so a
    // later pane over the same point can replace it. The first pane that does test the point ends
    // the search.
    if (pane->handlers->HitTest && !(pane->flags & kPaneFlagNoHitTest)) {
      ctx->hitCode |= pane->handlers->HitTest(ctx, pane, x, y) & 0xffff;
      break;
    }
  }
  ctx->interaction &= ~kInteractHitStale;
  ctx->hitX = x;
  ctx->hitY = y;
  // Comes after the new code and position are stored, so the tooltip is brought up to date from
  // the current hit.
  TrackView_UpdateToolTip(ctx);
  return ctx->hitCode;
}

// Answers what lies at a point without changing the stored hit. The first pane containing the
// point ends the search here, and kPaneFlagNoHitTest is not considered, so the result can differ
// from TrackView_HitTest.
uint32_t TrackView_HitTestPoint(TrackViewContext* ctx, int x, int y) {
  if (!ctx) return 0;
  for (int i = 0; i < kPaneCount; ++i) {
    TrackViewPane* pane = ctx->panes[i];
    if (pane->height <= 0) continue;
    const RECT& r = pane->rect;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    const uint32_t saved = ctx->state;
    uint32_t code = pane->hitBase;
    if (pane->handlers->HitTest) code |= pane->handlers->HitTest(ctx, pane, x, y) & 0xffff;
    // A pane's hit test may set the two tooltip bits. They are put back to their saved values,
    // while other state bits keep what the pane made of them.
    ctx->state = (ctx->state & ~(kStateHitWantsTooltip | kStateTooltipTextChanged)) |
                 (saved & (kStateHitWantsTooltip | kStateTooltipTextChanged));
    return code;
  }
  return 0;
}

uint32_t TrackView_UpdateHitTest(TrackViewContext* ctx) {
  if (!ctx) return 0;
  ctx->interaction |= kInteractHitStale;
  // Under a capture the pane stays fixed and only its part is worked out again, at the last stored
  // point. Otherwise the real pointer position is used.
  if (GetCapture()) {
    if (TrackViewPane* pane = HitPanePtr(ctx)) {
      ctx->hitCode = pane->hitBase;
      if (pane->handlers->HitTest) ctx->hitCode |= pane->handlers->HitTest(ctx, pane, ctx->hitX, ctx->hitY) & 0xffff;
    }
    ctx->interaction &= ~kInteractHitStale;
    TrackView_UpdateToolTip(ctx);
    return ctx->hitCode;
  }
  POINT p;
  if (ctx->window && GetCursorPos(&p)) {
    POINT client = p;
    ScreenToClient(ctx->window, &client);
    // The strip's rectangle may be covered by another window, so the window at the point is
    // compared first. If it is not the strip, the stored code stays and remains marked stale, and
    // the next TrackView_HitTest computes it afresh.
    if (WindowFromPoint(p) == ctx->window && client.x >= 0 && client.y >= 0) {
      TrackView_HitTest(ctx, client.x, client.y);
    } else if (ctx->trackListWindow && WindowFromPoint(p) == ctx->trackListWindow) {
      // The track list is a window of its own; it gets the screen point in a hit-test message so
      // that it can update its own tracking.
      SendMessageW(ctx->trackListWindow, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
  }
  return ctx->hitCode;
}

void TrackView_InvalidateHitTest(TrackViewContext* ctx) {
  if (ctx) ctx->interaction |= kInteractHitStale;
}

// The host is told before and after, even if the pane stays the same. The caret belongs to the old
// pane, so it is destroyed before focusPane changes and created after. If the window lacks the
// keyboard focus, the final SetFocus brings WM_SETFOCUS, which creates the caret instead.
void TrackView_SetFocusPane(TrackViewContext* ctx, int pane) {
  if (!ctx || pane < 0 || pane >= kPaneCount) return;
  if (ctx->host && ctx->host->OnFocusPane) ctx->host->OnFocusPane(ctx, pane, 1);
  const bool hasFocus = ctx->window && GetFocus() == ctx->window;
  if (pane != ctx->focusPane) {
    TrackView_DropHeldKey(ctx);
    if (hasFocus) TrackView_DestroyCaret(ctx);
    ctx->focusPane = pane;
    if (hasFocus) {
      TrackView_CreateCaret(ctx);
      TrackView_StartCaretBlink(ctx);
    }
  }
  if (ctx->host && ctx->host->OnFocusPane) ctx->host->OnFocusPane(ctx, pane, 2);
  if (ctx->window) SetFocus(ctx->window);
}

int TrackView_GetFocusPane(const TrackViewContext* ctx) { return ctx ? ctx->focusPane : 0; }

void TrackView_ShowContextMenu(TrackViewContext* ctx, int x, int y, uint32_t hitCode, int fromMouse) {
  if (!ctx || !ctx->window) return;
  POINT screen = {x, y};
  ClientToScreen(ctx->window, &screen);
  // The menu fields hold the request while the pane handles it: menuPoint in client coordinates,
  // the message's lparam in screen coordinates. The hit code is valid only during that call and is
  // reset to 0 afterwards.
  ctx->menuHitCode = hitCode;
  ctx->menuFlags = fromMouse ? 1 : 0;
  ctx->menuPoint = {x, y};
  const int index = TrackView_HitPane(hitCode);
  if (index >= 0)
    ctx->panes[index]->handlers->OnMessage(ctx, ctx->panes[index], WM_CONTEXTMENU,
                                           reinterpret_cast<WPARAM>(ctx->window), MAKELPARAM(screen.x, screen.y));
  ctx->menuHitCode = 0;
}

void TrackView_SetEditTool(TrackViewContext* ctx, int tool) {
  if (!ctx || tool < 0 || tool >= kEditToolCount) return;
  TrackViewEventAreaData& data = ctx->panes[kPaneEventArea]->data.eventArea;
  const TrackViewPaneHandlers* table = data.toolTables[tool];
  // A tool without a handler table is refused, and the current tool and the remembered one stay as
  // they are.
  if (!table) return;
  if (tool != data.tool || ctx->panes[kPaneEventArea]->handlers != table) {
    TrackViewPane* area = ctx->panes[kPaneEventArea];
    // The old table is told first, with phase 1, while it is still installed; the new one is told
    // with phase 2 once it is in place. Both get the new tool's number. Without a capture the hit
    // and the cursor are then refreshed, as the new table may answer differently for the same
    // point.
    if (area->handlers->OnToolChange) area->handlers->OnToolChange(ctx, area, 1, tool);
    data.tool = tool;
    area->handlers = table;
    if (table->OnToolChange) table->OnToolChange(ctx, area, 2, tool);
    if (!GetCapture()) {
      TrackView_UpdateHitTest(ctx);
      SetCursorFromHit(ctx);
    }
  }
  data.rememberedTool = -1;
}

void TrackView_CycleEditTool(TrackViewContext* ctx, int forward) {
  if (!ctx) return;
  constexpr int kCycled = 4;  // normal, envelope, selection, zoom
  const int tool = ctx->panes[kPaneEventArea]->data.eventArea.tool;
  int next;
  if (tool < 0 || tool >= kCycled)
    next = forward ? 0 : kCycled - 1;
  else
    next = (tool + (forward ? 1 : kCycled - 1)) % kCycled;
  TrackView_SetEditTool(ctx, next);
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshToolChanged);
}

int TrackView_GetEditTool(const TrackViewContext* ctx) {
  return ctx ? ctx->panes[kPaneEventArea]->data.eventArea.tool : 0;
}

int TrackView_IsHorizontalScrollEnabled(const TrackViewContext* ctx) {
  // The setting has no field of its own: the bar counts as disabled when its pane is flagged to be
  // left out of hit testing.
  return ctx && !(ctx->panes[kPaneHorizontalBar]->flags & kPaneFlagNoHitTest) ? 1 : 0;
}

// Serves held buttons with a long first wait and a short repeat. A double-click time of 500 ms
// gives 400 ms and then 50 ms. A timer already running keeps its callback and the new request is
// ignored. If the first wait rounds to 0, the repeat period is used from the start and no switch
// is pending.
void TrackView_StartHostTimer(TrackViewContext* ctx, void (*callback)(TrackViewContext*)) {
  if (!ctx || !ctx->window || ctx->hostTimerId) return;
  const UINT doubleClick = GetDoubleClickTime();
  UINT first = doubleClick * kHostTimerFirstPercent / 100;
  const UINT next = std::max<UINT>(doubleClick * kHostTimerNextPercent / 100, 1);
  ctx->hostTimerNextPeriod = next;
  if (first == 0) {
    first = next;
    ctx->hostTimerNextPeriod = 0;
  }
  if (!SetTimer(ctx->window, kTimerHost, first, nullptr)) return;
  ctx->hostTimerId = kTimerHost;
  ctx->hostTimerCallback = callback;
  TrackView_InvalidateAll(ctx, 0);
}

// Returns 1 only if a timer was running, so a repeated call is harmless. The pending period is
// cleared too, so OnTimer does not re-arm a stopped timer.
int TrackView_StopHostTimer(TrackViewContext* ctx) {
  if (!ctx || !ctx->hostTimerId) return 0;
  if (ctx->window) KillTimer(ctx->window, kTimerHost);
  ctx->hostTimerId = 0;
  ctx->hostTimerNextPeriod = 0;
  ctx->hostTimerCallback = nullptr;
  return 1;
}

QZTRACK* TrackView_GetFocusTrackRecord(const TrackViewContext* ctx) {
  if (!ctx || !ctx->project || !ctx->project->tracks) return nullptr;
  // The focus track is -1 after initialisation, and an index can outlast its track when the list
  // gets shorter. Both cases give null, so callers have to check the result.
  if (ctx->focusTrack < 0 || ctx->focusTrack >= ctx->project->tracks->count) return nullptr;
  return *QzList_Item<QZTRACK*>(ctx->project->tracks, ctx->focusTrack);
}

void TrackView_RebuildMarkerLists(TrackViewContext* ctx) {
  if (!ctx) return;
  for (int i = 0; i < kPaneCount; ++i)
    if (ctx->panes[i]->handlers->OnNotify) ctx->panes[i]->handlers->OnNotify(ctx, ctx->panes[i], kNotifyMarkersChanged, 0, 0);
}

void TrackView_Refresh(TrackViewContext* ctx) {
  if (!ctx || !ctx->window) return;
  TrackView_RebuildMarkerLists(ctx);
  TrackView_InvalidateAll(ctx, 0);
  TrackView_RelayoutPanes(ctx);
}

void TrackView_RelayoutPanes(TrackViewContext* ctx) {
  if (!ctx || !ctx->window) return;
  // Runs the full WM_SIZE path with the last known client size. Before the first real size that is
  // 0 by 0, which TrackView_OnSize ignores.
  SendMessageW(ctx->window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(ctx->clientWidth, ctx->clientHeight));
  InvalidateRect(ctx->window, nullptr, FALSE);
}

// WM_GETFONT answers null for a control that uses the system font, and then the stock GUI font is
// returned. The font is borrowed in either case, so the caller must not delete it.
HFONT TrackView_GetDefaultFont(HWND control) {
  HFONT font = control ? reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) : nullptr;
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT TrackView_SetCursorForHit(TrackViewContext* ctx, HWND window, UINT hitTest, UINT /*message*/) {
  // A result of 0 passes the message on to DefWindowProcW, which also sets the cursors of borders
  // and other non-client parts.
  if (hitTest != HTCLIENT || ctx->dragMode == kDragModeNoHitTest) return 0;
  LPCWSTR id = IDC_ARROW;
  const int index = TrackView_HitPane(ctx->hitCode);
  // WM_SETCURSOR also arrives for child windows of the strip, with the child's handle. The stored
  // hit says nothing about them, so they get the arrow.
  if (window == ctx->window && index >= 0 && ctx->panes[index]->handlers->GetCursor)
    id = ctx->panes[index]->handlers->GetCursor(ctx, ctx->panes[index], ctx->hitCode);
  HCURSOR cursor = LoadCursorW(nullptr, id ? id : IDC_ARROW);
  if (cursor && cursor != GetCursor()) SetCursor(cursor);
  return 1;
}
