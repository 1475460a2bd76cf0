// The values of an event's mode fields: audio channel modes, the stretch flag
// word, the video switch word and the envelope keys an event carries besides
// volume and velocity; the pitch ratio of a shift in semitones.
#pragma once

#include <cstdint>

// Audio channel modes.
enum : int32_t {
  QZCHANNELS_BOTH = 1000,
  QZCHANNELS_RIGHT = 1001,
  QZCHANNELS_LEFT = 1002,
  QZCHANNELS_RIGHT_MONO = 1003,
  QZCHANNELS_LEFT_MONO = 1004,
  QZCHANNELS_COMBINED = 1005,
  QZCHANNELS_SWAPPED = 1006,
};

// Audio stretch flag word.
enum : uint32_t {
  QZSTRETCH_F_PHASE_INVERT = 0x1,
  QZSTRETCH_F_PITCH_TIED = 0x2,
  QZSTRETCH_METHOD_MASK = 0xC,
  QZSTRETCH_F_PITCH_OPTION = 0x10,
};

// Video switch word.
enum : uint32_t {
  QZVIDEOSW_MAINTAIN_ASPECT = 0x1,
  QZVIDEOSW_FORCE_RESAMPLE = 0x80,
  QZVIDEOSW_REDUCE_FLICKER = 0x100,
  QZVIDEOSW_SMART_RESAMPLE = 0x200,
};

// Event envelope keys besides volume and velocity.
enum : int32_t {
  kEnvEventKey199 = 199,
  kEnvEventKey201 = 201,
};

// The playback-rate ratio of a pitch shift in semitones (linear between the
// semitones of an octave table); 1 for NaN, the shift held to a hundred octaves.
double Pitch_SemitonesToRatio(double semitones);
