// The audio plug-in list as start-up, a rescan and shutdown build it: the
// splash texts of the two scans in order, the DirectX scan skipped on its
// flag, and the tests' DirectX plug-in (registered here as an installer
// registers it) listed, freed and listed again.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "effectsui/plugintree/pluginlists.h"
#include "kernel/audio/tests/testgaindmo.h"

namespace {

std::vector<UINT> g_shown;
void Remember(UINT text) { g_shown.push_back(text); }

typedef HRESULT(WINAPI* ServerEntry)();

class PlugInListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    g_shown.clear();
    PlugInLists_SetStatus(&Remember);
    module_ = LoadLibraryW(TAVRO_TEST_GAIN_DLL);
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(Entry("DllRegisterServer")(), S_OK);
  }
  void TearDown() override {
    PlugInLists_Free();
    PlugInLists_SetStatus(nullptr);
    if (module_) {
      Entry("DllUnregisterServer")();
      FreeLibrary(module_);
    }
    CoUninitialize();
  }
  ServerEntry Entry(const char* name) {
    return reinterpret_cast<ServerEntry>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  HMODULE module_ = nullptr;
};

TEST_F(PlugInListsTest, TheSkipFlagLeavesTheDirectXPlugInsOut) {
  ASSERT_EQ(PlugInLists_Init(TRUE, FALSE, TRUE, FALSE), 1);
  EXPECT_EQ(g_shown, (std::vector<UINT>{kPlugInListsDirectXText, kPlugInListsVstText}));
  EXPECT_EQ(AudioPlugInList_Find(testgain::kClassId), nullptr);
}

TEST_F(PlugInListsTest, TheScanListsTheSystemsObjectUntilFreedAndARescanListsItAgain) {
  ASSERT_EQ(PlugInLists_Init(FALSE, TRUE, TRUE, FALSE), 1);
  const AudioPlugInRecord* record = AudioPlugInList_Find(testgain::kClassId);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->name, testgain::kName);
  EXPECT_EQ(record->capabilities & QZPLUGIN_CAP_AUTOMATABLE, uint32_t(QZPLUGIN_CAP_AUTOMATABLE));
  ASSERT_EQ(PlugInLists_Free(), 1);
  EXPECT_EQ(AudioPlugInList_Find(testgain::kClassId), nullptr);
  ASSERT_EQ(PlugInLists_Rescan(), 1);
  EXPECT_NE(AudioPlugInList_Find(testgain::kClassId), nullptr);
}

}  // namespace
