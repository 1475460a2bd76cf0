// Which media frames an event layer needs at its position, and the layer's
// source frame made from them: one frame, an interpolation between the two
// fields of one frame, a blend of two neighbouring frames, or the weighted
// average of every frame a fast-playing layer passes over in one output frame.
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/layers/eventlayer.h"

class CImageBuffer;

// The layer's own frame k (request 0 of each reader), as the layer
// preparation asks for it before the plan.
void Layer_RequestSourceFrame(EventLayerRecord* layer);
// Chooses the resampling mode at the layer's position for the output frame
// rate and fills both readers with the requests it needs.
void Layer_PlanSourceFrames(EventLayerRecord* layer, double outputFrameRate);
// The field order the source frame is made with: the media's, swapped when
// the picture is moved by an odd count of lines before it is shown (a crop
// from an odd row, an odd line shift, an odd count of rows added above:
// an odd number of these).
int32_t Layer_WorkingFieldOrder(const EventLayerRecord* layer);
// The source frame for the planned mode from reader `readerIndex`, at
// `frameScale` of the planned filter length (1 for a whole-frame pass, 0.5
// for a field pass); `fieldOrder` (may be null) gets the order the frame
// still has (progressive after a window blend). Null when there is no frame;
// a failure is kept as the context's pending error.
CImageBuffer* Layer_GetSourceFrame(FrameRenderContext* context, EventLayerRecord* layer, int readerIndex,
                                   double frameScale, int32_t* fieldOrder);
