// Bringing the trimmer's selection onto the main timeline with three-point
// editing: from the timeline cursor, up to it, or stretched into the
// timeline's selection; and copying the selection as events.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/take.h"

struct TrimmerPane;

// Undo operation codes of the three adds.
enum : int {
  kUndoTrimmerFromCursor = 50,
  kUndoTrimmerUpToCursor = 51,
  kUndoTrimmerFitToFill = 1188,
};

// Kinds word bits.
enum : uint32_t { kTrimmerKindAudio = 0x1, kTrimmerKindVideo = 0x2 };

// Message strings of a refused fit to fill.
enum : UINT { kIdsFitRateText = 16407, kIdsFitRateCaption = 16408 };
constexpr double kFitRateMin = 0.25;
constexpr double kFitRateMax = 4.0;

struct TrimmerAddStates {
  bool fromCursor, upToCursor, fitToFill;
};

// A take descriptor of an add: the range, media, stream and channels, a name.
struct TrimmerDescriptor {
  QZTAKE take;
  wchar_t name[260];
};

uint32_t Trimmer_GetStreamMask(const TrimmerPane* pane, uint32_t* kinds);
// Fills the descriptors the kinds ask for; returns which were built (kinds bits).
uint32_t Trimmer_BuildTakeDescriptors(const TrimmerPane* pane, int64_t start, int64_t length, double rate,
                                      TrimmerDescriptor* audio, TrimmerDescriptor* video);
HRESULT Trimmer_CopySelection(TrimmerPane* pane, int64_t start, int64_t length);
bool Trimmer_GetAddStates(const TrimmerPane* pane, TrimmerAddStates* states);
// The command's add (its state must allow it): S_OK added, S_FALSE refused or off.
HRESULT Trimmer_AddToTimeline(TrimmerPane* pane, UINT command);
int64_t Trimmer_GetMediaEnd(const TrimmerPane* pane);
// A media drag of the trimmer released at a screen point: over the main
// timeline's event area the selection (the whole file without one) lands at
// the time under the point from the track under it, as one undo step.
// S_FALSE anywhere else.
HRESULT Trimmer_DropOnTimeline(TrimmerPane* pane, POINT screen);
