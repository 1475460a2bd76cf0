// What the project model asks of the transport: whether playback runs.
#pragma once

#include <windows.h>

// True while timeline playback or recording runs.
BOOL TransportClient_IsPlaying();
// True while timeline or preview playback runs.
BOOL TransportClient_IsPlayingAny();
// The transport reports its state: timeline (playing or recording) and preview.
void TransportClient_SetPlayState(BOOL timeline, BOOL preview);

class CQzAudioGraph;
// The mixer's FX-automation recording callback of a track FX chain (context:
// the track): while the transport plays, a plug-in parameter change marks the
// track's envelopes changed so the written automation is shown.
void MixerFx_RecordAutomation(void* track, CQzAudioGraph* graph, int position);
