/*
 * Keeps one process-wide list of open mixers, each paired with its host, and a separate pointer to
 * the active mixer, all under one mutex. Notices and property calls look up the active mixer's
 * host, reference it, leave the mutex and only then call it, so a host may call back into these
 * functions. Opening a mixer and making it active are independent steps: until both are done there
 * is no host to call and the answer is S_FALSE.
 */
#include "kernel/mixer/qzmixerhost.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "kernel/mixer/qzmixerengine.h"

const IID IID_IMixerHostSink = {0xae122b30, 0xd467, 0x4a32, {0xa0, 0xb5, 0x02, 0x48, 0xea, 0x14, 0xdc, 0x3f}};
const GUID QZNOTICE_DEVICE_CONFIG_CHANGED = {0xa83c7d55, 0x5aa1, 0x49de, {0xb4, 0x13, 0xcf, 0xfc, 0x19, 0x0c, 0xea, 0xbe}};
const GUID QZNOTICE_GRAPH_CHANGED = {0x323fd190, 0xdd6f, 0x4c41, {0xbd, 0x56, 0x6e, 0xc2, 0x32, 0xdd, 0xd7, 0x6e}};
const GUID QZNOTICE_CLOSE_REQUEST = {0x24873c64, 0x6646, 0x44da, {0xab, 0x67, 0xfd, 0x02, 0x89, 0x43, 0xac, 0x1c}};
const GUID QZNOTICE_HOST_PRESENT = {0x40500c55, 0x5834, 0x4f84, {0xa1, 0x14, 0x37, 0x7a, 0xc2, 0xcb, 0xf9, 0x6a}};
const GUID QZPROP_PLAY_STATE = {0x8cdf07db, 0xc4c5, 0x4863, {0x9b, 0x51, 0xdc, 0x35, 0xb3, 0x1a, 0x99, 0x91}};
const GUID QZPROP_TEMPO = {0x80ff65d0, 0x06f4, 0x4681, {0x94, 0xd9, 0xc8, 0xec, 0x4c, 0x23, 0xdf, 0x1e}};
const GUID QZPROP_HOST_BLOCK = {0xd75d9f91, 0x4a9d, 0x4ec0, {0xbe, 0xd1, 0x05, 0xea, 0xd8, 0x77, 0xd4, 0xba}};
const GUID QZPROP_LOOP = {0x33c7e780, 0xc2b4, 0x4753, {0x98, 0x1a, 0xf2, 0x87, 0xc7, 0xd3, 0x90, 0xe2}};
const GUID QZPROP_POSITION = {0x437e2912, 0xc808, 0x42a1, {0x92, 0xc1, 0x2f, 0xdf, 0xb9, 0xe9, 0xa2, 0x52}};

namespace {

struct OpenMixers {
  std::mutex lock;
  std::vector<std::pair<QzMixerEngine*, IMixerHostSink*>> open;  // hosts referenced
  QzMixerEngine* active = nullptr;
};

OpenMixers& Mixers() {
  static OpenMixers* mixers = new OpenMixers;  // kernel threads may call past static destruction
  return *mixers;
}

// The active mixer's host, referenced; null when it has none.
IMixerHostSink* ActiveHost() {
  OpenMixers& m = Mixers();
  std::lock_guard<std::mutex> guard(m.lock);
  for (auto& [mixer, host] : m.open)
    if (mixer == m.active) {
      // Taken while the mutex is held, so a close on another thread cannot drop the last reference
      // between this lookup and the call. Each caller releases it afterwards.
      host->AddRef();
      return host;
    }
  return nullptr;
}

}  // namespace

