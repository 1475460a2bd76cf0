/*
 * Hosts a system toolbar control inside a wrapper window and keeps the two in step. Create makes
 * the wrapper, whose WM_CREATE makes the bare control through CreateControl; SetUp then gives it
 * styles, image lists and buttons, and LayoutControl places it. Recreate runs the same steps again
 * from a snapshot of the old control. Afterwards the control's notifications and commands arrive
 * at WindowProc, which answers them, passes them to overridable methods or forwards them. control_
 * is null before creation and after WM_DESTROY, and the methods that use it from outside check for
 * that.
 */
#include "ui/toolbars/toolbar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/application.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "ui/toolbars/toolbarskin.h"

namespace {

constexpr HRESULT kNoSystemObject = QZ_E_SYSOBJECT;
// The two CCS styles stop the control from sizing and aligning itself, so LayoutControl alone
// decides its place. Recreate also uses this set as a mask, to separate the caller's styles from
// the fixed ones.
constexpr DWORD kControlStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CCS_NORESIZE | CCS_NOPARENTALIGN;
constexpr DWORD kTransparentBit = 0x8000;
constexpr UINT_PTR kControlId = 1;
constexpr LONG_PTR kLastStringId = 0xFFFF;

// The window class is registered while any toolbar holds it.
int g_classUsers = 0;

// Counts one user per successful call, and only the first registers the class. A failed
// registration takes its count back, so the next toolbar tries again.
bool RegisterToolBarClass() {
  if (g_classUsers++ > 0) return true;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kToolBarWindowClass;
  if (SUCCEEDED(Toolkit_RegisterWindowClass(&wc))) return true;
  --g_classUsers;
  return false;
}

void UnregisterToolBarClass() {
  if (g_classUsers > 0 && --g_classUsers == 0) Toolkit_UnregisterWindowClass(kToolBarWindowClass);
}

HQZLANG Language() { return g_pQzApp && g_pQzApp->Language() ? g_pQzApp->Language() : QzLang_GetCurrent(); }

struct SavedButton {
  TBBUTTON button;
  std::vector<wchar_t> text;
};

}  // namespace

// -1 marks a slot as unset, so a new toolbar does not use skin drawing until the ids are given.
CQzToolBar::CQzToolBar(DWORD options) : options_(options) {
  for (int32_t& id : skinIds_) id = -1;
}

// The window has to go first, because Windows does not unregister a class that still has windows.
CQzToolBar::~CQzToolBar() {
  Destroy();
  if (registeredClass_) UnregisterToolBarClass();
}

// Only the first eight of the eleven slots decide; the last three may stay at -1.
int CQzToolBar::HasSkinElements() const {
  for (int i = 0; i < kRequiredSkinIds; ++i)
    if (skinIds_[i] == -1) return 0;
  return 1;
}

void CQzToolBar::SetSkinElementId(int slot, int32_t id) {
  if (slot >= 0 && slot < kSkinIds) skinIds_[slot] = id;
}

int32_t CQzToolBar::SkinElementId(int slot) const { return slot >= 0 && slot < kSkinIds ? skinIds_[slot] : -1; }

