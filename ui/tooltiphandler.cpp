/*
 * Runs a tooltip control for an owner window. Tools carry a fixed text or are callbacks, whose
 * text the control requests by notifications that the owner must pass to OnNotify. OnNotify then
 * calls the virtual GetText, GetTitle, GetIcon and GetPosition, which derived classes override.
 * Create must succeed before tools can be added; DestroyToolTip, which the destructor also runs,
 * removes the tools and then the window.
 */
#include "ui/tooltiphandler.h"

#include "framework/application.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "ui/wnd.h"

namespace {

constexpr HRESULT kNoItem = QZ_E_NOTFOUND;
constexpr INT_PTR kTextCallback = -1;  // the text is asked for when needed

// Never returns a success code: with no error set, HRESULT_FROM_WIN32(0) would be S_OK, so E_FAIL
// is returned instead.
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The control identifies a tool by window and id together. MoveTool and DeleteTool pass owner_, so
// they do not match tools from AddToolForItem, which are keyed by the item's window.
TTTOOLINFOW ToolOf(HWND owner, UINT_PTR id) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = owner;
  tool.uId = id;
  return tool;
}

HQZLANG TooltipHandlerLanguage() { return g_pQzApp && g_pQzApp->Language() ? g_pQzApp->Language() : QzLang_GetCurrent(); }

}  // namespace

CQzToolTipHandler::~CQzToolTipHandler() { DestroyToolTip(); }

void CQzToolTipHandler::GetText(UINT_PTR, CQzString* text, int*) { *text = L"Not Implemented"; }
void CQzToolTipHandler::GetTitle(UINT_PTR, CQzString* title) { *title = L"Title Not Implemented"; }
BOOL CQzToolTipHandler::GetPosition(UINT_PTR, POINT*) { return FALSE; }
HICON CQzToolTipHandler::GetIcon(UINT_PTR) { return nullptr; }

HRESULT CQzToolTipHandler::Create(HWND owner, DWORD style) {
  if (!owner) return E_INVALIDARG;
  owner_ = owner;
  // Kept without the added WS_POPUP, whose high bit would make the title test in OnNotify true
  // every time.
  style_ = style;
  tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style | WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, Toolkit_Instance(), nullptr);
  return tooltip_ ? S_OK : LastError();
}

HRESULT CQzToolTipHandler::AddToolRect(int left, int top, int right, int bottom, UINT_PTR toolId,
                                       const wchar_t* text) {
  if (right <= left || bottom <= top) return E_INVALIDARG;
  if (!tooltip_) return E_UNEXPECTED;
  RECT client;
  GetClientRect(owner_, &client);
  // The tool must be smaller than the client area in both directions: in a client area of 200 x
  // 100, a tool of 200 x 20 is refused because 200 >= 200.
  if (right - left >= client.right - client.left || bottom - top >= client.bottom - client.top) return E_FAIL;
  TTTOOLINFOW tool = ToolOf(owner_, toolId);
  tool.uFlags = kSubclassTransparent;
  tool.rect = RECT{left, top, right, bottom};
  tool.lpszText = const_cast<wchar_t*>(text ? text : L"");
  return SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) ? S_OK : LastError();
}

HRESULT CQzToolTipHandler::AddToolRect(int left, int top, int right, int bottom, UINT_PTR toolId, UINT stringId) {
  return AddToolRect(left, top, right, bottom, toolId, QzGetString(TooltipHandlerLanguage(), stringId));
}

HRESULT CQzToolTipHandler::AddToolCallback(UINT_PTR toolId, const RECT& rect) {
  if (!tooltip_) return E_UNEXPECTED;
  TTTOOLINFOW tool = ToolOf(owner_, toolId);
  tool.uFlags = kSubclassTransparent;
  tool.rect = rect;
  // Makes the control send TTN_GETDISPINFOW to owner_ when it needs the text.
  tool.lpszText = reinterpret_cast<wchar_t*>(kTextCallback);
  return SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) ? S_OK : LastError();
}

