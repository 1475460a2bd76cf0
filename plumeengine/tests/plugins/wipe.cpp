// Test OpenFX transition: a left-to-right wipe with a "softness" parameter
// for the width of its soft edge. It replaces an older effect, named by its
// class identifier, and also hands in one identifier text that is no GUID.
#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "wipe";
const char* const kContexts[] = {kOfxImageEffectContextTransition};

// Columns left of progress × width show the incoming picture, the rest the outgoing one.
OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  const double time = RenderTime(in_args);
  double progress = 0.0;
  if (OfxParamHandle param = Param(handle, kOfxImageEffectTransitionParamName)) g_params->paramGetValue(param, &progress);
  Image from, to, output;
  OfxStatus status = FetchImage(handle, kOfxImageEffectTransitionSourceFromClipName, time, &from);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectTransitionSourceToClipName, time, &to);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  if (status == kOfxStatOK) {
    const int cut = static_cast<int>(progress * output.Width());
    const int bytes = output.PixelBytes();
    for (int y = 0; y < output.Height(); ++y) {
      for (int x = 0; x < output.Width(); ++x) {
        const Image& pick = x < cut ? to : from;
        memcpy(output.Row(y) + x * bytes, pick.Row(y) + x * bytes, static_cast<size_t>(bytes));
      }
    }
  }
  ReleaseImage(&from);
  ReleaseImage(&to);
  ReleaseImage(&output);
  Trace(kWho, "render");
  return status;
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle) {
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
    if (status == kOfxStatOK && g_params != nullptr) status = DefineDouble(handle, "softness", 0.0, 0.0, 1.0);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 0.1);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.wipe", 2, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
