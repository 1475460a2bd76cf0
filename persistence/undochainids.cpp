#include "persistence/undochainids.h"

#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/track.h"

namespace {

constexpr int kEventChains = 3;
constexpr int kTrackChains = 3;
constexpr int kMediaChains = 1;
// The owner kinds of the chains, in the order written.
constexpr int kEventKinds[kEventChains] = {kVideoFxOwnerFadeIn, kVideoFxOwnerFadeOut, kVideoFxOwnerEvent};
constexpr int kTrackKinds[kTrackChains] = {kVideoFxOwnerCompositor, kVideoFxOwnerParentCompositor, kVideoFxOwnerTrack};
constexpr int kMediaKinds[kMediaChains] = {kVideoFxOwnerMedia};

// The event's chain slots; null slots for an audio event.
void EventChains(const QZEVENT* event, CVideoEffectChain* chains[kEventChains]) {
  const bool video = event && event->type == 3;
  chains[0] = video ? event->video.fadeInChain : nullptr;
  chains[1] = video ? event->video.fadeOutChain : nullptr;
  chains[2] = video ? event->video.fxChain : nullptr;
}

void TrackChains(const QZTRACK* track, CVideoEffectChain* chains[kTrackChains]) {
  const bool video = track && track->type == QZTRACK_VIDEO;
  chains[0] = video ? track->video.blocks[0].chain : nullptr;
  chains[1] = video ? track->video.blocks[1].chain : nullptr;
  chains[2] = video ? track->video.fxChain : nullptr;
}

HRESULT WriteAll(CVideoEffectChain* const* chains, int count, IStream* stream) {
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) hr = VideoFxChainIds_Write(chains[i], stream);
  return hr;
}

HRESULT ReadAll(IStream* stream, int count, UndoOwnerChainIds* ids) {
  if (!ids) return E_POINTER;
  *ids = UndoOwnerChainIds{};
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) hr = VideoFxChainIds_Read(stream, &ids->chains[i]);
  return hr;
}

void ApplyAll(CVideoEffectChain* const* chains, const int* kinds, int count, const UndoOwnerChainIds& ids, void* owner) {
  for (int i = 0; i < count; ++i) VideoFxChainIds_Apply(chains[i], ids.chains[i], owner, kinds[i]);
}

}  // namespace

HRESULT UndoChainIds_WriteEvent(const QZEVENT* event, IStream* stream) {
  CVideoEffectChain* chains[kEventChains];
  EventChains(event, chains);
  return WriteAll(chains, kEventChains, stream);
}

HRESULT UndoChainIds_WriteTrack(const QZTRACK* track, IStream* stream) {
  CVideoEffectChain* chains[kTrackChains];
  TrackChains(track, chains);
  return WriteAll(chains, kTrackChains, stream);
}

HRESULT UndoChainIds_WriteMedia(const QZMEDIA* media, IStream* stream) {
  CVideoEffectChain* chains[kMediaChains] = {media ? media->fxChain : nullptr};
  return WriteAll(chains, kMediaChains, stream);
}

HRESULT UndoChainIds_ReadEvent(IStream* stream, UndoOwnerChainIds* ids) { return ReadAll(stream, kEventChains, ids); }
HRESULT UndoChainIds_ReadTrack(IStream* stream, UndoOwnerChainIds* ids) { return ReadAll(stream, kTrackChains, ids); }
HRESULT UndoChainIds_ReadMedia(IStream* stream, UndoOwnerChainIds* ids) { return ReadAll(stream, kMediaChains, ids); }

void UndoChainIds_ApplyEvent(QZEVENT* event, const UndoOwnerChainIds& ids) {
  CVideoEffectChain* chains[kEventChains];
  EventChains(event, chains);
  ApplyAll(chains, kEventKinds, kEventChains, ids, event);
}

void UndoChainIds_ApplyTrack(QZTRACK* track, const UndoOwnerChainIds& ids) {
  CVideoEffectChain* chains[kTrackChains];
  TrackChains(track, chains);
  ApplyAll(chains, kTrackKinds, kTrackChains, ids, track);
}

void UndoChainIds_ApplyMedia(QZMEDIA* media, const UndoOwnerChainIds& ids) {
  CVideoEffectChain* chains[kMediaChains] = {media ? media->fxChain : nullptr};
  ApplyAll(chains, kMediaKinds, kMediaChains, ids, media);
}

HRESULT UndoChainIds_WriteWholeTrack(const QZTRACK* track, IStream* stream) {
  if (!track) return E_POINTER;
  HRESULT hr = UndoChainIds_WriteTrack(track, stream);
  const uint32_t count = track->events ? static_cast<uint32_t>(track->events->count) : 0;
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, &count, sizeof(count));
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i)
    hr = UndoChainIds_WriteEvent(*QzList_Item<QZEVENT*>(track->events, static_cast<int>(i)), stream);
  return hr;
}

HRESULT UndoChainIds_ReadWholeTrack(IStream* stream, UndoTrackChainIds* ids) {
  if (!ids) return E_POINTER;
  ids->events.clear();
  HRESULT hr = UndoChainIds_ReadTrack(stream, &ids->track);
  uint32_t count = 0;
  if (SUCCEEDED(hr)) hr = Stream_ReadExact(stream, &count, sizeof(count), QZ_E_SHORTRECORD);
  // Each event's blocks are read as they come: a count past the record ends at its end.
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    UndoOwnerChainIds event;
    hr = UndoChainIds_ReadEvent(stream, &event);
    if (SUCCEEDED(hr)) ids->events.push_back(event);
  }
  if (FAILED(hr)) ids->events.clear();
  return hr;
}

void UndoChainIds_ApplyWholeTrack(QZTRACK* track, const UndoTrackChainIds& ids) {
  if (!track) return;
  UndoChainIds_ApplyTrack(track, ids.track);
  const int count = track->events ? track->events->count : 0;
  if (static_cast<size_t>(count) != ids.events.size()) return;
  for (int i = 0; i < count; ++i) UndoChainIds_ApplyEvent(*QzList_Item<QZEVENT*>(track->events, i), ids.events[i]);
}
