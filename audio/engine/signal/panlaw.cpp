/*
 * Turns a pan position into the four gains that take a stereo source into one channel pair. The
 * entry point picks the pair from the mask, runs one law, and for surround pairs then silences the
 * channels that are not enabled. In the result g0 and g1 carry each source channel to its own
 * side, g2 feeds left into right and g3 feeds right into left. Each law clears the matrix before
 * filling it, so nothing from an earlier call remains.
 */
#include "audio/engine/signal/panlaw.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarterPi = kPi / 4.0;
constexpr double kDegree = kPi / 180.0;
constexpr double kHalf = 0.5;

// 0 at 0, -3 dB at one half, 1 at 1.
double PowerCubic(double t) {
  return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t;
}

void Clear(tQZENGINE_PAN2STEREO* r) { *r = {0.0f, 0.0f, 0.0f, 0.0f}; }

void Scale(tQZENGINE_PAN2STEREO* r, float k) {
  r->g0 = float(r->g0 * double(k));
  r->g1 = float(r->g1 * double(k));
  r->g2 = float(r->g2 * double(k));
  r->g3 = float(r->g3 * double(k));
}

void StereoCubic(const PanLawInput& in, tQZENGINE_PAN2STEREO* r) {
  // u is the left share: 1 at full left, 0.5 in the middle, 0 at full right. The middle gives
  // about 0.707 on both sides, and x = 0.5 gives u = 0.25, so about 0.46 left and 0.85 right.
  const double u = 1.0 - (double(in.x) + 1.0) / 2.0;
  Clear(r);
  r->g0 = float(in.gainA * PowerCubic(u));
  r->g1 = float(in.gainB * PowerCubic(1.0 - u));
}

void AddChannels(const PanLawInput& in, tQZENGINE_PAN2STEREO* r, uint32_t pair) {
  const double a = in.gainA, b = in.gainB, x = in.x, y = in.y;
  Clear(r);
  if (pair == PANLAW_PAIR_CENTRE_LFE) {
    double v = in.centre * a * (x < 0 ? x + 1.0 : 1.0 - x) * kHalf;
    if (y < 0) v *= float(y + 1.0);
    r->g0 = r->g3 = float(v);
    r->g1 = r->g2 = float(b * kHalf);
    return;
  }
  // The side panned towards keeps its own channel and also takes what the other side gives up:
  // with unity gains, x = -0.25 leaves 0.75 of the right channel on the right and feeds 0.25 of it
  // into the left.
  if (x < 0) {
    r->g0 = float(a);
    r->g1 = float((x + 1.0) * b);
    r->g3 = float(-x * a);
  } else {
    r->g0 = float((1.0 - x) * a);
    r->g1 = float(b);
    r->g2 = float(x * b);
  }
  if (pair == PANLAW_PAIR_FRONT && y < 0) Scale(r, float(y + 1.0));
  if (pair == PANLAW_PAIR_SURROUND && y > 0) Scale(r, float(1.0 - y));
}

void ConstantPower(const PanLawInput& in, tQZENGINE_PAN2STEREO* r, uint32_t pair) {
  if (pair == PANLAW_PAIR_STEREO) return StereoCubic(in, r);
  const double a = in.gainA, b = in.gainB, x = in.x, y = in.y, c = in.centre;
  Clear(r);
  if (pair == PANLAW_PAIR_CENTRE_LFE) {
    r->g0 = r->g3 = float(std::sin(kQuarterPi * (1.0 + y)) * c * a * kHalf);
    r->g1 = r->g2 = float(b * kHalf);
    return;
  }
  double k;
  // The front pair and the centre share the power: a centre of 0.6 leaves the front pair 0.8, as
  // 0.36 + 0.64 = 1. From 1 upwards the front pair is silent, which also keeps the square root
  // from a negative number.
  if (pair == PANLAW_PAIR_FRONT)
    k = c < 1.0 ? std::sqrt(double(float(1.0 - c * c))) * std::sin(kQuarterPi * (1.0 + y)) : 0.0;
  else
    k = std::sin(kQuarterPi * (1.0 - y));
  r->g0 = float(k * a * double(float(std::sin(kQuarterPi * (1.0 - x)))));
  r->g1 = float(k * b * double(float(std::sin(kQuarterPi * (1.0 + x)))));
}

