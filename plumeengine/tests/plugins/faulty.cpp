// Test OpenFX module of three filters that break while they render, for the
// render engine's plug-in guard: "Throws" throws a C++ exception out of its
// render action, "Fails" answers its render with kOfxStatFailed, "Crashes"
// writes through a null pointer in its render action. Everything
// else they do as a good filter does (load, describe, instances). Built into
// a folder of its own, which only the tests of the guard scan.
#include <stdexcept>

#include "testplugin.h"

using namespace testofx;

namespace {

const char* const kFilter[] = {kOfxImageEffectContextFilter};

OfxStatus Common(const char* who, const char* label, const char* action, const void* handle) {
  if (strcmp(action, kOfxActionLoad) == 0) {
    Trace(who, "load");
    return CheckHost();
  }
  if (strcmp(action, kOfxActionUnload) == 0) {
    Trace(who, "unload");
    return kOfxStatOK;
  }
  if (strcmp(action, kOfxActionDescribe) == 0)
    return Describe(handle, label, "Tavro Test", kFilter, 1, kOfxImageEffectRenderFullySafe);
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    OfxStatus status = CheckContext(handle, kFilter, 1);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectSimpleSourceClipName);
    if (status == kOfxStatOK) status = DefineClip(handle, kOfxImageEffectOutputClipName);
    return status;
  }
  if (strcmp(action, kOfxActionCreateInstance) == 0) return CreateInstance(who, handle, 1.0);
  if (strcmp(action, kOfxActionDestroyInstance) == 0) return DestroyInstance(who, handle);
  return kOfxStatReplyDefault;
}

OfxStatus ThrowsMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxImageEffectActionRender) == 0) throw std::runtime_error("the test filter breaks");
  return Common("faulty.throws", "Throws", action, handle);
}

OfxStatus FailsMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return kOfxStatFailed;
  return Common("faulty.fails", "Fails", action, handle);
}

int* volatile g_nowhere = nullptr;  // volatile: the write through it is made

OfxStatus CrashesMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxImageEffectActionRender) == 0) *g_nowhere = 1;
  return Common("faulty.crashes", "Crashes", action, handle);
}

OfxPlugin g_plugins[] = {
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.throws", 1, 0, SetHost, ThrowsMain},
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.fails", 1, 0, SetHost, FailsMain},
    {kOfxImageEffectPluginApi, 1, "net.tavro.test.crashes", 1, 0, SetHost, CrashesMain},
};
constexpr int kPlugInCount = sizeof(g_plugins) / sizeof(g_plugins[0]);

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return kPlugInCount; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) {
  return index >= 0 && index < kPlugInCount ? &g_plugins[index] : nullptr;
}
