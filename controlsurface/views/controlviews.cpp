/*
 * Turns the pages of the view devices' drivers into menu items and windows. Enumerate fills views_
 * once, and BuildMenu then gives the views the titles and commands that OnCommand and CommandHelp
 * look up. ShowView makes a page, has a window built around it and keeps both in the view's entry
 * until the window's end comes back through OnWindowDestroyed. The free functions at the end turn
 * a drag over a view into messages to its page.
 */
#include "controlsurface/views/controlviews.h"

#include <objbase.h>

#include <cwchar>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/views/controlviewwindow.h"
#include "controlsurface/views/surfacepages.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/opentypes.h"

namespace {

constexpr int kMenuTextChars = 256;

std::wstring TitleOf(IPropertyPage* page) { return SurfacePages_Info(page).title; }

}  // namespace

IUnknown* ControlViews::Driver(int device) { return devices_ ? devices_->ViewDeviceDriver(device) : nullptr; }

int ControlViews::PageCount(int device) {
  IUnknown* driver = Driver(device);
  if (!driver) return 0;
  CAUUID pages{};
  const HRESULT hr = SurfacePages_List(driver, &pages);
  driver->Release();
  // Freed on failure too: the structure starts zeroed, and CoTaskMemFree accepts null.
  CoTaskMemFree(pages.pElems);
  return SUCCEEDED(hr) ? static_cast<int>(pages.cElems) : 0;
}

HRESULT ControlViews::CreatePage(int device, int page, IPropertyPage** out) {
  *out = nullptr;
  // The driver reference is held only while the page is made; on S_OK the caller owns the page in
  // `out`.
  IUnknown* driver = Driver(device);
  if (!driver) return E_FAIL;
  const HRESULT hr = SurfacePages_Create(driver, page, out);
  driver->Release();
  return hr;
}

void ControlViews::Enumerate() {
  if (enumerated_ || !devices_) return;
  // Set only once there is a device source, and not reset, so devices that appear later get no
  // views.
  enumerated_ = true;
  int number = 0;
  for (int device = 0; device < devices_->ViewDeviceCount(); ++device) {
    const int pages = PageCount(device);
    const SurfaceDriverClass* driver = devices_->ViewDeviceClass(device);
    const bool console = driver && (driver->flags & kSurfaceDriverMixingConsole);
    // Page 0 is not a control view. Two devices with 3 and 2 pages give device 0 pages 1 and 2,
    // then device 1 page 1, numbered 0, 1 and 2.
    for (int page = 1; page < pages; ++page) {
      views_.push_back({device, page, number++, 0, L"", nullptr, nullptr});
      if (console && page == 1) mixingConsole_ = true;
    }
  }
}

bool ControlViews::HasMixingConsole() {
  Enumerate();
  return mixingConsole_;
}

HRESULT ControlViews::BuildMenu(HMENU menu, UINT after) {
  if (!menu) return E_POINTER;
  Enumerate();
  if (!menuBuilt_) {
    // Items go in once, into the menu of the first call; later calls only refresh the check marks.
    menuBuilt_ = true;
    int inserted = 0;
    // Stays -1 when `after` is not directly in this menu. The insertion by command used then also
    // searches submenus and puts each item before `after`; both ways keep the views in order.
    int position = -1;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
      if (GetMenuItemID(menu, i) == after) position = i + 1;
    for (ControlViewEntry& view : views_) {
      IPropertyPage* page = nullptr;
      if (CreatePage(view.device, view.page, &page) != S_OK) continue;  // a page that cannot be made has no item
      view.title = TitleOf(page);
      page->Release();
      const SurfaceDriverClass* driver = devices_->ViewDeviceClass(view.device);
      const bool console = driver && (driver->flags & kSurfaceDriverMixingConsole) && view.page == 1;
      // The mixing console's first view does not use up a numbered command. If that driver has
      // pages 1 and 2 and the next device has page 1, they get the console command, the first view
      // command and the one after it.
      view.command = console ? static_cast<UINT>(CMD_VIEW_MIX_CONSOLE) : kControlViewFirstCommand + inserted++;
      wchar_t text[kMenuTextChars];
      if (view.title.empty()) swprintf(text, kMenuTextChars, L"Control View &%d", view.page);  // the number is its key
      else lstrcpynW(text, view.title.c_str(), kMenuTextChars);
      if (position >= 0) InsertMenuW(menu, static_cast<UINT>(position++), MF_BYPOSITION | MF_STRING, view.command, text);
      else InsertMenuW(menu, after, MF_BYCOMMAND | MF_STRING, view.command, text);
    }
  }
  for (const ControlViewEntry& view : views_)
    if (view.command) CheckMenuItem(menu, view.command, MF_BYCOMMAND | (view.window ? MF_CHECKED : MF_UNCHECKED));
  return S_OK;
}

