/*
 * Keeps one engine's settings and edits its channel set, which QzMixer owns and enumerates. Plain
 * settings go into config_, soft synth records into synths_, and channels are made, found and
 * removed through mixer_. While a configuration bracket is open, snapshot_ holds the state from
 * its start and pendingRemoval_ the channels to drop; lookups and counts skip those channels
 * although QzMixer still lists them. CommitConfiguration carries out the removals, and
 * AbortConfiguration writes the snapshot back. Brackets do not nest, and the destructor aborts one
 * left open.
 */
#include "kernel/mixer/qzmixerengine.h"

#include <algorithm>
#include <new>

#include "kernel/mixer/qzmixerhost.h"
#include "kernel/mixer/qzmixernodegraph.h"
#include "kernel/mixer/qzmixerports.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/results.h"

// {CBBB1D74-20B9-11D1-826D-08002BE5D609}
const IID IID_IQzKernelMixer = {0xcbbb1d74, 0x20b9, 0x11d1, {0x82, 0x6d, 0x08, 0x00, 0x2b, 0xe5, 0xd6, 0x09}};

namespace {

// Ports belong to the hardware set given at creation, so RemoveChannel uses this to refuse them.
bool IsChannelKind(int32_t kind) { return kind != kMixerOutputPort && kind != kMixerInputPort; }

// Decides how many bytes SetEngineProperty reads from the caller: 8 for these ids, 4 for the
// others.
bool Takes64Bits(uint32_t id) { return id == 6 || id == 7 || id == 10 || id == 11 || id == 145; }

bool ValidFormat(const WAVEFORMATEX* f) { return f && f->nChannels && f->nSamplesPerSec && f->wBitsPerSample; }

}  // namespace

// What a configuration bracket restores on an abort.
struct QzMixerEngine::Snapshot {
  // The settings of one channel that an abort puts back. A further setting is undone only if it is
  // added here, filled in BeginConfiguration and written back in AbortConfiguration.
  struct ChannelState {
    MixerChannel* channel;  // referenced
    uint32_t outputs[3];
    int32_t inputPort, inputMode;
    void* fxChain;  // referenced
    int32_t timelinePosition;
    BOOL active;
    MixerChannelControls controls;
  };
  Config config;
  std::vector<ChannelState> channels;
  std::vector<SynthInfo> synths;

  // Drops the two references BeginConfiguration took for this entry. Either may be the last one,
  // so the entry's pointers must not be used afterwards.
  static void ReleaseState(ChannelState& state) {
    if (state.fxChain) static_cast<CQzAudioGraph*>(state.fxChain)->Release();
    state.channel->Release();
  }
};

HRESULT QzMixerEngine::Create(QzMixerEngine** engine, int32_t outputPorts, int32_t inputPorts) {
  if (!engine) return E_POINTER;
  *engine = nullptr;
  auto* made = new (std::nothrow) QzMixerEngine();
  if (!made) return E_OUTOFMEMORY;
  HRESULT hr = QzMixer::Create(&made->mixer_, outputPorts, inputPorts);
  // Offers model 0 with an empty name, so SelectDriver(0, ...) finds a match on a new engine.
  if (SUCCEEDED(hr)) hr = made->AddDriver(0, L"");
  if (FAILED(hr)) {
    // Goes through the destructor, which also works when QzMixer::Create failed and mixer_ is
    // still null, because QzMixer::Destroy ignores null.
    made->Release();
    return hr;
  }
  *engine = made;
  return S_OK;
}

QzMixerEngine::~QzMixerEngine() {
  // The abort works on the channels in mixer_ and drops the snapshot's references to them, so it
  // has to come before the mixer is destroyed.
  if (snapshot_) AbortConfiguration();
  SetMusicalTimeService(nullptr);
  QzMixer::Destroy(mixer_);
}

STDMETHODIMP QzMixerEngine::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The port enumerator is a separate object made for each request; the other two interfaces are
  // the engine itself.
  if (IsEqualIID(iid, IID_IQzMixerPortEnum)) return QzMixerPortEnum_Create(this, out);
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IQzKernelMixer)) return E_NOINTERFACE;
  *out = this;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) QzMixerEngine::AddRef() { return Add(); }

