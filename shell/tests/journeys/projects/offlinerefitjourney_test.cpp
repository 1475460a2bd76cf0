// A 1280 x 720 picture that is away when its project opens: its event's
// pan/crop is laid out on the stand-in frame (320 by 240) and cropped there to
// the left half, and the program opens the project with the picture still
// away (left offline in the missing media dialog). The file comes back and a
// script handed to the running program opens the offline media again. On the
// next idle the event carries its pan/crop over to the picture's frame: the
// project saved then holds the left half of the real frame (read back with
// the picture away, so that the file's own values come back), and the render
// has that half between bars as ffmpeg's crop, scale and pad make it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/motiondata.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/offlinestart.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr const char* kReopenOfflineScript =
    "var P = Tavro.Project, M = Tavro.Media, m = M.FindByPath(Tavro.Arguments);\r\n"
    "try {\r\n"
    "  if (m <= 0 || !M.IsOffline(m)) throw new Error('not offline: ' + m);\r\n"
    "  M.ReopenOffline();\r\n"
    "  if (M.IsOffline(m)) throw new Error('still offline');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n";

constexpr wchar_t kRefitRenderTemplate[] = L"NTSC Uncompressed";
constexpr wchar_t kRefitFirstSecond[] = L"-TIMESELECT:0;1";
constexpr int kClipWidth = 1280, kClipHeight = 720;  // the still
constexpr int kStandInWidth = 320, kStandInHeight = 240;  // the frame of offline media
// The 16:9 picture spans the width (720 x 368.2 of the 10:11 pixels) between bars.
constexpr char kRefitPictureChain[] = "crop=640:720:0:0,scale=470:480,pad=720:480:125:0";
constexpr double kRefitMinPsnr = 36.0;
constexpr int kRefitComparedFrames = 3;
constexpr unsigned kRefitFrameSeeds[] = {5, 23};

// The first video event's pan/crop of a project.
struct PanCropSeen {
  bool found = false;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int keyframes = 0;
  PanCropPositionKeyframe first{};
};

PanCropData* FirstVideoPanCrop(QZPROJECT* project) {
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (track->type == QZTRACK_VIDEO && track->events && track->events->count > 0)
      return &(*QzList_Item<QZEVENT*>(track->events, 0))->video.panCrop;
  }
  return nullptr;
}

// The project opened here as in the program (the pan/crop service and a file
// manager of this process's own, so that a pan/crop left out of the file
// starts again from the media's frame), handed to `use`, then closed; what
// this sets up goes again.
void WithProject(const std::wstring& path, const std::function<void(QZPROJECT*)>& use) {
  IQzFileIOMgrForApp* previous = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&previous))) previous = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_Create(0, &manager))) {
    ADD_FAILURE() << "no file manager";
    if (previous) previous->Release();
    return;
  }
  QzFileIOMgr_SetInstance(manager);
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project) {
    use(project);
    Project_Destroy(project, TRUE, FALSE);
  } else {
    ADD_FAILURE() << "the project did not open: " << Narrow(path);
  }
  ModelServices_SetMotionData(nullptr);
  MediaList_GetGlobal()->Clear();
  QzFileIOMgr_SetInstance(previous);
  if (previous) previous->Release();
  manager->Shutdown();
  manager->Release();
}

PanCropSeen ReadPanCrop(const std::wstring& path) {
  PanCropSeen seen;
  WithProject(path, [&](QZPROJECT* project) {
    const PanCropData* data = FirstVideoPanCrop(project);
    if (!data) return;
    seen.found = true;
    seen.sourceWidth = data->sourceWidth;
    seen.sourceHeight = data->sourceHeight;
    seen.keyframes = PanCropData_GetKeyframeCount(data, kRowPosition);
    if (seen.keyframes > 0) seen.first = *QzList_Item<PanCropPositionKeyframe>(PanCropData_GetRow(data, kRowPosition), 0);
  });
  return seen;
}

