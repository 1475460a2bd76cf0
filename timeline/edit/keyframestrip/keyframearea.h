// Editing the keyframes of a keyframe strip's current row: moving and
// stretching the selection within the source, the area's keys, and drawing
// one keyframe mark (also used by the keyframe rows of track headers and bus
// rows). Everything goes through the strip's source descriptor.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/edit/keyframestrip/keyframesource.h"

// Every selected keyframe goes to its anchor time + (time - anchor), the
// offset first limited so that the selection stays inside 0..length (unless
// it is longer than the source).
void KeyframeStrip_MoveSelected(KeyframeStripState* strip, int64_t time, int64_t anchor);
// Stretches the selection around its first keyframe (anchor at or after its
// middle) or its last, so that the anchor lands on `time`; the stretched
// keyframes stay inside 0..length - 1.
void KeyframeStrip_ScaleSelected(KeyframeStripState* strip, int64_t time, int64_t anchor);
// A key of the area (Ctrl+Home/End/Left/Right, Insert and numeric +, Delete
// and numeric -, numeric 4 and 6 nudges by `pixelDuration` or with Ctrl by
// `frameDuration`). 1 when the key was the area's.
LRESULT KeyframeStrip_AreaKey(KeyframeStripState* strip, UINT key, BOOL ctrl, int64_t pixelDuration,
                              int64_t frameDuration);

// Fill colour of an interpolation type's mark.
COLORREF Keyframe_InterpolationColour(int32_t interpolation);
// A diamond centred on (x, y); selected marks get a white inset diamond,
// stacked ones two lines below their lower edges.
void KeyframeStrip_DrawKeyframe(HDC dc, int x, int y, int width, int height, int32_t interpolation, BOOL selected,
                                BOOL stacked, BOOL outlineOnly);
