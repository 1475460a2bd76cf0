// The mark that makes the tutorial engine ignore a window: pop-ups and
// in-place editors set it when they open and remove it when they go.
#pragma once

#include <windows.h>

constexpr wchar_t kTutorIgnoreProperty[] = L"QzTutor_IgnoreWnd";

void QzTutor_SetIgnoreWndProp(HWND window);
void QzTutor_RemoveIgnoreWndProp(HWND window);
// True while the window carries the mark.
bool QzTutor_IsIgnoredWnd(HWND window);
