// A shrunk layer in a 3-D compositing parent, end to end: a detailed still
// (the journey media's Mandelbrot picture) goes onto the timeline from the
// command line; the saved project then gets, as the track header's menus and
// the Track Motion window store them, a parent track composited in 3-D
// source alpha and the still's track made its child, in 3-D with its own
// motion box at a quarter of the frame (and, in the second case, turned).
// tavro.exe renders it with Render As from the command line at the project's
// "Good" rendering quality, where the layer is averaged over each pixel's
// footprint, and at "Preview", where it is sampled at one point per pixel;
// both are compared with ffmpeg's area scale of the still placed (and turned)
// at the same spot, by PSNR: the area-sampled render is close to it and
// clearly better than the point-sampled one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "kernel/maths/qzeditbox.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "model/video/videocontext.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "model/edit/eventplacement.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr wchar_t kStill[] = L"render_still.png";  // 1280 x 720
constexpr wchar_t kTemplate[] = L"HD 1080-25p Uncompressed";
constexpr int kSceneWidth = 1920, kSceneHeight = 1080;
constexpr int kFrames = 25;  // the one second rendered
// The quarter-size layer, in the middle of the frame.
constexpr int kLayerW = kSceneWidth / 4, kLayerH = kSceneHeight / 4;
// dB the area-sampled render must gain over the point-sampled one (measured
// 14 upright and 5 turned).
constexpr double kAreaGain = 3.0;
constexpr double kPi = 3.14159265358979323846;
// The project's "Preview" rendering quality: below "Good", one sample a pixel.
constexpr int32_t kRenderQualityPreviewLevel = 2;
// The track list; its headers' name side, and where the search for the first track's header begins.
constexpr wchar_t kSceneTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kSceneHeaderX = 40, kSceneFirstRowY = 8;
// dB each render of the deleting journey must reach.
constexpr double kBothParentsLeast = 31.0, kOneParentLeast = 48.0;


// tavro.exe opens `media` (quoted paths, each followed by a space) and saves them as `made`.
void MakeSceneProjectOf(const std::wstring& media, const std::wstring& made) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(media + L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

void MakeSceneProject(const std::wstring& still, const std::wstring& made) {
  MakeSceneProjectOf(Quoted(still) + L" ", made);
}

// `parent` made a 3-D parent of `child` (made its child before), in 3-D
// source alpha (the first of the mode menu's built-in modes), and the
// child's own motion showing it at a quarter of the frame in the middle,
// turned by `turn` (radians about the view axis).
void SceneMakeThreeDPair(QZPROJECT* project, QZTRACK* parent, QZTRACK* child, double turn) {
  ASSERT_TRUE(parent->video.switches & QZVIDEOTRACK_F_PARENT);
  ASSERT_EQ(Track_SetCompositingModeByIndex(parent, QZCOMPOSITE_PARENT, 0, FALSE), S_OK);
  ASSERT_EQ(parent->video.blocks[QZCOMPOSITE_PARENT].mode, QZCOMPMODE_3D_SOURCE_ALPHA);
  ASSERT_EQ(Track_SetCompositingModeByIndex(child, QZCOMPOSITE_OWN, 0, FALSE), S_OK);
  ASSERT_EQ(child->video.blocks[QZCOMPOSITE_OWN].mode, QZCOMPMODE_3D_SOURCE_ALPHA);
  Project_UpdateCompositingHierarchy(project);
  void*& motion = child->video.blocks[QZCOMPOSITE_OWN].motion;
  if (!motion) {
    auto* set = new TrackMotionData{};
    ASSERT_EQ(TrackMotion_Init(set, child, TrackMotion_ProjectAspect(project), FALSE, TRUE), S_OK);
    motion = set;
  }
  auto* set = static_cast<TrackMotionData*>(motion);
  tBOUNDINGEDITBOX box;
  TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
  box.size.x *= 0.25, box.size.y *= 0.25;
  box.rotation.z = turn;
  ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE), 0);
}

