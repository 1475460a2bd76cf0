// The type settings of events: audio rate, pitch, stretch and normalize; video
// switches and colours; the envelopes an event can carry.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/core/eventmodes.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// Clamps the rate to [0.25, 4]; with rescaleOffset the active take keeps its
// media position. No lock, no change bits.
HRESULT Event_SetPlaybackRate(QZEVENT* event, double rate, BOOL rescaleOffset);
void Event_GetPitchRange(const QZEVENT* event, double* lowest, double* highest);
// E_INVALIDARG for a non-audio event or one whose pitch is tied to the rate.
HRESULT Event_SetPitchShift(QZEVENT* event, double semitones);
HRESULT Event_SetPitchShift2(QZEVENT* event, double semitones);
HRESULT Event_SetPitchOption(QZEVENT* event, BOOL on);
// 1 when unchanged; E_INVALIDARG for a non-audio event.
HRESULT Event_SetStretchMode(QZEVENT* event, int method, BOOL pitchTied);
HRESULT Event_SetStretchValue(QZEVENT* event, int which, int32_t value);
// 1 when unchanged.
HRESULT Event_SetNormalize(QZEVENT* event, BOOL on, float gain);
// The gain that brings the event's peak to the normalize level; 0 when the
// media cannot be read.
float Event_ComputeNormalizeGain(QZEVENT* event);

// 1 when unchanged or not a video event; E_NOTIMPL for a kind outside 0 to 8.
HRESULT Event_SetVideoSwitch(QZPROJECT* project, QZEVENT* event, int kind, BOOL on);
// Colour kinds 2, 3 and 4; E_FAIL for a non-video event, E_NOTIMPL for other kinds.
HRESULT Event_SetVideoColour(QZPROJECT* project, QZEVENT* event, int kind, const float colour[4]);
// The stored colour of a kind (2, 3, 4) of a video event; false otherwise.
bool Event_GetVideoColour(const QZEVENT* event, int kind, float colour[4]);

// The envelope of the key with its default points: keys 199, 200 (transition
// progress, video events only), 201 and 202 (velocity). S_FALSE when the event
// has it already; E_INVALIDARG, with nothing made, for another key.
HRESULT Event_AddEnvelope(QZPROJECT* project, QZEVENT* event, int32_t key);
// 0 when an envelope was removed, 1 when there was none.
HRESULT Event_RemoveEnvelope(QZPROJECT* project, QZEVENT* event, int32_t key);

// Releases the cached video sources of the track's events whose media changed.
void Track_ReleaseStaleVideoSources(QZTRACK* track);
