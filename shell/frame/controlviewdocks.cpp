#include "shell/frame/controlviewdocks.h"

#include <commctrl.h>

#include <vector>

#include "controlsurface/views/controlviewdock.h"
#include "controlsurface/views/controlviews.h"
#include "controlsurface/views/controlviewwindow.h"
#include "interchange/open/openlist.h"
#include "kernel/base/qzmetric.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/files/filedrop.h"
#include "shell/frame/framekeys.h"
#include "shell/frame/mainloop.h"
#include "timeline/view/paint/drawhelpers.h"

// Named, not anonymous: the frame's files are built together.
namespace controlviewdocks {

constexpr UINT_PTR kViewDockSubclassId = 0x43565744;  // keeps the view filling its dock window
// A view's place: metric 4300 + the view's number in the program's key. A
// record of the rectangle alone (24 bytes) is a floating place.
constexpr int kViewPlaceMetric = 4300;
constexpr LONG kMaxCoordinate = 32767;
struct StoredPlace {
  uint32_t size;
  uint32_t flags;  // the dock state bits (DOCKF_STATE_MASK)
  RECT normal;     // screen while floating, the dock area's client while docked
  uint32_t dockA;
  uint32_t dockB;
  int32_t dockWidth;
  int32_t dockHeight;
};
constexpr uint32_t kRectOnlyPlaceSize = 24;

bool g_closing = false;

int NumberOfKind(int kind) { return kind - kDockFirstControlViewKind; }

bool Sound(const StoredPlace& p) {
  for (LONG v : {p.normal.left, p.normal.top, p.normal.right, p.normal.bottom})
    if (v < -kMaxCoordinate || v > kMaxCoordinate) return false;
  return p.normal.right > p.normal.left && p.normal.bottom > p.normal.top && p.dockWidth <= kMaxCoordinate &&
         p.dockHeight <= kMaxCoordinate && (p.flags & ~static_cast<uint32_t>(DOCKF_STATE_MASK)) == 0;
}

bool LoadPlace(int number, StoredPlace* place) {
  *place = StoredPlace{};
  if (!g_appState.applicationKey) return false;
  DWORD size = sizeof(*place);
  if (FAILED(QzGetMetricBinary(g_appState.applicationKey, kViewPlaceMetric + number, place, &size))) return false;
  if (size == kRectOnlyPlaceSize && place->size == kRectOnlyPlaceSize) {
    const RECT r = *reinterpret_cast<const RECT*>(&place->flags + 1);
    *place = StoredPlace{sizeof(StoredPlace), 0, r, 0, 0, 0, 0};
  } else if (size != sizeof(*place) || place->size != sizeof(*place)) {
    return false;
  }
  return Sound(*place);
}

void SavePlace(const DockWindow* dock) {
  if (!dock || !dock->window || !g_appState.applicationKey) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(dock->window, &placement);
  RECT floating = dock->floatRect;
  if (!DockWindow_IsDocked(dock) && !DockWindow_IsAttachedToFrame(dock)) GetWindowRect(dock->window, &floating);
  const StoredPlace place{sizeof(StoredPlace),
                          dock->flags & DOCKF_STATE_MASK,
                          DockWindow_IsDocked(dock) ? placement.rcNormalPosition : floating,
                          dock->dockA,
                          dock->dockB,
                          static_cast<int32_t>(dock->dockSize.cx),
                          static_cast<int32_t>(dock->dockSize.cy)};
  QzSetMetricBinary(g_appState.applicationKey, kViewPlaceMetric + NumberOfKind(dock->kind), &place, sizeof(place));
}

DockWindow* DockOf(HWND window) {
  FrameContext* context = Frame_GetContext();
  if (!context || !context->docks || !window) return nullptr;
  for (DockWindow* w : context->docks->windows)
    if (w && w->window == window) return w;
  return nullptr;
}

void FitView(HWND dockWindow) {
  HWND view = ControlViews_ViewInDock(dockWindow);
  if (!view) return;
  const RECT r = ToolWindow_ContentRect(dockWindow);
  MoveWindow(view, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

LRESULT CALLBACK ViewDockProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_SIZE:
    case kDockPlacementChangedMessage: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      FitView(window);
      ControlViewWindow_OnPlaced(window);
      return result;
    }
    case WM_WINDOWPOSCHANGED: {
      // Docked or floated: the view drivers hear it.
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      ControlViewWindow_OnPlaced(window);
      return result;
    }
    case WM_SETFOCUS:
      if (HWND view = ControlViews_ViewInDock(window)) {
        SetFocus(view);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (!g_closing) SavePlace(DockOf(window));
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &ViewDockProc, kViewDockSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Docked where it was (in the main area when its additional area is gone), else floating at its place.
void ApplyPlace(DockWindow* dock, const StoredPlace& place) {
  if (place.dockWidth > 0 && place.dockHeight > 0) dock->dockSize = SIZE{place.dockWidth, place.dockHeight};
  if ((place.flags & kDockStateDocked) != kDockStateDocked) return;
  RECT slot = place.normal;
  if (!DockWindow_DockAt(dock, place.dockA, place.dockB, &slot))
    DockWindow_DockAt(dock, DockWordA(0, place.dockA & 0xFFFF), place.dockB, &slot);
}

RECT OverFrame(HWND frame, SIZE size) {
  RECT area{};
  GetClientRect(frame, &area);
  MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&area), 2);
  RECT out{};
  PlacePopupRect(&out, &area, size.cx, size.cy);
  return out;
}

class Host final : public IControlViewDockHost {
 public:
  HWND CreateViewWindow(int number, bool console, const wchar_t* title, SIZE client) override {
    (void)console;
    FrameContext* context = Frame_GetContext();
    const int kind = kDockFirstControlViewKind + number;
    if (!context || !context->docks || !context->frame || !DockKind_IsControlViewKind(kind)) return nullptr;
    StoredPlace place{};
    const bool stored = LoadPlace(number, &place);
    const RECT rect = stored && !(place.flags & DOCKF_ATTACHED) ? place.normal : OverFrame(context->frame, client);
    DockWindow* dock =
        DockWindow_CreateWithFlags(context->docks, static_cast<uint16_t>(kind), title, rect, DOCKF_ALLOWED);
    if (!dock) return nullptr;
    if (!SetWindowSubclass(dock->window, &ViewDockProc, kViewDockSubclassId, 0)) {
      DestroyWindow(dock->window);
      return nullptr;
    }
    if (stored) {
      ApplyPlace(dock, place);
    } else {
      // The content below the header takes the page's size.
      const RECT content = ToolWindow_ContentRect(dock->window);
      RECT all{};
      GetClientRect(dock->window, &all);
      DockWindow_SetClientSize(dock, client.cx + (all.right - (content.right - content.left)),
                               client.cy + (all.bottom - (content.bottom - content.top)));
    }
    return dock->window;
  }
  void Activate(HWND dockWindow) override {
    DockWindow* dock = DockOf(dockWindow);
    if (!dock) return;
    if (DockWindow_IsDocked(dock) && dock->area) {
      DockArea_SelectTab(dock->area, dock, true);
      return;
    }
    SetWindowPos(dockWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetActiveWindow(dockWindow);
  }
  bool IsDocked(HWND dockWindow) override { return DockWindow_IsDocked(DockOf(dockWindow)); }
  RECT ContentRect(HWND dockWindow) override { return ToolWindow_ContentRect(dockWindow); }
  bool TranslateKey(const MSG* message) override { return FrameKeys_Translate(message) != 0; }
  void SetModelessWindow(HWND page) override { App_SetModelessDialog(page); }
  HWND ModelessWindow() override { return App_GetModelessDialog(); }
};

Host g_host;

// What a drag over a view carries, entry by entry: the program's open lists
// carry no plug-in descriptors, so a plug-in or package entry has none.
std::vector<ControlViewDragItem> ItemsOf(const OpenList* list) {
  std::vector<ControlViewDragItem> items;
  if (!list) return items;
  for (const OpenListEntry& e : list->entries)
    if (e.type == OPENTYPE_FXPACKAGE || e.type == OPENTYPE_FXPLUGIN)
      items.push_back(ControlViewDragItem{e.type == OPENTYPE_FXPACKAGE, false, 0, CLSID{}});
  return items;
}

// The frame's drop handler of the views' kinds: screen point to the view's client, the view's page decides.
LRESULT OnViewDrop(HWND dockWindow, OpenList* list, int x, int y, int mode) {
  HWND view = ControlViews_ViewInDock(dockWindow);
  HWND page = ControlViewWindow_PageWindow(dockWindow);
  if (!view || !page) return 0;
  POINT at{x, y};
  ScreenToClient(view, &at);
  uint32_t types = 0;
  if (list)
    for (const OpenListEntry& e : list->entries) types |= OpenType_Bit(e.type);
  const int phase = mode == DROP_MODE_DROP_LEFT || mode == DROP_MODE_DROP_RIGHT ? kControlViewDragDrop
                    : mode == DROP_MODE_LEAVE                                  ? kControlViewDragLeave
                    : mode == DROP_MODE_OVER                                   ? kControlViewDragOver
                                                                               : kControlViewDragNone;
  return ControlView_OnDragList(page, types, ItemsOf(list), at.x, at.y, phase);
}

}  // namespace controlviewdocks

void ControlViewDocks_Start() {
  controlviewdocks::g_closing = false;
  ControlViews_SetDockHost(&controlviewdocks::g_host);
  for (int kind = kDockFirstControlViewKind; kind <= kDockLastControlViewKind; ++kind)
    FileDrop_SetPaneHandler(kind, &controlviewdocks::OnViewDrop);
}

void ControlViewDocks_OnClosing() {
  FrameContext* context = Frame_GetContext();
  if (context && context->docks)
    for (DockWindow* w : context->docks->windows)
      if (w && DockKind_IsControlViewKind(w->kind)) controlviewdocks::SavePlace(w);
  controlviewdocks::g_closing = true;
}

void ControlViewDocks_Stop() {
  for (int kind = kDockFirstControlViewKind; kind <= kDockLastControlViewKind; ++kind)
    FileDrop_SetPaneHandler(kind, nullptr);
  ControlViews_SetDockHost(nullptr);
}
