// What the model asks of an audio track's keyframe host (surround position,
// center level and smoothness rows): its rows, their count, and destroying it.
// The timeline implements it; start-up installs it.
#pragma once

#include <windows.h>

class IKeyframeRowSet;
class TrackKeyframeHost;
class BusKeyframeHost;
class MixerChannel;
struct QZTRACK;

struct IModelKeyframeHost {
  virtual void Destroy(TrackKeyframeHost* host) = 0;
  virtual IKeyframeRowSet* GetRows(TrackKeyframeHost* host) = 0;
  virtual int GetRowCount(const TrackKeyframeHost* host) = 0;

 protected:
  ~IModelKeyframeHost() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (a track without a host).
void ModelServices_SetKeyframeHost(IModelKeyframeHost* service);
IModelKeyframeHost* ModelServices_GetKeyframeHost();

// Destroys the host; nothing without the service.
void KeyframeHost_Destroy(TrackKeyframeHost* host);
// The rows the host shows; null without the service.
IKeyframeRowSet* KeyframeHost_GetRows(TrackKeyframeHost* host);
// The keyframe rows the host shows (3 for a host, 0 without one); 0 without the service.
int KeyframeHost_GetRowCount(const TrackKeyframeHost* host);

// What makes the keyframe hosts: an audio or MIDI track's host (made when the
// track is made) and the host a bus row's context owns.
struct IModelKeyframeHostMaker {
  virtual TrackKeyframeHost* CreateForTrack(QZTRACK* track) = 0;
  virtual BusKeyframeHost* CreateForBus(MixerChannel* bus) = 0;
  virtual void DestroyBusHost(BusKeyframeHost* host) = 0;
  // The keyframe rows the bus host shows (0 or 3).
  virtual int BusRowCount(BusKeyframeHost* host) = 0;

 protected:
  ~IModelKeyframeHostMaker() = default;
};

// Installs the maker (null takes it back); without one no host is made.
void ModelServices_SetKeyframeHostMaker(IModelKeyframeHostMaker* maker);
IModelKeyframeHostMaker* ModelServices_GetKeyframeHostMaker();
// A new host for the track; null without the maker or for a track without keyframe rows.
TrackKeyframeHost* KeyframeHost_CreateForTrack(QZTRACK* track);
// A new host for the bus; null without the maker.
BusKeyframeHost* KeyframeHost_CreateForBus(MixerChannel* bus);
void KeyframeHost_DestroyBusHost(BusKeyframeHost* host);
// 0 without a host or the maker.
int KeyframeHost_BusRowCount(BusKeyframeHost* host);
