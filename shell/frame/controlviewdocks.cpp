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
#include "ui/plugindroptarget.h"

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

// The audio plug-ins a plug-in drag carries (not folders, video plug-ins or
// packages and their members): the items a view's page is told of, in order.
std::vector<ControlViewDragItem> AudioPlugInsOf(const PlugInDrag& drag) {
  std::vector<ControlViewDragItem> items;
  for (const PlugInDragItem& item : drag.items) {
    const PlugInDragRecord& r = item.record;
    if (r.kind != kPlugInDragPlugIn || r.memberOf >= 0 || (r.flags & (kPlugInDragVideo | kPlugInDragFolder))) continue;
    items.push_back(ControlViewDragItem{false, true, 0, r.classId});
  }
  return items;
}

// A view's dock window's drop target: plug-ins dragged from the plug-in
// explorer go to the view's page (which puts them in itself, through the
// channel list); any other drag goes on to the frame's file drop, whose
// handler of the views' kinds refuses it.
class ViewDropTarget final : public PlugInDropTarget {
 public:
  explicit ViewDropTarget(HWND dockWindow) : dock_(dockWindow) {}

 protected:
  bool Takes(const PlugInDrag& drag, POINTL point) override {
    items_ = AudioPlugInsOf(drag);
    POINT at{};
    HWND page = PageAt(point, &at);
    if (!page || items_.empty()) return false;
    over_ = true;
    return ControlView_OnDrag(page, items_, at.x, at.y, kControlViewDragOver) == kControlViewCopy;
  }
  void Leave() override {
    if (!over_) return;
    over_ = false;
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT at{};
    if (HWND page = PageAt(POINTL{cursor.x, cursor.y}, &at))
      ControlView_OnDrag(page, items_, at.x, at.y, kControlViewDragLeave);
  }
  bool Place(const PlugInDrag&, POINTL point) override {
    over_ = false;  // a drop ends the drag without a leave
    POINT at{};
    HWND page = PageAt(point, &at);
    return page && ControlView_OnDrag(page, items_, at.x, at.y, kControlViewDragDrop) == 1;
  }
  IDropTarget* Fallback() override { return Frame_GetDropTarget(); }

 private:
  // The view's page and the screen point in the view's client.
  HWND PageAt(POINTL point, POINT* at) const {
    HWND view = ControlViews_ViewInDock(dock_);
    HWND page = ControlViewWindow_PageWindow(dock_);
    if (!view || !page) return nullptr;
    *at = POINT{point.x, point.y};
    ScreenToClient(view, at);
    return page;
  }

  HWND dock_;
  std::vector<ControlViewDragItem> items_;
  bool over_ = false;
};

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
      RevokeDragDrop(window);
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
    // Without OLE on the thread the view takes no plug-in drags; it goes on without them.
    auto* target = new ViewDropTarget(dock->window);
    RegisterDragDrop(dock->window, target);
    target->Release();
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

// What an open list dragged over a view carries, entry by entry: the
// program's open lists carry no plug-in descriptors, so a plug-in or package
// entry has none (plug-ins come as plug-in drags, to the dock window's target).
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
