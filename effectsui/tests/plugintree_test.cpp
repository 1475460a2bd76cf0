// The plug-in tree: its node operations and move rules, how it is built from
// the plug-in lists and the FX packages, stored in the settings section and
// read back across runs (dropping what is gone, adding what is new, falling
// back to a built tree when the stored one is damaged), renames, and the 5.1
// folder following what plug-ins report. Also the display-name rules.
#include <cwchar>

#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/tests/plugintreefixture.h"
#include "kernel/base/qzmetric.h"

namespace fx_test {
namespace {

TEST(PlugInNames, MakerWordEllipsisAndLegacyPrefix) {
  struct Case {
    const wchar_t* name;
    int size;
    const wchar_t* shown;
  } cases[] = {
      {L"Ulvo Ulvo Gain", 64, L"Ulvo Gain"},  // only the first word and its space go
      {L"Ulvo", 64, L"Ulvo"},                 // the word alone stays
      {L"Ulvo ", 64, L""},                    // the word and a space: empty
      {L"UlvoVerb", 64, L"Verb"},             // no separator needed
      {L"ulvo Gain", 64, L"ulvo Gain"},       // case counts
      {L"abcdefghijklmnopqrst", 10, L"abcdef..."},
      {L"abcdefghijklmnopqrst", 4, L"abc"},   // too small a buffer for dots
      {L"short", 6, L"short"},
  };
  for (const Case& c : cases) {
    wchar_t out[64] = {};
    PlugInName_GetDisplayName(c.name, out, c.size);
    EXPECT_STREQ(out, c.shown) << c.name << " in " << c.size;
  }
  const std::wstring legacy = std::wstring(PlugInName_LegacyPrefix()) + L"  Old Blur";
  const wchar_t* text = legacy.c_str();
  EXPECT_EQ(PlugInName_SkipLegacyPrefix(&text), 1);
  EXPECT_STREQ(text, L"Old Blur");
  const wchar_t* plain = L"Blur";
  EXPECT_EQ(PlugInName_SkipLegacyPrefix(&plain), 0);
}

TEST(PlugInLists, TheVideoTableLosesWithheldAndSupersededFiltersAndPrefixesLegacyOnes) {
  plume_test::FilterTable table;
  const CLSID superseded = {0x5b934f21, 0x5251, 0x11d2, {0x95, 0xcc, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}};
  const CLSID legacy = {0x60614701, 0x04ff, 0x41a7, {0x9e, 0xe4, 0x40, 0x19, 0x16, 0x3d, 0x62, 0x24}};
  table.Add(kWithheld, 2, 0, L"A");
  table.Add(superseded, 2, 0, L"B");
  table.Add(kDxBlur, 2, 0, L"Blur");
  table.Add(legacy, 2, 0, L"Ulvo Old");
  VideoDxList_Filter(const_cast<tQZLIST*>(table.Table()));
  ASSERT_EQ(table.Table()->count, 2);
  EXPECT_STREQ(QzList_Item<QZVIDEOFILTERRECORD>(table.Table(), 0)->name, L"Blur");
  EXPECT_EQ(std::wstring(QzList_Item<QZVIDEOFILTERRECORD>(table.Table(), 1)->name),
            std::wstring(PlugInName_LegacyPrefix()) + L" Old");
}

TEST_F(PlugInTreeTest, NodeOperationsAndTheMoveRules) {
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  ASSERT_NE(tree, nullptr);
  // Ids come from the section's counter, which starts at 4096.
  QzDeleteMetric(PlugInTree_SettingsKey(), kPlugInMetricNextId);
  PlugInTreeNode* packages = Folder(tree, kFolderPackages);
  PlugInTreeNode* mine = AddUserFolder(packages, L"Mine");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->id, kPlugInFirstNodeId);
  int32_t next = 0;
  DWORD size = sizeof next;
  ASSERT_EQ(QzGetMetricBinary(PlugInTree_SettingsKey(), kPlugInMetricNextId, &next, &size), S_OK);
  EXPECT_EQ(next, kPlugInFirstNodeId + 1);