// The 3-D camera from which the frame fills the view, the rendering quality, and `project` saved as `to`.
void SceneSaveWithCamera(QZPROJECT* project, int32_t quality, const std::wstring& to) {
  QZCAMERASETTINGS camera;
  camera.Init(2 * std::atan(1.0 / 3.0), 1);
  Project_SetCameraSettings(project, &camera);
  ASSERT_EQ(Project_SetRenderQuality(project, 0, quality), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
}

QZTRACK* SceneFirstVideoTrack(QZPROJECT* project) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t->type == QZTRACK_VIDEO) return t;
  }
  return nullptr;
}

// A new video track at the top of the project.
QZTRACK* SceneAddTopTrack(QZPROJECT* project) {
  QZTRACK* track = nullptr;
  EXPECT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, 0, nullptr, FALSE), S_OK);
  EXPECT_TRUE(track && *QzList_Item<QZTRACK*>(project->tracks, 0) == track) << "the new track is the first";
  return track;
}

// The made project with a 3-D parent over the still's track, whose own
// motion shows the still at a quarter of the frame turned by `turn`, at
// rendering quality `quality`, saved as `to`.
void MakeParentAndChild(const std::wstring& from, const std::wstring& to, double turn, int32_t quality) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project);
  QZTRACK* child = SceneFirstVideoTrack(project);
  ASSERT_NE(child, nullptr);
  // A new track above the still's becomes its compositing parent.
  QZTRACK* parent = SceneAddTopTrack(project);
  ASSERT_NE(parent, nullptr);
  child->video.compositingLevel = 1;
  Project_UpdateCompositingHierarchy(project);
  ASSERT_NO_FATAL_FAILURE(SceneMakeThreeDPair(project, parent, child, turn));
  ASSERT_NO_FATAL_FAILURE(SceneSaveWithCamera(project, quality, to));
  Project_Destroy(project, TRUE, FALSE);
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

void RenderAs(const std::wstring& project, const std::wstring& rendered) {
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(renderer.Start(Quoted(project) + L" -TIMESELECT:0;1 -RENDERAS " +
                             Quoted(rendered + L"|" + kTemplate) + L" -EXIT"))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  if (HWND box = renderer.OpenBox()) ADD_FAILURE() << "box: " << Narrow(renderer.BoxText(box));
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
}

// ffmpeg's picture of the layer: the still fitted to the frame, averaged down
// to a quarter, turned counter-clockwise by `turn` and placed in the middle.
std::string Peer(double turn) {
  char rotate[96] = "";
  if (turn != 0.0)
    std::snprintf(rotate, sizeof(rotate), ",pad=%d:%d:%d:%d,rotate=%.6f:c=black", kLayerW * 2, kLayerH * 2,
                  kLayerW / 2, kLayerH / 2, -turn);
  const int w = turn != 0.0 ? 2 * kLayerW : kLayerW, h = turn != 0.0 ? 2 * kLayerH : kLayerH;
  return "scale=" + std::to_string(kSceneWidth) + ":" + std::to_string(kSceneHeight) + ":flags=bicubic,scale=" +
         std::to_string(kLayerW) + ":" + std::to_string(kLayerH) + ":flags=area" + rotate + ",pad=" +
         std::to_string(kSceneWidth) + ":" + std::to_string(kSceneHeight) + ":" + std::to_string((kSceneWidth - w) / 2) + ":" +
         std::to_string((kSceneHeight - h) / 2);
}

// The PSNR of R, G and B over the layer's square about the middle of the
// frame (the turned layer's corners included), where the pictures differ:
// the black about it would only raise the figure.
double LayerPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const long half = kLayerW * 3 / 5 + 8;  // beyond the turned layer's corners
  const auto inSquare = [&](long x, long y) {
    return y >= kSceneHeight / 2 - half && y < kSceneHeight / 2 + half && x >= kSceneWidth / 2 - half &&
           x < kSceneWidth / 2 + half;
  };
  return RgbPsnr(RgbPixelsWithin(a, kSceneWidth, inSquare), RgbPixelsWithin(b, kSceneWidth, inSquare));
}

// The least PSNR of three frames of the render against ffmpeg's picture.
double LeastPsnr(const std::wstring& rendered, const std::vector<uint8_t>& peer, const std::wstring& work,
                 const char* what) {
  double least = 100.0;
  for (int frame : {2, kFrames / 2, kFrames - 3}) {
    const std::vector<uint8_t> got = DecodedRgbFrame(rendered, frame, work);
    EXPECT_EQ(got.size(), peer.size()) << what << ", frame " << frame;
    if (got.size() != peer.size()) return 0.0;
    const double psnr = LayerPsnr(got, peer);
    std::printf("%s, frame %d: %.2f dB\n", what, frame, psnr);
    least = std::min(least, psnr);
  }
  return least;
}

