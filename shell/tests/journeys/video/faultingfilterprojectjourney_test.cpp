// Projects whose event carries a transform filter that faults: the tests'
// dimmer on the clip's event. Its keyframe holding the strength that makes
// it write through a null pointer when that state is loaded into it (as the
// project opens), or the effect stored as thread-safe so that a render makes
// a copy of its own, which faults as it starts from its defaults. Rendered
// from the command line, the project opens and renders: the render log names
// the filter and its call once, the program ends well, and the rendered
// pictures are the clip's (against ffmpeg's decode), the effect left out
// rather than drawn; the effect that could not be made again as the project
// opened is named in the box the user answers.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/videofx/qzvideofiltercache.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "model/services/videoeffects.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginhost.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videopluginlist.h"
#include "shell/tests/journeys/harness/journeydimmer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr DWORD kFaultingFilterRenderTimeoutMs = 180000;
// The project a command line makes from media is the default 525/60 one: the
// PAL clip is scaled into it, as ffmpeg's chain here does.
constexpr char kFaultingFilterPalIntoNtsc[] = "scale=720:480,fps=30000/1001";
constexpr double kFaultingFilterMinPsnr = 25.0;
constexpr int kFaultingFilterComparedFrames = 5;
constexpr unsigned kFaultingFilterSeed = 61;


// How the dimmer on the event misbehaves.
struct FaultingFilterCase {
  int32_t keyStrength;    // its keyframe's state
  uint32_t extraFlags;    // added to the instance's flag word
  int32_t soundStarts;    // the render program's first starts that stay sound (-1: all do)
  const char* call;       // what the render log names
  bool toldOnOpen;        // whether opening names the effect in a box
};

