// Test OpenFX filter: inverts its source, blended with the original by a
// "mix" parameter (0 keeps the source, 1 inverts fully). Declares the filter
// and general contexts; the mix parameter is defined when the host offers
// the parameter suite.
#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "invert";
const char* const kContexts[] = {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral};

OfxStatus Main(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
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
    if (status == kOfxStatOK) status = g_props->propSetInt(EffectProps(handle), kOfxImageEffectPropSupportsTiles, 0, 0);
    if (status == kOfxStatOK) {
      status = g_props->propSetString(EffectProps(handle), kOfxPropPluginDescription, 0, "Inverts the picture, mixed with the source");
    }
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return CheckContext(handle, kContexts, 2);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 1.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.invert", 1, 2, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
