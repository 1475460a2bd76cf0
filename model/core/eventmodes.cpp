/*
 * Turns a pitch shift into a rate ratio by splitting it into whole octaves and a remainder under
 * twelve semitones, which is interpolated from the table.
 */
#include "model/core/eventmodes.h"

#include <cmath>

double Pitch_SemitonesToRatio(double x) {
  static const double kTable[13] = {1.0,            1.059448242188, 1.122451782227, 1.189193725586, 1.259918212891,
                                    1.334838867188, 1.414199829102, 1.498306274414, 1.587387084961, 1.681777954102,
                                    1.781784057617, 1.887741088867, 2.0};
  if (std::isnan(x)) return 1.0;
  if (x > 1200) x = 1200;  // a hundred octaves either way is past any audible use
  if (x < -1200) x = -1200;
  const int n = static_cast<int>(x);
  int octave = n / 12;
  double y = x - 12.0 * octave;
  // The cast truncates toward zero, so -1 gives octave 0 and y -1; this turns them into octave -1
  // and y 11, for a ratio of 1.8877 / 2, about 0.944.
  if (octave < 1 && y < 0) {
    y += 12;
    octave -= 1;
  }
  int f = static_cast<int>(y);
  if (f > 11) f = 11;
  if (f < 0) f = 0;
  const double ratio = kTable[f] + (y - f) * (kTable[f + 1] - kTable[f]);
  return octave >= 0 ? ratio * std::ldexp(1.0, octave) : ratio / std::ldexp(1.0, -octave);
}
