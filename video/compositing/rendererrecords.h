// Binds the frame renderer to lists of SubFrameRecord: flags, skip flag,
// rotation and weights read from the record, the pass kind handed to the
// compositor, keys and release through the installed sub-frame builder, and
// the pass-through of the sub-frame lists for native-format requests. The
// compositor of one sub-frame (composite, prefetch, effect thread-safety) is
// given by the caller: the video services bind the engine's compositor.
#pragma once

#include "video/compositing/renderersubframes.h"
#include "video/layers/subframelist.h"

using RendererCompositeFn = HRESULT (*)(CRenderer* renderer, void* record, int32_t viewIndex, int32_t viewCount,
                                        VideoFrameContextRef* context, int32_t passKind,
                                        const tQZVIDEOEXTENSION* extension, CImageBuffer** out);

// The table for SubFrameRecord lists with that compositor; prefetch and
// thread-safety may be null (no prefetch; every record thread-safe).
RendererSubFrameOps RendererOps_ForSubFrameRecords(RendererCompositeFn composite,
                                                   void (*prefetch)(CRenderer*, void*),
                                                   int32_t (*allEffectsThreadSafe)(void*));
// What a pass-through must match, from the renderer's settings.
PassThroughOutput PassThroughOutput_FromSettings(const RendererSettings& settings);
