// Removing what cannot be seen from a sub-frame's compositing tree: hidden
// tracks and tracks that contribute nothing, and every track behind one that
// covers the whole output opaquely.
//
// The cover test is conservative: a track whose motion is a rotated or
// mirrored quad is never taken as covering (its tracks stay in the tree).
#pragma once

#include <windows.h>

#include "video/layers/compositingnode.h"
#include "video/layers/trackframe.h"

// The opacity a source adds to the frame for the cover test: 0 for a source
// without media, with an alpha mode that keeps transparency, an effect that
// may produce transparency or a mask; else its opacity (with or without transition).
float EventLayer_PlainOpacity(const EventLayerRecord* layer, bool withTransition);
// True when the track adds nothing to the frame (no group effects, a plain
// compositing mode, and no source and no fade, or no opacity).
bool TrackFrame_ContributesNothing(const TrackFrameRecord* record);
// True when the node's track certainly covers the whole width x height output opaquely.
bool Node_CoversFrame(const CompositingNode* node, int32_t width, int32_t height);
// Removes hidden and empty leaves (children last to first) and everything
// behind a covering child; sets state bit 2 of a parent that lost children.
// The count of removed nodes.
int FrameScene_Prune(CompositingNode* node, int32_t width, int32_t height);
