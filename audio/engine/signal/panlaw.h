// Pan laws: the 2-by-2 gain matrix that takes one stereo source into one
// channel pair of a destination (a stereo bus or master, or one pair of a
// surround mix).
#pragma once

#include <cstdint>

#include "kernel/audio/qzaudiolowlevel.h"

// The pan position handed to the laws.
struct PanLawInput {
  float gainA;        // towards the pair's first channel (left; centre in the centre/LFE pair)
  float gainB;        // towards the pair's second channel (right; LFE)
  float x;            // -1 full left .. +1 full right
  float y;            // -1 rear .. +1 front; surround pairs only
  float centre;       // 0 .. 1, the centre speaker's share in surround panning
  float smoothness;   // carried, not used by the laws
  uint32_t enableMask;  // PANLAW_CH_* bits; surround pairs only
};

enum PanLaw : int32_t {
  PANLAW_ADD_CHANNELS = 0,
  PANLAW_CONSTANT_POWER = 1,
  PANLAW_BALANCE_0DB = 2,
  PANLAW_BALANCE_3DB = 3,
  PANLAW_BALANCE_6DB = 4,
  PANLAW_FILM = 5,
};
constexpr int32_t PANLAW_COUNT = 6;

// Speaker bits of channel masks.
constexpr uint32_t PANLAW_CH_FRONT_LEFT = 0x1;
constexpr uint32_t PANLAW_CH_FRONT_RIGHT = 0x2;
constexpr uint32_t PANLAW_CH_CENTRE = 0x4;
constexpr uint32_t PANLAW_CH_LFE = 0x8;
constexpr uint32_t PANLAW_CH_SURROUND_LEFT = 0x10;
constexpr uint32_t PANLAW_CH_SURROUND_RIGHT = 0x20;

// Destination pairs; 0 is a plain stereo destination.
constexpr uint32_t PANLAW_PAIR_STEREO = 0;
constexpr uint32_t PANLAW_PAIR_FRONT = PANLAW_CH_FRONT_LEFT | PANLAW_CH_FRONT_RIGHT;
constexpr uint32_t PANLAW_PAIR_SURROUND = PANLAW_CH_SURROUND_LEFT | PANLAW_CH_SURROUND_RIGHT;
constexpr uint32_t PANLAW_PAIR_CENTRE_LFE = PANLAW_CH_CENTRE | PANLAW_CH_LFE;

// Fills the matrix for the law and destination pair; a law outside 0..5
// leaves it untouched. Returns 0.
int32_t SurroundPan_ComputeGains(const PanLawInput* input, tQZENGINE_PAN2STEREO* result, int32_t law,
                                 uint32_t pairMask);
