// What the frames of the two FX windows (the plug-in chain window and the
// video FX window) share: the client window fills the frame, the frame keeps
// a least tracking size, a page area without a page says why in grey
// text centred in it, and help asked for in either names the window's topic.
#pragma once

#include <windows.h>

// WM_SIZE and WM_GETMINMAXINFO of the frame: the client (may be null) is
// moved over the whole frame, the least tracking size is `least`. True when
// `message` was one of them (the frame answers 0).
bool FxWindowFrame_OnSizing(HWND frame, HWND client, UINT message, LPARAM lParam, SIZE least);

// Draws `text` in grey, centred on one line in `area`, in the dialog font.
void FxWindowFrame_DrawNote(HDC dc, RECT area, const wchar_t* text);

// One window class of an FX window: its name, procedure, class style, the
// system colour of its background (kFxNoBackground: none) and its cursor.
constexpr int kFxNoBackground = -1;
struct FxWindowClass {
  const wchar_t* name;
  WNDPROC procedure;
  UINT style;
  int background;
  const wchar_t* cursor;
};
// Registers the window's classes in this module.
void FxWindowFrame_RegisterClasses(const FxWindowClass* classes, int count);

// Help asked for in an FX window (What's This, the caption's help button):
// the main frame shows `topic` for the control asked about (`asked` may be
// null: then `from` is that control). Nothing without the main frame.
void FxWindowFrame_ShowHelp(HWND from, const HELPINFO* asked, DWORD topic);
