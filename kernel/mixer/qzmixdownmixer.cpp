/*
 * Holds the settings of one mixdown pass and a reference on its mixer; no audio is rendered here.
 * Open checks all its input before building the object, which starts out open. Close, reached also
 * through Stop and the destructor, gives the reference back, and both range setters refuse from
 * then on.
 */
#include "kernel/mixer/qzmixdownmixer.h"

#include <new>

#include "kernel/mixer/qzmixerengine.h"

namespace {

bool UsableFormat(const WAVEFORMATEX& f) {
  // Samples must be whole bytes, packed: 16-bit passes only with an nBlockAlign of 16 / 8 * 2 = 4.
  return (f.wFormatTag == WAVE_FORMAT_PCM || f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) && f.nChannels == 2 &&
         f.nSamplesPerSec > 0 && f.wBitsPerSample > 0 && f.wBitsPerSample % 8 == 0 &&
         f.nBlockAlign == f.wBitsPerSample / 8 * f.nChannels;
}

}  // namespace

HRESULT QzMixdownMixer::Open(QzMixerEngine* mixer, const QzMixdownOpenRecord* record, int32_t mask,
                             QzMixdownMixer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!mixer || !record) return E_POINTER;
  if (record->size != sizeof(QzMixdownOpenRecord) || !UsableFormat(record->mixFormat) ||
      !UsableFormat(record->fileFormat) || mask == 0)
    return E_INVALIDARG;
  *out = new (std::nothrow) QzMixdownMixer(mixer, *record, mask);
  return *out ? S_OK : E_OUTOFMEMORY;
}

QzMixdownMixer::QzMixdownMixer(QzMixerEngine* mixer, const QzMixdownOpenRecord& record, int32_t mask)
    : mixer_(mixer), record_(record), mask_(mask) {
  mixer_->AddRef();
}

QzMixdownMixer::~QzMixdownMixer() { Close(); }

HRESULT QzMixdownMixer::Stop() { return Close(); }

HRESULT QzMixdownMixer::Close() {
  if (state_ == kMixdownStateClosed) return S_FALSE;
  // Later calls return early on this state, so the reference is released once however often Close
  // runs.
  state_ = kMixdownStateClosed;
  mixer_->Release();
  mixer_ = nullptr;
  return S_OK;
}

HRESULT QzMixdownMixer::SetPlayRange(int64_t /*start*/, int64_t /*end*/, int32_t /*reserved*/,
                                     const QzTransportLoop* loop) {
  if (!loop) return E_POINTER;
  if (state_ != kMixdownStateOpen) return E_UNEXPECTED;
  loop_ = *loop;
  return S_OK;
}

HRESULT QzMixdownMixer::SetRenderRange(int64_t start, int64_t end) {
  if (state_ != kMixdownStateOpen) return E_UNEXPECTED;
  // An empty range, its end equal to its start, is accepted.
  if (start < 0 || end < start) return E_INVALIDARG;
  renderStart_ = start;
  renderEnd_ = end;
  return S_OK;
}
