// Test OpenFX plug-in that reads its source at another time: as a filter
// the output is the source one frame earlier, as a transition the `to`
// picture one frame earlier (the frame itself where the host has no earlier
// one). Its input clips and the effect declare temporal access.
#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "lag";
// Describe and CheckContext each get this array with a literal count of 2, so a context added here
// needs both counts raised.
const char* const kContexts[] = {kOfxImageEffectContextFilter, kOfxImageEffectContextTransition};
constexpr double kLagFrames = 1.0;

// A failed property read counts as "not a transition", and the && then keeps strcmp away from the
// null pointer.
bool IsTransition(const void* handle) {
  char* context = nullptr;
  return g_props->propGetString(EffectProps(handle), kOfxImageEffectPropContext, 0, &context) == kOfxStatOK &&
         strcmp(context, kOfxImageEffectContextTransition) == 0;
}

OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  const double time = RenderTime(in_args);
  // One Render serves both contexts, so the clip name is looked up on each call.
  const char* source = IsTransition(handle) ? kOfxImageEffectTransitionSourceToClipName : kOfxImageEffectSimpleSourceClipName;
  Image earlier, output;
  OfxStatus status = FetchImage(handle, source, time - kLagFrames, &earlier);
  // Any failure of the first fetch leads here, not just a missing frame: at time 0 the request for
  // -1 fails, and frame 0 is then copied unchanged.
  if (status != kOfxStatOK) status = FetchImage(handle, source, time, &earlier);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  // The copy below moves raw bytes without conversion, so both images must agree in depth and
  // channel order.
  if (status == kOfxStatOK && (earlier.byte_depth != output.byte_depth || earlier.bgra != output.bgra)) {
    status = kOfxStatErrImageFormat;
  }
  if (status == kOfxStatOK) {
    // Where the sizes differ the output keeps the common corner.
    const int width = earlier.Width() < output.Width() ? earlier.Width() : output.Width();
    const int height = earlier.Height() < output.Height() ? earlier.Height() : output.Height();
    // Rows are addressed separately in each image, so their strides may differ. With a 1920x1080
    // source and a 1280x720 output, 720 rows of 1280 pixels are copied; output pixels beyond the
    // common corner are not written.
    for (int y = 0; y < height; ++y) memcpy(output.Row(y), earlier.Row(y), static_cast<size_t>(width) * output.PixelBytes());
  }
  // Failed paths come through here too, even when the output was never fetched.
  ReleaseImage(&earlier);
  ReleaseImage(&output);
  return status;
}

// The first call that fails ends the chain, and its status goes back to the host.
OfxStatus DefineTemporalSource(const void* handle, const char* name) {
  OfxPropertySetHandle clip = nullptr;
  OfxStatus status = g_effects->clipDefine(Effect(handle), name, &clip);
  if (status == kOfxStatOK) status = g_props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  if (status == kOfxStatOK) status = g_props->propSetInt(clip, kOfxImageEffectPropTemporalClipAccess, 0, 1);
  return status;
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionLoad) == 0) return CheckHost();
  if (strcmp(action, kOfxActionUnload) == 0) return kOfxStatOK;
  if (strcmp(action, kOfxActionDescribe) == 0) {
    OfxStatus status = Describe(handle, "Lag", "Tavro Test", kContexts, 2, kOfxImageEffectRenderInstanceSafe);
    // Render copies whole images and ignores the render window, so it must not be handed tiles.
    if (status == kOfxStatOK) status = g_props->propSetInt(EffectProps(handle), kOfxImageEffectPropSupportsTiles, 0, 0);
    if (status == kOfxStatOK) status = g_props->propSetInt(EffectProps(handle), kOfxImageEffectPropTemporalClipAccess, 0, 1);
    if (status == kOfxStatOK) {
      status = g_props->propSetString(EffectProps(handle), kOfxPropPluginDescription, 0, "Shows the source one frame late");
    }
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kContexts, 2);
    if (status == kOfxStatOK && IsTransition(handle)) {
      // A transition has to define both sources, although Render reads only the `to` clip.
      status = DefineTemporalSource(handle, kOfxImageEffectTransitionSourceFromClipName);
      if (status == kOfxStatOK) status = DefineTemporalSource(handle, kOfxImageEffectTransitionSourceToClipName);
    } else if (status == kOfxStatOK) {
      status = DefineTemporalSource(handle, kOfxImageEffectSimpleSourceClipName);
    }
    // The output needs no temporal access: it is fetched only at the render time.
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 1.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.lag", 1, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