void Balance(const PanLawInput& in, tQZENGINE_PAN2STEREO* r, uint32_t pair, double centreDb) {
  const double a = in.gainA, b = in.gainB, x = in.x, y = in.y;
  const double e = centreDb / 20.0;
  const double level = std::pow(10.0, e);
  Clear(r);
  if (pair == PANLAW_PAIR_STEREO) {
    if (centreDb == 0.0) {
      r->g0 = float(a);
      r->g1 = float(b);
      if (x < 0) r->g1 = float((x + 1.0) * b);
      if (x > 0) r->g0 = float((1.0 - x) * a);
      return;
    }
    const double k = float(level);
    r->g0 = float(k * a);
    r->g1 = float(k * b);
    // The kept side rises from the centre level to unity as the other fades out: at -6 dB and x =
    // -1 its factor is 0.501 * 10^0.3, which is 1.
    if (x < 0) {
      r->g1 = float((x + 1.0) * k * b);
      r->g0 = float(k * a * double(float(std::pow(10.0, e * x))));
    } else if (x > 0) {
      r->g0 = float((1.0 - x) * k * a);
      r->g1 = float(k * b * double(float(std::pow(10.0, -e * x))));
    }
    return;
  }
  if (pair == PANLAW_PAIR_CENTRE_LFE) {
    double v = float(in.centre * a * kHalf);
    v *= y > 0 ? double(float(std::pow(10.0, e * (1.0 - y)))) : double(float(level * (y + 1.0)));
    r->g0 = r->g3 = float(v);
    r->g1 = r->g2 = float(b * kHalf);
    return;
  }
  if (x < 0) {
    r->g0 = float(std::pow(10.0, e * (x + 1.0)) * a);
    r->g1 = float(level * b * (x + 1.0));
  } else {
    r->g0 = float(level * a * (1.0 - x));
    r->g1 = float(std::pow(10.0, e * (1.0 - x)) * b);
  }
  // The front/back factor multiplies the left/right one, so the centre dip counts twice at x = 0,
  // y = 0: the -3 dB law leaves each channel at -6 dB there.
  float k;
  if (pair == PANLAW_PAIR_FRONT)
    k = y > 0 ? float(std::pow(10.0, e * (1.0 - y))) : float(level * (y + 1.0));
  else
    k = y > 0 ? float(level * (1.0 - y)) : float(std::pow(10.0, e * (y + 1.0)));
  Scale(r, k);
}

// Five speakers on a circle: centre 0 degrees, left +30, surround left +110,
// surround right -110, right -30; the position's distance from the middle
// spreads the sound over all of them.
void Film(const PanLawInput& in, tQZENGINE_PAN2STEREO* r, uint32_t pair) {
  if (pair == PANLAW_PAIR_STEREO) return StereoCubic(in, r);
  const double x = in.x, y = in.y, c = in.centre;
  // The angle is 0 straight ahead and positive to the left, so x is negated. The arcs outside the
  // front go from one speaker to the next with a cosine and a sine, which hold the power at 1; 70
  // degrees gives left and surround left about 0.707 each.
  const double theta = std::atan2(-x, y) / kDegree;
  const double radius = std::clamp(std::sqrt(x * x + y * y), 0.0, 1.0);
  double wC = 0, wL = 0, wLs = 0, wRs = 0, wR = 0;
  auto quarter = [](double share) { return share * 90.0 * kDegree; };
  if (theta >= 110) {
    const double phi = quarter((theta - 110) / 140);
    wLs = std::cos(phi);
    wRs = std::sin(phi);
  } else if (theta >= 30) {
    const double phi = quarter((theta - 30) / 80);
    wL = std::cos(phi);
    wLs = std::sin(phi);
  } else if (theta >= 0) {
    const double p = quarter(theta / 30), q = quarter((theta + 30) / 60);
    double K = 1, J = 0;
    if (c < 1) {
      const double sp = std::sin(p), sq = std::sin(q);
      K = c;
      // J is the root of J*J + 2*c*sp*sq*J + c*c - 1 = 0, so that centre, left and right still
      // have power 1 together. With c = 0 the centre is silent and the source sits between left
      // and right alone.
      J = (std::sqrt(4 * c * c * sp * sp * sq * sq - 4 * (c * c - 1)) - 2 * c * sp * sq) / 2;
    }
    wC = c * std::cos(p);
    wL = J * std::sin(q) + K * std::sin(p);
    wR = J * std::cos(q);
  } else if (theta >= -30) {
    const double p = quarter((theta + 30) / 30), q = quarter((theta + 30) / 60);
    double K = 1, J = 0;
    if (c < 1) {
      const double cp = std::cos(p), cq = std::cos(q);
      K = c;
      J = (std::sqrt(4 * c * c * cp * cp * cq * cq - 4 * (c * c - 1)) - 2 * c * cp * cq) / 2;
    }
    wC = c * std::sin(p);
    wL = J * std::sin(q);
    wR = K * std::cos(p) + J * std::cos(q);
  } else if (theta >= -110) {
    const double phi = quarter((theta + 110) / 80);
    wRs = std::cos(phi);
    wR = std::sin(phi);
  } else {
    const double phi = quarter((theta + 250) / 140);
    wLs = std::cos(phi);
    wRs = std::sin(phi);
  }
  const double s = std::sqrt(0.2);
  double D = 1, E = c != 0 ? wC / c : 0, U = 1;
  if (c < 1) {
    D = std::sqrt((3 - c * c) / 2);
    E = wC;
    U = c;
  }
  const double S = s * (E * U + D * wL + wLs + wRs + D * wR);
  const double T = 2 * radius * S;
  // G is how much of the even spread is added: it solves the quadratic that makes the five powers
  // sum to 1. At radius 0 it is 1, and with c = 1 every speaker then gets sqrt(0.2), about 0.447;
  // at radius 1 it is 0.
  const double G = (std::sqrt(T * T - 4 * (radius * radius - 1)) - T) / 2;
  const double gC = radius * wC + G * c * s;
  const double gL = radius * wL + G * D * s;
  const double gR = radius * wR + G * D * s;
  const double gLs = radius * wLs + G * s;
  const double gRs = radius * wRs + G * s;
  Clear(r);
  if (pair == PANLAW_PAIR_FRONT) {
    r->g0 = float(double(float(gL)) * in.gainA);
    r->g1 = float(double(float(gR)) * in.gainB);
  } else if (pair == PANLAW_PAIR_SURROUND) {
    r->g0 = float(double(float(gLs)) * in.gainA);
    r->g1 = float(double(float(gRs)) * in.gainB);
  } else {
    r->g0 = r->g3 = float(double(float(gC)) * in.gainA * kHalf);
    r->g1 = r->g2 = float(in.gainB * kHalf);
  }
}

