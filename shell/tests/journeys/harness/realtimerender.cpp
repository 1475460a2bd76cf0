/*
 * Drives a real-time render through the program's own windows: the command is posted, the file
 * name typed, and the progress dialog polled until its Open button shows. Boxes are allowed from
 * the first step on, because WaitUntil would otherwise fail on these dialogs.
 */
#include "shell/tests/journeys/harness/realtimerender.h"

#include "kernel/vocabulary/commandids.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/harness/opendialog.h"

namespace journey {

HWND OpenRenderInRealTimeFileDialog(RunningProgram& program) {
  program.AllowBoxes(true);
  // Posted rather than sent, so that this thread does not wait on the command while its dialog is
  // open.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_IN_REAL_TIME, 0);
  HWND dialog = nullptr;
  return program.WaitUntil([&] {
    dialog = program.OpenBox();
    // The dialog can be visible before its name field exists, so both are waited for.
    return dialog && FileNameBox(dialog);
  })
             ? dialog
             : nullptr;
}

::testing::AssertionResult ChooseRenderInRealTime(RunningProgram& program, const std::wstring& file) {
  HWND dialog = OpenRenderInRealTimeFileDialog(program);
  if (!dialog) return ::testing::AssertionFailure() << "Render in Real Time showed no file dialog";
  return TypeIntoOpenDialog(program, dialog, file);
}

HWND WaitForRealTimeRenderDone(RunningProgram& program, DWORD timeoutMs) {
  HWND done = nullptr;
  const bool shown = program.WaitUntil(
      [&] {
        // The box is looked up anew at each look, since another may have taken its place.
        done = program.OpenBox();
        HWND open = done ? GetDlgItem(done, kRenderDialogOpen) : nullptr;
        return open && IsWindowVisible(open);
      },
      timeoutMs);
  return shown ? done : nullptr;
}

}  // namespace journey
