// Transitions at event edges: which edge a timeline position points at, an
// edge given a transition (from a plug-in choice or by plug-in id) as one
// undoable step, the overlap made between two events when a transition is
// dropped on a cut, and the list of recently used transitions.
//
// Not built here (see NOT-DONE.md): transitions from effect packages, the
// selected-events loop, the effect window and the preview outputs held while
// a transition changes; the take has no flag word, so only the project's
// change bit marks it. The recent list and the transition preferences are
// kept in TransitionPrefs (a caller loads and stores them).
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/videofxedits.h"

struct QZPROJECT;
struct QZEVENT;
struct QZTRACK;

// The op code of a transition-replacing undo step.
constexpr int kTransitionUndoOp = 1118;

enum : int { kTransitionNone = 0, kTransitionFadeIn = 1, kTransitionFadeOut = 2 };
// Edge kinds of the hit test.
enum : int {
  kEdgeOverlapWithTransition = 1,
  kEdgeOverlapWithout = 2,
  kEdgeCut = 3,
  kEdgeFadeWithTransition = 4,
  kEdgeFadeWithout = 5,
  kEdgeNoFade = 6,
};

constexpr int kTransitionIdChars = 40;
constexpr int kTransitionRecentCount = 5;
constexpr int kTransitionStandardCount = 3;

struct TransitionPrefs {
  int64_t defaultSize;       // "Default Transition Size"
  int64_t quickFadeSize;     // "Video Quickfade size"
  int32_t alignment;         // -1 ends at the cut, 0 centred, 1 starts at it
  wchar_t standard[kTransitionStandardCount][kTransitionIdChars];
  wchar_t recent[kTransitionRecentCount][kTransitionIdChars];
};
// The preferences in use (their defaults until a caller changes them).
TransitionPrefs* Transition_Prefs();
void Transition_ResetPrefs();

// What the hit test and the placement need of the timeline view.
struct TransitionView {
  int64_t visibleDuration;  // 100-ns units
  int32_t visibleWidth;     // pixels
  double framesPerSecond;   // the frame quantisation; 0: none
};
// The time 4 pixels cover.
int64_t Transition_SnapDistance(const TransitionView* view);

// What an edit must do to the events around a cut.
struct CrossfadeRecord {
  QZEVENT* left;
  int64_t leftEnd;
  QZEVENT* right;
  int64_t rightStart;
  int64_t overlap;
};

// 0 none, 1 the fade-in edge, 2 the fade-out edge of `*event`.
int Transition_HitTest(const TransitionView* view, const QZTRACK* track, int64_t time, BOOL quickFade,
                       BOOL* hasTransition, QZEVENT** event, CrossfadeRecord* record, int* edgeKind, BOOL allowCut);
// The transition's start and end around the cut that *start holds.
void Transition_PlaceAroundCut(int64_t* start, int64_t* end, const TransitionView* view, int64_t length);
// The record of the two-event segment at the index of the track's segments.
void Transition_RecordFromOverlap(const QZTRACK* track, int segmentIndex, CrossfadeRecord* record);
HRESULT Transition_ApplyCrossfade(const CrossfadeRecord* record, QZPROJECT* project);
void Transition_EnsureFadeLength(QZEVENT* event, QZPROJECT* project, int edge);
// Moves a transition's id to the front of the recent list (not the null
// GUID, the plain crossfade or a standard transition). The kind is the
// descriptor's: only transitions (5) enter.
void Transition_RememberRecent(const wchar_t* id, int kind);
// The edge's transition from the choice, one undo step (1118).
HRESULT Transition_AddFromChoice(QZPROJECT* project, QZEVENT* event, int edge, const VideoFxChoice* choice, BOOL lock,
                                 const CrossfadeRecord* record);
// The edge's transition by plug-in id; null, the null GUID or the plain
// crossfade id empties the edge's chain. An id no transition is installed
// for empties it too.
HRESULT Transition_SetById(QZPROJECT* project, const CrossfadeRecord* record, QZEVENT* event, BOOL fadeOut,
                           const wchar_t* id);
// Hit-tests (cuts allowed) and sets the transition at the hit edge; 0 when nothing is hit.
HRESULT Transition_SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                 const wchar_t* id);
// The handler the effect chain edits hand a transition choice to: the edge
// at the time on the event's (or the track's) timeline, as the view in
// Transition_SetHandlerView says.
HRESULT Transition_OnChoice(QZPROJECT* project, void* holder, int holderKind, const VideoFxChoice* choice,
                            int64_t time);
void Transition_SetHandlerView(const TransitionView* view);
