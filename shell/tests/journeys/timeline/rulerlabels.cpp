/*
 * Turns a window rectangle into pixels cut from the program's frame, finds the major ticks in
 * them, then cuts the ink beside a tick into characters. LabelGlyphs relies on FindRuler's result
 * for the same pixels and needs an index below its tick count.
 */
#include "shell/tests/journeys/timeline/rulerlabels.h"

#include <algorithm>

#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr int kMajorTickRows = 6;
constexpr int kTextRows = 13;  // the label's characters, above the ruler's last three rows

}  // namespace

bool AskRulerPart(RunningProgram& program, HWND window, const RECT& rect, RulerPart* part) {
  RECT inFrame = rect;
  MapWindowPoints(window, program.Frame(), reinterpret_cast<POINT*>(&inFrame), 2);
  part->width = rect.right - rect.left;
  part->height = rect.bottom - rect.top;
  part->pixels = program.AskFramePart(inFrame);
  // At has no bounds check, so a failed or short read must not pass.
  return part->pixels.size() == static_cast<size_t>(part->width) * part->height;
}

RulerSeen FindRuler(const RulerPart& strip) {
  const uint32_t dark = SystemColour(COLOR_WINDOWFRAME), light = SystemColour(COLOR_BTNHIGHLIGHT);
  auto tickAt = [&](int x, int y) { return strip.At(x, y) == dark && strip.At(x + 1, y) == light; };
  RulerSeen seen;
  for (int y = 0; y + kMajorTickRows <= strip.height; ++y) {
    std::vector<int> xs;
    for (int x = 0; x + 1 < strip.width; ++x) {
      bool all = true;
      for (int r = 0; r < kMajorTickRows && all; ++r) all = tickAt(x, y + r);
      if (all) xs.push_back(x);
    }
    // Fewer than three matches in a row may be other drawing; if no row qualifies, ticks stays
    // empty and bottom -1.
    if (xs.size() >= 3) {  // the ticks' top row: the first from which six rows hold them
      seen.ticks = xs;
      seen.bottom = y + kMajorTickRows;
      break;
    }
  }
  return seen;
}

std::vector<RulerGlyph> LabelGlyphs(const RulerPart& strip, const RulerSeen& ruler, size_t tick) {
  // Ink: the label's dark text and its smoothed edges, not the light lines around it.
  auto isInk = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0xC0; };
  // With ruler.bottom at 30 this reads rows 14 to 26.
  const int top = std::max(0, ruler.bottom - 3 - kTextRows), bottom = ruler.bottom - 3;
  // Steps over the tick's own dark and light columns.
  const int from = ruler.ticks[tick] + 2;
  const int to = tick + 1 < ruler.ticks.size() ? ruler.ticks[tick + 1] : strip.width;
  std::vector<RulerGlyph> glyphs;
  RulerGlyph current;
  for (int x = from; x < to; ++x) {
    RulerGlyph column;
    bool ink = false;
    for (int y = top; y < bottom; ++y) {
      column.push_back(strip.At(x, y));
      ink = ink || isInk(strip.At(x, y));
    }
    if (ink) {
      // Only pixels are kept, not the x, so a character drawn alike under two ticks compares
      // equal.
      current.insert(current.end(), column.begin(), column.end());
    } else if (!current.empty()) {
      glyphs.push_back(current);
      current.clear();
    }
  }
  // A character reaching the last column has no blank one after it to close it.
  if (!current.empty()) glyphs.push_back(current);
  return glyphs;
}

}  // namespace journey
