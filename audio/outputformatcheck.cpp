/*
 * Builds a two-channel wave format and asks the kernel mixer whether the host mixer's output ports
 * take it.
 */
#include "audio/outputformatcheck.h"

#include "audio/hostmixer.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerformat.h"

namespace {
constexpr uint16_t kOutputChannels = 2;
}  // namespace

WAVEFORMATEX OutputFormat_Make(uint16_t tag, uint32_t sampleRate, uint16_t bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = tag ? tag : WAVE_FORMAT_PCM;
  format.nChannels = kOutputChannels;
  format.nSamplesPerSec = sampleRate;
  format.wBitsPerSample = bits;
  // A frame holds one sample of both channels: 16 bits give 16 / 8 * 2 = 4 bytes, and at 48000 Hz
  // the next line gives 192000 bytes a second.
  format.nBlockAlign = static_cast<WORD>(bits / 8 * kOutputChannels);
  format.nAvgBytesPerSec = format.nBlockAlign * sampleRate;
  return format;
}

HRESULT HostMixer_CheckOutputFormat(const WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  const QzMixer* mixer = HostMixerEngine_GetMixer();
  if (!mixer) return S_FALSE;
  bool anyPort = false;
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    const MixerChannel* port = mixer->GetObject(i);
    if (!port || port->GetKind() != kMixerOutputPort) continue;
    anyPort = true;
    const HRESULT hr = QzMixer_CheckFormat(mixer, format, static_cast<DWORD>(port->GetIndex()), kMixerCheckOutputPort);
    // The first refusal ends the search, so ports after it are not asked.
    if (FAILED(hr)) return hr;
  }
  return anyPort ? S_OK : QzMixer_CheckFormat(mixer, format, 0, 0);
}
