// Record arming as the timeline strip does it for every track at once:
// disarming every track (before the project's properties change and when the
// transport stops everything) and arming a new audio track when recording
// starts with none armed.
#pragma once

#include <windows.h>

struct TrackViewContext;

// Disarms every armed audio and MIDI track of the strip's project, applies
// the input routing again and lays the headers out again. S_OK, S_FALSE when
// nothing was armed, E_POINTER without a strip or project.
HRESULT TrackView_DisarmAll(TrackViewContext* ctx);
// Before recording: when no audio track is armed, makes sure of the record
// folder (a cancel is E_ABORT), adds an audio track at the end in its own
// undo step, focuses it and arms it. S_OK (also when a track was armed
// already), or the failure.
HRESULT TrackView_ArmNewTrackIfNoneArmed(TrackViewContext* ctx);
