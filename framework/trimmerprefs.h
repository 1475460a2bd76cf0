// What the Trimmer window keeps between runs: the height of its strip under
// the splitter, whether it plays in a loop, whether its video monitor is
// shown, and its switches (row heights, video frames, overwrite, streams,
// frame rate, video preview, smooth scrolling while it plays, Play as a
// toggle) and the width kept free right of the media's end. The pane reads
// them when it is made and writes them back when it goes; the non-data area
// and the Play toggle are set on the Preferences' Internal page and read at
// each use.
#pragma once

#include <cstdint>

struct AppTrimmerPrefs {
  int32_t splitterOffset = 120;   // metric 11026: the strip's height minus its marker bar
  int32_t loopPlayback = 0;       // metric 10198
  int32_t showVideoMonitor = 1;   // metric 11013: the trimmer's video shown above its strip
  int32_t relativeHeights = 0;    // metric 10472: 0 the video row taller, 1 equal, 2 the audio row taller
  int32_t showVideoFrames = 1;    // metric 11027: thumbnails in the video row beside the monitor
  int32_t overwrite = 0;          // metric 11028: adds overwrite what lies under them
  int32_t useAllStreams = 0;      // metric 11063: adds take every stream and channel of the media
  int32_t useMediaFrameRate = 0;  // metric 10455: the ruler counts the media's frames
  int32_t videoPreviewOn = 1;     // metric 10990: "Enable trimmer video preview"
  int32_t smoothScroll = 0;       // metric 10240: while playing the strip scrolls under a play line kept in its middle
  int32_t nonDataArea = 24;       // metric 10475, "Trimmer Non-Data Area": pixels kept free right of the media end, at least 1
  int32_t togglePlay = 0;         // "Use toggle play toolbar button in Trimmer" (kPrefMetricTrimmerTogglePlay): Play stops a play
};

// The splitter offset's largest stored value (pixels).
constexpr int32_t kTrimmerSplitterOffsetMax = 8192;