// The class is taken once per object, so a second Create after Destroy does not count it again.
// The wrapper becomes a tab stop only with kKeyboard and at least one button.
HRESULT CQzToolBar::Create(HWND parent, DWORD styleBits, DWORD extendedStyle, UINT id, const TBBUTTON* buttons,
                           int count, HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList) {
  if (count < 0 || (count > 0 && !buttons)) return E_INVALIDARG;
  if (!registeredClass_) {
    if (!RegisterToolBarClass()) return E_OUTOFMEMORY;
    registeredClass_ = true;
  }
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  if ((options_ & kKeyboard) && count > 0) {
    style |= WS_GROUP | WS_TABSTOP;
    exStyle |= WS_EX_CONTROLPARENT;
  }
  RECT client{};
  if (parent) GetClientRect(parent, &client);
  // This must be set before the window is made, because WM_CREATE arrives during that call and
  // CreateControl reads it. The transparent bit is held back here and added by SetUp.
  pendingStyle_ = styleBits & ~kTransparentBit;
  const HRESULT hr = CQzWnd::Create(exStyle, kToolBarWindowClass, L"", style, 0, 0, client.right, 0, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
  if (FAILED(hr)) return hr;
  if (!control_) {
    Destroy();
    return kNoSystemObject;
  }
  SetUp(styleBits, extendedStyle, buttons, count, imageList, hotImageList, disabledImageList);
  // The wrapper is at least as wide as the parent's client area and as high as the buttons: a 400
  // wide parent with 520 of buttons gives 520.
  const SIZE extent = ButtonsExtent();
  SetWindowPos(Window(), nullptr, 0, 0, std::max<LONG>(client.right, extent.cx), extent.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // WM_SIZE comes only when the size really changes, so the control is also placed directly.
  LayoutControl();
  return S_OK;
}

HRESULT CQzToolBar::CreateControl() {
  // The caller's styles go in at creation: the control measures its buttons by them.
  DWORD style = kControlStyle | pendingStyle_;
  if (options_ & kKeyboard) style |= WS_GROUP | WS_TABSTOP;
  control_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", style, 0, 0, 0, 0, Window(),
                             reinterpret_cast<HMENU>(kControlId), Toolkit_Instance(), nullptr);
  if (!control_) return kNoSystemObject;
  // The control has to know the structure size before any button is added.
  SendMessageW(control_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  return S_OK;
}

// Expects a fresh control without buttons, since it appends. Both Create and Recreate come here,
// so a text field may hold a string id or a pointer.
void CQzToolBar::SetUp(DWORD styleBits, DWORD extendedStyle, const TBBUTTON* buttons, int count,
                       HIMAGELIST imageList, HIMAGELIST hotImageList, HIMAGELIST disabledImageList) {
  SetWindowLongW(control_, GWL_STYLE, GetWindowLongW(control_, GWL_STYLE) | styleBits);
  if (extendedStyle) SendMessageW(control_, TB_SETEXTENDEDSTYLE, 0, extendedStyle);
  SendMessageW(control_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabledImageList));
  SendMessageW(control_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hotImageList));
  SendMessageW(control_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imageList));
  if (count > 0) {
    // Texts go in with the buttons: the control sizes a button by its text when it is added.
    std::vector<TBBUTTON> copies(buttons, buttons + count);
    // Sized in advance so that the strings never move: the button copies point into them and must
    // stay valid through TB_ADDBUTTONSW.
    std::vector<std::wstring> texts(count);
    for (int i = 0; i < count; ++i) {
      const INT_PTR field = buttons[i].iString;
      copies[i].iString = 0;
      if (field == 0 || field == -1) continue;
      // A field of 1200 is looked up as string 1200, while a value above 0xFFFF is taken as the
      // address of a text. Either is cut at kMaxButtonText characters, so 300 become 258.
      const wchar_t* text = field <= kLastStringId ? QzGetString(Language(), static_cast<UINT>(field))
                                                   : reinterpret_cast<const wchar_t*>(field);
      texts[i].assign(text, std::min<size_t>(lstrlenW(text), kMaxButtonText));
      if (!texts[i].empty()) copies[i].iString = reinterpret_cast<INT_PTR>(texts[i].c_str());
    }
    SendMessageW(control_, TB_ADDBUTTONSW, count, reinterpret_cast<LPARAM>(copies.data()));
  }
  // TTS_ALWAYSTIP shows the tips even while the owning window is inactive. The handle is null when
  // the control has no tooltips.
  if (HWND tip = reinterpret_cast<HWND>(SendMessageW(control_, TB_GETTOOLTIPS, 0, 0)))
    SetWindowLongW(tip, GWL_STYLE, GetWindowLongW(tip, GWL_STYLE) | TTS_ALWAYSTIP);
  transparent_ = (styleBits & kTransparentBit) ? TRUE : FALSE;
}

