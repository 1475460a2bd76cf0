/*
 * Runs the single window that edits the pan/crop of one event, either inside a host tool window or
 * as a window of its own. EventPanCrop_Show creates it, and Attach points it at an event and fills
 * the strip, presets and buttons from that event's record. When events may move or vanish, the
 * pointers are dropped but track and identity stay, and a posted message later finds the event
 * again or closes the window. Keyframes and the source frame are cached under their time, with -1
 * for stale. Edits run between BeginUndo and EndUndo, and Refresh repaints the parts.
 */
#include "motion/pancropwindow/pancropwindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kernel/base/qzservice.h"
#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/ui/qzwheel.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/timelineview.h"
#include "model/services/toolwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/common/buttontips.h"
#include "motion/common/presetbox.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancropwindow/pancroppane.h"
#include "motion/pancropwindow/pancropsource.h"
#include "motion/pancropwindow/workspace.h"
#include "motion/presets/keyframepresets.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/propgrid/propgridactivation.h"
#include "video/sources/eventpicture.h"
#include "video/sources/streamthumbnail.h"
#include "motion/common/sourceframe.h"
#include "motion/common/motionrefresh.h"

const wchar_t kPanCropMainClass[] = L"Tavro.Class.EventPanCrop.Main";
const wchar_t kPanCropWorkspaceClass[] = L"Tavro.Class.EventPanCrop.Workspace";

namespace {

constexpr int kMargin = 3;
constexpr int kSplitter = 5;
constexpr int kButtonSize = 26;
constexpr int kRowBarHeight = 24;
constexpr int kStripHeight = 96;
constexpr int kPresetButtonWidth = 40;
constexpr int kMaxFrameSide = 4096;
constexpr int64_t kLastFrameGap = 60;
// The stream thumbnails' reduction choice the source frame is read at.
constexpr int32_t kSourceFrameQuality = 3;
constexpr int32_t kDefaultPaneWidth = 200;
constexpr int32_t kDefaultGrid = 16;

// The one window, or null. Its object lives until the main window's WM_DESTROY, which clears this
// pointer before deleting it.
EventPanCropWindow* g_window = nullptr;
QzService<IMotionWindowHost> g_host;
// Refresh bits the window acts on: project word, then user-interface word.
constexpr uint32_t kProjectEventsReordered = QZCHANGE_EVENT_ORDER;
constexpr uint32_t kProjectEventContent = QZCHANGE_EVENT_CONTENT;
constexpr uint32_t kUiDeferredRepaint = 0x80 | 0x08;
constexpr uint32_t kUiReleaseTarget = 0x40000;
constexpr uint32_t kUiReread = 0x600;
constexpr UINT kMsgReattach = 1918;
constexpr UINT_PTR kDeferredRepaintTimer = 101;
constexpr UINT kDeferredRepaintMs = 250;
// Starts at 1, grows by one with each window destroyed and wraps back to 1, so it is never 0.
int64_t g_generation = 1;
bool g_classesRegistered = false;

// An empty string counts as missing, so a label or caption is not left blank.
const wchar_t* Text(UINT id, const wchar_t* fallback) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : fallback;
}

// The six workspace options are preferences, kept from one run to the next;
// the validation holds them in range when they are loaded, the window still
// repairs what it is handed.
PanCropWorkspaceOptions LoadOptions() {
  // The initialiser is positional and depends on the field order of PanCropWorkspaceOptions.
  PanCropWorkspaceOptions o{g_appPrefs.panCropOptionBits, g_appPrefs.panCropConstraint, g_appPrefs.panCropSectionBits,
                            g_appPrefs.panCropPaneWidth,  g_appPrefs.panCropGrid,       g_appPrefs.panCropTool};
  // Only a negative width is repaired: 0 means the pane is closed and INT32_MAX that it fills the
  // middle, and both must survive a restart.
  if (o.paneWidth < 0) o.paneWidth = kDefaultPaneWidth;
  if (o.gridDivisions < 8 || o.gridDivisions > 64) o.gridDivisions = kDefaultGrid;
  if (o.constraint < 0 || o.constraint > 2) o.constraint = kConstraintFree;
  if (o.tool < 0 || o.tool > 4) o.tool = kToolNormal;
  return o;
}

// Runs as the window is destroyed; until then the options live in the window object alone.
void SaveOptions(const PanCropWorkspaceOptions& o) {
  g_appPrefs.panCropOptionBits = o.optionBits;
  g_appPrefs.panCropConstraint = o.constraint;
  g_appPrefs.panCropSectionBits = o.sectionBits;
  g_appPrefs.panCropPaneWidth = o.paneWidth;
  g_appPrefs.panCropGrid = o.gridDivisions;
  g_appPrefs.panCropTool = o.tool;
}

// Null when any link is missing, which includes a released window, as its event is null.
QZPROJECT* ProjectOf(const EventPanCropWindow* w) {
  return w && w->event && w->event->track ? w->event->track->project : nullptr;
}

struct ButtonDef {
  int id;
  const wchar_t* label;
  UINT tip;              // the tooltip's string
  const wchar_t* tipText;  // its text when the language has none
};
// The index is shared with w->buttons, and the order is the order down the toolbar. The ids of the
// tool buttons must be spaced like the tool values, because the tool is computed as the id minus
// kCmdToolNormal.
constexpr ButtonDef kButtons[12] = {
    {kCmdShowPane, L"P", 17308, L"Show Properties"},
    {kCmdToolNormal, L"N", 17289, L"Normal Edit Tool"},
    {kCmdToolAddAnchor, L"+", 18168, L"Anchor Creation Tool (D)"},
    {kCmdToolDeleteAnchor, L"-", 18169, L"Anchor Deletion Tool (D)"},
    {kCmdToolSplitTangent, L"T", 18170, L"Split Tangent Tool (D)"},
    {kCmdToolZoom, L"Z", 17290, L"Zoom Edit Tool"},
    {kCmdSnap, L"#", 17293, L"Enable Snapping (Shift overrides)"},
    {kCmdLockAspect, L"A", 17291, L"Lock Aspect Ratio (Ctrl overrides)"},
    {kCmdSizeAboutCentre, L"C", 17292, L"Size About Center (Alt overrides)"},
    {kCmdMoveFree, L"XY", 17446, L"Move Freely (X and Y)"},
    {kCmdMoveX, L"X", 17299, L"Move in X Only"},
    {kCmdMoveY, L"Y", 17300, L"Move in Y Only"},
};
constexpr UINT kSavePresetTip = 16096;
constexpr UINT kDeletePresetTip = 16097;

