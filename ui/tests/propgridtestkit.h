// What the property grid's tests share: an application object that plays a
// script of user actions whenever the program is idle (so each action comes
// after everything the previous one caused, also inside a pop-up's loop), an
// owner window that records what reaches it, and a grid of typical rows.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/application.h"
#include "ui/popupdialog.h"
#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridcolour.h"
#include "ui/propgrid/propgriddouble.h"
#include "ui/propgrid/propgridlist.h"
#include "ui/propgrid/propgridstyle.h"

// Runs test steps from the message loop's idle callback and gives them a live grid to act on.
// GridFixture creates the grid inside a GridOwner window and fills it from the static row tables,
// whose callbacks write into an OwnerData. Its click helpers turn a row's rectangle into a client
// point and post mouse messages, which wait in the queue until ScriptApp::Play runs the loop.
// Afterwards a test can read the OwnerData, the owner's lists and the stuck flag.
class ScriptApp : public CQzApp {
 public:
  using Step = std::function<void()>;
  // Plays the steps, one at each idle moment, and returns when they are done
  // and the program is idle again. A pop-up still open after the last step is
  // closed with Escape and reported through stuck.
  void Play(std::vector<Step> steps) {
    for (Step& s : steps) steps_.push_back(std::move(s));
    RunModalLoop(FALSE, &ScriptApp::OuterIdle, this, 0);
  }
  int OnIdle(int, BOOL) override {
    if (!steps_.empty()) {
      // Taken off the queue before it runs: a step that opens a pop-up runs a nested loop, whose
      // idle calls must find the next step in front and not this one again.
      Step step = std::move(steps_.front());
      steps_.pop_front();
      step();
      return 1;
    }
    if (HWND popup = HidingDialog()) {
      stuck = true;
      PostMessageW(popup, QZWM_POPUP_CLOSE, QZPOPUP_END_ESCAPE, 0);
      return 1;
    }
    return 0;
  }
  // Play does not clear it, so it stays true over later calls on the same object.
  bool stuck = false;

 private:
  static int OuterIdle(MSG* msg, int phase, void* data) {
    auto* self = static_cast<ScriptApp*>(data);
    // Zero ends the loop. An open pop-up keeps the answer at 1 even with no steps left, so OnIdle
    // gets to close it first.
    if (!msg && phase == QZMODAL_IDLE && self->steps_.empty() && !self->HidingDialog()) return 0;
    return 1;
  }
  std::deque<Step> steps_;
};

// ---- input as the system delivers it ----

inline void PostButton(HWND window, UINT down, UINT up, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  // The down message carries its button's flag; anything but WM_RBUTTONDOWN counts as left,
  // including the double-click. The up message carries 0 because the button is no longer held.
  PostMessageW(window, down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, at);
  PostMessageW(window, up, 0, at);
}
inline void PostClick(HWND window, int x, int y) { PostButton(window, WM_LBUTTONDOWN, WM_LBUTTONUP, x, y); }
inline void PostDoubleClick(HWND window, int x, int y) {
  PostClick(window, x, y);
  PostButton(window, WM_LBUTTONDBLCLK, WM_LBUTTONUP, x, y);
}
inline void PostKey(HWND window, UINT key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  // Repeat count 1 with bits 30 and 31 set: the key was down and is being released.
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}
inline void PostKeyToFocus(UINT key) { PostKey(GetFocus(), key); }
inline void PostText(HWND window, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(window, WM_CHAR, c, 1);
}
// Holds Shift down in the thread's key state while it lives.
// Posted keys leave the thread's key state alone, so a step sets Shift itself.
class ShiftHeld {
 public:
  // The high bit means down, so 0x80 presses Shift and 0 releases it. The state stays as set until
  // another call changes it.
  static void Set(BYTE state) {
    BYTE keys[256];
    // SetKeyboardState replaces all 256 keys, so the others are read first and written back
    // unchanged.
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = state;
    SetKeyboardState(keys);
  }
};
inline std::wstring TextOf(HWND window) {
  wchar_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return buffer;
}

// ---- the owner ----

struct ChangeSeen {
  int id;
  int code;
};
struct PopupSeen {
  UINT message;
  int rowId;
};