// The project the program makes of the clip, with the dimmer on the clip's
// event as the case says, saved as `project`.
void SaveAProjectWithTheFaultingDimmer(const FaultingFilterCase& c, const std::wstring& clip,
                                       const std::wstring& made, const std::wstring& project) {
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(made) + L" -EXIT"))
        << program.Failure();
    ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  }
  // The program's video plug-ins here, the registered transform filters among them.
  struct TransformFilters {
    TransformFilters() {
      started = VideoPlugInHost_Startup(nullptr) == S_OK;
      if (started) previous = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    }
    ~TransformFilters() {
      if (!started) return;
      ModelServices_SetVideoEffects(previous);
      VideoPlugInHost_Shutdown();
    }
    bool started = false;
    IModelVideoEffects* previous = nullptr;
  } filters;
  ASSERT_TRUE(filters.started);
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &opened, FALSE)));
  QZEVENT* event = FirstVideoEvent(opened);
  ASSERT_NE(event, nullptr) << "the clip is not on a video track";
  const VideoPlugInDescriptor* dimmer = VideoPlugInList_Get()->FindByClsid(CLSID_TestTransform);
  ASSERT_NE(dimmer, nullptr) << "the dimmer is not among the transform filters";
  CVideoPluginInstance* effect = nullptr;
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event->video.fxChain, dimmer, &effect, event, kVideoFxOwnerEvent,
                                              event->length, -1, -1),
            S_OK);
  ITestTransformSetting* setting = nullptr;
  ASSERT_EQ(effect->GetFilterCache()->filter->QueryInterface(IID_ITestTransformSetting,
                                                             reinterpret_cast<void**>(&setting)),
            S_OK);
  setting->SetStrength(c.keyStrength);
  setting->Release();
  ASSERT_EQ(effect->InsertKeyframe(0), S_OK);
  effect->GetFilterCache()->flags |= c.extraFlags;
  ASSERT_EQ(Project_SaveToPath(opened, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(opened, TRUE, FALSE);
}

class FaultingFilterProjectJourney : public ::testing::TestWithParam<FaultingFilterCase> {};

TEST_P(FaultingFilterProjectJourney, RendersTheClipWithTheEffectLeftOutAndNamesTheFilter) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const FaultingFilterCase& c = GetParam();
  const StoreSnapshot settings;  // what the programs store as they end goes back
  // The dimmer's objects are made here through COM as the project is edited.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    const JourneyDimmer dimmer(nullptr);
    ASSERT_NE(dimmer.Server(), nullptr) << "no " << Narrow(kTestTransformDll) << " beside the plug-in host's tests";
    ASSERT_TRUE(dimmer.Registered());
    wchar_t logPath[MAX_PATH] = {};
    {
      HRESULT hr = E_FAIL;
      CPlumePlugInManager paths(&hr);
      ASSERT_EQ(paths.GetRenderLogPath(logPath, MAX_PATH), S_OK);
    }
    const std::wstring work = WorkFolder(L"FaultingFilterProject");
    const std::wstring clip = work + L"clip.dv", made = work + L"made.tav", faulting = work + L"faulting.tav";
    ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_pal.dv").c_str(), clip.c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(SaveAProjectWithTheFaultingDimmer(c, clip, made, faulting));
    DeleteFileW(logPath);

    const std::wstring out = work + L"out.avi";
    std::vector<std::wstring> boxes;
    {
      // The render program's later starts misbehave (its environment is this one's).
      struct StartsEnvironment {
        explicit StartsEnvironment(int32_t sound) {
          if (sound < 0) return;
          SetEnvironmentVariableW(kTestTransformStrengthVariable,
                                  std::to_wstring(kTestTransformFaultsWhenStarted).c_str());
          SetEnvironmentVariableW(kTestTransformSoundStartsVariable, std::to_wstring(sound).c_str());
        }
        ~StartsEnvironment() {
          SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
          SetEnvironmentVariableW(kTestTransformSoundStartsVariable, nullptr);
        }
      } starts(c.soundStarts);
      RunningProgram render;
      render.AnswerBoxes([&](const std::wstring& text) {
        boxes.push_back(text);
        return IDOK;
      });
      ASSERT_TRUE(render.Start(Quoted(faulting) + L" -RENDERAS " + Quoted(out) + L" -EXIT"))
          << render.Failure();
      ASSERT_TRUE(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; },
                                   kFaultingFilterRenderTimeoutMs))
          << render.Failure();
      EXPECT_EQ(render.WaitForExit(), 0u) << render.Failure();
    }
    bool told = false;
    for (const std::wstring& text : boxes) {
      std::printf("box: %s\n", Narrow(text).c_str());
      told = told || text.find(kJourneyDimmerId) != std::wstring::npos;
    }
    EXPECT_EQ(told, c.toldOnOpen) << "a box named the effect that could not be made again";
    const std::string log = JourneyDimmerLogText(logPath);
    EXPECT_EQ(JourneyDimmerLogCount(log, std::string("\"Test Dimmer\" failed in ") + c.call), 1u)
        << "the render log: " << log;
    EXPECT_NE(log.find("an access violation"), std::string::npos) << log;

    ASSERT_TRUE(FileExists(out));
    const ProbedVideo probed = ProbeVideo(out, work);
    ASSERT_GT(probed.frames, kFaultingFilterComparedFrames) << probed.Describe();
    std::string why;
    const std::vector<FramePsnr> measured =
        ComparedFrames(out, clip, kFaultingFilterPalIntoNtsc,
                       SeededFrames(kFaultingFilterSeed, probed.frames, kFaultingFilterComparedFrames), work, &why);
    ASSERT_EQ(measured.size(), static_cast<size_t>(kFaultingFilterComparedFrames)) << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, kFaultingFilterMinPsnr) << "frame " << m.frame;
      std::printf("faulting filter (%s) render frame %d: %.2f dB\n", c.call, m.frame, m.psnr);
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

// Its keyframe's state faults as the project opens; the render's private
// copy faults as it starts (the program starts the stored filter twice
// before it renders, and those starts stay sound).
INSTANTIATE_TEST_SUITE_P(Faults, FaultingFilterProjectJourney,
                         ::testing::Values(FaultingFilterCase{kTestTransformFaultsWhenLoaded, 0, -1, "Load", true},
                                           FaultingFilterCase{kTestTransformDefaultStrength, kVideoFxFlagThreadSafe, 2,
                                                              "InitNew", false}),
                         [](const ::testing::TestParamInfo<FaultingFilterCase>& info) {
                           return std::string(info.param.call);
                         });

}  // namespace
}  // namespace journey