HRESULT CQzToolTipHandler::AddToolForItem(HWND dialog, int itemId, UINT stringId) {
  HWND item = dialog ? GetDlgItem(dialog, itemId) : nullptr;
  if (!item) return kNoItem;
  if (!tooltip_) return E_UNEXPECTED;
  RECT r;
  GetClientRect(item, &r);
  // Leaves a one pixel border out of the tool. An item 2 pixels wide shrinks from 0..2 to 1..1,
  // which is empty, so no tool is added and S_FALSE is returned.
  InflateRect(&r, -1, -1);
  if (IsRectEmpty(&r)) return S_FALSE;
  TTTOOLINFOW tool = ToolOf(item, static_cast<UINT_PTR>(itemId));
  tool.uFlags = kSubclassTransparent;
  tool.rect = r;
  tool.lpszText = const_cast<wchar_t*>(QzGetString(TooltipHandlerLanguage(), stringId));
  return SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) ? S_OK : LastError();
}

void CQzToolTipHandler::MoveTool(UINT_PTR toolId, const RECT& rect) {
  if (!tooltip_) return;
  TTTOOLINFOW tool = ToolOf(owner_, toolId);
  tool.rect = rect;
  SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CQzToolTipHandler::DeleteTool(UINT_PTR toolId) {
  if (!tooltip_) return;
  TTTOOLINFOW tool = ToolOf(owner_, toolId);
  SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int CQzToolTipHandler::ToolCount() const {
  return tooltip_ ? static_cast<int>(SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0)) : 0;
}

std::vector<UINT_PTR> CQzToolTipHandler::ToolIds() const {
  std::vector<UINT_PTR> ids;
  for (int i = 0, n = ToolCount(); i < n; ++i) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    if (SendMessageW(tooltip_, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&tool))) ids.push_back(tool.uId);
  }
  return ids;
}

void CQzToolTipHandler::SetDelays(WORD initial, WORD autoPop, WORD reshow) {
  if (!tooltip_) return;
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, initial);
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, autoPop);
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_RESHOW, reshow);
}

void CQzToolTipHandler::Update() {
  if (tooltip_) SendMessageW(tooltip_, TTM_UPDATE, 0, 0);
}

void CQzToolTipHandler::RemoveAllTools() {
  // The count taken at the start bounds the loop, so a tool that cannot be deleted does not keep
  // it running.
  for (int guard = ToolCount(); tooltip_ && guard > 0; --guard) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    if (!SendMessageW(tooltip_, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) break;
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void CQzToolTipHandler::DestroyToolTip() {
  if (!tooltip_) return;
  RemoveAllTools();
  // The system destroys an owned window with its owner, so the handle may already be dead.
  if (IsWindow(tooltip_)) DestroyWindow(tooltip_);
  tooltip_ = nullptr;
}

BOOL CQzToolTipHandler::OnNotify(UINT, WPARAM, NMHDR* notification, LRESULT* result) {
  if (!notification || !tooltip_ || notification->hwndFrom != tooltip_) return FALSE;
  if (result) *result = 0;
  switch (notification->code) {
    case TTN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(notification);
      int maxWidth = -1;
      // The control reads the text after this call returns, so it is held in the member text_; a
      // local string would be gone by then.
      GetText(notification->idFrom, &text_, &maxWidth);
      if (maxWidth != -1) SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, maxWidth);
      info->lpszText = const_cast<wchar_t*>(text_.GetString());
      // kTitleStyles - 1 is 0x7F, so the test looks for a bit from 0x80 up: style 0x40 sets no
      // title, 0x100 does.
      if (style_ & ~(kTitleStyles - 1)) {
        GetTitle(notification->idFrom, &title_);
        HICON icon = GetIcon(notification->idFrom);
        SendMessageW(tooltip_, TTM_SETTITLEW, reinterpret_cast<WPARAM>(icon), reinterpret_cast<LPARAM>(title_.GetString()));
      }
      return TRUE;
    }
    case TTN_SHOW: {
      POINT at{};
      if (!GetPosition(notification->idFrom, &at)) return TRUE;
      RECT r{at.x, at.y, at.x, at.y};
      // Turns the wanted text position into the window rectangle around it, so the text rather
      // than the frame starts at the point.
      SendMessageW(tooltip_, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
      SetWindowPos(tooltip_, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
      // A result of 1 tells the control that its position is set; the 0 left when GetPosition
      // declines lets it use its default place.
      if (result) *result = 1;
      return TRUE;
    }
    default:
      return FALSE;
  }
}
