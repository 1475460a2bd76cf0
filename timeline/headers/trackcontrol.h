// Track header controls: their numbering, the automation parameter each reads
// and writes, their label and value texts, typed values, and the integer
// positions of the header sliders. Every header pane (video headers here,
// audio and bus headers beside them) formats and sets values through these.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct TrackViewContext;

// Control types of a track header.
enum TrackControlType : int32_t {
  kControlVolume = 0,
  kControlRecord = 1,
  kControlPan = 2,
  kControlFrontBack = 3,
  kControlLfe = 4,
  kControlCentre = 5,
  kControlCompositeLevel = 128,
  kControlFadeToColour = 129,
  kControlBusSend = 256,      // + bus index (letters from "A")
  kControlFxSend = 512,       // + effect send index
  kControlBusSendPan = 768,   // + bus index, fewer than 64
  kControlFxSendPan = 832,    // + effect send index, fewer than 64
};

// Volume and send levels are in tenths of a dB with this floor (minus infinity).
constexpr int32_t kControlDbFloor = -600;
// The most a volume slider gives: +12.0 dB, or +6.0 dB with automation controls shown.
constexpr int32_t kControlVolumeMax = 120;
constexpr int32_t kControlVolumeMaxAutomation = 60;
// The automation source the header controls write as.
constexpr int32_t kHeaderValueSource = 2;

// Entries of the header text table, in the table's order.
enum TrackHeaderText : int {
  kTextCentre, kTextPercentRight, kTextPercentLeft, kTextPercentRear, kTextPercentFront, kTextLeft, kTextRight,
  kTextVolumeLabel, kTextVolumeFader, kTextRecordLabel, kTextPanLabel, kTextPanSlider, kTextMultipurposeSlider,
  kTextFrontBackLabel, kTextLfeLabel, kTextCentreLabel, kTextFxSendLabel, kTextFxSendNamedLabel, kTextLevelLabel,
  kTextFadeLabel, kTextTransitionLabel, kTextMotionBlurLabel, kTextSupersamplingLabel, kTextNone, kTextPercentTop,
  kTextPercentBottom, kTextBusSendLabel, kTextBusPanLabel, kTextBusSendNamedLabel, kTextFxPanLabel, kTextTrackName,
  kTextUntitledTrack, kTextGroupName, kTextCollapseGroup, kTextExpandGroup, kTextMute, kTextSolo, kTextArm,
  kTextRecordInput, kTextRestoreHeight, kTextMinimizeHeight, kTextMaximizeHeight, kTextCollapseLayers,
  kTextExpandLayers, kTextTrackFx, kTextInvertPhase, kTextSurroundPanner, kTextTrackNumber, kTextEffects,
  kTextTrackMotion, kTextBusMenu, kTextEnvelopeSuffix, kTextFxN, kTextFxSendSample, kTextVolumeSample, kTextRate,
  kTextNormalRate, kTextRateSample, kTextTrackN, kTextCollapseKeyframes, kTextExpandKeyframes, kTextKeyframes,
  kTextPlaybackDevice, kTextBusName, kTextMasterFx, kTextBusFx, kTextAssignableFx, kTextPreVolumeSend,
  kTextPostVolumeSend, kTextOutputLevel, kTextInputLevel, kTextPost, kTextPre, kTextInputShort,
  kTextMultipurposeMode, kTextVideo, kTextVideoOutputFx, kTextBypassMotionBlur, kTextBypassFx,
  kTextAutomationSettings, kTextVolume, kTextSurroundPanner2, kTextArm2, kTextCompositingMode, kTextParentMotion,
  kTextParentCompositingMode, kTextMakeParent, kTextMakeChild,
  kTrackHeaderTextCount
};

// The resource string ids of the table, in order.
extern const UINT kTrackHeaderTextIds[kTrackHeaderTextCount];

// The loaded table: one text per entry, all in one block.
struct TrackHeaderTexts {
  const wchar_t* text[kTrackHeaderTextCount];
  wchar_t* block;
};

