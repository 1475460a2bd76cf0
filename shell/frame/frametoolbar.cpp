#include "shell/frame/frametoolbar.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "audio/transportsync.h"
#include "kernel/vocabulary/commandids.h"
#include "midi/midisync.h"
#include "framework/appprefs.h"
#include "kernel/base/qzmetric.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/transport.h"
#include "shell/app/appservices.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/frame/contexthelp.h"
#include "kernel/text/qzlang.h"
#include "shell/docking/dockband.h"
#include "shell/docking/docktypes.h"
#include "shell/frame/frame.h"
#include "shell/frame/frametoolbardropdowns.h"
#include "shell/frame/frametoolbarimages.h"
#include "shell/prefs/preferencecommands.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/layouts/windowset.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/toolbars/maintoolbar.h"
#include "ui/toolbars/maintoolbarstate.h"
#include "ui/toolbars/toolbarlayouts.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

// The size a pane gets when it has no stored placement: 500 by 57 pixels;
// in the band its height then fits its buttons.
constexpr int kDefaultPaneWidth = 500;
constexpr int kDefaultPaneHeight = 57;
// The least size a pane being placed may take.
constexpr int kMinPaneWidth = 16;
constexpr int kMinPaneHeight = 26;
constexpr int kMinBandClient = 4;
// A pane in the band is a docked, toolbar-style window of the band's area (index 1).
constexpr uint32_t kBandPaneFlags = DOCKF_ALLOWED | DOCKF_ATTACHED | DOCKF_TOOLBAR_STYLE;
constexpr int kBandAreaIndex = 1;
constexpr int kFirstEditToolCommand = CMD_EDIT_TOOL_NORMAL;
constexpr int kEditToolCount = 5;
constexpr int kStandardImageSize = 16;

struct BandPane {
  int index;
  CQzMainToolbarPane* pane;
  bool floating = false;
  int dockedHeight = kDefaultPaneHeight;  // the height it takes in the band again
};

// A floating pane is a small-caption tool window of its own, owned by the frame.
constexpr DWORD kFloatingPaneStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFloatingPaneExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
constexpr DWORD kDockedPaneStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT IDS_TOOLBAR_TITLE = 16641;
constexpr UINT_PTR kPaneSubclassId = 0x54420001;

// The pane being dragged by its own surface (in the band) or caption (floating).
struct PaneDrag {
  int index = -1;
  POINT press{};
  RECT start{};  // screen
};
PaneDrag g_drag;

// The panes in the order they joined the band (left to right).
std::vector<BandPane> g_band;
bool g_refreshRegistered = false;

HWND FrameWindow() {
  FrameContext* context = Frame_GetContext();
  return context ? context->frame : nullptr;
}

BandPane* Find(int index) {
  for (BandPane& b : g_band)
    if (b.index == index) return &b;
  return nullptr;
}

void SetRefreshBits(DWORD bits) { RefreshFlags_Or(REFRESH_WORD_UI, bits); }

void ContextHelp(int topic) { QzHelp_ContextHelp(1, FrameWindow(), topic, 0, 0); }

int PlacementMetric(int index) { return kMainToolbarId + index + kFrameToolbarPlacementBase; }

// The pane's stored size; the default when nothing (or a record of another size) is stored.
// The pane's stored placement record; false when none of the right size is stored.
bool StoredEntry(int index, WindowSetEntry* entry) {
  if (!g_appState.applicationKey) return false;
  DWORD bytes = sizeof(*entry);
  return SUCCEEDED(QzGetMetricBinary(g_appState.applicationKey, PlacementMetric(index), entry, &bytes)) &&
         bytes == sizeof(*entry);
}

// A pane stored floating: docking allowed, not attached to the frame.
bool StoredFloating(const WindowSetEntry& entry) { return (entry.flags & DOCKF_STATE_MASK) == DOCKF_ALLOWED; }

SIZE StoredSize(int index) {
  SIZE size{kDefaultPaneWidth, kDefaultPaneHeight};
  WindowSetEntry entry{};
  if (!StoredEntry(index, &entry) || StoredFloating(entry)) return size;
  if (entry.right - entry.left >= kMinPaneWidth && entry.bottom - entry.top >= kMinPaneHeight)
    size = SIZE{entry.right - entry.left, entry.bottom - entry.top};
  return size;
}

