// The mixer's FX-automation hook of a track FX chain.
#pragma once

class CQzAudioGraph;
// The mixer's FX-automation recording callback of a track FX chain (context:
// the track): while the transport plays, a plug-in parameter change marks the
// track's envelopes changed so the written automation is shown.
void MixerFx_RecordAutomation(void* track, CQzAudioGraph* graph, int position);
