/*
 * Implements a pane window that holds one toolbar, fills it from the stored layout and writes the
 * user's changes back. OnCreate turns layout entries into buttons and has the toolbar wrapper
 * created; from then on the toolbar's notices reach OnNotify through WM_NOTIFY. Whenever buttons
 * change, their texts are set first and the pane is measured and resized after that. Button
 * commands, help requests and press-and-hold states are passed to the host's frame window, while
 * drop-downs, refresh bits and key lists go through optional host callbacks.
 */
#include "ui/toolbars/maintoolbar.h"

#include <cwchar>
#include <iterator>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/commandbuttons.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "ui/toolbars/toolbarwrapper.h"

namespace {

constexpr int kToolbarX = 3, kToolbarY = 1;
constexpr int kPaneBaseWidth = 5, kPaneHeight = 21;
// Equals the length of the szText buffer in NMTTDISPINFOW, which the tooltip text is built in.
constexpr int kTooltipCapacity = 80;
constexpr UINT kMakeMovieCommand = CMD_FILE_MAKE_MOVIE, kTutorialCommand = CMD_HELP_TUTORIAL;
constexpr UINT kMakeMovieText = 519, kTutorialText = 520;
constexpr int kUndoCommand = CMD_EDIT_UNDO, kRedoCommand = CMD_EDIT_REDO, kAutoRippleCommand = CMD_OPTIONS_DO_AUTO_RIPPLE;
// Commands that act for as long as the button is held; OnNotify reports their press and release to
// the frame.
constexpr int kHoldCommands[] = {CMD_CURSOR_TO_LEFT_BY_FRAME, CMD_CURSOR_TO_RIGHT_BY_FRAME, CMD_TRANSPORT_REWIND, CMD_TRANSPORT_FAST_FORWARD};

// Set once the pane with kMainToolbarId has its toolbar, and cleared in WM_DESTROY or the
// destructor, so MainToolbar_Get returns null outside that time.
CQzMainToolbarPane* g_mainToolbar = nullptr;

bool IsHoldCommand(int command) {
  for (int c : kHoldCommands)
    if (c == command) return true;
  return false;
}

}  // namespace

CQzMainToolbarPane* MainToolbar_Get() { return g_mainToolbar; }

CQzMainToolbarPane::CQzMainToolbarPane(int toolbarId, const QZMAINTOOLBARHOST& host)
    : toolbarId_(toolbarId), host_(host) {}

CQzMainToolbarPane::~CQzMainToolbarPane() {
  // The window has to go before the class, because Windows does not unregister a class that still
  // has windows. IsWindow covers a pane whose window was already destroyed along with its parent.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (g_mainToolbar == this) g_mainToolbar = nullptr;
  if (registeredClass_) Toolkit_UnregisterWindowClass(kMainToolbarPaneClass);
}

HRESULT CQzMainToolbarPane::Create(HWND parent, const RECT& rect, DWORD style) {
  WNDCLASSW existing{};
  // Panes share one window class. Only the pane that registered it remembers so and unregisters it
  // in its destructor.
  if (!GetClassInfoW(Toolkit_Instance(), kMainToolbarPaneClass, &existing)) {
    WNDCLASSW wc{};
    wc.lpszClassName = kMainToolbarPaneClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    const HRESULT hr = Toolkit_RegisterWindowClass(&wc);
    if (FAILED(hr)) return hr;
    registeredClass_ = true;
  }
  return CQzWnd::Create(0, kMainToolbarPaneClass, L"", style | WS_CLIPCHILDREN, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent, nullptr);
}

HWND CQzMainToolbarPane::Toolbar() const { return ToolbarWrapper_GetToolbar(wrapper_); }

// Runs inside WM_CREATE. Layout entries whose command has no button, for instance one blanked at
// start-up, are left out, so the toolbar can have fewer buttons than the layout has entries.
LRESULT CQzMainToolbarPane::OnCreate() {
  QZTOOLBARLAYOUTENTRY entries[kMaxLayoutEntries];
  const int count = Toolbar_LoadLayout(host_.settings, toolbarId_, entries, kMaxLayoutEntries);
  std::vector<TBBUTTON> buttons;
  for (int i = 0; i < count; ++i) {
    if (entries[i].command == 0) {
      TBBUTTON separator{};
      separator.fsStyle = BTNS_SEP;
      buttons.push_back(separator);
    } else if (const TBBUTTON* b = Command_FindButton(entries[i].command)) {
      // The record is copied at once because script commands share a single one, which the next
      // lookup may overwrite.
      buttons.push_back(*b);
    }
  }
  wrapper_ = ToolbarWrapper_Create(window_, static_cast<UINT>(toolbarId_), buttons.data(),
                                   static_cast<int>(buttons.size()), &tooltip_);
  // Returning -1 from WM_CREATE makes the window creation fail.
  if (!wrapper_) return -1;
  SetTexts();
  if (toolbarId_ == kMainToolbarId) g_mainToolbar = this;
  return 0;
}

