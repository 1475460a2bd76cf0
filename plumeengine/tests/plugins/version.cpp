// Test OpenFX module built several times with different versions of one
// plug-in identifier (TEST_VERSION_MAJOR, TEST_VERSION_MINOR): the scan keeps
// only the newest minor version within a major version. A filter whose
// label names its version.
#include <cstdio>

#include "testplugin.h"

using namespace testofx;

namespace {

const char* const kFilter[] = {kOfxImageEffectContextFilter};

OfxStatus VersionMain(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
  if (strcmp(action, kOfxActionLoad) == 0) return CheckHost();
  if (strcmp(action, kOfxActionDescribe) == 0) {
    char label[32];
    snprintf(label, sizeof(label), "Version %d.%d", TEST_VERSION_MAJOR, TEST_VERSION_MINOR);
    return Describe(handle, label, "Tavro Test", kFilter, 1, kOfxImageEffectRenderFullySafe);
  }
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return CheckContext(handle, kFilter, 1);
  return kOfxStatReplyDefault;
}

OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.version", TEST_VERSION_MAJOR, TEST_VERSION_MINOR,
                      SetHost, VersionMain};

}  // namespace

TEST_OFX_EXPORT int OfxGetNumberOfPlugins() { return 1; }
TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
