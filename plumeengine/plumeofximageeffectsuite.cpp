#include "plumeengine/plumeofximageeffectsuite.h"

#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeplugin.h"

namespace {

// The effect handle a plug-in gets is the plug-in object's address.
CPlumePlugIn* EffectOf(OfxImageEffectHandle handle) { return reinterpret_cast<CPlumePlugIn*>(handle); }

OfxStatus GetPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* properties) {
  if (properties != nullptr) *properties = nullptr;
  CPlumePlugIn* record = EffectOf(effect);
  if (record == nullptr || properties == nullptr || record->property_set == nullptr) return kOfxStatErrBadHandle;
  if (record->property_logging) record->property_set->log = record->plugin_log;
  *properties = record->property_set->Handle();
  return kOfxStatOK;
}

// The parameter suite takes the plug-in object itself as the parameter-set handle.
OfxStatus GetParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* params) {
  if (params != nullptr) *params = nullptr;
  if (effect == nullptr || params == nullptr) return kOfxStatErrBadHandle;
  *params = reinterpret_cast<OfxParamSetHandle>(effect);
  return kOfxStatOK;
}

OfxStatus ClipDefine(OfxImageEffectHandle, const char*, OfxPropertySetHandle* properties) {
  if (properties != nullptr) *properties = nullptr;
  return kOfxStatErrUnsupported;
}
OfxStatus ClipGetHandle(OfxImageEffectHandle, const char*, OfxImageClipHandle* clip, OfxPropertySetHandle* properties) {
  if (clip != nullptr) *clip = nullptr;
  if (properties != nullptr) *properties = nullptr;
  return kOfxStatErrUnsupported;
}
OfxStatus ClipGetPropertySet(OfxImageClipHandle, OfxPropertySetHandle* properties) {
  if (properties != nullptr) *properties = nullptr;
  return kOfxStatErrUnsupported;
}
OfxStatus ClipGetImage(OfxImageClipHandle, OfxTime, const OfxRectD*, OfxPropertySetHandle* image) {
  if (image != nullptr) *image = nullptr;
  return kOfxStatErrUnsupported;
}
OfxStatus ClipReleaseImage(OfxPropertySetHandle) { return kOfxStatErrUnsupported; }
OfxStatus ClipGetRegionOfDefinition(OfxImageClipHandle, OfxTime, OfxRectD*) { return kOfxStatErrUnsupported; }
int Abort(OfxImageEffectHandle) { return 0; }
OfxStatus ImageMemoryAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle* memory) {
  if (memory != nullptr) *memory = nullptr;
  return kOfxStatErrUnsupported;
}
OfxStatus ImageMemoryFree(OfxImageMemoryHandle) { return kOfxStatErrUnsupported; }
OfxStatus ImageMemoryLock(OfxImageMemoryHandle, void** pointer) {
  if (pointer != nullptr) *pointer = nullptr;
  return kOfxStatErrUnsupported;
}
OfxStatus ImageMemoryUnlock(OfxImageMemoryHandle) { return kOfxStatErrUnsupported; }

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    GetPropertySet, GetParamSet,      ClipDefine,       ClipGetHandle,   ClipGetPropertySet,
    ClipGetImage,   ClipReleaseImage, ClipGetRegionOfDefinition, Abort,  ImageMemoryAlloc,
    ImageMemoryFree, ImageMemoryLock, ImageMemoryUnlock,
};

}  // namespace

const OfxImageEffectSuiteV1* PlumeOfx_ImageEffectSuite() { return &kImageEffectSuite; }
