// Gains are stored as linear factors (1.0 = unity) and shown or edited in
// tenths of a decibel. Every header, fader, handle and label converts through
// these two functions so a level rounds and clamps the same way everywhere.
#pragma once

#include <cstdint>

class MixerChannel;

// The floor the fade and gain handles use: -60.0 dB, shown as minus infinity
// below -59.9 dB.
constexpr int32_t kHandleGainFloorTenths = -600;

// Tenths of a dB of |gain|: 0 for unity, `floor` for silence, never below `floor`.
int32_t GainToTenthsDb(double gain, int32_t floor);
// The linear gain of `tenths`: exactly 1.0 for 0, 0.0 at or below `floor`.
double TenthsDbToGain(int32_t tenths, int32_t floor);

// Pan mode of a channel whose sound goes to the LFE alone.
constexpr int32_t kChannelPanModeLfeOnly = 8;

// Whether the mixer channel (a track's or a bus's) sends to the LFE alone;
// false for null.
bool Track_IsLfeOnly(const MixerChannel* channel);
// 0 for the master bus and for channels that send to the LFE alone (they
// get no panner), else 1; 0 for null.
int Channel_HasPanner(const MixerChannel* channel);

// Neither 0 nor -1.
bool Handle_IsValid(intptr_t value);
// Sets the first 32-bit word of a ten-word record and zeroes the other nine.
void TenWordRecord_Init(uint32_t record[10], uint32_t firstWord);
void TenWordRecord_InitOne(uint32_t record[10]);