// Clear enable bits silence the pair's channels.
void ApplyEnableMask(tQZENGINE_PAN2STEREO* r, uint32_t pair, uint32_t mask) {
  uint32_t first, second;
  if (pair == PANLAW_PAIR_FRONT) first = PANLAW_CH_FRONT_LEFT, second = PANLAW_CH_FRONT_RIGHT;
  else if (pair == PANLAW_PAIR_SURROUND) first = PANLAW_CH_SURROUND_LEFT, second = PANLAW_CH_SURROUND_RIGHT;
  else if (pair == PANLAW_PAIR_CENTRE_LFE) first = PANLAW_CH_CENTRE, second = PANLAW_CH_LFE;
  else return;
  if (!(mask & first)) r->g0 = r->g3 = 0.0f;
  if (!(mask & second)) r->g1 = r->g2 = 0.0f;
}

}  // namespace

int32_t SurroundPan_ComputeGains(const PanLawInput* input, tQZENGINE_PAN2STEREO* result, int32_t law,
                                 uint32_t pairMask) {
  if (!input || !result || law < 0 || law >= PANLAW_COUNT) return 0;
  // Any mask naming surround bits picks its pair; the pairs are exclusive.
  uint32_t pair = PANLAW_PAIR_STEREO;
  // The first match wins, so a mask of 0x0f picks the centre/LFE pair.
  if (pairMask & PANLAW_PAIR_SURROUND) pair = PANLAW_PAIR_SURROUND;
  else if (pairMask & PANLAW_PAIR_CENTRE_LFE) pair = PANLAW_PAIR_CENTRE_LFE;
  else if (pairMask & PANLAW_PAIR_FRONT) pair = PANLAW_PAIR_FRONT;
  switch (law) {
    case PANLAW_ADD_CHANNELS: AddChannels(*input, result, pair); break;
    case PANLAW_CONSTANT_POWER: ConstantPower(*input, result, pair); break;
    case PANLAW_BALANCE_0DB: Balance(*input, result, pair, 0.0); break;
    case PANLAW_BALANCE_3DB: Balance(*input, result, pair, -3.0); break;
    case PANLAW_BALANCE_6DB: Balance(*input, result, pair, -6.0); break;
    case PANLAW_FILM: Film(*input, result, pair); break;
  }
  if (pair != PANLAW_PAIR_STEREO) ApplyEnableMask(result, pair, input->enableMask);
  return 0;
}
