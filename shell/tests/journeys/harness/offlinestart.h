// A project whose media is missing opened on the command line, the user
// answering the missing file's question by leaving the media offline.
#pragma once

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "shell/app/framemessages.h"
#include "shell/files/missingmediadialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Starts the program on `arguments` (boxes allowed from then on), waits for
// the missing file's question, chooses to leave the media offline and OK,
// then waits until the program has done its command line.
inline void StartLeavingMediaOffline(RunningProgram& program, const std::wstring& arguments) {
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(arguments)) << program.Failure();
  HWND asked = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    asked = program.OpenBox();
    return asked && GetDlgItem(asked, kMissingMediaLeaveControl);
  })) << program.Failure();
  program.ClickBoxButton(asked, kMissingMediaLeaveControl);
  program.ClickBoxButton(asked, IDOK);
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
}

}  // namespace journey