class GridOwner {
 public:
  GridOwner(int width = 360, int height = 400) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"Owner", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                              width, height, nullptr, nullptr, wc.hInstance, this);
    ShowWindow(window_, SW_SHOW);
  }
  ~GridOwner() {
    // UnregisterClassW fails while a window of the class exists, so the window goes first.
    DestroyWindow(window_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  HWND Window() const { return window_; }
  std::vector<WORD> commands;
  std::vector<PopupSeen> popups;

 private:
  static constexpr const wchar_t* kClass = L"TavroPropGridOwner";
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those go straight
    // to DefWindowProcW.
    auto* self = reinterpret_cast<GridOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_COMMAND) self->commands.push_back(LOWORD(wParam));
    if (self && message == WM_NOTIFY) {
      const auto* n = reinterpret_cast<const tQZPROPERTYNOTIFY*>(lParam);
      if (static_cast<int>(n->header.code) == kQzPropNotifyPopup)
        self->popups.push_back({n->message, n->item ? n->item->desc->id : -1});
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

// ---- a grid of typical rows ----

enum : int {
  // Child ids start with their group's digit: 10 to 13 belong to row 1, 20 and 21 to row 2.
  kRowPicture = 1, kRowOpacity = 10, kRowBlend = 11, kRowTint = 12, kRowLabel = 13,
  kRowMotion = 2, kRowAngle = 20, kRowPath = 21,
  kRowNotes = 3,
};

struct OwnerData {
  std::vector<ChangeSeen> changes;
  int updates = 0;
};

// Logs the id of the row in changed, not of the row passed before it. The tables set this callback
// on top-level rows only.
inline void RecordChange(CQzPropertyCtl*, tQZPROPERTYITEM*, tQZPROPERTYITEM* changed, int code, void* context) {
  static_cast<OwnerData*>(context)->changes.push_back({changed->desc->id, code});
}
inline void CountUpdate(CQzPropertyCtl*, tQZPROPERTYITEM*, void* context) {
  if (context) ++static_cast<OwnerData*>(context)->updates;
}
inline CQzPropertyCtlStyleHandler* MakeStyle() { return CQzPropertyCtlStyleHandler::CreateDefault(); }

// The empty last entry ends the table, since users get a bare pointer and no count.
inline const tQZPROPERTYDESC kPictureRows[] = {
    {kRowOpacity, MakeStyle, 0, L"Opacity\nHow much of the picture shows through.", CQzPCCH_Double::Create, nullptr,
     nullptr, CountUpdate, nullptr, 0},
    {kRowBlend, MakeStyle, 0, L"Blend mode", CQzPCCH_List::Create, L"Normal\nAdd\nMultiply\nScreen", nullptr, nullptr,
     nullptr, 0},
    {kRowTint, MakeStyle, 0, L"Tint", CQzPCCH_Color::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {kRowLabel, MakeStyle, 0, L"Label", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};
inline const tQZPROPERTYDESC kMotionRows[] = {
    {kRowAngle, MakeStyle, 0, L"Angle", CQzPCCH_Double::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {kRowPath, MakeStyle, 0, L"Path", CQzPCCH_Default::Create, nullptr, nullptr, nullptr, nullptr, 0},
    {},
};
inline const tQZPROPERTYDESC kTypicalRows[] = {
    {kRowPicture, MakeStyle, QZPROPDESC_EXPANDED, L"Picture\nHow the event's picture is drawn.", nullptr, nullptr,
     RecordChange, nullptr, kPictureRows, 0},
    {kRowMotion, MakeStyle, 0, L"Motion", nullptr, nullptr, RecordChange, nullptr, kMotionRows, 0},
    {kRowNotes, MakeStyle, 0, L"Notes", CQzPCCH_Default::Create, nullptr, RecordChange, nullptr, nullptr, 0},
    {},
};

// A grid of the typical rows filling an owner window.
class GridFixture {
 public:
  explicit GridFixture(const tQZPROPERTYDESC* table = kTypicalRows, DWORD exStyle = 0) : grid(0.5, 1) {
    // Set before SetItems, so that callbacks already have their context when the rows are made.
    // Layout comes after the window has its final size.
    grid.SetOwnerContext(&data);
    grid.Create(owner.Window(), 7, exStyle);
    RECT client;
    GetClientRect(owner.Window(), &client);
    SetWindowPos(grid.Window(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
    grid.SetItems(table, 0x7fffffff);
    grid.LayoutRows();
    // Null when the caller's table has no angle row, and then there is nothing to set up.
    if (auto* angle = Double(kRowAngle)) angle->SetParameters(-360, 360, 0, 10, 0.1, 1, 15, 6, L"$1.1f");
  }
  tQZPROPERTYITEM* Row(int id) { return grid.FindItem(nullptr, id, 0); }
  CQzPCCH_Double* Double(int id) { return dynamic_cast<CQzPCCH_Double*>(grid.FindItemHandler(nullptr, id, 0)); }
  CQzPCCH_List* List(int id) { return dynamic_cast<CQzPCCH_List*>(grid.FindItemHandler(nullptr, id, 0)); }
  CQzPCCH_Color* Colour(int id) { return dynamic_cast<CQzPCCH_Color*>(grid.FindItemHandler(nullptr, id, 0)); }
  // A client point in the middle of a row's name or value.
  POINT NameOf(int id) {
    // Row rectangles ignore scrolling, so ScrollY is taken off: a row from 400 to 420 in a grid
    // scrolled by 300 gives y = 410 - 300 = 110. The id must exist, as the row is not checked for
    // null.
    const RECT& r = Row(id)->rcName;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - grid.ScrollY()};
  }
  POINT ValueOf(int id) {
    const RECT& r = Row(id)->rcValue;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - grid.ScrollY()};
  }
  POINT ExpanderOf(int id) {
    const RECT& r = Row(id)->rcExpander;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - grid.ScrollY()};
  }
  // The point is worked out at the call, so a click on a row that an earlier action moves belongs
  // in a later step.
  void ClickName(int id) { const POINT p = NameOf(id); PostClick(grid.Window(), p.x, p.y); }
  void ClickValue(int id) { const POINT p = ValueOf(id); PostClick(grid.Window(), p.x, p.y); }
  int SelectedId() {
    tQZPROPERTYITEM* item = grid.GetItem(grid.GetSelectedIndex());
    return item ? item->desc->id : -1;
  }
  // Tests for a height above zero only; a row scrolled out of view still counts as shown.
  bool Shown(int id) { return Row(id)->rcRow.bottom > Row(id)->rcRow.top; }

  // Members are destroyed in reverse order, so the grid goes while its owner window and the data
  // it points to still exist.
  ScriptApp app;
  GridOwner owner;
  OwnerData data;
  CQzPropertyCtl grid;
};