// ffmpeg's picture of the still through the filters (`option` -vf or
// -filter_complex) as 8-bit R, G, B bytes, by way of the PNG `name`.
std::vector<uint8_t> ScenePeerRgb(const std::wstring& still, const char* option, const std::string& filters,
                                  const wchar_t* name, const std::wstring& work) {
  const std::wstring picture = work + name;
  DeleteFileW(picture.c_str());
  const DWORD code = RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(still),
                                               option, filters, "-frames:v", "1", UnixPath(picture)},
                                    work);
  EXPECT_EQ(code, 0u) << filters;
  std::vector<uint8_t> rgb = DecodedRgbFrame(picture, 0, work);
  DeleteFileW(picture.c_str());
  return rgb;
}

// ffmpeg's picture of the layer as 8-bit R, G, B bytes.
std::vector<uint8_t> PeerPicture(const std::wstring& still, double turn, const std::wstring& work) {
  return ScenePeerRgb(still, "-vf", Peer(turn), L"peer.png", work);
}

// The made project of the still twice on one track laid out as two 3-D
// parents, each over one of the events: on top a parent whose child shows
// the still at a quarter turned by `turn`, beneath it a parent whose child
// shows it upright, both in the middle; saved as `to`.
void SceneMakeTwoParents(const std::wstring& from, const std::wstring& to, double turn) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project);
  QZTRACK* lowerChild = SceneFirstVideoTrack(project);
  ASSERT_NE(lowerChild, nullptr);
  ASSERT_TRUE(lowerChild->events && lowerChild->events->count == 2) << "the still twice on the first track";
  QZEVENT* second = *QzList_Item<QZEVENT*>(lowerChild->events, 1);
  QZTRACK* lowerParent = SceneAddTopTrack(project);
  QZTRACK* upperChild = SceneAddTopTrack(project);
  ASSERT_TRUE(lowerParent && upperChild);
  ASSERT_TRUE(SUCCEEDED(Event_MoveToTrack(project, upperChild, second, 0, 0)));
  QZTRACK* upperParent = SceneAddTopTrack(project);
  ASSERT_NE(upperParent, nullptr);
  upperChild->video.compositingLevel = 1;
  lowerChild->video.compositingLevel = 1;
  Project_UpdateCompositingHierarchy(project);
  ASSERT_NO_FATAL_FAILURE(SceneMakeThreeDPair(project, upperParent, upperChild, turn));
  ASSERT_NO_FATAL_FAILURE(SceneMakeThreeDPair(project, lowerParent, lowerChild, 0.0));
  ASSERT_NO_FATAL_FAILURE(SceneSaveWithCamera(project, kRenderQualityGood, to));
  Project_Destroy(project, TRUE, FALSE);
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

// ffmpeg's picture of the two layers: the still fitted to the frame and
// averaged down to a quarter, upright in the middle, and over it the same
// turned counter-clockwise by `turn` (transparent about it).
std::string SceneTwoLayersPeer(double turn) {
  char graph[640];
  std::snprintf(graph, sizeof(graph),
                "[0]scale=%d:%d:flags=bicubic,scale=%d:%d:flags=area,split[a][b];"
                "[a]pad=%d:%d:%d:%d[base];"
                "[b]format=rgba,pad=%d:%d:%d:%d:color=black@0,rotate=%.6f:c=none[turned];"
                "[base][turned]overlay=%d:%d,format=rgb24",
                kSceneWidth, kSceneHeight, kLayerW, kLayerH, kSceneWidth, kSceneHeight, (kSceneWidth - kLayerW) / 2,
                (kSceneHeight - kLayerH) / 2, 2 * kLayerW, 2 * kLayerH, kLayerW / 2, kLayerH / 2, -turn,
                (kSceneWidth - 2 * kLayerW) / 2, (kSceneHeight - 2 * kLayerH) / 2);
  return graph;
}