  EXPECT_EQ(PlugInTreeNode_GetChild(packages, PlugInTreeNode_GetChildCount(packages)), nullptr);
  EXPECT_EQ(PlugInTreeNode_GetChildCount(nullptr), -1);
  EXPECT_EQ(PlugInTreeNode_FindByName(tree, L"", FALSE), nullptr);
  EXPECT_EQ(PlugInTreeNode_Remove(tree, tree), E_FAIL);
  EXPECT_EQ(PlugInTreeNode_Move(tree, packages, tree), E_FAIL);

  // Removable folders: only empty user folders, all the way down.
  PlugInTreeNode* inner = AddUserFolder(mine, L"Inner");
  AddUserFolder(inner, L"Deeper");
  EXPECT_TRUE(PlugInTreeNode_IsRemovableFolder(mine));
  EXPECT_FALSE(PlugInTreeNode_IsRemovableFolder(packages));  // built in
  PlugInNodeDesc package{};
  package.flags = kPlugInNodePackage;
  lstrcpynW(package.name, L"Pack", kPlugInNameChars);
  PlugInTreeNode* deep = PlugInTreeNode_NewChild(PlugInTreeNode_GetChild(inner, 0), &package);
  EXPECT_FALSE(PlugInTreeNode_IsRemovableFolder(mine));

  // Moves stay below the same built-in folder, never into the own subtree or the current parent.
  struct Move {
    const char* what;
    PlugInTreeNode* folder;
    PlugInTreeNode* node;
    int allowed;
  } moves[] = {
      {"package to VST", Folder(tree, kFolderVst), deep, 0},
      {"package to the Video branch", Folder(tree, kFolderFilterPackages), deep, 0},
      {"package to a user folder of packages", mine, deep, 1},
      {"folder into its own subfolder", inner, mine, 0},
      {"folder into its parent", packages, mine, 0},
      {"built-in folder", Folder(tree, kFolderAll), Folder(tree, kFolderVst), 0},
      {"into a folder that takes no items", Folder(tree, kFolderCompositors), deep, 0},
  };
  for (const Move& m : moves) EXPECT_EQ(PlugInTreeNode_CanMove(tree, m.folder, m.node), m.allowed) << m.what;
  ASSERT_EQ(PlugInTreeNode_Move(tree, mine, deep), S_OK);
  EXPECT_EQ(PlugInTreeNode_FindParent(tree, deep), mine);
  EXPECT_EQ(PlugInTreeNode_HasChildNamed(deep, mine), 1);
  EXPECT_EQ(PlugInTreeNode_Remove(tree, mine), S_OK);
  EXPECT_EQ(PlugInTreeNode_FindByName(tree, L"Pack", TRUE), nullptr);
  PlugInTreeNode_Free(tree);
}

TEST_F(PlugInTreeTest, TheBuiltTreeHoldsEveryListInItsFolders) {
  SaveAudioPackage(L"Warm Chain", {&kGain, &kEcho});
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Children(Folder(tree, kFolderAudio)),
            (std::vector<std::wstring>{L"FX Packages", L"5.1 FX", L"VST", L"Track Optimized", L"Automatable",
                                       L"Other Makers", L"Ulvo", L"All"}));
  struct Placed {
    PlugInFolder folder;
    const CLSID* id;
    bool in;
  } placed[] = {
      {kFolderAll, &kGain, true},        {kFolderAll, &kEcho, true},          {kFolderAll, &kVstDelay, true},
      {kFolderMaker, &kGain, true},      {kFolderMaker, &kEcho, false},       {kFolderOtherMakers, &kEcho, true},
      {kFolderAutomatable, &kGain, true}, {kFolderAutomatable, &kVstDelay, false},
      {kFolderTrackOptimized, &kEcho, true}, {kFolderTrackOptimized, &kGain, false},
      {kFolderVst, &kVstDelay, true},    {kFolderSurround, &kGain, false},
  };
  for (const Placed& p : placed) EXPECT_EQ(Holds(Folder(tree, p.folder), *p.id), p.in) << p.folder;
  // The maker word is left out of the entry's name and flagged.
  PlugInTreeNode* gain = PlugInTreeNode_FindByClassId(Folder(tree, kFolderAll), kGain);
  EXPECT_STREQ(gain->desc.name, L"Gain");
  EXPECT_TRUE(gain->desc.flags & kPlugInNodeMakerStripped);
  // The package, and the video plug-ins by their kinds: the test filter, the transition, the generator, the DirectX blur.
  EXPECT_EQ(Children(Folder(tree, kFolderPackages)), (std::vector<std::wstring>{L"Warm Chain"}));
  PlugInTreeNode* invert = PlugInTreeNode_FindByIdString(Folder(tree, kFolderVideoFx), kInvertIdString);
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(invert->desc.plugInClass, 2);
  EXPECT_EQ(invert->desc.flags & (kPlugInNodeVideo | kPlugInNodeFolder), kPlugInNodeVideo);
  EXPECT_GT(PlugInTreeNode_GetChildCount(Folder(tree, kFolderTransitions)), 1);  // its packages folder and the transition
  EXPECT_GT(PlugInTreeNode_GetChildCount(Folder(tree, kFolderGenerators)), 1);
  PlugInTreeNode* blur = PlugInTreeNode_FindByName(Folder(tree, kFolderVideoFx), L"Soft Blur", FALSE);
  ASSERT_NE(blur, nullptr);
  EXPECT_TRUE(blur->desc.flags & kPlugInNodeVideoCapB);  // the filter takes float pixels
  EXPECT_EQ(PlugInTreeNode_FindByName(tree, L"Withheld", FALSE), nullptr);
  PlugInTreeNode_Free(tree);
}

