// The Command Properties dialog as the user opens it: a click in the
// timeline's event area gives it the keyboard, then C.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

constexpr wchar_t kTimelineTrackViewClass[] = L"UlvoFerrantInc_TrackView";

// Starts the program with no project, clicks into the timeline's event area
// and presses C: the dialog, shown with the focus in it (boxes allowed from
// then on).
inline void OpenCommandPropertiesByKey(RunningProgram& program, HWND* dialog) {
  *dialog = nullptr;
  ASSERT_TRUE(program.StartIdle(L""))
      << program.Failure();
  HWND view = program.FindChild(kTimelineTrackViewClass);
  ASSERT_NE(view, nullptr);
  RECT client{};
  GetClientRect(view, &client);
  SetForegroundWindow(program.Frame());
  program.Click(view, {client.right * 2 / 3, client.bottom * 2 / 3});
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus == view || IsChild(view, focus);
  })) << program.Failure();
  program.AllowBoxes(true);
  TapKeys({'C'});
  ASSERT_TRUE(program.WaitUntil([&] {
    *dialog = program.FindOwnWindow(L"Command Properties");
    return *dialog && IsWindowVisible(*dialog) && IsChild(*dialog, program.FocusWindow());
  })) << program.Failure();
}

}  // namespace journey
