// The track sends of a bus record: for each audio track that feeds the bus
// (a bus: a send to its number or the track's output on it; an FX send: a
// send to it), the track id and the track's audio settings form, so that a
// bus brought back (undo of a delete, a pasted bus) gets its feeds back.
//
//   u32 count, then per track: u32 track id, the audio settings form
#include "model/storage/mixerbusrecord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/storage/recordstreamio.h"
#include "model/storage/subrecordstream.h"
#include "model/storage/trackstream.h"
#include "model/storage/tracklevelsform.h"

namespace {

constexpr int32_t kTrackBusSends = 26;
constexpr int32_t kTrackFxSends = 32;
constexpr int32_t kMaxMasterPairs = 3;
// More entries than a project can have tracks is damage.
constexpr uint32_t kMaxTrackSendEntries = 1u << 16;

// A track's output selection for bus n (1-based): the master's channel pairs
// come first.
int32_t SelectionOfBus(const QZAUDIOPROPS* props, int32_t number) {
  const uint32_t channels = props ? props->outputChannelCount : 2;
  const int32_t pairs = static_cast<int32_t>(std::min<uint32_t>((channels + 1) / 2, kMaxMasterPairs));
  return pairs - 1 + number;
}

// The send slot of the bus in a track's settings, or null for a bus no track sends to.
const QZSENDENTRY* SendOf(const QZAUDIOTRACKSETTINGS& a, int32_t kind, int32_t busNumber) {
  if (kind == kMixerBus && busNumber >= 1 && busNumber <= kTrackBusSends) return &a.busSends[busNumber - 1];
  if (kind == kMixerFxSend && busNumber >= 0 && busNumber < kTrackFxSends) return &a.fxSends[busNumber];
  return nullptr;
}

bool Feeds(const QZAUDIOTRACKSETTINGS& a, int32_t kind, int32_t busNumber, int32_t selection) {
  const QZSENDENTRY* send = SendOf(a, kind, busNumber);
  if (send && send->value != 0.0f) return true;
  return kind == kMixerBus && a.outputSelection == selection;
}

bool IsFeedKind(int32_t kind) { return kind == kMixerBus || kind == kMixerFxSend; }

// The automation value the record kept for the bus's send (the mix
// multiplies the send's level by it).
float AutomationLevelOf(const TrackAutomationLevels& levels, int32_t kind, int32_t busNumber) {
  if (kind == kMixerBus && busNumber >= 1 && busNumber <= kTrackBusSends) return levels.busSends[busNumber - 1];
  if (kind == kMixerFxSend && busNumber >= 0 && busNumber < kTrackFxSends) return levels.fxSends[busNumber];
  return TrackAutomationLevels().volume;
}

struct TrackFeed {
  QZTRACK* track;
  QZSENDENTRY send;
  bool output;
  float automationLevel;
};

}  // namespace

HRESULT MixerBusRecord::GatherTrackSends(const QZPROJECT* project) {
  if (!project) return E_INVALIDARG;
  if (trackSends) {
    trackSends->Release();
    trackSends = nullptr;
  }
  if (!IsFeedKind(kind)) return S_OK;
  const int32_t selection = SelectionOfBus(project->audioProps, busNumber);
  IStream* block = nullptr;
  HRESULT hr = RecordStream_New(&block);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(block, 0);
  uint32_t count = 0;
  for (int32_t i = 0; SUCCEEDED(hr) && project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (!track || track->type != QZTRACK_AUDIO || !Feeds(track->audio, kind, busNumber, selection)) continue;
    hr = RecordStream_PutU32(block, static_cast<uint32_t>(track->id));
    if (SUCCEEDED(hr)) hr = Track_PersistAudioSettings(&track->audio, block, FALSE, track);
    ++count;
  }
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(block, 0);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(block, count);
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(block, 0);
  if (FAILED(hr)) {
    if (block) block->Release();
    return hr;
  }
  trackSends = block;
  return S_OK;
}

HRESULT MixerBusRecord::ApplyTrackSends(QZPROJECT* project) const {
  if (!project) return E_INVALIDARG;
  if (!trackSends || !IsFeedKind(kind)) return S_OK;
  const int32_t selection = SelectionOfBus(project->audioProps, busNumber);
  // Every entry is read before any track changes: a damaged block changes nothing.
  HRESULT hr = RecordStream_SeekTo(trackSends, 0);
  uint32_t count = 0;
  if (SUCCEEDED(hr)) hr = RecordStream_ReadExact(trackSends, &count, sizeof count);
  if (SUCCEEDED(hr) && count > kMaxTrackSendEntries) hr = QZ_E_MALFORMED;
  std::vector<TrackFeed> feeds;
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    uint32_t id = 0;
    hr = RecordStream_ReadExact(trackSends, &id, sizeof id);
    QZAUDIOTRACKSETTINGS stored{};
    TrackAutomationLevels levels;
    if (SUCCEEDED(hr)) hr = AudioTrack_LoadSettingsAndLevels(trackSends, FALSE, &stored, nullptr, &levels);
    if (FAILED(hr)) break;
    QZTRACK* track = Project_FindTrackById(project, static_cast<int32_t>(id));
    if (!track || track->type != QZTRACK_AUDIO) continue;  // the track is gone since
    const QZSENDENTRY* send = SendOf(stored, kind, busNumber);
    feeds.push_back({track, send ? *send : QZSENDENTRY{}, kind == kMixerBus && stored.outputSelection == selection,
                     AutomationLevelOf(levels, kind, busNumber)});
  }
  RecordStream_SeekTo(trackSends, 0);
  if (FAILED(hr)) return hr;
  for (const TrackFeed& feed : feeds) {
    QZAUDIOTRACKSETTINGS& a = feed.track->audio;
    auto* send = const_cast<QZSENDENTRY*>(SendOf(a, kind, busNumber));
    if (send) {
      *send = feed.send;
      if (feed.track->automation)
        feed.track->automation->StoreValue(kind == kMixerBus ? kParamBusSendLevel : kParamFxSendLevel,
                                           kind == kMixerBus ? busNumber - 1 : busNumber, kTouchNone,
                                           feed.automationLevel);
    }
    if (feed.output) a.outputSelection = selection;
  }
  if (!feeds.empty()) Project_SetChanged(project, QZCHANGE_BUSES);
  return S_OK;
}
