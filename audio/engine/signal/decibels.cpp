/*
 * Converts between linear gain and decibels, with exact results at unity and a caller-chosen floor
 * standing for silence.
 */
#include "audio/engine/signal/decibels.h"

#include <cmath>

double Gain_ToDecibels(double gain, double floor) {
  if (gain == 1.0) return 0.0;
  // Negated so that a NaN gain also gives the floor.
  if (!(gain > 0.0)) return floor;
  const double db = 20.0 * std::log10(gain);
  return db < floor ? floor : db;
}

double Gain_FromDecibels(double decibels, double floor) {
  if (decibels == 0.0) return 1.0;
  if (!(decibels > floor)) return 0.0;
  return std::pow(10.0, decibels / 20.0);
}
