// Content keys of sub-frames and of the node records of their compositing
// trees, and the release of both. A sub-frame's key is a SHA-1 digest of
// every value of the record and of its whole tree that shapes the picture:
// the frame renderer combines these keys into frame keys, the compositor uses
// node keys to reuse intermediate images. Values that do not change the
// picture (the skip flag, the owning renderer, cached keys) stay out.
//
// Records are allocated with calloc (TrackFrame_Create, EventLayer_Create)
// and effect-entry arrays with malloc; the release frees them with free.
#pragma once

#include <windows.h>

#include "video/layers/compositingnode.h"
#include "video/layers/subframelist.h"
#include "video/layers/trackframe.h"

struct IHash;

TrackFrameRecord* TrackFrame_Create();
EventLayerRecord* EventLayer_Create();

// Computes the key when its valid flag is clear, then returns the record's
// key (held by the record); null when out of memory (the flag stays clear).
IHash* NodeRecord_GetKey(TrackFrameRecord* record);
IHash* SubFrame_GetKey(SubFrameRecord* record);
// Feeds a node record's digest into another key (unfinished).
void NodeRecord_AddToKey(IHash* key, TrackFrameRecord* record);
// Clears the valid flags of the record and of every node record of its tree.
void SubFrame_InvalidateKey(SubFrameRecord* record);

// Frees what a node record holds (a root's record holds nothing); Free also frees the record.
void NodeRecord_Release(TrackFrameRecord* record);
void NodeRecord_Free(TrackFrameRecord* record);
// Frees the tree (children last to first), the output effects, the direct
// source, the key; the record is zeroed.
void SubFrame_Release(SubFrameRecord* record);
