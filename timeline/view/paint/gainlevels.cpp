#include "timeline/view/paint/gainlevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/mixer/qzmixer.h"

namespace {
// Added away from zero before truncating, so a level that falls short of a
// whole tenth by less than a tenth of a tenth (rounding of the logarithm)
// counts as that tenth.
constexpr double kTenthsNudge = 0.1;
constexpr double kTenthsPerDecade = 200.0;
}  // namespace

int32_t GainToTenthsDb(double gain, int32_t floor) {
  const double a = std::fabs(gain);
  if (a == 1.0) return 0;
  if (a == 0.0 || std::isnan(a)) return floor;
  const double tenths = kTenthsPerDecade * std::log10(a);
  if (a > 1.0) {
    // Huge gains stop at the largest representable level instead of overflowing.
    return static_cast<int32_t>(std::min(tenths + kTenthsNudge, 2147483647.0));
  }
  const double low = tenths - kTenthsNudge;
  if (low <= static_cast<double>(floor)) return floor;
  return std::max(floor, static_cast<int32_t>(low));
}

double TenthsDbToGain(int32_t tenths, int32_t floor) {
  if (tenths == 0) return 1.0;
  if (tenths <= floor) return 0.0;
  return std::pow(10.0, tenths / kTenthsPerDecade);
}

bool Track_IsLfeOnly(const MixerChannel* channel) {
  return channel && channel->GetPan().mode == kChannelPanModeLfeOnly;
}

int Channel_HasPanner(const MixerChannel* channel) {
  if (!channel || channel->GetKind() == kMixerMaster || Track_IsLfeOnly(channel)) return 0;
  return 1;
}

bool Handle_IsValid(intptr_t value) { return value != 0 && value != -1; }

void TenWordRecord_Init(uint32_t record[10], uint32_t firstWord) {
  std::memset(record, 0, 10 * sizeof(uint32_t));
  record[0] = firstWord;
}

void TenWordRecord_InitOne(uint32_t record[10]) { TenWordRecord_Init(record, 1); }