std::vector<uint8_t> SceneTwoLayersPicture(const std::wstring& still, double turn, const std::wstring& work) {
  return ScenePeerRgb(still, "-filter_complex", SceneTwoLayersPeer(turn), L"peer2.png", work);
}

TEST(Scene3DJourney, AShrunkLayerInA3DParentIsAveragedOverEachPixelAsFfmpegsAreaScale) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"Scene3DArea");
  const std::wstring still = work + L"still.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kStill).c_str(), still.c_str(), FALSE));
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeSceneProject(still, made));
  const struct {
    const char* name;
    double turn;
    double least;  // dB of the area-sampled layer; measured 54.3 upright, 40.6 turned (ffmpeg's turn is bilinear)
  } cases[] = {{"a quarter of the frame", 0.0, 48.0}, {"a quarter of the frame turned by 30 degrees", kPi / 6, 37.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> peer = PeerPicture(still, c.turn, work);
    ASSERT_EQ(peer.size(), static_cast<size_t>(kSceneWidth) * kSceneHeight * 3) << Peer(c.turn);
    double psnr[2] = {};
    for (int k = 0; k < 2; ++k) {
      const int32_t quality = k == 0 ? kRenderQualityGood : kRenderQualityPreviewLevel;
      const std::wstring saved = work + L"layer" + std::to_wstring(k) + L".tav";
      ASSERT_NO_FATAL_FAILURE(MakeParentAndChild(made, saved, c.turn, quality));
      const std::wstring rendered = work + L"layer" + std::to_wstring(k) + L".avi";
      ASSERT_NO_FATAL_FAILURE(RenderAs(saved, rendered));
      psnr[k] = LeastPsnr(rendered, peer, work, k == 0 ? "area sampled" : "point sampled");
      DeleteFileW(rendered.c_str());  // a second of uncompressed 1080p is 150 MB
      DeleteFileW(saved.c_str());
    }
    EXPECT_GE(psnr[0], c.least);
    EXPECT_GE(psnr[0], psnr[1] + kAreaGain) << "the area-sampled layer against the point-sampled one";
  }
  DeleteFileW(made.c_str());
  DeleteFileW(still.c_str());
}

