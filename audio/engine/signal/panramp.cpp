/*
 * Mixes stereo frames while the pan moves from one position to another along an envelope segment's
 * curve. PanRamp_Mix turns the curve into a share that runs from 0 to 1, stepped by additions, and
 * gets the gains from it: once per call in block mode, from the gains at both ends for the
 * add-channels and balance laws, or frame by frame for the others. Add-channels ramps on the left
 * side outside block mode go to an SSE2 or a portable loop instead.
 */
#include "audio/engine/signal/panramp.h"

#include <emmintrin.h>

#include <cmath>

#include "audio/engine/signal/panlaw.h"
#include "kernel/audio/qzaudiolowlevel.h"
#include "kernel/base/qzcpu.h"

namespace {

constexpr double kPanRampQuarterPi = 3.14159265358979323846 / 4.0;
constexpr double kPowerHalf = 0.707;
constexpr double kSilentDb = -96.0;

double Db(double gain) {
  // Zero has no logarithm, so it maps to the floor that PanRamp_BalanceGains later turns back into
  // an exact zero.
  if (gain <= 0.0) return kSilentDb;
  if (gain == 1.0) return 0.0;
  return 20.0 * std::log10(gain);
}

// sin and cos of the pan angle by their series.
void SinCos(double a, double* s, double* c) {
  // Meant for angles up to a quarter of pi, which pans within -1 to 1 keep to; the first term left
  // out is then about 2.5e-8 for the cosine and smaller for the sine.
  const double a2 = a * a;
  *s = a * (1 - a2 / 6 * (1 - a2 / 20 * (1 - a2 / 42 * (1 - a2 / 72))));
  *c = 1 - a2 / 2 * (1 - a2 / 12 * (1 - a2 / 30 * (1 - a2 / 56)));
}

// The four matrix gains at one point of the ramp.
tQZENGINE_PAN2STEREO GainsAt(double pan, double a, double b, bool leftSide, int32_t law) {
  tQZENGINE_PAN2STEREO g = {0, 0, 0, 0};
  switch (law) {
    case PANLAW_ADD_CHANNELS:
      // leftSide is taken as given and not checked against the pan: with it set, pan 0.5 would
      // give a right gain of 1.5 b and a negative feed. Both forms agree at pan 0.
      if (leftSide) {
        g.g0 = float(a);
        g.g1 = float((pan + 1) * b);
        g.g3 = float(-pan * a);
      } else {
        g.g0 = float((1 - pan) * a);
        g.g1 = float(b);
        g.g2 = float(pan * b);
      }
      break;
    case PANLAW_CONSTANT_POWER:
    case PANLAW_FILM: {
      double s, c;
      // The minus sign makes s positive on the left: pan -1 gives s = c = 0.7071 and a left factor
      // just under 1, pan 0 gives 0.707 on both sides.
      SinCos(-pan * kPanRampQuarterPi, &s, &c);
      g.g0 = float((c + s) * kPowerHalf * a);
      g.g1 = float((c - s) * kPowerHalf * b);
      break;
    }
    case PANLAW_BALANCE_0DB:
    case PANLAW_BALANCE_3DB:
    case PANLAW_BALANCE_6DB: {
      const double centre = law == PANLAW_BALANCE_0DB ? 0.0 : law == PANLAW_BALANCE_3DB ? -3.0 : -6.0;
      double l, r;
      PanRamp_BalanceGains(pan, centre, a, b, &l, &r);
      g.g0 = float(l);
      g.g1 = float(r);
      break;
    }
  }
  return g;
}

// The share of the way from the start pan to the end pan, stepped per frame.
SegmentSteps ShareSteps(const EnvelopeSegment* segment) {
  // Working on a copy keeps the caller's segment unchanged; only the two values are replaced, so
  // the share follows the segment's own curve.
  EnvelopeSegment share = *segment;
  share.startValue = 0.0f;
  share.endValue = 1.0f;
  return EnvelopeSegment_Setup(&share);
}

}  // namespace

void PanRamp_AddChannelsLeftPortable(const EnvelopeSegment* segment, const float* source, float* destination,
                                     uint32_t frames, float gainA, float gainB, bool add) {
  const double start = segment->startPan, end = segment->endPan;
  // Own right gain from (start + 1) B to (end + 1) B, feed from -start A to -end A.
  const double own0 = (start + 1) * gainB, ownDelta = (end + 1) * gainB - own0;
  const double feed0 = -start * gainA, feedDelta = -end * gainA - feed0;
  SegmentSteps k = ShareSteps(segment);
  for (uint32_t f = 0; f < frames; ++f) {
    const float own = float(own0 + ownDelta * k.v), feed = float(feed0 + feedDelta * k.v);
    const float l = source[2 * f], r = source[2 * f + 1];
    const float outL = gainA * l + feed * r, outR = own * r;
    destination[2 * f] = add ? destination[2 * f] + outL : outL;
    destination[2 * f + 1] = add ? destination[2 * f + 1] + outR : outR;
    // The order matters: v has to move by the old d1 before d1 and d2 change, or the curve is off
    // from the first step.
    k.v += k.d1;
    k.d1 += k.d2;
    k.d2 += k.d3;
  }
}

