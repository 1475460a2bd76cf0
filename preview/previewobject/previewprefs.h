// The preview's preferences: how the preview objects pace, catch up, warn
// and draw, and the view options of the preview window. The split view,
// the failed-frame colour, dynamic caching and the RAM budget are the stored
// video preferences the engine reads (g_appPrefs.video). Read on every frame
// (plain words, written on the GUI thread). The window's view options, the
// quality and size, the grid, the display mode and the overlay state are
// kept between runs (preview/previewwindow/previewviewstore.h); the preview
// objects' pacing and warning words last for the session.
#pragma once

#include <cstdint>

// Display modes of metric 10885.
constexpr int32_t kPreviewDisplayDrawDib = 0;
constexpr int32_t kPreviewDisplayResampled = 1;
constexpr int32_t kPreviewDisplayDirect3D = 2;
constexpr int32_t kPreviewDisplayVmr9 = 3;

// Value of the debugging word that selects the benchmark follow loop.
constexpr int32_t kPreviewBenchmarkLoop = 1234;

struct PreviewPrefs {
  // Preview objects.
  int32_t showFrameDelayMs = 33;       // 10280: sleep before showing a frame at a position
  int32_t debugValue = 0;              // 10458: 1234 benchmark loop, else sleep when the clock runs back
  int32_t prefetchWhileFollowing = 1;  // 10851
  int32_t prerenderBenchmark = 0;      // 10831
  int32_t fallBehindEnabledA = 1;      // 11065
  int32_t fallBehindEnabledB = 1;      // 10886
  int32_t lateBeforeFirstWarning = 1;  // 11079
  int32_t lateBeforeNextWarning = 5;   // 11080
  int32_t framesBeforeKeepUp = 50;     // 11081
  int32_t keepUpPercent = 50;          // 11082
  int32_t keepUpLateStart = 1;         // 11083
  int32_t fallBehindSizeMode = 1;      // 10090
  int32_t previewQuality = 2;          // 10182: low four bits 1 Draft, 2 Preview, 3 Good, 4 Best
  int32_t displayMode = kPreviewDisplayResampled;  // 10885
  // The grid's divisions are the preference block's (video.gridColumns and gridRows, metrics 10310 and 10311).
  // The safe areas are the preference block's (general.actionSafe and titleSafe, metrics 10308 and 10309).
  int32_t multicamMaxCells = 36;       // 10973
  int32_t multicamBorderDivisor = 100; // 10974
  uint8_t multicamBorder[3] = {64, 255, 255};  // 10975: blue, green, red

  // Preview window view options.
  int32_t showToolbar = 1;             // "VideoPreviewShowTransport"
  int32_t showStatusBar = 1;
  int32_t showTransportBar = 1;        // "Show Transport in Preview Window"
  int32_t background = 0;              // 0 skin colour, 1 white, 2 black
  int32_t simulateDeviceAspect = 1;
  int32_t scaleToFit = 1;              // "fVideoPreviewScaleToFit"
  int32_t optimalPlayback = 1;
  int32_t debugBurnIn = 0;
  int32_t isolateField = 0;            // 0 none, 1 field 0, 2 field 1
  int32_t trimmerOwnDisplay = 1;
  int32_t sizeMode = 1;                // "Video Preview Stretch": 0 Full, 3 Half, 4 Quarter, else Auto
  // Saved overlay state of the window.
  int32_t overlaysOn = 0;
  int32_t overlayGrid = 0;
  int32_t overlaySafeAreas = 0;
  int32_t overlayChannel = -1;
  int32_t overlayGrayscale = 0;
  int32_t overlayHistogram = 0;
  int32_t overlayCaptionChannel = -1;
};

extern PreviewPrefs g_previewPrefs;

// Size modes of the preview.
constexpr int32_t kPreviewSizeFull = 0;
constexpr int32_t kPreviewSizeHalf = 3;
constexpr int32_t kPreviewSizeQuarter = 4;
constexpr int32_t kPreviewSizeAuto = 1;