// A 3-D parent deleted in the running program: the project of two 3-D
// parents (a turned quarter-frame layer over an upright one) is opened with
// its first second selected and rendered through File > Render As, so that
// the renderer keeps both parents' scenes; then the user right-clicks the
// upper parent's header in the track list and chooses Delete Track, and
// again for its child (now the first track); Ctrl+S shows the two tracks
// gone in the saved project, and the user renders again. Each render matches
// ffmpeg's composition of what the project holds then: both layers, then the
// upright layer alone (the scene of the deleted parent gone from the frame).
TEST(Scene3DJourney, DeletingA3DParentInTheRunningProgramLeavesTheOtherParentsLayerAsFfmpegComposesIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"Scene3DDeleted");
  const std::wstring still = work + L"still.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kStill).c_str(), still.c_str(), FALSE));
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeSceneProjectOf(Quoted(still) + L" " + Quoted(still) + L" ", made));
  const std::wstring saved = work + L"parents.tav";
  constexpr double kTurn = kPi / 6;
  ASSERT_NO_FATAL_FAILURE(SceneMakeTwoParents(made, saved, kTurn));
  DeleteFileW(made.c_str());

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(saved) + L" -TIMESELECT:0;1")) << program.Failure();
  auto render = [&](const wchar_t* name, const std::vector<uint8_t>& peer, const char* what) {
    std::wstring out;
    HWND dialog = nullptr;
    EXPECT_EQ(StartRenderThroughTheDialog(program, L"avi", kTemplate, work + name, &out, &dialog), "");
    EXPECT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
    const double least = LeastPsnr(out, peer, work, what);
    DeleteFileW(out.c_str());  // a second of uncompressed 1080p is 150 MB
    return least;
  };
  const std::vector<uint8_t> both = SceneTwoLayersPicture(still, kTurn, work);
  ASSERT_EQ(both.size(), static_cast<size_t>(kSceneWidth) * kSceneHeight * 3) << SceneTwoLayersPeer(kTurn);
  // Measured 33.5 dB: ffmpeg's turn is bilinear (the turned layer's detail
  // differs from the area-sampled one) and darkens the turned layer's edges.
  EXPECT_GE(render(L"both.avi", both, "both parents"), kBothParentsLeast);

  HWND strip = program.FindChild(kSceneTrackViewClass);
  ASSERT_NE(strip, nullptr);
  int y = kSceneFirstRowY;
  for (int i = 0; i < 2; ++i)  // the upper parent, then its child, now the first track
    ASSERT_TRUE(ChooseFromTrackMenu(program, strip, kSceneHeaderX, 'E', [] { return !MenuOpen(); }, &y))
        << "no Delete Track in the first track's menu";
  ASSERT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  ProjectSeen seen;
  ModelServices_SetMotionData(PanCrop_MotionDataService());  // the tracks' motion is read with them
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  const bool read = program.WaitUntil([&] {
    seen = ReadProject(saved);
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
  ASSERT_TRUE(read) << program.Failure();
  ASSERT_TRUE(SUCCEEDED(seen.opened)) << "the saved project: " << std::hex << seen.opened;
  ASSERT_EQ(seen.trackCount, 2) << "the upper parent and its child deleted";

  const std::vector<uint8_t> upright = PeerPicture(still, 0.0, work);
  ASSERT_EQ(upright.size(), static_cast<size_t>(kSceneWidth) * kSceneHeight * 3);
  // Measured 54.3 dB for this layer alone.
  EXPECT_GE(render(L"one.avi", upright, "the lower parent left"), kOneParentLeast);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(saved.c_str());
  DeleteFileW(still.c_str());
}

// A light in a 3-D parent casts a layer's shadow onto the layer behind it:
// the still fills the frame at z = 0 and, on a second child track, a copy of
// it at a quarter of the frame stands 0.5 in front of it, drawn or not (its
// keyframe's "casts shadows, not drawn" switch); the parent's own keyframe
// puts a point light on the view axis at z = 2 (the stored project holds
// both). From the light, the quarter's outline falls on the frame scaled by
// 2 / (2 - 0.5): a rectangle of 1280 x 720 pixels in the middle, where the
// occluder's picture is laid over the receiver, and the occluder itself over
// that where it is drawn. ffmpeg composes the same: the still fitted to the
// frame, over it the fitted still averaged down to the shadow's size, and
// over that (when drawn) to the occluder's size as the camera sees it.
constexpr double kOccluderDepth = 0.5, kLightDepth = 2.0;
constexpr uint32_t kLightCastsShadows = 0x1, kCastsShadowsNotDrawn = 0x4;  // the keyframe's 3-D switches
// dB of the shadow against ffmpeg's picture of the occluder there (measured
// 42.8, and 52.0 in the ring about the drawn occluder), and of the lit render
// against the unlit one away from the shadow (the same frame).
constexpr double kShadowLeast = 40.0, kUnchangedLeast = 60.0;

// The made project (the still twice on one track) with the second event on
// a track of its own, both tracks children of a new 3-D parent; the parent's
// own keyframe holds the light when `light` is set, and the occluder's
// casts shadows without being drawn when `hidden` is.
void SceneMakeShadowProject(const std::wstring& from, const std::wstring& to, bool light, bool hidden) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project);
  QZTRACK* receiver = SceneFirstVideoTrack(project);
  ASSERT_TRUE(receiver && receiver->events && receiver->events->count == 2) << "the still twice on the first track";
  QZEVENT* second = *QzList_Item<QZEVENT*>(receiver->events, 1);
  QZTRACK* occluder = SceneAddTopTrack(project);
  ASSERT_NE(occluder, nullptr);
  ASSERT_TRUE(SUCCEEDED(Event_MoveToTrack(project, occluder, second, 0, 0)));
  QZTRACK* parent = SceneAddTopTrack(project);
  ASSERT_NE(parent, nullptr);
  occluder->video.compositingLevel = 1;
  receiver->video.compositingLevel = 1;
  Project_UpdateCompositingHierarchy(project);
  ASSERT_NO_FATAL_FAILURE(SceneMakeThreeDPair(project, parent, occluder, 0.0));
  ASSERT_EQ(Track_SetCompositingModeByIndex(receiver, QZCOMPOSITE_OWN, 0, FALSE), S_OK);
  ASSERT_EQ(Track_SetCompositingModeByIndex(parent, QZCOMPOSITE_OWN, 0, FALSE), S_OK);
  ASSERT_EQ(parent->video.blocks[QZCOMPOSITE_OWN].mode, QZCOMPMODE_3D_SOURCE_ALPHA);
  Project_UpdateCompositingHierarchy(project);
  // The occluder: its quarter box moved towards the camera, casting shadows only.
  auto* occluding = static_cast<TrackMotionData*>(occluder->video.blocks[QZCOMPOSITE_OWN].motion);
  ASSERT_NE(occluding, nullptr);
  tBOUNDINGEDITBOX box;
  TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
  box.size.x *= 0.25, box.size.y *= 0.25;
  box.position.z = kOccluderDepth;
  ASSERT_GE(TrackMotion_SetKeyframeBox(occluding, kTrackMotionRowPosition, 0, &box, FALSE), 0);
  TrackMotionKeyframeExtras switches{};
  switches.mode = hidden ? kCastsShadowsNotDrawn : 0;
  ASSERT_GE(TrackMotion_SetKeyframeExtras(&switches, occluding, kTrackMotionRowPosition, 0), 0);
  // The parent's own motion: the frame where it is, and the light.
  void*& motion = parent->video.blocks[QZCOMPOSITE_OWN].motion;
  if (!motion) {
    auto* set = new TrackMotionData{};
    ASSERT_EQ(TrackMotion_Init(set, parent, TrackMotion_ProjectAspect(project), FALSE, TRUE), S_OK);
    motion = set;
  }
  auto* own = static_cast<TrackMotionData*>(motion);
  TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
  ASSERT_GE(TrackMotion_SetKeyframeBox(own, kTrackMotionRowPosition, 0, &box, FALSE), 0);
  TrackMotionKeyframeExtras lit{};
  lit.mode = light ? kLightCastsShadows : 0;
  lit.vector[2] = kLightDepth;
  ASSERT_GE(TrackMotion_SetKeyframeExtras(&lit, own, kTrackMotionRowPosition, 0), 0);
  ASSERT_NO_FATAL_FAILURE(SceneSaveWithCamera(project, kRenderQualityGood, to));
  Project_Destroy(project, TRUE, FALSE);
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

