// The audio plug-in list as start-up, a rescan and shutdown build it: the
// splash texts of the two scans in order, the DirectX scan skipped on its
// flag, and the tests' DirectX plug-in (registered here as an installer
// registers it) listed, freed and listed again; the VST effects of the
// stored VST folders likewise, unless the VST scan is skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "kernel/audio/qzvstscan.h"
#include "kernel/audio/tests/testgaindmo.h"
#include "kernel/audio/tests/testgainvst.h"
#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"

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

// The changes a rescan reports to the control surfaces.
class ChangesHeard final : public IModelControlSurfaceFeed {
 public:
  HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void* object) override {
    heard.push_back({change.type, change.scope, change.mask, object});
    return S_OK;
  }
  int IsActive() override { return -1; }
  void RefreshChannelList() override {}
  struct Change {
    int type;
    uint32_t scope, mask;
    void* object;
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> heard;
};

// A driver that offers the plug-in lists for insertion walks them again when
// told; building the lists at start-up tells nobody (no driver has walked them yet).
TEST_F(PlugInListsTest, ARescanTellsTheSurfacesThatTheAudioAndVideoListsChanged) {
  ChangesHeard feed;
  ModelServices_SetControlSurfaceFeed(&feed);
  ASSERT_EQ(PlugInLists_Init(TRUE, FALSE, TRUE, FALSE), 1);
  EXPECT_TRUE(feed.heard.empty());
  ASSERT_EQ(PlugInLists_Rescan(), 1);
  ModelServices_SetControlSurfaceFeed(nullptr);
  using Change = ChangesHeard::Change;
  EXPECT_EQ(feed.heard, (std::vector<Change>{{kChangeKindFxChain, kChangeScopeFxChain, 0x1002, nullptr},
                                             {kChangeKindFxChain, kChangeScopeFxChain, 0x1008, nullptr}}));
}

// The VST scan walks the folders stored in the plug-in tree's settings; the
// VST skip flag leaves its effects out.
class PlugInListsVstTest : public PlugInListsTest {
 protected:
  void SetUp() override {
    PlugInListsTest::SetUp();
    ASSERT_EQ(QzMetric_Open(L"Tavro Plug-In Lists Tests", 0x01000000, L"Plug-In Manager", &key_), S_OK);
    PlugInTree_SetSettingsKey(key_);
    ASSERT_EQ(PlugInLists_StoreVstFolders(TAVRO_TEST_VST_FOLDER), S_OK);
  }
  void TearDown() override {
    PlugInListsTest::TearDown();
    PlugInTree_SetSettingsKey(nullptr);
    QzMetric_DeleteUserMetrics(L"Tavro Plug-In Lists Tests", 0x01000000);
    QzMetric_Close(key_);
  }
  HQZMETRIC key_ = nullptr;
};

TEST_F(PlugInListsVstTest, TheStoredFoldersEffectsAreListedUnlessSkippedAndGoWithTheLists) {
  const CLSID effect = QzVst_ClassId(testgainvst::kUniqueId, testgainvst::kName);
  EXPECT_EQ(PlugInLists_StoredVstFolders(), TAVRO_TEST_VST_FOLDER);
  ASSERT_EQ(PlugInLists_Init(TRUE, FALSE, TRUE, FALSE), 1);
  EXPECT_EQ(AudioPlugInList_Find(effect), nullptr) << "the VST skip flag";
  ASSERT_EQ(PlugInLists_Init(TRUE, FALSE, FALSE, TRUE), 1);
  const AudioPlugInRecord* record = AudioPlugInList_Find(effect);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->name, testgainvst::kName);
  EXPECT_EQ(record->capabilities & QZPLUGIN_CAP_VST, uint32_t(QZPLUGIN_CAP_VST));
  ASSERT_EQ(PlugInLists_Free(), 1);
  EXPECT_EQ(AudioPlugInList_Find(effect), nullptr);
  ASSERT_EQ(PlugInLists_Rescan(), 1);
  EXPECT_NE(AudioPlugInList_Find(effect), nullptr);
  // Folders taken away: a rescan lists no VST effect.
  ASSERT_EQ(PlugInLists_StoreVstFolders(L""), S_OK);
  ASSERT_EQ(PlugInLists_Rescan(), 1);
  EXPECT_EQ(AudioPlugInList_Find(effect), nullptr);
}

}  // namespace
