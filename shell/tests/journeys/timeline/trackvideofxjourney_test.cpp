// A new video track's default effects as the user meets them: with the test
// plug-ins' invert stored as the first default video track effect, the
// picture opened from the command line lands on a new video track that
// already carries the invert, and the project saved keeps it in the track's
// chain. Opened again without the default, the Video Preview shows the ramp
// inverted, against the plain ramp the program shows without the default.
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
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "persistence/projectsave.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackVideoFxFirstDefault[] = L"10571";  // the first default video track effect
constexpr wchar_t kTrackVideoFxOtherDefaults[][6] = {L"10572", L"10573", L"10574"};
constexpr wchar_t kTrackVideoFxInvertId[] = L"{Plume:net.tavro.test.invert}";
constexpr wchar_t kTrackVideoFxNone[] = L"00000000-0000-0000-0000-000000000000";
constexpr double kTrackVideoFxInvertedBelowDb = 15.0;  // the inverted ramp against the plain one
constexpr double kTrackVideoFxNegativeAboveDb = 30.0;  // the inverted ramp against the plain one's negative
constexpr double kTrackVideoFxFullScale = 255.0;
constexpr int kTrackVideoFxIdChars = 64;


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

// The engine's frame at the start of the project or media opened.
void OpenAndLook(const std::wstring& opened, PictureCells* frame) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(opened))) << program.Failure();
  program.PressKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] {
    return !(*frame = CursorFrameCells(program.AskPreviewPicture())).empty();
  }), program);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The ids of the effects of each video track's chain.
std::vector<std::wstring> VideoTrackChains(const std::wstring& path) {
  const JourneyPlugIns plugIns;
  EXPECT_TRUE(plugIns.ok);
  QZPROJECT* project = nullptr;
  std::vector<std::wstring> chains;
  if (!plugIns.ok || FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return chains;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type != QZTRACK_VIDEO) continue;
    std::wstring chain;
    for (int k = 0; track->video.fxChain && k < track->video.fxChain->Count(); ++k) {
      const CVideoPluginInstance* instance = track->video.fxChain->GetAt(k);
      wchar_t id[kTrackVideoFxIdChars] = {};
      if (instance->descriptor) instance->descriptor->GetIdString(id, kTrackVideoFxIdChars);
      chain += (chain.empty() ? L"" : L" ") + std::wstring(id);
    }
    chains.push_back(chain);
  }
  Project_Destroy(project, TRUE, FALSE);
  return chains;
}

// The cells of the picture's inner rows: the outer ones take in the bars
// beside a picture of another shape, which no effect of the track draws.
PictureCells InnerRows(const PictureCells& cells) {
  constexpr size_t kRow = kPictureCellGrid * 3;
  if (cells.size() < 3 * kRow) return {};
  return PictureCells(cells.begin() + kRow, cells.end() - kRow);
}

std::string TrackVideoFxCells(const PictureCells& cells) {
  std::string text;
  for (double c : cells) text += std::to_string(static_cast<int>(c)) + " ";
  return text;
}

TEST(TrackVideoFxJourney, ANewVideoTrackStartsWithTheDefaultVideoEffects) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackVideoFxSetting setting;
  ASSERT_TRUE(FileExists(setting.folder + L"\\invert.ofx"));
  const std::wstring saved = WorkFolder(L"TrackVideoFx") + L"ramp.tav";
  const std::wstring ramp = MediaFolder() + L"ramp.png";

  // Without a default: the plain ramp.
  PictureCells plain;
  ASSERT_NO_FATAL_FAILURE(OpenAndLook(ramp, &plain));

  // With the invert as the first default: the ramp's new track carries it,
  // and the project saved keeps it.
  StoreText(kTrackVideoFxFirstDefault, kTrackVideoFxInvertId);
  for (const wchar_t* name : kTrackVideoFxOtherDefaults) StoreText(name, kTrackVideoFxNone);
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(ramp) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  EXPECT_EQ(VideoTrackChains(saved), std::vector<std::wstring>{kTrackVideoFxInvertId})
      << "the new track's chain holds the default effect";

  // The saved project opened without the default: the track's own invert.
  TrackVideoFxSetting::Forget();
  PictureCells inverted;
  ASSERT_NO_FATAL_FAILURE(OpenAndLook(saved, &inverted));
  PictureCells negative = plain;
  for (double& cell : negative) cell = kTrackVideoFxFullScale - cell;
  EXPECT_LT(CellsPsnr(inverted, plain), kTrackVideoFxInvertedBelowDb) << "the new track's picture is not inverted";
  EXPECT_GT(CellsPsnr(InnerRows(inverted), InnerRows(negative)), kTrackVideoFxNegativeAboveDb)
      << "the invert is not all the track does:\n" << TrackVideoFxCells(plain) << "\n" << TrackVideoFxCells(inverted);
}

}  // namespace
}  // namespace journey
