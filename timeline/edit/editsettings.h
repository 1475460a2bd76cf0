// Editing preferences of the main timeline that the preference block does not
// hold yet, with their factory values. The preference store loads them once
// it knows their metrics; until then every run uses these values.
#pragma once

#include <windows.h>

#include <cstdint>

struct TimelineEditSettings {
  int32_t showMediaMarkers = 1;              // "Show Media Markers" (metric 10682)
  // "Default snap colors" (metric 10951), in the order of the snap colour names.
  COLORREF snapColors[12] = {RGB(255, 255, 255), RGB(255, 128, 0), RGB(255, 255, 0), RGB(0, 255, 255),
                             RGB(255, 160, 64),  RGB(64, 255, 64), RGB(160, 160, 255), RGB(96, 96, 255),
                             RGB(255, 96, 255),  RGB(64, 192, 255), RGB(255, 64, 64), RGB(128, 128, 128)};
};

extern TimelineEditSettings g_timelineEditSettings;
