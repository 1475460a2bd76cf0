// What the Trimmer window keeps between runs: the height of its strip under
// the splitter, whether it plays in a loop and whether its video monitor is
// shown. The pane reads them when it is made and writes them back when it goes.
#pragma once

#include <cstdint>

struct AppTrimmerPrefs {
  int32_t splitterOffset = 120;   // metric 11026: the strip's height minus its marker bar
  int32_t loopPlayback = 0;       // metric 10198
  int32_t showVideoMonitor = 1;   // metric 11013: the trimmer's video shown above its strip
};

// The splitter offset's largest stored value (pixels).
constexpr int32_t kTrimmerSplitterOffsetMax = 8192;
