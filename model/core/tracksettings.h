// A track's switches and colours, pan-mode tests and meter readings.
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;
struct QZTRACK;

constexpr int QZTRACK_MIDI = 4;
constexpr int32_t QZPAN_SURROUND = 8;
constexpr int32_t QZPAN_MODE_4 = 4;
constexpr int QZTIMEMODE_TICKS = 2;

// Replaces the masked flag bits; switching solo on switches mute off. 1 when nothing changes.
HRESULT Track_SetFlags(QZTRACK* track, uint32_t values, uint32_t mask);
// Bit 0 of the monitor and phase word. 1 when unchanged or not an audio track.
HRESULT Track_SetPhaseInvert(QZTRACK* track, BOOL on);
// Switch kinds 0 to 6 of a video track; 1 when unchanged or not a video track,
// E_NOTIMPL for other kinds. Takes no lock.
HRESULT Track_SetVideoSwitch(QZPROJECT* project, QZTRACK* track, int kind, BOOL on);
// Colour kinds 1 (track), 3 (top fade) and 4 (bottom fade) of a video track,
// four floats each, clamped to 0..1. 1 when unchanged; E_FAIL for a track that
// is not video; E_NOTIMPL for other kinds.
HRESULT Track_SetVideoColour(QZPROJECT* project, QZTRACK* track, int kind, const float colour[4]);
BOOL Track_IsSurroundPanned(const QZTRACK* track);
BOOL Track_IsPlainPanMode(const QZTRACK* track);
// Interlocked counts of the level and peak readings' clients (audio tracks only; never below 0).
void Track_AddRemoveMeterClient(QZTRACK* track, BOOL add);
void Track_AddRemovePeakClient(QZTRACK* track, BOOL add);
// Releases a MIDI track's thru routing.
void Track_ReleaseMidiThru(QZTRACK* track);
// Records the group header at the index into the open undo step when the
// header sits there. S_FALSE when nothing was recorded.
HRESULT Project_UndoRecordTrackHeaderAt(QZPROJECT* project, int index);
// The recording input device: the track's input with -1 resolved to the default input.
int Track_GetRecordDevice(const QZTRACK* track);
