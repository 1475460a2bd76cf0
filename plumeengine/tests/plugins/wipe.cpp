// Test OpenFX transition: a left-to-right wipe with a "softness" parameter
// for the width of its soft edge. It replaces an older effect, named by its
// class identifier, and also hands in one identifier text that is no GUID.
#include "testplugin.h"

using namespace testofx;

namespace {

const char kWho[] = "wipe";
const char* const kContexts[] = {kOfxImageEffectContextTransition};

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
    OfxStatus status = Describe(handle, "Soft Wipe", "Tavro Test/Transitions", kContexts, 1, kOfxImageEffectRenderInstanceSafe);
    OfxPropertySetHandle props = EffectProps(handle);
    if (status == kOfxStatOK) {
      status = g_props->propSetString(props, kOfxImageEffectPropTavroUpliftGUID, 0, "{5A20FD8E-1B0A-4C8B-9D1C-3E2F4A5B6C7D}");
    }
    if (status == kOfxStatOK) status = g_props->propSetString(props, kOfxImageEffectPropTavroUpliftGUID, 1, "not a guid");
    if (status == kOfxStatOK) status = g_props->propSetInt(props, kOfxImageEffectPropTemporalClipAccess, 0, 1);
    return status;
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return CheckContext(handle, kContexts, 1);
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(kWho, handle, 0.1);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(kWho, handle);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.wipe", 2, 0, SetHost, Main};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
