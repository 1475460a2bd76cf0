/*
 * Answers preference queries from the host's registered callback first and from the mixer's own
 * property store second. The meter settings and the preview port skip the callback and go straight
 * to the store. The registration is one global pair shared by all mixers and guarded by a lock.
 */
#include "kernel/mixer/qzmixersettings.h"

#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/results.h"

namespace {

// The meter settings live in the mixer's property store under ids of their
// own, beyond the preference codes.
constexpr uint32_t kPropertyRmsMeterMode = 0x10000001u;
constexpr uint32_t kPropertyVuMeterType = 0x10000002u;
constexpr uint32_t kPropertyPreviewPort = 0x10000003u;

// Codes whose answer keeps all 64 bits. For the others the low 32 bits are sign-extended, so
// 0xFFFFFFFF is returned as -1.
bool IsWide(uint32_t code) { return code == 6 || code == 7 || code == 10 || code == 11 || code == 145; }

// Registered on the host's thread at start-up and shutdown, read by the
// mixer's threads (a shared acquire waits only while a registration changes).
SRWLOCK g_lock = SRWLOCK_INIT;
struct MixerPrefsRegistration {
  QzMixerPrefsCallback callback;
  uint32_t reserved;
};
MixerPrefsRegistration g_registered = {nullptr, 0};

}  // namespace

HRESULT Mixer_SetMixerPrefs(QzMixerPrefsCallback callback, uint32_t reserved) {
  // Callback and reserved word change together under the exclusive lock, so no query pairs a new
  // callback with an old word.
  AcquireSRWLockExclusive(&g_lock);
  g_registered.callback = callback;
  g_registered.reserved = callback ? reserved : 0;
  ReleaseSRWLockExclusive(&g_lock);
  return S_OK;
}

HRESULT Mixer_QueryPreference(QzMixerEngine* mixer, uint32_t code, int64_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  // The callback writes to a local, so whatever it leaves behind when it declines never reaches
  // the caller.
  int64_t answer = 0;
  AcquireSRWLockShared(&g_lock);
  // The callback runs with the shared lock held, so a registration change waits for calls in
  // progress. The callback must therefore not call Mixer_SetMixerPrefs itself.
  const bool answered = g_registered.callback && g_registered.callback(mixer, g_registered.reserved, code, &answer) == 0;
  ReleaseSRWLockShared(&g_lock);
  if (answered) {
    *value = IsWide(code) ? answer : static_cast<int32_t>(answer);
    return S_OK;
  }
  return mixer ? mixer->GetEngineProperty(code, value) : QZ_E_NOTFOUND;
}

HRESULT QzMixerEngine_SetRmsMeterMode(QzMixerEngine* mixer, int32_t mode) {
  return mixer ? mixer->SetEngineProperty(kPropertyRmsMeterMode, &mode) : E_POINTER;
}

HRESULT QzMixerEngine_SetVuMeterType(QzMixerEngine* mixer, int32_t type) {
  return mixer ? mixer->SetEngineProperty(kPropertyVuMeterType, &type) : E_POINTER;
}

HRESULT QzMixerEngine_GetMeterModes(QzMixerEngine* mixer, int32_t* rmsMode, int32_t* vuType) {
  if (!mixer || !rmsMode || !vuType) return E_POINTER;
  int64_t rms = 0, vu = 0;
  // Both values are read before either output is written; on failure the caller's variables stay
  // as they were.
  HRESULT hr = mixer->GetEngineProperty(kPropertyRmsMeterMode, &rms);
  if (SUCCEEDED(hr)) hr = mixer->GetEngineProperty(kPropertyVuMeterType, &vu);
  if (FAILED(hr)) return hr;
  *rmsMode = static_cast<int32_t>(rms);
  *vuType = static_cast<int32_t>(vu);
  return S_OK;
}

HRESULT QzMixerEngine_SetPreviewPort(QzMixerEngine* mixer, int32_t port) {
  if (!mixer) return E_POINTER;
  // The value for no port is accepted too, which is how a chosen port is cleared.
  if (port < kMixerNoPreviewPort) return E_INVALIDARG;
  return mixer->SetEngineProperty(kPropertyPreviewPort, &port);
}

int32_t QzMixerEngine_GetPreviewPort(QzMixerEngine* mixer) {
  int64_t port = kMixerNoPreviewPort;
  if (!mixer || FAILED(mixer->GetEngineProperty(kPropertyPreviewPort, &port))) return kMixerNoPreviewPort;
  return static_cast<int32_t>(port);
}
