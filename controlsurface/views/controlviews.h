// Control views: every page after the first of every view driver becomes a
// menu command ("Control View n" when the page has no title) and, when chosen,
// a tool window that shows the page. The mixing console's first view is the
// mixing console command; the others take the external-control view commands
// in the order they are inserted, eight of them. Dragging plug-ins and FX
// packages over a view asks its page. GUI thread; every call into a driver's
// page goes through the guard.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string>
#include <vector>

#include "controlsurface/host/surfacedriverapi.h"
#include "kernel/vocabulary/commandids.h"

// What the views see of the view host: its devices, their classes and driver objects.
struct IControlViewDevices {
  virtual int ViewDeviceCount() = 0;
  // The device's catalogue entry, or null.
  virtual const SurfaceDriverClass* ViewDeviceClass(int device) = 0;
  // The device's driver object (referenced), or null.
  virtual IUnknown* ViewDeviceDriver(int device) = 0;
  // The window view windows belong to (null: none).
  virtual HWND ViewOwner() = 0;
  // Tells every view device's driver (a view was shown or moved between docked and floating).
  virtual void TellViews(const GUID& message, uint32_t param0) = 0;

 protected:
  ~IControlViewDevices() = default;
};

// One control view.
struct ControlViewEntry {
  int device;       // the view device's index
  int page;         // the driver's page index (1 and up)
  int number;       // the view's number among all views
  UINT command;     // its menu command, 0 before the menu was built
  std::wstring title;
  HWND window;      // the open view's window, or null
  IPropertyPage* pageObject;  // the page shown in the window
};

// What the view drivers hear of a view's place.
constexpr uint32_t kControlViewDocked = 1, kControlViewFloating = 2;

// The external-control view commands and the mixing console's.
constexpr UINT kControlViewFirstCommand = CMD_EXTERNAL_CONTROL_FIRST + 9;
constexpr int kControlViewCommandCount = 8;
// The string of the view commands' menu help: "$s" takes the view's title.
constexpr UINT kControlViewHelpText = 45716;

class ControlViews {
 public:
  explicit ControlViews(IControlViewDevices* devices) : devices_(devices) {}
  ~ControlViews() { CloseAll(); }

  // The pages of a view device's driver, 0 on any failure.
  int PageCount(int device);
  // Inserts the views' items after the item `after` once, then checks the open ones.
  HRESULT BuildMenu(HMENU menu, UINT after);
  // A view command: S_FALSE when no view has it.
  HRESULT OnCommand(UINT command);
  // The menu help of a view command (string kControlViewHelpText with the
  // view's title); empty for another command and for an untitled view.
  std::wstring CommandHelp(UINT command);
  bool HasMixingConsole();
  // The numbers of the open views.
  std::vector<int> OpenNumbers();
  // Opens the view of that number (brought forward when open); S_FALSE when there is none.
  HRESULT OpenNumber(int number);
  // Opens the view (bringing it forward), or closes it when open and not asked to bring it forward.
  HRESULT ShowView(ControlViewEntry& view, bool bringForward);
  const std::vector<ControlViewEntry>& Views() { Enumerate(); return views_; }
  void CloseAll();
  // The view window's end (its window procedure): the page is let go.
  void OnWindowDestroyed(HWND window);
  // A view was shown, docked or floated: the view drivers hear whether it is docked.
  void OnViewPlaced(bool docked);

 private:
  void Enumerate();
  IUnknown* Driver(int device);  // referenced
  HRESULT CreatePage(int device, int page, IPropertyPage** out);

  IControlViewDevices* devices_;
  std::vector<ControlViewEntry> views_;
  bool enumerated_ = false;
  bool menuBuilt_ = false;
  bool mixingConsole_ = false;
};

// What a drag over a view decides, by its first entry (the program applies nothing itself).
struct ControlViewDragItem {
  bool package;       // an FX package, else a plug-in
  bool hasDescriptor;
  uint32_t flags;     // kPlugInDescriptorUnavailable, kPlugInDescriptorNotDroppable
  CLSID plugIn;
};
constexpr uint32_t kPlugInDescriptorUnavailable = 0x1;
constexpr uint32_t kPlugInDescriptorNotDroppable = 0x4;
// Cursor answers of a drag.
constexpr LRESULT kControlViewNoDrop = 32648;  // the system's no-drop cursor, not a command
constexpr LRESULT kControlViewCopy = 16;
// Phases of a drag over a view.
enum : int { kControlViewDragOver = 0, kControlViewDragLeave = 1, kControlViewDragNone = 2, kControlViewDragDrop = 3 };
// Phase 0 over, 1 leave, 2 (nothing), 3 drop: the cursor to show or the drop's result.
LRESULT ControlView_OnDrag(HWND page, const std::vector<ControlViewDragItem>& items, int x, int y, int phase);
// A drag of an open list whose entries have the open types `types` (the
// mask of OpenType_Bit): FX packages and plug-ins are the page's
// (ControlView_OnDrag with the list's plug-in entries, x and y in the view's
// client), anything else shows the no-drop cursor and takes no drop.
LRESULT ControlView_OnDragList(HWND page, uint32_t types, const std::vector<ControlViewDragItem>& items, int x, int y,
                               int phase);