void CQzToolBar::LayoutControl() {
  if (!control_ || !Window()) return;
  RECT client;
  GetClientRect(Window(), &client);
  int top = 0, height = client.bottom;
  // With its own height the control is centred: a client height of 40 and buttons of 22 give a top
  // of 9. Without the option it fills the wrapper.
  if (options_ & kOwnHeight) {
    height = ButtonsExtent().cy;
    top = (client.bottom - height) / 2;
  }
  SetWindowPos(control_, nullptr, 0, top, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Empties the control's three image slots without destroying the lists, so a control about to be
// destroyed no longer refers to lists that another may be using.
void CQzToolBar::DetachImageLists(HWND control) {
  for (UINT message : {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST})
    SendMessageW(control, message, 0, 0);
}

// Builds the new control completely before dropping the old one, so a failure leaves the toolbar
// working as before. Button states travel in the copied TBBUTTON records. Control() returns a
// different handle afterwards, so callers must not keep the old one.
void CQzToolBar::Recreate() {
  if (!control_) return;
  HWND old = control_;
  const DWORD style = GetWindowLongW(old, GWL_STYLE);
  const DWORD exStyle = static_cast<DWORD>(SendMessageW(old, TB_GETEXTENDEDSTYLE, 0, 0));
  auto normal = reinterpret_cast<HIMAGELIST>(SendMessageW(old, TB_GETIMAGELIST, 0, 0));
  auto hot = reinterpret_cast<HIMAGELIST>(SendMessageW(old, TB_GETHOTIMAGELIST, 0, 0));
  auto disabled = reinterpret_cast<HIMAGELIST>(SendMessageW(old, TB_GETDISABLEDIMAGELIST, 0, 0));
  const int count = static_cast<int>(SendMessageW(old, TB_BUTTONCOUNT, 0, 0));
  // Both vectors get their full size here, because the buttons will point into the saved texts
  // until SetUp has added them.
  std::vector<SavedButton> saved(count);
  std::vector<TBBUTTON> buttons(count);
  for (int i = 0; i < count; ++i) {
    SendMessageW(old, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&saved[i].button));
    // Without a buffer the message returns the length, not counting the terminator, or -1 when
    // there is no text; hence the extra element below.
    const LRESULT length = SendMessageW(old, TB_GETBUTTONTEXTW, saved[i].button.idCommand, 0);
    if (length > 0 && !(saved[i].button.fsStyle & BTNS_SEP)) {
      saved[i].text.assign(length + 1, 0);
      SendMessageW(old, TB_GETBUTTONTEXTW, saved[i].button.idCommand, reinterpret_cast<LPARAM>(saved[i].text.data()));
    }
    buttons[i] = saved[i].button;
    buttons[i].iString = saved[i].text.empty() ? 0 : reinterpret_cast<INT_PTR>(saved[i].text.data());
  }
  control_ = nullptr;
  // CreateControl adds the fixed styles itself, so only the caller's are passed on. WS_VISIBLE is
  // left out of the creation styles, and LayoutControl shows the control.
  pendingStyle_ = style & ~kControlStyle & ~static_cast<DWORD>(WS_VISIBLE);
  if (FAILED(CreateControl())) {
    control_ = old;  // keep what works
    return;
  }
  SetUp(style & ~kControlStyle, exStyle, buttons.data(), count, normal, hot, disabled);
  // The new control holds the same image lists by now, so they are taken from the old one before
  // it is destroyed.
  DetachImageLists(old);
  DestroyWindow(old);
  LayoutControl();
}

// Separators count as buttons here, and indexes run over them too.
int CQzToolBar::ButtonCount() const {
  return control_ ? static_cast<int>(SendMessageW(control_, TB_BUTTONCOUNT, 0, 0)) : 0;
}

// Returns -1 without a control or for an index out of range.
int CQzToolBar::CommandAt(int index) const {
  TBBUTTON button{};
  if (!control_ || !SendMessageW(control_, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button))) return -1;
  return button.idCommand;
}

int CQzToolBar::IndexOf(int command) const {
  return control_ ? static_cast<int>(SendMessageW(control_, TB_COMMANDTOINDEX, command, 0)) : -1;
}

// A result of 0 can also mean a button with no state bits; use HasCommand to tell the two apart.
BYTE CQzToolBar::GetState(int command) const {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STATE;
  if (!control_ || SendMessageW(control_, TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) < 0) return 0;
  return info.fsState;
}

// Replaces the whole state byte. To change one bit, read the state first, as EnableButton does.
BOOL CQzToolBar::SetState(int command, BYTE state) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STATE;
  info.fsState = state;
  return control_ && SendMessageW(control_, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) != 0;
}

// Other bits survive: a checked and enabled button (5) becomes 1 when disabled. For an unknown
// command the read gives 0 and the write then returns FALSE.
BOOL CQzToolBar::EnableButton(int command, BOOL on) {
  const BYTE state = GetState(command);
  return SetState(command, on ? (state | TBSTATE_ENABLED) : (state & ~TBSTATE_ENABLED));
}

void CQzToolBar::EnableAll(BOOL on) {
  for (int i = 0, n = ButtonCount(); i < n; ++i) EnableButton(CommandAt(i), on);
}

