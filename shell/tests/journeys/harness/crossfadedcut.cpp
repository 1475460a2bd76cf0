#include "shell/tests/journeys/harness/crossfadedcut.h"

namespace journey {
namespace {

constexpr wchar_t kCrossfadedCutTrackView[] = L"UlvoFerrantInc_TrackView";

}  // namespace

HWND StartWithCrossfadeAtCut(RunningProgram& program, const std::wstring& project) {
  if (!program.StartIdle(L"\"" + project + L"\""))
    return nullptr;
  HWND strip = program.FindChild(kCrossfadedCutTrackView);
  if (!strip) return nullptr;
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  if (!program.WaitUntil([&] { return program.FocusWindow() == strip; })) return nullptr;
  program.PressKeys({VK_HOME});
  program.PressKeys({VK_CONTROL, VK_MENU, VK_RIGHT});  // to the cut
  program.PressKeys({VK_DIVIDE});                      // the first transition slot
  return strip;
}

}  // namespace journey
