/*
 * Adapts SubFrameRecord to the untyped callback table that the frame renderer works with. Small
 * functions cast the renderer's void pointer back to a record, then read a field or hand the
 * record to the sub-frame builder or the pass-through path. One call gathers them with the
 * caller's compositor callbacks. The casts are unchecked, so the table must only be used with
 * lists that hold SubFrameRecord.
 */
#include "video/compositing/rendererrecords.h"

#include "video/sha1hash.h"

namespace {

const SubFrameRecord* Rec(const void* r) { return static_cast<const SubFrameRecord*>(r); }
SubFrameRecord* Rec(void* r) { return static_cast<SubFrameRecord*>(r); }

uint32_t Flags(const void* r) { return Rec(r)->flags; }
int32_t Skipped(const void* r) { return Rec(r)->skip; }
int32_t Rotation(const void* r) { return Rec(r)->rotation; }
void Weights(const void* r, double* first, double* second) {
  *first = Rec(r)->weights[0];
  *second = Rec(r)->weights[1];
}
int32_t PassKind(const void* r) { return Rec(r)->passKind; }
// A failure code from the builder is not passed on; the caller sees only null.
IHash* Key(void* r) {
  IHash* key = nullptr;
  return SUCCEEDED(SubFrameBuilder_Get().GetKey(Rec(r), &key)) ? key : nullptr;
}
void Release(void* r) { SubFrameBuilder_Get().Release(Rec(r)); }
bool PassThrough(void* r, const RendererSettings* settings, CImageBufferPool* pool, int32_t, int32_t,
                 CImageBuffer** out) {
  const PassThroughOutput output = PassThroughOutput_FromSettings(*settings);
  return SubFrame_RenderPassThrough(Rec(r), output, out, pool, 0.0, 0, 0);
}

}  // namespace

PassThroughOutput PassThroughOutput_FromSettings(const RendererSettings& settings) {
  PassThroughOutput output{};
  output.width = settings.width;
  output.height = settings.height;
  output.pixelType = settings.outputPixelType ? settings.outputPixelType : settings.pixelType;
  // Gamma is chosen by the same test as the pixel type, so the two stay a pair from either the
  // render format or the output format.
  output.gamma = settings.outputPixelType ? settings.outputGamma : RendererSettings_Gamma(settings);
  output.pixelAspect = settings.extension.pixelAspect;
  output.rotation = settings.rotation;
  output.stereoMode = settings.stereoMode;
  output.quality = settings.quality;
  return output;
}

RendererSubFrameOps RendererOps_ForSubFrameRecords(RendererCompositeFn composite,
                                                   void (*prefetch)(CRenderer*, void*),
                                                   int32_t (*allEffectsThreadSafe)(void*)) {
  // Value-initialised, so Prepare, which is not bound below, stays null.
  RendererSubFrameOps ops{};
  ops.recordSize = sizeof(SubFrameRecord);
  ops.GetFlags = Flags;
  ops.IsSkipped = Skipped;
  ops.GetRotation = Rotation;
  ops.GetWeights = Weights;
  ops.GetCompositorValue = PassKind;
  ops.GetKey = Key;
  ops.Release = Release;
  ops.Composite = composite;
  ops.Prefetch = prefetch;
  ops.AllEffectsThreadSafe = allEffectsThreadSafe;
  ops.RenderPassThrough = PassThrough;
  return ops;
}
