// Test OpenFX filter: inverts its source, blended with the original by a
// "mix" parameter (0 keeps the source, 1 inverts fully). Declares the filter
// and general contexts; the mix parameter is defined when the host offers
// the parameter suite.
#include "testplugin.h"

using namespace testofx;

namespace {

// Main routes each action by its name. The describe actions declare the contexts, both clips and
// the mix; per frame, IsIdentity can tell the host to pass the source through, and otherwise
// Render fetches both images and gives their memory to TestInvertPixels. That function knows
// nothing of OpenFX types, only pointers, strides and sizes.
const char kWho[] = "invert";
// Main passes the length of this list as a literal 2 to Describe and CheckContext; change all
// three together.
const char* const kContexts[] = {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral};

}  // namespace

// The render function itself, exported so a benchmark can call it without the host.
// Every colour channel moves from s towards its inverse by mix; alpha stays.
TEST_OFX_EXPORT void TestInvertPixels(const unsigned char* source, int source_row_bytes, unsigned char* output,
                                      int output_row_bytes, int width, int height, int byte_depth, double mix) {
  for (int y = 0; y < height; ++y) {
    if (byte_depth) {
      // Strides are in bytes at either depth, so the offset is added before any cast to float.
      // Widening y first keeps the product from overflowing int on 64-bit builds, and a negative
      // stride works too.
      const unsigned char* in = source + static_cast<ptrdiff_t>(y) * source_row_bytes;
      unsigned char* out = output + static_cast<ptrdiff_t>(y) * output_row_bytes;
      for (int x = 0; x < width; ++x, in += 4, out += 4) {
        // With mix in 0 to 1 the result stays within a byte. For 200, mix 0.5 gives 200 - 72.5 +
        // 0.5 = 128, and mix 1 gives 55.5, cut to 55. The added 0.5 rounds to nearest.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(in[c] + mix * (255 - 2 * in[c]) + 0.5);
        out[3] = in[3];
      }
    } else {
      const float* in = reinterpret_cast<const float*>(source + static_cast<ptrdiff_t>(y) * source_row_bytes);
      float* out = reinterpret_cast<float*>(output + static_cast<ptrdiff_t>(y) * output_row_bytes);
      for (int x = 0; x < width; ++x, in += 4, out += 4) {
        // Same blend with white at 1.0 and no clamping: at mix 1, 0.25 becomes 0.75 and 1.5
        // becomes -0.5.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(in[c] + mix * (1.0 - 2.0 * in[c]));
        out[3] = in[3];
      }
    }
  }
}

namespace {

OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  const double time = RenderTime(in_args);
  // Full inversion applies when Param gives no handle. IsIdentity starts from the same value and
  // reads at the same time, so the two agree on a frame.
  double mix = 1.0;
  if (OfxParamHandle param = Param(handle, "mix")) g_params->paramGetValueAtTime(param, time, &mix);
  Image source, output;
  OfxStatus status = FetchImage(handle, kOfxImageEffectSimpleSourceClipName, time, &source);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  // TestInvertPixels takes one size and one depth for both buffers, so a mismatch would make it
  // run past the smaller one or misread its pixels.
  if (status == kOfxStatOK && (source.Width() != output.Width() || source.Height() != output.Height() ||
                               source.byte_depth != output.byte_depth)) {
    status = kOfxStatErrImageFormat;
  }
  if (status == kOfxStatOK) {
    TestInvertPixels(source.data, source.row_bytes, output.data, output.row_bytes, output.Width(), output.Height(),
                     source.byte_depth ? 1 : 0, mix);
  }
  // Reached on failure too, so a source already fetched is released when the output fetch or the
  // format check fails.
  ReleaseImage(&source);
  ReleaseImage(&output);
  return status;
}

// With mix 0 the output is the source.
OfxStatus IsIdentity(const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle out_args) {
  double mix = 1.0;
  if (OfxParamHandle param = Param(handle, "mix")) g_params->paramGetValueAtTime(param, RenderTime(in_args), &mix);
  // The default reply means "not an identity", and the host goes on to render. Only an exact 0
  // passes through; a mix of 0.001 is still rendered.
  if (mix != 0.0) return kOfxStatReplyDefault;
  // The answer is the name of the clip to use in place of a render.
  return g_props->propSetString(out_args, kOfxPropName, 0, kOfxImageEffectSimpleSourceClipName);
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle out_args) {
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
    OfxStatus status = Describe(handle, "Invert", "Tavro Test", kContexts, 2, kOfxImageEffectRenderFullySafe);
    // Render covers the whole output and reads no render window, so the host must not hand it
    // tiles.
    if (status == kOfxStatOK) status = g_props->propSetInt(EffectProps(handle), kOfxImageEffectPropSupportsTiles, 0, 0);
    if (status == kOfxStatOK) {
      status = g_props->propSetString(EffectProps(handle), kOfxPropPluginDescription, 0, "Inverts the picture, mixed with the source");
    }
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    // Both contexts get the same clips and parameter, so one branch serves them. Each step runs
    // only if the one before succeeded, and the first failure is what the host sees.
    OfxStatus status = CheckContext(handle, kContexts, 2);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectSimpleSourceClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    if (status == kOfxStatOK && g_params != nullptr) status = DefineDouble(handle, "mix", 1.0, 0.0, 1.0);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxImageEffectActionIsIdentity) == 0) return IsIdentity(handle, in_args, out_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 1.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  // Tells the host that the action is not handled here and its default behaviour applies.
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.invert", 1, 2, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
// The entry is static, so the pointer stays valid as long as the module is loaded.
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
