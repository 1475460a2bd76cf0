// A project from an older version whose event fades in through an old
// DirectX Transform filter that an installed OpenFX plug-in replaces: the
// test plug-ins' wipe claims the old filter's class id. The program opens
// the project, the wipe takes the old record over (its state becomes the
// wipe's softness, its keyframes the softness keys) and the project saved
// again holds the wipe with its keys where the old keyframes were, in the
// project's own time (the old record counts in 100-ns units, the plug-in in
// frames of the project's rate). Without the wipe installed the old filter
// is named in the box of effects that could not be made, and the project
// still opens and saves with its event.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/streampeek.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/videoeffects.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "plumeengine/tests/legacyrecord.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"

namespace journey {
namespace {

// The old filter the test plug-ins' wipe replaces.
constexpr GUID kLegacyWipeClsid = {0x5A20FD8E, 0x1B0A, 0x4C8B, {0x9D, 0x1C, 0x3E, 0x2F, 0x4A, 0x5B, 0x6C, 0x7D}};
constexpr wchar_t kLegacyWipeClsidText[] = L"{5A20FD8E-1B0A-4C8B-9D1C-3E2F4A5B6C7D}";
constexpr wchar_t kLegacyWipeId[] = L"{Plume:net.tavro.test.wipe}";
constexpr wchar_t kLegacySoftness[] = L"softness";
constexpr int64_t kLegacySecond = 10000000;
constexpr int64_t kLegacyFadeIn = 3 * kLegacySecond / 2;
constexpr double kLegacyState = 0.3;  // the old filter's own state: the wipe's softness
constexpr uint32_t kLegacyKeyHeaderBytes = 28;
// A key may land this far from its old time (a frame's time rounded to units).
constexpr int64_t kLegacyKeyTolerance = 2;
constexpr DWORD kLegacyProgramTimeoutMs = 120000;

const test_legacy::LegacyKey kLegacyKeys[] = {{kLegacySecond / 2, 0.25, kLegacyKeyHeaderBytes},
                                              {kLegacySecond, 0.5, kLegacyKeyHeaderBytes},
                                              {kLegacySecond * 4 / 3, 0.75, kLegacyKeyHeaderBytes}};

// The record an older version's filter cache wrote for the filter.
std::vector<unsigned char> LegacyWipeRecord() {
  return test_legacy::LegacyRecord(kLegacyWipeClsid, test_legacy::DoubleBytes(kLegacyState),
                                   std::vector<test_legacy::LegacyKey>(std::begin(kLegacyKeys), std::end(kLegacyKeys)),
                                   L"Old Soft Wipe");
}

// Stands for the older version's filter in the project this journey writes:
// it stores only the old record.
class LegacyRecordInstance : public CVideoPluginInstance {
 public:
  HRESULT Persist(IStream* stream, DWORD) override {
    const std::vector<unsigned char> record = LegacyWipeRecord();
    return Stream_WriteAll(stream, record.data(), static_cast<ULONG>(record.size()));
  }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new LegacyRecordInstance();
  }
};

// The clip's project, its event fading in through the old filter.
HRESULT PutTheOldFilterOnTheFadeIn(QZPROJECT* project) {
  QZEVENT* event = FirstVideoEvent(project);
  if (!event) return E_FAIL;
  if (!event->video.fadeInChain) event->video.fadeInChain = new CVideoEffectChain();
  event->fade.fadeIn = kLegacyFadeIn;
  return event->video.fadeInChain->InsertInstance(new LegacyRecordInstance());
}

// What the saved project holds in its event's fade-in, read with the test
// plug-ins installed here.
struct SavedFadeIn {
  std::wstring failure;  // empty when read
  int effects = 0;
  std::wstring id;
  double softness = -1.0;
  std::vector<int64_t> keyTimes;
};

SavedFadeIn ReadSavedFadeIn(const std::wstring& path) {
  SavedFadeIn saved;
  HRESULT hr = E_FAIL;
  CPlumePlugInManager manager(&hr);
  if (FAILED(hr) || FAILED(manager.ScanAll(ProgramPath().c_str())) ||
      FAILED(VideoPlugInList_Startup(nullptr, &manager))) {
    saved.failure = L"the test plug-ins were not scanned here";
    return saved;
  }
  IModelVideoEffects* previous = ModelServices_SetVideoEffects(VideoEffects_ModelService());
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) {
    saved.failure = L"the saved project did not open";
  } else if (QZEVENT* event = FirstVideoEvent(project); !event) {
    saved.failure = L"the saved project has no video event";
  } else if (CVideoEffectChain* chain = event->video.fadeInChain) {
    saved.effects = chain->Count();
    if (CVideoPluginInstance* wipe = saved.effects > 0 ? chain->GetAt(0) : nullptr) {
      wchar_t id[128] = {};
      if (wipe->GetPlumePlugIn()) {
        _snwprintf(id, 127, L"{Plume:%ls}", wipe->GetPlumePlugIn()->GetIdentifier());
        if (CPlumePlugInParameter* softness = wipe->GetPlumePlugIn()->FindParameter(kLegacySoftness))
          softness->GetDouble(&saved.softness);
      }
      saved.id = id;
      for (int n = 0; n < wipe->GetAnimatedParamCount(); ++n) {
        int keys = 0, type = 0;
        wchar_t name[64] = {}, label[64] = {};
        if (FAILED(wipe->GetParamInfo(n, &keys, &type, name, 64, label, 64)) || wcscmp(name, kLegacySoftness) != 0)
          continue;
        for (int k = 0; k < keys; ++k) {
          int64_t time = 0;
          int interpolation = 0;
          if (SUCCEEDED(wipe->GetParamKeyInfo(n, k, &time, &interpolation))) saved.keyTimes.push_back(time);
        }
      }
    }
  }
  if (project) Project_Destroy(project, TRUE, FALSE);
  ModelServices_SetVideoEffects(previous);
  VideoPlugInList_Shutdown();
  return saved;
}

