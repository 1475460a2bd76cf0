// Test OpenFX plug-in of the general context with two input clips, "Source"
// and "SourceSubtracted": each colour channel of the output is the first
// clip's minus the second's (at least 0), alpha the first clip's. A host
// offers such a plug-in as a compositor (the first clip the picture beneath,
// the second the layer laid on it).
#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "subtract";
const char kSubtractedClip[] = "SourceSubtracted";
// The calls in Main pass the length 1 by hand, so another context here needs those counts raised
// as well.
const char* const kContexts[] = {kOfxImageEffectContextGeneral};

// Fetches the two inputs and the output, subtracts row by row, and gives the images back on a
// single path out. Each fetch runs only if the one before succeeded, so the first failure is the
// status returned.
OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  const double time = RenderTime(in_args);
  Image below, layer, output;
  OfxStatus status = FetchImage(handle, kOfxImageEffectSimpleSourceClipName, time, &below);
  if (status == kOfxStatOK) status = FetchImage(handle, kSubtractedClip, time, &layer);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  // The loops below use the output's size for all three images and step four bytes per pixel, so a
  // different size or a depth other than bytes has to be turned away first.
  if (status == kOfxStatOK && (below.Width() != output.Width() || below.Height() != output.Height() ||
                               layer.Width() != output.Width() || layer.Height() != output.Height() ||
                               !below.byte_depth || !layer.byte_depth || !output.byte_depth)) {
    status = kOfxStatErrImageFormat;
  }
  if (status == kOfxStatOK) {
    for (int y = 0; y < output.Height(); ++y) {
      // Each image has its own row length. The cast widens the product before it can overflow an
      // int in a large picture.
      const unsigned char* a = below.data + static_cast<ptrdiff_t>(y) * below.row_bytes;
      const unsigned char* b = layer.data + static_cast<ptrdiff_t>(y) * layer.row_bytes;
      unsigned char* out = output.data + static_cast<ptrdiff_t>(y) * output.row_bytes;
      for (int x = 0; x < output.Width(); ++x, a += 4, b += 4, out += 4) {
        // 200 minus 50 gives 150, while 30 minus 80 gives 0; without the comparison the cast would
        // wrap that -50 to 206.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(a[c] > b[c] ? a[c] - b[c] : 0);
        out[3] = a[3];
      }
    }
  }
  // Reached after a failure too, so an image fetched before the failing step is still returned to
  // the host.
  ReleaseImage(&below);
  ReleaseImage(&layer);
  ReleaseImage(&output);
  return status;
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionLoad) == 0) return CheckHost();
  if (strcmp(action, kOfxActionUnload) == 0) return kOfxStatOK;
  if (strcmp(action, kOfxActionDescribe) == 0)
    return Describe(handle, "Subtract Layer", "Tavro Test", kContexts, 1, kOfxImageEffectRenderFullySafe);
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kContexts, 1);
    // Render fetches the clips by these same names, so both places have to change together.
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectSimpleSourceClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kSubtractedClip);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 1.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  // Tells the host to apply its default to actions not handled here, rather than reporting an
  // error.
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.subtract", 1, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
// One plug-in is announced above, so index 0 is the only one that yields a record.
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
