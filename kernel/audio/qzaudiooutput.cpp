/*
 * Checks formats, makes outputs by kind and opens one, with the silent output standing in when the
 * system's cannot be opened. The fallback hands its output over after Open has succeeded and
 * deletes one that failed; the caller owns the result and must still start it.
 */
#include "kernel/audio/qzaudiooutput.h"

#include "kernel/audio/qzaudiosamples.h"
#include "kernel/audio/qzaudiosilentoutput.h"
#include "kernel/audio/qzaudiowaveout.h"

bool QzAudioOutput_IsPlayableFormat(const WAVEFORMATEX* format) {
  if (!format || QzAudio_GetSampleType(format) == QZSAMPLE_NONE) return false;
  if (format->nChannels == 0 || format->nSamplesPerSec == 0) return false;
  // Frames must be packed without padding: 16-bit stereo needs a block align of exactly 4.
  return format->nBlockAlign == format->nChannels * QzAudio_SampleBytes(QzAudio_GetSampleType(format));
}

HRESULT QzAudioOutput_Create(QzAudioOutputKind kind, IQzAudioOutput** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  switch (kind) {
    case QZAUDIOOUTPUT_SILENT: *out = QzAudioOutput_NewSilent(); break;
    case QZAUDIOOUTPUT_WAVEOUT: *out = QzAudioOutput_NewWaveOut(); break;
    default: return E_INVALIDARG;
  }
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzAudioOutput_OpenWithFallback(const WAVEFORMATEX* format, uint32_t blockFrames,
                                       QzAudioRenderCallback callback, void* context, IQzAudioOutput** out,
                                       HRESULT* systemResult) {
  // Stays E_FAIL when the wave output cannot even be created, since Open's result is what replaces
  // it.
  if (systemResult) *systemResult = E_FAIL;
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  IQzAudioOutput* output = nullptr;
  HRESULT hr = QzAudioOutput_Create(QZAUDIOOUTPUT_WAVEOUT, &output);
  if (SUCCEEDED(hr)) {
    hr = output->Open(format, blockFrames, callback, context);
    if (systemResult) *systemResult = hr;
    if (SUCCEEDED(hr)) {
      *out = output;
      return hr;
    }
    delete output;
    output = nullptr;
    // A bad request fails the same way on every output.
    if (hr == E_INVALIDARG) return hr;
  }
  hr = QzAudioOutput_Create(QZAUDIOOUTPUT_SILENT, &output);
  if (FAILED(hr)) return hr;
  hr = output->Open(format, blockFrames, callback, context);
  if (FAILED(hr)) {
    delete output;
    return hr;
  }
  *out = output;
  return hr;
}
