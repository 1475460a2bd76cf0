// A track's surround pan mode: panned over the speakers of its surround mask
// (the tracks' default speakers, metric 10640) or sent to the LFE alone. Each
// change is one undo step of the track's audio data, puts the pan position
// back at the centre and tells the control surfaces.
#pragma once

#include <windows.h>

struct QZTRACK;

// The pan menu's command that names the mode: CMD_TRACK_LFE_ONLY for a
// track on the LFE alone, otherwise CMD_TRACK_SURROUND_PAN. TRUE when the
// mode is not surround panning; FALSE (and *command untouched) for a track
// that is not audio.
BOOL Track_GetSurroundPanMode(const QZTRACK* track, UINT* command);
BOOL Track_IsSurroundPanDefault(const QZTRACK* track);

// CMD_TRACK_LFE_ONLY sends the track to the LFE alone; any other command
// pans it over the default speakers. The pan's front-back position goes to
// the centre, and its left-right one too. S_OK when something changed,
// S_FALSE when the track already was so, E_INVALIDARG for a track that is
// not audio.
HRESULT Track_SetSurroundPanMode(QZTRACK* track, UINT command);
