// Hours, minutes, seconds and frames of a 100-ns time at a frame rate
// (fractional rates allowed, frames counted within each second), and back.
// Frame n of a second starts at floor(n * 10^7 / fps + 1e-5) units into it,
// as the timeline's frame quantizing places it.
#pragma once

#include <cstdint>

struct QZHMSF {
  int32_t negative;
  int64_t hours;
  int32_t minutes, seconds, frames;
};

// Splits a time at `fps` frames per second (frames 0 for a rate of 0 or less).
void QzNanoTimeToHMSF(int64_t time, double fps, QZHMSF* out);
// The first time that splits into the fields at `fps` (the frame's start);
// frames past the second's last are counted on into the next seconds.
int64_t QzHMSFToNanoTime(const QZHMSF* split, double fps);
