// The time stretcher: plays audio longer or shorter at its own pitch. It lays
// windowed pieces of the input (half-overlapping Hann windows) one after the
// other at the output's pace, each taken from near its nominal place in the
// input where it best continues the piece before it (waveform-similarity
// overlap-add), so that periodic sound keeps its period across the joins.
//
// Output frame t corresponds to input frame t / time factor; at a time factor
// of 1 the output is the input itself. The worker pulls its input from a
// source at the positions it needs (reading each input frame once while the
// output is pulled in order); a pull that does not continue the last one
// starts it afresh at its place. 32-bit float frames of any channel count.
// This stretcher does not shift pitch itself: a pitch change is a resample
// around it (QzTimeStretch_SupportsPitch answers false).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

// Stretcher types of QzTimeStretch_CreateTimeStretchWorker.
constexpr int32_t QZTIMESTRETCH_CLASSIC = 0;  // the stretch methods 0 and 1
constexpr int32_t QZTIMESTRETCH_SMOOTH = 2;   // stretch method 2: longer pieces, wider search
constexpr int32_t QZTIMESTRETCH_PLAIN = 3;    // stretch method 3: as the classic type

// Where the stretcher reads its input.
class IQzTimeStretchSource {
 public:
  // `frames` interleaved float frames of the input from frame `position` (may
  // be negative) into `out`; frames the source cannot give are silence.
  virtual HRESULT ReadInput(int64_t position, int32_t frames, float* out) = 0;

 protected:
  ~IQzTimeStretchSource() = default;
};

class IQzTimeStretchWorker {
 public:
  virtual ~IQzTimeStretchWorker() = default;
  // The format (32-bit float), the time factor (output length over input
  // length, 1/16 to 16), a pitch factor (1 here), the formant factor and its
  // switch (not used without a pitch change), the stretch mode (the window
  // length; -1 the type's own) and the quality (0 to 1: how far a piece may
  // move to fit). E_INVALIDARG for a format or factor it cannot take, which
  // leaves the worker making silence.
  virtual HRESULT Setup(const WAVEFORMATEX* format, double timeFactor, double pitchFactor, double formantFactor,
                        BOOL formant, int32_t mode, float quality) = 0;
  // `frames` output frames from output frame `position` into `out`.
  virtual HRESULT Process(IQzTimeStretchSource* source, int64_t position, int32_t frames, float* out) = 0;
  // The most input frames one read of the source asks for.
  virtual int32_t GetMaxReadFrames() const = 0;
  virtual double GetTimeFactor() const = 0;
  // The next pull starts afresh wherever it is.
  virtual void Reset() = 0;
};

// E_INVALIDARG for another type, E_OUTOFMEMORY.
HRESULT QzTimeStretch_CreateTimeStretchWorker(int32_t type, IQzTimeStretchWorker** out);
// Whether the stretcher of the type shifts pitch itself in the mode.
BOOL QzTimeStretch_SupportsPitch(int32_t type, int32_t mode);