void PanRamp_AddChannelsLeftSse2(const EnvelopeSegment* segment, const float* source, float* destination,
                                 uint32_t frames, float gainA, float gainB, bool add) {
  const double start = segment->startPan, end = segment->endPan;
  // Lane 0 the feed into the left channel, lane 1 the right channel's own gain.
  const __m128d base = _mm_set_pd((start + 1) * gainB, -start * gainA);
  const __m128d delta = _mm_sub_pd(_mm_set_pd((end + 1) * gainB, -end * gainA), base);
  const __m128 keep = _mm_set_ps(0.0f, 0.0f, 0.0f, gainA);
  SegmentSteps k = ShareSteps(segment);
  for (uint32_t f = 0; f < frames; ++f) {
    const __m128 gains = _mm_cvtpd_ps(_mm_add_pd(base, _mm_mul_pd(delta, _mm_set1_pd(k.v))));  // feed, own
    // Loads exactly one frame of 8 bytes with no alignment needed, so the last frame reads nothing
    // past the buffer.
    const __m128 frame = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(source + 2 * f)));  // l, r
    const __m128 right = _mm_shuffle_ps(frame, frame, _MM_SHUFFLE(1, 1, 1, 1));
    // Left: A l + feed r; right: own r.
    const __m128 left = _mm_add_ss(_mm_mul_ss(keep, frame), _mm_mul_ss(gains, right));
    const __m128 ownR = _mm_mul_ps(_mm_shuffle_ps(gains, gains, _MM_SHUFFLE(1, 1, 1, 1)), right);
    __m128 out = _mm_unpacklo_ps(left, ownR);
    if (add) out = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(destination + 2 * f))), out);
    _mm_store_sd(reinterpret_cast<double*>(destination + 2 * f), _mm_castps_pd(out));
    k.v += k.d1;
    k.d1 += k.d2;
    k.d2 += k.d3;
  }
}

void PanRamp_BalanceGains(double pan, double centreDb, double gainA, double gainB, double* left, double* right) {
  // Example at -3 dB, pan -0.5 and unity gains: left is -3 + 1.5 = -1.5 dB, about 0.841, and right
  // is -3 - 6.02 = -9.02 dB, about 0.354.
  double l = Db(gainA) + centreDb, r = Db(gainB) + centreDb;
  if (pan < 0) {
    l += centreDb * pan;
    r += Db(pan + 1);
  } else {
    l += Db(1 - pan);
    r += -centreDb * pan;
  }
  *left = std::pow(10.0, l / 20.0);
  *right = std::pow(10.0, r / 20.0);
  if (l <= kSilentDb) *left = 0.0;
  if (r <= kSilentDb) *right = 0.0;
}

void PanRamp_Mix(const EnvelopeSegment* segment, const EnvelopeSegment* pan, const float* source,
                 float* destination, uint32_t frames, float gainA, float gainB, bool blockMode, bool add,
                 bool leftSide, int32_t law) {
  if (law < 0 || law >= PANLAW_COUNT) return;
  const double start = pan->startPan, end = pan->endPan;
  if (law == PANLAW_ADD_CHANNELS && leftSide && !blockMode) {
    EnvelopeSegment ramp = *segment;
    // The add-channels loops read pans and curve from one segment, while here they come in two.
    ramp.startPan = pan->startPan;
    ramp.endPan = pan->endPan;
    if (QzGetCPUSupport(QZCPU_SSE2)) PanRamp_AddChannelsLeftSse2(&ramp, source, destination, frames, gainA, gainB, add);
    else PanRamp_AddChannelsLeftPortable(&ramp, source, destination, frames, gainA, gainB, add);
    return;
  }
  // The ramp's share of the way from the start pan to the end pan, stepped per frame;
  // the law's gains are evaluated at the two ends and ramped along the same share
  // for the laws that are linear in the pan, and at each frame's pan otherwise.
  EnvelopeSegment share = *segment;
  share.startValue = 0.0f;
  share.endValue = 1.0f;
  SegmentSteps k = EnvelopeSegment_Setup(&share);
  if (blockMode) {
    // One set of gains, taken at the share's first value, holds for all frames of the call.
    const tQZENGINE_PAN2STEREO g = GainsAt(start + (end - start) * k.v, gainA, gainB, leftSide, law);
    if (add) {
      LowLevel_1To1_StaticPan_Float(source, destination, frames, &g, 2);
      return;
    }
    // The destination may be the source.
    LowLevel_StaticPanSet_Float(source, destination, frames, &g);
    return;
  }
  const bool balance = law >= PANLAW_BALANCE_0DB && law <= PANLAW_BALANCE_6DB;
  tQZENGINE_PAN2STEREO from = {}, to = {};
  if (balance || law == PANLAW_ADD_CHANNELS) {
    from = GainsAt(start, gainA, gainB, leftSide, law);
    to = GainsAt(end, gainA, gainB, leftSide, law);
  }
  for (uint32_t f = 0; f < frames; ++f) {
    tQZENGINE_PAN2STEREO g;
    if (balance || law == PANLAW_ADD_CHANNELS) {
      const double c = k.v;
      g.g0 = float(from.g0 + (double(to.g0) - from.g0) * c);
      g.g1 = float(from.g1 + (double(to.g1) - from.g1) * c);
      g.g2 = float(from.g2 + (double(to.g2) - from.g2) * c);
      g.g3 = float(from.g3 + (double(to.g3) - from.g3) * c);
    } else {
      g = GainsAt(start + (end - start) * k.v, gainA, gainB, leftSide, law);
    }
    // Both samples are read before either is written, so when overwriting, the destination may be
    // the source.
    const float l = source[2 * f], r = source[2 * f + 1];
    const float outL = g.g0 * l + g.g3 * r, outR = g.g1 * r + g.g2 * l;
    destination[2 * f] = add ? destination[2 * f] + outL : outL;
    destination[2 * f + 1] = add ? destination[2 * f + 1] + outR : outR;
    k.v += k.d1;
    k.d1 += k.d2;
    k.d2 += k.d3;
  }
}
