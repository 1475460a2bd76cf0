// Test OpenFX generator: fills its output with one colour, given by an RGBA
// "colour" parameter. While TAVRO_TEST_OFX_COLOUR_FAILS is set its render
// answers kOfxStatFailed and draws nothing.
#include "testplugin.h"

using namespace testofx;

namespace {

// Main is the single entry point: it compares the action string and hands the work on. The two
// describe actions declare the generator context, the output clip and the colour parameter; Render
// later reads that parameter at the frame's time and fills the whole output, as bytes or floats.
const char kWho[] = "colour";
const char* const kContexts[] = {kOfxImageEffectContextGenerator};

OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  // With no buffer and size 0 the call returns the length needed, or 0 when the variable does not
  // exist. It is asked at each render, before an image is fetched, so this return has nothing to
  // release.
  if (GetEnvironmentVariableW(L"TAVRO_TEST_OFX_COLOUR_FAILS", nullptr, 0) > 0) return kOfxStatFailed;
  const double time = RenderTime(in_args);
  // Opaque red stands when Param gives no handle; it equals the default set in DefineColour.
  double rgba[4] = {1.0, 0.0, 0.0, 1.0};
  if (OfxParamHandle param = Param(handle, "colour")) {
    g_params->paramGetValueAtTime(param, time, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  }
  Image output;
  const OfxStatus status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  // For BGRA, red {1, 0, 0, 1} becomes {0, 0, 1, 1}, so the bytes written are 0, 0, 255, 255.
  if (status == kOfxStatOK) {
    // Channel order in memory.
    const double ordered[4] = {output.bgra ? rgba[2] : rgba[0], rgba[1], output.bgra ? rgba[0] : rgba[2], rgba[3]};
    for (int y = 0; y < output.Height(); ++y) {
      for (int x = 0; x < output.Width(); ++x) {
        if (output.byte_depth) {
          unsigned char* out = output.Row(y) + x * 4;
          // Adding 0.5 makes the cast round to nearest: 0.5 gives 128.
          for (int c = 0; c < 4; ++c) out[c] = static_cast<unsigned char>(ordered[c] * 255.0 + 0.5);
        } else {
          // The cast comes before the offset, so x * 4 counts floats, 16 bytes a pixel.
          float* out = reinterpret_cast<float*>(output.Row(y)) + x * 4;
          for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(ordered[c]);
        }
      }
    }
  }
  ReleaseImage(&output);
  return status;
}

OfxStatus DefineColour(const void* handle) {
  OfxParamSetHandle set = nullptr;
  g_effects->getParamSet(Effect(handle), &set);
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = g_params->paramDefine(set, kOfxParamTypeRGBA, "colour", &props);
  const double red[4] = {1.0, 0.0, 0.0, 1.0};
  if (status == kOfxStatOK) status = g_props->propSetDoubleN(props, kOfxParamPropDefault, 4, red);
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
    // The hex escape must stay last in the literal, as a hex digit after it would be read into it.
    return Describe(handle, "Solid Colour \xC4", "Tavro Test/Generators", kContexts, 1, kOfxImageEffectRenderUnsafe);
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kContexts, 1);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    // A host without the parameter suite still gets a working effect.
    if (status == kOfxStatOK && g_params != nullptr) status = DefineColour(handle);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 0.5);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.colour", 1, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
