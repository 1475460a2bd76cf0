/*
 * Reads the combo box's current window height on each call, storing none, and sets a new height
 * from it; width, position and z-order stay.
 */
#include "motion/common/presetbox.h"

namespace {

constexpr int kPresetBoxDroppedHeights = 8;

}  // namespace

int PresetBox_ClosedHeight(HWND combo) {
  RECT r{};
  GetWindowRect(combo, &r);
  return r.bottom - r.top;
}

void PresetBox_SizeForList(HWND combo, bool dropped) {
  RECT r{};
  GetWindowRect(combo, &r);
  const int closed = r.bottom - r.top;
  SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, dropped ? kPresetBoxDroppedHeights * closed : closed,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
