// Compositing one sub-frame in 2-D from its compositing tree: each track,
// back to front, gives its layer (its event frame, then its fade to colour;
// a compositing parent first composites its children into its layer), which
// is composited onto the frame with the track's mode and level; the frame
// then gets the output fade to colour. Consecutive layers laid over as plain
// whole-frame source-over wait (up to eight, each holding its picture) and go
// over the frame together a band of rows at a time (bandcomposite.h). Memory that runs out deep inside
// becomes the renderer's pending error (the finished frame is then
// E_OUTOFMEMORY).
//
// Track motion places each layer: a leaf by its own motion, a parent's
// composite by its parent-side motion and a parent's own picture over its
// children by its own motion; a moved or scaled layer is drawn into its
// destination rectangle, a turned or mirrored one through its quad, both by
// the anti-aliased polygon fill, after the layer's 2-D shadows and glows.
// A parent whose children are composited in 3-D puts them into one 3-D
// scene (video/scene3d/subframe3d.h), and so does a run of consecutive children in
// 3-D (compositing mode 12) of a parent composited in 2-D.
//
// The add, subtract and multiply modes blend in computer RGB
// (video/kernels/blendmodes.h); a kernel compositor (mode -1) blends as the
// compositor its id names (laid over as source-over when none has that id),
// and a compositor effect (mode 1000) renders the result from the picture
// beneath and the layer placed alone. 8-bit BGRA and float pictures.
#pragma once

#include <windows.h>

#include "video/layers/eventlayer.h"
#include "video/compositing/rendersettings.h"
#include "video/layers/subframelist.h"

class CImageBuffer;
class CRenderer;
class Scene3DStore;

// What keeps the 3-D scenes of a renderer from frame to frame: its scene
// store (null: each frame makes its scenes anew) and its shader support
// provider (null: no area sampling).
struct SubFrameScenes {
  Scene3DStore* store = nullptr;
  IUnknown* support = nullptr;
};

// The sub-frame's picture in the context's pool (0 with a buffer); the
// output's pixel aspect shapes 3-D layers and the reach of shadows.
HRESULT SubFrame_Composite2D(SubFrameRecord* record, FrameRenderContext* context, IQzSurfaceFactory* surfaces,
                             const EffectPassValues& pass, CImageBuffer** out, double pixelAspect = 1.0,
                             const SubFrameScenes& scenes = SubFrameScenes{});
// 1 when every cooked effect the sub-frame renders (its output effects and
// those of every visible track of its tree: track, group, post-motion,
// transition, compositor and event effects) may render on any render
// thread; 0 sends the frame to the caller's thread. Hidden tracks and their
// children render nothing and are not asked.
int32_t SubFrame_AllEffectsThreadSafe(void* record);
// The same as the renderer's compositor of one record.
HRESULT SubFrame_RenderForRenderer(CRenderer* renderer, void* record, int32_t viewIndex, int32_t viewCount,
                                   VideoFrameContextRef* context, int32_t passKind, const tQZVIDEOEXTENSION* extension,
                                   CImageBuffer** out);
