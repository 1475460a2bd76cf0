// Transitions at event edges: which edge a timeline position points at, an
// edge given a transition (from a plug-in choice or by plug-in id) as one
// undoable step, the overlap made between two events when a transition is
// dropped on a cut, and the list of recently used transitions.
//
// Not built here (see NOT-DONE.md): transitions from effect packages, the
// effect window and the preview outputs held while a transition changes; the
// take has no flag word, so only the project's change bit marks it. The
// recent list and the transition preferences live in the preference block,
// which the program loads at start and stores at the end.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/transitionprefs.h"
#include "model/services/videotransitions.h"
#include "video/edits/videofxedits.h"

struct QZPROJECT;
struct QZEVENT;
struct QZTRACK;

// The op code of a transition-replacing undo step.
constexpr int kTransitionUndoOp = 1118;

enum : int {
  kTransitionNone = kTransitionEdgeNone,
  kTransitionFadeIn = kTransitionEdgeIn,
  kTransitionFadeOut = kTransitionEdgeOut
};
// Edge kinds of the hit test.
enum : int {
  kEdgeOverlapWithTransition = 1,
  kEdgeOverlapWithout = 2,
  kEdgeCut = 3,
  kEdgeFadeWithTransition = 4,
  kEdgeFadeWithout = 5,
  kEdgeNoFade = 6,
};

// The transition preferences (the preference block's, framework/transitionprefs.h).
AppTransitionPrefs* Transition_Prefs();
void Transition_ResetPrefs();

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
// The overlap at the time on the track made a cut: the earlier event ends
// and the later starts at the cut (the overlap's end, start or middle as the
// transition alignment says, on a frame), the fades and transitions of the
// two meeting edges removed; one undo step. S_FALSE when no overlap of two
// events that each reach past the other is there.
HRESULT Transition_ConvertToCut(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time);
// Hit-tests (cuts allowed) and sets the transition at the hit edge; 0 when nothing is hit.
HRESULT Transition_SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                 const wchar_t* id);
// The handler the effect chain edits hand a transition choice to: the edge
// at the time on the event's (or the track's) timeline, as the view in
// Transition_SetHandlerView says.
HRESULT Transition_OnChoice(QZPROJECT* project, void* holder, int holderKind, const VideoFxChoice* choice,
                            int64_t time);
void Transition_SetHandlerView(const TransitionView* view);
// Modes of the selected-events loop: the edge kinds each accepts.
enum : int {
  kTransitionModeOverlapWith = 1,   // 1
  kTransitionModeOverlaps = 2,      // 1, 2
  kTransitionModeOverlapsAndCuts = 3,  // 1, 2, 3 (a cut only between events without fades there)
  kTransitionModeFadeWith = 4,      // 4
  kTransitionModeFades = 5,         // 4, 5
  kTransitionModeEdges = 6,         // 4, 5, 6
};
// The choice at the edge of every selected video event but `droppedOn`
// whose edge the mode accepts (the position is the event's start for the
// fade-in, its end for the fade-out), without locking again and without a
// window. Always 0.
HRESULT Transition_ApplyToSelectedEvents(QZPROJECT* project, const TransitionView* view, QZEVENT* const* selected,
                                         int selectedCount, QZEVENT* droppedOn, int edge, const VideoFxChoice* choice,
                                         int mode);
