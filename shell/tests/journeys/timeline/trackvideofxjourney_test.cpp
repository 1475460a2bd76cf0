// A new video track's default effects as the user meets them: with the test
// plug-ins' invert stored as the first default video track effect, the
// picture opened from the command line lands on a new video track that
// already carries the invert, so the Video Preview shows the ramp inverted
// (against the plain ramp the program shows without the default); the
// project saved with Ctrl+S keeps the effect in the track's chain, attached
// to the track.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/projectlifecycle.h"
#include "plumeengine/videopluginlist.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackVideoFxFirstDefault[] = L"10571";  // the first default video track effect
constexpr wchar_t kTrackVideoFxOtherDefaults[][6] = {L"10572", L"10573", L"10574"};
constexpr wchar_t kTrackVideoFxInvertId[] = L"{Plume:net.tavro.test.invert}";
constexpr wchar_t kTrackVideoFxNone[] = L"00000000-0000-0000-0000-000000000000";
constexpr double kTrackVideoFxInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr double kTrackVideoFxNegativeAboveDb = 35.0;  // the inverted ramp against the plain one's negative
constexpr double kTrackVideoFxFullScale = 255.0;

std::wstring TrackVideoFxQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The test plug-ins where the program looks for OpenFX plug-ins, and no
// default video effects stored before or after the journey.
struct TrackVideoFxSetting {
  TrackVideoFxSetting() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
    Forget();
  }
  ~TrackVideoFxSetting() {
    Forget();
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  }
  static void Forget() {
    DeleteStored(kTrackVideoFxFirstDefault);
    for (const wchar_t* name : kTrackVideoFxOtherDefaults) DeleteStored(name);
  }
  std::wstring folder;
};

// The engine's frame the preview shows at the cursor, as cells; empty until
// it shows one.
PictureCells TrackVideoFxFrame(RunningProgram& program) {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  if (!SplitPreviewPicture(program.AskPreviewPicture(), &head, &shown, &engine)) return {};
  if (head.engineResult != S_OK || head.shownPosition != head.cursor || shown != engine) return {};
  return CellsOfPicture(engine, head.width, head.height);
}

// The ramp opened by the program; the engine's frame at its start, and, with
// `saved`, the project saved there with Ctrl+S.
void OpenRamp(const std::wstring& saved, PictureCells* frame) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(TrackVideoFxQuoted(MediaFolder() + L"ramp.png"))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] { return !(*frame = TrackVideoFxFrame(program)).empty(); }), program);
  if (!saved.empty()) EXPECT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrackVideoFxJourney, ANewVideoTrackStartsWithTheDefaultVideoEffects) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackVideoFxSetting setting;
  ASSERT_TRUE(FileExists(setting.folder + L"\\invert.ofx"));
  const std::wstring saved = WorkFolder(L"TrackVideoFx") + L"ramp.tav";

  PictureCells plain;
  ASSERT_NO_FATAL_FAILURE(OpenRamp(L"", &plain));

  StoreText(kTrackVideoFxFirstDefault, kTrackVideoFxInvertId);
  for (const wchar_t* name : kTrackVideoFxOtherDefaults) StoreText(name, kTrackVideoFxNone);
  PictureCells inverted;
  ASSERT_NO_FATAL_FAILURE(OpenRamp(saved, &inverted));
  PictureCells negative = plain;
  for (double& cell : negative) cell = kTrackVideoFxFullScale - cell;
  EXPECT_LT(CellsPsnr(inverted, plain), kTrackVideoFxInvertedBelowDb) << "the new track's picture is not inverted";
  EXPECT_GT(CellsPsnr(inverted, negative), kTrackVideoFxNegativeAboveDb) << "the invert is not all the track does";

  const JourneyPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok);
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  std::vector<std::wstring> chains;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type != QZTRACK_VIDEO) continue;
    std::wstring chain;
    for (int k = 0; track->video.fxChain && k < track->video.fxChain->Count(); ++k) {
      const CVideoPluginInstance* instance = track->video.fxChain->GetAt(k);
      wchar_t id[64] = {};
      if (instance->descriptor) instance->descriptor->GetIdString(id, 64);
      chain += (chain.empty() ? L"" : L" ") + std::wstring(id);
    }
    chains.push_back(chain);
  }
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(chains, std::vector<std::wstring>{kTrackVideoFxInvertId}) << "the saved track keeps its default effect";
}

}  // namespace
}  // namespace journey
