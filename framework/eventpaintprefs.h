// The settings of the event painters: the stored ones name their metric;
// the colours (body, outline, sync, empty track and area, fades, group
// header) keep their factory values for the run.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr COLORREF kNoOutlineColor = static_cast<COLORREF>(-1);

struct EventPaintSettings {
  COLORREF emptyTrackColor = RGB(236, 236, 236);    // "Empty Track color"
  COLORREF eventOutlineColor = 0x404040;            // "Event Outline color"; kNoOutlineColor: no frames
  COLORREF eventSyncColor = 0x0D0DF2;               // "Event Sync Color"
  int32_t eventSyncTint = 50;                       // "Event Sync Tint", metric 10834
  int32_t lightSelectionAlpha = 90;                 // "Light Selection Alpha", metric 10592
  int32_t heavySelectionAlpha = 110;                // "Heavy Selection Alpha", metric 10593
  int32_t intersectionAlpha = 150;                  // "Selected Event Selections Intersection Alpha", metric 10597
  int32_t useDataInversion = 1;                     // "Use Event Data Inversion to draw events", metric 10598
  int32_t selectionOutlineThickness = 0;            // "Event selection outline thickness", metric 10595
  int32_t minHeightForEnvelopes = 25;               // "Min Track Height for Envelopes", metric 10052
  int32_t drawEventData = 1;                        // "Draw Event Data", metric 10053
  int32_t showXFadeMode = 2;                        // "Show XFade Mode", metric 10229
  int32_t drawGridInNonDataArea = 1;                // "Draw Grid in Non-Data Area", metric 11066
  int32_t showUnquantizedStart = 0;                 // "Show Unquantized event start", metric 10674
  int32_t showUnquantizedEnd = 0;                   // "Show Unquantized event end", metric 10675
  int32_t showSnapMarks = 1;                        // "Show Snap Marks", metric 10099: the events' snap-offset marks
  int32_t drawKeyframeGradients = 0;                // "Draw Keyframe Gradients", metric 10581
  // The waveforms of audio events: drawn at the normalized gain of a
  // normalized event, their peaks kept per event, and a selected event's wave
  // blended toward the selection colour rather than painted in it.
  int32_t drawNormalizedWaves = 1;                  // "Draw Normalized Waves", metric 11410
  int32_t cachePeaksOnEvents = 1;                   // "Cache Peaks On Events", metric 11411
  int32_t blendWavesWithSelection = 0;              // "Blend waveforms with selection color", metric 11412
  COLORREF eventBodyColor = RGB(255, 255, 255);
  COLORREF emptyAreaColor = RGB(128, 128, 128);
  COLORREF fadePenColors[2][2] = {{RGB(0, 0, 255), RGB(0, 0, 160)},      // audio: normal, selected
                                  {RGB(0, 128, 0), RGB(0, 80, 0)}};      // video: normal, selected
  COLORREF groupHeaderColor = RGB(208, 212, 222);   // the group header strips above grouped tracks
  // "Group header mode for drawing events": kGroupMarks*, metric 11217.
  int32_t groupHeaderMode = 1;
  int32_t groupMarkHeight = 5;                      // "Event height when drawn in group header", metric 11218
};

// Bits of "Group header mode for drawing events": which tracks' events are
// drawn as marks in their group's header strip.
enum : int32_t {
  kGroupMarksHiddenTracks = 0x1,   // tracks of a collapsed group
  kGroupMarksVisibleTracks = 0x2,  // tracks of an expanded group
};