HRESULT QzMixer_Open(QzMixerEngine* mixer, IMixerHostSink* host) {
  if (!mixer || !host) return E_POINTER;
  OpenMixers& m = Mixers();
  std::lock_guard<std::mutex> guard(m.lock);
  for (auto& entry : m.open)
    if (entry.first == mixer) return S_FALSE;
  try {
    m.open.emplace_back(mixer, host);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Comes after the insertion, so a failed allocation leaves no reference to undo. The mutex is
  // still held, so a close cannot release the host before this line.
  host->AddRef();
  return S_OK;
}

// Leaves the active pointer as it is. If the closed mixer was the active one, it stays active
// without a host, and calls to the host then answer S_FALSE.
HRESULT QzMixer_Close(QzMixerEngine* mixer) {
  IMixerHostSink* host = nullptr;
  {
    OpenMixers& m = Mixers();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = std::find_if(m.open.begin(), m.open.end(), [&](const auto& entry) { return entry.first == mixer; });
    if (it == m.open.end()) return S_FALSE;
    host = it->second;
    m.open.erase(it);
  }
  host->Release();  // outside the lock: the host may go with it
  return S_OK;
}

BOOL QzMixer_IsOpen(QzMixerEngine* mixer) {
  OpenMixers& m = Mixers();
  std::lock_guard<std::mutex> guard(m.lock);
  for (auto& entry : m.open)
    if (entry.first == mixer) return TRUE;
  return FALSE;
}

HRESULT Mixer_SetActive(QzMixerEngine* mixer) {
  OpenMixers& m = Mixers();
  std::lock_guard<std::mutex> guard(m.lock);
  // Null counts as a value here: clearing the active mixer when none is set also answers S_FALSE.
  const bool already = m.active == mixer;
  m.active = mixer;
  return already ? S_FALSE : S_OK;
}

QzMixerEngine* Mixer_GetActive() {
  OpenMixers& m = Mixers();
  std::lock_guard<std::mutex> guard(m.lock);
  // Referenced under the mutex, so the pointer returned is the one that was referenced even if
  // another thread changes the active mixer right after.
  if (m.active) m.active->AddRef();
  return m.active;
}

BOOL Mixer_IsActive(const QzMixerEngine* mixer) {
  OpenMixers& m = Mixers();
  std::lock_guard<std::mutex> guard(m.lock);
  // The null test matters when no mixer is active: without it a null argument would match the null
  // pointer and answer TRUE.
  return mixer && m.active == mixer ? TRUE : FALSE;
}

HRESULT QzMixerHost_Notify(const GUID& id, int32_t kind, uint32_t flags, IUnknown* object) {
  IMixerHostSink* host = ActiveHost();
  if (!host) return S_FALSE;
  // The record lives on this stack frame and adds no reference to the object, so the pointer to it
  // is good only until OnNotify returns.
  const QzMixerNotice notice = {id, kind, flags, object};
  const HRESULT hr = host->OnNotify(&notice);
  host->Release();
  return hr;
}

HRESULT QzMixerHost_SetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value) {
  IMixerHostSink* host = ActiveHost();
  if (!host) return S_FALSE;
  const HRESULT hr = host->SetProperty(id, a, b, size, value);
  host->Release();
  return hr;
}

HRESULT QzMixerHost_GetProperty(REFGUID id, uint32_t a, uint32_t b, uint32_t size, void* value) {
  IMixerHostSink* host = ActiveHost();
  if (!host) return S_FALSE;
  const HRESULT hr = host->GetProperty(id, a, b, size, value);
  host->Release();
  return hr;
}

HRESULT QzMixerHost_GetTempoAt(int64_t tick, uint32_t* milliBpm) {
  if (!milliBpm) return E_POINTER;
  *milliBpm = 0;
  // The same record carries the question in and the answer out: the tick is filled here and the
  // host writes the tempo beside it.
  QzHostTempo tempo = {tick, 0, 0};
  const HRESULT hr = QzMixerHost_GetProperty(QZPROP_TEMPO, 0, 0, kQzTempoSize, &tempo);
  // Failures pass through, while a success code other than S_OK becomes S_FALSE. In both cases the
  // caller keeps the zero written above.
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  *milliBpm = tempo.milliBpm;
  return S_OK;
}

HRESULT QzMixerHost_GetLoop(QzHostLoop* loop) {
  if (!loop) return E_POINTER;
  *loop = QzHostLoop{};
  // The host writes to a local, so one that fills part of it and then declines still leaves the
  // caller a zeroed loop.
  QzHostLoop asked = {};
  const HRESULT hr = QzMixerHost_GetProperty(QZPROP_LOOP, 0, 0, kQzLoopSize, &asked);
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  *loop = asked;
  return S_OK;
}

HRESULT QzMixerHost_GetCursor(uint32_t kind, int64_t* position) {
  if (!position) return E_POINTER;
  *position = 0;
  // Position starts at -1, so a host that answers S_OK without writing one gives the caller -1,
  // while a declined call gives 0.
  QzHostPosition asked = {-1, kind, 0};
  const HRESULT hr = QzMixerHost_GetProperty(QZPROP_POSITION, 0, 0, kQzPositionSize, &asked);
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  *position = asked.position;
  return S_OK;
}
