// Test OpenFX filter whose parameters cover the value kinds scripts reach: a
// choice of three options, an RGB colour, a 2-D integer limited to 0..100,
// a text, a boolean and a double; and "seen", which the plug-in sets itself
// to the mode plus one whenever the host tells it that the mode changed (0
// until then). It renders its source unchanged.
#include "plumeengine/tests/plugins/testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "params";
// Both Describe and CheckContext get this array with a literal count of 1, so adding a context
// means changing the count in both calls.
const char* const kContexts[] = {kOfxImageEffectContextFilter};

// Each step runs only while status is still kOfxStatOK, so the first failure skips the rest and is
// what the caller gets. props is reused: every paramDefine that is given it points it at the new
// parameter, so a parameter's properties must be set before the next define.
OfxStatus Define(const void* handle) {
  OfxParamSetHandle set = nullptr;
  g_effects->getParamSet(Effect(handle), &set);
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = g_params->paramDefine(set, kOfxParamTypeChoice, "mode", &props);
  const char* const options[] = {"Soft", "Hard", "Glow"};
  // The index i is both the option's place in the list and the value the parameter holds when it
  // is chosen: Soft is 0, Hard 1, Glow 2.
  for (int i = 0; i < 3 && status == kOfxStatOK; ++i)
    status = g_props->propSetString(props, kOfxParamPropChoiceOption, i, options[i]);
  if (status == kOfxStatOK) status = g_params->paramDefine(set, kOfxParamTypeRGB, "tint", &props);
  if (status == kOfxStatOK) {
    const double grey[3] = {0.5, 0.5, 0.5};
    status = g_props->propSetDoubleN(props, kOfxParamPropDefault, 3, grey);
  }
  if (status == kOfxStatOK) status = g_params->paramDefine(set, kOfxParamTypeInteger2D, "size", &props);
  if (status == kOfxStatOK) {
    const int low[2] = {0, 0}, high[2] = {100, 100}, start[2] = {10, 20};
    status = g_props->propSetIntN(props, kOfxParamPropMin, 2, low);
    if (status == kOfxStatOK) status = g_props->propSetIntN(props, kOfxParamPropMax, 2, high);
    if (status == kOfxStatOK) status = g_props->propSetIntN(props, kOfxParamPropDefault, 2, start);
  }
  if (status == kOfxStatOK) status = g_params->paramDefine(set, kOfxParamTypeString, "title", &props);
  if (status == kOfxStatOK) status = g_props->propSetString(props, kOfxParamPropDefault, 0, "none");
  if (status == kOfxStatOK) status = g_params->paramDefine(set, kOfxParamTypeBoolean, "flip", &props);
  if (status == kOfxStatOK) status = DefineDouble(handle, "mix", 0.25, 0.0, 1.0);
  // No default is set here, so the parameter starts at the OpenFX integer default of 0.
  if (status == kOfxStatOK) status = g_params->paramDefine(set, kOfxParamTypeInteger, "seen", &props);
  return status;
}

// The host says a parameter changed: a change of the mode shows in "seen".
OfxStatus InstanceChanged(const void* handle, OfxPropertySetHandle in_args) {
  char* name = nullptr;
  // The name is compared only after the read succeeded, since it is still null otherwise. Setting
  // "seen" below can make the host report a change again; that report carries the name "seen" and
  // ends here, so it can't loop.
  if (g_props->propGetString(in_args, kOfxPropName, 0, &name) != kOfxStatOK || strcmp(name, "mode") != 0)
    return kOfxStatReplyDefault;
  int mode = 0;
  OfxStatus status = g_params->paramGetValue(Param(handle, "mode"), &mode);
  // Adding one keeps a report of Soft apart from no report at all: Soft gives 1, Glow gives 3, and
  // 0 means no change was seen.
  if (status == kOfxStatOK) status = g_params->paramSetValue(Param(handle, "seen"), mode + 1);
  return status;
}

OfxStatus Render(const void* handle, OfxPropertySetHandle in_args) {
  const double time = RenderTime(in_args);
  Image source, output;
  OfxStatus status = FetchImage(handle, kOfxImageEffectSimpleSourceClipName, time, &source);
  if (status == kOfxStatOK) status = FetchImage(handle, kOfxImageEffectOutputClipName, time, &output);
  // The copy below takes its row count and row length from the output alone, so a smaller source
  // would be read past its end.
  if (status == kOfxStatOK && (source.Width() != output.Width() || source.Height() != output.Height() ||
                               source.byte_depth != output.byte_depth)) {
    status = kOfxStatErrImageFormat;
  }
  // Rows are copied one at a time because the two images may space their rows differently in
  // memory. After a failure the condition is false at once and nothing is copied.
  for (int y = 0; status == kOfxStatOK && y < output.Height(); ++y)
    memcpy(output.Row(y), source.Row(y), static_cast<size_t>(output.Width()) * output.PixelBytes());
  // Reached on failure too, so a source fetched before the output's fetch failed is still
  // released.
  ReleaseImage(&source);
  ReleaseImage(&output);
  return status;
}

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle in_args, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionLoad) == 0) return CheckHost();
  if (strcmp(action, kOfxActionDescribe) == 0)
    return Describe(handle, "Parameters", "Tavro Test", kContexts, 1, kOfxImageEffectRenderFullySafe);
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kContexts, 1);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectSimpleSourceClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    // Without the host's parameter suite the clips are still defined and the filter simply has no
    // parameters.
    if (status == kOfxStatOK && g_params != nullptr) status = Define(handle);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return Render(handle, in_args);
  if (strcmp(action, kOfxActionInstanceChanged) == 0) return InstanceChanged(handle, in_args);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 0.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  // Tells the host that the action isn't handled here and its default behaviour applies.
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.params", 1, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
// The host gets a pointer to the static struct itself, so it stays valid while the library is
// loaded and is not the host's to free.
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
