// Scrubbing from the edit cursor's line in the event area: a Ctrl press on
// the line puts the pointer on it and plays the project at a rate that
// follows how far the pointer moves from there (15 shuttle steps a pixel),
// through the track list's shuttle; the release lets the shuttle go.
#pragma once

#include "timeline/view/layout/maintimelinestate.h"

// Drag mode of the event area while the cursor scrubs.
constexpr int32_t kModeCursorScrub = 24;
// Shuttle steps per pixel of the pointer's distance from the line.
constexpr int kScrubStepsPerPixel = 15;
// Pixels either side of the cursor's x that count as on its line.
constexpr int kCursorLinePixels = 4;

// Whether the press at x would scrub: on the cursor line, with a project.
bool CursorScrub_OnLine(const TrackViewContext* ctx, int x);
void CursorScrub_Begin(TrackViewContext* ctx, MainTimeline* timeline, int x, int y);
void CursorScrub_Step(TrackViewContext* ctx, MainTimeline* timeline, int x);
void CursorScrub_End(TrackViewContext* ctx, MainTimeline* timeline);