TEST_F(PlugInTreeTest, TheArrangementSurvivesARunAndFollowsWhatIsInstalled) {
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  PlugInTreeNode* mine = AddUserFolder(Folder(tree, kFolderAudio), L"Favourites");
  PlugInTreeNode* more = AddUserFolder(mine, L"More");
  AddCopy(tree, mine, kEcho);
  AddCopy(tree, more, kEcho);
  AddCopy(tree, mine, kGain);
  PlugInTreeNode* videoMine = AddUserFolder(Folder(tree, kFolderVideoFx), L"Looks");
  PlugInTreeNode* invert = PlugInTreeNode_FindByIdString(Folder(tree, kFolderVideoFx), kInvertIdString);
  PlugInTreeNode_NewChild(videoMine, &invert->desc);
  ASSERT_EQ(PlugInTree_Save(tree), S_OK);
  PlugInTreeNode_Free(tree);

  // Echo is uninstalled, a new plug-in arrives.
  QzPlugIn_UnregisterClass(kEcho);
  const CLSID fresh = {0x7c100020, 0x20, 0x20, {1, 2, 3, 4, 5, 6, 7, 8}};
  QzPlugIn_RegisterClass(fresh, L"Fresh", 1);
  tree = PlugInTree_Create(FALSE);
  ASSERT_NE(tree, nullptr);
  mine = PlugInTreeNode_FindByName(tree, L"Favourites", FALSE);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(Children(mine), (std::vector<std::wstring>{L"More", L"Gain"}));
  EXPECT_EQ(PlugInTreeNode_GetChildCount(PlugInTreeNode_FindByName(mine, L"More", FALSE)), 0);
  EXPECT_EQ(PlugInTreeNode_FindByClassId(tree, kEcho), nullptr) << "gone from every folder";
  EXPECT_TRUE(Holds(Folder(tree, kFolderAll), fresh));
  EXPECT_TRUE(Holds(Folder(tree, kFolderOtherMakers), fresh));
  EXPECT_FALSE(Holds(mine, fresh));
  PlugInTreeNode* looks = PlugInTreeNode_FindByName(tree, L"Looks", FALSE);
  ASSERT_NE(looks, nullptr);
  ASSERT_EQ(PlugInTreeNode_GetChildCount(looks), 1);
  EXPECT_STREQ(PlugInTreeNode_GetChild(looks, 0)->desc.idString, kInvertIdString);
  EXPECT_NE(PlugInTreeNode_GetChild(looks, 0)->desc.live, nullptr) << "linked to the plug-in again";
  PlugInTreeNode_Free(tree);
  QzPlugIn_UnregisterClass(fresh);
  QzPlugIn_RegisterClass(kEcho, L"Echo", 3);
}