// Where a pane stored floating floats again: its screen rectangle, or false.
bool StoredFloatingRect(int index, RECT* rect) {
  WindowSetEntry entry{};
  if (!StoredEntry(index, &entry) || !StoredFloating(entry)) return false;
  if (entry.right - entry.left < kMinPaneWidth || entry.bottom - entry.top < kMinPaneHeight) return false;
  *rect = RECT{entry.left, entry.top, entry.right, entry.bottom};
  return true;
}

// The pane's placement record: its state bits, dock words, size and normal rectangle.
void StorePlacement(const BandPane& b) {
  if (!g_appState.applicationKey || !b.pane->Window() || !IsWindow(b.pane->Window())) return;
  RECT r{};
  GetWindowRect(b.pane->Window(), &r);
  // In the band the frame's client coordinates; floating the screen's.
  if (!b.floating) MapWindowPoints(nullptr, GetParent(b.pane->Window()), reinterpret_cast<POINT*>(&r), 2);
  WindowSetEntry entry{};
  entry.flags = b.floating ? kBandPaneFlags & ~DOCKF_ATTACHED : kBandPaneFlags;
  entry.dockA = DockWordA(kBandAreaIndex, 0);
  entry.floatWidth = r.right - r.left;
  entry.floatHeight = r.bottom - r.top;
  entry.left = r.left;
  entry.top = r.top;
  entry.right = r.right;
  entry.bottom = r.bottom;
  QzSetMetricBinary(g_appState.applicationKey, PlacementMetric(b.index), &entry, sizeof(entry));
}

void FrameToolbarOnRefresh(void*, const RefreshMasks&) { FrameToolbar_UpdateMain(); }

// The buttons take the size of the loaded images; without the image strips
// they keep the standard image size, so that they stay buttons a user can
// see and click. The pane is as wide as its buttons.
void SizeButtons(CQzMainToolbarPane* pane) {
  if (HWND toolbar = pane->Toolbar()) {
    const bool loaded = g_toolbarImages.normal && SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0);
    const int width = loaded ? g_toolbarImages.width : kStandardImageSize;
    const int height = loaded ? g_toolbarImages.height : kStandardImageSize;
    SendMessageW(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height));
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  }
  pane->FitPane();
}

// The height a pane takes in the band: the row of its buttons with the
// toolbar's offset in the pane as the margin above and below it, so that no
// empty strip stays under the buttons whatever height was stored or given.
// 0 when the pane has no buttons to measure.
int FittedBandHeight(CQzMainToolbarPane* pane) {
  HWND window = pane->Window();
  HWND toolbar = pane->Toolbar();
  if (!window || !toolbar) return 0;
  int rowBottom = 0;
  const int n = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      rowBottom = std::max(rowBottom, static_cast<int>(r.bottom));
  }
  if (!rowBottom) rowBottom = HIWORD(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
  if (!rowBottom) return 0;
  POINT origin{0, 0};
  MapWindowPoints(toolbar, window, &origin, 1);
  const int margin = std::max(0, static_cast<int>(origin.y));
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  const int frameHeight = std::max(0, static_cast<int>(outer.bottom - outer.top - client.bottom));
  return frameHeight + margin + rowBottom + margin;
}