// With the picture away: the pan/crop, laid out on the stand-in frame, is
// cropped to the left half of that frame, as the user crops it in the event
// pan/crop window while the media are offline; saved as `to`.
void CropTheLeftHalfWhileOffline(const std::wstring& from, const std::wstring& to) {
  WithProject(from, [&](QZPROJECT* project) {
    PanCropData* data = FirstVideoPanCrop(project);
    ASSERT_NE(data, nullptr) << "no video event";
    ASSERT_EQ(data->sourceWidth, kStandInWidth);
    ASSERT_EQ(data->sourceHeight, kStandInHeight);
    PanCropPositionKeyframe half;
    PanCropKeyframe_Init(&half, kStandInWidth / 2, kStandInHeight, 0);
    half.centreX = kStandInWidth / 4.0;
    half.centreY = kStandInHeight / 2.0;
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, 0, &half, nullptr), S_OK);
    EXPECT_EQ(Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  });
}

TEST(OfflineRefitJourney, AClipBackFromOfflineFitsItsPanCropToTheFileOnTheNextIdle) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"OfflineRefit");
  const std::wstring clip = work + L"picture.png", away = work + L"picture away.png", made = work + L"made.tav", cropped = work + L"cropped.tav",
                     saved = work + L"refitted.tav", out = work + L"refitted.avi", script = work + L"reopen.js";
  for (const std::wstring& path : {clip, away, cropped, saved, out}) DeleteFileW(path.c_str());
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_still.png").c_str(), clip.c_str(), FALSE)) << GetLastError();
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kReopenOfflineScript));
  ASSERT_TRUE(MoveFileW(clip.c_str(), away.c_str())) << GetLastError();
  ASSERT_NO_FATAL_FAILURE(CropTheLeftHalfWhileOffline(made, cropped));

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartLeavingMediaOffline(program, Quoted(cropped)));
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; }))
      << "a box: " << Narrow(program.BoxText(program.OpenBox()));

  ASSERT_TRUE(MoveFileW(away.c_str(), clip.c_str())) << GetLastError();
  ASSERT_TRUE(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(clip) + L" -SCRIPT:" + Quoted(script)))
      << program.Failure();
  program.AllowBoxes(false);
  ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) << program.Failure();
  EXPECT_EQ(program.HandOver(std::wstring(kRefitFirstSecond) + L" -RENDERAS " + Quoted(out + L"|" + kRefitRenderTemplate) + L" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();

  // The saved project: the script ran, and the pan/crop is the left half of the picture's own frame.
  ModelServices_SetMotionData(PanCrop_MotionDataService());  // the file holds a pan/crop
  const ProjectSeen contents = ReadProject(saved);
  ModelServices_SetMotionData(nullptr);
  ASSERT_TRUE(SUCCEEDED(contents.opened));
  EXPECT_EQ(contents.title.find(L"failed"), std::wstring::npos) << Narrow(contents.title);
  // Read with the picture away, so that what comes back is what the file holds.
  ASSERT_TRUE(MoveFileW(clip.c_str(), away.c_str())) << GetLastError();
  const PanCropSeen panCrop = ReadPanCrop(saved);
  ASSERT_TRUE(MoveFileW(away.c_str(), clip.c_str())) << GetLastError();
  ASSERT_TRUE(panCrop.found) << "no video event in the saved project";
  EXPECT_EQ(panCrop.sourceWidth, kClipWidth);
  EXPECT_EQ(panCrop.sourceHeight, kClipHeight);
  ASSERT_EQ(panCrop.keyframes, 1);
  EXPECT_DOUBLE_EQ(panCrop.first.width, kClipWidth / 2.0);
  EXPECT_DOUBLE_EQ(panCrop.first.height, kClipHeight);
  EXPECT_DOUBLE_EQ(panCrop.first.centreX, kClipWidth / 4.0);
  EXPECT_DOUBLE_EQ(panCrop.first.centreY, kClipHeight / 2.0);

  // The render against ffmpeg's picture, scaled and padded, at seeded frames.
  ASSERT_TRUE(FileExists(out)) << Narrow(out);
  const int frames = ProbeVideo(out, work).frames;
  ASSERT_GT(frames, kRefitComparedFrames);
  const std::string chain = "loop=loop=" + std::to_string(frames - 1) + ":size=1," + kRefitPictureChain;
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed =
      ComparedSeededFrames(out, clip, chain, {std::begin(kRefitFrameSeeds), std::end(kRefitFrameSeeds)}, frames,
                           kRefitComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kRefitFrameSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s)
    for (const FramePsnr& m : bySeed[s])
      EXPECT_GE(m.psnr, kRefitMinPsnr) << "seed " << kRefitFrameSeeds[s] << " frame " << m.frame;
}

}  // namespace
}  // namespace journey
