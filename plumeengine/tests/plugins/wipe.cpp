// Test OpenFX transition: a left-to-right wipe with a "softness" parameter
// for the width of its soft edge. It replaces an older effect, named by its
// class identifier, and also hands in one identifier text that is no GUID.
#include "testplugin.h"

using namespace testofx;

namespace {

// Every trace entry of this module starts with this, so a render appears in the shared variable as
// "wipe:render;".
const char kWho[] = "wipe";
// Both the description and the context check read this array, each passing its length 1 by hand; a
// second context means changing both calls.
const char* const kContexts[] = {kOfxImageEffectContextTransition};

// Columns left of progress × width show the incoming picture, the rest the outgoing one.
OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  const double time = RenderTime(in_args);
  double progress = 0.0;
  // Param gives null when the parameter or the whole parameter suite is absent, so g_params is
  // used only when present. Progress then stays 0 and the outgoing picture fills the frame.
  if (OfxParamHandle param = Param(handle, kOfxImageEffectTransitionParamName)) g_params->paramGetValue(param, &progress);
  Image from, to, output;
  // The first failed fetch skips the later ones, whose handles stay null from the Image defaults.
  OfxStatus status = FetchImage(handle, kOfxImageEffectTransitionSourceFromClipName, time, &from);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectTransitionSourceToClipName, time, &to);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  if (status == kOfxStatOK) {
    // The cast drops the fraction: progress 0.5 on a width of 5 gives 2, so columns 0 and 1 come
    // from the incoming picture and 2 to 4 from the outgoing one. Progress 1 takes every column
    // from the incoming one.
    const int cut = static_cast<int>(progress * output.Width());
    // The output's pixel size and bounds also steer the reads from both sources, so the three
    // images must agree in size and depth.
    const int bytes = output.PixelBytes();
    for (int y = 0; y < output.Height(); ++y) {
      for (int x = 0; x < output.Width(); ++x) {
        const Image& pick = x < cut ? to : from;
        memcpy(output.Row(y) + x * bytes, pick.Row(y) + x * bytes, static_cast<size_t>(bytes));
      }
    }
  }
  // Reached on failure too, so images fetched before the failing one go back to the host;
  // ReleaseImage skips null handles.
  ReleaseImage(&from);
  ReleaseImage(&to);
  ReleaseImage(&output);
  // Written whatever the status, so the entry marks an attempt, not a success.
  Trace(kWho, "render");
  return status;
}

// The older effect it replaces kept its softness as one double, in its state
// and in each keyframe's state: they become the value and keys of "softness".
OfxStatus Uplift(const void* handle, OfxPropertySetHandle in_args) {
  char* guid = nullptr;
  if (g_props->propGetString(in_args, kOfxImageEffectPropTavroUpliftGUID, 0, &guid) != kOfxStatOK || guid == nullptr ||
      strcmp(guid, "{5A20FD8E-1B0A-4C8B-9D1C-3E2F4A5B6C7D}") != 0) {
    return kOfxStatFailed;
  }
  OfxParamHandle softness = Param(handle, "softness");
  // This also covers a missing parameter suite, which makes the direct g_params calls below
  // possible.
  if (softness == nullptr) return kOfxStatFailed;
  void* data = nullptr;
  int length = 0;
  g_props->propGetPointer(in_args, kOfxPropTavroUpliftData, 0, &data);
  g_props->propGetInt(in_args, kOfxPropTavroUpliftDataLength, 0, &length);
  // The state must be exactly one double long before it is read as one.
  if (length != static_cast<int>(sizeof(double)) || data == nullptr) return kOfxStatErrFormat;
  g_params->paramSetValue(softness, *static_cast<const double*>(data));
  int count = 0;
  g_props->propGetDimension(in_args, kOfxPropTavroUpliftKeyframeTime, &count);
  // With no keyframes only the plain value is set. A malformed key ends the uplift with a format
  // error, leaving the value and the earlier keys already written.
  for (int i = 0; i < count; ++i) {
    double time = 0.0;
    g_props->propGetDouble(in_args, kOfxPropTavroUpliftKeyframeTime, i, &time);
    g_props->propGetPointer(in_args, kOfxPropTavroUpliftKeyframeData, i, &data);
    g_props->propGetInt(in_args, kOfxPropTavroUpliftKeyframeDataLength, i, &length);
    if (length != static_cast<int>(sizeof(double)) || data == nullptr) return kOfxStatErrFormat;
    g_params->paramSetValueAtTime(softness, time, *static_cast<const double*>(data));
  }
  Trace(kWho, "uplift");
  return kOfxStatOK;
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle) {
  if (strcmp(action, kOfxImageEffectActionTavroKeyframeUplift) == 0) return Uplift(handle, in_args);
  if (strcmp(action, kOfxActionLoad) == 0) {
    const OfxStatus status = CheckHost();
    Trace(kWho, status == kOfxStatOK ? "load" : "load-refused");
    return status;
  }
  if (strcmp(action, kOfxActionUnload) == 0) {
    Trace(kWho, "unload");
    return kOfxStatOK;
  }
  if (strcmp(action, kOfxActionDescribe) == 0) {
    OfxStatus status = Describe(handle, "Soft Wipe", "Tavro Test/Transitions", kContexts, 1, kOfxImageEffectRenderInstanceSafe);
    OfxPropertySetHandle props = EffectProps(handle);
    if (status == kOfxStatOK) {
      // Uplift compares against this same text, so the two literals must change together.
      status = g_props->propSetString(props, kOfxImageEffectPropTavroUpliftGUID, 0, "{5A20FD8E-1B0A-4C8B-9D1C-3E2F4A5B6C7D}");
    }
    if (status == kOfxStatOK) status = g_props->propSetString(props, kOfxImageEffectPropTavroUpliftGUID, 1, "not a guid");
    if (status == kOfxStatOK) status = g_props->propSetInt(props, kOfxImageEffectPropTemporalClipAccess, 0, 1);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kContexts, 1);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectTransitionSourceFromClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectTransitionSourceToClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    // Without a parameter suite the transition is still described, just without softness; calling
    // DefineDouble then would fail the whole action.
    if (status == kOfxStatOK && g_params != nullptr) status = DefineDouble(handle, "softness", 0.0, 0.0, 1.0);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 0.1);
  // Frees the block that CreateInstance hung on the instance, after checking its magic.
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

// SetHost fills the suite pointers that Main's helpers use, so it has to run before the first
// action.
OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.wipe", 2, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
