// What the project model asks of a track's keyframe host.
#pragma once

class TrackKeyframeHost;

// The keyframe rows the host shows: 3 for a host, 0 without one (a track
// without keyframe rows has no host).
int KeyframeHosts_GetRowCount(const TrackKeyframeHost* host);