// Cuts the client area down piece by piece: preset row from the top, strip from the bottom, row
// bar from the top, and the rest from left to right as tool buttons, pane, splitter and workspace.
// The clamps keep sizes from going negative in a very small window.
void Layout(EventPanCropWindow* w) {
  RECT c;
  GetClientRect(w->main, &c);
  InflateRect(&c, -kMargin, -kMargin);
  // The preset row: the combo box and the save and delete buttons at the right.
  const int buttonsLeft = std::max<int>(c.left, c.right - 2 * kPresetButtonWidth - 2);
  MoveWindow(w->presetCombo, c.left, c.top, std::max<int>(1, buttonsLeft - c.left - 2),
             PresetBox_ClosedHeight(w->presetCombo), TRUE);
  MoveWindow(w->presetButtons[0], buttonsLeft, c.top, kPresetButtonWidth, kRowBarHeight - 2, TRUE);
  MoveWindow(w->presetButtons[1], buttonsLeft + kPresetButtonWidth + 2, c.top, kPresetButtonWidth, kRowBarHeight - 2,
             TRUE);
  c.top += kRowBarHeight;
  // The keyframe strip along the bottom.
  if (HWND strip = KeyframeStrip_Window(w->strip)) {
    // A third of what is left, held between 24 and 96: 240 pixels give 80, 600 give 96 and 30 give
    // 24.
    const int height = std::min<int>(kStripHeight, std::max<int>(24, (c.bottom - c.top) / 3));
    MoveWindow(strip, c.left, c.bottom - height, c.right - c.left, height, TRUE);
    c.bottom -= height + kMargin;
  }
  // Row bar: the two row buttons and the mask switch.
  const int rowW = 90;
  MoveWindow(w->rowTabs[0], c.left, c.top, rowW, kRowBarHeight - 2, TRUE);
  MoveWindow(w->rowTabs[1], c.left + rowW + 2, c.top, rowW, kRowBarHeight - 2, TRUE);
  MoveWindow(w->maskEnable, c.left + 2 * rowW + 10, c.top, 140, kRowBarHeight - 2, TRUE);
  const int top = c.top + kRowBarHeight;
  // Vertical tool buttons; the hidden constraint buttons take no place.
  int y = top;
  for (int i = 0; i < 12; ++i) {
    // IsWindowVisible is also false while a parent is hidden, so a layout made before the window
    // is shown places no tool button. EventPanCrop_Show therefore lays out once more at its end.
    if (!IsWindowVisible(w->buttons[i])) continue;
    MoveWindow(w->buttons[i], c.left, y, kButtonSize, kButtonSize, TRUE);
    y += kButtonSize + (i == 0 ? 6 : 1);
  }
  int x = c.left + kButtonSize + kMargin;
  const int middleRight = c.right;
  int paneW = w->options.paneWidth;
  // INT32_MAX has to be tested first, since adding to it would overflow. The width is cut down in
  // the local copy only, so a pane squeezed by a narrow window gets its chosen width back when the
  // window grows.
  if (paneW == INT32_MAX || x + paneW + kSplitter > middleRight) paneW = std::max(0, middleRight - x);
  if (paneW > 0) {
    MoveWindow(w->pane, x, top, paneW, c.bottom - top, TRUE);
    ShowWindow(w->pane, SW_SHOWNA);
    x += paneW;
  } else {
    ShowWindow(w->pane, SW_HIDE);
  }
  // Kept for the mouse: WM_LBUTTONDOWN tests against it.
  w->splitterX = x;
  x += kSplitter;
  // With no useful room left the workspace is hidden, as when the pane fills the middle: x is then
  // already past the right edge.
  if (middleRight - x > 4 && c.bottom - top > 4) {
    MoveWindow(w->workspace, x, top, middleRight - x, c.bottom - top, TRUE);
    ShowWindow(w->workspace, SW_SHOWNA);
  } else {
    ShowWindow(w->workspace, SW_HIDE);
  }
  // Comes last because the view is fitted to the size the workspace has just been given.
  Workspace_FitIfNeeded(w);
}

