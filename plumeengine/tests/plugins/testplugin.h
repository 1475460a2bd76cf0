// What the test OpenFX plug-ins share: the suites they fetch from the host,
// a few property helpers and a process-wide trace of the actions they got
// (kept in an environment variable, so it outlives an unloaded module).
// They use no part of the C++ library (their blocks come from the process
// heap): a module carrying its own copy of it keeps memory behind each time
// it is loaded and freed, which would hide what the host keeps.
#pragma once

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "plumeengine/plumeofxapi.h"

#define TEST_OFX_EXPORT extern "C" __declspec(dllexport)

namespace testofx {

inline OfxHost* g_host = nullptr;
inline const OfxPropertySuiteV1* g_props = nullptr;
inline const OfxImageEffectSuiteV1* g_effects = nullptr;
inline const OfxParameterSuiteV1* g_params = nullptr;

inline constexpr wchar_t kTraceVariable[] = L"TAVRO_TEST_OFX_TRACE";

// Appends "who:what;" to the process-wide trace.
inline void Trace(const char* who, const char* what) {
  constexpr size_t kChars = 8192;
  wchar_t text[kChars + 128] = {};
  GetEnvironmentVariableW(kTraceVariable, text, kChars);
  size_t at = wcslen(text);
  for (const char* p = who; *p && at < kChars + 120; ++p) text[at++] = static_cast<wchar_t>(*p);
  text[at++] = L':';
  for (const char* p = what; *p && at < kChars + 124; ++p) text[at++] = static_cast<wchar_t>(*p);
  text[at++] = L';';
  text[at] = L'\0';
  SetEnvironmentVariableW(kTraceVariable, text);
}

inline void SetHost(OfxHost* host) {
  g_host = host;
  g_props = static_cast<const OfxPropertySuiteV1*>(host->fetchSuite(host->host, kOfxPropertySuite, 1));
  g_effects = static_cast<const OfxImageEffectSuiteV1*>(host->fetchSuite(host->host, kOfxImageEffectSuite, 1));
  g_params = static_cast<const OfxParameterSuiteV1*>(host->fetchSuite(host->host, kOfxParameterSuite, 1));
}

// The load action of every test plug-in: the host must say it is an image
// effect host running API 1.1, else the plug-in refuses to load.
inline OfxStatus CheckHost() {
  if (g_props == nullptr || g_effects == nullptr) return kOfxStatErrMissingHostFeature;
  char* type = nullptr;
  if (g_props->propGetString(g_host->host, kOfxPropType, 0, &type) != kOfxStatOK) return kOfxStatFailed;
  if (strcmp(type, kOfxTypeImageEffectHost) != 0) return kOfxStatFailed;
  int api[2] = {0, 0};
  if (g_props->propGetIntN(g_host->host, kOfxPropAPIVersion, 2, api) != kOfxStatOK) return kOfxStatFailed;
  return (api[0] == 1 && api[1] == 1) ? kOfxStatOK : kOfxStatFailed;
}

inline OfxPropertySetHandle EffectProps(const void* handle) {
  OfxPropertySetHandle props = nullptr;
  g_effects->getPropertySet(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), &props);
  return props;
}

// Writes the common description; the first failing call's status is returned.
inline OfxStatus Describe(const void* handle, const char* label, const char* grouping, const char* const* contexts,
                          int context_count, const char* safety) {
  OfxPropertySetHandle props = EffectProps(handle);
  if (props == nullptr) return kOfxStatErrBadHandle;
  OfxStatus status = g_props->propSetString(props, kOfxPropLabel, 0, label);
  if (status == kOfxStatOK) status = g_props->propSetString(props, kOfxImageEffectPluginPropGrouping, 0, grouping);
  if (status == kOfxStatOK) status = g_props->propSetStringN(props, kOfxImageEffectPropSupportedContexts, context_count, contexts);
  const char* depths[] = {kOfxBitDepthByte, kOfxBitDepthFloat};
  if (status == kOfxStatOK) status = g_props->propSetStringN(props, kOfxImageEffectPropSupportedPixelDepths, 2, depths);
  if (status == kOfxStatOK) status = g_props->propSetString(props, kOfxImageEffectPluginRenderThreadSafety, 0, safety);
  return status;
}

// In describe-in-context: the context the host describes us in must be one we declared.
inline OfxStatus CheckContext(const void* handle, const char* const* contexts, int context_count) {
  char* context = nullptr;
  const OfxStatus status = g_props->propGetString(EffectProps(handle), kOfxImageEffectPropContext, 0, &context);
  if (status != kOfxStatOK) return status;
  for (int i = 0; i < context_count; ++i) {
    if (strcmp(context, contexts[i]) == 0) return kOfxStatOK;
  }
  return kOfxStatFailed;
}

// Instance data: a block the plug-in hangs on its instance and checks it gets back.
struct InstanceData {
  unsigned magic;
  double value;
};
inline constexpr unsigned kInstanceMagic = 0x7A5E0F17u;