// The records from the button tables carry no text, so this has to run again after buttons were
// inserted or replaced, and before FitPane, since a text can change a button's width.
void CQzMainToolbarPane::SetTexts() {
  HWND toolbar = Toolbar();
  if (!toolbar) return;
  ToolbarButton_SetTextId(toolbar, kMakeMovieCommand, kMakeMovieText);
  ToolbarButton_SetTextId(toolbar, kTutorialCommand, kTutorialText);
}

void CQzMainToolbarPane::SetButtonsFromLayout(const QZTOOLBARLAYOUTENTRY* entries, int count) {
  if (HWND toolbar = Toolbar()) Toolbar_SetButtons(toolbar, entries, count);
  SetTexts();
}

// Adds up the button widths as if they stood in one row; the height is fixed. Three buttons of 23
// pixels give 5 + 69 = 74 by 21. Without a toolbar the result is 5 by 21.
SIZE CQzMainToolbarPane::CalcSize() const {
  SIZE size{kPaneBaseWidth, kPaneHeight};
  HWND toolbar = Toolbar();
  if (!toolbar) return size;
  const int n = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      size.cx += r.right - r.left;
  }
  return size;
}

// Sizes the window so that its client area holds the toolbar plus its offset: 74 by 21 becomes 77
// by 22, and AdjustWindowRectEx then adds the borders that the current style calls for.
void CQzMainToolbarPane::FitPane() {
  if (!window_) return;
  const SIZE size = CalcSize();
  RECT frame{0, 0, size.cx + kToolbarX, size.cy + kToolbarY};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  RECT client{};
  GetClientRect(window_, &client);
  // A docked pane keeps the height its dock gives it; only its width follows the buttons.
  const bool floating = !(GetWindowLongPtrW(window_, GWL_STYLE) & WS_CHILD);
  // The docked height works out to the present client height plus the borders. With a client
  // height of 26 and 4 pixels of border, the frame is 26 high and the sum is 26 + 26 - 21 - 1 =
  // 30, the height the window already has.
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left,
               floating ? frame.bottom - frame.top : client.bottom + (frame.bottom - frame.top) - size.cy - kToolbarY,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CQzMainToolbarPane::SetRefresh() {
  if (host_.setRefreshBits) host_.setRefreshBits(kRefreshToolbarChanged);
}

void CQzMainToolbarPane::SaveLayoutOf(HWND toolbar) {
  QZTOOLBARLAYOUTENTRY entries[kMaxLayoutEntries] = {};
  const int count = Toolbar_ReadButtons(toolbar, entries, kMaxLayoutEntries);
  // The count is capped at the array size before saving, so Toolbar_SaveLayout is never told of
  // more entries than the array holds.
  Toolbar_SaveLayout(host_.settings, toolbarId_, entries, count < kMaxLayoutEntries ? count : kMaxLayoutEntries);
}

void CQzMainToolbarPane::SaveFromButtons() {
  if (HWND toolbar = Toolbar()) {
    SaveLayoutOf(toolbar);
    FitPane();
  }
}

void CQzMainToolbarPane::Customize() {
  // The customise dialog is modal, so this call returns after it closes. Its notices, including
  // the saving in TBN_ENDADJUST, have gone through OnNotify by then.
  if (HWND toolbar = Toolbar()) SendMessageW(toolbar, TB_CUSTOMIZE, 0, 0);
  SetRefresh();
  Invalidate();
}

void CQzMainToolbarPane::Invalidate() {
  if (window_) InvalidateRect(window_, nullptr, TRUE);
  if (HWND toolbar = Toolbar()) InvalidateRect(toolbar, nullptr, TRUE);
}

// Shows the stored layout again without saving, so buttons that differ from it are replaced.
void CQzMainToolbarPane::Reload() {
  QZTOOLBARLAYOUTENTRY entries[kMaxLayoutEntries];
  const int count = Toolbar_LoadLayout(host_.settings, toolbarId_, entries, kMaxLayoutEntries);
  SetButtonsFromLayout(entries, count);
  FitPane();
  SetRefresh();
}

// Called for a change between docked and floating. Only a floating toolbar may wrap its buttons
// into several rows.
void CQzMainToolbarPane::OnAttach(BOOL floating) {
  if (!wrapper_) return;
  HWND toolbar = Toolbar();
  if (toolbar) {
    const LONG_PTR style = GetWindowLongPtrW(toolbar, GWL_STYLE);
    SetWindowLongPtrW(toolbar, GWL_STYLE, floating ? style | TBSTYLE_WRAPABLE : style & ~static_cast<LONG_PTR>(TBSTYLE_WRAPABLE));
  }
  // Both handles are passed by address, so the call can replace them; read the members afterwards
  // instead of reusing earlier copies. FitPane comes last to measure the result.
  ToolbarWrapper_SetParent(&wrapper_, &tooltip_, window_);
  FitPane();
}

// What iItem means depends on the notice: TBN_GETBUTTONINFOW passes a table index, while the
// drop-down and drag notices pass a command.
LRESULT CQzMainToolbarPane::OnNotify(NMHDR* header) {
  auto* toolbarNotify = reinterpret_cast<NMTOOLBARW*>(header);
  switch (header->code) {
    case TTN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
      const wchar_t* text = Command_GetTooltipText(static_cast<int>(header->idFrom));
      if (!text) return 0;
      wcsncpy(info->szText, text, kTooltipCapacity - 1);
      // wcsncpy adds no terminator when the text fills the 79 characters, and Text_AppendShortcut
      // needs a terminated string to append to.
      info->szText[kTooltipCapacity - 1] = L'\0';
      // The callback takes precedence over the fixed lists and is asked for each tooltip, so a
      // changed key assignment shows up the next time.
      const tQZLIST* const* keyLists = host_.currentKeyLists ? host_.currentKeyLists() : host_.keyLists;
      if (keyLists)
        Text_AppendShortcut(info->szText, kTooltipCapacity, static_cast<UINT>(header->idFrom), keyLists,
                            host_.keyListCount);
      info->lpszText = info->szText;
      return 0;
    }
    case TBN_GETBUTTONINFOW: {
      const TBBUTTON* button =
          toolbarNotify->iItem < kMainTableEntries ? CommandButtons_MainTableEntry(toolbarNotify->iItem) : nullptr;
      // The customise dialog asks for index 0, 1, 2 and so on until it gets FALSE, so this answer
      // ends its list.
      if (!button) return FALSE;
      toolbarNotify->tbButton = *button;
      const wchar_t* text = Command_GetTooltipText(button->idCommand);
      if (toolbarNotify->pszText && toolbarNotify->cchText > 0) {
        wcsncpy(toolbarNotify->pszText, text ? text : L"", static_cast<size_t>(toolbarNotify->cchText) - 1);
        toolbarNotify->pszText[toolbarNotify->cchText - 1] = L'\0';
      }
      return TRUE;
    }
    case TBN_DROPDOWN: {
      const int command = toolbarNotify->iItem;
      if ((command == kUndoCommand || command == kRedoCommand || command == kAutoRippleCommand) && host_.openDropDown) {
        RECT r = toolbarNotify->rcButton;
        // rcButton is relative to the toolbar; the callback receives screen coordinates. The RECT
        // is converted as two points.
        MapWindowPoints(Toolbar(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        host_.openDropDown(command, r);
      }
      return TBDDRET_DEFAULT;
    }
    case TBN_CUSTHELP:
      if (host_.contextHelp) host_.contextHelp(kToolbarHelpTopic);
      return TRUE;
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
      // TRUE permits the insertion or removal; with FALSE the toolbar would refuse to be
      // customised.
      return TRUE;
    case TBN_BEGINADJUST:
      if (HWND toolbar = Toolbar()) SaveLayoutOf(toolbar);
      // While this is set, TBN_TOOLBARCHANGE does not save. The dialog's changes are saved
      // together in TBN_ENDADJUST, and a change outside the dialog is saved at once.
      customizing_ = true;
      SetRefresh();
      return 0;
    case TBN_TOOLBARCHANGE:
      SetTexts();
      FitPane();
      SetRefresh();
      if (!customizing_)
        if (HWND toolbar = Toolbar()) SaveLayoutOf(toolbar);
      return 0;
    case TBN_ENDADJUST:
      SaveFromButtons();
      customizing_ = false;
      return 0;
    case TBN_RESET: {
      // Drops the stored layout and shows the default one. If the dialog is open, TBN_ENDADJUST
      // later stores whatever buttons are there when it closes.
      QzDeleteMetric(host_.settings, toolbarId_ + kToolbarLayoutMetricBase);
      QZTOOLBARLAYOUTENTRY entries[kMaxLayoutEntries];
      const int count = Toolbar_GetDefaultLayout(toolbarId_, entries, kMaxLayoutEntries);
      SetButtonsFromLayout(entries, count);
      FitPane();
      SetRefresh();
      return 0;
    }
    case TBN_BEGINDRAG:
      // The toolbar sends this when the mouse goes down on a button, before any WM_COMMAND for a
      // click. The frame tells the hold messages from clicks by the code in the high word.
      if (IsHoldCommand(toolbarNotify->iItem)) {
        heldCommand_ = toolbarNotify->iItem;
        if (host_.frame)
          SendMessageW(host_.frame, WM_COMMAND, MAKEWPARAM(heldCommand_, kToolbarHoldPressed), 0);
      }
      return 0;
    case TBN_ENDDRAG:
      if (heldCommand_) {
        const int command = heldCommand_;
        // Cleared before the message goes out, so a repaint caused by the frame's handler no
        // longer reports the command as held.
        heldCommand_ = 0;
        if (host_.frame) SendMessageW(host_.frame, WM_COMMAND, MAKEWPARAM(command, kToolbarHoldReleased), 0);
      }
      return 0;
    case NM_CUSTOMDRAW:
      // The toolbar repaints when the mouse leaves or re-enters the held button, so the pressed
      // state is reported from here. The same state may be sent several times in a row, and the
      // frame has to cope with that.
      if (heldCommand_ && host_.frame) {
        const BOOL pressed = static_cast<BOOL>(SendMessageW(Toolbar(), TB_ISBUTTONPRESSED, heldCommand_, 0));
        SendMessageW(host_.frame, WM_COMMAND,
                     MAKEWPARAM(heldCommand_, pressed ? kToolbarHoldPressed : kToolbarHoldReleased), 0);
      }
      return CDRF_DODEFAULT;
    default:
      return 0;
  }
}

LRESULT CQzMainToolbarPane::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      if (g_mainToolbar == this) g_mainToolbar = nullptr;
      // The child windows are destroyed together with the pane, so the handles are dropped here
      // and messages that still arrive find none.
      wrapper_ = nullptr;
      tooltip_ = nullptr;
      return CQzWnd::WindowProc(window, message, wParam, lParam);
    case WM_SIZE:
      if (wrapper_)
        SetWindowPos(wrapper_, nullptr, kToolbarX, kToolbarY, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_GETMINMAXINFO: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      // This message can arrive before WM_CREATE, when there is no wrapper to measure. For a
      // floating pane the minimum and maximum are equal, so the user cannot resize it; the
      // calculation must match the one in FitPane.
      if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) && wrapper_) {
        const SIZE size = CalcSize();
        RECT frame{0, 0, size.cx + kToolbarX, size.cy + kToolbarY};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = info->ptMaxTrackSize = POINT{frame.right - frame.left, frame.bottom - frame.top};
      }
      return result;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!header) return 0;
      // The wrapper passes the toolbar's notices on under the toolbar's id.
      if (static_cast<int>(header->idFrom) == toolbarId_ || header->code == TTN_GETDISPINFOW) return OnNotify(header);
      return 0;
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<HELPINFO*>(lParam);
      HWND toolbar = Toolbar();
      if (info && toolbar && host_.frame) {
        POINT at = info->MousePos;
        ScreenToClient(toolbar, &at);
        // A negative result means a separator or a place outside the buttons; such help requests
        // are not passed on.
        if (SendMessageW(toolbar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)) >= 0)
          SendMessageW(host_.frame, WM_HELP, wParam, lParam);
      }
      return 1;
    }
    case WM_COMMAND:
      // Button clicks go on to the frame, while a message carrying the toolbar's own id is
      // dropped.
      if (LOWORD(wParam) != toolbarId_ && host_.frame) return SendMessageW(host_.frame, message, wParam, lParam);
      return 0;
    default:
      // Mouse messages over the pane are also shown to the tooltip control, which needs them to
      // time its display, and then get their normal handling.
      if (message >= WM_MOUSEFIRST && message <= WM_MOUSEHWHEEL && tooltip_) {
        MSG relay{window, message, wParam, lParam, GetMessageTime(), {}};
        SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
      }
      return CQzWnd::WindowProc(window, message, wParam, lParam);
  }
}
