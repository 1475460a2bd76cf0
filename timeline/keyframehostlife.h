// Destroying an audio track's keyframe host.
#pragma once

class TrackKeyframeHost;

// The host's owner installs how hosts are destroyed; without it nothing is
// destroyed (no host was made).
typedef void (*KeyframeHostDestroy)(TrackKeyframeHost* host);
void KeyframeHost_SetDestroyHook(KeyframeHostDestroy hook);
void KeyframeHosts_Destroy(TrackKeyframeHost* host);