STDMETHODIMP_(ULONG) QzMixerEngine::Release() { return Drop(); }

// Counts down on each call and reports one failure, after which the counter rests at -1. With
// failCountdown_ at 2, two calls pass (2 to 1, 1 to 0) and the third fails. Where a method checks
// its arguments first, a rejected call does not use up a count.
bool QzMixerEngine::Fails() {
  if (failCountdown_ < 0) return false;
  if (failCountdown_-- == 0) return true;
  return false;
}

// True for a channel whose removal waits for the commit. The pointers in pendingRemoval_ carry no
// reference; the mixer's own reference keeps the channels alive until then.
bool QzMixerEngine::Hidden(const MixerChannel* channel) const {
  return std::find(pendingRemoval_.begin(), pendingRemoval_.end(), channel) != pendingRemoval_.end();
}

HRESULT QzMixerEngine::SetNotifyWindow(HWND window) {
  if (Fails()) return E_FAIL;
  config_.notifyWindow = window;
  return S_OK;
}

HRESULT QzMixerEngine::SetMasterMode(int32_t mode, uint32_t outputChannels) {
  if (Fails()) return E_FAIL;
  // Mode and channel count are checked separately, so mode 1 with 6 channels is accepted.
  if ((mode != 1 && mode != 2) || outputChannels < 1 || outputChannels > 6) return E_INVALIDARG;
  config_.masterMode = mode;
  config_.outputChannels = outputChannels;
  return S_OK;
}

