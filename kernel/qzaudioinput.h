// Audio input devices: the system's wave inputs, and after them a clocked
// test-signal input that produces a known tone on each channel. The test
// signal is clocked by whoever reads it (the transport reads one block per
// output block), so a recording of it holds exactly the samples that
// QzTestSignal_Sample gives for its frame positions.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

// The test signal's format: 48 kHz, two channels, 24-bit PCM.
constexpr uint32_t QZTESTSIGNAL_RATE = 48000;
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

// Number of input devices: the system's wave inputs, then the test signal (always present).
int32_t QzAudioInput_GetCount();
// E_INVALIDARG for an index out of range, E_POINTER for null.
HRESULT QzAudioInput_GetInfo(int32_t index, QzAudioInputInfo* info);
// The index of the test-signal input.
int32_t QzAudioInput_GetTestSignalIndex();
// Reads `frames` frames of the device's format starting at frame `position`
// of its clock into `buffer`. The test signal answers at once; a system wave
// input is not read through this call (E_NOTIMPL).
HRESULT QzAudioInput_Read(int32_t index, int64_t position, uint32_t frames, void* buffer);

// The 24-bit sample of the test signal on a channel at a frame position.
int32_t QzTestSignal_Sample(uint32_t channel, int64_t position);
