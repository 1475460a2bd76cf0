#include "audio/mixdownrouting.h"

#include "audio/hostmixerengine.h"

namespace {

HRESULT RenderSilence(void*, void*, int32_t, int64_t, float*, int32_t, int32_t) { return S_OK; }

const AudioEngine_RenderCallbacks kDefaultCallbacks = {RenderSilence, RenderSilence, nullptr, nullptr};
AudioEngine_RenderCallbacks g_callbacks = kDefaultCallbacks;
HostMixerMixdownState g_mixdown = {};

bool HasKernelMixer() {
  QzMixerEngine* engine = nullptr;
  if (FAILED(HostMixerEngine_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine)))) return false;
  engine->Release();
  return true;
}

}  // namespace

const AudioEngine_RenderCallbacks* AudioEngineCore_GetRenderCallbacks() { return &g_callbacks; }

void AudioEngine_SetRenderCallbacks(const AudioEngine_RenderCallbacks* callbacks) {
  g_callbacks = callbacks ? *callbacks : kDefaultCallbacks;
}

HRESULT HostMixerEngine_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                      int32_t mask, BOOL restore) {
  if (!HasKernelMixer()) return E_UNEXPECTED;
  if (!format) return E_POINTER;
  if (start < 0 || length < 0) return E_INVALIDARG;
  if (g_mixdown.active) return HRESULT_FROM_WIN32(ERROR_BUSY);
  HRESULT hr = HostMixerEngine_SetGraphLive(FALSE, 0, 0);
  if (FAILED(hr)) {
    HostMixerEngine_EndMixdownRouting(project, mask, restore);
    return hr;
  }
  g_mixdown = {TRUE, project, *format, start, length, mask};
  g_mixdown.format.cbSize = 0;
  return S_OK;
}

HRESULT HostMixerEngine_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) {
  (void)project;
  (void)mask;
  if (!HasKernelMixer()) return E_UNEXPECTED;
  g_mixdown = {};
  if (restore) HostMixerEngine_SetGraphLive(TRUE, 0, 0);
  return S_OK;
}

HostMixerMixdownState HostMixer_GetMixdownState() { return g_mixdown; }
