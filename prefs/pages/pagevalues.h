// The conversions between what the device and sync pages show or take as
// typed text and the values the preference block keeps.
#pragma once

#include <cstdint>

// Recording latency: a user offset (100 ns) as samples at a rate and back,
// to the nearest sample toward zero; 0 for a rate of 0.
int64_t PageValues_OffsetToSamples(int64_t offset, int32_t rate);
int64_t PageValues_SamplesToOffset(int64_t samples, int32_t rate);
// "480 (10 ms)": the samples and the milliseconds they last at the rate.
void PageValues_LatencyText(int64_t samples, int32_t rate, wchar_t* text, int capacity);

// The normalise peak level: a gain shown in tenths of a dB (floor -720), and
// a typed dB value (clamped to -12.0 to 0) as its gain.
int32_t PageValues_GainToTenthsDb(double gain);
double PageValues_TypedDbToGain(double db);

// Time code frames at a time code format code (1 30, 2 29.97 drop, 3 25,
// 4 24, 5 29.97 fps): the frame count of a time (truncated) and the exact
// time of a frame count (100 ns).
double PageValues_FramesPerSecond(int32_t format);
int64_t PageValues_TimeToFrames(int64_t time, int32_t format);
int64_t PageValues_FramesToTime(int64_t frames, int32_t format);
// The free-wheel slack: typed seconds held to 4 frames at the format (the
// shortest slack) up to 1 s; the slack kept, whole milliseconds in 100 ns.
int64_t PageValues_TypedSlack(double seconds, int32_t format);
// The synchronisation delay: typed seconds held to 1 to 5 s and taken as
// frames at the format; the delay kept, the exact time of those frames.
int64_t PageValues_TypedDelay(double seconds, int32_t format);
// The delay spinner's range in frames: the frame counts of 1 s and 5 s.
int64_t PageValues_DelayFramesMin(int32_t format);
int64_t PageValues_DelayFramesMax(int32_t format);
// A smoothness typed or stepped: kept in tenths.
double PageValues_TypedSmoothness(double value);
