// Rounding shared by every conversion of positions to integers, frame/time
// conversion, quarter-turn rotation and the video extension record.
#pragma once

#include <cstdint>

// Nearest integer, ties to even, through the 1.5 * 2^52 trick (no rounding-mode
// changes, no library calls). Exact within +-2^50.
inline int64_t QzRoundNearestInt64(double x) {
  union {
    double d;
    int64_t i;
  } u;
  u.d = x + 6755399441055744.0;  // 1.5 * 2^52
  return (u.i << 13) >> 13;      // low 51 bits, sign-extended
}
inline int32_t QzRoundNearestInt32(double x) {
  union {
    double d;
    int64_t i;
  } u;
  u.d = x + 6755399441055744.0;
  return static_cast<int32_t>(static_cast<uint32_t>(u.i));
}

constexpr double kQzRoundTolerance = 0.499999985;

// Ceiling, except that a fraction below ~1.5e-8 counts as the integer below.
inline int32_t CeilToInt(double x) { return QzRoundNearestInt32(x + kQzRoundTolerance); }
// Floor, except that a value within ~1.5e-8 below an integer reaches it.
inline int64_t FloorToInt64(double x) { return QzRoundNearestInt64(x - kQzRoundTolerance); }

// Frames to 100-ns time at `rate` frames per second, and back; the start time
// of a frame converts back to that frame.
inline int64_t FrameToTime(int64_t frames, double rate) {
  volatile double t = static_cast<double>(frames) * 10000000.0;
  t = t / rate;
  t = t + 0.00001;
  t = t - kQzRoundTolerance;
  return QzRoundNearestInt64(t);
}
inline int64_t TimeToFrame(int64_t time, double rate) {
  volatile double f = static_cast<double>(time) * 1e-7;
  f = f * rate;
  f = f + 0.00001;
  f = f - kQzRoundTolerance;
  return QzRoundNearestInt64(f);
}

inline bool IsQuarterTurnRotation(int32_t rotation) { return rotation == 1 || rotation == 3; }

// For a quarter turn swaps width and height (size[0], size[1]) and inverts a
// non-zero pixel aspect ratio; returns whether it did.
bool ApplyRotationToFrameSize(int32_t rotation, int32_t* size, double* pixelAspect);

#include "kernel/dib/qzvideoextension.h"

void VideoExtension_Init(tQZVIDEOEXTENSION* extension, double frameRate, int32_t fieldWord, double pixelAspect);
