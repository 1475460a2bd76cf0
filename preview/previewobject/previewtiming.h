// The preview's timing arithmetic: frames and times at a rate, the frame
// period, the measured frame rate, the frame chosen to catch up while late,
// the loop wrap of a latency-shifted frame. Pure functions.
#pragma once

#include <cstdint>

constexpr int64_t kPreviewUnitsPerSecond = 10000000;
constexpr int32_t kPreviewIntervalRing = 32;
constexpr int32_t kPreviewCostRing = 15;

// floor(t × 1e-7 × r + 1e-5)
int64_t PreviewTime_ToFrame(int64_t time, double rate);
// floor(n × 1e7 / r + 1e-5)
int64_t PreviewTime_FromFrame(int64_t frame, double rate);
// floor(1e7 / r) + 1
int64_t PreviewTime_FramePeriod(double rate);

// The rate reported as measured: the mean of the first min(count, 32)
// intervals inverted (the nominal rate when the mean is 0.0001 s or less, or
// when the nominal rate is below the measured rate + 0.2).
double PreviewTime_MeasuredRate(double nominal, const int64_t* ring, int32_t count);

// The frame shown while playing: from max(lastChosen, position - 2N) + 1 up
// to the position, the first frame the state callback answers 0 for; the
// position frame when none does. `state` is asked with `context`.
int64_t PreviewTime_ChooseCatchUp(int64_t positionFrame, int64_t lastChosen, int32_t lookAhead,
                                  int32_t (*state)(void* context, int64_t frame), void* context);

// The frame shown for `frame` shifted by a latency of `latencyFrames` inside
// a loop region (times at `rate`); unchanged when the loop does not apply.
int64_t PreviewTime_WrapLoop(int64_t frame, int64_t latencyFrames, int32_t loopOn, int64_t loopStart,
                             int64_t loopLength, double rate);
