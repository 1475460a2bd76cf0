/*
 * Runs a script's control inside a tool window of the frame or, in the modal form, inside a
 * dialog. Create makes a DockRecord that links the control, its window object and the window; the
 * control has to accept the object first and the window second. Messages then reach the record's
 * OnMessage through a subclass procedure (tool window) or ModalHandler (dialog), while script
 * calls come in through IScriptDockSite. A modeless record is freed as its window is destroyed, a
 * modal one once the dialog has returned. Modeless windows store their layout on destruction, and
 * a later window of that kind starts from it.
 */
#include "shell/frame/scriptdockwindows.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockmodal.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/scriptdocklayouts.h"
#include "scripting/dockwindows/dockcontrol.h"
#include "scripting/dockwindows/dockwindowobject.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/drawhelpers.h"

namespace {

constexpr UINT_PTR kScriptDockWindowsSubclassId = 0x53444F43;  // the script's treatment of its tool window
constexpr SIZE kScriptWindowFloatSize{745, 350};  // kind 17 without a stored size
constexpr SIZE kDefaultFloatSize{480, 320};       // kinds 500 to 599 without a stored layout
constexpr int kLargeMarginCellsX = 10;
constexpr int kLargeMarginCellsY = 8;

// False for a null dock too, so a modal record does not count as floating; callers test modal_
// separately.
bool IsFloating(const DockWindow* dock) { return dock && !(dock->flags & DOCKF_ATTACHED); }

// Holds a reference on the control for its whole life, and one on the window object from Attach
// on. Between Bind and Ended window_ is valid; outside that span the site methods that need a
// window answer S_FALSE.
class DockRecord final : public IScriptDockSite {
 public:
  DockRecord(ScriptDockControl* control, int kind, bool modal) : control_(control), kind_(kind), modal_(modal) {
    control_->AddRef();
  }
  ~DockRecord() {
    // A script may hold its own reference to the object and outlive this record, so the object is
    // cut off from the record before the reference is given up.
    if (object_) {
      object_->Detach();
      object_->Release();
    }
    control_->Release();
  }