void SetChecked(HWND button, bool on) { SendMessageW(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }


// Children start at a token size and get their real places from Layout. A false return makes
// WM_CREATE fail.
bool CreateChildren(EventPanCropWindow* w, HWND main) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HFONT font = QzGetUIFont(100);
  auto button = [&](const wchar_t* text, int id, DWORD style) {
    HWND b = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, main,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    if (b && font) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return b;
  };
  // BS_CHECKBOX does not toggle itself on a click, so the pressed look comes only from
  // EventPanCropWnd_SyncButtons and follows the options.
  for (int i = 0; i < 12; ++i)
    if (!(w->buttons[i] = button(kButtons[i].label, kButtons[i].id, BS_CHECKBOX | BS_PUSHLIKE))) return false;
  w->rowTabs[0] = button(Text(18122, L"Position"), kCmdRowPosition, BS_CHECKBOX | BS_PUSHLIKE);
  w->rowTabs[1] = button(Text(18123, L"Mask"), kCmdRowMask, BS_CHECKBOX | BS_PUSHLIKE);
  w->maskEnable = button(L"Mask enabled", kCmdMaskEnable, BS_CHECKBOX);
  if (!w->rowTabs[0] || !w->rowTabs[1] || !w->maskEnable) return false;
  w->pane = PanCropPane_Create(w, main);
  // The window object travels as the creation parameter, for Workspace_WndProc to pick up.
  w->workspace = CreateWindowExW(WS_EX_CLIENTEDGE, kPanCropWorkspaceClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                 0, 0, 10, 10, main, nullptr, inst, w);
  w->presetCombo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | kPresetBoxStyle, 0, 0, 10, 200, main,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCmdPresetCombo)), inst, nullptr);
  if (w->presetCombo && font) SendMessageW(w->presetCombo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  w->presetButtons[0] = button(L"Save", kCmdSavePreset, BS_PUSHBUTTON);
  w->presetButtons[1] = button(L"Del", kCmdDeletePreset, BS_PUSHBUTTON);
  if (FAILED(KeyframeStrip_Create(&w->strip, main, kCmdPresetStrip))) return false;
  // Each toolbar button names what it does under the pointer.
  w->tips = ButtonTips_Create(main);
  for (int i = 0; i < 12; ++i) ButtonTips_Add(w->tips, w->buttons[i], Text(kButtons[i].tip, kButtons[i].tipText));
  ButtonTips_Add(w->tips, w->presetButtons[0], Text(kSavePresetTip, L"Save Preset"));
  ButtonTips_Add(w->tips, w->presetButtons[1], Text(kDeletePresetTip, L"Delete Preset"));
  return w->pane && w->workspace && w->presetCombo && w->presetButtons[0] && w->presetButtons[1];
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before WM_CREATE has stored the pointer and again after WM_DESTROY has cleared it;
  // messages arrive at both times, hence the tests of w below.
  EventPanCropWindow* w = reinterpret_cast<EventPanCropWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      w = static_cast<EventPanCropWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      w->main = window;
      if (!CreateChildren(w, window)) return -1;
      // The buttons are created unmarked and all visible; this gives them the state of the loaded
      // options.
      EventPanCropWnd_SyncButtons(w);
      return 0;
    }
    case WM_SIZE:
      if (w) Layout(w);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_COMMAND:
      if (!w) break;
      if (LOWORD(wParam) == kCmdPresetCombo) {
        // CBN_SELENDOK comes when a choice is accepted; a cancelled list sends CBN_SELENDCANCEL
        // and applies nothing. CB_GETCURSEL gives -1 when nothing is selected.
        if (HIWORD(wParam) == CBN_SELENDOK) {
          const int item = static_cast<int>(SendMessageW(w->presetCombo, CB_GETCURSEL, 0, 0));
          if (item >= 0) EventPanCropWnd_ApplyPreset(w, item);
        } else if (HIWORD(wParam) == CBN_DROPDOWN || HIWORD(wParam) == CBN_CLOSEUP) {
          PresetBox_SizeForList(w->presetCombo, HIWORD(wParam) == CBN_DROPDOWN);
        }
        return 0;
      }
      if (LOWORD(wParam) == kCmdSavePreset) return EventPanCropWnd_SavePreset(w), 0;
      if (LOWORD(wParam) == kCmdDeletePreset) return EventPanCropWnd_DeletePreset(w), 0;
      EventPanCropWnd_ApplyCommand(w, LOWORD(wParam));
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The main window has no keys of its own; what reaches it is handled as if the workspace had
      // the keyboard.
      if (w && w->workspace) return SendMessageW(w->workspace, message, wParam, lParam);
      break;
    case WM_MOUSEWHEEL:
      // A wheel that reaches the window (from a button with the keyboard)
      // goes to the part under the pointer.
      if (QzWheel_PassToHover(window, wParam, lParam)) return 0;
      break;
    case WM_LBUTTONDOWN:
      // Takes five pixels on either side of the splitter's middle: with splitterX at 232 the
      // middle is 234 and presses from 229 to 239 count. The capture keeps the drag going over the
      // child windows.
      if (w && std::abs(LParamX(lParam) - (w->splitterX + kSplitter / 2)) <= kSplitter) {
        w->state |= kPanCropWndSplitterDown | kPanCropWndSplitterDrag;
        SetCapture(window);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (w && (w->state & kPanCropWndSplitterDrag)) {
        RECT pane;
        GetWindowRect(w->pane, &pane);
        POINT origin{pane.left, pane.top};
        ScreenToClient(window, &origin);
        RECT client;
        GetClientRect(window, &client);
        // Measured from the pane's left edge, less the 2 pixels from the splitter's edge to its
        // middle. With the pane at 32 and the mouse on the middle at 234 the width is 200, so
        // grabbing the middle does not make the pane jump. A hidden pane keeps its rectangle, so a
        // closed one can be dragged open.
        const int width = std::max(0, LParamX(lParam) - static_cast<int>(origin.x) - 2);
        // Dragged to the right edge the pane takes the whole middle, in a
        // window of any size from then on.
        w->options.paneWidth =
            origin.x + width + kSplitter >= client.right - kMargin ? INT32_MAX : width;
        Layout(w);
        // Dragging to or from width 0 changes the mark of the pane button.
        EventPanCropWnd_SyncButtons(w);
      }
      return 0;
    case WM_LBUTTONUP:
      if (w && (w->state & kPanCropWndSplitterDrag)) {
        w->state &= ~(kPanCropWndSplitterDown | kPanCropWndSplitterDrag);
        ReleaseCapture();
      }
      return 0;
    case WM_SETCURSOR:
      // wParam is the window under the pointer, so the sizing cursor shows only on the main
      // window's bare area and the children keep theirs.
      if (w && LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == window) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // A true result puts the close off and leaves the window standing.
      if (w && PropGrid_CloseWaitsForEditor(w->paneCtl, &w->closeToldEditor, window)) return 0;
      // With a host the host is destroyed, and HostProc takes the main window along; destroying
      // only the main window would leave an empty frame.
      DestroyWindow(w && w->host ? w->host : window);
      return 0;
    case WM_TIMER:
      if (w && wParam == kDeferredRepaintTimer) {
        // Windows timers repeat, so it is killed to fire once.
        KillTimer(window, kDeferredRepaintTimer);
        EventPanCropWnd_InvalidateCurrentKeyframes(w);
        // TRUE holds back the picture refresh flag: this repaint answers a refresh and must not
        // raise a new one.
        EventPanCropWnd_Refresh(w, TRUE);
      }
      return 0;
    case kMsgReattach:
      if (w) {
        // The state is read when the message arrives, not when it was posted, so several posted in
        // a row are harmless: the first attaches, the later ones only read again.
        if (w->state & kPanCropWndReleased) {
          EventPanCropWnd_Reattach(w);
        } else if (w->data) {
          // Still attached: what the edit or the undo step changed is read again.
          w->frameTime = w->frameMediaTime = w->previewTime = -1;
          EventPanCropWnd_InvalidateCurrentKeyframes(w);
          EventPanCropWnd_SyncButtons(w);
          if (w->strip && w->strip->hasSource) TrackView_SetCursorAndCenter(w->strip->ctx, w->data->cursor, FALSE);
          EventPanCropWnd_Refresh(w, TRUE);
        }
      }
      return 0;
    case WM_DESTROY:
      KillTimer(window, kDeferredRepaintTimer);
      if (w) {
        // The parts that use the window object are taken down before it is deleted. The options
        // are saved and an open undo step is closed while the object and its event are still at
        // hand.
        PanCropPane_Destroy(w);
        SaveOptions(w->options);
        g_generation = g_generation == INT64_MAX ? 1 : g_generation + 1;
        if (w->undo.open) EventPanCropWnd_EndUndo(w, w->undo.changed);
        // Must precede the deletion of maskObject, because the cached mask keyframe may point at
        // it.
        EventPanCropWnd_InvalidateCurrentKeyframes(w);
        delete w->maskObject;
        WorkspaceCursors_Free(&w->penCursors);
        if (w->strip) KeyframeStrip_Destroy(w->strip);
        w->strip = nullptr;
        ButtonTips_Destroy(&w->tips);
        if (g_window == w) g_window = nullptr;
        // Cleared so that messages still to come, such as WM_NCDESTROY, find no object instead of
        // a deleted one.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete w;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The host keeps the window filling its content and takes it along when it goes.
LRESULT CALLBACK HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  EventPanCropWindow* w = g_window;
  // False once the main window is gone or belongs to another host; the subclass then only passes
  // messages on.
  const bool ours = w && w->host == host;
  switch (message) {
    case WM_SIZE:
      if (ours && w->main && g_host) {
        const RECT r = g_host->ContentRect(host);
        // Sized to the content rectangle the host reports, not to its whole client area.
        MoveWindow(w->main, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_CLOSE:
      if (ours && PropGrid_CloseWaitsForEditor(w->paneCtl, &w->closeToldEditor, host)) return 0;
      break;
    case WM_MOUSEWHEEL:
      if (ours && QzWheel_PassToHover(host, wParam, lParam)) return 0;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The tool window with the keyboard (its caption clicked): the
      // workspace's keys are the workspace's; the others go on as the tool
      // window sends them (to the frame: Space plays).
      if (ours && Workspace_OnKeyDown(w, static_cast<UINT>(wParam))) return 0;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (ours) Workspace_OnKeyUp(w, static_cast<UINT>(wParam));
      break;
    case WM_DESTROY:
      // Destroyed explicitly while the host still exists. The object w points at is deleted inside
      // this call, so nothing after it may use w.
      if (ours && w->main) DestroyWindow(w->main);
      break;
    case WM_NCDESTROY:
      // A subclass has to be removed before its window is gone, and WM_NCDESTROY is the last
      // message a window receives.
      RemoveWindowSubclass(host, &HostProc, 1);
      break;
  }
  return DefSubclassProc(host, message, wParam, lParam);
}

// Registers both classes once. A class that already exists counts as registered, so the function
// can run again after the flag was lost.
bool RegisterClasses() {
  if (g_classesRegistered) return true;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = MainWndProc;
  wc.lpszClassName = kPanCropMainClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  wc.lpfnWndProc = Workspace_WndProc;
  // Only the workspace gets a background brush; the main class is registered without one, as
  // MainWndProc paints its own background in WM_ERASEBKGND.
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kPanCropWorkspaceClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    // Both classes or neither, so that a later attempt starts from the same point.
    UnregisterClassW(kPanCropMainClass, inst);
    return false;
  }
  g_classesRegistered = true;
  return true;
}

// Picks the first name available: the take's own, the media's display name, or the event's number
// counted from 1, so index 2 reads "Event 3". A name is cut to 259 characters so that it fits into
// the caption together with the title.
void BuildCaption(EventPanCropWindow* w) {
  wchar_t caption[300] = L"";
  wchar_t name[260] = L"";
  if (w->event) {
    const QZTAKE* take = w->event->activeTake;
    if (take && take->name && *take->name) {
      lstrcpynW(name, take->name, 260);
    } else if (take && take->media) {
      take->media->GetDisplayName(name, 260);
    } else {
      swprintf(name, 260, L"Event %d", Track_FindEventIndex(ProjectOf(w), w->event) + 1);
    }
  }
  swprintf(caption, 300, L"%ls: %ls", Text(17310, L"Event Pan/Crop"), name);
  SetWindowTextW(w->main, caption);
  if (w->host) SetWindowTextW(w->host, caption);
}

// What the keyframe strip's source tells the window showing its event.
class SourceOwner final : public IPanCropSourceOwner {
 public:
  void OnSourceCursor(QZEVENT* event, int64_t, BOOL quick) override {
    EventPanCropWindow* w = Shown(event);
    if (!w) return;
    // The cursor has moved in the record already; dropping the stamps makes the next fetch read
    // the frame for the new time.
    w->frameTime = w->frameMediaTime = -1;
    EventPanCropWnd_InvalidateCurrentKeyframes(w);
    // A quick move only repaints this window; any other also raises the refresh flag for the rest
    // of the program.
    EventPanCropWnd_Refresh(w, quick);
  }
  void OnSourceRow(QZEVENT* event, int row) override {
    if (EventPanCropWindow* w = Shown(event)) EventPanCropWnd_SetRow(w, row);
  }
  void OnSourceChanged(QZEVENT* event) override {
    EventPanCropWindow* w = Shown(event);
    if (!w) return;
    EventPanCropWnd_InvalidateCurrentKeyframes(w);
    EventPanCropWnd_SyncButtons(w);
    // FALSE, because changed keyframes alter the picture elsewhere too.
    EventPanCropWnd_Refresh(w, FALSE);
  }
  HRESULT BeginEdit(QZEVENT* event) override {
    EventPanCropWindow* w = Shown(event);
    // The general keyframe operation is passed; BeginUndo narrows it to the current row.
    return w ? EventPanCropWnd_BeginUndo(w, kUndoOpPanCropKeyframe) : E_UNEXPECTED;
  }
  HRESULT RecordEdit(QZEVENT* event) override {
    EventPanCropWindow* w = Shown(event);
    if (!w) return E_UNEXPECTED;
    EventPanCropWnd_RecordUndo(w);
    return S_OK;
  }
  HRESULT EndEdit(QZEVENT* event, BOOL changed) override {
    EventPanCropWindow* w = Shown(event);
    if (!w) return E_UNEXPECTED;
    if (changed) w->undo.changed = true;
    return EventPanCropWnd_EndUndo(w, changed);
  }

 private:
  // The data test excludes a released window, whose event and data are both null.
  static EventPanCropWindow* Shown(QZEVENT* event) {
    return g_window && g_window->event == event && g_window->data ? g_window : nullptr;
  }
};
SourceOwner g_sourceOwner;

}  // namespace

EventPanCropWindow* EventPanCrop_GetWindow() { return g_window; }

// Returns 1 when the window shows the event and 0 when there is no event or the window could not
// be made. A second call reuses the open window and only changes its event.
int EventPanCrop_Show(QZEVENT* event, const RECT* /*fromRect*/) {
  if (!event) return 0;
  if (g_window) {
    EventPanCropWnd_Attach(g_window, event);
    if (g_window->host && g_host) g_host->ActivateHost(g_window->host);
    else SetForegroundWindow(g_window->main);
    return 1;
  }
  if (!RegisterClasses()) return 0;
  // Installed before any strip exists, so its first notices have a receiver.
  PanCropSource_SetOwner(&g_sourceOwner);
  auto* w = new EventPanCropWindow;
  w->options = LoadOptions();
  PanCropMaskKeyframe_InitEmpty(&w->cachedMask, -1);
  // Time -1 marks the cached keyframes as stale, so the first request evaluates them.
  w->cachedPosition.header.time = -1;
  const int fw = GetSystemMetrics(SM_CXSCREEN), fh = GetSystemMetrics(SM_CYSCREEN);
  // Two thirds of the screen less a fixed border, but at least 400 by 300, and centred: 1920 by
  // 1080 gives 1226 by 634 at 347, 223.
  const int width = std::max(400, (fw - 80) * 2 / 3), height = std::max(300, (fh - 128) * 2 / 3);
  HWND frame = ToolWindows_GetMainFrame();
  g_window = w;
  const RECT place{(fw - width) / 2, (fh - height) / 2, (fw - width) / 2 + width, (fh - height) / 2 + height};
  HWND host = g_host ? g_host->MakeHost(Text(17310, L"Event Pan/Crop"), place) : nullptr;
  HWND main = nullptr;
  if (host) {
    // Set before the main window is made, since HostProc recognises its window by it.
    w->host = host;
    const RECT r = g_host->ContentRect(host);
    main = CreateWindowExW(WS_EX_CONTROLPARENT, kPanCropMainClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                           r.left, r.top, r.right - r.left, r.bottom - r.top, host, nullptr, GetModuleHandleW(nullptr), w);
    if (main) SetWindowSubclass(host, &HostProc, 1, 0);
  } else {
    // Without a host it is a top-level window owned by the main frame, which keeps it in front of
    // the frame. It is created hidden and shown after Attach has filled it.
    main = CreateWindowExW(WS_EX_TOOLWINDOW, kPanCropMainClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place.left,
                           place.top, width, height, frame, nullptr, GetModuleHandleW(nullptr), w);
  }
  if (!main) {
    g_window = nullptr;
    if (host) DestroyWindow(host);
    delete w;
    return 0;
  }
  EventPanCropWnd_Attach(w, event);
  if (!host) ShowWindow(main, SW_SHOWNORMAL);
  // Needed after showing: the tool buttons are placed only while they are really visible.
  Layout(w);
  return 1;
}

// The host goes first if there is one, and its WM_DESTROY destroys the main window. Does nothing
// when no window is open.
void EventPanCrop_Close() {
  if (g_window && (g_window->host || g_window->main)) DestroyWindow(g_window->host ? g_window->host : g_window->main);
}

void EventPanCrop_InstallHost(IMotionWindowHost* host) { g_host.Install(host); }

// Turns the program's refresh words into work for the window: a delayed repaint, an immediate
// release of the event, or a posted reread. The release happens here, inside the call, because the
// event pointer may not outlive the change being announced.
void EventPanCrop_OnRefreshFlags(const uint32_t words[4]) {
  EventPanCropWindow* w = g_window;
  if (!w || !w->main || !words) return;
  const uint32_t project = words[REFRESH_WORD_PROJECT], ui = words[REFRESH_WORD_UI];
  if (!(w->state & kPanCropWndReleased)) {
    if (!w->data) return;
    // Setting a timer that is already running restarts it, so a burst of refreshes ends in one
    // repaint 250 ms after the last.
    if (ui & kUiDeferredRepaint) SetTimer(w->main, kDeferredRepaintTimer, kDeferredRepaintMs, nullptr);
    if ((ui & kUiReleaseTarget) || (project & kProjectEventsReordered)) EventPanCrop_ReleaseTargetOf(w);
  }
  // Posted, so the event is looked up only after the current change has run its course. The state
  // is tested again because the release just above may have set it; a window released earlier
  // tries again at any refresh.
  if ((w->state & kPanCropWndReleased) || (ui & kUiReread) || (project & kProjectEventContent))
    PostMessageW(w->main, kMsgReattach, 0, 0);
}

// Points the window at an event, be it a new one, the same one or one found again after a release.
// It returns 1, or 0 without a window or event.
int EventPanCropWnd_Attach(EventPanCropWindow* w, QZEVENT* event) {
  if (!w || !event) return 0;
  // Done before w->event changes, because EndUndo finds the project through it and the step
  // belongs to the old event.
  if (w->undo.open) EventPanCropWnd_EndUndo(w, w->undo.changed);
  if (event != w->event) {
    w->frameTime = w->frameMediaTime = -1;
    w->previewTime = -1;
    EventPanCropWnd_InvalidateCurrentKeyframes(w);
  }
  w->event = event;
  w->data = &event->video.panCrop;
  w->track = event->track;
  // Track and identity are kept through a release; Reattach finds the event by them.
  w->eventId = event->identity;
  w->state = (w->state | kPanCropWndAttached) & ~kPanCropWndReleased;
  // Initialising may leave the flag unset, so it is tested again below; the window then shows no
  // strip source and an empty extent.
  if (!(w->data->flags & kPanCropInitialised)) PanCropData_Init(w->data, event, FALSE);
  const double W = w->data->sourceWidth, H = w->data->sourceHeight;
  if (w->data->flags & kPanCropInitialised) {
    // Nine times the source in each direction, centred on it: a width of 1920 gives -7680 to 9600.
    w->extent = {W / 2 - 4.5 * W, H / 2 - 4.5 * H, W / 2 + 4.5 * W, H / 2 + 4.5 * H};
  } else {
    w->extent = {};
  }
  Workspace_ClearHit(&w->hit);
  Workspace_FitIfNeeded(w);
  BuildCaption(w);
  if (w->strip) {
    KeyframeSourceDesc source;
    PanCrop_MakeKeyframeSource(&source, event);
    KeyframeList_SelectRange(&w->strip->keys.desc, FALSE, TRUE, -1, -1);
    KeyframeStrip_SetSource(w->strip, w->data->flags & kPanCropInitialised ? &source : nullptr);
    if (w->data->flags & kPanCropInitialised) {
      // The new source has to be in place first; row and cursor are then taken from the event's
      // own record.
      KeyframeStrip_SetCurrentRow(w->strip, w->data->currentRow, TRUE);
      TrackView_SetCursorAndCenter(w->strip->ctx, w->data->cursor, FALSE);
    }
  }
  EventPanCropWnd_FillPresets(w);
  EventPanCropWnd_SyncButtons(w);
  EventPanCropWnd_Refresh(w, FALSE);
  // A strip that follows the timeline starts at the timeline's cursor.
  const auto* timeline = static_cast<const TrackViewContext*>(TrackView_Current);
  // The strip counts from the event's start: a timeline cursor at 5000 over an event starting at
  // 3000 gives 2000. SetCursor clamps a cursor that lies outside the event.
  if (g_appPrefs.keyframeSyncMode && timeline && event->track && timeline->project == event->track->project)
    EventPanCropWnd_SetCursor(w, timeline->cursor - event->start);
  return 1;
}

// Looks the event up by identity rather than by pointer, since an undo may have put another object
// in its place. Returns 0 once attached.
int EventPanCropWnd_Reattach(EventPanCropWindow* w) {
  if (!w || !w->track || !w->eventId) return kPanCropNoEvent;
  // Not while an undo or redo is still to finish (its worker may yet change
  // or free the event): the window stays released, and the refresh after the
  // run attaches it again.
  if (Undo_RunPending()) return kPanCropNoEvent;
  QZEVENT* found = nullptr;
  // A deleted track keeps its events for undo: the window does not go back to them.
  const bool inProject = w->track->project && Project_FindTrackIndex(w->track->project, w->track) >= 0;
  for (int i = 0; inProject && w->track->events && i < w->track->events->count; ++i) {
    QZEVENT* e = *QzList_Item<QZEVENT*>(w->track->events, i);
    if (e->identity == w->eventId) found = e;
  }
  if (found) {
    EventPanCropWnd_Attach(w, found);
    return 0;
  }
  // The event is gone, so the window closes. With the released bit cleared and no data,
  // EventPanCrop_OnRefreshFlags returns early and posts no further attempts before the close
  // arrives.
  w->state &= ~kPanCropWndReleased;
  PostMessageW(w->main, WM_CLOSE, 0, 0);
  return kPanCropNoEvent;
}

// Drops each pointer into the event but keeps track and eventId for Reattach. Calling it on a
// released window does nothing and returns kPanCropNoEvent.
int EventPanCrop_ReleaseTargetOf(EventPanCropWindow* w) {
  if (!w || !(w->state & kPanCropWndAttached) || !w->data || (!w->track && !w->eventId) ||
      (w->state & kPanCropWndReleased))
    return kPanCropNoEvent;
  // Comes before the pointers are cleared, because closing the step needs the event to reach its
  // project.
  if (w->undo.open) EventPanCropWnd_EndUndo(w, w->undo.changed);
  // A drag in progress ends with its step: the button's later release finds nothing to move.
  w->dragging = w->leftDown = false;
  if (w->workspace && GetCapture() == w->workspace) ReleaseCapture();
  w->state = (w->state & ~kPanCropWndAttached) | kPanCropWndReleased;
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  // The strip's source descriptor holds the event pointer as well, so it has to go too.
  if (w->strip) KeyframeStrip_SetSource(w->strip, nullptr);
  w->event = nullptr;
  w->data = nullptr;
  Workspace_ClearHit(&w->hit);
  w->frame.clear();
  w->frameTime = w->frameMediaTime = w->previewTime = -1;
  InvalidateRect(w->main, nullptr, TRUE);
  if (w->workspace) InvalidateRect(w->workspace, nullptr, FALSE);
  return 0;
}

// Moves the cursor from the window's side. The time is relative to the event and clamped to it,
// both ends included: with length 3000, 3500 becomes 3000 and -20 becomes 0.
void EventPanCropWnd_SetCursor(EventPanCropWindow* w, int64_t time) {
  if (!w || !w->data || !w->event) return;
  time = std::clamp<int64_t>(time, 0, std::max<int64_t>(0, w->event->length));
  if (w->data->cursor == time) return;
  // Stored before the strip is moved, so that the strip's callback sees an unchanged cursor and
  // does not start a second refresh.
  w->data->cursor = time;
  w->frameTime = w->frameMediaTime = -1;
  EventPanCropWnd_InvalidateCurrentKeyframes(w);
  if (w->strip && w->strip->hasSource) TrackView_SetCursorAndCenter(w->strip->ctx, time, FALSE);
  EventPanCropWnd_Refresh(w, FALSE);
}

void EventPanCropWnd_SetRow(EventPanCropWindow* w, int row) {
  if (!w || !w->data || (row != kRowPosition && row != kRowMask)) return;
  if (w->data->currentRow != row) {
    w->data->currentRow = row;
    Workspace_ClearHit(&w->hit);
    // The anchor and tangent tools are offered on the mask row only, so they do not stay active on
    // the position row; zoom works on both.
    if (row == kRowPosition && w->options.tool != kToolZoom) w->options.tool = kToolNormal;
  }
  // The strip is told only when its row differs, which keeps window and strip from calling each
  // other in a circle.
  if (w->strip && w->strip->hasSource && w->strip->keys.desc.currentRow != row) KeyframeStrip_SetCurrentRow(w->strip, row, TRUE);
  // The preset list is filled again because it depends on the row.
  EventPanCropWnd_FillPresets(w);
  EventPanCropWnd_SyncButtons(w);
  EventPanCropWnd_Refresh(w, TRUE);
}

// Opens an undo step and keeps its data in w->undo. Steps do not nest: a second call fails with
// QZ_E_UNDO_STEP_OPEN, and callers must not change data when this fails.
HRESULT EventPanCropWnd_BeginUndo(EventPanCropWindow* w, int32_t opCode) {
  if (!w || !w->data || !w->event) return E_POINTER;
  if (w->undo.open) return QZ_E_UNDO_STEP_OPEN;
  // A keyframe step of either row (the strip's and the presets') records both rows.
  const int32_t parts = EventPanCrop_UndoParts(opCode);
  if (opCode == kUndoOpPanCropKeyframe) {
    if (w->data->currentRow == kRowPosition) opCode = kUndoOpPositionKeyframe;
    else if (w->data->currentRow == kRowMask) opCode = kUndoOpMaskKeyframe;
    else return E_INVALIDARG;
  }
  if (opCode == 0) return E_INVALIDARG;
  static const struct {
    int32_t op;
    UINT text;
    const wchar_t* fallback;
  } kNames[] = {{kUndoOpPanCropChange, 18008, L"Pan/Crop Change"},
                {kUndoOpPanCropKeyframe, 18009, L"Pan/Crop Keyframe"},
                {kUndoOpPositionKeyframe, 18010, L"Event Pan/Crop Position Keyframe"},
                {kUndoOpMaskKeyframe, 18011, L"Event Pan/Crop Mask Keyframe"},
                {kUndoOpMaskEnable, 18012, L"Event Pan/Crop Mask Enable"},
                {kUndoOpMaskDisable, 18013, L"Event Pan/Crop Mask Disable"}};
  // Stays as the step's name for an operation that the table does not list.
  const wchar_t* text = L"Pan/Crop";
  for (const auto& n : kNames)
    if (n.op == opCode) text = Text(n.text, n.fallback);
  w->undo = {1, w->data->currentRow, w->data->cursor, opCode, false, parts};
  const HRESULT hr = UndoBegin(ProjectOf(w), opCode, text);
  // Without an open step in the undo recorder, the window must not believe it has one, or later
  // steps would be refused.
  if (FAILED(hr)) w->undo = {};
  return hr;
}

// The results are sets of bits: 14 is 10 and 12 combined, so it covers both rows, and 8 is common
// to the keyframe and mask switch operations. An unlisted operation gives -1.
int32_t EventPanCrop_UndoParts(int32_t opCode) {
  switch (opCode) {
    case kUndoOpPanCropChange: return 1;
    case kUndoOpPanCropKeyframe: return 14;
    case kUndoOpPositionKeyframe: return 10;
    case kUndoOpMaskKeyframe: return 12;
    case kUndoOpMaskEnable:
    case kUndoOpMaskDisable: return 8;
    default: return -1;
  }
}

// Called after BeginUndo and before the data is changed, so that the record holds the state to go
// back to. Does nothing without an open step.
void EventPanCropWnd_RecordUndo(EventPanCropWindow* w) {
  if (w && w->undo.open && w->event)
    UndoRecordEventPanCrop(ProjectOf(w), w->event, kUndoKindEventPanCrop, w->undo.parts, 0);
}

// Safe to call with no step open, which returns S_OK. Committing marks the project modified and
// raises the record's revision; otherwise the step is closed as cancelled.
HRESULT EventPanCropWnd_EndUndo(EventPanCropWindow* w, BOOL commit) {
  if (!w || !w->undo.open) return S_OK;
  QZPROJECT* project = ProjectOf(w);
  if (commit) {
    UndoMarkModified(project);
    if (w->data) Revision_Bump(w->data->revision);
  }
  const HRESULT hr = UndoEnd(project, commit ? FALSE : TRUE);
  // Done after a cancelled step too, as the data may have changed while the step was open.
  if (project && w->track) PrerenderedVideo_Invalidate(project, w->track, 0);
  w->undo = {};
  return hr;
}

void EventPanCropWnd_GetCurrentPositionKeyframe(EventPanCropWindow* w, PanCropPositionKeyframe* out) {
  if (!w->data) {
    PanCropKeyframe_Init(out, 0, 0, -1);
    return;
  }
  // The cached keyframe is good as long as its time equals the cursor. A failed evaluation leaves
  // -1 there, so the next call tries again.
  if (w->cachedPosition.header.time != w->data->cursor) {
    if (FAILED(PanCropData_EvaluateAt(w->data, w->data->cursor, nullptr, nullptr, &w->cachedPosition))) {
      PanCropKeyframe_Init(&w->cachedPosition, 0, 0, -1);
      *out = w->cachedPosition;
      return;
    }
    // The stamp is set to the cursor whatever time the evaluation left in the header, as the
    // comparison above depends on it.
    w->cachedPosition.header.time = w->data->cursor;
  }
  *out = w->cachedPosition;
}

// The result shares the window's mask object: the caller must neither delete it nor keep it past
// the next evaluation, which reuses the same object.
void EventPanCropWnd_GetCurrentMaskKeyframe(EventPanCropWindow* w, PanCropMaskKeyframe* out) {
  if (!w->data) {
    PanCropMaskKeyframe_InitEmpty(out, -1);
    return;
  }
  // A negative time never counts as a hit, even if the cursor were negative too.
  if (w->cachedMask.header.time != w->data->cursor || w->cachedMask.header.time < 0) {
    if (!w->maskObject) w->maskObject = new Mask;
    const HRESULT hr = PanCropData_GetMaskAt(w->data, w->data->cursor, w->maskObject, &w->cachedMask, nullptr, nullptr);
    if (FAILED(hr)) {
      PanCropMaskKeyframe_InitEmpty(&w->cachedMask, -1);
    } else {
      w->cachedMask.header.time = w->data->cursor;
    }
  }
  *out = w->cachedMask;
}

// Marks the caches stale without freeing anything; maskObject stays for the next evaluation. It
// must run whenever the keyframes, the cursor or the event change.
void EventPanCropWnd_InvalidateCurrentKeyframes(EventPanCropWindow* w) {
  if (!w) return;
  w->cachedPosition.header.time = -1;
  // The cached mask keyframe only ever points at the window's own object.
  PanCropMaskKeyframe_InitEmpty(&w->cachedMask, -1);
  w->previewTime = -1;
}

HRESULT EventPanCropWnd_FetchSourceFrame(EventPanCropWindow* w) {
  if (!w->data || !w->event || w->data->sourceWidth <= 0 || w->data->sourceHeight <= 0) return QZ_E_NOFRAME;
  int fw = w->data->sourceWidth, fh = w->data->sourceHeight;
  if (std::max(fw, fh) > kMaxFrameSide) {
    // The longer side becomes 4096 and the other keeps the proportion, at least 1: 8192 x 4320
    // gives 4096 x 2160. The shorter side is computed first because the formula still needs the
    // old longer one.
    if (fw >= fh) fh = std::max(1, static_cast<int>(std::lround(double(fh) * kMaxFrameSide / fw))), fw = kMaxFrameSide;
    else fw = std::max(1, static_cast<int>(std::lround(double(fw) * kMaxFrameSide / fh))), fh = kMaxFrameSide;
  }
  if (std::abs(fw - w->frameWidth) > 1 || std::abs(fh - w->frameHeight) > 1 || w->frame.empty()) {
    w->frame.assign(static_cast<size_t>(fw) * fh, 0xFF000000u);
    w->frameWidth = fw, w->frameHeight = fh;
    w->frameTime = w->frameMediaTime = -1;
  }
  // Stays 60 units short of the event's end: with length 1000 the latest time is 940, and an event
  // shorter than 60 is read at 0.
  const int64_t time = std::clamp<int64_t>(w->data->cursor, 0, std::max<int64_t>(0, w->event->length - kLastFrameGap));
  // The media frame the render shows at the time (the stamp the frame is kept by).
  const int64_t position = MotionSource_EventFrame(w->event, time);
  // Both stamps must match: the same time can show another media frame after the event has been
  // edited.
  if (time == w->frameTime && position == w->frameMediaTime) return S_OK;
  // An event without a take shows its own colour, a frame that cannot be
  // read the video error colour (a result of 1).
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = fw;
  header.biHeight = fh;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(fw) * fh * 4;
  const EventPictureScale scale{w->data->sourcePixelAspect};
  QZPROJECT* project = w->event->track ? w->event->track->project : nullptr;
  const HRESULT hr = VideoEvent_DrawFrame(project, w->event, position, &header, w->frame.data(), nullptr, &scale,
                                          kEventPictureModeDefault, kSourceFrameQuality, kEventPictureFlagsNone);
  // A result of 1 also counts as success and is stamped, so an unreadable frame is not tried again
  // at each repaint. A real failure clears the stamps and is retried.
  if (SUCCEEDED(hr)) {
    w->frameTime = time, w->frameMediaTime = position;
    w->previewTime = -1;
  } else {
    w->frameTime = w->frameMediaTime = -1;
  }
  return hr;
}

// Repaints the parts from the current state. With noRefreshFlag FALSE it also tells the rest of
// the program that the picture changed, so pass TRUE when only this window is concerned or when
// answering a refresh.
void EventPanCropWnd_Refresh(EventPanCropWindow* w, BOOL noRefreshFlag) {
  if (!w) return;
  if (w->main) InvalidateRect(w->main, nullptr, FALSE);
  if (w->data && w->data->currentRow == kRowMask) w->previewTime = -1;
  Workspace_Invalidate(w, false);
  PanCropPane_Refresh(w);
  if (w->strip && w->strip->ctx) {
    // The strip gets a length of at least 1, even with no event or an empty one.
    KeyframeStrip_SetLength(w->strip, w->event ? std::max<int64_t>(w->event->length, 1) : 1);
    TrackView_InvalidateAll(w->strip->ctx, 0);
  }
  EventPanCropWnd_SyncPresetCombo(w);
  if (!noRefreshFlag) RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture);
}

