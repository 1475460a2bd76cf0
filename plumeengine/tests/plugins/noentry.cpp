// Test OpenFX module that exports only OfxGetPlugin: the host must refuse it
// for the missing OfxGetNumberOfPlugins and free it.
#include "testplugin.h"

namespace {
OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "net.tavro.test.noentry", 1, 0, testofx::SetHost, nullptr};
}  // namespace

TEST_OFX_EXPORT OfxPlugin* OfxGetPlugin(int index) { return index == 0 ? &g_plugin : nullptr; }
