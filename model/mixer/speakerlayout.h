// Speaker positions of the channels of multichannel media: where each channel
// of a WAVEFORMATEXTENSIBLE channel mask sits in the listening area, and the
// walk over a mask that hands out one channel, or one stereo pair, at a time.
#pragma once

#include <cstdint>

// Speakers of the standard channel mask (bit numbers).
constexpr int kSpeakerCount = 18;

// One speaker: x from -1 (left) to 1 (right), y from -1 (rear) to 1 (front),
// and the speakers of the surround master a track panned there feeds.
struct SpeakerPosition {
  float x;
  float y;
  uint32_t mask;
};

// Fills the record from the table (a mask of 0 becomes the default surround
// mask of the preferences); an index of kSpeakerCount or more leaves it as it
// was. Always 1.
int SpeakerLayout_Init(SpeakerPosition* record, int index);

// Takes the next speaker of the mask: shifts the mask right, advancing the
// index, to its lowest set bit, fills the record and clears that bit. With
// "Group Multichannel Stereo Pairs" on (and stereo not split into mono), the
// left speaker of a pair (front, back, front of centre, side) whose partner
// is also in the mask takes the partner too: x 0, the masks joined, count 2.
// Returns the channels taken (1 or 2), 0 when the mask is empty.
uint32_t SpeakerLayout_NextChannel(uint32_t* mask, int* index, SpeakerPosition* record);
