/*
 * Keeps a mixer's channels in one ordered list, with their names, routing and attached objects. A
 * channel's engineHandle_ is its position in that list, so adding and removing must keep the two
 * in step. The list owns one reference on each channel. A channel that leaves it gets handle -1
 * and a null mixer, so it can outlive the mixer and CanSendTo refuses it.
 */
#include "kernel/mixer/qzmixer.h"

#include <new>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/results.h"

namespace {

// Pair slot of each single-pair mask bit group.
int FirstPair(uint32_t mask) {
  // The lowest pair wins when a mask covers several: 0x3C touches pairs 1 and 2 and yields 1.
  if (mask & 3) return 0;
  if (mask & 12) return 1;
  if (mask & 48) return 2;
  return -1;
}

bool IsPort(int32_t kind) { return kind == kMixerOutputPort || kind == kMixerInputPort; }

// Holds `graph` in `slot`, dropping the graph held before.
void HoldGraph(void*& slot, void* graph) {
  // The new graph is referenced before the old one is released, so setting the graph already held
  // cannot destroy it in between.
  if (graph) static_cast<CQzAudioGraph*>(graph)->AddRef();
  if (slot) static_cast<CQzAudioGraph*>(slot)->Release();
  slot = graph;
}

}  // namespace

MixerChannel::MixerChannel(QzMixer* mixer, int32_t kind, int32_t index)
    : mixer_(mixer), kind_(kind), index_(index) {}

MixerChannel::~MixerChannel() {
  if (plugin_) plugin_->Release();
  HoldGraph(fxChain_, nullptr);
  HoldGraph(secondGraph_, nullptr);
}

void MixerChannel::SetFxChain(void* chain) { HoldGraph(fxChain_, chain); }

void MixerChannel::SetSecondGraph(void* graph) { HoldGraph(secondGraph_, graph); }

LONG MixerChannel::AddRef() { return LONG(Add()); }

LONG MixerChannel::Release() { return LONG(Drop()); }

HRESULT MixerChannel::SetName(const wchar_t* name) {
  if (!name) return E_POINTER;
  // An empty name is none of the user's: the channel shows its own again.
  userNamed_ = name[0] && (!defaultName_[0] || lstrcmpW(name, defaultName_) != 0);
  lstrcpynW(name_, userNamed_ || !defaultName_[0] ? name : defaultName_, ARRAYSIZE(name_));
  return S_OK;
}

HRESULT MixerChannel::SetDefaultName(const wchar_t* name) {
  if (!name) return E_POINTER;
  lstrcpynW(defaultName_, name, ARRAYSIZE(defaultName_));
  // A name the user gave survives a new default unless the two are equal; then it counts as the
  // default and follows later ones.
  if (!userNamed_) lstrcpynW(name_, defaultName_, ARRAYSIZE(name_));
  else if (lstrcmpW(name_, defaultName_) == 0) userNamed_ = FALSE;
  return S_OK;
}

HRESULT MixerChannel::SetTimelinePosition(int32_t position) {
  if (position < -1) return E_INVALIDARG;
  timelinePosition_ = position;
  return S_OK;
}

HRESULT MixerChannel::SetOutput(uint32_t target, uint32_t mask) {
  if (FirstPair(mask) < 0) return E_INVALIDARG;
  // Either bit of a pair selects it, and each pair touched gets the target: 0x0F sets pairs 0 and
  // 1, while GetOutput(0x0F) reads pair 0 alone.
  for (int pair = 0; pair < 3; ++pair)
    if (mask & (3u << (2 * pair))) outputs_[pair] = target;
  return S_OK;
}

int32_t MixerChannel::GetOutput(uint32_t mask) const {
  int pair = FirstPair(mask);
  return pair < 0 ? -1 : static_cast<int32_t>(outputs_[pair]);
}

HRESULT MixerChannel::GetInputPort(int32_t* index, int32_t* mode) const {
  if (!index && !mode) return E_POINTER;
  if (index) *index = inputPort_;
  if (mode) *mode = inputMode_;
  return S_OK;
}

HRESULT MixerChannel::SetInputPort(int32_t index, int32_t mode) {
  // A caller that passes -1 reads back -2.
  inputPort_ = index < 0 ? -2 : index;
  inputMode_ = mode;
  return S_OK;
}

HRESULT MixerChannel::GetContextList(tQZLIST** list) const {
  if (!list) return E_POINTER;
  *list = contexts_;
  return S_OK;
}

HRESULT MixerChannel::SetSoftSynthPlugin(IUnknown* plugin) {
  // Null is accepted for any kind, and clears the plugin.
  if (kind_ != kMixerSoftSynth && plugin) return E_INVALIDARG;
  if (plugin) plugin->AddRef();
  if (plugin_) plugin_->Release();
  plugin_ = plugin;
  return S_OK;
}

