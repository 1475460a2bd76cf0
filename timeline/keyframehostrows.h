// The keyframe rows of an audio track's keyframe host (surround position,
// center level, smoothness) as the project model edits them.
#pragma once

#include "model/core/keyframerowset.h"

class TrackKeyframeHost;

// How a host shows its rows, installed by the hosts' owner.
class IKeyframeHostRows {
 public:
  virtual IKeyframeRowSet* RowsOf(TrackKeyframeHost* host) = 0;

 protected:
  ~IKeyframeHostRows() = default;
};
// Installs the lookup (null takes it back); without it a host has none.
void KeyframeHost_InstallRows(IKeyframeHostRows* rows);
IKeyframeRowSet* KeyframeHosts_GetRows(TrackKeyframeHost* host);