HRESULT ControlViews::OnCommand(UINT command) {
  // Past the eight view commands an item has a command no handler takes.
  const bool viewCommand =
      command == CMD_VIEW_MIX_CONSOLE ||
      (command >= kControlViewFirstCommand && command < kControlViewFirstCommand + kControlViewCommandCount);
  if (!viewCommand) return S_FALSE;
  Enumerate();
  // A command toggles its view: a closed one is opened, an open one is closed. Entries whose
  // command is still 0, because no menu item was made, are passed over.
  for (ControlViewEntry& view : views_)
    if (view.command && view.command == command) return ShowView(view, !view.window);
  return S_FALSE;
}

std::wstring ControlViews::CommandHelp(UINT command) {
  if (command < kControlViewFirstCommand || command >= kControlViewFirstCommand + kControlViewCommandCount) return L"";
  Enumerate();
  for (const ControlViewEntry& view : views_) {
    if (view.command != command) continue;
    if (view.title.empty()) return L"";
    const wchar_t* format = QzGetString(nullptr, kControlViewHelpText);
    if (!format || !format[0]) return L"";
    wchar_t text[kMenuTextChars] = {};
    QzCchPrintF(text, kMenuTextChars, 0, format, view.title.c_str());
    return text;
  }
  return L"";
}

std::vector<int> ControlViews::OpenNumbers() {
  Enumerate();
  std::vector<int> open;
  // Numbers follow device order and page counts, so one kept for OpenNumber means the same view
  // only while those stay as they are.
  for (const ControlViewEntry& view : views_)
    if (view.window) open.push_back(view.number);
  return open;
}

HRESULT ControlViews::OpenNumber(int number) {
  Enumerate();
  for (ControlViewEntry& view : views_)
    if (view.number == number) return ShowView(view, true);
  return S_FALSE;
}

HRESULT ControlViews::ShowView(ControlViewEntry& view, bool bringForward) {
  if (!devices_) return S_FALSE;
  if (view.window) {
    if (bringForward) return ControlViewWindow_BringForward(view.window);
    // DestroyWindow returns after OnWindowDestroyed has run, so the entry is already marked closed
    // by then.
    DestroyWindow(view.window);  // its end lets the page go
    return S_OK;
  }
  IPropertyPage* page = nullptr;
  HRESULT hr = CreatePage(view.device, view.page, &page);
  // Success codes other than S_OK become E_FAIL, since S_FALSE from here would read as "no such
  // view".
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  IUnknown* driver = Driver(view.device);
  // An untitled page's window is named as its menu item is.
  const std::wstring title = !view.title.empty() ? view.title : L"Control View " + std::to_wstring(view.page);
  const SurfaceDriverClass* cls = devices_->ViewDeviceClass(view.device);
  const bool console = cls && (cls->flags & kSurfaceDriverMixingConsole) && view.page == 1;
  // The window takes its own reference to the page, and the one from CreatePage stays with this
  // entry. On failure the window keeps none, so the page is released here. OnViewPlaced can be
  // called back during this call, before view.window is set.
  HWND window = ControlViewWindow_Create(devices_->ViewOwner(), title.c_str(), page, driver, this, view.number, console);
  if (driver) driver->Release();
  if (!window) {
    page->Release();
    return E_FAIL;
  }
  view.window = window;
  view.pageObject = page;
  return S_OK;
}

