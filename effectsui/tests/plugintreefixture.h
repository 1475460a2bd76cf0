// The plug-in tree's world for the tests: the audio classes of the chain
// fixture with capability bits of their own, the host's OpenFX test plug-ins
// and one DirectX filter in the video plug-in list, the FX package manager
// over a folder of the test's own, and the tree's settings section.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "effectsui/plugintree/fxpackageinfo.h"
#include "effectsui/plugintree/pluginexplorer.h"
#include "effectsui/plugintree/pluginlists.h"
#include "effectsui/plugintree/pluginpackages.h"
#include "effectsui/plugintree/plugintree.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "effectsui/tests/fxchainfixture.h"
#include "kernel/videofx/tests/packagefolder.h"
#include "model/services/videoeffects.h"
#include "media/readers/videogenerator.h"
#include "plumeengine/fxpackages.h"
#include "plumeengine/mediageneratorhost.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "timeline/view/paint/thumbnailcache.h"

namespace fx_test {

inline const CLSID kVstDelay = {0x7c100010, 0x10, 0x10, {1, 2, 3, 4, 5, 6, 7, 8}};
inline const CLSID kDxBlur = {0x7c200001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 9}};
// One of the ids the video list never offers.
inline const CLSID kWithheld = {0xef2e7a99, 0xd7af, 0x41bc, {0xae, 0x9a, 0xb1, 0xf9, 0x1b, 0xd1, 0xdf, 0x8b}};
inline const wchar_t kInvertIdString[] = L"{Plume:net.tavro.test.invert}";

inline std::wstring TestExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

// The test filter's name as the plug-in host gives it.
inline std::wstring InvertName() {
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get() ? VideoPlugInList_Get()->FindById(kInvertIdString, 2) : nullptr;
  return invert && invert->PlumePlugIn() ? invert->PlumePlugIn()->GetName() : L"?";
}

class PlugInTreeTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    // Gain (maker word, 2 parameters: automatable), Echo (other maker, track-optimized), a VST delay.
    QzPlugIn_UpdateFlags(kGain, QZPLUGIN_CAP_AUTOMATABLE);
    QzPlugIn_UpdateFlags(kEcho, QZPLUGIN_CAP_AUTOMATABLE | QZPLUGIN_CAP_TRACK_OPTIMIZED);
    QzPlugIn_RegisterClass(kVstDelay, L"Delay VST", 0);
    QzPlugIn_UpdateFlags(kVstDelay, QZPLUGIN_CAP_VST);
    const std::wstring plugins = TestExeFolder() + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugins.c_str());
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll((TestExeFolder() + L"effectsui_tests.exe").c_str()), S_OK);
    filters_.Add(kDxBlur, 2, kQzVideoFilterFloatPixels, L"Soft Blur");
    filters_.Add(kWithheld, 2, 0, L"Withheld");
    VideoDxList_Filter(const_cast<tQZLIST*>(filters_.Table()));
    ASSERT_EQ(VideoPlugInList_Startup(filters_.Table(), manager_.get()), S_OK);
    listed_ = true;
    previousGenerators_ = GeneratedMedia_SetGeneratorHost(MediaGeneratorHost_Get());
    previousEffects_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    ASSERT_EQ(FXPackageManager_Startup(FXPackageManager_Global()), S_OK);
  }
  void TearDown() override {
    // The timeline's thumbnail worker may still be reading a generated
    // medium through a plug-in: it ends before the plug-ins are unloaded.
    VideoThumbs_Shutdown();
    FXPackageManager_Shutdown(FXPackageManager_Global());
    ModelServices_SetVideoEffects(previousEffects_);
    FxChainTest::TearDown();
    if (listed_) GeneratedMedia_SetGeneratorHost(previousGenerators_);
    if (listed_) VideoPlugInList_Shutdown();
    manager_.reset();
    QzPlugIn_UnregisterClass(kVstDelay);
  }

  // The names of a folder's children in stored order.
  static std::vector<std::wstring> Children(const PlugInTreeNode* folder) {
    std::vector<std::wstring> names;
    for (int i = 0, n = PlugInTreeNode_GetChildCount(folder); i < n; ++i)
      names.push_back(PlugInTreeNode_GetChild(folder, i)->desc.name);
    return names;
  }
  static bool Holds(PlugInTreeNode* folder, const CLSID& id) { return PlugInTreeNode_FindByClassId(folder, id) != nullptr; }
  static PlugInTreeNode* Folder(PlugInTreeNode* tree, PlugInFolder folder) { return PlugInTree_FindFolder(tree, folder); }
  static PlugInTreeNode* AddUserFolder(PlugInTreeNode* parent, const wchar_t* name) {
    PlugInNodeDesc d{};
    lstrcpynW(d.name, name, kPlugInNameChars);
    d.flags = kPlugInNodeFolder | kPlugInNodeAcceptsItems | (parent->desc.flags & kPlugInNodeVideo);
    return PlugInTreeNode_NewChild(parent, &d);
  }
  // A copy of the entry of the class (from the All folder) in the folder.
  static PlugInTreeNode* AddCopy(PlugInTreeNode* tree, PlugInTreeNode* folder, const CLSID& id) {
    PlugInTreeNode* entry = PlugInTreeNode_FindByClassId(Folder(tree, kFolderAll), id);
    return entry ? PlugInTreeNode_NewChild(folder, &entry->desc) : nullptr;
  }
  // An audio package of the classes, saved through the package manager.
  static void SaveAudioPackage(const wchar_t* name, std::initializer_list<const CLSID*> ids) {
    CQzAudioGraph* graph = nullptr;
    ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    graph->Init();
    for (const CLSID* id : ids) ASSERT_EQ(graph->AddByClassId(*id, L"", -1), S_OK);
    IPersistStream* persist = FxPackage_GraphPersist(graph);
    QZFXPACKAGE package{};
    lstrcpynW(package.name, name, kQzFxPackagePathChars);
    EXPECT_EQ((*FXPackageManager_Global())->SavePackage(persist, &package), S_OK);
    persist->Release();
    graph->Release();
  }

  PackageFolder packages;

 private:
  std::unique_ptr<CPlumePlugInManager> manager_;
  plume_test::FilterTable filters_;
  bool listed_ = false;
  IModelVideoEffects* previousEffects_ = nullptr;
  IMediaVideoGeneratorHost* previousGenerators_ = nullptr;
};

}  // namespace fx_test
