// Which buses and tracks the mixer leaves out: a bus's flag lives in its bus
// row context (saved with the bus row), a track's is a track flag: a flag of
// its own, saved with the track, while "Mix Console Channel Visiblity not
// local" is on, else the track's hidden flag 0x4, which the timeline follows
// too (the track leaves the numbering and takes no row) and which
// the track reader clears, so that it lasts for the session only. The flags
// change without an undo step; the project counts as changed, so that closing
// asks to save them.
#pragma once

#include <windows.h>

class MixerChannel;
struct QZPROJECT;
struct QZTRACK;

// The change code the channel's views hear when its hidden flag changed.
constexpr int32_t kBusChangeHiddenInMixer = 24;

// True when the mixer leaves the bus out (never for the video bus).
BOOL Bus_IsHiddenInMixer(QZPROJECT* project, const MixerChannel* bus);
BOOL Track_IsMixerHidden(const QZTRACK* track);

// Hides (or shows again) the bus in the mixer. An unselected bus changes
// alone; a selected one (or none given) takes every selected bus and every
// selected audio track with it. S_OK when a flag changed, S_FALSE when none
// did (the video bus is the mixer's own: S_FALSE), E_POINTER without a project.
HRESULT Bus_SetHiddenInMixer(QZPROJECT* project, MixerChannel* bus, BOOL hidden);
// The same for an audio track: a selected track takes the selected tracks and
// the selected buses with it. S_FALSE for a track that is not an audio track.
HRESULT Track_SetMixerHidden(QZPROJECT* project, QZTRACK* track, BOOL hidden);
