// The header of the video bus row, the first row of the bus header area
// while the video bus track shows: the video bus's icon and name, the height
// buttons, the keyframe list button (the output FX keyframe rows), mute,
// the output FX button, the automation settings button, the bypass button,
// the fade-to-colour slider and the multipurpose slider (motion blur amount
// or supersampling), with their labels, and the output FX names beside their
// keyframe rows. The header is the record in the bus rows' state; its values
// are the project's video bus automation parameters.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/busrows/busrowsstate.h"

struct TrackViewContext;

// What the multipurpose slider edits.
constexpr int32_t kVideoBusMotionBlur = 131;
constexpr int32_t kVideoBusSupersampling = 132;
constexpr int32_t kVideoBusFade = 129;

// Lays the header out in its row (the column's left and right edges).
void VideoBusHeader_Layout(TrackViewContext* ctx, const BusRowRecord* record, int left, int right);
void VideoBusHeader_Paint(HDC dc, TrackViewContext* ctx, const BusRowRecord* record, int row);
// The part under a point (2048 the row's body), its rectangle and tooltip.
// A slider whose label has collapsed gives its label and value as the tip,
// with `valueTip` set: shown at once under the pointer.
uint32_t VideoBusHeader_PartAt(TrackViewContext* ctx, int x, int y, RECT* element, wchar_t* tip, int capacity,
                               bool* valueTip = nullptr);
// The sliders (fade 2057, multipurpose 2220) in slider units.
void VideoBusHeader_SliderRange(TrackViewContext* ctx, uint32_t part, int32_t* minimum, int32_t* maximum);
int32_t VideoBusHeader_SliderValue(TrackViewContext* ctx, uint32_t part);
void VideoBusHeader_SetSliderValue(TrackViewContext* ctx, uint32_t part, int32_t value);
bool VideoBusHeader_SliderParameter(TrackViewContext* ctx, uint32_t part, int32_t* parameter);
// Label and value of a video bus control (fade, motion blur, supersampling).
// With `sample`, the widest value each takes ("Top 100%", "1.000 S", "8 x"), for measuring.
int VideoBusControl_FormatLabelValue(TrackViewContext* ctx, int32_t mode, wchar_t* text, int capacity,
                                     bool sample = false);
// The width of the label column in front of the row's slider lines: the
// widest of the first audio bus row's volume and pan texts, the fade text and
// the motion blur and supersampling texts with room for the selector's arrow,
// each with its widest value, plus a margin. Measured again only when the
// number of bus rows or the video row's showing changes.
int VideoBusHeader_GetLabelWidth(TrackViewContext* ctx);
// What the multipurpose slider edits (kVideoBusMotionBlur or kVideoBusSupersampling).
void VideoBusHeader_SelectMultiParam(TrackViewContext* ctx, int32_t mode);
// The selector's menu (the two parameters); the choice runs as a bus command.
void VideoBusHeader_RunParamMenu(TrackViewContext* ctx);
// The row's context menu at a screen point (envelopes, fade colours).
int VideoBusHeader_ShowContextMenu(TrackViewContext* ctx, POINT screen);
// The FX button's own menu at a screen point: the video output chain's
// (bypass, enable or remove every plug-in, or the plug-in chooser).
void VideoBusHeader_ShowFxChainMenu(TrackViewContext* ctx, POINT screen);
// Whether the automation controls show (the project's video bus automation view).
bool VideoBus_ShowsAutomation(const TrackViewContext* ctx);
// True when the video bus's controls may change values.
bool VideoBus_ControlsEnabled(const TrackViewContext* ctx);
