// What the timeline asks of the transitions at event edges: which edge a
// position of a track points at (an overlap, a fade or a cut between two
// events that can become an overlap), a transition plug-in dropped there and
// a transition set there by its id. The video render engine's transition
// module implements it (video/edits/transitionsmodelservice.h); start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct QZPROJECT;
struct QZTRACK;

// What the hit test and the placement need of the timeline view.
struct TransitionView {
  int64_t visibleDuration;  // 100-ns units
  int32_t visibleWidth;     // pixels
  double framesPerSecond;   // the frame quantisation; 0: none
};

// Edges a hit names.
enum : int { kTransitionEdgeNone = 0, kTransitionEdgeIn = 1, kTransitionEdgeOut = 2 };

// What lies at a position of a track.
struct TransitionHit {
  int edge;            // kTransitionEdge*: of `event`
  QZEVENT* event;
  BOOL hasTransition;  // the edge's chain holds a transition plug-in
  int edgeKind;        // 1 overlap with a transition, 2 overlap without, 3 a cut, 4-6 a fade (see the module)
};

struct IModelVideoTransitions {
  virtual int HitTest(const TransitionView* view, const QZTRACK* track, int64_t time, BOOL allowCut,
                      TransitionHit* hit) = 0;
  // The transition plug-in of the id with the preset at the edge the time
  // points at (a cut becomes an overlap of the default transition size), and
  // at the same edge of the selected video events that overlap there; one
  // undo step. S_FALSE when nothing was there to take it.
  virtual HRESULT ApplyPlugIn(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                              const wchar_t* id, int presetIndex, QZEVENT* const* selected, int selectedCount) = 0;
  // The transition of the id (the plain crossfade's id or the null GUID: an
  // overlap without a plug-in) at the edge the time points at, a cut made an
  // overlap first; one undo step. S_FALSE when nothing is there.
  virtual HRESULT SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                const wchar_t* id) = 0;
  // The overlap at the time made a cut between its two events (their meeting
  // fades and transitions removed); one undo step. S_FALSE when no overlap is there.
  virtual HRESULT ConvertToCut(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time) = 0;
  // The display name of the installed transition plug-in of the id; FALSE
  // (and an empty name) when none is installed.
  virtual BOOL NameOf(const wchar_t* id, wchar_t* name, int size) = 0;

 protected:
  ~IModelVideoTransitions() = default;
};

// Installs the implementation (null takes it back). Without one the calls
// below find nothing (0, S_FALSE) and change nothing.
void ModelServices_SetVideoTransitions(IModelVideoTransitions* service);
IModelVideoTransitions* ModelServices_GetVideoTransitions();

int VideoTransitions_HitTest(const TransitionView* view, const QZTRACK* track, int64_t time, BOOL allowCut,
                             TransitionHit* hit);
HRESULT VideoTransitions_ApplyPlugIn(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                     const wchar_t* id, int presetIndex, QZEVENT* const* selected, int selectedCount);
HRESULT VideoTransitions_SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                                       const wchar_t* id);
HRESULT VideoTransitions_ConvertToCut(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time);
BOOL VideoTransitions_NameOf(const wchar_t* id, wchar_t* name, int size);
