// Folding audio between channel layouts: a 5.1 output played on a stereo or
// mono device (the downmix, by tables built once from the preferences), and
// one stereo pair of a 5.1 mix folded into a stereo or mono mixdown (by the
// preferences' ratios as they stand at each call). Buffers hold interleaved
// 32-bit floats; a 5.1 buffer is front left, front right, centre, LFE, rear
// left, rear right. Both answer OUTPUTFOLD_HANDLED or OUTPUTFOLD_NOT_HANDLED
// (the caller's default conversion then applies); any thread may call them.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

constexpr int32_t OUTPUTFOLD_HANDLED = 0;
constexpr int32_t OUTPUTFOLD_NOT_HANDLED = 1;
constexpr int32_t OUTPUTFOLD_SURROUND_CHANNELS = 6;

// One gain per 5.1 channel in buffer order.
struct OutputFoldTables {
  float stereo[OUTPUTFOLD_SURROUND_CHANNELS];  // front, front, centre, 0, rear, rear
  float mono[OUTPUTFOLD_SURROUND_CHANNELS];    // front, front, front, 0, rear, rear
};
// The tables of the downmix: built from the downmix preferences at the first
// call (normalised when "Normalize Audio Downmix levels" is on) and kept
// unchanged while the program runs.
const OutputFoldTables& OutputFold_DownmixTables();
// The same tables from the given ratios; what the first call builds.
OutputFoldTables OutputFold_MakeTables(float front, float rear, float centre, bool normalize);

// A 5.1 source played on a device of fewer channels: 6 to 2 (summed to mono
// in both channels for a destination mask of the centre alone), 6 to 1, and
// a stereo source to a centre-only pair. The destination is overwritten.
// The channel masks are the formats' own for extensible formats, else front
// left and right.
int32_t OutputFold_DownmixCallback(const WAVEFORMATEX* destinationFormat, float* destination,
                                   const WAVEFORMATEX* sourceFormat, const float* source, uint32_t frames);

// Adds one stereo pair of a 5.1 mix (`pairMask` 0x03 front, 0x0c centre and
// LFE, 0x30 rear) into a stereo or mono destination at the pair's ratio:
// the front ratio, the centre ratio on the centre alone (the LFE is left
// out), the rear ratio; unity for any other mask. `scratch` holds `frames`
// stereo frames.
int32_t OutputFold_PairCallback(const WAVEFORMATEX* destinationFormat, float* destination,
                                const WAVEFORMATEX* sourceFormat, const float* source, uint32_t frames,
                                uint32_t pairMask, float* scratch);
