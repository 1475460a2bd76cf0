// Test OpenFX generator: fills its output with one colour, given by an RGBA
// "colour" parameter.
#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "colour";
const char* const kContexts[] = {kOfxImageEffectContextGenerator};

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
    return Describe(handle, "Solid Colour \xC4", "Tavro Test/Generators", kContexts, 1, kOfxImageEffectRenderUnsafe);
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return CheckContext(handle, kContexts, 1);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 0.5);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.colour", 1, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
