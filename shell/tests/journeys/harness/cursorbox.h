// The timeline's edit cursor as the user reads and types it: the cursor box's
// editor opened with Ctrl+G, its text read and closed with Escape, or a time
// typed into it and taken with Enter.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The edit cursor's time in seconds from the cursor box's hours, minutes,
// seconds and frames (`frameRate` frames a second); -1 when no editor opened
// inside `strip` or its text is no such time.
inline double CursorBoxSeconds(RunningProgram& program, HWND strip, double frameRate) {
  program.PressKeys({VK_CONTROL, 'G'});
  HWND edit = nullptr;
  program.WaitUntil([&] {
    edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
    return edit && IsWindowVisible(edit);
  });
  if (!edit || !IsWindowVisible(edit)) return -1;
  const std::wstring text = WindowText(edit);
  program.PressKeys({VK_ESCAPE});
  program.WaitUntil([&] { return !IsWindowVisible(edit) && program.FocusWindow() == strip; });
  int h = 0, m = 0, s = 0, f = 0;
  if (swscanf(text.c_str(), L"%d:%d:%d:%d", &h, &m, &s, &f) != 4) return -1;
  return h * 3600.0 + m * 60.0 + s + f / frameRate;
}

// The keys that open a time box's editor (Ctrl+G the cursor or selection
// start, Ctrl+Shift+G the selection's end), `time` typed (seconds "."
// frames) and Enter; true once the editor inside `strip` has closed and the
// strip has the keys again.
inline bool TypeTimeBox(RunningProgram& program, HWND strip, const std::vector<WORD>& opening, const std::wstring& time) {
  const auto editor = [&]() -> HWND {
    HWND edit = FindWindowExW(strip, nullptr, L"Edit", nullptr);
    return edit && IsWindowVisible(edit) ? edit : nullptr;
  };
  program.PressKeys(opening);
  if (!program.WaitUntil([&] { return editor() != nullptr; })) return false;
  for (wchar_t c : time) program.PressKeys({static_cast<WORD>(c == L'.' ? VK_OEM_PERIOD : c)});
  program.PressKeys({VK_RETURN});
  return program.WaitUntil([&] { return editor() == nullptr && program.FocusWindow() == strip; });
}

// Ctrl+G and `time` typed: the edit cursor (or the selection's start) moved.
inline bool TypeCursorTime(RunningProgram& program, HWND strip, const std::wstring& time) {
  return TypeTimeBox(program, strip, {VK_CONTROL, 'G'}, time);
}

}  // namespace journey
