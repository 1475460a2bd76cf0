// Event frame assembly: the frame an event contributes to a sub-frame,
// before track effects, motion and compositing. Each source of the event
// (one, or two while takes or a transition overlap) runs the source
// pipeline: its media frame for the view, eye, crop and borders, fields,
// alpha, marked rectangles, turns, the media's and the event's early
// effects, the mask and the fitting into the frame; then its late effects
// and its opacity; two sources are joined by the transition or crossfaded.
//
// Not here yet: the take label (the source is not labelled) and the
// textured-polygon fitting (see Source_FitToFrame).
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/cookedeffect.h"
#include "video/layers/eventlayer.h"

class CImageBuffer;
class CImageBufferPool;

// The event's frame in the output format (null when it has no source).
CImageBuffer* EventFrame_Render(EventFrameRecord* event, FrameRenderContext* context, IQzSurfaceFactory* surfaces,
                                const EffectPassValues& pass, int32_t quality, const FrameOutputFormat& output);
// One source through the pipeline; never null unless memory runs out (a
// source without media or frame gives transparent black). `uncovered` tells
// the fitted frame has transparent areas outside the event's picture.
CImageBuffer* EventFrame_RenderSource(FrameRenderContext* context, IQzSurfaceFactory* surfaces,
                                      EventLayerRecord* layer, const EffectPassValues& pass, int32_t quality,
                                      const FrameOutputFormat& output, int32_t* uncovered);
// The layer's late effects, then the fade toward transparent black by
// 1 - opacity when `fade` is set and the opacity is not 1.
CImageBuffer* EventFrame_ApplyLateEffects(CImageBuffer* buffer, FrameRenderContext* context,
                                          EventLayerRecord* layer, IQzSurfaceFactory* surfaces,
                                          const FrameOutputFormat& output, int32_t quality,
                                          const EffectPassValues& pass, int fade, float opacity, int32_t uncovered);