TEST_F(PlugInTreeTest, AStoredTreeOfAnotherVersionOrDamagedIsBuiltAnew) {
  struct Damage {
    const char* what;
    void (*apply)(QZMETRICKEY* key);
  } damages[] = {
      {"version 13", [](QZMETRICKEY* key) { QzSetMetric(key, kPlugInMetricVersion, 13); }},
      {"a node id of the wrong size",
       [](QZMETRICKEY* key) {
         const uint8_t two[2] = {1, 2};
         QzSetMetricBinary(key, kPlugInMetricTreeFirst, two, sizeof two);
       }},
      {"a child missing", [](QZMETRICKEY* key) { QzDeleteMetric(key, kPlugInMetricTreeFirst + 2); }},
  };
  for (const Damage& d : damages) {
    PlugInTreeNode* tree = PlugInTree_Create(TRUE);
    AddUserFolder(Folder(tree, kFolderAudio), L"Kept");
    ASSERT_EQ(PlugInTree_Save(tree), S_OK);
    PlugInTreeNode_Free(tree);
    d.apply(PlugInTree_SettingsKey());
    tree = PlugInTree_Create(FALSE);
    ASSERT_NE(tree, nullptr) << d.what;
    EXPECT_EQ(PlugInTreeNode_FindByName(tree, L"Kept", FALSE), nullptr) << d.what;
    EXPECT_TRUE(Holds(Folder(tree, kFolderAll), kGain)) << d.what;
    EXPECT_NE(Folder(tree, kFolderVideoFx), nullptr) << d.what;
    EXPECT_EQ(QzGetMetric(PlugInTree_SettingsKey(), kPlugInMetricVersion, 0), kPlugInTreeVersion) << d.what;
    PlugInTreeNode_Free(tree);
  }
}

TEST_F(PlugInTreeTest, RenamingKeepsTheMakerWordInTheKernelOnly) {
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  PlugInTreeNode* mine = AddUserFolder(Folder(tree, kFolderAudio), L"Mine");
  AddCopy(tree, mine, kGain);
  PlugInTreeNode* gain = PlugInTreeNode_FindByClassId(Folder(tree, kFolderAll), kGain);
  EXPECT_EQ(PlugInTree_RenamePlugIn(tree, gain, L"   "), E_INVALIDARG);
  ASSERT_EQ(PlugInTree_RenamePlugIn(tree, gain, L"  Loudness "), S_OK);
  EXPECT_STREQ(QzPlugIn_FindNode(kGain)->name, L"Ulvo Loudness");
  for (PlugInFolder f : {kFolderAll, kFolderMaker, kFolderAutomatable})
    EXPECT_STREQ(PlugInTreeNode_FindByClassId(Folder(tree, f), kGain)->desc.name, L"Loudness") << f;
  EXPECT_STREQ(PlugInTreeNode_FindByClassId(mine, kGain)->desc.name, L"Loudness");
  PlugInTreeNode_Free(tree);
  QzPlugIn_Rename(kGain, L"Ulvo Gain");
}

TEST_F(PlugInTreeTest, The51FolderFollowsWhatAPlugInReports) {
  PlugInTreeNode* tree = PlugInTree_Create(TRUE);
  PlugInTree_Save(tree);
  PlugInTreeNode_Free(tree);
  WAVEFORMATEX six{};
  six.nChannels = 6;
  WAVEFORMATEX two{};
  two.nChannels = 2;
  auto inFolder = [] {
    PlugInTreeNode* t = PlugInTree_Create(FALSE);
    PlugInTreeNode* folder = PlugInTree_FindFolder(t, kFolderSurround);
    int count = 0;
    for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); i < n; ++i)
      count += IsEqualCLSID(PlugInTreeNode_GetChild(folder, i)->desc.classId, kEcho) ? 1 : 0;
    PlugInTreeNode_Free(t);
    return count;
  };
  PlugIn_OnSurroundSupport(kEcho, &six, &two, 1);  // not 6 in and out: nothing
  EXPECT_EQ(inFolder(), 0);
  PlugIn_OnSurroundSupport(kEcho, &six, &six, 1);
  EXPECT_EQ(inFolder(), 1);
  EXPECT_TRUE(QzPlugIn_FindNode(kEcho)->capabilities & QZPLUGIN_CAP_SURROUND);
  PlugIn_OnSurroundSupport(kEcho, &six, &six, 1);
  EXPECT_EQ(inFolder(), 1);
  PlugIn_OnSurroundSupport(kEcho, &six, &six, 0);
  EXPECT_EQ(inFolder(), 0);
  EXPECT_FALSE(QzPlugIn_FindNode(kEcho)->capabilities & QZPLUGIN_CAP_SURROUND);
}

}  // namespace
}  // namespace fx_test
