/*
 * Clicks a toolbar's snapshot button with real input, and reads the picture back from the file
 * written, once ffprobe reports the expected codec and size.
 */
#include "shell/tests/journeys/harness/snapshotbuttons.h"

#include <commctrl.h>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr DWORD kSnapshotClickTakenMs = 2000;  // how long Shift stays down for the click to be taken

}  // namespace

bool ClickSnapshotButton(RunningProgram& program, HWND toolbar, int command, bool shift) {
  RECT r{};
  // A button without width counts as not there, and no key has been pressed yet at this return.
  if (!program.AskRect(toolbar, TB_GETRECT, command, &r) || r.right <= r.left) return false;
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_SHIFT;
  if (shift) SendInput(1, &key, sizeof(INPUT));
  program.Click(toolbar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  if (shift) {
    WaitForInputIdle(program.Process(), kSnapshotClickTakenMs);
    key.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof(INPUT));
  }
  return true;
}

PictureCells SnapshotFileCells(const std::wstring& file, const SnapshotFileKind& kind, const std::wstring& work,
                               std::string* said) {
  // `said` keeps its old text while the file does not exist.
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
  const ProbedVideo probed = ProbeVideo(file, work);
  *said = probed.Describe();
  // Empty cells also stand for a file of the wrong kind, so a caller can keep asking until the
  // right one is there.
  if (probed.codec != kind.codec || probed.width != kind.width || probed.height != kind.height) return {};
  return DecodedFrameCells(file, 0, probed.width, probed.height, work);
}

}  // namespace journey
