// Routing in the track list: a track's output, record inputs that went
// away, and the multipurpose slider of the audio headers, which must not keep
// showing a bus send or effect send that no longer exists; with the chooser
// menu of that slider. The sends and outputs of the tracks themselves follow
// bus and effect-send removals in the model's bus edits (model/edit/buses.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZTRACK;
struct TrackViewContext;

// Commands of the multipurpose chooser: the base plus the control type.
constexpr UINT kCmdMultipurposeBase = CMD_TRACK_MULTIPURPOSE_FIRST;
constexpr UINT kCmdMultipurposeLast = kCmdMultipurposeBase + 1023;
// The record input every track falls back to: the default input of the audio devices.
constexpr int32_t kDefaultRecordInput = -1;
constexpr int32_t kRecordInputDevice = 8;
// The other kinds of record input: a bus, a soft synth, an input bus.
constexpr int32_t kRecordInputBus = 3;
constexpr int32_t kRecordInputSoftSynth = 5;
constexpr int32_t kRecordInputBusInput = 11;

// Stores a track's output (0 the master bus, n bus n); S_FALSE when unchanged.
// Opens no undo step (the callers do).
HRESULT TrackView_SetTrackOutput(TrackViewContext* ctx, QZTRACK* track, int32_t output);
// Tracks recording from `device` of `kind` fall back to the default input;
// with `record` each changed track is recorded for undo first.
HRESULT TrackView_OnInputRemoved(TrackViewContext* ctx, int32_t device, int32_t kind, BOOL record);
// Keeps the audio headers' choice valid for `busCountPlusOne` (new bus count
// + 1) buses and for `sendCount` effect sends.
void TrackView_AdjustBusChoice(TrackViewContext* ctx, int32_t busCountPlusOne);
void TrackView_AdjustEffectSendChoice(TrackViewContext* ctx, int32_t sendCount);
// Both against the project's current buses and effect sends.
void TrackView_KeepChoiceValid(TrackViewContext* ctx);
// The chooser of the multipurpose slider for the track; null when empty.
HMENU TrackHeader_CreateMultipurposeMenu(TrackViewContext* ctx, const QZTRACK* track, BOOL withPan);
// A chosen item: the headers of the track's kind show that control.
HRESULT TrackHeader_ChooseMultipurpose(TrackViewContext* ctx, const QZTRACK* track, UINT command);
// The slider's side of adding a send envelope
// (timeline/envelopes/envelopetoggles.h); the track list installs it.
struct IEnvelopeSendSlider;
IEnvelopeSendSlider* TrackHeader_SendSlider();
// Command 210 (the slider-2 label): opens the chooser below the label.
LRESULT TrackHeader_ShowMultipurposeMenu(TrackViewContext* ctx, QZTRACK* track);
