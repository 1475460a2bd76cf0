// The settings of the track and bus header meters, shared by every meter of a
// kind in every track list: whether output meters show and run across the
// header rows, and each kind's floor and look (the meter's look bits). A
// change made on any meter is stored here at once and kept when the program
// closes. Ids 11390 to 11395 are our own.
#pragma once

#include <cstdint>

struct AppTrackMeterPrefs {
  int32_t outputShown = 1;          // "Enable track output meters", metric 11390
  int32_t outputHorizontal = 0;     // "Horizontal track output meters", metric 11391
  int32_t outputFloor = 1024;       // "Track Output Meter Floor", metric 11392: a meter floor
  int32_t outputStyle = 0x761C;     // "Track Output Meter Style", metric 11393: meter options
  int32_t inputFloor = 1024;        // "Track Input Meter Floor", metric 11394
  int32_t inputStyle = 0x761C;      // "Track Input Meter Style", metric 11395
};
