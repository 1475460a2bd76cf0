// The labels of video transitions: over the span of a video event's fade
// that carries a transition effect, a strip at the top of the event names
// the effect, so the user sees which transition plays there.
#pragma once

#include <windows.h>

struct CVideoEffectChain;
struct TrackViewContext;
struct VisibleItem;
struct VisibleItemList;

// The name the label of a transition chain shows (its first effect's); null
// when the chain is empty or the effect has no name.
const wchar_t* Transition_LabelName(const CVideoEffectChain* chain);
// The label strip of the transition on `side` (0 fade-in, 1 fade-out) of a
// video piece; false when the piece has no transition there or is too low.
bool TrackView_TransitionLabelRect(const VisibleItem* item, const VisibleItemList* list, int side, RECT* out);
// Draws the label of one side of a video piece.
void TrackView_PaintTransitionLabel(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list,
                                    int side);
// The painter of a transition piece in the transition lane of an expanded
// video track: the lane's strip under the transition, filled white (the
// highlight for a selected event, dimmed when muted) with the name of the
// transition's effect centred in it, room kept at the right for its button.
// 1 when drawn.
int TrackView_PaintTransitionPiece(HDC dc, const RECT* clip, const VisibleItem* item, const VisibleItemList* list);
// The label layer: both sides of every video piece that reaches into the clip.
void TransitionLabels_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItemList* list);