HRESULT QzMixerEngine::AddDriver(int32_t model, const wchar_t* name) {
  try {
    drivers_.emplace_back(model, name ? name : L"");
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Sent after the list has grown, so a host that reads the drivers in response finds the new one.
  if (Mixer_IsActive(this))
    QzMixerHost_Notify(QZNOTICE_DEVICE_CONFIG_CHANGED, 0, kQzNoticeReadChannels, static_cast<IUnknown*>(this));
  return S_OK;
}

HRESULT QzMixerEngine::SelectDriver(int32_t model, const wchar_t* name) {
  if (Fails()) return E_FAIL;
  const wchar_t* wanted = name ? name : L"";
  for (const auto& [offered, offeredName] : drivers_)
    if (offered == model && (model == 0 || offeredName == wanted)) {
      config_.driverModel = model;
      lstrcpynW(config_.driverName, wanted, ARRAYSIZE(config_.driverName));
      return S_OK;
    }
  return QZ_E_NOTFOUND;
}

// Here n counts only visible channels of the kind. With buses 1, 2 and 3 and bus 2 awaiting
// removal, n = 1 gives bus 3. A negative n finds nothing.
HRESULT QzMixerEngine::GetChannel(int32_t kind, int32_t n, MixerChannel** channel) {
  if (!channel) return E_POINTER;
  *channel = nullptr;
  for (int32_t i = 0, seen = 0; i < mixer_->GetObjectCount(); ++i) {
    MixerChannel* object = mixer_->GetObject(i);
    if (object->GetKind() != kind || Hidden(object)) continue;
    if (seen++ == n) {
      object->AddRef();
      *channel = object;
      return S_OK;
    }
  }
  return QZ_E_NOTFOUND;
}

int32_t QzMixerEngine::CountChannels(int32_t kind) const {
  int32_t count = 0;
  for (int32_t i = 0; i < mixer_->GetObjectCount(); ++i)
    if (mixer_->GetObject(i)->GetKind() == kind && !Hidden(mixer_->GetObject(i))) ++count;
  return count;
}

// The records in synths_ point to channels without a reference, so this must run before the mixer
// drops a channel; otherwise a record would keep a pointer to a freed object.
void QzMixerEngine::Forget(MixerChannel* channel) {
  synths_.erase(std::remove_if(synths_.begin(), synths_.end(), [&](const SynthInfo& s) { return s.channel == channel; }),
                synths_.end());
}

HRESULT QzMixerEngine::RemoveChannel(MixerChannel* channel) {
  if (!channel) return E_POINTER;
  if (Fails()) return E_FAIL;
  // The master and the video bus stay for the life of the mixer. A channel already awaiting
  // removal counts as gone, which also keeps it from being queued twice.
  if (channel->GetMixer() != mixer_ || Hidden(channel) || !IsChannelKind(channel->GetKind()) ||
      channel->GetKind() == kMixerMaster || channel->GetKind() == kMixerVideoBus)
    return QZ_E_NOTFOUND;
  if (snapshot_) {
    try {
      pendingRemoval_.push_back(channel);  // removed at the commit
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  Forget(channel);
  return mixer_->RemoveChannel(channel);
}

HRESULT QzMixerEngine::RemoveAllChannels(int32_t kind) {
  MixerChannel* channel = nullptr;
  // Asks for the first channel each time, since a removed one no longer shows up, whether it is
  // really gone or only hidden. For the master or video bus RemoveChannel fails, and that ends the
  // loop.
  while (GetChannel(kind, 0, &channel) == S_OK) {
    HRESULT hr = RemoveChannel(channel);
    channel->Release();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT QzMixerEngine::CreateOfKind(int32_t kind, int32_t limit, MixerChannel** channel) {
  if (!channel) return E_POINTER;
  *channel = nullptr;
  if (Fails()) return E_FAIL;
  // Channels awaiting removal do not count towards the limit, so a bracket can replace a full set.
  if (CountChannels(kind) >= limit) return E_FAIL;
  // Buses are numbered from 1 (0 is the master), the other kinds from 0.
  int32_t index = kind == kMixerBus ? 1 : 0;
  // Unlike the count above, this includes hidden channels, so an abort cannot bring back a channel
  // whose index was reused. With buses 1, 2 and 3 and bus 3 awaiting removal, the new bus gets 4.
  // Gaps are not filled either: with buses 1 and 3 the next is also 4.
  for (int32_t i = 0; i < mixer_->GetObjectCount(); ++i)
    if (mixer_->GetObject(i)->GetKind() == kind) index = std::max(index, mixer_->GetObject(i)->GetIndex() + 1);
  return mixer_->AddChannel(kind, index, channel);
}

HRESULT QzMixerEngine::CreateBus(uint32_t output, MixerChannel** channel) {
  HRESULT hr = CreateOfKind(kMixerBus, kMixerMaxBuses, channel);
  // Mask 3 sets the front pair only; the other two pairs are left as AddChannel made them.
  if (SUCCEEDED(hr)) (*channel)->SetOutput(output, 3);
  return hr;
}

HRESULT QzMixerEngine::CreateInputBus(int32_t output, int32_t inputPort, MixerChannel** channel) {
  HRESULT hr = CreateOfKind(kMixerInputBus, kMixerMaxInputBuses, channel);
  if (SUCCEEDED(hr)) {
    (*channel)->SetOutput(static_cast<uint32_t>(output), 3);
    (*channel)->SetInputPort(inputPort, 0);
  }
  return hr;
}

HRESULT QzMixerEngine::CreateFxSend(uint32_t output, MixerChannel** channel) {
  HRESULT hr = CreateOfKind(kMixerFxSend, kMixerMaxFxSends, channel);
  if (SUCCEEDED(hr)) (*channel)->SetOutput(output, 3);
  return hr;
}

HRESULT QzMixerEngine::CreateSoftSynth(IUnknown* busObject, uint32_t output, int32_t /*flag*/, MixerChannel** channel) {
  // Checked before CreateOfKind, so a missing plug-in object does not leave a channel without one.
  if (!busObject) return E_POINTER;
  HRESULT hr = CreateOfKind(kMixerSoftSynth, kMixerMaxSoftSynths, channel);
  if (SUCCEEDED(hr)) {
    (*channel)->SetSoftSynthPlugin(busObject);
    (*channel)->SetOutput(output, 3);
  }
  return hr;
}

HRESULT QzMixerEngine::CreateInputBusObject(const uint8_t description[108], IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!description) return E_POINTER;
  QZINPUTDESCRIPTION record;
  // The caller's bytes need not be aligned for the record's fields, so they are copied rather than
  // cast.
  memcpy(&record, description, sizeof record);
  return QzInputBusObject_Create(&record, object);
}

HRESULT QzMixerEngine::SetBufferTime(int64_t time, int32_t /*which*/) {
  if (Fails()) return E_FAIL;
  if (time < 0) return E_INVALIDARG;
  config_.bufferTime = time;
  return S_OK;
}

// Keeps one entry per id: a known id is overwritten in place, a new one appended. The value
// pointer must reach 8 or 4 bytes, depending on the id. A 32-bit value is sign-extended, so -1 is
// also read back as -1 from the 64-bit store.
HRESULT QzMixerEngine::SetEngineProperty(uint32_t id, const void* value) {
  if (!value) return E_POINTER;
  if (Fails()) return E_FAIL;
  int64_t word = 0;
  if (Takes64Bits(id)) memcpy(&word, value, 8);
  else word = *static_cast<const int32_t*>(value);
  for (auto& [key, stored] : config_.properties)
    if (key == id) {
      stored = word;
      return S_OK;
    }
  try {
    config_.properties.emplace_back(id, word);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT QzMixerEngine::GetEngineProperty(uint32_t id, int64_t* value) const {
  if (!value) return E_POINTER;
  for (const auto& [key, stored] : config_.properties)
    if (key == id) {
      *value = stored;
      return S_OK;
    }
  return QZ_E_NOTFOUND;
}

HRESULT QzMixerEngine::SetSampleFormats(const WAVEFORMATEX* mix, const WAVEFORMATEX* file) {
  if (!mix || !file) return E_POINTER;
  if (Fails()) return E_FAIL;
  if (!ValidFormat(mix) || !ValidFormat(file)) return E_INVALIDARG;
  config_.mix = *mix;
  config_.file = *file;
  // Only the fixed structure is copied, not extra format bytes that may follow it, so the stored
  // size of those bytes has to be zero.
  config_.mix.cbSize = config_.file.cbSize = 0;
  return S_OK;
}

HRESULT QzMixerEngine::GetSampleFormats(WAVEFORMATEX* mix, WAVEFORMATEX* file) const {
  if (mix) *mix = config_.mix;
  if (file) *file = config_.file;
  return S_OK;
}

HRESULT QzMixerEngine::SetMonitorDownmix(BOOL on) {
  if (Fails()) return E_FAIL;
  config_.monitorDownmix = on ? TRUE : FALSE;
  return S_OK;
}

HRESULT QzMixerEngine::RefreshPorts() {
  if (Fails()) return E_FAIL;
  // Does no enumeration itself; it raises the count that GetPortRefreshCount reports.
  ++config_.portRefreshes;
  return S_OK;
}

HRESULT QzMixerEngine::SetGraphLive(BOOL live) {
  graphLive_ = live ? TRUE : FALSE;
  return S_OK;
}

HRESULT QzMixerEngine::AddMidiPort(BOOL output, int32_t driverType, BOOL enabled, const CLSID* synthClass,
                                   const wchar_t* name) {
  QzMixerMidiPort port = {driverType, enabled ? TRUE : FALSE, synthClass ? *synthClass : GUID_NULL, {}};
  lstrcpynW(port.name, name ? name : L"", ARRAYSIZE(port.name));
  try {
    (output ? config_.midiOut : config_.midiIn).push_back(port);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int32_t QzMixerEngine::CountMidiPorts(BOOL output) const {
  return static_cast<int32_t>((output ? config_.midiOut : config_.midiIn).size());
}

HRESULT QzMixerEngine::GetMidiPort(BOOL output, int32_t i, QzMixerMidiPort* port) const {
  if (!port) return E_POINTER;
  const auto& ports = output ? config_.midiOut : config_.midiIn;
  if (i < 0 || i >= static_cast<int32_t>(ports.size())) return QZ_E_NOTFOUND;
  *port = ports[static_cast<size_t>(i)];
  return S_OK;
}

HRESULT QzMixerEngine::SetMidiPortEnabled(BOOL output, int32_t i, BOOL enabled) {
  auto& ports = output ? config_.midiOut : config_.midiIn;
  if (i < 0 || i >= static_cast<int32_t>(ports.size())) return QZ_E_NOTFOUND;
  if (Fails()) return E_FAIL;
  ports[static_cast<size_t>(i)].enabled = enabled ? TRUE : FALSE;
  return S_OK;
}

HRESULT QzMixerEngine::AttachFxChain(MixerChannel* channel, void* graph) {
  if (!channel) return E_POINTER;
  // A removed channel can outlive its removal through a caller's reference, so the engine handle
  // is checked as well as the mixer.
  if (channel->GetMixer() != mixer_ || channel->GetEngineHandle() < 0 || Hidden(channel)) return E_INVALIDARG;
  if (Fails()) return E_FAIL;
  if (graph) {
    // The graph is built before it is attached, so when this fails the channel keeps the chain it
    // had.
    HRESULT hr = static_cast<CQzAudioGraph*>(graph)->Commit();
    if (FAILED(hr)) return hr;
  }
  channel->SetFxChain(graph);
  return S_OK;
}

// Keeps one record per synth, replacing an earlier one. The channel is not referenced; Forget
// removes the record when the channel goes. Negative output counts are stored as 0.
HRESULT QzMixerEngine::SetSoftSynthInfo(MixerChannel* synth, const CLSID& id, int32_t routedOutputs,
                                        BOOL namesOtherClass) {
  if (!synth) return E_POINTER;
  if (synth->GetKind() != kMixerSoftSynth || synth->GetMixer() != mixer_) return E_INVALIDARG;
  const int32_t outputs = std::max(routedOutputs, 0);
  for (SynthInfo& info : synths_)
    if (info.channel == synth) {
      info = {synth, id, outputs, namesOtherClass};
      return S_OK;
    }
  try {
    synths_.push_back({synth, id, outputs, namesOtherClass});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Each output pointer may be null when the caller does not need that value.
HRESULT QzMixerEngine::GetSoftSynthInfo(const MixerChannel* synth, CLSID* id, int32_t* routedOutputs,
                                        BOOL* namesOtherClass) const {
  for (const SynthInfo& info : synths_)
    if (info.channel == synth) {
      if (id) *id = info.id;
      if (routedOutputs) *routedOutputs = info.routedOutputs;
      if (namesOtherClass) *namesOtherClass = info.namesOtherClass;
      return S_OK;
    }
  return QZ_E_NOTFOUND;
}

int32_t QzMixerEngine::CountSoftSynthsOfClass(const CLSID& id) const {
  int32_t count = 0;
  for (const SynthInfo& info : synths_)
    if (IsEqualCLSID(info.id, id) && !Hidden(info.channel)) ++count;
  return count;
}

// Needs a record for the synth, else QZ_E_NOTFOUND. With one synth of the class and wanted = 3,
// the loop makes two more on the same plug-in object; with wanted = 1 it makes none.
HRESULT QzMixerEngine::ReattachSoftSynth(MixerChannel* synth, int32_t wanted) {
  CLSID id{};
  int32_t routed = 0;
  BOOL other = FALSE;
  HRESULT hr = GetSoftSynthInfo(synth, &id, &routed, &other);
  if (FAILED(hr)) return hr;
  while (SUCCEEDED(hr) && CountSoftSynthsOfClass(id) < wanted) {
    MixerChannel* extra = nullptr;
    hr = CreateSoftSynth(synth->GetSoftSynthPlugin() ? synth->GetSoftSynthPlugin() : nullptr, 0, 0, &extra);
    if (SUCCEEDED(hr)) {
      // The new channel counts towards its class only once it has this record, so the loop depends
      // on it to make progress.
      hr = SetSoftSynthInfo(extra, id, routed, other);
      extra->Release();
    }
  }
  return hr;
}

HRESULT QzMixerEngine::BeginConfiguration() {
  if (snapshot_) return E_UNEXPECTED;
  auto* snapshot = new (std::nothrow) Snapshot();
  if (!snapshot) return E_OUTOFMEMORY;
  try {
    snapshot->config = config_;
    snapshot->synths = synths_;
    for (int32_t i = 0; i < mixer_->GetObjectCount(); ++i) {
      MixerChannel* channel = mixer_->GetObject(i);
      Snapshot::ChannelState state{channel, {}, 0, 0, channel->GetFxChain(), channel->GetTimelinePosition(),
                                   channel->IsActive(), channel->Controls()};
      // The masks come out as 3, 12 and 48, one per pair. The cast keeps all the bits of a route,
      // including the top one that marks a bus and makes the returned value negative.
      for (int pair = 0; pair < 3; ++pair) state.outputs[pair] = static_cast<uint32_t>(channel->GetOutput(3u << (2 * pair)));
      channel->GetInputPort(&state.inputPort, &state.inputMode);
      snapshot->channels.push_back(state);
      // References are taken only once the entry is stored. If push_back throws, the entry is not
      // in the list, and the handler releases exactly what was taken.
      channel->AddRef();
      if (state.fxChain) static_cast<CQzAudioGraph*>(state.fxChain)->AddRef();
    }
  } catch (const std::bad_alloc&) {
    for (auto& state : snapshot->channels) Snapshot::ReleaseState(state);
    delete snapshot;
    return E_OUTOFMEMORY;
  }
  snapshot_ = snapshot;
  return S_OK;
}

HRESULT QzMixerEngine::CommitConfiguration() {
  if (!snapshot_) return E_UNEXPECTED;
  for (MixerChannel* channel : pendingRemoval_) {
    Forget(channel);
    // Calls the channel set directly: the engine's own RemoveChannel would only queue the channel
    // again while snapshot_ is set.
    mixer_->RemoveChannel(channel);
  }
  pendingRemoval_.clear();
  // Entries for removed channels still hold a reference, so a channel that existed before the
  // bracket can be freed here at the earliest.
  for (auto& state : snapshot_->channels) Snapshot::ReleaseState(state);
  delete snapshot_;
  snapshot_ = nullptr;
  return S_OK;
}

void QzMixerEngine::AbortConfiguration() {
  if (!snapshot_) return;
  // Held-back channels never left the mixer, so forgetting the list is enough to make them visible
  // again.
  pendingRemoval_.clear();
  // Channels made inside the bracket go; the others get their settings back.
  for (int32_t i = mixer_->GetObjectCount() - 1; i >= 0; --i) {
    MixerChannel* channel = mixer_->GetObject(i);
    bool known = false;
    for (const auto& state : snapshot_->channels) known = known || state.channel == channel;
    // Going from the last position down means a removal cannot shift a channel the loop has yet to
    // visit.
    if (!known) mixer_->RemoveChannel(channel);
  }
  for (auto& state : snapshot_->channels) {
    MixerChannel* channel = state.channel;
    for (int pair = 0; pair < 3; ++pair) channel->SetOutput(state.outputs[pair], 3u << (2 * pair));
    channel->SetInputPort(state.inputPort, state.inputMode);
    // Must come before ReleaseState, since the snapshot may hold the last reference to the old
    // chain if another was attached meanwhile.
    channel->SetFxChain(state.fxChain);
    channel->SetTimelinePosition(state.timelinePosition);
    channel->SetActive(state.active);
    channel->Controls() = state.controls;
    Snapshot::ReleaseState(state);
  }
  config_ = std::move(snapshot_->config);
  // Replacing the whole list also drops the records of synths made inside the bracket, whose
  // channels were removed above without Forget.
  synths_ = std::move(snapshot_->synths);
  delete snapshot_;
  snapshot_ = nullptr;
}

namespace {
constexpr int32_t kSurroundMasterMode = 2;
}  // namespace

int32_t Mixer_GetMixerType(QzMixerEngine* mixer) {
  QzMixerEngine* asked = mixer ? mixer : Mixer_GetActive();
  if (!asked) return QZMIXER_TYPE_NONE;
  // The mode alone decides: mode 2 with two output channels is still surround.
  const int32_t type = asked->GetMasterMode() == kSurroundMasterMode ? QZMIXER_TYPE_SURROUND : QZMIXER_TYPE_STEREO;
  // Only the engine obtained from Mixer_GetActive carries a reference to give back, and only after
  // its mode has been read.
  if (!mixer) asked->Release();
  return type;
}