// The rectangle is in the control's client coordinates. It is cleared first, so a lookup that
// fails leaves it empty and is reported as an error.
HRESULT CQzToolBar::GetButtonRect(int command, RECT* rect) const {
  if (!rect) return E_INVALIDARG;
  *rect = RECT{};
  if (control_) SendMessageW(control_, TB_GETRECT, command, reinterpret_cast<LPARAM>(rect));
  return IsRectEmpty(rect) ? E_INVALIDARG : S_OK;
}

// Widths are added as if all buttons stood in one row: 23, 8 and 23 give 54, even when the control
// has wrapped them.
SIZE CQzToolBar::ButtonsExtent() const {
  SIZE extent{0, 0};
  if (!control_) return extent;
  // Item rectangles can be short before the control has laid itself out; the button size is not.
  extent.cy = HIWORD(SendMessageW(control_, TB_GETBUTTONSIZE, 0, 0));
  for (int i = 0, n = ButtonCount(); i < n; ++i) {
    RECT r{};
    SendMessageW(control_, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    extent.cx += r.right - r.left;
    extent.cy = std::max<LONG>(extent.cy, r.bottom - r.top);
  }
  return extent;
}

HRESULT CQzToolBar::RemoveCommands(const int* commands, int count, BOOL tidy) {
  if (!commands || count < 0) return E_INVALIDARG;
  if (!control_) return E_UNEXPECTED;
  for (int i = 0; i < count; ++i) {
    // The index is looked up anew for each command because every deletion shifts the buttons after
    // it. Commands not on the toolbar are skipped and do not change the result.
    const int index = IndexOf(commands[i]);
    if (index >= 0) SendMessageW(control_, TB_DELETEBUTTON, index, 0);
  }
  if (tidy) TidySeparators();
  return S_OK;
}

void CQzToolBar::TidySeparators() {
  if (!control_) return;
  auto isSeparator = [&](int index) {
    TBBUTTON b{};
    SendMessageW(control_, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
    return (b.fsStyle & BTNS_SEP) != 0;
  };
  // After a deletion the next button moves into position i, so i advances only when a button
  // stays. For A, separator, separator, the first separator passes because it is not yet last and
  // the second is deleted; the loop then ends with the first at the end, which the last step
  // removes.
  for (int i = 0; i < ButtonCount();) {
    if (isSeparator(i) && (i == 0 || isSeparator(i - 1) || i == ButtonCount() - 1))
      SendMessageW(control_, TB_DELETEBUTTON, i, 0);
    else
      ++i;
  }
  // Removing the last one can leave another at the end.
  while (ButtonCount() > 0 && isSeparator(ButtonCount() - 1)) SendMessageW(control_, TB_DELETEBUTTON, ButtonCount() - 1, 0);
}

// size counts characters including the terminator, so 80 leaves room for 79. "Cut\nRemove the
// selection" gives "Remove the selection", and a string without a line break is used whole. FALSE
// means there is no text to show.
BOOL CQzToolBar::GetToolTipText(wchar_t* buffer, int size, int commandId) {
  if (!buffer || size <= 0 || commandId <= 0) return FALSE;
  buffer[0] = 0;
  const wchar_t* text = QzGetString(Language(), static_cast<UINT>(commandId));
  const wchar_t* start = text;
  const wchar_t* end = text + lstrlenW(text);
  if (const wchar_t* lf = wcschr(text, L'\n')) {
    start = lf + 1;
    if (const wchar_t* next = wcschr(start, L'\n')) end = next;
  }
  const int count = std::min<int>(static_cast<int>(end - start), size - 1);
  CopyMemory(buffer, start, count * sizeof(wchar_t));
  buffer[count] = 0;
  return count > 0;
}

LRESULT CQzToolBar::OnDropDown(const RECT&, int) { return 1; }

// handled decides the outcome: when it stays false, WindowProc ignores the returned value and
// passes the message to the base class.
LRESULT CQzToolBar::OnNotify(HWND, NMHDR* header, bool* handled) {
  *handled = false;
  switch (header->code) {
    case TBN_DROPDOWN: {
      auto* dropDown = reinterpret_cast<NMTOOLBARW*>(header);
      RECT r{};
      SendMessageW(control_, TB_GETRECT, dropDown->iItem, reinterpret_cast<LPARAM>(&r));
      // A null target window means screen coordinates; the two points are the rectangle's corners.
      MapWindowPoints(control_, nullptr, reinterpret_cast<POINT*>(&r), 2);
      // Set only while OnDropDown runs, so that painting during an open menu can tell which button
      // it belongs to.
      openDropDown_ = dropDown->iItem;
      const LRESULT answer = OnDropDown(r, dropDown->iItem);
      openDropDown_ = -1;
      if (answer == 1) return 0;
      *handled = true;
      return answer;
    }
    case TTN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
      // The text goes into the structure's own 80 character buffer, so no separate buffer has to
      // outlive the call.
      if (GetToolTipText(info->szText, kTooltipCapacity, static_cast<int>(header->idFrom))) {
        info->lpszText = info->szText;
        *handled = true;
      }
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
      // Without this answer the control sends no notifications for single buttons, and the drawing
      // below would not be reached.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *handled = true;
        return CDRF_NOTIFYITEMDRAW;
      }
      if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return 0;
      IQzSkinElementPainter* painter = QzSkinElementPainter_Get();
      // Skin drawing needs both the required ids and a painter. Otherwise ToolbarSkin_DrawDisabled
      // may draw the button, and when it declines the control draws it as usual.
      if (HasSkinElements() && painter) {
        ToolbarSkin_DrawButton(control_, *draw, skinIds_, openDropDown_, painter);
        *handled = true;
        return CDRF_SKIPDEFAULT;
      }
      if (ToolbarSkin_DrawDisabled(control_, *draw)) {
        *handled = true;
        return CDRF_SKIPDEFAULT;
      }
      return 0;
    }
    default:
      return customizable_ ? OnCustomizeNotify(header, handled) : 0;
  }
}