// Loads every text into one block that grows 256 characters at a time;
// E_OUTOFMEMORY when the block cannot be had (the table is then left empty).
HRESULT TrackHeader_LoadTexts(TrackHeaderTexts* table);
void TrackHeader_FreeTexts(TrackHeaderTexts* table);

// The table the value and label texts use; null: every such text is empty.
void TrackControl_SetTexts(const TrackHeaderTexts* table);
const TrackHeaderTexts* TrackControl_GetTexts();
// The text of an entry, "" without a table.
const wchar_t* TrackHeader_Text(int entry);

// A level in tenths of a dB as shown: one decimal and " dB", "-Inf dB" at the floor.
int TrackControl_FormatDb(int32_t tenths, wchar_t* text, int capacity);

// The value text; the automation variant when `automation` is set and
// `staticVariant` clear. Without a track: a representative text of the
// widest kind, for measuring. Answers the length.
int TrackControl_FormatValue(const QZTRACK* track, BOOL automation, int32_t type, BOOL staticVariant,
                             wchar_t* text, int capacity);
int TrackControl_FormatLabel(int32_t type, BOOL withNames, wchar_t* text, int capacity, const QZTRACK* track = nullptr);
// Label, a blank, value (the automation variant when the track shows automation controls).
int TrackControl_FormatLabelAndValue(const QZTRACK* track, int32_t type, BOOL staticVariant, BOOL withNames,
                                     wchar_t* text, int capacity);
// Label left, value right, clipped to the rectangle, in the given font.
void TrackControl_DrawLabelAndValue(HDC dc, const RECT* rect, const QZTRACK* track, int32_t type, HFONT font);

// The automation parameter and index of a control (-1 when it has none),
// the automation variant when the track shows automation controls and
// `forceStatic` is clear.
BOOL TrackControl_GetParameter(const QZTRACK* track, int32_t type, int32_t* parameter, int32_t* index,
                               BOOL forceStatic = FALSE);
// True when the track shows its automation controls.
BOOL TrackControl_ShowsAutomation(const QZTRACK* track);

// Slider units: tenths of a dB for volume and sends, pan x 100 truncated,
// composite and fade x 1000 rounded; 0 for other types.
int32_t TrackControl_GetSliderValue(int32_t type, const QZTRACK* track);
// The same at a time of the timeline (automated controls follow their envelopes).
int32_t TrackControl_GetSliderValueAt(int32_t type, const QZTRACK* track, int64_t time);
// Writes the control from a slider position; 1 when handled, 0 for a type it does not take.
int TrackControl_SetSliderValue(int32_t type, QZTRACK* track, int32_t value);
// Sets the composite level from per mille, limited to 0..1000.
void TrackControl_SetCompositeLevel(QZTRACK* track, int32_t permille);
// True for the bus and effect send levels.
bool TrackControl_IsSendLevel(int32_t type);
// Applies a typed value to the volume, a send level or the composite level: 1 when it changed
// the control, 0 when the text did not change it or the type takes no text.
// The value texts themselves read back: their unit (" dB", "%") may stay,
// and "-Inf" is the floor.
int TrackControl_ApplyTypedValue(int32_t type, QZTRACK* track, const wchar_t* text, BOOL staticVariant);
// Header controls that follow their automation: every shown slider whose
// value at the time differs from what its header shows (or each one with
// `force`) is repainted. A time below 0: the play position while the
// transport plays, else the edit cursor. Answers the number of headers
// repainted.
int TrackView_UpdateControlsAtTime(TrackViewContext* ctx, int64_t time, BOOL force);
// Repaints the sliders and value boxes of the track with the id.
void TrackView_RefreshTrackControls(TrackViewContext* ctx, int32_t trackId);
// Opens an edit box over the control's value (volume, send levels and composite level);
// Enter applies the text, Escape or leaving the box drops it.
HRESULT TrackControl_EditValueInPlace(int32_t type, QZTRACK* track, TrackViewContext* ctx, BOOL staticVariant,
                                      const RECT* rect);