void Relayout(HWND frame) {
  RECT client{};
  GetClientRect(frame, &client);
  SendMessageW(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// The pane leaves the band and floats at the screen point with the frame as
// owner, its buttons wrapping; the band closes up behind it.
void Float(BandPane* b, POINT at) {
  HWND window = b->pane->Window();
  FrameContext* context = Frame_GetContext();
  if (!window || !context || !context->frame || b->floating) return;
  RECT r{};
  GetWindowRect(window, &r);
  b->dockedHeight = r.bottom - r.top;
  const DWORD visible = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & WS_VISIBLE;
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(kFloatingPaneStyle | visible));
  SetWindowLongPtrW(window, GWL_EXSTYLE, kFloatingPaneExStyle);
  SetParent(window, nullptr);
  SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(context->frame));
  const wchar_t* title = QzGetString(nullptr, IDS_TOOLBAR_TITLE);
  SetWindowTextW(window, title && title[0] ? title : L"Toolbar");
  b->floating = true;
  b->pane->OnAttach(TRUE);
  SetWindowPos(window, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  if (!context->closing) Relayout(context->frame);
}

// The floating pane goes back into the band, after the panes there.
void Dock(BandPane* b) {
  HWND window = b->pane->Window();
  FrameContext* context = Frame_GetContext();
  if (!window || !context || !context->frame || !b->floating) return;
  RECT r{};
  GetWindowRect(window, &r);
  const DWORD visible = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & WS_VISIBLE;
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(kDockedPaneStyle | visible));
  SetWindowLongPtrW(window, GWL_EXSTYLE, 0);
  SetParent(window, context->frame);
  b->floating = false;
  SetWindowPos(window, nullptr, 0, kFrameBandTop, r.right - r.left, b->dockedHeight,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  b->pane->OnAttach(FALSE);
  Relayout(context->frame);
  InvalidateRect(context->frame, nullptr, TRUE);
}

void EndPaneDrag(HWND window) {
  g_drag = PaneDrag{};
  if (GetCapture() == window) ReleaseCapture();
}

void BeginPaneDrag(const BandPane& b, HWND window, POINT screen) {
  g_drag.index = b.index;
  g_drag.press = screen;
  GetWindowRect(window, &g_drag.start);
  SetCapture(window);
}

// In the band the pane is held until it moves more than 10 pixels up or
// down, then floats on with the pointer; a floating pane follows the
// pointer and docks when it reaches the band's top.
void DragPane(BandPane* b, HWND window, POINT screen) {
  const int dx = screen.x - g_drag.press.x, dy = screen.y - g_drag.press.y;
  if (!b->floating) {
    if (std::abs(dy) <= kDockBandTearOff) return;
    Float(b, POINT{g_drag.start.left + dx, g_drag.start.top + dy});
    BeginPaneDrag(*b, window, screen);
    return;
  }
  RECT moving = g_drag.start;
  OffsetRect(&moving, dx, dy);
  FrameContext* context = Frame_GetContext();
  if (context && context->frame && DockBand_TopTakes(context->frame, moving)) {
    EndPaneDrag(window);
    Dock(b);
    return;
  }
  SetWindowPos(window, nullptr, moving.left, moving.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT ScreenOf(HWND window, LPARAM lParam, bool client) {
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (client) ClientToScreen(window, &p);
  return p;
}

// The pane's own drag: a press on its surface in the band or on its caption
// while floating; closing the floating pane hides the toolbar.
LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  const int index = static_cast<int>(data);
  BandPane* b = Find(index);
  const bool dragging = b && g_drag.index == index;
  switch (message) {
    case WM_LBUTTONDOWN:
      if (b && !b->floating) {
        BeginPaneDrag(*b, window, ScreenOf(window, lParam, true));
        return 0;
      }
      break;
    case WM_NCLBUTTONDOWN:
      if (b && b->floating && wParam == HTCAPTION) {
        BeginPaneDrag(*b, window, ScreenOf(window, lParam, false));
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (dragging && GetCapture() == window) {
        DragPane(b, window, ScreenOf(window, lParam, true));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (dragging) {
        EndPaneDrag(window);
        return 0;
      }
      break;
    case WM_CANCELMODE:
      if (dragging) EndPaneDrag(window);
      break;
    case WM_CLOSE:
      if (b && b->floating) {
        // The pane goes with its toolbar's View command, after this message.
        FrameContext* context = Frame_GetContext();
        if (context && context->frame) PostMessageW(context->frame, WM_COMMAND, MAKEWPARAM(CMD_VIEW_TOOLBAR + index, 0), 0);
        return 0;
      }
      break;
    case WM_DESTROY:
      // A floating pane goes before the frame that owns it: its place is kept now.
      if (b && b->floating) StorePlacement(*b);
      break;
    case WM_NCDESTROY:
      if (dragging) g_drag = PaneDrag{};
      RemoveWindowSubclass(window, &PaneProc, kPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void Close(BandPane* b, bool store) {
  if (store) StorePlacement(*b);
  CQzMainToolbarPane* pane = b->pane;
  g_band.erase(g_band.begin() + (b - g_band.data()));
  delete pane;  // destroys its window
}

bool Open(FrameContext* context, int index) {
  QZMAINTOOLBARHOST host{context->frame,        g_appState.applicationKey, nullptr,
                         kToolbarShortcutListCount, &SetRefreshBits,           &FrameToolbar_OpenDropDown,
                         &ContextHelp,           &Toolbar_ShortcutKeyLists};
  auto* pane = new (std::nothrow) CQzMainToolbarPane(kMainToolbarId + index, host);
  if (!pane) return false;
  RECT client{};
  GetClientRect(context->frame, &client);
  // Placed after the panes already in the row, within the client area.
  int x = 0;
  int rowHeight = 0;
  for (const BandPane& b : g_band) {
    if (b.floating) continue;
    RECT r{};
    GetWindowRect(b.pane->Window(), &r);
    x += r.right - r.left;
    if (!rowHeight) rowHeight = r.bottom - r.top;
  }
  const SIZE stored = StoredSize(index);
  const int maxWidth = std::max(kMinPaneWidth, static_cast<int>(client.right) - x);
  const int maxHeight = std::max(kMinPaneHeight, static_cast<int>(client.bottom) - kFrameBandTop);
  const int width = std::clamp(static_cast<int>(stored.cx), kMinPaneWidth, maxWidth);
  const int height = rowHeight ? rowHeight : std::clamp(static_cast<int>(stored.cy), kMinPaneHeight, maxHeight);
  if (FAILED(pane->Create(context->frame, RECT{x, kFrameBandTop, x + width, kFrameBandTop + height},
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS))) {
    delete pane;
    return false;
  }
  try {
    g_band.push_back(BandPane{index, pane});
  } catch (const std::bad_alloc&) {
    delete pane;
    return false;
  }
  SizeButtons(pane);
  SetWindowSubclass(pane->Window(), &PaneProc, kPaneSubclassId, static_cast<DWORD_PTR>(index));
  // A pane stored floating floats again where it was.
  RECT floating{};
  if (StoredFloatingRect(index, &floating)) {
    BandPane* b = Find(index);
    b->dockedHeight = height;
    Float(b, POINT{floating.left, floating.top});
  }
  return true;
}

void Unregister() {
  if (g_refreshRegistered) Refresh_Unregister(&FrameToolbarOnRefresh, nullptr);
  g_refreshRegistered = false;
}

// The program's state as the main toolbar's buttons show it.
QZMAINTOOLBARSTATE ProgramState(FrameContext* context) {
  QZMAINTOOLBARSTATE s{};
  s.whatIsThisHelp = context->helpMode;
  s.envelopeBits = g_appPrefs.shownEnvelopeMask;
  for (int i = 0; i < kSettingCommandCount; ++i) {
    BOOL checked = FALSE;
    if (PreferenceCommands_GetCheck(static_cast<UINT>(kSettingCommands[i]), &checked)) s.settingOn[i] = checked;
  }
  if (context->timeline && context->timeline->ctx) {
    const TrackViewContext* view = context->timeline->ctx;
    HWND strip = MainTimeline_Window(context->timeline);
    HWND focus = GetFocus();
    s.timelineFocused = focus && strip && (focus == strip || IsChild(strip, focus));
    s.canCutCopy = TrackView_CanCutCopy(view) != 0;
    s.hasTimeSelection = TrackView_HasTimeSelection(view) != 0;
    s.editTool = std::clamp(TrackView_GetEditTool(view), 0, kEditToolCount - 1);
    s.loopOn = TrackView_IsLoopOn(view) != 0;
    s.playing = TrackView_IsPlaying(view) != 0;
  }
  // The paste itself reports an empty clipboard.
  s.canPaste = s.timelineFocused;
  s.recording = TransportClient_IsRecording();
  s.audioFxBypassed = App_IsAudioFxBypassed();
  s.midiSyncStates[0] = TransportClient_GetSyncButtonState(kSyncButtonExternal);
  s.midiSyncStates[1] = TransportClient_GetSyncButtonState(kMidiSyncTimeCode);
  s.midiSyncStates[2] = TransportClient_GetSyncButtonState(kMidiSyncClock);
  if (QZPROJECT* project = App_CurrentProject) {
    s.projectHasTracks = Project_GetTrackCount(project) > 0;
    s.projectHasLength = Project_GetLength(project) > 0;
    s.projectUntitled = Project_IsUntitled(project);
  } else {
    s.projectUntitled = TRUE;
  }
  s.modeFlag = FileCommand_IsLegacyPathBehavior();
  s.audioTracksBelowLimit = TRUE;
  s.videoTracksBelowLimit = TRUE;
  return s;
}

// A button whose command cannot run now (its subsystem is not built, or what
// it needs is missing) is shown disabled, keeping its other state bits.
void DisableUnavailable(HWND toolbar) {
  const int n = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    TBBUTTON button{};
    if (!SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button))) continue;
    if (!button.idCommand || (button.fsStyle & BTNS_SEP)) continue;
    if (CommandTable_State(static_cast<UINT>(button.idCommand)) == COMMAND_ENABLED) continue;
    const LRESULT state = SendMessageW(toolbar, TB_GETSTATE, static_cast<WPARAM>(button.idCommand), 0);
    if (state < 0 || !(state & TBSTATE_ENABLED)) continue;
    SendMessageW(toolbar, TB_SETSTATE, static_cast<WPARAM>(button.idCommand),
                 MAKELPARAM(static_cast<WORD>(state & ~TBSTATE_ENABLED), 0));
  }
}

}  // namespace

int MainToolbar_Toggle(HWND, int index) {
  FrameContext* context = Frame_GetContext();
  if (!context || !context->frame || index < 0 || index >= kFrameToolbarCount) return 0;
  if (BandPane* open = Find(index)) {
    Close(open, true);
  } else if (!Open(context, index)) {
    return 0;
  }
  if (!context->closing) {
    Relayout(context->frame);
    InvalidateRect(context->frame, nullptr, TRUE);
  }
  if (index == 0) FrameToolbar_UpdateMain();
  return 1;
}

BOOL FrameToolbar_IsShown(int index) { return Find(index) != nullptr; }

BOOL FrameToolbar_IsFloating(int index) {
  const BandPane* b = Find(index);
  return b && b->floating;
}

void FrameToolbar_SetFloating(int index, BOOL floating, POINT screen) {
  BandPane* b = Find(index);
  if (!b) return;
  if (floating) Float(b, screen);
  else Dock(b);
}

BOOL FrameToolbar_IsMainShown() { return FrameToolbar_IsShown(0); }

HWND FrameToolbar_Pane(int index) {
  const BandPane* b = Find(index);
  return b ? b->pane->Window() : nullptr;
}

void FrameToolbar_Create(FrameContext* context) {
  if (!context || !context->frame || App_HasFlag(APPF_NO_WINDOW)) return;
  if (!g_refreshRegistered) g_refreshRegistered = SUCCEEDED(Refresh_Register(REFRESH_ORDER_TOOLBAR, &FrameToolbarOnRefresh, nullptr));
  SendMessageW(context->frame, WM_COMMAND, MAKEWPARAM(CMD_VIEW_TOOLBAR, 1), 0);
}

void FrameToolbar_LayoutBand(FrameContext* context) {
  if (!context || !context->frame) return;
  RECT client{};
  GetClientRect(context->frame, &client);
  if (client.right < kMinBandClient || client.bottom < kMinBandClient) return;
  // Every pane is toolbar-style, so all of them share the first row, each at
  // its own width; the row is as high as the tallest pane's buttons need.
  int rowHeight = 0;
  for (const BandPane& b : g_band) {
    if (b.floating) continue;
    int height = FittedBandHeight(b.pane);
    if (!height) {
      RECT r{};
      GetWindowRect(b.pane->Window(), &r);
      height = r.bottom - r.top;
    }
    rowHeight = std::max(rowHeight, height);
  }
  int x = 0;
  for (const BandPane& b : g_band) {
    if (b.floating) continue;
    HWND window = b.pane->Window();
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    SetWindowPos(window, nullptr, x, kFrameBandTop, width, rowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x += width;
  }
  context->layoutValues.bandHeight = kFrameBandTop + rowHeight;
}

void FrameToolbar_AttachImages() {
  for (const BandPane& b : g_band) {
    HWND toolbar = b.pane->Toolbar();
    if (!toolbar) continue;
    SendMessageW(toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(g_toolbarImages.disabled));
    SendMessageW(toolbar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(g_toolbarImages.hot));
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(g_toolbarImages.normal));
    SizeButtons(b.pane);
    InvalidateRect(toolbar, nullptr, TRUE);
  }
}

void FrameToolbar_Destroy(FrameContext*) {
  Unregister();
  while (!g_band.empty()) Close(&g_band.back(), true);
  Toolbar_FreeShortcutKeyLists();
}

void FrameToolbar_UpdateMain() {
  FrameContext* context = Frame_GetContext();
  const BandPane* main = Find(0);
  if (!context || !main) return;
  HWND toolbar = main->pane->Toolbar();
  if (!toolbar) return;
  MainToolbar_UpdateButtonStates(toolbar, ProgramState(context));
  DisableUnavailable(toolbar);
}

HRESULT ViewCommand_Toolbar(CommandCall* call) {
  call->errorContext = CMDERR_TOOLBAR;
  const int index = static_cast<int>(call->id) - CMD_VIEW_TOOLBAR;
  if (!MainToolbar_Toggle(call->frame ? call->frame->frame : nullptr, index)) return E_OUTOFMEMORY;
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  return S_OK;
}

HRESULT OptionsCommand_CustomizeToolbar(CommandCall* call) {
  call->errorContext = CMDERR_TOOLBAR;
  if (CQzMainToolbarPane* pane = MainToolbar_Get()) pane->Customize();
  return S_OK;
}