inline OfxStatus CreateInstance(const char* who, const void* handle, double value) {
  OfxPropertySetHandle props = EffectProps(handle);
  auto* data = static_cast<InstanceData*>(HeapAlloc(GetProcessHeap(), 0, sizeof(InstanceData)));
  if (data == nullptr) return kOfxStatErrMemory;
  *data = InstanceData{kInstanceMagic, value};
  OfxStatus status = g_props->propSetPointer(props, kOfxPropInstanceData, 0, data);
  void* back = nullptr;
  if (status == kOfxStatOK) status = g_props->propGetPointer(props, kOfxPropInstanceData, 0, &back);
  if (status == kOfxStatOK && back != data) status = kOfxStatFailed;
  if (status != kOfxStatOK) HeapFree(GetProcessHeap(), 0, data);
  Trace(who, status == kOfxStatOK ? "create" : "create-failed");
  return status;
}

inline OfxStatus DestroyInstance(const char* who, const void* handle) {
  void* data = nullptr;
  g_props->propGetPointer(EffectProps(handle), kOfxPropInstanceData, 0, &data);
  auto* block = static_cast<InstanceData*>(data);
  const bool ok = block != nullptr && block->magic == kInstanceMagic;
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
  Trace(who, ok ? "destroy" : "destroy-bad-data");
  return ok ? kOfxStatOK : kOfxStatFailed;
}

// ---- Clips, parameters and images ----

inline OfxImageEffectHandle Effect(const void* handle) {
  return static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
}

inline OfxStatus DefineClip(const void* handle, const char* name) {
  OfxPropertySetHandle clip = nullptr;
  OfxStatus status = g_effects->clipDefine(Effect(handle), name, &clip);
  if (status == kOfxStatOK) status = g_props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  return status;
}

// A double parameter with a default, limits and a label.
inline OfxStatus DefineDouble(const void* handle, const char* name, double value, double low, double high) {
  if (g_params == nullptr) return kOfxStatErrMissingHostFeature;
  OfxParamSetHandle set = nullptr;
  g_effects->getParamSet(Effect(handle), &set);
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = g_params->paramDefine(set, kOfxParamTypeDouble, name, &props);
  if (status == kOfxStatOK) status = g_props->propSetDouble(props, kOfxParamPropDefault, 0, value);
  if (status == kOfxStatOK) status = g_props->propSetDouble(props, kOfxParamPropMin, 0, low);
  if (status == kOfxStatOK) status = g_props->propSetDouble(props, kOfxParamPropMax, 0, high);
  if (status == kOfxStatOK) status = g_props->propSetString(props, kOfxPropLabel, 0, name);
  return status;
}

inline OfxParamHandle Param(const void* handle, const char* name) {
  OfxParamSetHandle set = nullptr;
  g_effects->getParamSet(Effect(handle), &set);
  OfxParamHandle param = nullptr;
  if (g_params != nullptr) g_params->paramGetHandle(set, name, &param, nullptr);
  return param;
}

// One image fetched from a clip for the render.
struct Image {
  OfxPropertySetHandle handle = nullptr;
  unsigned char* data = nullptr;
  int bounds[4] = {};
  int row_bytes = 0;
  bool byte_depth = true;
  bool bgra = true;

  int Width() const { return bounds[2] - bounds[0]; }
  int Height() const { return bounds[3] - bounds[1]; }
  unsigned char* Row(int y) const { return data + static_cast<ptrdiff_t>(y) * row_bytes; }
  int PixelBytes() const { return byte_depth ? 4 : 16; }
};

inline OfxStatus FetchImage(const void* handle, const char* clip_name, OfxTime time, Image* image) {
  OfxImageClipHandle clip = nullptr;
  OfxStatus status = g_effects->clipGetHandle(Effect(handle), clip_name, &clip, nullptr);
  if (status == kOfxStatOK) status = g_effects->clipGetImage(clip, time, nullptr, &image->handle);
  if (status != kOfxStatOK) return status;
  void* data = nullptr;
  g_props->propGetPointer(image->handle, kOfxImagePropData, 0, &data);
  image->data = static_cast<unsigned char*>(data);
  g_props->propGetIntN(image->handle, kOfxImagePropBounds, 4, image->bounds);
  g_props->propGetInt(image->handle, kOfxImagePropRowBytes, 0, &image->row_bytes);
  char* depth = nullptr;
  g_props->propGetString(image->handle, kOfxImageEffectPropPixelDepth, 0, &depth);
  image->byte_depth = depth != nullptr && strcmp(depth, kOfxBitDepthByte) == 0;
  char* order = nullptr;
  g_props->propGetString(image->handle, kOfxImageEffectPropPixelOrder, 0, &order);
  image->bgra = order == nullptr || strcmp(order, kOfxImagePixelOrderBGRA) == 0;
  return image->data != nullptr ? kOfxStatOK : kOfxStatFailed;
}

inline void ReleaseImage(Image* image) {
  if (image->handle != nullptr) g_effects->clipReleaseImage(image->handle);
  image->handle = nullptr;
}

inline double RenderTime(OfxPropertySetHandle in_args) {
  double time = 0;
  g_props->propGetDouble(in_args, kOfxPropTime, 0, &time);
  return time;
}

}  // namespace testofx
