// Gains and decibels.
#pragma once

// 0 for a gain of 1, `floor` for a gain of 0 (or below), else 20 log10(gain).
double Gain_ToDecibels(double gain, double floor);
// 1 for 0 dB, 0 at or below `floor`, else 10^(dB / 20).
double Gain_FromDecibels(double decibels, double floor);
