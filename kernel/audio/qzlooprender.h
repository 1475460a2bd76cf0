// The loop renderer: plays a loop (audio with a known number of beats) at
// another tempo by slicing it at its beats. Each beat of the output starts
// the matching beat of the loop, which plays at the renderer's speed until
// the next output beat begins (cut short when the output is faster, followed
// by silence when it is slower), so the loop keeps its pitch while its beats
// follow the target tempo. Stands in for the maker's kernel loop renderer
// (our own beat slicer, not its stretching); the engine's loop-tempo stage
// calls it.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

// A loop in memory: its beats, its own tempo and its frames (16-bit PCM or
// 32-bit float, one or two channels, interleaved).
struct QzLoopSource {
  uint32_t beats;
  double tempo;             // beats per minute; 0 takes beats over the loop's length
  const void* frames;
  int64_t frameCount;
  WAVEFORMATEX format;
};

// The tempo handed to the renderer.
struct QzLoopTempo {
  uint32_t microsecondsPerBeat;
  uint32_t reserved[3];
};

// The loop's own tempo: its given tempo, else beats over its length; 0 when
// neither is known.
double QzLoop_SourceTempo(const QzLoopSource* loop);

// Adds `frames` stereo float frames of the loop rendered at the target tempo
// into `destination`, from output frame `position` after the output frame
// where source frame `startFrame` plays (the beat grid lies on the loop's
// frame 0; positions wrap around the loop's length at the target tempo).
// Left and right are scaled by the two gains; `speed` is how many source
// frames one output frame advances (the source rate over the output rate,
// times a pitch factor). The arguments marked reserved, the mode and the
// scratch area are not used by this renderer. E_POINTER without loop,
// destination, tempo or output format; E_INVALIDARG for a loop or tempo it
// cannot play (no beats, frames, rate or tempo, another sample type).
HRESULT loop_AddLoopToBuffer(const QzLoopSource* loop, int64_t position, float* destination, int32_t frames,
                             int32_t reserved, int32_t startFrame, int32_t mode, float gainLeft, float gainRight,
                             double speed, const QzLoopTempo* tempo, void* scratch, int32_t reserved2,
                             int32_t reserved3, int32_t reserved4, const WAVEFORMATEX* outputFormat);