// The PSNR of R, G and B of two whole frames over the pixels `within` takes.
double SceneRegionPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                       const std::function<bool(long, long)>& within) {
  return RgbPsnr(RgbPixelsWithin(a, kSceneWidth, within), RgbPixelsWithin(b, kSceneWidth, within));
}

// The camera's eye, 3 in front of the frame: a layer at the occluder's
// depth shows 3 / (3 - 0.5) times its size.
constexpr double kEyeDepth = 3.0;

// ffmpeg's picture of the lit scene: the still fitted to the frame; over it
// the fitted still averaged down to the shadow's rectangle of half size
// `shadowW` x `shadowH` in the middle; over that, unless `shownW` is 0, the
// same to the occluder's rectangle of half size `shownW` x `shownH`.
std::string SceneShadowPeer(long shadowW, long shadowH, long shownW, long shownH) {
  char graph[640];
  int n = std::snprintf(graph, sizeof(graph),
                        "[0]scale=%d:%d:flags=bicubic,split=3[back][cast][shown];"
                        "[cast]scale=%ld:%ld:flags=area[shadow];[back][shadow]overlay=%ld:%ld:format=rgb[lit];",
                        kSceneWidth, kSceneHeight, 2 * shadowW, 2 * shadowH, kSceneWidth / 2 - shadowW,
                        kSceneHeight / 2 - shadowH);
  if (shownW > 0)
    std::snprintf(graph + n, sizeof(graph) - n,
                  "[shown]scale=%ld:%ld:flags=area[occluder];[lit][occluder]overlay=%ld:%ld:format=rgb,format=rgb24", 2 * shownW,
                  2 * shownH, kSceneWidth / 2 - shownW, kSceneHeight / 2 - shownH);
  else
    std::snprintf(graph + n, sizeof(graph) - n, "[shown]nullsink;[lit]format=rgb24");
  return graph;
}

std::vector<uint8_t> SceneShadowPicture(const std::wstring& still, long shadowW, long shadowH, long shownW, long shownH,
                                        const std::wstring& work) {
  return ScenePeerRgb(still, "-filter_complex", SceneShadowPeer(shadowW, shadowH, shownW, shownH), L"peer3.png", work);
}

