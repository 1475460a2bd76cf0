// Stereo and surround pan operations of tracks: pan modes, the pan state at
// a time, position, center and smoothness writes, the surround pan keyframe
// lanes (0 position, 1 center, 2 smoothness), the surround envelopes beside a
// pan envelope and the names of the surround channel-group commands.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/envelope.h"

struct QZPROJECT;
struct QZTRACK;
class MixerChannel;

struct SurroundPanState {
  float x;
  float y;
  float center;
  float smoothness;
  int32_t panMode;
};

constexpr int32_t kPanModeSurround = 8;

// The new mode word keeps the current surround bit; returns the word in force.
int32_t Track_SetPanMode(QZTRACK* track, int32_t mode);
HRESULT Track_GetPanAt(QZTRACK* track, SurroundPanState* state, int64_t time);
HRESULT Track_SetSurroundPanPosition(QZTRACK* track, float x, float y);
HRESULT Track_SetSurroundPanCenter(QZTRACK* track, float value);
HRESULT Track_SetSurroundPanSmoothness(QZTRACK* track, float value);

// Buses act through their bus track context; E_NOINTERFACE for a bus without one.
int32_t Bus_SetPanMode(MixerChannel* bus, int32_t mode);
HRESULT Bus_SetSurroundPanPosition(MixerChannel* bus, float x, float y);
HRESULT Bus_SetSurroundPanCenter(MixerChannel* bus, float value);
HRESULT Bus_SetSurroundPanSmoothness(MixerChannel* bus, float value);

BOOL EnvelopeList_HasPanPoints(const EnvelopeList* list);
BOOL EnvelopeList_HasSurroundPanPoints(const EnvelopeList* list);

int32_t SurroundPanLane_GetPointCount(const EnvelopeList* list, int32_t lane);
int32_t SurroundPanLane_PointIndexAtTime(const EnvelopeList* list, int32_t lane, int64_t time);
int32_t SurroundPanLane_AddPoint(EnvelopeList* list, int32_t lane, int64_t time);
void SurroundPanLane_SortPoints(EnvelopeList* list, int32_t lane);
BOOL SurroundPanLane_GetPoint(const EnvelopeList* list, int32_t lane, int32_t index, int32_t* shape, int64_t* time,
                              BOOL* selected, int32_t* fourth, uint8_t extra[8]);
BOOL SurroundPanLane_SetPoint(EnvelopeList* list, int32_t lane, int32_t index, const int32_t* shape,
                              const int64_t* time, const BOOL* selected, int32_t ignored, const uint8_t* extra);
void SurroundPanLane_DeletePoint(EnvelopeList* list, int32_t lane, int32_t index);
void SurroundPanLane_SetCurrentPoint(EnvelopeList* list, int32_t lane, int32_t index);
int32_t SurroundPanLane_GetCurrentPoint(const EnvelopeList* list, int32_t lane);
void SurroundPanLane_ReduceInSelection(EnvelopeList* list, int32_t lane);

// Creates the front/back, smoothness and center envelopes beside the pan
// envelope and aligns their point times; 0 without a pan envelope.
HRESULT EnvelopeList_CreateSurroundPanEnvelopes(QZPROJECT* project, EnvelopeList* list, float frontBackStart);
HRESULT Project_ConvertPanToSurround(QZPROJECT* project);
// The bus half: every bus but the master that feeds the surround master.
HRESULT Project_ConvertBusPanToSurround(QZPROJECT* project);

const wchar_t* SurroundCommand_GetChannelName(int32_t command);
const wchar_t* SurroundChannelMask_GetName(uint32_t mask);
BOOL SurroundCommand_IsChannelGroup(int32_t command);
