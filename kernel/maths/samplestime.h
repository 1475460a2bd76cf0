// Conversions between 100-ns time and sample counts at a sample rate.
#pragma once

#include <cstdint>

// The sample count of a time at the rate, rounded to nearest (0 for a rate of 0 or less).
int64_t QzNanoTimeToSamples(int64_t time, int64_t sampleRate);
// The time of a sample count at the rate, rounded to nearest (0 for a rate of 0 or less).
int64_t QzSamplesToNanoTime(int64_t samples, int64_t sampleRate);
