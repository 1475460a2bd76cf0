/*
 * Makes, queries and deletes the keyframe hosts of tracks and buses for the model, through two
 * static services without state. The caller gets a new host as a plain pointer and hands it back
 * to Destroy or DestroyBusHost when done with it.
 */
#include "timeline/modelservices/keyframehostmodelservice.h"

#include <new>

#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "timeline/edit/keyframes/keyframehosts.h"

namespace {

class TimelineKeyframeHost final : public IModelKeyframeHost {
 public:
  // A MIDI track's host also arrives as a TrackKeyframeHost pointer, so this delete needs a
  // virtual destructor in that class.
  void Destroy(TrackKeyframeHost* host) override { delete host; }
  IKeyframeRowSet* GetRows(TrackKeyframeHost* host) override { return host ? host->Rows() : nullptr; }
  int GetRowCount(const TrackKeyframeHost* host) override {
    return host ? const_cast<TrackKeyframeHost*>(host)->GetRowCount() : 0;
  }
};

class TimelineKeyframeHostMaker final : public IModelKeyframeHostMaker {
 public:
  // Null means either a track that is neither MIDI nor audio, or failed allocation. The track must
  // not be null, since its type is read at once.
  TrackKeyframeHost* CreateForTrack(QZTRACK* track) override {
    if (track->type == QZTRACK_MIDI) return new (std::nothrow) MIDITrackKeyframeHost(track);
    return track->type == QZTRACK_AUDIO ? new (std::nothrow) TrackKeyframeHost(track) : nullptr;
  }
  BusKeyframeHost* CreateForBus(MixerChannel* bus) override { return new (std::nothrow) BusKeyframeHost(bus); }
  void DestroyBusHost(BusKeyframeHost* host) override { delete host; }
  int BusRowCount(BusKeyframeHost* host) override { return host ? host->GetRowCount() : 0; }
};

}  // namespace

IModelKeyframeHost* KeyframeHost_ModelService() {
  static TimelineKeyframeHost hosts;
  return &hosts;
}

IModelKeyframeHostMaker* KeyframeHostMaker_ModelService() {
  static TimelineKeyframeHostMaker maker;
  return &maker;
}
