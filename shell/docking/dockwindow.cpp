#include "shell/docking/dockwindow.h"

#include <algorithm>
#include <cwchar>
#include <optional>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockareas.h"
#include "shell/docking/dockband.h"
#include "shell/docking/dockclient.h"
#include "shell/docking/docksnap.h"
#include "shell/app/menuimages.h"
#include "shell/docking/dockdrop.h"
#include "shell/docking/dockframe.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/docksysmenu.h"
#include "shell/docking/toolwindowheader.h"
#include "kernel/text/qzlang.h"
#include "skins/programelements.h"
#include "ui/skinlook.h"
#include "shell/docking/dockmanager.h"
#include "shell/app/programstate.h"

const wchar_t kDockWindowClassName[] = L"Tavro.Class.Doc";

namespace {

constexpr DWORD kFloatingStyle = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kFloatingExStyle = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW;
// A floating window with its own small caption draws the caption itself.
constexpr DWORD kSmallCaptionStyle = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER;
constexpr DWORD kSmallCaptionExStyle = WS_EX_DLGMODALFRAME | WS_EX_NOPARENTNOTIFY | WS_EX_TOOLWINDOW;
constexpr DWORD kDockedStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Attached to the frame without docking: a plain child of the main window.
constexpr DWORD kAttachedStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT IDS_DOCK_EMPTY_WINDOW = 46850;
constexpr int kFormNarrowWidth = 40;  // a narrower target takes a dropped window as a tab
constexpr int kFormTabMin = 40;
constexpr int kFormTabMax = 100;
constexpr UINT kDockWindowLastForwardedKeyMessage = WM_KEYFIRST + 9;  // WM_KEYDOWN to WM_UNICHAR

DockWindow* DockWindowRecordOf(HWND window) { return reinterpret_cast<DockWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

bool IsToolbarStyle(const DockWindow* w) { return (w->flags & DOCKF_TOOLBAR_STYLE) != 0; }
bool HasSmallCaption(const DockWindow* w) { return (w->flags & DOCKF_SMALL_CAPTION) != 0; }
DWORD FloatingStyle(const DockWindow* w) { return HasSmallCaption(w) ? kSmallCaptionStyle : kFloatingStyle; }
DWORD FloatingExStyle(const DockWindow* w) { return HasSmallCaption(w) ? kSmallCaptionExStyle : kFloatingExStyle; }

POINT ScreenPoint(HWND window, LPARAM lParam, bool client) {
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (client) ClientToScreen(window, &p);
  return p;
}

RECT ScreenRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

LRESULT DockedHitTest(DockWindow* w, POINT screen) {
  RECT client{};
  GetClientRect(w->window, &client);
  MapWindowPoints(w->window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  if (PtInRect(&client, screen)) return HTCLIENT;
  const RECT frame = ScreenRectOf(w->window);
  if (!IsToolbarStyle(w) && screen.x < frame.left + kDockGripperWidth) {
    if (screen.y < frame.top + kDockCloseButtonBottom) return HTCLOSE;
    if (screen.y < frame.top + kDockMaximizeButtonBottom) return HTMAXBUTTON;
  }
  return HTCAPTION;
}

// The header strip with the window's name, and the empty window's note below it.
void PaintClient(DockWindow* w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->window, &ps);
  RECT client{};
  GetClientRect(w->window, &client);
  if (!WSkyn_PaintProgramFill(w->window, dc, WSKYN_ID_TOOLWINDOW_BACKGROUND, client))
    FillRect(dc, &client, Skin_GetBrush(QZSKINCOLOR_FACE));
  const ToolWindowHeader header = ToolWindow_LayoutHeader(w->window, nullptr, 0);
  // The title goes in the header of every window without a caption of its own.
  const bool titled = DockWindow_IsDocked(w) || DockWindow_IsAttachedToFrame(w) || w->dragState != DOCKDRAG_NONE;
  ToolWindow_PaintHeader(dc, header, w->title, nullptr, titled);
  ToolWindow_PaintEmptyText(dc, client, header.header.bottom, QzGetString(nullptr, IDS_DOCK_EMPTY_WINDOW));
  if (DockWindow_IsDockingDrag(w)) DockFrame_PaintDropOutline(dc, client);
  EndPaint(w->window, &ps);
}

// The pointer is over the window's client area: it becomes the hot window
// until the pointer leaves (the previous hot window hears that it left).
LRESULT TellContent(DockWindow* w, UINT message, WPARAM wParam, LPARAM lParam) {
  return w->clientHandler && w->client ? w->clientHandler(w, w->client, message, wParam, lParam) : 0;
}

void MarkHot(DockWindow* w) {
  DockManager* manager = w->manager;
  if (!manager || manager->hotWindow == w) return;
  DockWindow* previous = manager->hotWindow;
  manager->hotWindow = w;
  if (previous) TellContent(previous, WM_MOUSELEAVE, 0, 0);
  TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, w->window, 0};
  TrackMouseEvent(&track);
}

LRESULT ReportClientHit(DockWindow* w, LRESULT hit) {
  if (hit == HTCLIENT && !GetCapture()) MarkHot(w);
  return hit;
}

void OnMouseLeave(DockWindow* w) {
  if (!w->manager || w->manager->hotWindow != w) return;
  w->manager->hotWindow = nullptr;
  TellContent(w, WM_MOUSELEAVE, 0, 0);
}

void EndDrag(DockWindow* w, bool drop) {
  const bool docking = (w->flags & DOCKF_KEEP_FLOAT_SIZE) != 0;
  if (drop && DockSnap_IsSnapped(w)) {
    // Dropped on the timeline view, which shows the time display from now on: the window closes.
    w->flags &= ~(DOCKF_KEEP_FLOAT_SIZE | DOCKF_THIN_BORDER);
    w->dragState = DOCKDRAG_NONE;
    if (w->manager && w->manager->dragWindow == w) w->manager->dragWindow = nullptr;
    if (GetCapture() == w->window) ReleaseCapture();
    SendMessageW(w->window, WM_CLOSE, 0, 0);
    return;
  }
  InvalidateRect(w->window, nullptr, TRUE);  // a floating window shows its title in its caption, not the header
  w->flags &= ~DOCKF_KEEP_FLOAT_SIZE;
  w->dragState = DOCKDRAG_NONE;
  if (w->manager && w->manager->dragWindow == w) w->manager->dragWindow = nullptr;
  if (GetCapture() == w->window) ReleaseCapture();
  DockWindow* target = w->formTarget;
  w->formTarget = nullptr;
  if (!drop || !docking || !DockWordA_NamesSlot(w->slotA) || DockWindow_IsDocked(w)) return;
  if (w->slotA & kDockWordFormsArea) {
    // The target must still float where the drag found it.
    const auto& all = w->manager->windows;
    if (target && std::find(all.begin(), all.end(), target) != all.end() && !DockWindow_IsDocked(target)) {
      DockAreas_Form(w->manager, target, w, (w->slotA & kDockWordTabbed) != 0, w->slotRect.left);
    }
    return;
  }
  DockWindow_SetState(w, DOCKF_ATTACHED, w->slotA, w->slotB, &w->slotRect);
}

RECT ClientScreenRect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What a floating window moving at `moving` would dock into: a dock area
// (the main one also by its wider fallback test), or another floating tool
// window that allows docking, with which it would form a new area.
struct DropTarget {
  DockArea* area = nullptr;
  DockWindow* window = nullptr;
};

DropTarget FindDropTarget(DockWindow* w, POINT screen, const RECT& moving) {
  DropTarget found;
  DockManager* manager = w->manager;
  if (!manager) return found;
  DockArea* main = manager->mainArea;
  if (main && DockDrop_AreaTakes(ScreenRectOf(main->window), screen, moving, false)) return DropTarget{main, nullptr};
  for (DockArea* area : manager->additional) {
    if (area && DockDrop_AreaTakes(ScreenRectOf(area->window), screen, moving, false)) return DropTarget{area, nullptr};
  }
  for (DockWindow* other : manager->windows) {
    if (other == w || DockWindow_IsDocked(other) || !(other->flags & DOCKF_ALLOWED) || !IsWindowVisible(other->window)) {
      continue;
    }
    if (DockDrop_AreaTakes(ClientScreenRect(other->window), screen, moving, false)) return DropTarget{nullptr, other};
  }
  if (main && DockDrop_AreaTakes(ScreenRectOf(main->window), screen, moving, true)) return DropTarget{main, nullptr};
  return found;
}

// The slot on a floating target: the whole client area as a tab when the
// target is narrow or the left edge lies within a third of its width (40 to
// 100 pixels), else a column starting at the left edge.
void ComputeFormSlot(DockWindow* w, DockWindow* target, const RECT& moving) {
  RECT client{};
  GetClientRect(target->window, &client);
  POINT origin{moving.left, moving.top};
  ScreenToClient(target->window, &origin);
  const int width = client.right - client.left;
  const int third = std::clamp(width / 3, kFormTabMin, kFormTabMax);
  const bool tab = width < kFormNarrowWidth || origin.x < third;
  w->slotA = DockWordA(target->kind, kDockWordColumnNamed | kDockWordFormsArea | (tab ? kDockWordTabbed : 0));
  w->slotB = DockWordB(tab ? 0 : origin.x, tab ? 0 : 1, tab ? 1 : 0, true);
  w->slotRect = tab ? client : RECT{origin.x, client.top, client.right, client.bottom};
  w->formTarget = target;
}

void DragFloating(DockWindow* w, POINT screen, bool ctrl) {
  RECT moving = w->dragStartRect;
  OffsetRect(&moving, screen.x - w->dragOrigin.x, screen.y - w->dragOrigin.y);
  if (!ctrl && DockBand_TakesDrag(w, moving)) {
    // Into the band at once; the drag goes on from here, so that moving
    // more than the tear-off distance takes it out again.
    w->flags &= ~DOCKF_KEEP_FLOAT_SIZE;
    w->floatRect = RECT{moving.left, moving.top, moving.left + (w->floatRect.right - w->floatRect.left),
                        moving.top + (w->floatRect.bottom - w->floatRect.top)};
    if (DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(kDockBandAreaIndex, 0), 0, nullptr)) {
      w->dragOrigin = screen;
      w->dragStartRect = ScreenRectOf(w->window);
      SetCapture(w->window);
      return;
    }
  }
  if (DockSnap_TrackDrag(w, &moving, ctrl)) {
    // Taken by the timeline view: shown where the view would hold it.
    SetWindowPos(w->window, nullptr, moving.left, moving.top, moving.right - moving.left, moving.bottom - moving.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  DropTarget target;
  if (!ctrl && (w->flags & DOCKF_ALLOWED)) target = FindDropTarget(w, screen, moving);
  if (!target.area && !target.window) {
    if (w->flags & DOCKF_KEEP_FLOAT_SIZE) InvalidateRect(w->window, nullptr, TRUE);  // the outline goes
    w->flags &= ~DOCKF_KEEP_FLOAT_SIZE;
    w->slotA = kDockWordNoSlot;
    w->slotB = 0;
    w->formTarget = nullptr;
    SetWindowPos(w->window, nullptr, moving.left, moving.top, moving.right - moving.left, moving.bottom - moving.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (!(w->flags & DOCKF_KEEP_FLOAT_SIZE)) {
    w->dockSize = SIZE{moving.right - moving.left, moving.bottom - moving.top};
    w->flags |= DOCKF_KEEP_FLOAT_SIZE;
    InvalidateRect(w->window, nullptr, TRUE);  // outlined while it would dock
  }
  HWND shownIn = nullptr;
  if (target.area) {
    RECT client = moving;
    MapWindowPoints(nullptr, target.area->window, reinterpret_cast<POINT*>(&client), 2);
    DockDrop_ComputeSlot(target.area, client, &w->slotA, &w->slotB, &w->slotRect);
    w->formTarget = nullptr;
    shownIn = target.area->window;
  } else {
    ComputeFormSlot(w, target.window, moving);
    shownIn = target.window->window;
  }
  // The window shows where it will land.
  RECT shown = w->slotRect;
  MapWindowPoints(shownIn, nullptr, reinterpret_cast<POINT*>(&shown), 2);
  SetWindowPos(w->window, nullptr, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void DragMove(DockWindow* w, POINT screen, bool ctrl) {
  const int dx = screen.x - w->dragOrigin.x, dy = screen.y - w->dragOrigin.y;
  if (DockWindow_IsDocked(w)) {
    // A band window is held in its row until it moves far enough up or down.
    if (DockBand_Holds(w) ? std::abs(dy) <= kDockBandTearOff
                          : std::abs(dx) <= kDockTearOffDistance && std::abs(dy) <= kDockTearOffDistance) {
      return;
    }
    // Tear off: the window floats at its floating size and follows the pointer.
    const int width = std::max(1L, w->floatRect.right - w->floatRect.left);
    const int height = std::max(1L, w->floatRect.bottom - w->floatRect.top);
    RECT start{w->dragStartRect.left, w->dragStartRect.top, w->dragStartRect.left + width, w->dragStartRect.top + height};
    w->dragStartRect = start;
    RECT now = start;
    OffsetRect(&now, dx, dy);
    DockWindow_Float(w, now);
    SetCapture(w->window);
    return;
  }
  DragFloating(w, screen, ctrl);
}

LRESULT OnNcButtonDown(DockWindow* w, WPARAM hit, LPARAM lParam) {
  const POINT screen = ScreenPoint(w->window, lParam, false);
  if (DockWindow_IsDocked(w) && (hit == HTCLOSE || hit == HTMAXBUTTON)) {
    w->pressedButton = static_cast<int>(hit);
    SetCapture(w->window);
    return 0;
  }
  if (hit == HTCAPTION) {
    // The system's caption press would activate a floating window; the own drag does it here.
    if (!DockWindow_IsDocked(w) && GetActiveWindow() != w->window) SetActiveWindow(w->window);
    DockWindow_BeginDrag(w, screen);
    return 0;
  }
  return DefWindowProcW(w->window, WM_NCLBUTTONDOWN, hit, lParam);
}

void OnButtonUp(DockWindow* w, POINT screen) {
  const int pressed = w->pressedButton;
  w->pressedButton = 0;
  if (GetCapture() == w->window) ReleaseCapture();
  const RECT frame = ScreenRectOf(w->window);
  const int x = screen.x - frame.left, y = screen.y - frame.top;
  if (x < 0 || x >= kDockGripperWidth) return;
  if (pressed == HTCLOSE && y >= 0 && y < kDockCloseButtonBottom) {
    SendMessageW(w->window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (pressed == HTMAXBUTTON && y > kDockCloseButtonBottom && y < kDockMaximizeButtonBottom + 1) {
    SendMessageW(w->window, WM_SYSCOMMAND, kDockSysMaximize, 0);
  }
}

namespace {

// The frame around the content: its size, hit test, paint and right-click menu.
std::optional<LRESULT> OnFrameMessage(DockWindow* w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool docked = DockWindow_IsDocked(w);
  const bool attached = DockWindow_IsAttachedToFrame(w);
  switch (message) {
    case WM_NCCALCSIZE:
      if (docked && wParam && DockBand_Holds(w)) {
        DockBand_CalcSize(&reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
        return 0;
      }
      if (docked && wParam) {
        DockWindow_GripperInset(w, &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
        return 0;
      }
      if (HasSmallCaption(w)) {
        DockFrame_SmallCaptionCalcSize(wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                              : reinterpret_cast<RECT*>(lParam));
        return 0;
      }
      return std::nullopt;
    case WM_NCHITTEST:
      if (docked) return ReportClientHit(w, DockedHitTest(w, ScreenPoint(window, lParam, false)));
      if (attached) return ReportClientHit(w, DockFrame_AttachedHitTest(w, ScreenPoint(window, lParam, false)));
      if (HasSmallCaption(w)) return ReportClientHit(w, DockFrame_SmallCaptionHitTest(w, ScreenPoint(window, lParam, false)));
      return ReportClientHit(w, DefWindowProcW(window, message, wParam, lParam));
    case WM_NCPAINT:
      if (docked && DockBand_Holds(w)) {
        DockBand_PaintFrame(w);
        return 0;
      }
      if (docked) {
        DockFrame_PaintDocked(w);
        return 0;
      }
      if (HasSmallCaption(w)) {
        DefWindowProcW(window, message, wParam, lParam);
        DockFrame_PaintSmallCaption(w);
        return 0;
      }
      return std::nullopt;
    case WM_NCACTIVATE:
      if (HasSmallCaption(w) && !docked && !attached) {
        DockFrame_PaintSmallCaption(w);
        return TRUE;
      }
      return std::nullopt;
    case WM_NCMOUSEMOVE:
      DockFrame_OnNcMouseMove(w, static_cast<LRESULT>(wParam));
      return std::nullopt;
    case WM_NCMOUSELEAVE:
      DockFrame_OnNcMouseLeave(w);
      return 0;
    case WM_NCRBUTTONDOWN:
      return 0;
    case WM_NCRBUTTONUP:
      if (wParam != HTCLIENT) DockWindow_ShowSystemMenu(w, ScreenPoint(window, lParam, false));
      return 0;
    case WM_CONTEXTMENU: {
      // The window's own menu from a right click on its caption or gripper;
      // other context menus belong to the window's content.
      if (reinterpret_cast<HWND>(wParam) != window || lParam == -1) return 0;
      const POINT at = ScreenPoint(window, lParam, false);
      if (SendMessageW(window, WM_NCHITTEST, 0, lParam) != HTCLIENT) DockWindow_ShowSystemMenu(w, at);
      return 0;
    }
  }
  return std::nullopt;
}

// Activation, the caption and gripper buttons and the drag that docks or floats the window.
std::optional<LRESULT> OnMouseMessage(DockWindow* w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool docked = DockWindow_IsDocked(w);
  const bool attached = DockWindow_IsAttachedToFrame(w);
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) DockManager_SelectKind(w->manager, w->kind);
      return std::nullopt;
    case WM_MOUSEACTIVATE:
      DockManager_SelectKind(w->manager, w->kind);
      if (IsToolbarStyle(w)) return MA_NOACTIVATEANDEAT;
      return std::nullopt;
    case WM_NCLBUTTONDOWN:
      if (attached) {
        // An attached window stays where it is: a press only gives it the focus.
        SetFocus(window);
        return 0;
      }
      return OnNcButtonDown(w, wParam, lParam);
    case WM_LBUTTONDOWN:
      if (docked && IsToolbarStyle(w)) DockWindow_BeginDrag(w, ScreenPoint(window, lParam, true));
      return 0;
    case WM_MOUSEMOVE:
      if (w->dragState == DOCKDRAG_CAPTION) DragMove(w, ScreenPoint(window, lParam, true), (wParam & MK_CONTROL) != 0);
      return 0;
    case WM_LBUTTONUP:
      if (w->pressedButton) {
        OnButtonUp(w, ScreenPoint(window, lParam, true));
      } else if (w->dragState == DOCKDRAG_CAPTION) {
        EndDrag(w, true);
        // The drop may have closed the window.
        if (IsWindow(window)) SendMessageW(window, kDockPlacementChangedMessage, 0, 0);
      }
      return 0;
    case WM_CANCELMODE:
      if (w->dragState == DOCKDRAG_CAPTION) {
        EndDrag(w, false);
        SendMessageW(window, kDockPlacementChangedMessage, 0, 0);
      }
      w->pressedButton = 0;
      return std::nullopt;
    case WM_NCLBUTTONDBLCLK:
      // A floating window's caption asks the content to fit the window to it.
      if (wParam == HTCAPTION && !docked) {
        SendMessageW(window, kDockFitToContentMessage, 0, 0);
        return 0;
      }
      return std::nullopt;
    case WM_MOUSELEAVE:
      OnMouseLeave(w);
      return 0;
  }
  return std::nullopt;
}

// The window's life: creation, size and place, focus, paint, system commands and the end.
std::optional<LRESULT> OnLifeMessage(DockWindow* w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool docked = DockWindow_IsDocked(w);
  const bool attached = DockWindow_IsAttachedToFrame(w);
  switch (message) {
    case WM_GETMINMAXINFO:
      DefWindowProcW(window, message, wParam, lParam);
      DockWindow_LimitTrackSize(w, reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case kDockPlacementChangedMessage:
    case kDockFitToContentMessage:
      return TellContent(w, message, wParam, lParam);  // notices for the window's content
    case WM_HELP:
      // Help asked for in the window (What's This, F1) is its content's to give
      // first; what the content does not answer goes to the owner as before.
      if (w->clientHandler && w->client && !w->askingClientHelp) {
        w->askingClientHelp = true;
        const LRESULT given = TellContent(w, message, wParam, lParam);
        w->askingClientHelp = false;
        if (given) return given;
      }
      return std::nullopt;
    case WM_PAINT:
      PaintClient(w);
      return 0;
    case WM_CREATE:
      // A window whose content is a client child fails without it.
      return DockClient_Create(w) ? 0 : -1;
    case WM_MOVE:
    case WM_SIZE:
      // The floating rectangle is the floating window's; an attached window keeps the one it floats at again.
      if (!docked && !attached && !(w->flags & DOCKF_KEEP_FLOAT_SIZE) && !IsIconic(window)) {
        w->floatRect = ScreenRectOf(window);
      }
      if (message == WM_SIZE) DockClient_Layout(w);
      return std::nullopt;
    case WM_SETFOCUS:
      if (w->cover && IsWindow(w->cover) && w->manager && w->manager->host) {
        SetFocus(w->manager->host);
        return 0;
      }
      return std::nullopt;
    case WM_SYSCOMMAND:
      if (DockWindow_OnSysCommand(w, wParam, lParam)) return 0;
      return std::nullopt;
    case WM_MENUSELECT:
      // A floating window is the top of its content's windows, which pass
      // their menus' selection up to it: it is the frame's, as for a docked
      // window (the status bar shows the item's help).
      if (w->manager && w->manager->host && w->manager->host != window)
        SendMessageW(w->manager->host, message, wParam, lParam);
      return 0;
    case WM_NCDESTROY: {
      if (w->dragState != DOCKDRAG_NONE && w->manager && w->manager->dragWindow == w) w->manager->dragWindow = nullptr;
      DockArea_Detach(w);
      DockManager_Forget(w->manager, w);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete w;
      return DefWindowProcW(window, message, wParam, lParam);
    }
  }
  return std::nullopt;
}

}  // namespace

LRESULT CALLBACK DockWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DockWindow* w = DockWindowRecordOf(window);
  if (message == WM_NCCREATE) {
    w = static_cast<DockWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    w->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  }
  if (!w) return DefWindowProcW(window, message, wParam, lParam);
  if ((w->flags & DOCKF_FORWARD_KEYS) && message >= WM_KEYFIRST && message <= kDockWindowLastForwardedKeyMessage && w->manager &&
      w->manager->host) {
    return SendMessageW(w->manager->host, message, wParam, lParam);
  }
  if (Frame_HandleMenuImageMessage(message, wParam, lParam)) return TRUE;
  for (const auto group : {&OnFrameMessage, &OnMouseMessage, &OnLifeMessage})
    if (const std::optional<LRESULT> answer = group(w, window, message, wParam, lParam)) return *answer;
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterDockWindowClass() {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(g_appState.instance, kDockWindowClassName, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  // The header and the empty window's note follow the window's size.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DockWindowProc;
  wc.hInstance = g_appState.instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kDockWindowClassName;
  return RegisterClassExW(&wc) != 0;
}

void Restyle(HWND window, DWORD style, DWORD exStyle) {
  const DWORD visible = GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style | visible));
  SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(exStyle));
}

}  // namespace

bool DockWindow_IsDockingDrag(const DockWindow* w) {
  return w && w->dragState != DOCKDRAG_NONE && (w->flags & DOCKF_KEEP_FLOAT_SIZE) != 0;
}

bool DockWindow_IsDocked(const DockWindow* window) {
  return window && (window->flags & DOCKF_STATE_MASK & kDockStateDocked) == kDockStateDocked;
}

bool DockWindow_IsAttachedToFrame(const DockWindow* window) {
  return window && (window->flags & DOCKF_STATE_MASK) == DOCKF_ATTACHED;
}

namespace {

DockWindow* CreateFloating(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect, uint32_t flags) {
  const bool toolKind = kind >= kDockFirstToolKind && kind <= kDockLastToolKind;
  if (!manager || !title || (!toolKind && kind != kDockKindTimeDisplay && !DockKind_KeepsOwnPlace(kind))) return nullptr;
  if (!RegisterDockWindowClass()) return nullptr;
  auto* w = new (std::nothrow) DockWindow{};
  if (!w) return nullptr;
  w->manager = manager;
  w->kind = kind;
  w->flags = flags;
  w->dockA = kDockWordNoSlot;
  w->slotA = kDockWordNoSlot;
  w->floatRect = rect;
  wcsncpy(w->title, title, std::size(w->title) - 1);
  HWND window = CreateWindowExW(FloatingExStyle(w), kDockWindowClassName, w->title, FloatingStyle(w), rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top, manager->host, nullptr,
                                g_appState.instance, w);
  if (!window) {
    delete w;
    return nullptr;
  }
  manager->windows.push_back(w);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  return w;
}

}  // namespace

DockWindow* DockWindow_Create(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect) {
  return CreateFloating(manager, kind, title, rect, DOCKF_ALLOWED);
}

DockWindow* DockWindow_CreateWithFlags(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect,
                                       uint32_t flags) {
  constexpr uint32_t kCreationFlags =
      DOCKF_ALLOWED | DOCKF_TOOLBAR_CAPABLE | DOCKF_FORWARD_KEYS | DOCKF_SMALL_CAPTION | DOCKF_CLIENT_CHILD;
  flags &= kCreationFlags | DOCKF_TOOLBAR_STYLE;
  // Only a toolbar-capable window may start toolbar-style.
  if (!(flags & DOCKF_TOOLBAR_CAPABLE)) flags &= ~DOCKF_TOOLBAR_STYLE;
  return CreateFloating(manager, kind, title, rect, flags);
}

DockWindow* DockWindow_CreateToolWindow(DockManager* manager, uint16_t kind, const wchar_t* title, const RECT& rect,
                                        bool smallCaption) {
  return CreateFloating(manager, kind, title, rect, DOCKF_ALLOWED | (smallCaption ? static_cast<uint32_t>(DOCKF_SMALL_CAPTION) : 0u));
}

void DockWindow_SetClientSize(DockWindow* w, int width, int height) {
  if (!w || !w->window || width < 0 || height < 0) return;
  RECT r{0, 0, width, height};
  MapWindowPoints(w->window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  if (DockWindow_IsDocked(w)) {
    // The window around that client: the gripper and right border, the thin border's lines.
    RECT inset{0, 0, 0, 0};
    DockWindow_GripperInset(w, &inset);
    w->dockSize = SIZE{width + inset.left - inset.right, height + inset.top - inset.bottom};
    DockAreas_GrowForClientSize(w->area, w, width, height);
    return;
  }
  if (HasSmallCaption(w)) {
    InflateRect(&r, 1, 1);
    r.top -= DockWindow_SmallCaptionHeight();
  } else {
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(w->window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(w->window, GWL_EXSTYLE)));
  }
  SetWindowPos(w->window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// A rectangle in the frame's client coordinates moved (and if need be
// shrunk) to lie inside the client area, so that an attached window can be seen.
RECT FitIntoClient(HWND frame, RECT r) {
  RECT client{};
  GetClientRect(frame, &client);
  const LONG width = std::min(r.right - r.left, client.right - client.left);
  const LONG height = std::min(r.bottom - r.top, client.bottom - client.top);
  const LONG left = std::clamp(r.left, client.left, std::max(client.left, client.right - width));
  const LONG top = std::clamp(r.top, client.top, std::max(client.top, client.bottom - height));
  return RECT{left, top, left + std::max(1L, width), top + std::max(1L, height)};
}

// Enters the attached state: the window leaves its dock area (or the
// desktop) and becomes a child of the main window where it stands on the
// screen, above the frame's other children. The floating rectangle is kept
// for floating again.
bool EnterFrame(DockWindow* w, uint32_t toggle) {
  HWND frame = w->manager ? w->manager->host : nullptr;
  if (!frame) return false;
  RECT r = ScreenRectOf(w->window);
  if (DockWindow_IsDocked(w)) DockArea_Detach(w);
  w->flags ^= toggle;
  SetParent(w->window, frame);
  Restyle(w->window, kAttachedStyle, 0);
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
  r = FitIntoClient(frame, r);
  SetWindowPos(w->window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  RedrawWindow(w->window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return true;
}

}  // namespace

namespace {

int ChangeState(DockWindow* w, uint32_t toggle, uint32_t dockA, uint32_t dockB, const RECT* slot) {
  toggle &= DOCKF_ALLOWED | DOCKF_ATTACHED;
  if (IsToolbarStyle(w)) toggle &= ~DOCKF_ALLOWED;  // a toolbar-style window always may dock
  if (!toggle) return 0;
  const bool wasAttached = DockWindow_IsAttachedToFrame(w);
  if (((w->flags & DOCKF_STATE_MASK) ^ toggle) == DOCKF_ATTACHED) return EnterFrame(w, toggle) ? 1 : 0;
  if (wasAttached && !((w->flags ^ toggle) & DOCKF_ATTACHED)) {
    // Out of the frame it floats where it stands, at its floating size.
    const RECT now = ScreenRectOf(w->window);
    w->floatRect = RECT{now.left, now.top, now.left + std::max(1L, w->floatRect.right - w->floatRect.left),
                        now.top + std::max(1L, w->floatRect.bottom - w->floatRect.top)};
  }
  const bool wasDocked = DockWindow_IsDocked(w);
  const bool wasInBand = DockBand_Holds(w);
  w->flags ^= toggle;
  const bool docked = DockWindow_IsDocked(w);
  if (docked == wasDocked && !wasAttached) return 1;
  if (docked && IsToolbarStyle(w)) {
    // A toolbar-style window docks into the frame's band, not into an area.
    SetParent(w->window, w->manager->host);
    Restyle(w->window, kDockedStyle, 0);
    if (!DockBand_Attach(w)) {
      w->flags ^= toggle;
      return 0;
    }
    SetWindowPos(w->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawWindow(w->window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else if (docked) {
    const int index = DockWordA_Area(dockA);
    const bool additional = index >= kDockFirstAdditionalArea && index <= kDockLastAdditionalArea;
    DockArea* area = additional ? DockAreas_Find(w->manager, index) : w->manager->mainArea;
    if (!area) {
      w->flags ^= toggle;
      return 0;
    }
    w->dockA = dockA;
    w->dockB = dockB;
    SetParent(w->window, area->window);
    Restyle(w->window, kDockedStyle, 0);
    SetWindowPos(w->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT drop = slot ? *slot : RECT{};
    DockArea_AddWindow(area, drop, w);
    RedrawWindow(w->window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  } else {
    // The floating rectangle was stored by the caller; keep it across the re-parenting.
    const RECT floating = w->floatRect;
    DockArea_Detach(w);
    SetParent(w->window, nullptr);
    Restyle(w->window, FloatingStyle(w), FloatingExStyle(w));
    SetWindowLongPtrW(w->window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(w->manager->host));
    w->floatRect = floating;
    SetWindowPos(w->window, nullptr, floating.left, floating.top, floating.right - floating.left,
                 floating.bottom - floating.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    RedrawWindow(w->window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (wasInBand) {
      w->dockA = DockWordA(kDockBandAreaIndex, 0);  // remembered: docking again goes back to the band
      DockBand_Detached(w->manager);
    }
  }
  return 1;
}

}  // namespace

int DockWindow_SetState(DockWindow* w, uint32_t toggle, uint32_t dockA, uint32_t dockB, const RECT* slot) {
  if (!w || !w->window) return 0;
  if (!ChangeState(w, toggle, dockA, dockB, slot)) return 0;
  // The header comes or goes with the caption (a floating window shows its
  // title there): the content lays itself out again even when the client
  // size stayed the same.
  if (w->window) {
    RECT client{};
    GetClientRect(w->window, &client);
    SendMessageW(w->window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  }
  return 1;
}

int DockWindow_DockAt(DockWindow* w, uint32_t dockA, uint32_t dockB, const RECT* slot) {
  if (!w) return 0;
  const uint32_t toggle = (w->flags & kDockStateDocked) ^ kDockStateDocked;
  return toggle ? DockWindow_SetState(w, toggle, dockA, dockB, slot) : 1;
}

int DockWindow_AttachToFrame(DockWindow* w, const RECT& rect) {
  if (!w || !w->window || IsToolbarStyle(w) || !w->manager || !w->manager->host) return 0;
  const uint32_t toggle = (w->flags & kDockStateDocked) ^ DOCKF_ATTACHED;
  if (toggle && !DockWindow_SetState(w, toggle, w->dockA, w->dockB, nullptr)) return 0;
  const RECT r = FitIntoClient(w->manager->host, rect);
  SetWindowPos(w->window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  return 1;
}

void DockWindow_Float(DockWindow* w, const RECT& rect) {
  if (!DockWindow_IsDocked(w)) return;
  w->floatRect = rect;
  DockWindow_SetState(w, DOCKF_ATTACHED, w->dockA, w->dockB, nullptr);
}

void DockWindow_BeginDrag(DockWindow* w, POINT screen) {
  if (!w || (w->manager && w->manager->dragWindow && w->manager->dragWindow != w)) return;
  w->dragState = DOCKDRAG_CAPTION;
  w->dragOrigin = screen;
  w->dragStartRect = ScreenRectOf(w->window);
  w->slotA = kDockWordNoSlot;
  w->slotB = 0;
  if (w->manager) w->manager->dragWindow = w;
  SetCapture(w->window);
}

DockWindow* DockWindow_FromWindow(HWND window) {
  wchar_t name[32];
  if (!window || !GetClassNameW(window, name, 32) || lstrcmpW(name, kDockWindowClassName) != 0) return nullptr;
  return DockWindowRecordOf(window);
}
