// Audio input devices: the system's wave inputs, and after them a clocked
// test-signal input that produces a known tone on each channel (tests may ask
// for further test-signal inputs, each with tones of its own). The test
// signal is clocked by whoever reads it (the transport reads one block per
// output block), so a recording of it holds exactly the samples that
// QzTestSignal_Sample gives for its frame positions.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

// The test signal's format: the devices' rate (kernel/audio/qzclockrate.h),
// two channels, 24-bit PCM.
constexpr uint16_t QZTESTSIGNAL_CHANNELS = 2;
constexpr uint16_t QZTESTSIGNAL_BITS = 24;
// Channel c carries a sine of (c + 1) x 1,000 Hz at half of full scale.
constexpr double QZTESTSIGNAL_BASE_HZ = 1000.0;

enum QzAudioInputKind : int32_t {
  QZAUDIOINPUT_WAVEIN = 1,      // a system wave input
  QZAUDIOINPUT_TESTSIGNAL = 2,  // the built-in test signal
};

struct QzAudioInputInfo {
  QzAudioInputKind kind;
  wchar_t name[64];
  WAVEFORMATEX format;
};

// Number of input devices: the system's wave inputs, then the test signals
// (the first always present).
int32_t QzAudioInput_GetCount();
// E_INVALIDARG for an index out of range, E_POINTER for null.
HRESULT QzAudioInput_GetInfo(int32_t index, QzAudioInputInfo* info);
// The index of the (first) test-signal input; test signal k follows at that index + k.
int32_t QzAudioInput_GetTestSignalIndex();
// How many test-signal inputs there are: 1 unless a test asks for more (1 to
// QZTESTSIGNAL_MAX_INPUTS; other counts are clamped). Any thread.
constexpr int32_t QZTESTSIGNAL_MAX_INPUTS = 4;
void QzAudioInput_SetTestSignalCount(int32_t count);
int32_t QzAudioInput_GetTestSignalCount();
// Reads `frames` frames of the device's format starting at frame `position`
// of its clock into `buffer`. The test signal answers at once; a system wave
// input is not read through this call (E_NOTIMPL).
HRESULT QzAudioInput_Read(int32_t index, int64_t position, uint32_t frames, void* buffer);

// The 24-bit sample of the test signal on a channel at a frame position.
int32_t QzTestSignal_Sample(uint32_t channel, int64_t position);
// The same of test signal `signal` (0 the first): its channel c carries a
// sine of (2 x signal + c + 1) x 1,000 Hz at half of full scale.
int32_t QzTestSignal_InputSample(int32_t signal, uint32_t channel, int64_t position);