// The journey's project of the clip with the old filter on its fade-in.
std::wstring MakeTheOldProject(const std::wstring& work) {
  const std::wstring clip = work + L"clip.dv", made = work + L"old.tav";
  if (!CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE)) return L"";
  RunningProgram program;
  if (!program.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(made) + L" -EXIT") || program.WaitForExit() != 0) {
    ADD_FAILURE() << program.Failure();
    return L"";
  }
  const HRESULT edited = EditSavedProject(made, PutTheOldFilterOnTheFadeIn);
  EXPECT_EQ(edited, S_OK);
  return SUCCEEDED(edited) ? made : L"";
}

// The program opens `project`, answering its boxes (their texts kept), and saves it as `saved`.
void OpenAndSaveAgain(const std::wstring& project, const std::wstring& saved, std::vector<std::wstring>* boxes) {
  RunningProgram program;
  program.AnswerBoxes([boxes](const std::wstring& text) {
    boxes->push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(program.Start(Quoted(project) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << program.Failure();
  // The boxes are answered while this waits.
  ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                                kLegacyProgramTimeoutMs))
      << program.Failure();
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(saved)) << program.Failure();
}

// The old project made in a work folder of its own; the settings the
// programs store go back afterwards.
class LegacyEffectJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
    work = WorkFolder(L"LegacyEffect");
    old = MakeTheOldProject(work);
    ASSERT_FALSE(old.empty());
  }
  const StoreSnapshot settings;
  std::wstring work, old;
};

TEST_F(LegacyEffectJourney, AnOldFilterOnAFadeInIsTakenOverByThePlugInThatReplacesItWithItsKeysInPlace) {
  const TestOfxPlugIns plugins;
  ASSERT_TRUE(plugins.Holds(L"wipe.ofx"));
  const std::wstring saved = work + L"taken.tav";
  std::vector<std::wstring> boxes;
  ASSERT_NO_FATAL_FAILURE(OpenAndSaveAgain(old, saved, &boxes));
  EXPECT_TRUE(boxes.empty()) << "a box as the project opened: " << Narrow(boxes.front());

  const SavedFadeIn fadeIn = ReadSavedFadeIn(saved);
  ASSERT_TRUE(fadeIn.failure.empty()) << Narrow(fadeIn.failure);
  ASSERT_EQ(fadeIn.effects, 1) << "the fade-in's effects";
  EXPECT_EQ(fadeIn.id, kLegacyWipeId);
  EXPECT_DOUBLE_EQ(fadeIn.softness, kLegacyState) << "the old state";
  ASSERT_EQ(fadeIn.keyTimes.size(), std::size(kLegacyKeys));
  for (size_t k = 0; k < fadeIn.keyTimes.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(fadeIn.keyTimes[k]), static_cast<double>(kLegacyKeys[k].time),
                static_cast<double>(kLegacyKeyTolerance))
        << "key " << k << " (old keyframe at " << kLegacyKeys[k].time << " units)";
  }
}

TEST_F(LegacyEffectJourney, WithoutThePlugInTheOldFilterIsNamedAndTheProjectStillOpens) {
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  const std::wstring saved = work + L"kept.tav";
  std::vector<std::wstring> boxes;
  ASSERT_NO_FATAL_FAILURE(OpenAndSaveAgain(old, saved, &boxes));
  bool named = false;
  for (const std::wstring& text : boxes) {
    std::printf("box: %s\n", Narrow(text).c_str());
    named = named || text.find(kLegacyWipeClsidText) != std::wstring::npos;
  }
  EXPECT_TRUE(named) << "no box named the old filter's class id";
  const SavedFadeIn fadeIn = ReadSavedFadeIn(saved);
  ASSERT_TRUE(fadeIn.failure.empty()) << Narrow(fadeIn.failure);
  EXPECT_EQ(fadeIn.effects, 0) << "the effect that could not be made stays out";
}

}  // namespace
}  // namespace journey