// Derives the visibility, marks and enabling of the buttons from the options and the current row.
// Call it after changing either, as the buttons keep no state of their own.
void EventPanCropWnd_SyncButtons(EventPanCropWindow* w) {
  if (!w || !w->main) return;
  const bool mask = w->data && w->data->currentRow == kRowMask;
  const bool attached = w->data != nullptr;
  for (int i = 0; i < 12; ++i) {
    const int id = kButtons[i].id;
    bool shown = true, checked = false;
    switch (id) {
      case kCmdShowPane: checked = w->options.paneWidth > 0; break;
      // On the position row a mask tool is shown as the normal tool, since its own button is
      // hidden there.
      case kCmdToolNormal: checked = w->options.tool == kToolNormal || (!mask && w->options.tool != kToolZoom); break;
      case kCmdToolZoom: checked = w->options.tool == kToolZoom; break;
      case kCmdToolAddAnchor:
      case kCmdToolDeleteAnchor:
      case kCmdToolSplitTangent:
        shown = mask;
        // Turns the command id back into the tool value, the reverse of what ApplyCommand stores.
        checked = w->options.tool == id - kCmdToolNormal;
        break;
      case kCmdSnap: checked = w->options.optionBits & kOptionSnap; break;
      case kCmdLockAspect: shown = !mask, checked = w->options.optionBits & kOptionLockAspect; break;
      case kCmdSizeAboutCentre: shown = !mask, checked = w->options.optionBits & kOptionSizeAboutCentre; break;
      // The constraint in force is the one button shown: X only, Y only, free.
      case kCmdMoveX: shown = w->options.constraint == kConstraintXOnly; break;
      case kCmdMoveY: shown = w->options.constraint == kConstraintYOnly; break;
      case kCmdMoveFree: shown = w->options.constraint == kConstraintFree; break;
      default: break;
    }
    ShowWindow(w->buttons[i], shown ? SW_SHOWNA : SW_HIDE);
    EnableWindow(w->buttons[i], attached);
    SetChecked(w->buttons[i], checked);
  }
  SetChecked(w->rowTabs[0], attached && !mask);
  SetChecked(w->rowTabs[1], mask);
  SetChecked(w->maskEnable, w->data && (w->data->flags & kPanCropMaskRowEnabled));
  RECT r;
  GetClientRect(w->main, &r);
  // Hidden buttons take no place, so a change of visibility needs a new layout. An empty client
  // area, as when minimised, is skipped.
  if (r.right > 0) Layout(w);
}

