// Test OpenFX module of plug-ins the host must refuse, one fault each: an
// API version it does not run, a describe action that fails, a property
// fetched under a wrongly spelt name (so describe fails with the status the
// host gave), and a plug-in that declares no context. The last entry is a
// good filter, which must still be listed.
#include "testplugin.h"

using namespace testofx;

namespace {

const char* const kFilter[] = {kOfxImageEffectContextFilter};

OfxStatus Common(const char* who, const char* action) {
  if (strcmp(action, kOfxActionLoad) == 0) {
    Trace(who, "load");
    return CheckHost();
  }
  if (strcmp(action, kOfxActionUnload) == 0) {
    Trace(who, "unload");
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

OfxStatus ApiVersionMain(const char* action, const void*, OfxPropertySetHandle, OfxPropertySetHandle) {
  return Common("bad.apiversion", action);
}

OfxStatus DescribeFailsMain(const char* action, const void*, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionDescribe) == 0) return kOfxStatFailed;
  return Common("bad.describefails", action);
}

OfxStatus WrongNameMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionDescribe) == 0) {
    OfxStatus status = Describe(handle, "Wrong Name", "Tavro Test", kFilter, 1, kOfxImageEffectRenderFullySafe);
    char* label = nullptr;
    // Property names are case-sensitive: "OfxPropLABEL" is no property.
    if (status == kOfxStatOK) status = g_props->propGetString(EffectProps(handle), "OfxPropLABEL", 0, &label);
    return status;
  }
  return Common("bad.wrongname", action);
}

OfxStatus NoContextsMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionDescribe) == 0) {
    return g_props->propSetString(EffectProps(handle), kOfxPropLabel, 0, "No Contexts");
  }
  return Common("bad.nocontexts", action);
}

OfxStatus SurvivorMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionDescribe) == 0) {
    return Describe(handle, "Survivor", "Tavro Test", kFilter, 1, kOfxImageEffectRenderFullySafe);
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return CheckContext(handle, kFilter, 1);
  return Common("bad.survivor", action);
}

OfxPlugin g_plugins[] = {
    {kOfxImageEffectPluginApi, 2, "net.tavro.test.bad.apiversion", 1, 0, SetHost, ApiVersionMain},
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.bad.describefails", 1, 0, SetHost, DescribeFailsMain},
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.bad.wrongname", 1, 0, SetHost, WrongNameMain},
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.bad.nocontexts", 1, 0, SetHost, NoContextsMain},
    {"OfxSomeOtherAPI", 1, "net.tavro.test.bad.otherapi", 1, 0, SetHost, ApiVersionMain},
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.bad.survivor", 1, 0, SetHost, SurvivorMain},
};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return static_cast<int>(sizeof(g_plugins) / sizeof(g_plugins[0])); }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) {
  return (index >= 0 && index < OfxGetNumberOfPlugins()) ? &g_plugins[index] : nullptr;
}
