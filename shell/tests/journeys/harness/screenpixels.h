// The pixels a display shows, read back from the screen: the journeys run
// under a display (Xvfb with Wine's X11 driver) compare what the user sees
// there with the engine's frames; under the null driver nothing is shown on
// a screen and the journeys read the program's own pictures instead.
#pragma once

#include <cstdint>
#include <vector>

namespace journey {

// True when this run has a display to read (TAVRO_JOURNEY_DISPLAY is set).
bool OnADisplay();
// The screen's pixels in the rectangle, 0x00RRGGBB, top row first; empty
// when the screen could not be read.
std::vector<uint32_t> ScreenPixels(int left, int top, int width, int height);

}  // namespace journey
