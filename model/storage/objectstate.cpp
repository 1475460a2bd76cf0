/*
 * Stores and restores one plug-in as two words, followed in the full form by its class id and the
 * data it writes itself through IPersistStream. Saving and loading both get the interface and the
 * class id from PersistOf, so the id checked on load comes from the same call as the id saved.
 */
#include "model/storage/objectstate.h"

#include <ole2.h>

namespace {

struct StateWords {
  uint32_t enabled;
  uint32_t stateWord;
};

// On success the caller owns the returned interface and must release it; when the class id cannot
// be had, the reference is dropped here.
HRESULT PersistOf(IQzAudioFilter* object, IPersistStream** persist, CLSID* id) {
  HRESULT hr = object->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(persist));
  if (FAILED(hr)) return hr;
  hr = (*persist)->GetClassID(id);
  if (FAILED(hr)) {
    (*persist)->Release();
    *persist = nullptr;
  }
  return hr;
}

}  // namespace

HRESULT ObjectState_Save(IStream* stream, BOOL full, IQzAudioFilter* object) {
  if (!stream || !object) return E_INVALIDARG;
  const StateWords words{object->GetBypass() ? 0u : 1u, object->GetStateWord()};
  ULONG written = 0;
  HRESULT hr = stream->Write(&words, sizeof words, &written);
  if (SUCCEEDED(hr) && written != sizeof words) hr = STG_E_MEDIUMFULL;
  if (FAILED(hr) || !full) return hr;
  IPersistStream* persist = nullptr;
  CLSID id{};
  hr = PersistOf(object, &persist, &id);
  if (FAILED(hr)) return hr;
  hr = WriteClassStm(stream, id);
  if (SUCCEEDED(hr)) hr = persist->Save(stream, TRUE);
  persist->Release();
  return hr;
}

HRESULT ObjectState_Load(IStream* stream, BOOL full, IQzAudioFilter* object) {
  if (!stream || !object) return E_INVALIDARG;
  StateWords words{};
  ULONG got = 0;
  HRESULT hr = stream->Read(&words, sizeof words, &got);
  // E_FAIL goes on to the length test, so an end of stream reported that way with fewer than 8
  // bytes gives kObjectStateMismatch.
  if (FAILED(hr) && hr != E_FAIL) return hr;
  if (got != sizeof words) return kObjectStateMismatch;
  object->SetBypass(words.enabled == 0);
  if (!full) return S_OK;
  object->SetStateWord(words.stateWord);
  IPersistStream* persist = nullptr;
  CLSID id{};
  hr = PersistOf(object, &persist, &id);
  if (FAILED(hr)) return hr;
  CLSID stored{};
  hr = ReadClassStm(stream, &stored);
  if (SUCCEEDED(hr) && !IsEqualCLSID(stored, id)) hr = kObjectStateMismatch;
  if (FAILED(hr) && hr != kObjectStateMismatch) hr = kObjectStateMismatch;  // a cut class id is a short state
  if (SUCCEEDED(hr)) hr = persist->Load(stream);
  persist->Release();
  return hr;
}