TEST(Scene3DJourney, ALightCastsALayersShadowOntoTheLayerBehindIt) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"Scene3DShadow");
  const std::wstring still = work + L"still.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kStill).c_str(), still.c_str(), FALSE));
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeSceneProjectOf(Quoted(still) + L" " + Quoted(still) + L" ", made));
  // The shadow's rectangle, and the occluder's where it is drawn (over the shadow).
  const double grow = kLightDepth / (kLightDepth - kOccluderDepth), seen = kEyeDepth / (kEyeDepth - kOccluderDepth);
  const long shadowW = std::lround(kLayerW / 2 * grow), shadowH = std::lround(kLayerH / 2 * grow);
  const long shownW = std::lround(kLayerW / 2 * seen), shownH = std::lround(kLayerH / 2 * seen);
  EXPECT_EQ(shadowW, 320) << "the shadow's half width as worked by hand";
  EXPECT_EQ(shadowH, 180);
  EXPECT_EQ(shownW, 288) << "the occluder's half width as worked by hand";
  const struct {
    const char* name;
    bool hidden;
    double unlitMost;  // dB of the lit render against the unlit one
  } cases[] = {{"the occluder not drawn", true, 12.0}, {"the occluder drawn, its shadow about it", false, 12.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> frames[2];  // light off, light on
    for (int k = 0; k < 2; ++k) {
      const std::wstring saved = work + L"shadow" + std::to_wstring(k) + L".tav";
      ASSERT_NO_FATAL_FAILURE(SceneMakeShadowProject(made, saved, k == 1, c.hidden));
      const std::wstring rendered = work + L"shadow" + std::to_wstring(k) + L".avi";
      ASSERT_NO_FATAL_FAILURE(RenderAs(saved, rendered));
      frames[k] = DecodedRgbFrame(rendered, kFrames / 2, work);
      DeleteFileW(rendered.c_str());  // a second of uncompressed 1080p is 150 MB
      DeleteFileW(saved.c_str());
      ASSERT_EQ(frames[k].size(), static_cast<size_t>(kSceneWidth) * kSceneHeight * 3);
    }
    const std::vector<uint8_t> peer = SceneShadowPicture(still, shadowW, shadowH, c.hidden ? 0 : shownW, shownH, work);
    ASSERT_EQ(peer.size(), frames[1].size()) << SceneShadowPeer(shadowW, shadowH, shownW, shownH);
    // Where the shadow shows: its rectangle, less the occluder drawn over it.
    auto inShadow = [&](long x, long y) {
      const long dx = std::labs(x - kSceneWidth / 2), dy = std::labs(y - kSceneHeight / 2);
      return dx < shadowW && dy < shadowH && (c.hidden || dx >= shownW || dy >= shownH);
    };
    // Away from the shadow and its anti-aliased edge (a pixel's width about it).
    auto elsewhere = [&](long x, long y) {
      const long dx = std::labs(x - kSceneWidth / 2), dy = std::labs(y - kSceneHeight / 2);
      return !inShadow(x, y) && (dx > shadowW + 1 || dy > shadowH + 1 || (!c.hidden && dx < shownW - 1 && dy < shownH - 1));
    };
    const double shadowed = SceneRegionPsnr(frames[1], peer, inShadow);
    const double unlitShadow = SceneRegionPsnr(frames[1], frames[0], inShadow);
    const double unlitElsewhere = SceneRegionPsnr(frames[1], frames[0], elsewhere);
    std::printf("%s: the shadow against ffmpeg's %.2f dB, against the unlit frame %.2f dB; elsewhere against the "
                "unlit frame %.2f dB\n",
                c.name, shadowed, unlitShadow, unlitElsewhere);
    EXPECT_GE(shadowed, kShadowLeast) << "the occluder's picture where the shadow falls";
    EXPECT_LE(unlitShadow, c.unlitMost) << "no shadow in the lit render";
    EXPECT_GE(unlitElsewhere, kUnchangedLeast) << "the light changes the frame only where the shadow falls";
  }
  DeleteFileW(made.c_str());
  DeleteFileW(still.c_str());
}

}  // namespace
}  // namespace journey
