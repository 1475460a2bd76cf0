// Answers the question boxes (the kernel's box with its check box) of the
// test's thread by clicks, from a thread timer that runs inside the box's own
// message loop: SetTimer(nullptr, 0, 20, &AnswerQuestion).
#pragma once

#include <windows.h>

#include <string>

#include "effectsui/tests/chooserdriver.h"
#include "mediapool/tests/windowshot.h"

namespace fx_test {

// Answers the question boxes of the thread as a user does: ticks the check
// box when asked to, then clicks the button.
struct QuestionAnswerer {
  bool tick = false;
  int press = IDYES;
  int boxes = 0;
  std::wstring checkText;
};
inline QuestionAnswerer g_question;

inline BOOL CALLBACK FindQuestion(HWND window, LPARAM found) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window) || !GetDlgItem(window, IDYES)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

inline void CALLBACK AnswerQuestion(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindQuestion, reinterpret_cast<LPARAM>(&box));
  if (!box || GetPropW(box, L"answered")) return;
  SetPropW(box, L"answered", reinterpret_cast<HANDLE>(1));
  ++g_question.boxes;
  if (g_question.boxes == 1) SaveWindowShot(box, L"question-box");
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) != BS_AUTOCHECKBOX) continue;
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    g_question.checkText = text;
    if (g_question.tick) PostClick(child, POINT{4, 4});
  }
  HWND button = GetDlgItem(box, g_question.press);
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

}  // namespace fx_test
