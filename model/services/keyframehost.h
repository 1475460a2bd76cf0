// What the model asks of an audio track's keyframe host (surround position,
// center level and smoothness rows): its rows, their count, and destroying it.
// The timeline implements it; start-up installs it.
#pragma once

#include <windows.h>

class IKeyframeRowSet;
class TrackKeyframeHost;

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
