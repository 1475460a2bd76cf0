// How a drag of the time ruler's cursor handle behaves: what a plain drag
// does, the pace at which a scrub plays at normal speed and the fastest a
// scrub may play. The ruler reads them at each drag; they are kept between runs.
#pragma once

#include <cstdint>

struct AppTimeRulerPrefs {
  // Metric 10732: 0 moves the cursor with snapping, 1 moves it with a scrub
  // preview of each step, 2 scrubs through the transport.
  int32_t dragMode = 0;
  // Metric 10846: the time one pixel stands for (100 ns units) when a scrub
  // plays at normal speed.
  double scrubUnitsPerPixel = 100000;
  // Metric 10856: the fastest rate a scrub plays at; 0 sets no limit.
  double maxScrubRate = 0;
};
