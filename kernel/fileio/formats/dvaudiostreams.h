// The streams of sound that DV frames carry in their audio blocks, found from
// the AAUX SOURCE packs of the frames' two audio areas. Shared by the raw DV
// and the type-1 AVI readers.
#pragma once

#include <cstdint>

#include "kernel/fileio/readers/fileaccess.h"
#include "kernel/fileio/readers/parsedmedia.h"

// What one AAUX SOURCE pack says.
struct QzDVAudioSource {
  bool present = false;
  int extraSamples = 0;  // samples in the frame less the least for the rate
  int mode = 0;          // audio mode; kQzDVNoAudioMode for none
  bool is625 = false;
  int rateCode = 0;      // 0 48 kHz, 1 44.1 kHz, 2 32 kHz
  int quantisation = 0;  // 0 16 bits, 1 12 bits
};
constexpr int kQzDVNoAudioMode = 0xF;

// The pack of audio area `area` (0 or 1) of the frame at `frameOffset`, from
// the first of the area's sequences whose pack block is whole; `present`
// false when none is.
HRESULT QzDV_ReadAudioSource(const QzFileAccess& file, int64_t frameOffset, bool is625, int area,
                             QzDVAudioSource* source);
// The sample rate of a pack's rate code; 0 for a code DV does not use.
int QzDV_AudioRate(int rateCode);

// Adds the sound streams of the DV video `video` to `media`: none when the
// first frame carries no sound, or sound the DV codec service cannot decode.
// Each frame's sample count comes from its own pack; a frame whose pack is
// missing or disagrees with the first frame's is silent for the locked count.
HRESULT QzDV_AddAudioStreams(const QzFileAccess& file, const QzParsedVideo& video, QzParsedMedia* media);
