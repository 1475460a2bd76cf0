// The compositing tree of one sub-frame: the project's compositing tree
// cloned, every track node prepared at the sub-frame's instant, what cannot
// be seen pruned, and the sub-frame's output values copied from the video
// context. The builder of the sub-frame lists (FrameSceneBuilder) makes
// every record through this.
//
// The output effects (the project's output chain) are cooked into the
// record unless the context switches output processing off.
//
// Every node's 3-D matrix is set from the parent-side motion of the 3-D
// parents above it.
//
// Not here yet, and how it stands meanwhile: the records of 3-D parents keep
// no scene graph or track shader (the compositor makes them per frame), and
// the trimmer's special views are not built (the take grid is takegrid.h's).
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/layers/subframelist.h"

struct QZPROJECT;
struct QZEVENT;
struct QZVIDEOCONTEXTSETTINGS;
struct EventLayerRecord;

// Fills the zeroed record with the tree of the instant `time` (`secondTime`
// the second instant of a field pair) under the project's read lock.
HRESULT FrameScene_Build(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                         int64_t time, int64_t secondTime, int32_t passKind);

// The edit-point view: the first event's frame just inside its end (or its
// start) on the left half and the second's on the right, both at half size
// centred vertically; with no second event the first fills the frame.
HRESULT FrameScene_BuildEditPointPair(SubFrameRecord* record, QZPROJECT* project,
                                      const QZVIDEOCONTEXTSETTINGS* context, const QZEVENT* first, BOOL firstAtEnd,
                                      const QZEVENT* second, BOOL secondAtEnd);

// One event alone filling the frame at `time` counted from the event's start,
// with its media and event effects when `withEffects` (else the plain media
// frame) and none of its track or the output: what an effect on the media's
// chain or on one of the event's transitions reads as its source. The event
// need not sit on a track (a stand-alone event of one media).
HRESULT FrameScene_BuildEventAlone(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                   const QZEVENT* event, int64_t time, BOOL withEffects);

// The start of a view that replaces the timeline (the edit-point pair, the
// take grid): the zeroed record's context values, camera and an empty root.
// The caller holds the project's read lock.
HRESULT FrameScene_StartView(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context);
// Adds one source of the event at `time` (timeline time) as a track node
// after the root's other children, drawn into `place` (18.14 output
// pixels): take `takeIndex` (-1 the active take), its media and event effects
// unless `noCook`. `added` (may be null) gets the source layer.
HRESULT FrameScene_AddEventSource(SubFrameRecord* record, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                  const QZEVENT* event, int32_t takeIndex, int64_t time, const RECT& place,
                                  int32_t noCook, EventLayerRecord** added);