BOOL MixerChannel::CanSendTo(const MixerChannel* target) const {
  if (!target || target == this || !mixer_ || target->mixer_ != mixer_) return FALSE;
  if (engineHandle_ < 0 || target->engineHandle_ < 0) return FALSE;
  if (kind_ == kMixerMaster || IsPort(kind_)) return FALSE;
  if (target->kind_ != kMixerBus && target->kind_ != kMixerFxSend) return FALSE;
  // Follow the target's front output through buses; reaching this channel is a loop.
  const MixerChannel* hop = target;
  // If this is bus 1 and target bus 2 routes to bus 1, the first lookup returns this channel and
  // the send is refused. The step limit ends a cycle that does not include this channel, such as
  // buses 2 and 3 feeding each other: hop is still set when the steps run out, which gives FALSE.
  for (int32_t steps = mixer_->GetObjectCount(); hop && steps >= 0; --steps) {
    uint32_t word = hop->outputs_[0];
    int32_t busId;
    if (hop->kind_ == kMixerBus || hop->kind_ == kMixerInputBus) {
      if (!(word & kMixerRouteToBus)) return TRUE;  // a hardware port ends the chain
      busId = static_cast<int32_t>(word & ~kMixerRouteToBus);
    } else {
      busId = static_cast<int32_t>(word);
    }
    if (busId <= 0) return TRUE;  // the master ends the chain
    hop = mixer_->FindChannel(kMixerBus, busId);
    if (hop == this) return FALSE;
  }
  return hop ? FALSE : TRUE;  // an unresolved chain ends; an endless one is a loop
}

HRESULT QzMixer::Create(QzMixer** mixer, int32_t outputPorts, int32_t inputPorts) {
  if (!mixer) return E_POINTER;
  *mixer = nullptr;
  if (outputPorts < 0 || inputPorts < 0) return E_INVALIDARG;
  auto* created = new (std::nothrow) QzMixer();
  if (!created) return E_OUTOFMEMORY;
  HRESULT hr = QzList_CreateEx(&created->objects_, sizeof(void*), 16, 16, QZLIST_F_ZEROED);
  // The order fixes the handles: with 2 output ports and 1 input port, the outputs get 0 and 1,
  // the input 2, the master 3 and the video bus 4.
  for (int32_t i = 0; SUCCEEDED(hr) && i < outputPorts; ++i) hr = created->Append(kMixerOutputPort, i, nullptr);
  for (int32_t i = 0; SUCCEEDED(hr) && i < inputPorts; ++i) hr = created->Append(kMixerInputPort, i, nullptr);
  if (SUCCEEDED(hr)) hr = created->Append(kMixerMaster, 0, nullptr);
  if (SUCCEEDED(hr)) hr = created->Append(kMixerVideoBus, -1, nullptr);
  if (FAILED(hr)) {
    Destroy(created);
    return hr;
  }
  *mixer = created;
  return S_OK;
}

void QzMixer::Destroy(QzMixer* mixer) {
  if (!mixer) return;
  if (mixer->objects_) {
    for (int32_t i = mixer->objects_->count - 1; i >= 0; --i) {
      MixerChannel* channel = *QzList_Item<MixerChannel*>(mixer->objects_, i);
      // Detached before the release, since a caller's own reference may keep the channel alive
      // after the mixer is deleted.
      channel->engineHandle_ = -1;
      channel->mixer_ = nullptr;
      channel->Release();
    }
    QzList_Destroy(mixer->objects_);
  }
  delete mixer;
}

HRESULT QzMixer::Append(int32_t kind, int32_t index, MixerChannel** channel) {
  auto* created = new (std::nothrow) MixerChannel(this, kind, index);
  if (!created) return E_OUTOFMEMORY;
  // The count before the insertion is the position the channel takes at the end of the list.
  created->engineHandle_ = objects_->count;
  HRESULT hr = QzList_InsertList(objects_, -1, &created, 1);
  if (FAILED(hr)) {
    delete created;
    return hr;
  }
  if (channel) {
    // The first reference stays with the list; this one is the caller's to release.
    created->AddRef();
    *channel = created;
  }
  return S_OK;
}

HRESULT QzMixer::AddChannel(int32_t kind, int32_t index, MixerChannel** channel) {
  if (channel) *channel = nullptr;
  switch (kind) {
    case kMixerMaster:
    case kMixerBus:
    case kMixerFxSend:
    case kMixerSoftSynth:
    case kMixerVideoBus:
    case kMixerInputBus:
      return Append(kind, index, channel);
    default:
      return E_INVALIDARG;
  }
}

HRESULT QzMixer::RemoveChannel(MixerChannel* channel) {
  if (!channel) return E_POINTER;
  int32_t at = QzList_FindSpecificItemRange(objects_, 0, objects_->count - 1, channel);
  if (at < 0) return QZ_E_NOTFOUND;
  QzList_DeleteList(objects_, at, 1, 0);
  // Later channels move down one place: taking out 2 from 0 to 4 turns handles 3 and 4 into 2 and
  // 3. A handle noted before the removal may then mean another channel.
  for (int32_t i = at; i < objects_->count; ++i) (*QzList_Item<MixerChannel*>(objects_, i))->engineHandle_ = i;
  channel->engineHandle_ = -1;
  channel->mixer_ = nullptr;
  channel->Release();
  return S_OK;
}

MixerChannel* QzMixer::GetObject(int32_t i) const {
  if (!objects_ || i < 0 || i >= objects_->count) return nullptr;
  // No reference is added, so a caller that keeps the channel must take its own.
  return *QzList_Item<MixerChannel*>(objects_, i);
}

MixerChannel* QzMixer::FindChannel(int32_t kind, int32_t index) const {
  for (int32_t i = 0; i < GetObjectCount(); ++i) {
    MixerChannel* channel = *QzList_Item<MixerChannel*>(objects_, i);
    // If two channels share kind and index, the one with the lower handle is found.
    if (channel->kind_ == kind && channel->index_ == index) return channel;
  }
  return nullptr;
}

int32_t QzMixer::CountOfKind(int32_t kind) const {
  int32_t count = 0;
  for (int32_t i = 0; i < GetObjectCount(); ++i)
    if ((*QzList_Item<MixerChannel*>(objects_, i))->kind_ == kind) ++count;
  return count;
}
