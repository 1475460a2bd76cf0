// A window of the running program read from the screen once it shows what
// the journey waits for and stays so: two reads in a row agree.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

struct SettledShot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // rows from the top, 0xRRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The client area of `window` (a child of the program's frame) once
// `shown` holds of a whole read and the next read is the same; what was read
// last when that does not happen within `timeoutMs` (a step's limit: a
// loaded machine paints late, and a shot that settles returns at once).
SettledShot ShootSettled(RunningProgram& program, HWND window, const std::function<bool(const SettledShot&)>& shown,
                         DWORD timeoutMs = kStepTimeoutMs);

}  // namespace journey
