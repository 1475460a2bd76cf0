// Destroying an audio track's keyframe host.
// Stand-in: no keyframe host is made yet, so there is none to destroy; the
// surround keyframe host's owner replaces this when it makes hosts.
#pragma once

class TrackKeyframeHost;

void KeyframeHosts_Destroy(TrackKeyframeHost* host);
