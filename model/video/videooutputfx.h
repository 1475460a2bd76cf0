// The video bus row of the timeline's bus area: its height, minimised and
// expanded states, and the keyframe rows of the video output FX plug-ins.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

constexpr int kVideoBusMinimizedHeight = 23;
constexpr int kVideoBusMinHeight = 41;  // plus a half text row

// Text rows of the UI font: a full row is the font height rounded up to an
// even number; a half row is ((height + 1) / 2 + 1) with bit 0 set.
int TextRow_Full(int fontHeight);
int TextRow_Half(int fontHeight);
// The height of the UI font (font 100) through the text service
// (kernel/dib/qzdibtext.h; 0 without one). A non-zero override replaces it (tests).
int OutputFXRows_GetFontHeight();
void OutputFXRows_SetFontHeightOverride(int height);

// Row state.
void* Project_GetVideoBusHeader(QZPROJECT* p, int index);
int Project_GetVideoBusHeaderHeight(const QZPROJECT* p);
BOOL Project_IsVideoBusHeaderMinimized(const QZPROJECT* p);
void Project_SetVideoBusHeaderMinimized(QZPROJECT* p, BOOL minimized);
void Project_SetVideoBusHeaderHeight(QZPROJECT* p, int height);
int32_t Project_GetVideoBusRowValue(const QZPROJECT* p);
void Project_SetVideoBusRowValue(QZPROJECT* p, int32_t value);
BOOL Project_AreOutputFXRowsShown(const QZPROJECT* p);
void Project_SetOutputFXRowsExpanded(QZPROJECT* p, BOOL expand);
int Project_GetOutputFXRowCount(const QZPROJECT* p, BOOL forDisplay);

// Keyframes of output plug-in `index`.
int Project_GetOutputFXKeyframeCount(const QZPROJECT* p, int index);
int Project_GetOutputFXKeyframe(const QZPROJECT* p, int index, int k, int32_t* value, int64_t* time, BOOL* selected,
                                int32_t* reserved, int64_t* second);
BOOL Project_SetOutputFXKeyframe(QZPROJECT* p, int index, int k, const int32_t* value, const int64_t* time,
                                 const BOOL* selected, const int32_t* reserved, const int64_t* second,
                                 const BOOL* state);
int Project_InsertOutputFXKeyframe(QZPROJECT* p, int index, int64_t time);
int Project_DeleteOutputFXKeyframe(QZPROJECT* p, int index, int k);
// Exchange sort by time; a tracked index follows its keyframe. 1 when anything moved.
int Project_SortOutputFXKeyframes(QZPROJECT* p, int index, int* tracked);
// The plug-in's formatted name; whether it is not bypassed (TRUE without a plug-in).
BOOL Project_GetOutputFXRowLabel(const QZPROJECT* p, int index, wchar_t* dst, int size, BOOL* enabled);
