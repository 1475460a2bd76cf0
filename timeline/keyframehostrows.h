// The keyframe rows of an audio track's keyframe host (surround position,
// center level, smoothness) as the project model edits them.
#pragma once

#include "model/core/keyframerowset.h"

class TrackKeyframeHost;

// The host's owner installs how a host shows its rows; without it a host has none.
typedef IKeyframeRowSet* (*KeyframeHostRowsLookup)(TrackKeyframeHost* host);
void KeyframeHost_SetRowsLookup(KeyframeHostRowsLookup lookup);
IKeyframeRowSet* KeyframeHosts_GetRows(TrackKeyframeHost* host);
