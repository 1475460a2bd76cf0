// A take recorded as a user records one: Ctrl+R on an armed track, recorded
// until the take's file in the record folder holds enough, Escape to end it,
// then the Recorded Files dialog that follows closed with Done.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The largest take file (".wav" or ".w64") in a folder; an empty path and
// 0 bytes when it holds none.
struct TakeFileSeen {
  std::wstring path;
  int64_t bytes = 0;
};
TakeFileSeen LargestTakeFile(const std::wstring& folder);

// Ctrl+R, then waits until the folder's largest take file holds more than
// `bytes`: the transport records and the input has delivered that much.
::testing::AssertionResult RecordUntilTheTakeHolds(RunningProgram& program, const std::wstring& folder,
                                                   int64_t bytes);

// Escape ends the take. With `dialog` the Recorded Files dialog that follows
// is waited for and given back, the program's boxes allowed (the dialog is
// the box the caller's waits expect) until CloseRecordedFiles.
::testing::AssertionResult EndTheTake(RunningProgram& program, HWND* dialog = nullptr);

// The Recorded Files dialog (the one shown when `dialog` is null) closed
// with Done, posted again every second: a click that came while the dialog
// was still being made on a busy machine is taken up at the next one. The
// program's boxes are disallowed again after.
::testing::AssertionResult CloseRecordedFiles(RunningProgram& program, HWND dialog = nullptr);

// Both: Escape ends the take and its dialog is closed with Done.
::testing::AssertionResult EndTheTakeAtItsDialog(RunningProgram& program);

// The settings a take into the Recorded Files dialog records with (the
// silent clocked output, no record-path prompt; the caller's store snapshot
// puts them back) and the test-signal project made at `armed` in `work`,
// before the caller's program is made: making the project runs one.
::testing::AssertionResult MakeTakeSetUp(const std::wstring& work, const std::wstring& armed);

// The program started on `armed`, its track armed, the take recorded into
// `work` past `bytes` and ended at its Recorded Files dialog. Gives back the
// dialog and the record folder as the dialog shows it.
::testing::AssertionResult RecordIntoTheDialog(RunningProgram& program, const std::wstring& work, const std::wstring& armed,
                                               int64_t bytes, HWND* dialog, std::wstring* shownFolder);

}  // namespace journey