LRESULT CQzToolBar::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Answering -1 makes the creation of the wrapper fail, so no wrapper is left without its
      // control.
      return FAILED(CreateControl()) ? -1 : 0;
    case WM_DESTROY:
      if (control_) {
        // The image lists are detached while the control still exists. Clearing control_
        // afterwards turns later calls into the no-control cases.
        DetachImageLists(control_);
        DestroyWindow(control_);
        control_ = nullptr;
      }
      transparent_ = FALSE;
      break;
    case WM_SIZE:
      LayoutControl();
      return 0;
    case WM_SETFOCUS:
      if ((options_ & kKeyboard) && control_) {
        SetFocus(control_);
        return 0;
      }
      break;
    case WM_ENABLE:
      // Disabling the wrapper blocks input to its child but does not make the child look disabled,
      // so the state is passed on.
      if (control_) EnableWindow(control_, static_cast<BOOL>(wParam));
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      HWND parent = GetParent(window);
      // The parent is asked for its dialog brush so that the wrapper blends in with it; without a
      // parent or a brush the button face colour is used.
      HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORDLG, wParam,
                                                                    reinterpret_cast<LPARAM>(window)))
                            : nullptr;
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      // Not done while customising, because the system's dialog works on this very control.
      if (control_ && !customizing_) Recreate();
      return 0;
    case WM_NOTIFY: {
      bool handled = false;
      const LRESULT answer = OnNotify(window, reinterpret_cast<NMHDR*>(lParam), &handled);
      if (handled) return answer;
      break;
    }
    case WM_HELP: {
      auto* help = reinterpret_cast<HELPINFO*>(lParam);
      HWND parent = GetParent(window);
      if (!help || !parent || !control_) break;
      POINT p = help->MousePos;
      ScreenToClient(control_, &p);
      const int index = static_cast<int>(SendMessageW(control_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
      // The hit test is negative for a separator or a point outside the buttons, and such help
      // requests go to the base class.
      if (index < 0 || index >= ButtonCount()) break;
      // The parent gets a copy that names the command like a menu item. If it answers 0, the
      // unchanged original goes on to the base class.
      HELPINFO copy = *help;
      copy.iContextType = HELPINFO_MENUITEM;
      copy.iCtrlId = CommandAt(index);
      copy.hItemHandle = nullptr;
      if (const LRESULT answer = SendMessageW(parent, WM_HELP, 0, reinterpret_cast<LPARAM>(&copy))) return answer;
      break;
    }
    case WM_COMMAND: {
      // The sender handle is replaced by the wrapper's, so the receiver sees the wrapper and not
      // the inner control, which Recreate may replace.
      HWND target = commandTarget_ ? commandTarget_ : GetParent(window);
      return target ? SendMessageW(target, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(window)) : 0;
    }
    default:
      break;
  }
  return CQzWnd::WindowProc(window, message, wParam, lParam);
}