// Carries out a button's command on the options or the record. Options are neither undoable nor
// stored with the event; only the mask switch is an edit and runs in an undo step.
void EventPanCropWnd_ApplyCommand(EventPanCropWindow* w, int id) {
  switch (id) {
    // The former width is not remembered: a pane 340 wide closes to 0 and opens again at 200.
    case kCmdShowPane: w->options.paneWidth = w->options.paneWidth <= 0 ? kDefaultPaneWidth : 0; break;
    case kCmdToolNormal:
    case kCmdToolAddAnchor:
    case kCmdToolDeleteAnchor:
    case kCmdToolSplitTangent:
    case kCmdToolZoom: w->options.tool = id - kCmdToolNormal; break;
    case kCmdSnap: w->options.optionBits ^= kOptionSnap; break;
    case kCmdLockAspect: w->options.optionBits ^= kOptionLockAspect; break;
    case kCmdSizeAboutCentre: w->options.optionBits ^= kOptionSizeAboutCentre; break;
    // A click moves on to the next constraint: X only, Y only, free.
    case kCmdMoveX: w->options.constraint = kConstraintYOnly; break;
    case kCmdMoveY: w->options.constraint = kConstraintFree; break;
    case kCmdMoveFree: w->options.constraint = kConstraintXOnly; break;
    // Returns at once, because SetRow already brings the buttons up to date.
    case kCmdRowPosition: EventPanCropWnd_SetRow(w, kRowPosition); return;
    case kCmdRowMask: EventPanCropWnd_SetRow(w, kRowMask); return;
    case kCmdMaskEnable:
      if (w->data) {
        const bool on = !(w->data->flags & kPanCropMaskRowEnabled);
        // The flag is toggled only inside an opened step, in the order open, record, change,
        // close; if another step is still open the click changes nothing.
        if (SUCCEEDED(EventPanCropWnd_BeginUndo(w, on ? kUndoOpMaskEnable : kUndoOpMaskDisable))) {
          EventPanCropWnd_RecordUndo(w);
          w->data->flags ^= kPanCropMaskRowEnabled;
          EventPanCropWnd_EndUndo(w, TRUE);
        }
        EventPanCropWnd_Refresh(w, FALSE);
      }
      break;
    default: return;
  }
  EventPanCropWnd_SyncButtons(w);
  Workspace_SetCursor(w);
}

// A caller that kept an earlier number can tell from a different one that a window has been closed
// since.
int64_t EventPanCrop_WindowGeneration() { return g_generation; }
