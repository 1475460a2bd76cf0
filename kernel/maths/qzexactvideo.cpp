#include "kernel/maths/qzexactvideo.h"

#include <cmath>
#include <iterator>

#include "kernel/dib/qzvideoextension.h"

namespace {

// How far a rate or ratio may lie from a standard one and still stand for
// it (the project properties' lists match typed values as closely).
constexpr double kExactRateTolerance = 0.005;
constexpr double kExactAspectTolerance = 0.0001;

constexpr double kStandardRates[] = {
    12.0, 12.5, 15000.0 / 1001.0, 15.0, 24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0,
    48000.0 / 1001.0, 48.0, 50.0, 60000.0 / 1001.0, 60.0, 120000.0 / 1001.0, 120.0,
};

// The pixel aspects of the project presets: square, 525 and 625 lines in 4:3
// and 16:9, and the anamorphic 1440-wide HD frame.
constexpr double kStandardAspects[] = {
    1.0, kQzPixelAspect525, kQzPixelAspect525Wide, kQzPixelAspect625, kQzPixelAspect625Wide, 4.0 / 3.0,
};

double Nearest(double value, const double* standards, int count, double tolerance) {
  if (!(value > 0)) return value;
  for (int i = 0; i < count; ++i)
    if (std::fabs(value - standards[i]) <= tolerance) return standards[i];
  return value;
}

}  // namespace

double QzVideo_ApproxFrameRateToExact(double rate) {
  return Nearest(rate, kStandardRates, int(std::size(kStandardRates)), kExactRateTolerance);
}

double QzVideo_ApproxPixelAspectToExact(double aspect) {
  return Nearest(aspect, kStandardAspects, int(std::size(kStandardAspects)), kExactAspectTolerance);
}
