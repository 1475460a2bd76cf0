// The time ruler as the user sees it, read from the pixels the program draws:
// where its major ticks stand and the characters of each tick's label.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// A part of a window's client area as the program draws it.
struct RulerPart {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The rectangle of the window (its client coordinates) as the frame draws it;
// false when the program did not answer.
bool AskRulerPart(RunningProgram& program, HWND window, const RECT& rect, RulerPart* part);

// The ruler as drawn: the x of each major tick (a dark column with a light one
// right of it, six rows high) and the row below the ticks.
struct RulerSeen {
  std::vector<int> ticks;
  int bottom = -1;
};
RulerSeen FindRuler(const RulerPart& strip);

// One drawn character of a label: its columns of pixels.
using RulerGlyph = std::vector<uint32_t>;
// The characters of the label right of a tick (up to the next tick or the
// strip's edge), split at columns without ink.
std::vector<RulerGlyph> LabelGlyphs(const RulerPart& strip, const RulerSeen& ruler, size_t tick);

}  // namespace journey
