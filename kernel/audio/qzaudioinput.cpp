/*
 * Describes the audio inputs by index and computes the test signals' samples on demand. One index
 * space is split at the wave-input count: lower indexes go to the system's capabilities, the rest
 * to a tone generator. A sample depends on nothing but signal, channel, position and the current
 * clock rate, so reads may come in whatever order or size and still agree. The shared state is the
 * test-signal count, an atomic, and the wave-input count taken once.
 */
#include "kernel/audio/qzaudioinput.h"

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>

#include "kernel/audio/qzclockrate.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTestSignalAmplitude = 4194303.0;  // half of the 24-bit full scale

std::atomic<int32_t> g_testSignals{1};

// The system's inputs are counted once: the list stays as it was at the first look.
int32_t WaveInCount() {
  // A later change in the system's device count would otherwise move the first test signal's index
  // while callers hold it.
  static const int32_t count = static_cast<int32_t>(waveInGetNumDevs());
  return count;
}

WAVEFORMATEX TestSignalFormat() {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = QZTESTSIGNAL_CHANNELS;
  format.nSamplesPerSec = QzClockRate_Get();
  format.wBitsPerSample = QZTESTSIGNAL_BITS;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

}  // namespace

void QzAudioInput_SetTestSignalCount(int32_t count) {
  g_testSignals.store(std::clamp(count, 1, QZTESTSIGNAL_MAX_INPUTS), std::memory_order_relaxed);
}
int32_t QzAudioInput_GetTestSignalCount() { return g_testSignals.load(std::memory_order_relaxed); }

int32_t QzAudioInput_GetCount() { return WaveInCount() + QzAudioInput_GetTestSignalCount(); }
int32_t QzAudioInput_GetTestSignalIndex() { return WaveInCount(); }

HRESULT QzAudioInput_GetInfo(int32_t index, QzAudioInputInfo* info) {
  if (!info) return E_POINTER;
  const int32_t waveIns = WaveInCount();
  if (index < 0 || index >= QzAudioInput_GetCount()) return E_INVALIDARG;
  *info = {};
  if (index >= waveIns) {
    info->kind = QZAUDIOINPUT_TESTSIGNAL;
    wcscpy(info->name, L"Test signal");
    // The further ones are numbered from 2.
    if (index > waveIns) {
      const wchar_t number[] = {L' ', wchar_t(L'1' + (index - waveIns)), L'\0'};
      wcscat(info->name, number);
    }
    info->format = TestSignalFormat();
    return S_OK;
  }
  WAVEINCAPSW caps = {};
  if (waveInGetDevCapsW(static_cast<UINT_PTR>(index), &caps, sizeof caps) != MMSYSERR_NOERROR)
    return E_FAIL;
  info->kind = QZAUDIOINPUT_WAVEIN;
  // The structure was zeroed above, so copying at most 63 characters leaves the last of the 64 as
  // terminator.
  wcsncpy(info->name, caps.szPname, 63);
  info->format = TestSignalFormat();
  info->format.wBitsPerSample = 16;
  info->format.nChannels = caps.wChannels > 1 ? 2 : 1;
  // The borrowed format was worked out for 24-bit stereo, 6 bytes a frame; 16-bit stereo takes 4
  // and mono 2, so both derived fields are set again.
  info->format.nBlockAlign = static_cast<WORD>(info->format.nChannels * 2);
  info->format.nAvgBytesPerSec = info->format.nSamplesPerSec * info->format.nBlockAlign;
  return S_OK;
}

int32_t QzTestSignal_Sample(uint32_t channel, int64_t position) { return QzTestSignal_InputSample(0, channel, position); }

int32_t QzTestSignal_InputSample(int32_t signal, uint32_t channel, int64_t position) {
  const double hz = QZTESTSIGNAL_BASE_HZ * (2.0 * signal + channel + 1);
  // The phase is reduced in whole periods of the rate so that it stays exact for long recordings.
  const uint32_t rate = QzClockRate_Get();
  const int64_t cycle = static_cast<int64_t>(rate);
  // The remainder of a negative position is negative; adding the rate brings it into range, so -1
  // at 48,000 Hz becomes 47,999. One second holds whole cycles of each tone, as they are multiples
  // of 1,000 Hz.
  const int64_t n = ((position % cycle) + cycle) % cycle;
  return static_cast<int32_t>(std::lround(std::sin(kTwoPi * hz * double(n) / rate) * kTestSignalAmplitude));
}

HRESULT QzAudioInput_Read(int32_t index, int64_t position, uint32_t frames, void* buffer) {
  if (!buffer && frames) return E_POINTER;
  if (index < 0 || index >= QzAudioInput_GetCount()) return E_INVALIDARG;
  // With 3 wave inputs, index 4 is signal 1, whose channels carry 3,000 and 4,000 Hz.
  const int32_t signal = index - QzAudioInput_GetTestSignalIndex();
  if (signal < 0) return E_NOTIMPL;
  auto* out = static_cast<uint8_t*>(buffer);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < QZTESTSIGNAL_CHANNELS; ++c) {
      const int32_t v = QzTestSignal_InputSample(signal, c, position + f);
      *out++ = static_cast<uint8_t>(v & 0xFF);
      *out++ = static_cast<uint8_t>((v >> 8) & 0xFF);
      *out++ = static_cast<uint8_t>((v >> 16) & 0xFF);
    }
  }
  return S_OK;
}
