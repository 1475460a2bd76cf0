/*
 * Builds the MIDI engine and publishes it as the program-wide one. Init makes the thru target
 * list, the musical time helper and the thru sink, and the destructor gives them back.
 * MIDIEngine_SetGlobal holds one reference and ties the recording input callback to the same
 * engine, so the two change together.
 */
#include "midi/midiengineobject.h"

#include "midi/timeservice.h"

#include <new>

#include "kernel/midi/qzmidirecordin.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midiautothru.h"
#include "midi/midiengineinput.h"

const IID IID_IMIDIEngine = {0xb8a5e018, 0x1c28, 0x47a4, {0x80, 0x04, 0xa3, 0x2d, 0x1b, 0x4e, 0x15, 0xab}};

namespace {

CMIDIEngine* g_engine = nullptr;

}  // namespace

HRESULT MIDIEngine_Create(CMIDIEngine** engine) {
  if (!engine) return E_POINTER;
  *engine = nullptr;
  auto* made = new (std::nothrow) CMIDIEngine();
  if (!made) return E_OUTOFMEMORY;
  HRESULT hr = made->Init();
  if (FAILED(hr)) {
    // Releasing the new engine leaves the clean-up of whatever Init had made to the destructor,
    // which tests each member for null.
    made->Release();
    return hr;
  }
  *engine = made;
  return S_OK;
}

HRESULT CMIDIEngine::Init() {
  HRESULT hr = QzList_CreateEx(&thruTargets_, sizeof(void*), 4, 4, QZLIST_F_ZEROED);
  if (FAILED(hr)) return hr;
  hr = MIDIHelper_Create(&musicalTime_);
  if (FAILED(hr)) return hr;
  return CMIDIAutoThru::Create(this, &thruSink_);
}

CMIDIEngine::~CMIDIEngine() {
  if (musicalTime_) musicalTime_->Release();
  if (thruTargets_) {
    // The list owns a reference to each target, so these go before the list itself.
    for (int i = 0; i < thruTargets_->count; ++i)
      if (IUnknown* target = *QzList_Item<IUnknown*>(thruTargets_, i)) target->Release();
    QzList_Destroy(thruTargets_);
  }
  if (thruSink_) {
    // Someone else may still hold the sink, so its uncounted pointer back to the engine is cleared
    // before the engine lets go.
    thruSink_->DetachEngine();
    thruSink_->Release();
  }
}

void CMIDIEngine::FetchTransport() {
  IQzInternalTransport* transport = nullptr;
  if (FAILED(Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport))))
    transport = nullptr;
  // The member is overwritten on failure too, so it does not keep an earlier transport.
  transport_ = transport;
}

STDMETHODIMP CMIDIEngine::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // This interface is answered by the helper object, so the reference goes to the helper and not
  // to the engine.
  if (IsEqualIID(iid, IID_IMIDIClassHostHelper)) return musicalTime_->QueryInterface(iid, out);
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IMIDIEngine)) return E_NOINTERFACE;
  *out = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CMIDIEngine::AddRef() { return Add(); }

STDMETHODIMP_(ULONG) CMIDIEngine::Release() { return Drop(); }

// No reference is added, and the result is null while no engine is set.
CMIDIEngine* MIDIEngine_Get() { return g_engine; }

void MIDIEngine_SetGlobal(CMIDIEngine* engine) {
  // Taking the new reference first keeps the engine alive when the same one is set again.
  if (engine) engine->AddRef();
  CMIDIEngine* previous = g_engine;
  g_engine = engine;
  // Once the callback is installed anew no call reaches the previous engine.
  QzMidiRecordIn_InstallCallback(engine ? &MIDIEngine_OnInputEvent : nullptr, engine);
  if (previous) previous->Release();
}
