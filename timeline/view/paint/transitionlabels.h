// The labels of video transitions: over the span of a video event's fade
// that carries a transition effect, a strip at the top of the event names
// the effect (room is kept at its right end for the transition's button,
// which the main timeline draws), so the user sees which transition plays
// there; in a track expanded into its layers the transition pieces of the
// lane between the layers are painted here too.
#pragma once

#include <windows.h>

#include <cstdint>

class CVideoEffectChain;
struct QZEVENT;
struct TrackViewContext;
struct VisibleItem;
struct VisibleItemList;

constexpr int kTransitionLabelChars = 260;
// The name the label of a transition chain shows (its first effect's), at
// most `size` characters with the terminator; false (and an empty text) when
// the chain is empty or the effect has no name.
bool Transition_LabelName(const CVideoEffectChain* chain, wchar_t* name, int size);
// The time span [from, to) of the label strip on `side` (0 fade-in, 1
// fade-out) of a video event whose box is `boxHeight` high, and the strip's
// height; false when the event has no transition there or is too low.
bool Transition_LabelSpan(const QZEVENT* event, int side, int boxHeight, int64_t* from, int64_t* to,
                          int* stripHeight);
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
