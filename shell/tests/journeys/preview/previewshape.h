// The Video Preview's picture as the program describes it to a journey
// (RunningProgram::AskPreviewPicture): its size, and whether what it shows
// is the engine's frame there (not black, not a stale frame).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace journey {

// The shapes of the preview's picture: the default 720 x 480 of 10:11 pixels
// and a 16:9 frame's, within the rounding of a picture some 300 pixels high.
constexpr double kNtscDisplayAspect = 720.0 * 10.0 / 11.0 / 480.0;
constexpr double kWideAspect = 16.0 / 9.0;
constexpr double kAspectTolerance = 0.03;

struct PreviewShape {
  bool ok = false;
  int width = 0, height = 0;
  bool showsTheEngine = false;
  double meanDifference = 0;  // codes, shown against the engine's
  HRESULT engineResult = E_FAIL;
  bool lit = false;
  int64_t cursor = 0, shownPosition = 0;
  double Aspect() const { return height > 0 ? double(width) / height : 0.0; }
  std::string Describe() const;
};

PreviewShape ShapeOf(const std::vector<uint8_t>& record);

}  // namespace journey
