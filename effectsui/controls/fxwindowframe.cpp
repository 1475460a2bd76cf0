/*
 * Holds four helpers that share no state: sizing, a centred note, class registration and help.
 * FxWindowFrame_OnSizing returns false for a message it leaves to the caller; the others return
 * nothing.
 */
#include "effectsui/controls/fxwindowframe.h"

#include "model/services/toolwindows.h"

bool FxWindowFrame_OnSizing(HWND frame, HWND client, UINT message, LPARAM lParam, SIZE least) {
  switch (message) {
    case WM_SIZE:
      if (client) {
        RECT r{};
        GetClientRect(frame, &r);
        MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
      }
      return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Only the least size is written; the other limits stay as the system filled them in.
      info->ptMinTrackSize.x = least.cx;
      info->ptMinTrackSize.y = least.cy;
      return true;
    }
    default:
      return false;
  }
}

void FxWindowFrame_DrawNote(HDC dc, RECT area, const wchar_t* text) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

void FxWindowFrame_RegisterClasses(const FxWindowClass* classes, int count) {
  for (int i = 0; i < count; ++i) {
    const FxWindowClass& c = classes[i];
    WNDCLASSW wc{};
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.style = c.style;
    wc.lpfnWndProc = c.procedure;
    wc.lpszClassName = c.name;
    wc.hCursor = LoadCursorW(nullptr, c.cursor);
    // System colour brushes belong to the system, so they are never deleted here.
    wc.hbrBackground = c.background == kFxNoBackground ? nullptr : GetSysColorBrush(c.background);
    // The result is not looked at: a name that is already registered in the module keeps its
    // earlier class.
    RegisterClassW(&wc);
  }
}

void FxWindowFrame_ShowHelp(HWND from, const HELPINFO* asked, DWORD topic) {
  HWND frame = ToolWindows_GetMainFrame();
  if (!frame) return;
  // The record asked with may be of another size: only the window it names is taken from it.
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.hItemHandle = asked && asked->hItemHandle ? asked->hItemHandle : from;
  info.iCtrlId = info.hItemHandle ? GetDlgCtrlID(static_cast<HWND>(info.hItemHandle)) : 0;
  info.dwContextId = topic;
  GetCursorPos(&info.MousePos);
  // The call returns only after the frame has handled the message, so the record can live on the
  // stack.
  SendMessageW(frame, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}