void ControlViews::OnWindowDestroyed(HWND window) {
  for (ControlViewEntry& view : views_) {
    if (view.window != window) continue;
    // Cleared before the release, so page code that calls back in finds the view closed. The
    // reference released here is the entry's; the window has already dropped its own.
    view.window = nullptr;
    if (view.pageObject) view.pageObject->Release();
    view.pageObject = nullptr;
  }
}

void ControlViews::OnViewPlaced(bool docked) {
  if (devices_) devices_->TellViews(kSurfaceMsgControlView, docked ? kControlViewDocked : kControlViewFloating);
}

void ControlViews::CloseAll() {
  // Each DestroyWindow comes back into OnWindowDestroyed, which changes entries but does not add
  // or remove any, so the loop stays valid.
  for (ControlViewEntry& view : views_)
    if (view.window) DestroyWindow(view.window);
}

LRESULT ControlView_OnDrag(HWND page, const std::vector<ControlViewDragItem>& items, int x, int y, int phase) {
  if (!page || items.empty()) return 0;
  // The first entry decides for the whole drag. The not-droppable flag counts for plug-ins only; a
  // package needs just its descriptor.
  const ControlViewDragItem& first = items.front();
  if (!first.hasDescriptor || (!first.package && (first.flags & kPlugInDescriptorNotDroppable))) return 0;
  SurfaceViewDrag drag{sizeof(SurfaceViewDrag), first.package ? kSurfaceViewDragPackage : kSurfaceViewDragPlugIn, x, y,
                       {}, first.plugIn};
  auto send = [&](WPARAM what) {
    return DriverGuard_Call([&] {
      return static_cast<HRESULT>(SendMessageW(page, kSurfaceViewDragMessage, what, reinterpret_cast<LPARAM>(&drag)));
    });
  };
  const bool unavailable = (first.flags & kPlugInDescriptorUnavailable) != 0;
  switch (phase) {
    case 0:
      if (unavailable) return kControlViewNoDrop;
      return send(kSurfaceViewDragOver) ? kControlViewCopy : kControlViewNoDrop;
    case 1:
      send(kSurfaceViewDragLeave);
      return 0;
    case 3: {
      if (unavailable) return kControlViewNoDrop;
      if (first.package) return send(kSurfaceViewDrop) > 0 ? 1 : kControlViewNoDrop;
      // Each plug-in is dropped with a message of its own. Of three with the second not droppable,
      // the page gets two, and the result follows the last answer; a negative answer ends the loop
      // early.
      LRESULT last = 0;
      for (const ControlViewDragItem& item : items) {
        if (!item.hasDescriptor || (item.flags & kPlugInDescriptorNotDroppable)) continue;
        drag.plugIn = item.plugIn;
        last = send(kSurfaceViewDrop);
        if (last < 0) return 1;
      }
      return last ? 1 : kControlViewNoDrop;
    }
    default:
      return 0;
  }
}

LRESULT ControlView_OnDragList(HWND page, uint32_t types, const std::vector<ControlViewDragItem>& items, int x, int y,
                               int phase) {
  if (!page) return 0;
  const uint32_t theirs = OpenType_Bit(OPENTYPE_FXPACKAGE) | OpenType_Bit(OPENTYPE_FXPLUGIN);
  // One package or plug-in type in the mask is enough to hand a mixed list to the page.
  if (types & theirs) return ControlView_OnDrag(page, items, x, y, phase);
  if (phase == kControlViewDragOver) return kControlViewNoDrop;
  return phase == kControlViewDragNone ? 1 : 0;
}