  // IScriptDockSite
  HRESULT SetChildWindow(HWND child) override {
    if (!window_) return S_FALSE;
    if (child && !IsWindow(child)) return E_INVALIDARG;
    child_ = child;
    if (child_) {
      // SetParent does not change the style bits, so a popup or overlapped window is turned into a
      // child before it is moved under the tool window.
      if (!(GetWindowLongPtrW(child_, GWL_STYLE) & WS_CHILD)) {
        SetWindowLongPtrW(child_, GWL_STYLE, (GetWindowLongPtrW(child_, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
      }
      SetParent(child_, window_);
      ShowWindow(child_, SW_SHOWNA);
    }
    // The text shows only while there is no child window: setting a child hides it, clearing the
    // child brings it back.
    if (text_) ShowWindow(text_, child_ ? SW_HIDE : SW_SHOWNA);
    FitContent();
    return S_OK;
  }
  HRESULT ClearChildWindow() override { return SetChildWindow(nullptr); }
  HRESULT SetText(const wchar_t* text) override {
    if (!window_) return S_FALSE;
    // The label is made on the first call, with no size; FitContent then gives it the client area.
    // Later calls only replace the text.
    if (!text_) {
      text_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, window_, nullptr,
                              g_appState.instance, nullptr);
      if (!text_) return E_OUTOFMEMORY;
      SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
      if (!child_) ShowWindow(text_, SW_SHOWNA);
      FitContent();
    }
    SetWindowTextW(text_, text ? text : L"");
    return S_OK;
  }
  HRESULT Activate() override {
    if (!window_) return S_FALSE;
    if (modal_ || IsFloating(dock_)) {
      // Inside this class the plain name means the member function below, which sets the focus;
      // the Windows function needs the leading ::, as in OnMessage.
      SetActiveWindow(window_);
    } else if (FrameContext* context = Frame_GetContext()) {
      DockManager_SelectKind(context->docks, kind_);
    }
    SetFocus(child_ ? child_ : window_);
    return S_OK;
  }
  HRESULT SetActiveWindow(HWND window) override {
    if (!window_) return S_FALSE;
    // Accepts the tool window itself or any descendant of it, so a script cannot move the focus to
    // a foreign window through this call.
    if (!window || (window != window_ && !IsChild(window_, window))) return E_INVALIDARG;
    SetFocus(window);
    return S_OK;
  }
  HRESULT FocusTimeline() override {
    FrameContext* context = Frame_GetContext();
    if (context && context->timeline && context->timeline->ctx) {
      TrackView_SetFocusPane(context->timeline->ctx, kPaneEventArea);
    }
    return S_OK;
  }
  HWND Window() override { return window_; }

  HRESULT Attach(ScriptRoot* root) {
    object_ = ScriptDockWindowObject::Create(root, this);
    if (!object_) return E_OUTOFMEMORY;
    return control_->Attach(object_);
  }

  // The window's life, modeless or modal: the answer to a message, or false for the default handling.
  bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
  // Remembers the parent at creation, so that OnMessage reports a parent change only when the
  // window really lands under another one. Binding null twice unlinks the record from a window
  // that was refused.
  void Bind(HWND window, DockWindow* dock) {
    window_ = window;
    dock_ = dock;
    parent_ = window ? GetAncestor(window, GA_PARENT) : nullptr;
  }
  void SaveLayout();
  void Ended();

  ScriptDockControl* Control() const { return control_; }
  // The window object, referenced.
  IDispatch* Object() const {
    if (object_) object_->AddRef();
    return object_;
  }
  int Kind() const { return kind_; }
  bool Modal() const { return modal_; }

 private:
  void FitContent() {
    RECT client{};
    GetClientRect(window_, &client);
    // The hidden one is sized as well, so it already fits when the text and the child window
    // change places.
    for (HWND content : {child_, text_}) {
      if (content && IsWindow(content)) {
        SetWindowPos(content, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(content, nullptr, TRUE);
      }
    }
  }
  void TakeLargeSize();

  ScriptDockControl* control_;
  ScriptDockWindowObject* object_ = nullptr;
  int kind_;
  bool modal_;
  HWND window_ = nullptr;
  DockWindow* dock_ = nullptr;  // null for the modal form
  HWND parent_ = nullptr;
  HWND child_ = nullptr;
  HWND text_ = nullptr;
};

// Example with a 1920 x 1040 work area and base units of 8 x 16: the margins are 80 and 128, so
// the size is 1536 - 80 = 1456 by 693 - 128 = 565. If the client is already 1456 wide, it becomes
// 1840 x 912 instead. For a tool window, repeated requests therefore switch between the two sizes.
void DockRecord::TakeLargeSize() {
  RECT desktop{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
  const LONG units = GetDialogBaseUnits();
  const int marginX = kLargeMarginCellsX * LOWORD(units);
  const int marginY = kLargeMarginCellsY * HIWORD(units);
  const int deskWidth = desktop.right - desktop.left;
  const int deskHeight = desktop.bottom - desktop.top;
  int width = deskWidth * 4 / 5 - marginX;
  int height = deskHeight * 2 / 3 - marginY;
  RECT client{};
  GetClientRect(window_, &client);
  // Already that large: the whole desktop less the margins.
  if (client.right == width) {
    width = deskWidth - marginX;
    height = deskHeight - marginY;
  }
  if (dock_) {
    DockWindow_SetClientSize(dock_, std::max(width, 1), std::max(height, 1));
  } else {
    SetWindowPos(window_, nullptr, 0, 0, std::max(width, 1), std::max(height, 1), SWP_NOMOVE | SWP_NOZORDER);
  }
}

// True means the message is finished and *answer is its result. False lets the default handling go
// on, also after the control was told of a move or a new parent.
bool DockRecord::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  switch (message) {
    case WM_MOVE:
    case kScriptDockMovedMessage:
      control_->Moved();
      return false;
    case WM_SIZE:
      FitContent();
      return false;
    case WM_WINDOWPOSCHANGED: {
      // Docked, floated or put in another area: the control hears of its new parent.
      const HWND parent = GetAncestor(window, GA_PARENT);
      if (parent != parent_) {
        parent_ = parent;
        if (child_) SetParent(child_, window);
        control_->ParentChanged(parent);
      }
      return false;
    }
    case WM_SETFOCUS:
      if (!child_) return false;
      SetFocus(child_);
      *answer = 0;
      return true;
    case WM_CLOSE:
      // The control is asked before either form closes. A veto ends the message here, so neither
      // EndDialog nor the tool window's own close handling runs.
      if (control_->VetoesClose()) {
        MessageBeep(MB_OK);
        *answer = 0;
        return true;
      }
      if (modal_) {
        EndDialog(window, IDCANCEL);
        *answer = 0;
        return true;
      }
      return false;
    case WM_MOUSEACTIVATE:
      // A click into the client area of a floating window activates it explicitly; MA_ACTIVATE
      // still lets the click through to the content.
      if (dock_ && IsFloating(dock_) && LOWORD(lParam) == HTCLIENT) {
        ::SetActiveWindow(window);
        *answer = MA_ACTIVATE;
        return true;
      }
      return false;
    case kDockFitToContentMessage: {
      int width = 0;
      int height = 0;
      // S_OK with both values above zero gives the size, and S_FALSE asks for the large size.
      // Anything else, such as S_OK with a width of 0, leaves the window as it is.
      const HRESULT hr = control_->PreferredSize(&width, &height);
      if (hr == S_OK && width > 0 && height > 0) {
        if (dock_) DockWindow_SetClientSize(dock_, width, height);
      } else if (hr == S_FALSE) {
        TakeLargeSize();
      }
      *answer = 0;
      return true;
    }
  }
  (void)wParam;
  return false;
}

void DockRecord::SaveLayout() {
  // The modal form has no dock, so it stores nothing.
  if (!dock_ || !window_) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(window_, &placement);
  // The rectangle depends on the state: the window's placement while docked, the remembered
  // floating rectangle otherwise. ApplyLayout hands the docked one back as the slot to dock into.
  const ScriptDockLayout layout{dock_->flags & DOCKF_STATE_MASK,
                                dock_->dockA,
                                dock_->dockB,
                                static_cast<int32_t>(dock_->dockSize.cx),
                                static_cast<int32_t>(dock_->dockSize.cy),
                                DockWindow_IsDocked(dock_) ? placement.rcNormalPosition : dock_->floatRect};
  ScriptDockLayouts_Save(kind_, layout);
}

// The window went: the control hears it last, and its window object answers no more.
void DockRecord::Ended() {
  // Cleared before the control is told, so a call it makes back into the site from Destroyed finds
  // no window and gets S_FALSE.
  window_ = nullptr;
  dock_ = nullptr;
  if (object_) object_->Detach();
  control_->Destroyed();
}

// The modeless windows open now, each by its record.
std::vector<DockRecord*> g_open;

void ScriptDockWindowsOnRefresh(void* context, const RefreshMasks& masks) {
  auto* record = static_cast<DockRecord*>(context);
  if (masks.ui & REFRESH_UI_SCRIPT_WINDOW_SELECTED) record->Control()->Selected();
  if (masks.ui & REFRESH_UI_SCRIPT_WINDOW_DESELECTED) record->Control()->Deselected();
}

// The end takes two messages. WM_DESTROY saves the layout while the window and its dock still
// exist, and tells the control after the default handling. WM_NCDESTROY, the last message, frees
// the record.
LRESULT CALLBACK ScriptDockWindowsToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* record = reinterpret_cast<DockRecord*>(data);
  LRESULT answer = 0;
  switch (message) {
    case WM_DESTROY: {
      record->SaveLayout();
      if (record->Kind() == kScriptDockKindScriptWindow) Refresh_Unregister(&ScriptDockWindowsOnRefresh, record);
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      record->Ended();
      return result;
    }
    case WM_NCDESTROY:
      // Unhooking comes first, so that no later message can arrive with a pointer to the deleted
      // record; after the delete only the window's own parameters are used.
      RemoveWindowSubclass(window, &ScriptDockWindowsToolWindowProc, kScriptDockWindowsSubclassId);
      g_open.erase(std::remove(g_open.begin(), g_open.end(), record), g_open.end());
      delete record;
      return DefSubclassProc(window, message, wParam, lParam);
    case WM_SIZE: {
      // The tool window lays out its own parts first; the content fills what is left.
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      record->OnMessage(window, message, wParam, lParam, &answer);
      return result;
    }
    default:
      if (record->OnMessage(window, message, wParam, lParam, &answer)) return answer;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Gives a screen rectangle of the wanted size, placed by the frame's client area; without a frame
// window the reference rectangle is empty.
RECT OverFrame(SIZE size) {
  RECT frame{};
  if (HWND main = Frame_GetWindow()) {
    GetClientRect(main, &frame);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&frame), 2);
  }
  RECT out{};
  PlacePopupRect(&out, &frame, size.cx, size.cy);
  return out;
}

// The stored layout applied to the new window: docked where it was (in the
// main area when its additional area is gone), else floating at its rectangle.
void ApplyLayout(DockWindow* dock, const ScriptDockLayout& layout) {
  // Sizes of zero or less keep the dock size the window was created with.
  if (layout.dockWidth > 0 && layout.dockHeight > 0) dock->dockSize = SIZE{layout.dockWidth, layout.dockHeight};
  // Every bit of kDockStateDocked must be set. Otherwise the window stays floating at the
  // rectangle it was created with.
  if ((layout.flags & kDockStateDocked) != kDockStateDocked) return;
  RECT slot = layout.normal;
  if (!DockWindow_DockAt(dock, layout.dockA, layout.dockB, &slot)) {
    // The second try keeps the low 16 bits of dockA and passes 0 for the other part: a stored
    // 0x00030002 goes in with 2.
    DockWindow_DockAt(dock, DockWordA(0, layout.dockA & 0xFFFF), layout.dockB, &slot);
  }
}

INT_PTR ModalHandler(void* context, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* record = static_cast<DockRecord*>(context);
  if (message == WM_CREATE) {
    record->Bind(dialog, nullptr);
    if (SUCCEEDED(record->Control()->WindowCreated())) return 0;
    // Refused: the dialog ends without the control hearing of its end.
    record->Bind(nullptr, nullptr);
    return -1;
  }
  if (message == WM_DESTROY) {
    // Window() is null after a refused creation, which is how the control is spared a Destroyed
    // call for a window it never accepted.
    if (record->Window()) record->Ended();
    return TRUE;
  }
  LRESULT answer = 0;
  if (record->OnMessage(dialog, message, wParam, lParam, &answer)) {
    // A dialog procedure's return value only says whether the message was handled; the result
    // itself travels in DWLP_MSGRESULT.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  return FALSE;
}

HRESULT CreateModal(DockRecord* record, FrameContext* context, const wchar_t* title) {
  ScriptDockLayout layout{};
  const bool stored = ScriptDockLayouts_Load(record->Kind(), &layout) == S_OK;
  // The rectangle of an attached layout is relative to its dock area, not the screen, so it cannot
  // place a dialog and the default size is used.
  const RECT rect = stored && !(layout.flags & DOCKF_ATTACHED) ? layout.normal : OverFrame(kDefaultFloatSize);
  const INT_PTR result = DockWindow_RunModal(context->docks, context->frame, title, rect, &ModalHandler, record);
  return result == -1 ? E_FAIL : S_OK;
}

HRESULT CreateModeless(DockRecord* record, FrameContext* context, const wchar_t* title) {
  const int kind = record->Kind();
  ScriptDockLayout layout{};
  const bool stored = ScriptDockLayouts_Load(kind, &layout) == S_OK;
  const bool sized = stored && layout.dockWidth > 0 && layout.dockHeight > 0;
  RECT rect{};
  // The script window kind also needs a stored dock size. With a record whose dockWidth is 0 it
  // opens at 745 x 350 over the frame, and the record is not applied further down either.
  if (kind == kScriptDockKindScriptWindow && !sized) {
    rect = OverFrame(kScriptWindowFloatSize);
  } else if (stored && !(layout.flags & DOCKF_ATTACHED)) {
    rect = layout.normal;
  } else {
    rect = OverFrame(kDefaultFloatSize);
  }
  DockWindow* dock = DockWindow_CreateWithFlags(context->docks, static_cast<uint16_t>(kind), title, rect, DOCKF_ALLOWED);
  if (!dock) return E_OUTOFMEMORY;
  record->Bind(dock->window, dock);
  // A control that refuses its window ends the creation: the window goes, and nothing is kept of it.
  HRESULT hr = record->Control()->WindowCreated();
  if (SUCCEEDED(hr) && !SetWindowSubclass(dock->window, &ScriptDockWindowsToolWindowProc, kScriptDockWindowsSubclassId, reinterpret_cast<DWORD_PTR>(record))) {
    hr = E_OUTOFMEMORY;
  }
  // The subclass is not in place on this path, so destroying the window does not free the record
  // and it has to be deleted here. Once the subclass is set, deleting it here would free it twice.
  if (FAILED(hr)) {
    DestroyWindow(dock->window);
    delete record;
    return hr == E_OUTOFMEMORY ? hr : E_FAIL;
  }
  // From here the window owns the record: its end frees it.
  g_open.push_back(record);
  if (kind == kScriptDockKindScriptWindow) Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &ScriptDockWindowsOnRefresh, record);
  // Applied after the subclass is set, so that messages sent while the window docks already reach
  // the record and the control learns its new parent.
  if (stored && (kind != kScriptDockKindScriptWindow || sized)) ApplyLayout(dock, layout);
  return S_OK;
}

class Host final : public IScriptDockHost {
 public:
  HRESULT Create(ScriptRoot* root, ScriptDockControl* control, const wchar_t* title, int kind, bool modal,
                 IDispatch** window) override {
    *window = nullptr;
    FrameContext* context = Frame_GetContext();
    if (!context || !context->docks || !control || !title) return E_UNEXPECTED;
    if (!modal) {
      // A kind has at most one modeless window. A second request brings the open one forward and
      // answers S_FALSE with that window's object; the new control is not attached.
      if (DockWindow* open = DockManager_FindKind(context->docks, kind)) {
        DockManager_SelectKind(context->docks, kind);
        if (!(open->flags & DOCKF_ATTACHED)) SetActiveWindow(open->window);
        for (DockRecord* record : g_open) {
          if (record->Window() == open->window) *window = record->Object();
        }
        return S_FALSE;
      }
    }
    auto* record = new (std::nothrow) DockRecord(control, kind, modal);
    if (!record) return E_OUTOFMEMORY;
    // The control takes its window object first; refusing it ends the creation with nothing made.
    HRESULT hr = record->Attach(root);
    if (FAILED(hr)) {
      delete record;
      return E_FAIL;
    }
    // The script keeps the window's object; once the window is gone it answers S_FALSE.
    *window = record->Object();
    if (modal) {
      // The record is deleted as soon as this returns, so the dialog must be over by then.
      hr = CreateModal(record, context, title);
      delete record;
    } else {
      hr = CreateModeless(record, context, title);
    }
    // The record is already deleted on every failing path, but *window carries its own reference,
    // so releasing it is still valid.
    if (FAILED(hr) && *window) {
      (*window)->Release();
      *window = nullptr;
    }
    return hr;
  }
};

Host g_host;

}  // namespace

IScriptDockHost* ScriptDockWindows_Host() { return &g_host; }
