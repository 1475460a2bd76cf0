// Pan/crop and track motion end to end: a still NTSC DV clip and a moving
// 1080p H.264 clip (the journey media) go onto the timeline from the command
// line and are saved; the saved project then gets, as the Event Pan/Crop and
// Track Motion windows store them, a crop on the event (a zoom on the middle,
// a part shown with and without the event's "maintain aspect ratio") or a
// smaller, moved box on the track, and is saved again. tavro.exe renders it
// from the command line into an uncompressed AVI, whose frames are compared
// with ffmpeg's crop, scale and pad of its own decode of the clip (PSNR).
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/vocabulary/commandids.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/motiondata.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/masks/mask.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/takeedit.h"
#include "model/core/videoplugininstance.h"
#include "model/services/videoeffects.h"
#include "persistence/projectsave.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "effectsui/videofx/videofxwindow.h"
#include "shell/app/framemessages.h"
#include "ui/controls/colorpicker.h"
#include "timeline/edit/keyframestrip/keyframearea.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/edit/keyframestrip/keyframesource.h"
#include "video/output/stereooutput.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/offlinestart.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/propertygrids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/pancropoptions.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

// The crop scaled up by our fit against ffmpeg's bicubic scale of the same
// crop; a crop left out (the whole picture shown) measures below 15 dB.
constexpr double kScaledPsnr = 28.0;
// A crop placed pixel for pixel against ffmpeg's crop and pad.
constexpr double kPlacedPsnr = 35.0;
constexpr double kQuarterTurn = 1.5707963267948966;

// A clip of the journey media, each second of it one event, and the
// template its project renders with.
struct Clip {
  const wchar_t* file;
  int width, height;
  double pixelAspect;  // as our reader gives it
  int frames;          // its second's frames
  const wchar_t* renderTemplate;
  const char* peerChain;  // ffmpeg's decode as our reader makes it
};
// A still NTSC DV picture (its chroma per field, as our reader makes it).
const Clip kStillDv{L"blend_below.dv", 720, 480, 10.0 / 11.0, 30, L"NTSC Uncompressed", kDvFieldChain};
// A moving H.264 picture of square pixels, the size of its template's frame.
const Clip kHdH264{L"render_hd.mp4", 1920, 1080, 1.0, 25, L"HD 1080-25p Uncompressed", "null"};


std::wstring ClipCopy(const Clip& clip, const std::wstring& work) {
  const std::wstring name = clip.file;
  return work + L"clip" + name.substr(name.find_last_of(L'.'));
}

// A project of `events` copies of the clip one after another on one video
// track, made and saved by tavro.exe from its command line.
void MakeProject(const Clip& clip, const std::wstring& work, int events, std::wstring* made) {
  const std::wstring copy = ClipCopy(clip, work);
  ASSERT_TRUE(CopyFileW((MediaFolder() + clip.file).c_str(), copy.c_str(), FALSE)) << Narrow(copy);
  *made = work + L"made.tav";
  std::wstring line;
  for (int k = 0; k < events; ++k) line += Quoted(copy) + L" ";
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(line + L"-SAVEAS:" + Quoted(*made) + L" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

QZTRACK* FirstVideoTrack(QZPROJECT* project) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type == QZTRACK_VIDEO) return track;
  }
  return nullptr;
}

// The project `from` changed by `edit` (its first video track and that
// track's events) with the motion services the program installs, saved as `to`.
void Edit(const std::wstring& from, const std::wstring& to,
          const std::function<void(QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>&)>& edit) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(from.c_str(), &project, FALSE)) && project) {
    QZTRACK* track = FirstVideoTrack(project);
    std::vector<QZEVENT*> events;
    for (int i = 0; track && track->events && i < track->events->count; ++i)
      events.push_back(*QzList_Item<QZEVENT*>(track->events, i));
    if (track) edit(project, track, events);
    else ADD_FAILURE() << "no video track";
    EXPECT_EQ(Project_SaveToPath(project, to.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
  } else {
    ADD_FAILURE() << "the made project does not open";
  }
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

// tavro.exe renders `seconds` of `project` from `start` (seconds) into `rendered`.
void Render(const std::wstring& project, int seconds, const wchar_t* renderTemplate, const std::wstring& rendered,
            int start = 0) {
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(renderer.Start(Quoted(project) + L" -TIMESELECT:" + std::to_wstring(start) + L";" +
                             std::to_wstring(seconds) + L" -RENDERAS " +
                             Quoted(rendered + L"|" + renderTemplate) + L" -EXIT"))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  if (HWND box = renderer.OpenBox()) ADD_FAILURE() << "box: " << Narrow(renderer.BoxText(box));
  ASSERT_TRUE(FileExists(rendered)) << Narrow(rendered);
}

// The event's pan/crop on the clip's frame, as the window leaves it for an
// event whose media are online: this process opens no media, so the record
// starts on a placeholder frame; its source size and its first position
// keyframe (the whole frame) are the clip's.
void OnClipFrame(const Clip& clip, PanCropData* data) {
  ASSERT_TRUE(data->flags & kPanCropInitialised);
  ASSERT_EQ(PanCropStore_SetSourceSize(data, clip.width, clip.height, clip.pixelAspect), S_OK);
  PanCropPositionKeyframe whole;
  PanCropKeyframe_Init(&whole, clip.width, clip.height, 0);
  ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, 0, &whole, nullptr), S_OK);
}

// The program opens its last project at start-up: the projects of these
// journeys (an H.264 clip's shows its proxy notice) go once compared, so that
// a later journey starting without arguments starts on a new project.
void ForgetProjects(const std::wstring& made, const std::wstring& saved, const std::wstring& rendered) {
  DeleteFileW(rendered.c_str());  // an uncompressed second of 1080p is 150 MB
  DeleteFileW(saved.c_str());
  DeleteFileW(made.c_str());
}

// One keyframe of the event's pan/crop showing the source rectangle
// (left, top, width, height).
void Crop(const Clip& clip, QZEVENT* event, double left, double top, double width, double height,
          double rotation = 0.0) {
  PanCropData* data = &event->video.panCrop;
  ASSERT_NO_FATAL_FAILURE(OnClipFrame(clip, data));
  PanCropPositionKeyframe k;
  PanCropKeyframe_Init(&k, clip.width, clip.height, 0);
  k.width = width, k.height = height;
  k.centreX = k.pivotX = left + width / 2, k.centreY = k.pivotY = top + height / 2;
  k.rotation = rotation;
  ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, 0, &k, nullptr), S_OK);
}

// Frames of the event at `second` against the peer's `filters` of the clip
// (looped once per event, as the events repeat it).
// `field` ("top" or "bottom") compares that field of each frame alone; empty,
// the whole frames.
void ExpectFramesAt(const Clip& clip, int events, const std::vector<int>& frames, const std::string& filters,
                    double least, const char* what, const std::wstring& rendered, const std::wstring& work,
                    const char* field = "") {
  const std::string chain = std::string(clip.peerChain) + ",loop=loop=" + std::to_string(events) +
                            ":size=" + std::to_string(clip.frames) + "," + filters;
  std::string why;
  const std::wstring source = ClipCopy(clip, work);
  const std::vector<FramePsnr> measured = field[0] ? ComparedFields(rendered, source, chain, field, frames, work, &why)
                                                   : ComparedFrames(rendered, source, chain, frames, work, &why);
  ASSERT_EQ(measured.size(), frames.size()) << what << ": " << why;
  for (const FramePsnr& m : measured) {
    std::printf("%s%s%s, frame %d: %.2f dB\n", what, field[0] ? ", field " : "", field, m.frame, m.psnr);
    EXPECT_GE(m.psnr, least) << what << ", frame " << m.frame;
  }
}

void ExpectFrames(const Clip& clip, int events, int second, const std::string& filters, double least, const char* what,
                  const std::wstring& rendered, const std::wstring& work) {
  const int base = second * clip.frames;
  ExpectFramesAt(clip, events, {base + 3, base + clip.frames / 2, base + clip.frames - 4}, filters, least, what,
                 rendered, work);
}

using ProjectEdit = std::function<void(QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>&)>;

// A project of one event of the clip, changed by `edit` and saved, rendered
// by tavro.exe and compared with the peer's `filters` of the clip.
void ExpectEditedRender(const Clip& clip, const wchar_t* name, const ProjectEdit& edit, const std::string& filters,
                        double least, const char* what) {
  const std::wstring work = WorkFolder(name);
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(clip, work, 1, &made));
  const std::wstring saved = work + L"edited.tav";
  ASSERT_NO_FATAL_FAILURE(Edit(made, saved, edit));
  const std::wstring rendered = work + L"edited.avi";
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, clip.renderTemplate, rendered));
  ExpectFrames(clip, 1, 0, filters, least, what, rendered, work);
  ForgetProjects(made, saved, rendered);
}

struct CropCase {
  const char* name;
  double left, top, width, height;
  bool maintainAspect;
  const char* peer;  // ffmpeg's filters after the decode
  double least;
  double rotation;  // radians, counter-clockwise in the source frame
  bool stretchToFill = true;  // the pan/crop's "Stretch to fill frame" (off: the part keeps its place)
};

// Each crop on the one event of a project of its own (the clip's events do
// not all last a whole number of frames), rendered and compared. The program
// makes the one-event project once; each crop is an edit of it saved in a
// folder of the crop's own.
void ExpectCrops(const Clip& clip, const std::vector<CropCase>& crops, const wchar_t* name) {
  const std::wstring shared = WorkFolder(name);
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(clip, shared, 1, &made));
  for (size_t k = 0; k < crops.size(); ++k) {
    const CropCase& c = crops[k];
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(std::wstring(name) + std::to_wstring(k));
    const std::wstring saved = work + L"cropped.tav";
    ASSERT_NO_FATAL_FAILURE(Edit(made, saved, [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
      ASSERT_EQ(on.size(), 1u);
      ASSERT_NO_FATAL_FAILURE(Crop(clip, on[0], c.left, c.top, c.width, c.height, c.rotation));
      uint32_t& panCrop = on[0]->video.panCrop.flags;
      panCrop = c.stretchToFill ? panCrop | kPanCropStretchToFill : panCrop & ~uint32_t(kPanCropStretchToFill);
      uint32_t& switches = on[0]->video.switches;
      switches = c.maintainAspect ? switches | QZVIDEOSW_MAINTAIN_ASPECT : switches & ~uint32_t(QZVIDEOSW_MAINTAIN_ASPECT);
    }));
    const std::wstring rendered = work + L"cropped.avi";
    ASSERT_NO_FATAL_FAILURE(Render(saved, 1, clip.renderTemplate, rendered));
    ExpectFrames(clip, 1, 0, c.peer, c.least, c.name, rendered, shared);
    ForgetProjects(k + 1 == crops.size() ? made : std::wstring(), saved, rendered);
  }
}

TEST(MotionJourney, PanCropCropsOfDvRenderAsFfmpegsCropScaleAndPad) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ExpectCrops(kStillDv,
              {
                  {"DV zoom on the middle quarter", 180, 120, 360, 240, false, "crop=360:240:180:120,scale=720:480",
                   kScaledPsnr},
                  {"DV strip stretched to the frame", 0, 0, 360, 480, false, "crop=360:480:0:0,scale=720:480",
                   kScaledPsnr},
                  // The clip's pixels are the template's (10/11): the strip keeps
                  // its 360 pixels, centred.
                  {"DV strip keeping its aspect", 0, 0, 360, 480, true, "crop=360:480:0:0,pad=720:480:180:0",
                   kPlacedPsnr},
              },
              L"PanCropDv");
}

// An NTSC DV clip whose fields differ (the upper field ramps up across the
// frame, the lower down): a zoom on the middle of an interlaced project's
// frame is made field by field, each output field from its own field of the
// media, so it is ffmpeg's crop and scale of each field on its own. Scaled
// as one frame, the zoom's output rows would come in pairs from each media
// row, each output field showing both of the media's (about 11 dB).
const Clip kFieldsDv{L"fields.dv", 720, 480, 10.0 / 11.0, 30, L"NTSC Uncompressed", kDvFieldChain};
// Each field of the media deinterleaved, its middle quarter scaled to a field
// of the output, and woven again.
constexpr char kFieldZoomPeer[] =
    "il=l=d:c=d,split[fu][fl];[fu]crop=360:120:180:60,scale=720:240[zu];[fl]crop=360:120:180:300,scale=720:240[zl];"
    "[zu][zl]vstack,il=l=i:c=i";

TEST(MotionJourney, PanCropOfInterlacedMediaIsMadeFieldByFieldAsFfmpegsZoomOfEachField) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ExpectCrops(kFieldsDv, {{"DV fields zoomed on the middle quarter", 180, 120, 360, 240, false, kFieldZoomPeer,
                           kScaledPsnr}},
              L"PanCropFieldsDv");
}

// With "Stretch to fill frame" off the part shown stays where it lies in the
// media (the rest of the frame black): the middle of the DV frame, straight
// or turned half round over the same pixels, is ffmpeg's crop padded back to
// its place. Stretched, a turned part reaching beyond the media shows only
// what lies on it: the half-turned part from x = 450 to 810 fills the frame
// upside down, its 90 columns beyond the right edge leaving the left 180 black.
TEST(MotionJourney, PanCropPartsKeepTheirPlaceOrAreCutToTheMediaAsFfmpegsCropAndPad) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr double kHalfTurn = 3.141592653589793;
  ExpectCrops(kStillDv,
              {
                  {"DV middle not stretched", 180, 120, 360, 240, false, "crop=360:240:180:120,pad=720:480:180:120",
                   kPlacedPsnr, 0.0, false},
                  {"DV half-turned middle not stretched, keeping its aspect", 180, 120, 360, 240, true,
                   "crop=360:240:180:120,pad=720:480:180:120", kPlacedPsnr, kHalfTurn, false},
                  {"DV half-turned part beyond the media, stretched", 450, 120, 360, 240, false,
                   "crop=270:240:450:120,hflip,vflip,scale=540:480,pad=720:480:180:0", kScaledPsnr, kHalfTurn},
              },
              L"PanCropPlacedDv");
}

// The still NTSC DV clip of the default project rendered into the square
// pixels of the 1080p template: its 720 pixels of 10/11 stand 654.5 square
// pixels wide at 480 lines, so 1472.7 wide at 1080, pillarboxed from 223.6.
// (Pixels of 8/9 would stand 1440 wide from 240.)
const Clip kStillDvIntoHd{L"blend_below.dv", 720, 480, kQzPixelAspect525, 25, L"HD 1080-25p Uncompressed",
                          kDvFieldChain};

TEST(MotionJourney, NtscDvKeepsItsShapeInATemplateOfSquarePixels) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ExpectCrops(kStillDvIntoHd,
              {
                  {"NTSC DV keeping its aspect in 1080p", 0, 0, 720, 480, true,
                   "scale=1473:1080,pad=1920:1080:224:0", kScaledPsnr},
                  {"NTSC DV stretched to 1080p", 0, 0, 720, 480, false, "scale=1920:1080", kScaledPsnr},
              },
              L"DvIntoHd");
}

// Media of the output's size and pixel aspect are shown as they are unless
// the pan/crop asks otherwise: a crop must still be fitted.
TEST(MotionJourney, PanCropCropsOfFrameSizedMediaRenderAsFfmpegsCropScaleAndPad) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ExpectCrops(kHdH264,
              {
                  {"HD zoom on the middle quarter", 480, 270, 960, 540, false, "crop=960:540:480:270,scale=1920:1080",
                   kScaledPsnr},
                  {"HD 4:3 part keeping its aspect", 240, 0, 1440, 1080, true,
                   "crop=1440:1080:240:0,pad=1920:1080:240:0", kPlacedPsnr},
                  // Zoomed out to twice the frame: the picture at half its size
                  // in the middle (read at half size, averaged down).
                  {"HD zoomed out to half its size", -960, -540, 3840, 2160, false,
                   "scale=960:540:flags=area,pad=1920:1080:480:270", kPlacedPsnr},
                  // A standing 540 x 960 crop turned a quarter lies over the
                  // middle 960 x 540 of the frame: stretched it fills the frame,
                  // kept it stands 607.5 wide in the middle.
                  {"HD quarter-turned crop stretched", 690, 60, 540, 960, false,
                   "crop=960:540:480:270,transpose=2,scale=1920:1080", kScaledPsnr, kQuarterTurn},
                  {"HD quarter-turned crop keeping its aspect", 690, 60, 540, 960, true,
                   "crop=960:540:480:270,transpose=2,scale=608:1080,pad=1920:1080:656:0", kScaledPsnr, kQuarterTurn},
              },
              L"PanCropHd");
}

// The clip's stream turned from the Project Media window's media menu (Rotate
// Right or Rotate Left) in the running program: every event of the clip
// selected (Edit > Select All), Select in Media Pool shows it selected in the
// window, the menu's command turns it and File > Save keeps the turn.
void TurnInMediaPool(const std::wstring& project, UINT command) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(strip, nullptr);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(strip, WM_COMMAND, MAKEWPARAM(CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, 0), 0);
  HWND list = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    list = PoolList(program);
    return list && SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 1;
  })) << program.Failure() << "; the clip is not selected in the Project Media window";
  HWND pool = PoolWindowOf(list);
  ASSERT_NE(pool, nullptr);
  const ULONGLONG before = WriteTime(project);
  PostMessageW(pool, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(project) != before && Readable(project); })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct TurnCase {
  const char* name;
  UINT command;  // of the media menu
  bool maintainAspect;
  const char* peer;  // ffmpeg's filters after the decode
};

// The 1920 x 1080 clip turned stands 1080 wide and 1920 high: kept in its
// aspect it stands 607.5 wide in the middle of the frame (from 656.25),
// stretched it fills the frame.
TEST(MotionJourney, MediaTurnedInTheMediaPoolRenderAsFfmpegsTransposeScaleAndPad) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TurnCase cases[] = {
      {"turned right, keeping its aspect", kPoolCmdRotateClockwise, true, "transpose=1,scale=608:1080,pad=1920:1080:656:0"},
      {"turned left, keeping its aspect", kPoolCmdRotateCounterClockwise, true,
       "transpose=2,scale=608:1080,pad=1920:1080:656:0"},
      {"turned right, stretched", kPoolCmdRotateClockwise, false, "transpose=1,scale=1920:1080"},
  };
  // The one-event project made once; each case turns an edit of it saved in
  // a folder of the case's own.
  const std::wstring shared = WorkFolder(L"MediaTurn");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kHdH264, shared, 1, &made));
  for (size_t k = 0; k < std::size(cases); ++k) {
    const TurnCase& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(L"MediaTurn" + std::to_wstring(k));
    const std::wstring saved = work + L"turned.tav";
    ASSERT_NO_FATAL_FAILURE(Edit(made, saved, [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
      ASSERT_EQ(on.size(), 1u);
      uint32_t& switches = on[0]->video.switches;
      switches = c.maintainAspect ? switches | QZVIDEOSW_MAINTAIN_ASPECT : switches & ~uint32_t(QZVIDEOSW_MAINTAIN_ASPECT);
    }));
    ASSERT_NO_FATAL_FAILURE(TurnInMediaPool(saved, c.command));
    const std::wstring rendered = work + L"turned.avi";
    ASSERT_NO_FATAL_FAILURE(Render(saved, 1, kHdH264.renderTemplate, rendered));
    ExpectFrames(kHdH264, 1, 0, c.peer, kScaledPsnr, c.name, rendered, shared);
    ForgetProjects(k + 1 == std::size(cases) ? made : std::wstring(), saved, rendered);
  }
}

// ---- The timeline's thumbnails of a turned clip ----

// An 8-bit R, G, B picture, top row first.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  const uint8_t* At(int x, int y) const { return &bytes[(size_t(y) * width + x) * 3]; }
};

// Turned a quarter clockwise: the bottom-left corner comes to the top left.
RgbPicture TurnedRight(const RgbPicture& in) {
  RgbPicture out{in.height, in.width, std::vector<uint8_t>(in.bytes.size())};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) std::memcpy(&out.bytes[(size_t(y) * out.width + x) * 3], in.At(y, in.height - 1 - x), 3);
  return out;
}

// Each pixel the mean of the source pixels it covers.
RgbPicture AreaScaled(const RgbPicture& in, int width, int height) {
  RgbPicture out{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    const int y0 = y * in.height / height, y1 = std::max(y0 + 1, (y + 1) * in.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * in.width / width, x1 = std::max(x0 + 1, (x + 1) * in.width / width);
      double sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += in.At(sx, sy)[c];
      const double n = double(y1 - y0) * (x1 - x0);
      for (int c = 0; c < 3; ++c) out.bytes[(size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(sum[c] / n));
    }
  }
  return out;
}

// Where a picture of the event's frame best matches a part of the screen
// (0x00RRGGBB pixels), and how well: thumbnails from 12 rows high to the
// part's height, as wide as the picture's aspect makes them, at every place.
// The bottom rows of a box, where the frame's position mark lies, are left out.
struct Match {
  double psnr = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
constexpr int kMarkRows = 5;
constexpr int kLeastThumbHeight = 12;

Match BestMatch(const RgbPicture& frame, const std::vector<uint32_t>& screen, int screenWidth, int screenHeight) {
  Match best;
  const RgbPicture small = AreaScaled(frame, std::max(1, frame.width / 4), std::max(1, frame.height / 4));
  for (int h = kLeastThumbHeight; h <= screenHeight; ++h) {
    const int w = int(std::lround(double(h) * frame.width / frame.height));
    if (w < 4 || w > screenWidth) continue;
    const RgbPicture ref = AreaScaled(small, w, h);
    const int rows = h - kMarkRows;
    auto error = [&](int left, int top, int step) {
      double sse = 0;
      size_t n = 0;
      for (int y = 0; y < rows; y += step)
        for (int x = 0; x < w; x += step) {
          const uint32_t p = screen[size_t(top + y) * screenWidth + left + x];
          const uint8_t* r = ref.At(x, y);
          const int d[3] = {int((p >> 16) & 0xFF) - r[0], int((p >> 8) & 0xFF) - r[1], int(p & 0xFF) - r[2]};
          sse += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
          n += 3;
        }
      return sse / double(n);
    };
    const int step = std::max(1, std::min(w, rows) / 6);
    double least = 1e300;
    int bx = 0, by = 0;
    for (int top = 0; top + h <= screenHeight; ++top)
      for (int left = 0; left + w <= screenWidth; ++left) {
        const double e = error(left, top, step);
        if (e < least) least = e, bx = left, by = top;
      }
    const double mse = error(bx, by, 1);
    const double psnr = mse <= 0 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse);
    if (psnr > best.psnr) best = {psnr, bx, by, w, h};
  }
  return best;
}

// A thumbnail of a turned 16:9 clip against ffmpeg's decode of its first
// frame, turned and averaged down to the box (the clip moves, the boxes show
// later frames and the event's marks lie over them: about 17 dB), and the
// margin by which the upright frame, scaled to a 16:9 box, matches worse.
constexpr double kThumbnailPsnr = 15.0;
constexpr double kUprightMargin = 6.0;
constexpr int kZoomInSteps = 4;

// A 1080p clip turned right in the Project Media window shows in the
// timeline as it plays: its event's thumbnails stand on end (9:16) and show
// the turned frame, as ffmpeg's decode turned and scaled to the box.
TEST(MotionJourney, AClipTurnedInTheMediaPoolShowsTurnedThumbnailsInTheTimeline) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TurnedThumbnails");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kHdH264, work, 1, &made));
  const std::wstring saved = work + L"turned.tav";
  ASSERT_TRUE(CopyFileW(made.c_str(), saved.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(TurnInMediaPool(saved, kPoolCmdRotateClockwise));
  RgbPicture upright{kHdH264.width, kHdH264.height, DecodedRgbFrame(ClipCopy(kHdH264, work), 0, work)};
  ASSERT_EQ(upright.bytes.size(), size_t(upright.width) * upright.height * 3) << "no decode of the clip";
  const RgbPicture turned = TurnedRight(upright);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  ASSERT_TRUE(program.Start(Quoted(saved))) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(strip, nullptr);
  // Zoomed in with the Up key, the second-long event spans the view.
  RECT client{};
  GetClientRect(strip, &client);
  program.Click(strip, {client.right - 20, client.bottom - 20});  // the keyboard to the timeline
  for (int k = 0; k < kZoomInSteps; ++k) program.PressKeys({VK_UP});
  RECT part{};
  GetClientRect(strip, &part);
  MapWindowPoints(strip, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  part.right = std::min<LONG>(part.right, part.left + 480);
  part.bottom = std::min<LONG>(part.bottom, part.top + 160);
  const int width = part.right - part.left, height = part.bottom - part.top;
  Match seen, standing;
  // The thumbnails come when the worker has drawn them; the strip repaints then.
  const bool shown = program.WaitUntil([&] {
    const std::vector<uint32_t> screen = program.AskFramePart(part);
    if (screen.size() != size_t(width) * height) return false;
    seen = BestMatch(turned, screen, width, height);
    if (seen.psnr < kThumbnailPsnr) return false;
    standing = BestMatch(upright, screen, width, height);
    return standing.psnr < seen.psnr - kUprightMargin;
  });
  std::printf("turned thumbnail %dx%d at (%d, %d): %.2f dB; upright %dx%d: %.2f dB\n", seen.width, seen.height, seen.x,
              seen.y, seen.psnr, standing.width, standing.height, standing.psnr);
  EXPECT_TRUE(shown) << "no thumbnail of the turned frame: best " << seen.psnr << " dB at " << seen.width << "x"
                     << seen.height << ", the upright frame " << standing.psnr << " dB; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ForgetProjects(made, saved, std::wstring());
}

// A track composited in 3-D in a stereoscopic project, whose camera the
// Track Motion window gives a depth adjustment: the two eyes see the frame
// from either side, so each view shows the clip moved sideways, the left
// eye's to the right and the right eye's to the left, and a side-by-side
// render puts them next to each other at half width. The 3-D camera, set
// to a field of view whose half has a tangent of 1/3, stands 3 half-heights
// in front of the frame, so a convergence shift of c moves each view by 3c
// half-heights:
// 1.5 c of the frame's 1080 rows, 20 pixels for c = 1/81. Measured 38 dB;
// the two eyes seeing the same picture measure 18.
constexpr double kDepthAdjust = 1.0 / 81.0;
constexpr char kEyesApartPeer[] =
    "split[a][b];[a]pad=1940:1080:20:0,crop=1920:1080:0:0,scale=960:1080[l];"
    "[b]crop=1900:1080:20:0,pad=1920:1080:0:0,scale=960:1080[r];[l][r]hstack";

TEST(MotionJourney, TheTwoEyesOfAStereoscopic3DTrackSeeTheFrameFromEitherSide) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ProjectEdit stereo = [](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    // The track header's mode menu: 3-D source alpha, the first of the built-in modes.
    ASSERT_EQ(Track_SetCompositingModeByIndex(track, QZCOMPOSITE_OWN, 0, FALSE), S_OK);
    ASSERT_EQ(track->video.blocks[QZCOMPOSITE_OWN].mode, QZCOMPMODE_3D_SOURCE_ALPHA);
    Project_UpdateCompositingHierarchy(project);
    // Project Properties: stereoscopic 3-D, side by side (half).
    const int32_t sideBySide = kStereoSideBySideHalf;
    ASSERT_EQ(Project_SetVideoFormat(project, 0, 0, nullptr, nullptr, nullptr, &sideBySide, nullptr, 0.0), S_OK);
    // The Track Motion window's depth adjustment.
    QZCAMERASETTINGS camera;
    camera.Init(2 * std::atan(1.0 / 3.0), 1);
    camera.depthAdjust = kDepthAdjust;
    Project_SetCameraSettings(project, &camera);
  };
  ExpectEditedRender(kHdH264, L"Stereo3DCamera", stereo, kEyesApartPeer, kScaledPsnr, "the two eyes side by side");
}

// A stereoscopic project in the Blend mode with crosstalk cancellation
// applied when rendering: the cancellation goes into the blend's matrix
// once (each view's share becomes half of 1 - c), so the two equal views of
// a flat track render as the picture times 1 - c, worked on the engine's
// studio codes. Cancelled on the views as well it would come out at
// (1 - c) squared: about 20 dB from the peer.
constexpr float kBlendCrosstalk = 0.25f;
std::string CrosstalkBlendPeer(float crosstalk) {
  const std::string studio = "(16+219*val/255)";
  const std::string scaled = "clip((" + std::to_string(1.0 - crosstalk) + "*" + studio + "-16)*255/219,0,255)";
  return "format=rgb24,lutrgb=r='" + scaled + "':g='" + scaled + "':b='" + scaled + "'";
}

TEST(MotionJourney, AStereoscopicBlendRenderCancelsItsCrosstalkOnce) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const ProjectEdit blend = [](QZPROJECT* project, QZTRACK*, const std::vector<QZEVENT*>&) {
    // Project Properties: stereoscopic 3-D Blend, its crosstalk cancellation applied when rendering.
    const int32_t mode = kStereoBlend;
    QZSTEREOSETTINGS settings[kStereoModeCount] = {};
    settings[mode].crosstalkCancellation = kBlendCrosstalk;
    settings[mode].cancelWhenRendering = 1;
    ASSERT_EQ(Project_SetVideoFormat(project, 0, 0, nullptr, nullptr, nullptr, &mode, settings, 0.0), S_OK);
  };
  ExpectEditedRender(kStillDv, L"StereoBlendCrosstalk", blend, CrosstalkBlendPeer(kBlendCrosstalk), kPlacedPsnr,
                     "the blend with its crosstalk cancelled");
}

// A 3-D track seen through a camera whose eye the Camera view moved: the
// frame (2 units high, the display aspect wide, at z = 0) is projected
// through the field of view from the eye (the scene's units are twice the
// camera's), so it shows scaled by 1 / (eye distance x tan of half the
// angle) and moved against the eye. The saved file keeps the camera; the
// program renders it from there.
std::string ProjectedFramePeer(const QZCAMERASETTINGS& camera, int width, int height) {
  const double s = 1.0 / (2 * camera.z * std::tan(camera.fieldOfView / 2));
  const double halfHeight = height / 2.0;  // pixels per scene unit at the frame
  const long w = std::lround(width * s), h = std::lround(height * s);
  const long left = std::lround(width / 2.0 * (1 - s) - 2 * camera.x * s * halfHeight);
  const long top = std::lround(halfHeight * (1 - s) + 2 * camera.y * s * halfHeight);
  return "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=area,pad=" + std::to_string(width) + ":" +
         std::to_string(height) + ":" + std::to_string(left) + ":" + std::to_string(top);
}

TEST(MotionJourney, A3DTrackIsSeenFromTheCameraViewsEye) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  // A half angle whose tangent is 1/3; the eye twice as far back as the
  // frame-filling place, half a frame height left and a quarter of one up:
  // the frame at half size, to the lower right.
  QZCAMERASETTINGS camera;
  camera.Init(2 * std::atan(1.0 / 3.0), 1);
  camera.x = -0.5, camera.y = 0.25, camera.z *= 2;
  const ProjectEdit moved = [&](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    ASSERT_EQ(Track_SetCompositingModeByIndex(track, QZCOMPOSITE_OWN, 0, FALSE), S_OK);
    Project_UpdateCompositingHierarchy(project);
    Project_SetCameraSettings(project, &camera);
  };
  const std::string peer = ProjectedFramePeer(camera, 1920, 1080);
  EXPECT_EQ(peer, "scale=960:540:flags=area,pad=1920:1080:750:405") << "the projection as worked by hand";
  ExpectEditedRender(kHdH264, L"Camera3DEye", moved, peer, kPlacedPsnr, "the frame seen from the moved eye");
}

// The stereoscopic camera a project holds, read back from the file the
// running program saved (which it may still hold a moment).
QZCAMERASETTINGS SavedCamera(RunningProgram& program, const std::wstring& path) {
  QZCAMERASETTINGS camera{};
  HRESULT opened = E_FAIL;
  // The motion records read as the program reads them.
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  program.WaitUntil([&] {
    QZPROJECT* project = nullptr;
    opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
    if (SUCCEEDED(opened) && project) {
      Project_GetCameraSettings(project, &camera, 0, 0);
      Project_Destroy(project, TRUE, FALSE);
    }
    return opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
  EXPECT_TRUE(SUCCEEDED(opened)) << "the saved project does not open: " << std::hex << opened << " " << Narrow(path);
  return camera;
}

// The settings a Track Motion window journey changes, put back after it:
// the window keeps its own at the exit, and the journey opens only the
// sections `open` names (the stored group mask, one bit per section id).
class TrackMotionSectionsOpen {
 public:
  explicit TrackMotionSectionsOpen(DWORD open) { StoreNumber(kStoredMotionSections, open); }

 private:
  static constexpr wchar_t kStoredMotionSections[] = L"10808";
  const KeyTreeSnapshot settings_{L""};
  StoreSnapshot snapshot_;
};

// The lens separation typed in the Track Motion window's camera section of a
// 3-D track is saved with the project; Ctrl+Z takes it back to the camera the
// project had, and the file saved then keeps that one. The pane shows only
// the camera section open (its stored group mask), so the keyboard reaches
// its first row past the five section rows above it.
constexpr DWORD kCameraSectionOnly = 1u << 9;
constexpr int kRowsAboveLensSeparation = 6;  // Position, Orientation, Rotation, Keyframe, the camera's own, then it
constexpr double kLensBefore = 0.1;

TEST(MotionJourney, UndoInTheTrackMotionWindowTakesTheStereoscopicCameraBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackMotionSectionsOpen sections(kCameraSectionOnly);
  const std::wstring work = WorkFolder(L"Stereo3DCameraUndo");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kHdH264, work, 1, &made));
  const std::wstring saved = work + L"camera.tav";
  ASSERT_NO_FATAL_FAILURE(Edit(made, saved, [](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    ASSERT_EQ(Track_SetCompositingModeByIndex(track, QZCOMPOSITE_OWN, 0, FALSE), S_OK);
    Project_UpdateCompositingHierarchy(project);
    QZCAMERASETTINGS camera;
    camera.Init(2 * std::atan(1.0 / 3.0), 1);
    camera.lensSeparation = kLensBefore;
    Project_SetCameraSettings(project, &camera);
  }));
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
  // Down walks the rows, and the row reached opens its value for typing, all
  // of it selected.
  // Each key goes once the program shows it took the one before: keys still
  // queued when Ctrl+S brings the frame to the front go to the frame.
  HWND grid = OpenTrackMotionGridForKeys(program);
  ASSERT_NE(grid, nullptr) << "no Track Motion window: " << program.Failure();
  for (int i = 0; i < kRowsAboveLensSeparation; ++i) program.PressKeysHere({VK_DOWN});
  LONG top = LONG_MIN;
  HWND edit = WaitForRowEditorBelow(program, grid, &top);
  ASSERT_NE(edit, nullptr) << "the lens separation did not open for typing: " << program.Failure();
  ASSERT_TRUE(TypeInRowEditor(program, edit, L"25")) << program.Failure();
  program.PressKeysHere({VK_RETURN});
  ASSERT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  const QZCAMERASETTINGS edited = SavedCamera(program, saved);
  EXPECT_NEAR(edited.lensSeparation, 0.25, 1e-9) << "25 typed as the lens separation";
  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << program.Failure();
  ASSERT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
  const QZCAMERASETTINGS undone = SavedCamera(program, saved);
  EXPECT_NEAR(undone.lensSeparation, kLensBefore, 1e-9) << "Ctrl+Z takes the lens separation back";
  EXPECT_NEAR(undone.fieldOfView, edited.fieldOfView, 1e-12);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ForgetProjects(made, saved, std::wstring());
}

// The track's box sized in the Track Motion window's Position section by the
// keys alone: Tab in a row's open value commits what was typed and opens the
// next shown row's value (X, Y, then Width past the hidden Z of a 2-D track,
// then Height), Enter commits the last. Each key goes once the program shows
// it took the one before (the next row open, the typed text in its box): keys
// still queued when Ctrl+S brings the frame to the front go to the frame, and
// the typed size with them. The box half the frame's size in the middle
// renders as ffmpeg's scale and pad.
constexpr DWORD kPositionSectionOnly = 1u << 2;

struct TypedRow {
  const char* row;
  const wchar_t* typed;  // empty: passed over with Tab
};

TEST(MotionJourney, TabCarriesTheTypedSizeFromRowToRowOfTheTrackMotionWindowAndTheBoxRendersSo) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackMotionSectionsOpen sections(kPositionSectionOnly);
  const std::wstring work = WorkFolder(L"TrackMotionTabRows");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND grid = OpenTrackMotionGridForKeys(program);
    ASSERT_NE(grid, nullptr) << "no Track Motion window: " << program.Failure();
    const TypedRow rows[] = {
        {"X", L""},
        {"Y", L""},
        {"Width", L"360"},   // half the frame's width
        {"Height", L"240"},  // half its height
    };
    program.PressKeysHere({VK_DOWN});  // Position; the next Down opens X
    LONG top = LONG_MIN;
    HWND edit = nullptr;
    for (const TypedRow& r : rows) {
      SCOPED_TRACE(r.row);
      program.PressKeysHere({WORD(edit ? VK_TAB : VK_DOWN)});
      edit = WaitForRowEditorBelow(program, grid, &top);
      ASSERT_NE(edit, nullptr) << "the row did not open for typing: " << program.Failure();
      if (*r.typed) ASSERT_TRUE(TypeInRowEditor(program, edit, r.typed)) << program.Failure();
    }
    // Enter takes the height; were it still queued when Ctrl+S brings the
    // frame to the front, the editor losing the keyboard takes it as well.
    program.PressKeysHere({VK_RETURN});
    ASSERT_TRUE(SaveWithKeys(program, made)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const std::wstring rendered = work + L"tabbed.avi";
  ASSERT_NO_FATAL_FAILURE(Render(made, 1, kStillDv.renderTemplate, rendered));
  ExpectFrames(kStillDv, 1, 0, "scale=360:240,pad=720:480:180:120", kScaledPsnr, "360 x 240 in the middle", rendered,
               work);
  ForgetProjects(made, std::wstring(), rendered);
}

// A closed path through the rectangle's four corners added to the mask; null
// when it could not be made.
Path* AddRectanglePath(PanCropData* data, Mask* mask, double left, double top, double right, double bottom,
                       bool closed = true) {
  Path* path = PanCropData_AddPath(data, mask);
  if (!path) return nullptr;
  const MaskPoint corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (const MaskPoint& p : corners)
    if (!PanCropData_AddAnchor(p, path, data, FALSE)) return nullptr;
  if (closed) path->Close();
  return path;
}

// The event's pan/crop on the clip's frame with one mask keyframe at its
// start, the paths `paths` adds, and the mask row on.
void StoreMask(const Clip& clip, PanCropData* data, const std::function<void(Mask*)>& paths) {
  ASSERT_NO_FATAL_FAILURE(OnClipFrame(clip, data));
  PanCropMaskKeyframe key;
  PanCropMaskKeyframe_InitEmpty(&key, 0);
  key.mask = new Mask;
  paths(key.mask);
  ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowMask, 0, &key, nullptr), S_OK);
  data->flags |= kPanCropMaskRowEnabled;
}

// A rectangular mask drawn in the Event Pan/Crop window's mask row: outside
// it the event is transparent (black in the render), inside it the picture
// stays where it is.
void ExpectRectangleMask(const Clip& clip, RECT rect, const wchar_t* name) {
  const std::wstring work = WorkFolder(name);
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(clip, work, 1, &made));
  const std::wstring saved = work + L"masked.tav";
  ASSERT_NO_FATAL_FAILURE(Edit(made, saved, [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
    ASSERT_EQ(on.size(), 1u);
    PanCropData* data = &on[0]->video.panCrop;
    StoreMask(clip, data, [&](Mask* mask) {
      EXPECT_NE(AddRectanglePath(data, mask, rect.left, rect.top, rect.right, rect.bottom), nullptr);
    });
  }));
  const std::wstring rendered = work + L"masked.avi";
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, clip.renderTemplate, rendered));
  const std::string peer = "crop=" + std::to_string(rect.right - rect.left) + ":" + std::to_string(rect.bottom - rect.top) +
                           ":" + std::to_string(rect.left) + ":" + std::to_string(rect.top) + ",pad=" +
                           std::to_string(clip.width) + ":" + std::to_string(clip.height) + ":" +
                           std::to_string(rect.left) + ":" + std::to_string(rect.top);
  ExpectFrames(clip, 1, 0, peer, kPlacedPsnr, "rectangle mask", rendered, work);
  ForgetProjects(made, saved, rendered);
}

TEST(MotionJourney, APanCropMaskRendersAsFfmpegsCropAndPad) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  {
    SCOPED_TRACE("DV");
    ExpectRectangleMask(kStillDv, RECT{100, 80, 500, 400}, L"PanCropMaskDv");
  }
  {
    SCOPED_TRACE("H.264");
    ExpectRectangleMask(kHdH264, RECT{400, 200, 1200, 800}, L"PanCropMaskHd");
  }
}

// A mask of rectangular paths, each Positive or Negative at its opacity, in
// one keyframe of the Event Pan/Crop window's mask row: a Negative path
// alone cuts a hole (at half opacity the hole keeps half the picture), and
// two Positive paths at half opacity add up where they overlap. The render
// is ffmpeg's black boxes over the clip.
struct MaskPathsPath {
  RECT rect;
  int32_t mode;
  double opacity;
};

void MaskPathsOnEvent(const Clip& clip, const std::vector<MaskPathsPath>& paths, const std::vector<QZEVENT*>& on) {
  ASSERT_EQ(on.size(), 1u);
  PanCropData* data = &on[0]->video.panCrop;
  StoreMask(clip, data, [&](Mask* mask) {
    for (const MaskPathsPath& p : paths) {
      const RECT& r = p.rect;
      Path* path = AddRectanglePath(data, mask, r.left, r.top, r.right, r.bottom);
      ASSERT_NE(path, nullptr);
      path->mode = p.mode;
      path->opacity = p.opacity;
    }
  });
}

// ffmpeg's box of black at the strength over a rectangle.
std::string MaskPathsBlackBox(const RECT& r, const char* strength) {
  return "drawbox=x=" + std::to_string(r.left) + ":y=" + std::to_string(r.top) + ":w=" +
         std::to_string(r.right - r.left) + ":h=" + std::to_string(r.bottom - r.top) + ":color=black@" + strength +
         ":t=fill";
}

TEST(MaskPathsJourney, NegativePathsCutHolesAndPathsAtHalfOpacityAddUpWhereTheyOverlap) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const Clip& clip = kStillDv;
  constexpr RECT kHole{200, 120, 440, 360};
  constexpr RECT kLeft{100, 80, 300, 400}, kRight{200, 80, 500, 400};  // overlapping in 200..300
  const struct Case {
    const char* what;
    const wchar_t* folder;
    std::vector<MaskPathsPath> paths;
    std::string peer;
  } cases[] = {
      {"a negative path", L"MaskPathsHole", {{kHole, kPathNegative, 1.0}}, MaskPathsBlackBox(kHole, "1")},
      {"a negative path at half opacity", L"MaskPathsHalfHole", {{kHole, kPathNegative, 0.5}},
       MaskPathsBlackBox(kHole, "0.5")},
      {"two positive paths at half opacity", L"MaskPathsHalves",
       {{kLeft, kPathPositive, 0.5}, {kRight, kPathPositive, 0.5}},
       "crop=400:320:100:80,pad=720:480:100:80," + MaskPathsBlackBox(RECT{100, 80, 200, 400}, "0.5") + "," +
           MaskPathsBlackBox(RECT{300, 80, 500, 400}, "0.5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ExpectEditedRender(
        clip, c.folder,
        [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) { MaskPathsOnEvent(clip, c.paths, on); }, c.peer,
        kPlacedPsnr, c.what));
  }
}

// A mask that morphs between two keyframes whose paths differ: a rectangle
// of four corners at the event's start, and a smaller one a second later
// that has two anchors more on its top and bottom edges (inserted as the
// Event Pan/Crop window inserts them). Half-way the mask is the rectangle
// half-way between: the rendered frame is ffmpeg's crop and pad of it.
constexpr RECT kMorphFrom{100, 80, 500, 400};
constexpr RECT kMorphTo{140, 120, 420, 360};
constexpr RECT kMorphHalfWay{120, 100, 460, 380};
constexpr int kMorphHalfWayFrame = 15;  // of a second of 30 frames
constexpr int64_t kMorphSecond = 10000000;  // in 100 ns

TEST(MotionJourney, APanCropMaskMorphsIntoAPathOfMoreAnchors) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const Clip& clip = kStillDv;
  const std::wstring work = WorkFolder(L"PanCropMaskMorph");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(clip, work, 1, &made));
  const std::wstring saved = work + L"morphed.tav";
  ASSERT_NO_FATAL_FAILURE(Edit(made, saved, [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
    ASSERT_EQ(on.size(), 1u);
    PanCropData* data = &on[0]->video.panCrop;
    ASSERT_NO_FATAL_FAILURE(OnClipFrame(clip, data));
    auto corners = [](const RECT& r) {
      return std::vector<MaskPoint>{{double(r.left), double(r.top)},
                                    {double(r.right), double(r.top)},
                                    {double(r.right), double(r.bottom)},
                                    {double(r.left), double(r.bottom)}};
    };
    PanCropMaskKeyframe from;
    PanCropMaskKeyframe_InitEmpty(&from, 0);
    from.mask = new Mask;
    Path* path = PanCropData_AddPath(data, from.mask);
    ASSERT_NE(path, nullptr);
    for (const MaskPoint& p : corners(kMorphFrom)) ASSERT_NE(PanCropData_AddAnchor(p, path, data, FALSE), nullptr);
    path->Close();
    // The same path a second later: its corners moved, an anchor put on the
    // middle of the top edge and one on the bottom edge.
    PanCropMaskKeyframe to;
    PanCropMaskKeyframe_InitEmpty(&to, kMorphSecond);
    to.mask = new Mask;
    Path* later = to.mask->AddPath(path->id);
    ASSERT_NE(later, nullptr);
    const std::vector<MaskPoint> moved = corners(kMorphTo);
    for (int i = 0; i < 4; ++i) ASSERT_NE(later->AddAnchorAtPoint(path->AnchorAt(i)->id, moved[static_cast<size_t>(i)]), nullptr);
    later->Close();
    const MaskPoint top{(kMorphTo.left + kMorphTo.right) / 2.0, double(kMorphTo.top)};
    const MaskPoint bottom{(kMorphTo.left + kMorphTo.right) / 2.0, double(kMorphTo.bottom)};
    ASSERT_NE(PanCropData_InsertAnchor(later, data, top, top, top, kTangentNone, later->AnchorAt(0)->id), nullptr);
    ASSERT_NE(PanCropData_InsertAnchor(later, data, bottom, bottom, bottom, kTangentNone, later->AnchorAt(3)->id), nullptr);
    ASSERT_EQ(later->AnchorCount(), 6);
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowMask, 0, &from, nullptr), S_OK);
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowMask, kMorphSecond, &to, nullptr), S_OK);
    data->flags |= kPanCropMaskRowEnabled;
  }));
  const std::wstring rendered = work + L"morphed.avi";
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, clip.renderTemplate, rendered));
  const RECT& r = kMorphHalfWay;
  const std::string peer = std::string(clip.peerChain) + ",crop=" + std::to_string(r.right - r.left) + ":" +
                           std::to_string(r.bottom - r.top) + ":" + std::to_string(r.left) + ":" + std::to_string(r.top) +
                           ",pad=" + std::to_string(clip.width) + ":" + std::to_string(clip.height) + ":" +
                           std::to_string(r.left) + ":" + std::to_string(r.top);
  std::string why;
  const std::vector<FramePsnr> measured =
      ComparedFrames(rendered, ClipCopy(clip, work), peer, {kMorphHalfWayFrame}, work, &why);
  ASSERT_EQ(measured.size(), 1u) << why;
  std::printf("mask morph, frame %d: %.2f dB\n", measured[0].frame, measured[0].psnr);
  EXPECT_GE(measured[0].psnr, kPlacedPsnr) << "the half-way rectangle";
  ForgetProjects(made, saved, rendered);
}

// The track's own motion set, made as the Track Motion window makes it.
void OwnMotion(QZPROJECT* project, QZTRACK* track, TrackMotionData** out) {
  void*& motion = track->video.blocks[0].motion;
  if (!motion) {
    auto* set = new TrackMotionData{};
    ASSERT_EQ(TrackMotion_Init(set, track, TrackMotion_ProjectAspect(project), FALSE, TRUE), S_OK);
    motion = set;
  }
  *out = static_cast<TrackMotionData*>(motion);
}

// A folder of its own for one case of a table.
std::wstring CaseFolder(const std::wstring& what, const char* name) {
  return WorkFolder(what + L" " + std::wstring(name, name + strlen(name)));
}

// A project of one event of the clip made by tavro.exe in `work`, changed by
// `edit` and saved as `stem`.tav; `rendered` names its render, `stem`.avi.
void MadeAndEdited(const Clip& clip, const std::wstring& work, const std::wstring& stem, const ProjectEdit& edit,
                   std::wstring* made, std::wstring* saved, std::wstring* rendered) {
  ASSERT_NO_FATAL_FAILURE(MakeProject(clip, work, 1, made));
  *saved = work + stem + L".tav", *rendered = work + stem + L".avi";
  ASSERT_NO_FATAL_FAILURE(Edit(*made, *saved, edit));
}

// The track's own motion as the Track Motion window leaves it: one keyframe
// whose box is the frame at half its size, its top left corner at (60, 40).
void HalfSizeAt(QZPROJECT* project, QZTRACK* track) {
  TrackMotionData* set = nullptr;
  ASSERT_NO_FATAL_FAILURE(OwnMotion(project, track, &set));
  const double aspect = TrackMotion_ProjectAspect(project);
  tBOUNDINGEDITBOX box;
  TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
  // Half-extents in frame heights (x times the display aspect), y up from the middle.
  box.size.x = aspect / 2, box.size.y = 0.5;
  box.position.x = (2.0 * (60 + kStillDv.width / 4) / kStillDv.width - 1.0) * aspect;
  box.position.y = 1.0 - 2.0 * (40 + kStillDv.height / 4) / kStillDv.height;
  ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE), 0);
  ASSERT_TRUE(TrackMotion_HasMotion(set, kTrackMotionAskTransform));
}

TEST(MotionJourney, ATrackMotionBoxRendersAsFfmpegsScaleAndPad) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  // The template's pixels are the project's (10/11): the box lands where it was put.
  ExpectEditedRender(
      kStillDv, L"TrackMotionRender",
      [](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) { HalfSizeAt(project, track); },
      "scale=360:240,pad=720:480:60:40", kScaledPsnr, "half size at (60, 40)");
}

// Two keyframes of the track's own motion, the whole frame at the start and
// the frame at half its size (centred) a second of frames later: the frame
// half way between them is drawn at the size the earlier keyframe's curve
// gives there. Linear: three quarters of the frame; Hold: still the whole
// frame, up to the later keyframe.
struct MotionCurveCase {
  const char* name;
  int curve;
  const char* peer;  // ffmpeg's filters for the frame half way
};
const MotionCurveCase kMotionCurveCases[] = {
    {"Linear", kKeyframeLinear, "scale=1440:810,pad=1920:1080:240:135"},
    {"Hold", kKeyframeHold, "null"},
};
// The progressive clip's frames: an interlaced one would be drawn field by
// field, each field at its own time.
constexpr int kHalfWayFrame = 12;
constexpr int64_t kSecondOfFrames = 9600000;  // 24 frames at 25 a second, in 100-ns units

// Two keyframes of the track's own motion: the whole frame at the start, the
// frame at half its size (centred) at `later`; `curve` goes from the first.
ProjectEdit WholeToHalfSize(int64_t later, int curve) {
  return [later, curve](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    TrackMotionData* set = nullptr;
    ASSERT_NO_FATAL_FAILURE(OwnMotion(project, track, &set));
    tBOUNDINGEDITBOX whole, half;
    TrackMotion_DefaultBox(&whole, kTrackMotionRowPosition, FALSE, project);
    half = whole;
    half.size.x /= 2, half.size.y /= 2;
    ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &whole, FALSE), 0);
    ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, later, &half, FALSE), 0);
    const tQZLIST* row = set->rows[kTrackMotionRowPosition];
    ASSERT_EQ(row->count, 2);
    const int first = TrackMotion_FindKeyframe(row, 0);
    ASSERT_GE(first, 0);
    reinterpret_cast<TrackMotionKeyframeHead*>(static_cast<uint8_t*>(row->items) + size_t(first) * row->itemSize)
        ->curve = curve;
  };
}

// The HD clip's project edited, saved and rendered from the command line:
// its frame half way between the keyframes against the peer's `filters`.
void RenderTheHalfWayFrame(const std::wstring& work, const ProjectEdit& twoKeyframes, const char* filters,
                           const char* what) {
  std::wstring made, saved, rendered;
  ASSERT_NO_FATAL_FAILURE(MadeAndEdited(kHdH264, work, L"curve", twoKeyframes, &made, &saved, &rendered));
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, kHdH264.renderTemplate, rendered));
  ExpectFramesAt(kHdH264, 1, {kHalfWayFrame}, filters, kScaledPsnr, what, rendered, work);
  ForgetProjects(made, saved, rendered);
}

class MotionCurveJourney : public ::testing::TestWithParam<MotionCurveCase> {};

TEST_P(MotionCurveJourney, TheFrameHalfWayBetweenTwoTrackKeyframesFollowsTheEarlierOnesCurve) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const MotionCurveCase& c = GetParam();
  const std::wstring work = CaseFolder(L"motion curve", c.name);
  RenderTheHalfWayFrame(work, WholeToHalfSize(kSecondOfFrames, c.curve), c.peer, c.name);
}

INSTANTIATE_TEST_SUITE_P(Journeys, MotionCurveJourney, ::testing::ValuesIn(kMotionCurveCases),
                         [](const ::testing::TestParamInfo<MotionCurveCase>& info) {
                           return std::string(info.param.name);
                         });

// The first keyframe's curve chosen in the Track Motion window's Keyframe
// section by the keys: Tab from Smoothness opens the Type row's list, Down
// steps from Linear to Hold and Enter keeps it. The frame half way to the
// later keyframe is then still the whole frame.
constexpr DWORD kKeyframeSectionOnly = 1u << 5;
constexpr int kRowsToSmoothness = 5;  // Position, Orientation, Rotation, Keyframe, then it

TEST(MotionJourney, ACurveChosenInTheTrackMotionWindowsTypeListHoldsTheFrameUpToTheNextKeyframe) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TrackMotionSectionsOpen sections(kKeyframeSectionOnly);
  const std::wstring work = WorkFolder(L"TrackMotionTypeList");
  std::wstring made, saved, rendered;
  ASSERT_NO_FATAL_FAILURE(MadeAndEdited(kHdH264, work, L"listed", WholeToHalfSize(kSecondOfFrames, kKeyframeLinear),
                                        &made, &saved, &rendered));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    // Each key goes once the program shows it took the one before: Smoothness
    // open, then the Type list below it, then the list on its next line.
    HWND grid = OpenTrackMotionGridForKeys(program);
    ASSERT_NE(grid, nullptr) << "no Track Motion window: " << program.Failure();
    for (int i = 0; i < kRowsToSmoothness; ++i) program.PressKeysHere({VK_DOWN});
    LONG top = LONG_MIN;
    ASSERT_NE(WaitForRowEditorBelow(program, grid, &top), nullptr) << "Smoothness did not open: " << program.Failure();
    program.PressKeysHere({VK_TAB});
    HWND list = WaitForRowEditorBelow(program, grid, &top);
    ASSERT_NE(list, nullptr) << "Tab did not open the Type list: " << program.Failure();
    const LRESULT linear = SendMessageW(list, LB_GETCURSEL, 0, 0);
    program.PressKeysHere({VK_DOWN});
    ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) != linear; }))
        << "Down did not step the Type list: " << program.Failure();
    program.PressKeysHere({VK_RETURN});
    ASSERT_TRUE(SaveWithKeys(program, saved)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, kHdH264.renderTemplate, rendered));
  ExpectFramesAt(kHdH264, 1, {kHalfWayFrame}, "null", kScaledPsnr, "Hold chosen in the list", rendered, work);
  ForgetProjects(made, saved, rendered);
}

// An interlaced render makes each field at its own instant: NTSC DV's lower
// field at the frame's time, its upper field half a frame later, and the
// track's motion is evaluated at each. The whole frame at the start, the
// frame at half its size (centred) 60 fields of NTSC later, linear: frame 15
// is 30 fields in, its lower field at three quarters of the frame
// (540 x 360), its upper field one field on, at 178/240 of it (534 x 356).
// The upper field composed at the frame's time instead measures about 26 dB.
constexpr int64_t kSixtyNtscFields = 10009980;  // 60 x 166,833 (half of 30000/1001's frame, 100-ns units)
constexpr int kFieldsHalfWayFrame = 15;
constexpr double kFieldPlacedPsnr = 40.0;
struct FieldPlace {
  const char* field;
  int width, height, left, top;  // the frame's box at the field's instant, in pixels
};
const FieldPlace kHalfWayFields[] = {
    {"bottom", 540, 360, 90, 60},
    {"top", 534, 356, 93, 62},
};

// ffmpeg's composition of the frame at a field's instant: each field of the
// media scaled on its own to its share of the box, woven again and placed
// (an even top keeps the fields' parity).
std::string FieldBoxPeer(const FieldPlace& f) {
  const std::string field = "scale=" + std::to_string(f.width) + ":" + std::to_string(f.height / 2);
  return "il=l=d:c=d,split[fu][fl];[fu]crop=iw:ih/2:0:0," + field + "[su];[fl]crop=iw:ih/2:0:ih/2," + field +
         "[sl];[su][sl]vstack,il=l=i:c=i,pad=720:480:" + std::to_string(f.left) + ":" + std::to_string(f.top);
}

TEST(MotionJourney, EachFieldOfAnInterlacedFrameBetweenTwoTrackKeyframesIsPlacedAtItsOwnInstant) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"motion fields");
  std::wstring made, saved, rendered;
  const ProjectEdit twoKeyframes = WholeToHalfSize(kSixtyNtscFields, kKeyframeLinear);
  ASSERT_NO_FATAL_FAILURE(MadeAndEdited(kStillDv, work, L"fields", twoKeyframes, &made, &saved, &rendered));
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, kStillDv.renderTemplate, rendered));
  for (const FieldPlace& f : kHalfWayFields)
    ExpectFramesAt(kStillDv, 1, {kFieldsHalfWayFrame}, FieldBoxPeer(f), kFieldPlacedPsnr, "linear half way", rendered,
                   work, f.field);
  ForgetProjects(made, saved, rendered);
}

// A glow of the track's own motion beside the half-size box, cyan as the
// user chose it (computer RGB): in the rendered frame the glow alone shows
// that cyan and what nothing covers is black, in an 8-bit project (studio RGB
// inside) and in a floating-point full-range one (computer RGB inside).
struct GlowCase {
  const char* name;
  int32_t pixelFormat;  // 0: the project's own
  double gamma;         // the full-range project's compositing gamma
};
const GlowCase kGlowCases[] = {{"EightBit", 0, 0.0}, {"FloatFullRange", kQzPixelFormatFloat, 2.222}};
constexpr int kGlowShiftPixels = 200;  // the glow's offset right of the box
const float kCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};  // R, G, B, A
constexpr double kGlowTolerance = 2.0;

class GlowJourney : public ::testing::TestWithParam<GlowCase> {};

TEST_P(GlowJourney, TheGlowShowsTheColourChosen) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const GlowCase& g = GetParam();
  const std::wstring work = CaseFolder(L"glow", g.name);
  std::wstring made, saved, rendered;
  const ProjectEdit glow = [&](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    HalfSizeAt(project, track);
    auto* set = static_cast<TrackMotionData*>(track->video.blocks[0].motion);
    tBOUNDINGEDITBOX offset;
    offset.SetToDefault();
    offset.position.x = 2.0 * kGlowShiftPixels / kStillDv.width * TrackMotion_ProjectAspect(project);
    ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowGlow, 0, &offset, FALSE), 0);
    TrackMotionFxParams fx{{kCyan[0], kCyan[1], kCyan[2], kCyan[3]}, 0.0, 0.0, kTrackMotionRowGlow};
    TrackMotion_SetKeyframeFx(&fx, set, kTrackMotionRowGlow, 0);
    set->flags |= kTrackMotionGlowOn;
    if (g.pixelFormat) {
      const int context = Project_GetActiveVideoContext(project, FALSE);
      tQZVIDEOEXTENSION format{};
      Project_GetVideoFormat(project, context, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
      VideoExtension_SetGamma(format, g.gamma);
      EXPECT_EQ(Project_SetVideoFormat(project, context, g.pixelFormat, &format, nullptr, nullptr, nullptr, nullptr,
                                       0.0),
                S_OK);
    }
  };
  ASSERT_NO_FATAL_FAILURE(MadeAndEdited(kStillDv, work, L"glow", glow, &made, &saved, &rendered));
  ASSERT_NO_FATAL_FAILURE(Render(saved, 1, kStillDv.renderTemplate, rendered));
  const std::vector<uint8_t> rgb = DecodedRgbFrame(rendered, 0, work);
  ASSERT_EQ(rgb.size(), size_t(kStillDv.width) * kStillDv.height * 3);
  // The box covers (60, 40) to (420, 280); the glow the same shifted right.
  const auto mean = [&](int x0, int y0, int x1, int y1, int channel) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += rgb[(size_t(y) * kStillDv.width + x) * 3 + channel];
    return sum / (double(x1 - x0) * (y1 - y0));
  };
  for (int c = 0; c < 3; ++c) {
    const double glow = mean(440, 60, 600, 260, c), empty = mean(640, 320, 710, 470, c);
    std::printf("%s: channel %d, glow %.2f, empty %.2f\n", g.name, c, glow, empty);
    EXPECT_NEAR(glow, kCyan[c] * 255.0, kGlowTolerance) << "the glow, channel " << c;
    EXPECT_NEAR(empty, 0.0, kGlowTolerance) << "nothing there, channel " << c;
  }
  ForgetProjects(made, saved, rendered);
}

INSTANTIATE_TEST_SUITE_P(Journeys, GlowJourney, ::testing::ValuesIn(kGlowCases),
                         [](const ::testing::TestParamInfo<GlowCase>& info) { return std::string(info.param.name); });

// The Track Motion window as the user works it in tavro.exe, from the keys
// and the mouse: the video track selected by a click on its header, Tools >
// Video > Track Motion, the view's menu flipping the box at the start, Ctrl+A
// and Ctrl+C on the view copying that keyframe, Restore Box putting the
// start back, a click in the window's keyframe strip moving the cursor on,
// Ctrl+V on the view (or Ctrl+Shift+V on the strip) pasting the flipped
// keyframe there, File > Save. The
// saved project holds the two keyframes; tavro.exe renders it, and after the
// pasted keyframe the frames are ffmpeg's mirror of the clip, before it the
// clip as it is.
constexpr wchar_t kMotionJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kTrackMotionClass[] = L"Tavro.Class.TrackMotion";
constexpr wchar_t kModelViewClass[] = L"ModelViewCtrl";
constexpr wchar_t kStoredPlacements[] = L"101";
constexpr int kMotionJourneyHeaderX = 40;  // on the name side of a track's header
constexpr int kMotionJourneyScanStep = 8;
// On the first track's header, below the rulers.
constexpr POINT kMotionJourneyFirstHeader{kMotionJourneyHeaderX, 90};
constexpr DWORD kMotionJourneyMenuWaitMs = 3000;
constexpr int kViewMenuFlip = 6;      // Restore View, Restore Box, Rotation, Size, Centre, Flip Horizontal
constexpr int kViewMenuRestoreBox = 2;
// Seconds of the still clip: a project longer than the keyframe strip's
// shortest extent, so that a click in the middle of the strip lands inside it.
constexpr int kCopyEvents = 30;
constexpr int kStableLayoutPolls = 5;
constexpr DWORD kLayoutPollMs = 50;

// A shown window of the class anywhere in the program (docked or floating).
HWND FindInProgram(const RunningProgram& program, const wchar_t* className) {
  return FindShownProgramWindow(program, className);
}

bool MotionJourneyMenuOpen() { return FindWindowW(L"#32768", nullptr) != nullptr; }

// The view menu's item `down` places from its top, chosen with the keys.
void ChooseFromViewMenu(RunningProgram& program, HWND view, int down) {
  RECT r{};
  GetClientRect(view, &r);
  program.RightClick(view, POINT{r.right / 2, r.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([] { return MotionJourneyMenuOpen(); }, kMotionJourneyMenuWaitMs)) << "no view menu";
  for (int i = 0; i < down; ++i) program.PressKeysHere({VK_DOWN});
  program.PressKeysHere({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([] { return !MotionJourneyMenuOpen(); }, kMotionJourneyMenuWaitMs)) << program.Failure();
}

// Waits until the window's place has held for a few polls.
bool Settled(RunningProgram& program, HWND window) {
  RECT last{};
  int same = 0;
  return program.WaitUntil([&] {
    RECT now{};
    GetWindowRect(window, &now);
    same = EqualRect(&now, &last) ? same + 1 : 0;
    last = now;
    Sleep(kLayoutPollMs);  // the polls' spacing: the place holds for a quarter of a second
    return same >= kStableLayoutPolls && now.right > now.left;
  });
}

// The track's keyframes of the Position row, read from the saved project.
std::vector<TrackMotionKeyframe> SavedPositionKeyframes(const std::wstring& path) {
  std::vector<TrackMotionKeyframe> keys;
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(Project_OpenFromPath(path.c_str(), &project, FALSE)) && project) {
    QZTRACK* track = FirstVideoTrack(project);
    const auto* set = track ? static_cast<const TrackMotionData*>(track->video.blocks[0].motion) : nullptr;
    const tQZLIST* row = set ? set->rows[kTrackMotionRowPosition] : nullptr;
    for (int i = 0; row && i < row->count; ++i) keys.push_back(*QzList_Item<TrackMotionKeyframe>(row, i));
    Project_Destroy(project, TRUE, FALSE);
  }
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
  return keys;
}

// Down the track list until a click selects the video track and the Tools >
// Video command opens its window of `windowClass` on it (without a selected
// track the command does nothing).
void OpenTrackWindow(RunningProgram& program, UINT command, const wchar_t* windowClass, HWND* window) {
  HWND timeline = program.FindChild(kMotionJourneyTrackViewClass);
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(Settled(program, timeline));
  *window = nullptr;
  RECT list{};
  GetClientRect(timeline, &list);
  for (int y = kMotionJourneyScanStep; !*window && y < list.bottom / 2; y += kMotionJourneyScanStep) {
    program.Click(timeline, POINT{kMotionJourneyHeaderX, y});
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    program.WaitUntil([&] { return (*window = FindInProgram(program, windowClass)) != nullptr; }, kMotionJourneyMenuWaitMs);
  }
}

// Tools > Video > Track Motion.
void OpenTrackMotion(RunningProgram& program, HWND* window) {
  ASSERT_NO_FATAL_FAILURE(OpenTrackWindow(program, CMD_TOOLS_VIDEO_TRACK_MOTION, kTrackMotionClass, window));
  ASSERT_NE(*window, nullptr) << "Tools > Video > Track Motion opened no window";
}

// The program started on the project, with the Track Motion window opened
// on its video track: its part of the class, in its settled place.
void StartOnTrackMotion(RunningProgram& program, const std::wstring& made, const wchar_t* partClass, HWND* part) {
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program, &window));
  *part = FindWindowExW(window, nullptr, partClass, nullptr);
  ASSERT_NE(*part, nullptr);
  ASSERT_TRUE(Settled(program, *part));
}

// The paste keys: Ctrl+V on the view, and Ctrl+Shift+V, the paste insert,
// on the keyframe strip just clicked (keyframes have no time to make room
// in: it is the same paste).
struct PasteKeys {
  const char* name;
  std::vector<WORD> keys;
  const wchar_t* work;
  bool onStrip;  // the keys go to the strip, not the view
};

void CopyPasteAndRender(const PasteKeys& paste) {
  SCOPED_TRACE(paste.name);
  DeleteStored(kStoredPlacements);  // the tool windows where a first run puts them
  const std::wstring work = WorkFolder(paste.work);
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, kCopyEvents, &made));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program, &window));
    HWND view = FindWindowExW(window, nullptr, kModelViewClass, nullptr);
    HWND strip = FindWindowExW(window, nullptr, kMotionJourneyTrackViewClass, nullptr);
    ASSERT_TRUE(view && strip);
    ASSERT_TRUE(Settled(program, view));
    ASSERT_TRUE(Settled(program, strip));

    ASSERT_NO_FATAL_FAILURE(ChooseFromViewMenu(program, view, kViewMenuFlip));
    program.Click(view, POINT{2, 2});  // the view's corner: the focus, no drag
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == view; })) << "the view has no focus";
    // The window may float: the keys go to it where it is, not to the frame.
    program.PressKeysHere({VK_CONTROL, 'A'});
    program.PressKeysHere({VK_CONTROL, 'C'});
    ASSERT_TRUE(program.WaitUntil([] {
      return IsClipboardFormatAvailable(RegisterClipboardFormatW(L"Ulvo Tavro Video Track Motion Keyframes 0")) != 0;
    })) << "Ctrl+C put no keyframes on the clipboard";
    ASSERT_NO_FATAL_FAILURE(ChooseFromViewMenu(program, view, kViewMenuRestoreBox));
    // The strip's cursor on, well inside the project.
    RECT area{};
    GetClientRect(strip, &area);
    program.Click(strip, POINT{area.right / 2, area.bottom / 2});
    HWND pasteOn = paste.onStrip ? strip : view;
    if (!paste.onStrip) program.Click(view, POINT{2, 2});
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == pasteOn; })) << "no focus where the keys go";
    // Ctrl+S after Ctrl+V in the same input queue: the save comes after the paste.
    const ULONGLONG before = WriteTime(made);
    program.PressKeysHere(paste.keys);
    program.PressKeysHere({VK_CONTROL, 'S'});
    ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); })) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kStoredPlacements);

  const std::vector<TrackMotionKeyframe> keys = SavedPositionKeyframes(made);
  ASSERT_EQ(keys.size(), 2u) << "the restored start and the pasted keyframe";
  EXPECT_EQ(keys[0].time, 0);
  EXPECT_GT(keys[0].box.size.x, 0) << "the start was restored";
  EXPECT_GT(keys[1].time, 0);
  EXPECT_DOUBLE_EQ(keys[1].box.size.x, -keys[0].box.size.x) << "the pasted keyframe is the flipped box";
  EXPECT_DOUBLE_EQ(keys[1].box.size.y, keys[0].box.size.y);

  // The first second, and a second from a whole second after the pasted
  // keyframe: the still clip's frames are all one picture.
  const int after = static_cast<int>(keys[1].time / 10000000) + 1;
  ASSERT_LT(after, kCopyEvents) << "the strip's click put the cursor past the project";
  const std::wstring start = work + L"start.avi", rendered = work + L"pasted.avi";
  ASSERT_NO_FATAL_FAILURE(Render(made, 1, kStillDv.renderTemplate, start));
  ASSERT_NO_FATAL_FAILURE(Render(made, 1, kStillDv.renderTemplate, rendered, after));
  const std::string still = std::string(kStillDv.peerChain);
  std::string why;
  // The box moves from the start to the pasted keyframe at once: only the
  // instant 0 is the start's box, the lower field of the first frame (NTSC
  // DV's first). Its upper field, half a frame later, is already on its way
  // to the flip, by as much as the pasted keyframe is near (where the strip's
  // click put the cursor): it is left out.
  std::printf("the pasted keyframe at %.3f s\n", static_cast<double>(keys[1].time) / 1e7);
  for (const auto& [file, filters, field, frames, what] :
       {std::tuple{start, still, "bottom", std::vector<int>{0}, "the start as it is, its first field"},
        std::tuple{rendered, still + ",hflip", "", std::vector<int>{0, kStillDv.frames / 2},
                   "mirrored after the pasted keyframe"}}) {
    const std::wstring source = ClipCopy(kStillDv, work);
    const std::vector<FramePsnr> measured = field[0] ? ComparedFields(file, source, filters, field, frames, work, &why)
                                                     : ComparedFrames(file, source, filters, frames, work, &why);
    ASSERT_EQ(measured.size(), frames.size()) << what << ": " << why;
    for (const FramePsnr& m : measured) {
      std::printf("%s, frame %d: %.2f dB\n", what, m.frame, m.psnr);
      EXPECT_GE(m.psnr, kPlacedPsnr) << what << ", frame " << m.frame;
    }
  }
  DeleteFileW(start.c_str());
  ForgetProjects(made, made, rendered);
}

TEST(MotionJourney, AKeyframeCopiedAndPastedInTheTrackMotionWindowRendersAsFfmpegsMirror) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  for (const PasteKeys& paste :
       {PasteKeys{"Ctrl+V on the view", {VK_CONTROL, 'V'}, L"TrackMotionPaste", false},
        PasteKeys{"Ctrl+Shift+V on the strip", {VK_CONTROL, VK_SHIFT, 'V'}, L"TrackMotionPasteInsert", true}})
    CopyPasteAndRender(paste);
}

// The Track Motion window's keyframe strip, as a user adds and removes
// keyframes in it: a click on empty space puts the strip's cursor there, and
// Insert (or numeric +) adds a keyframe at the cursor unless one lies there
// already; a double click on empty space adds one where it is; Delete (or
// numeric -) deletes the selected one. What Ctrl+S saves is checked.
struct StripKeyframeCase {
  const char* name;
  std::vector<std::vector<WORD>> keys;  // pressed one after another after the click
  bool doubleClick;                     // a double click on empty space after the keys
  size_t saved;                         // keyframes of the Position row in the saved project
};
const StripKeyframeCase kStripKeyframeCases[] = {
    {"Insert adds a keyframe at the cursor", {{VK_INSERT}}, false, 2},
    {"numeric + adds one too", {{VK_ADD}}, false, 2},
    {"a second Insert at the same cursor adds nothing", {{VK_INSERT}, {VK_INSERT}}, false, 2},
    {"Delete takes the added keyframe away again", {{VK_INSERT}, {VK_DELETE}}, false, 1},
    {"numeric - deletes it too", {{VK_INSERT}, {VK_SUBTRACT}}, false, 1},
    {"a double click on empty space adds a keyframe there", {}, true, 2},
};

void EditStripKeyframes(const StripKeyframeCase& c, const std::wstring& made) {
  SCOPED_TRACE(c.name);
  DeleteStored(kStoredPlacements);  // the tool windows where a first run puts them
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnTrackMotion(program, made, kMotionJourneyTrackViewClass, &strip));
  RECT area{};
  GetClientRect(strip, &area);
  program.Click(strip, POINT{area.right / 2, area.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == strip; })) << "the strip has no focus";
  for (const std::vector<WORD>& keys : c.keys) program.PressKeysHere(keys);
  if (c.doubleClick) program.DoubleClick(strip, POINT{area.right * 3 / 4, area.bottom / 2});
  // Ctrl+S after the keys in the same input queue: the save comes after them.
  const ULONGLONG before = WriteTime(made);
  program.PressKeysHere({VK_CONTROL, 'S'});
  ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteStored(kStoredPlacements);
  const std::vector<TrackMotionKeyframe> keys = SavedPositionKeyframes(made);
  ASSERT_EQ(keys.size(), c.saved);
  EXPECT_EQ(keys[0].time, 0) << "the track's first keyframe stays at the start";
  if (c.saved > 1) EXPECT_GT(keys[1].time, 0) << "the added keyframe lies where the strip's cursor was";
}

TEST(KeyframeStripJourney, KeysAndADoubleClickInTheTrackMotionStripAddAndDeleteKeyframesInTheSavedProject) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"StripKeyframes");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, kCopyEvents, &made));
  const std::wstring edited = work + L"edited.tav";
  for (const StripKeyframeCase& c : kStripKeyframeCases) {
    ASSERT_TRUE(CopyFileW(made.c_str(), edited.c_str(), FALSE));
    EditStripKeyframes(c, edited);
  }
  ForgetProjects(made, edited, edited);
}

// A video track's keyframe lane in the main timeline takes the right button:
// its menu on a keyframe sets the interpolation, saved with Ctrl+S. And the
// keyframe strips show each stretch's interpolation while the internal
// preference "Draw Keyframe Gradients" (metric 10581) is stored on: a track
// of two Position keyframes (the first slow), Tools > Video > Track Motion,
// and the window's strip, as the program paints it, holds a grey ramp of
// many levels rising or falling along its row (with the preference off, the
// default, the rows keep their plain fill: the strip's own tests).
constexpr int kGradientRampLevels = 24;  // distinct grey levels along one stretch, at least
constexpr int kGradientKeyframeSeconds = 10;
constexpr int kLaneMenuFast = 3;
constexpr int kLaneGlyphSpan = 16;  // pixels around a lane's keyframe mark, at most  // Down presses from the top of a lane keyframe's menu to Fast
constexpr uint32_t kTrackKeyframeLanesExpanded = 0x80000;

// The longest run along one pixel row of grey pixels whose level only rises
// or only falls, counted in distinct levels.
int LongestGreyRamp(const Picture& p) {
  int best = 0;
  for (int y = 0; y < p.height; ++y) {
    int levels = 0, direction = 0, last = -1;
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.pixels[static_cast<size_t>(y) * p.width + x];
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r != g || g != b) {
        levels = 0, direction = 0, last = -1;
        continue;
      }
      if (last >= 0 && r != last) {
        const int now = r > last ? 1 : -1;
        if (direction != 0 && now != direction) levels = 1;
        direction = now;
        ++levels;
      } else if (last < 0) {
        levels = 1;
      }
      last = r;
      best = std::max(best, levels);
    }
  }
  return best;
}

// A picture as a PPM file, to look at.
void SavePicture(const Picture& p, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fprintf(f, "P6 %d %d 255\n", p.width, p.height);
  for (uint32_t c : p.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                  static_cast<unsigned char>(c)};
    fwrite(rgb, 1, 3, f);
  }
  fclose(f);
}

TEST(MotionJourney, ALaneKeyframesMenuSetsItsInterpolationAndTheStripsShowEachStretchsInterpolation) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"KeyframeGradients");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, kCopyEvents, &made));
  Edit(made, made, [](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    HalfSizeAt(project, track);
    auto* set = static_cast<TrackMotionData*>(track->video.blocks[0].motion);
    tBOUNDINGEDITBOX box;
    TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
    ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, kGradientKeyframeSeconds * 10000000LL, &box, FALSE),
              0);
    tQZLIST* row = set->rows[kTrackMotionRowPosition];
    ASSERT_TRUE(row && row->count == 2);
    QzList_Item<TrackMotionKeyframe>(row, 0)->curve = kKeyframeSlow;
    track->flags |= kTrackKeyframeLanesExpanded;  // the track's keyframe lanes shown, a row each
  });
  StoreNumber(L"10581", 1);
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(made))) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
    {
      // The main timeline's keyframe lane of the track: the right button's
      // menu on the linear keyframe at 10 s, Fast chosen with the keys, Ctrl+S.
      HWND timeline = program.FindChild(kMotionJourneyTrackViewClass);
      ASSERT_NE(timeline, nullptr);
      ASSERT_TRUE(Settled(program, timeline));
      const COLORREF linear = Keyframe_InterpolationColour(kKeyframeLinear);
      const uint32_t linearRgb = Rgb(GetRValue(linear), GetGValue(linear), GetBValue(linear));
      Picture view;
      RECT glyph{}, last{};
      // Until the mark stands where it stood in the read before (the track
      // list takes its width after the window's place has settled).
      ASSERT_TRUE(program.WaitUntil([&] {
        last = glyph;
        Sleep(kLayoutPollMs);
        if (!AskWindowPicture(program, timeline, &view)) return false;
        // Right of the track list, where the lanes lie: the first pixel of
        // the mark's colour, and the mark around it.
        const RECT right{view.width / 4, 0, view.width, view.height};
        const RECT any = BoxIn(view, right, linearRgb);
        if (Area(any) == 0) return false;
        glyph = BoxIn(view, RECT{right.left, any.top, view.width, any.top + kLaneGlyphSpan}, linearRgb);
        glyph = BoxIn(view, RECT{glyph.left - kLaneGlyphSpan / 2, any.top, glyph.left + kLaneGlyphSpan / 2,
                                 any.top + kLaneGlyphSpan}, linearRgb);
        return Area(glyph) > 0 && EqualRect(&glyph, &last);
      })) << "no linear keyframe shows in the timeline's lane";
      if (const char* shot = getenv("TAVRO_KEYFRAME_LANE_SHOT")) SavePicture(view, shot);
      std::printf("lane keyframe mark at x %ld to %ld, y %ld to %ld\n", glyph.left, glyph.right, glyph.top, glyph.bottom);
      program.RightClick(timeline, POINT{(glyph.left + glyph.right) / 2, (glyph.top + glyph.bottom) / 2});
      ASSERT_TRUE(program.WaitUntil([] { return MotionJourneyMenuOpen(); }, kMotionJourneyMenuWaitMs))
          << "no menu on the lane's keyframe";
      // Delete, then linear, fast (the separator is skipped).
      for (int i = 0; i < kLaneMenuFast; ++i) program.PressKeysHere({VK_DOWN});
      program.PressKeysHere({VK_RETURN});
      ASSERT_TRUE(program.WaitUntil([] { return !MotionJourneyMenuOpen(); }, kMotionJourneyMenuWaitMs));
      const ULONGLONG before = WriteTime(made);
      program.PressKeysHere({VK_CONTROL, 'S'});
      ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); })) << "Ctrl+S saved nothing";
    }
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program, &window));
    HWND strip = FindWindowExW(window, nullptr, kMotionJourneyTrackViewClass, nullptr);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(Settled(program, strip));
    Picture picture;
    int ramp = 0;
    // The strip paints its rows once its source is set: read it until the
    // slow keyframe's mark and the ramp show.
    const COLORREF mark = Keyframe_InterpolationColour(kKeyframeSlow);
    const uint32_t markRgb = Rgb(GetRValue(mark), GetGValue(mark), GetBValue(mark));
    EXPECT_TRUE(program.WaitUntil([&] {
      RedrawWindow(strip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      if (!AskWindowPicture(program, strip, &picture) || picture.Count(markRgb) == 0) return false;
      ramp = LongestGreyRamp(picture);
      return ramp >= kGradientRampLevels;
    })) << "the strip shows no slow keyframe or no ramp between the keyframes: " << ramp << " levels";
    if (const char* shot = getenv("TAVRO_KEYFRAME_GRADIENT_SHOT")) SavePicture(picture, shot);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(L"10581");
  DeleteStored(kStoredPlacements);
  const std::vector<TrackMotionKeyframe> keys = SavedPositionKeyframes(made);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].curve, kKeyframeSlow) << "the first keyframe keeps its interpolation";
  EXPECT_EQ(keys[1].curve, kKeyframeFast) << "the lane's menu made the second keyframe fast";
  ForgetProjects(made, std::wstring(), std::wstring());
}

// A track's effect moved after the track's motion in tavro.exe: the test
// plug-ins' invert on the track of the half-size box, Tools > Video > Video
// Track FX on the selected track, a click on the row's pre/post toggle in the
// window's keyframe strip and Ctrl+S: the saved chain holds the effect after
// the motion, and its render inverts every row of the placed box.
constexpr wchar_t kVideoFxClass[] = L"Tavro.Class.VideoFxView";
constexpr wchar_t kMotionJourneyInvertName[] = L"Invert";  // the test plug-ins' invert, as the chooser lists it
constexpr wchar_t kVideoFxClientClass[] = L"Tavro.VFxViewParent";  // the Video FX window's drop target
constexpr char kInvertId[] = "{Plume:net.tavro.test.invert}";

// Where the first row's pre/post toggle of a keyframe strip of the remote
// strip's size lies (strip coordinates): a strip of the program's own code,
// laid out alike in this process with a source of one such row.
bool ToggleOfAStripLike(HWND remote, POINT* centre) {
  RECT size{};
  GetClientRect(remote, &size);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroJourneyStripParent";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, size.right + 40, size.bottom + 60,
                                nullptr, nullptr, wc.hInstance, nullptr);
  KeyframeStrip* strip = nullptr;
  if (!parent || FAILED(KeyframeStrip_Create(&strip, parent, 1))) {
    if (parent) DestroyWindow(parent);
    return false;
  }
  MoveWindow(KeyframeStrip_Window(strip), 0, 0, size.right, size.bottom, TRUE);
  KeyframeSourceDesc d{};
  d.kind = kVideoFxOwnerTrack;
  d.GetRowButton = [](KeyframeSourceDesc*, int) { return static_cast<int>(kRowButtonPrePost); };
  d.GetRowCount = [](KeyframeSourceDesc*) { return 1; };
  d.GetExtent = [](KeyframeSourceDesc*, int64_t* start) -> int64_t {
    if (start) *start = 0;
    return 10000000;
  };
  d.GetKeyframeCount = [](KeyframeSourceDesc*, int) { return 0; };
  KeyframeStrip_SetSource(strip, &d);
  RECT button{};
  const bool found = KeyframeStrip_RowButtonRect(&button, strip, 0) == kRowButtonPrePost;
  *centre = POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  KeyframeStrip_Destroy(strip);
  DestroyWindow(parent);
  return found;
}

// The program's video plug-ins (the test plug-ins among them) listed for
// the project code while it lives.
using ProgramPlugIns = JourneyPlugIns;

// The still NTSC DV project with the test plug-ins' invert on its track,
// before the motion (where a track effect goes), and the track on the
// half-size box: made in `work` as `*withFx`; `*made` is the plain project.
// The caller sets OFX_PLUGIN_PATH to the test plug-ins first.
void MakeInvertedBoxProject(const std::wstring& work, std::wstring* made, std::wstring* withFx) {
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, made));
  *withFx = work + L"withfx.tav";
  const ProgramPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok);
  Edit(*made, *withFx, [](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    HalfSizeAt(project, track);
    const std::string id = kInvertId;
    const VideoPlugInDescriptor* invert =
        VideoPlugInList_Get()->FindById(std::wstring(id.begin(), id.end()).c_str(), kVideoPlugInKindEffect);
    ASSERT_NE(invert, nullptr);
    CVideoPluginInstance* instance = nullptr;
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&track->video.fxChain, invert, &instance, track, kVideoFxOwnerTrack, 0,
                                                -1, -1),
              S_OK);
  });
}

// Points OFX_PLUGIN_PATH at the test plug-ins while it lives.
struct TestPlugInPath {
  TestPlugInPath() {
    const std::wstring plugIns = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1) +
                                 L"..\\plumeengine\\OFX Video Plug-Ins";
    found = FileExists(plugIns + L"\\invert.ofx");
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugIns.c_str());
  }
  ~TestPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  bool found = false;
};

// The invert before the motion, rendered from the command line (interlaced
// NTSC, so in field passes): it turns the track's own picture, which the
// half-size box then places, as ffmpeg's negate before its scale and pad.
TEST(MotionJourney, ATrackEffectBeforeTheMotionIsPlacedByTheHalfSizeBoxInAnInterlacedRender) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestPlugInPath path;
  ASSERT_TRUE(path.found);
  const std::wstring work = WorkFolder(L"TrackFxBeforeMotion");
  std::wstring made, withFx;
  ASSERT_NO_FATAL_FAILURE(MakeInvertedBoxProject(work, &made, &withFx));
  const std::wstring rendered = work + L"beforefx.avi";
  ASSERT_NO_FATAL_FAILURE(Render(withFx, 1, kStillDv.renderTemplate, rendered));
  ExpectFrames(kStillDv, 1, 0, "negate,scale=360:240,pad=720:480:60:40", kScaledPsnr,
               "inverted before the half-size box", rendered, work);
  ForgetProjects(made, withFx, rendered);
}

// The user selects the track (a click on its header) and opens its chain
// (Tools > Video > Video Track FX); the Pre/Post toggle of the effect's row in
// the window's keyframe strip is clicked, pinning it after the motion.
void PinTheTrackEffectAfterTheMotion(RunningProgram& program, HWND* window) {
  ASSERT_NO_FATAL_FAILURE(OpenTrackWindow(program, CMD_TOOLS_VIDEO_VIDEO_TRACK_FX, kVideoFxClass, window));
  ASSERT_NE(*window, nullptr) << "Tools > Video > Video Track FX opened no window";
  HWND strip = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    return (strip = FindShownDescendant(*window, kMotionJourneyTrackViewClass)) != nullptr;
  })) << "the window has no keyframe strip";
  ASSERT_TRUE(Settled(program, strip));
  POINT toggle{};
  ASSERT_TRUE(ToggleOfAStripLike(strip, &toggle));
  program.Click(strip, toggle);
}

// The project of the inverted box with its effect pinned after the motion in
// the Video FX window and `more` done there, saved with Ctrl+S; the saved
// chain's effects read back, pinned after the motion or not.
void PinAndSave(const std::wstring& work, std::wstring* made, std::wstring* withFx,
                const std::function<void(RunningProgram&, HWND)>& more, std::vector<bool>* pinnedLast) {
  ASSERT_NO_FATAL_FAILURE(MakeInvertedBoxProject(work, made, withFx));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(*withFx))) << program.Failure();
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(PinTheTrackEffectAfterTheMotion(program, &window));
    if (more) ASSERT_NO_FATAL_FAILURE(more(program, window));
    const ULONGLONG before = WriteTime(*withFx);
    program.PressKeys({VK_CONTROL, 'S'});
    ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(*withFx) != before && Readable(*withFx); }))
        << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kStoredPlacements);
  const ProgramPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok);
  Edit(*withFx, work + L"read.tav", [&](QZPROJECT*, QZTRACK* track, const std::vector<QZEVENT*>&) {
    for (int i = 0; track->video.fxChain && i < track->video.fxChain->Count(); ++i)
      pinnedLast->push_back(track->video.fxChain->GetAt(i)->IsPinnedLast() != FALSE);
  });
  DeleteFileW((work + L"read.tav").c_str());
}

TEST(MotionJourney, ATrackEffectsPrePostToggleInTheVideoFxWindowMovesItAfterTheMotionInTheSavedProject) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestPlugInPath path;
  ASSERT_TRUE(path.found);
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"TrackFxAfterMotion");
  std::wstring made, withFx;
  // The saved chain: the effect now after the track's motion.
  std::vector<bool> pinnedLast;
  ASSERT_NO_FATAL_FAILURE(PinAndSave(work, &made, &withFx, nullptr, &pinnedLast));
  EXPECT_EQ(pinnedLast, std::vector<bool>{true}) << "the click on the toggle left the effect before the motion";
  // The saved project rendered (interlaced NTSC, so in field passes): the
  // invert after the motion turns every row of the placed box, as ffmpeg's
  // negate of its scale before the pad. The invert keeps alpha, so what
  // lies around the box stays transparent: black in the file.
  const std::wstring rendered = work + L"afterfx.avi";
  ASSERT_NO_FATAL_FAILURE(Render(withFx, 1, kStillDv.renderTemplate, rendered));
  ExpectFrames(kStillDv, 1, 0, "scale=360:240,negate,pad=720:480:60:40", kScaledPsnr, "inverted after the half-size box",
               rendered, work);
  ForgetProjects(made, withFx, rendered);
}

// The effect pinned after the motion, the user adds a second invert with the
// window's Plug-In Chain button (the chooser's Invert, Add, OK): the one
// added goes before the pinned effect, which stays last in the saved chain.
TEST(MotionJourney, AnEffectAddedInTheChooserGoesBeforeTheTrackEffectPinnedAfterTheMotion) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestPlugInPath path;
  ASSERT_TRUE(path.found);
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"TrackFxPinnedChooser");
  std::wstring made, withFx;
  std::vector<bool> pinnedLast;
  ASSERT_NO_FATAL_FAILURE(PinAndSave(work, &made, &withFx, [](RunningProgram& program, HWND window) {
    HWND chooserButton = FindControl(window, kVfxIdChain);
    ASSERT_NE(chooserButton, nullptr) << "the window has no Plug-In Chain button";
    RECT box{};
    GetClientRect(chooserButton, &box);
    program.Click(chooserButton, POINT{box.right / 2, box.bottom / 2});
    HWND chooser = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (chooser = FindPlugInChooser(program)) != nullptr; }))
        << "the Plug-In Chain button opened no chooser; " << program.Failure();
    ASSERT_TRUE(AddFromPlugInChooser(program, chooser, kMotionJourneyInvertName));
  }, &pinnedLast));
  EXPECT_EQ(pinnedLast, (std::vector<bool>{false, true})) << "the saved chain's effects, pinned after the motion or not";
  ForgetProjects(made, withFx, work + L"read.tav");
}

// The Track Motion window across projects: the project opened again (its
// path handed to the running program) replaces the one the window shows, and
// the window shows the same track of the new project; File > Close leaves
// an empty project without a track of that id, and the window closes. The program goes on and ends
// cleanly.
TEST(MotionJourney, TheTrackMotionWindowFollowsItsTrackIntoAReopenedProjectAndClosesWithoutIt) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"TrackMotionReopen");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program, &window));
    const std::wstring title = WindowText(window);
    const size_t heard = program.Notices().size();
    EXPECT_EQ(program.HandOver(Quoted(made)), 0u);
    ASSERT_TRUE(program.WaitForStatus(L"Idle", heard)) << program.Failure();
    // A tick of the window later it shows the track of the opened project.
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(window) == title; })) << Narrow(WindowText(window));
    EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window)) << "the window stays on the track of the same id";
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_CLOSE, 0), 0);
    EXPECT_TRUE(program.WaitUntil([&] { return !FindInProgram(program, kTrackMotionClass); }))
        << "the window closes with no track of its id in the new project";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kStoredPlacements);
  DeleteFileW(made.c_str());
}

// The Event Pan/Crop window's workspace options from one run to the next:
// the event selected (Edit > Select All), Tools > Video > Video Event
// Pan/Crop, the snap button clicked on; after a restart the window opens
// with snap on again.
constexpr wchar_t kPanCropMainClass[] = L"Tavro.Class.EventPanCrop.Main";
constexpr wchar_t kPanCropWorkspaceClass[] = L"Tavro.Class.EventPanCrop.Workspace";
constexpr int kSnapButton = 1256;

// The window's snap button (a push-like check box), or null.
HWND SnapButton(HWND window) {
  HWND button = GetDlgItem(window, kSnapButton);
  return button && IsWindowVisible(button) ? button : nullptr;
}

void OpenPanCrop(RunningProgram& program, const std::wstring& project, HWND* window) {
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return (*window = FindInProgram(program, kPanCropMainClass)) != nullptr; }))
      << "Tools > Video > Video Event Pan/Crop opened no window; " << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return SnapButton(*window) != nullptr; })) << "no snap button";
  ASSERT_TRUE(Settled(program, SnapButton(*window)));
}

bool SnapOn(HWND window) {
  HWND button = SnapButton(window);
  return button && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ClickSnap(RunningProgram& program, HWND window) {
  HWND button = SnapButton(window);
  ASSERT_NE(button, nullptr);
  RECT r{};
  GetClientRect(button, &r);
  program.Click(button, POINT{r.right / 2, r.bottom / 2});
}

// A one-event project of the still clip, the window's stored options and
// placements gone (as at a first run), and their forgetting afterwards.
void FreshPanCropProject(const std::wstring& work, std::wstring* made) {
  ForgetPanCropWorkspaceOptions();
  DeleteStored(kStoredPlacements);
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, made));
}

// The program closed, its question about saving answered No.
void CloseWithoutSaving(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

void ForgetPanCropProject(const std::wstring& made) {
  ForgetPanCropWorkspaceOptions();
  DeleteStored(kStoredPlacements);
  DeleteFileW(made.c_str());
}

// A track deleted with its windows open (its header clicked, then Delete):
// the Track Motion window closes, the Video FX window that showed the track's
// effect names no plug-in of it, and the Event Pan/Crop window does not go
// back to the track's event (kept for undo), so it names the event no more.
// Clicks in the windows left, Edit > Undo (the track back) and a save find
// nothing gone, and the program ends cleanly.
TEST(MotionJourney, ADeletedTrackLeavesNoWindowOnItOrOnItsEvent) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestPlugInPath path;
  ASSERT_TRUE(path.found);
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"DeletedTrackWindows");
  std::wstring made, withFx;
  ASSERT_NO_FATAL_FAILURE(MakeInvertedBoxProject(work, &made, &withFx));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(withFx))) << program.Failure();
    // The event's pan/crop first (Edit > Select All), then the track's windows
    // from a click on its header, which leaves it the focus track.
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
    HWND panCrop = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (panCrop = FindInProgram(program, kPanCropMainClass)) != nullptr; }))
        << "Tools > Video > Video Event Pan/Crop opened no window; " << program.Failure();
    // Its caption names the event's media.
    std::wstring onEvent;
    ASSERT_TRUE(program.WaitUntil([&] { return (onEvent = WindowText(panCrop)).find(L"clip") != std::wstring::npos; }))
        << "the Event Pan/Crop window names no event: " << Narrow(onEvent);
    HWND timeline = program.FindChild(kMotionJourneyTrackViewClass);
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(Settled(program, timeline));
    RECT list{};
    GetClientRect(timeline, &list);
    HWND fx = nullptr;
    POINT header{kMotionJourneyHeaderX, kMotionJourneyScanStep};
    for (; header.y < list.bottom / 2; header.y += kMotionJourneyScanStep) {
      program.Click(timeline, header);
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX, 0), 0);
      if (program.WaitUntil([&] { return (fx = FindInProgram(program, kVideoFxClass)) != nullptr; },
                            kMotionJourneyMenuWaitMs))
        break;
    }
    ASSERT_NE(fx, nullptr) << "Tools > Video > Video Track FX opened no window";
    ASSERT_TRUE(Settled(program, fx));
    const std::wstring shown = WindowText(fx);
    ASSERT_NE(shown.find(L':'), std::wstring::npos) << "the window names no plug-in: " << Narrow(shown);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_TRACK_MOTION, 0), 0);
    ASSERT_TRUE(program.WaitUntil([&] { return FindInProgram(program, kTrackMotionClass) != nullptr; }))
        << "Tools > Video > Track Motion opened no window";
    // A click on the track's header gives the track list the keys (the scan
    // above can end on the rulers, as the commands act on the focus track);
    // Delete deletes the selected track.
    program.Click(timeline, kMotionJourneyFirstHeader);
    program.PressKeys({VK_DELETE});
    EXPECT_TRUE(program.WaitUntil([&] { return !FindInProgram(program, kTrackMotionClass); }))
        << "the Track Motion window stayed on the deleted track";
    EXPECT_TRUE(program.WaitUntil([&] {
      HWND open = FindInProgram(program, kVideoFxClass);
      return !open || WindowText(open).find(L':') == std::wstring::npos;
    })) << "the Video FX window still shows the deleted track's effect: " << Narrow(WindowText(fx));
    EXPECT_TRUE(program.WaitUntil([&] {
      HWND open = FindInProgram(program, kPanCropMainClass);
      return !open || WindowText(open).find(L"clip") == std::wstring::npos;
    })) << "the Event Pan/Crop window still shows the deleted track's event: " << Narrow(WindowText(panCrop));
    for (HWND window : {FindInProgram(program, kVideoFxClass), FindInProgram(program, kPanCropMainClass)}) {
      if (!window) continue;
      RECT client{};
      GetClientRect(window, &client);
      program.Click(window, POINT{client.right / 2, client.bottom / 2});
      program.Click(window, POINT{client.right / 3, client.bottom / 3});
    }
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
    const ULONGLONG before = WriteTime(withFx);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(withFx) != before && Readable(withFx); })) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kStoredPlacements);
  // The undo brought the track back with its effect and its event.
  {
    const ProgramPlugIns plugIns;
    ASSERT_TRUE(plugIns.ok);
    const std::wstring read = work + L"read.tav";
    Edit(withFx, read, [&](QZPROJECT*, QZTRACK* track, const std::vector<QZEVENT*>& events) {
      EXPECT_TRUE(track->video.fxChain && track->video.fxChain->Count() == 1) << "the track came back without its effect";
      EXPECT_EQ(events.size(), 1u);
    });
    DeleteFileW(read.c_str());
  }
  ForgetProjects(made, withFx, std::wstring());
}

TEST(MotionJourney, TheEventPanCropWindowsSnapIsKeptFromOneRunToTheNext) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PanCropOptions");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    EXPECT_FALSE(SnapOn(window)) << "snap starts off";
    ASSERT_NO_FATAL_FAILURE(ClickSnap(program, window));
    ASSERT_TRUE(program.WaitUntil([&] { return SnapOn(window); })) << "the click turns snap on";
    CloseWithoutSaving(program);
  }
  {
    RunningProgram again;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(again, made, &window));
    EXPECT_TRUE(SnapOn(window)) << "the next run's window has snap on";
    CloseWithoutSaving(again);
  }
  ForgetPanCropProject(made);
}

// The splitter between the Event Pan/Crop window's property pane and its
// workspace, dragged to the window's right edge: the pane takes the whole
// middle and the workspace goes. The next run's window, made wider, still
// gives the pane all of it: what is kept is "the whole middle", not the
// first window's pixels.
constexpr int kPanCropSplitterGrab = 2;  // from the workspace's left edge into the splitter
constexpr int kPanCropWiderBy = 240;     // pixels the second run's window is widened by

TEST(PanCropSplitterJourney, APaneDraggedToTheRightEdgeFillsTheNextRunsWiderWindow) {
  const KeyTreeSnapshot settings(L"");  // the window keeps its options and place at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PanCropSplitter");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  auto shown = [](HWND window) { return window && IsWindowVisible(window) != FALSE; };
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    HWND workspace = FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr);
    ASSERT_TRUE(program.WaitUntil([&] { return shown(workspace); })) << "no workspace beside the pane";
    RECT beside{};
    GetWindowRect(workspace, &beside);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&beside), 2);
    RECT client{};
    GetClientRect(window, &client);
    const int y = (beside.top + beside.bottom) / 2;
    program.Drag(window, POINT{beside.left - kPanCropSplitterGrab, y}, POINT{client.right - 1, y});
    EXPECT_TRUE(program.WaitUntil([&] { return !shown(workspace); })) << "the workspace stays beside the pane";
    CloseWithoutSaving(program);
  }
  RunningProgram again;
  HWND window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPanCrop(again, made, &window));
  HWND host = GetAncestor(window, GA_ROOT);
  ASSERT_NE(host, again.Frame()) << "the window opened docked";
  RECT client{}, frame{};
  GetClientRect(window, &client);
  GetWindowRect(host, &frame);
  const int width = client.right;
  SetWindowPos(host, nullptr, 0, 0, frame.right - frame.left + kPanCropWiderBy, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(again.WaitUntil([&] {
    GetClientRect(window, &client);
    return client.right >= width + kPanCropWiderBy;
  })) << "the window is " << client.right << " wide, not " << width + kPanCropWiderBy;
  HWND workspace = FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr);
  EXPECT_TRUE(again.WaitUntil([&] { return !shown(workspace); }))
      << "the wider window shows the workspace beside the pane";
  CloseWithoutSaving(again);
  ForgetPanCropProject(made);
}

// The colour scheme of a skins file reaches the Event Pan/Crop workspace:
// with "Use Tavro Color Scheme" and "Use Skins File" stored and the file
// naming the workspace's background, the window opened from Tools > Video
// shows that colour around the picture; a run without the scheme shows none.
constexpr uint32_t kSkinsWorkspaceBk = 0x20A040;  // 0xRRGGBB, a green no system colour has
constexpr size_t kSkinsWorkspacePixels = 2000;   // the margin around the picture, at the least

size_t WorkspacePixelsOf(RunningProgram& program, HWND window, uint32_t rgb, bool wanted) {
  HWND workspace = FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr);
  if (!workspace) return 0;
  Picture picture;
  ReadWindowUntil(program, workspace, [&](const Picture& p) { return (p.Count(rgb) > kSkinsWorkspacePixels) == wanted; },
                  &picture);
  return picture.Count(rgb);
}

TEST(MotionJourney, TheEventPanCropWorkspaceDrawsInTheSkinsFilesWorkspaceColour) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot snapshot;
  const std::wstring work = WorkFolder(L"PanCropColours");
  const std::wstring skins = work + L"colours.ini";
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\nUIColor0=#373737\r\nEvtPanCropWorkspaceBk=#20A040\r\n[Icons]\r\n"));
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  StoreNumber(L"11051", 0);  // "Use Tavro Color Scheme" off
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    EXPECT_EQ(WorkspacePixelsOf(program, window, kSkinsWorkspaceBk, false), 0u) << "without the scheme";
    CloseWithoutSaving(program);
  }
  StoreNumber(L"11051", 1);  // "Use Tavro Color Scheme"
  StoreNumber(L"11379", 1);  // "Use Skins File"
  StoreText(L"11058", skins.c_str());
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    EXPECT_GT(WorkspacePixelsOf(program, window, kSkinsWorkspaceBk, true), kSkinsWorkspacePixels)
        << "the skins file's workspace background";
    CloseWithoutSaving(program);
  }
  snapshot.Restore();
  ForgetPanCropProject(made);
  DeleteFileW(skins.c_str());
}

// What the Event Pan/Crop workspace shows where it has no frame to show: an
// event whose take was deleted shows the event's own colour, an event whose
// file went away (left offline at the missing file's question) the video
// error colour of the preferences (red as they come).
constexpr const wchar_t* kNoTakeColourText[4] = {L"153", L"51", L"102", L"255"};  // red, green, blue, alpha
constexpr uint32_t kNoTakeRgb = 0x993366;
constexpr uint32_t kVideoErrorRgb = 0xFF0000;
constexpr size_t kSourcePicturePixels = 2000;  // the picture in the workspace, at the least

struct SourceStandIn {
  const char* name;
  bool fileGone;  // else the take deleted
  uint32_t rgb;
};
const SourceStandIn kSourceStandIns[] = {
    {"an event without a take: its colour", false, kNoTakeRgb},
    {"a file gone: the error colour", true, kVideoErrorRgb},
};

// The selected event's first colour typed into the colour picker of the
// event menu's "Event Colour 1..." and confirmed.
void PickEventColour(RunningProgram& program, const wchar_t* const rgba[4]) {
  HWND timeline = program.FindChild(kMotionJourneyTrackViewClass);
  ASSERT_NE(timeline, nullptr);
  program.AllowBoxes(true);
  PostMessageW(timeline, WM_COMMAND, MAKEWPARAM(CMD_EVENT_COLOUR_FIRST, 0), 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr && GetDlgItem(dialog, kColorPickerRed); }))
      << "Event Colour 1 opened no colour picker; " << program.Failure();
  const int boxes[4] = {kColorPickerRed, kColorPickerGreen, kColorPickerBlue, kColorPickerAlpha};
  for (int i = 0; i < 4; ++i) {
    HWND edit = GetDlgItem(dialog, boxes[i]);
    SetWindowTextW(edit, rgba[i]);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(boxes[i], EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
  }
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog); })) << program.Failure();
  program.AllowBoxes(false);
}

// The workspace's most common colours with their counts, for a failure's message.
std::string CommonColours(RunningProgram& program, HWND window) {
  HWND workspace = FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr);
  Picture picture;
  if (!workspace || !AskWindowPicture(program, workspace, &picture)) return "no picture";
  std::vector<uint32_t> sorted = picture.pixels;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<size_t, uint32_t>> runs;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    runs.push_back({j - i, sorted[i]});
    i = j;
  }
  std::sort(runs.rbegin(), runs.rend());
  char text[32];
  std::string out;
  for (size_t k = 0; k < runs.size() && k < 4; ++k) {
    std::snprintf(text, sizeof text, "%06X x %zu ", runs[k].second, runs[k].first);
    out += text;
  }
  return out;
}

TEST(MotionJourney, TheEventPanCropWorkspaceShowsTheEventsColourOrTheErrorColourWhereNoFrameIs) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  for (const SourceStandIn& c : kSourceStandIns) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(L"PanCropStandIn");
    std::wstring made;
    ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
    const std::wstring opened = work + L"opened.tav";
    Edit(made, opened, [&](QZPROJECT* project, QZTRACK*, const std::vector<QZEVENT*>& events) {
      ASSERT_EQ(events.size(), 1u);
      if (!c.fileGone) EXPECT_EQ(Event_DeleteTake(project, events[0], events[0]->activeTake), S_OK);
    });
    const std::wstring clip = ClipCopy(kStillDv, work);
    if (c.fileGone) ASSERT_TRUE(DeleteFileW(clip.c_str())) << Narrow(clip);
    {
      RunningProgram program;
      if (c.fileGone) {
        ASSERT_NO_FATAL_FAILURE(StartLeavingMediaOffline(program, Quoted(opened)));
      } else {
        ASSERT_TRUE(program.Start(Quoted(opened))) << program.Failure();
        ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
      }
      ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
      // The event's colour chosen as the event menu's "Event Colour 1..." does.
      if (!c.fileGone) ASSERT_NO_FATAL_FAILURE(PickEventColour(program, kNoTakeColourText));
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, 0), 0);
      HWND window = nullptr;
      ASSERT_TRUE(program.WaitUntil([&] { return (window = FindInProgram(program, kPanCropMainClass)) != nullptr; }))
          << "Tools > Video > Video Event Pan/Crop opened no window; " << program.Failure();
      ASSERT_TRUE(program.WaitUntil([&] { return SnapButton(window) != nullptr; })) << "no snap button";
      EXPECT_GT(WorkspacePixelsOf(program, window, c.rgb, true), kSourcePicturePixels)
          << std::hex << c.rgb << "; shown: " << CommonColours(program, window);
      // The other stand-in's colour is not shown.
      const uint32_t other = c.rgb == kNoTakeRgb ? kVideoErrorRgb : kNoTakeRgb;
      EXPECT_EQ(WorkspacePixelsOf(program, window, other, false), 0u) << std::hex << other;
      program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
      EXPECT_EQ(program.Close(), 0u) << program.Failure();
    }
    DeleteFileW(opened.c_str());
    ForgetPanCropProject(made);
  }
}

// Whether the window has the mouse captured (a drag in it goes on).
bool HoldsTheMouse(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCapture == window;
}

// File > Save, then whether the saved project shows the move as `wantMoved`
// says (`moved` reads it).
testing::AssertionResult SavedShowing(RunningProgram& program, const std::wstring& made,
                                      const std::function<bool()>& moved, bool wantMoved) {
  const ULONGLONG before = WriteTime(made);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  if (!program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); }))
    return testing::AssertionFailure() << "not saved; " << program.Failure();
  if (moved() == wantMoved) return testing::AssertionSuccess();
  return testing::AssertionFailure() << (wantMoved ? "the move is not in the saved project" : "the saved project holds the move");
}

// A drag held in `area` from its middle to `moved`, `undo` while the area
// holds the mouse, then the button let go and Edit > Redo: the saved project
// holds the move only after the redo.
void ExpectTheHeldDragUndoneAsItsOwnStep(RunningProgram& program, HWND area, const std::wstring& made,
                                         const std::function<bool()>& movedInSaved,
                                         const std::function<void()>& undo, POINT* middle, POINT* moved) {
  RECT client{};
  GetClientRect(area, &client);
  *middle = POINT{client.right / 2, client.bottom / 2};
  *moved = POINT{middle->x + client.right / 7, middle->y + client.bottom / 7};
  program.Drag(area, *middle, *moved, false);
  // The menu's command once the press has reached the area (a queued press
  // would come after it).
  ASSERT_TRUE(program.WaitUntil([&] { return HoldsTheMouse(area); })) << "the press started no drag";
  undo();
  EXPECT_TRUE(SavedShowing(program, made, movedInSaved, false)) << "after the undo during the drag";
  program.LetGo(area, *moved);
  EXPECT_TRUE(SavedShowing(program, made, movedInSaved, false)) << "after letting go of the button";
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_REDO, 0), 0);
  EXPECT_TRUE(SavedShowing(program, made, movedInSaved, true)) << "after Edit > Redo: the drag was a step of its own";
}

// Whether the saved project's first event has a pan/crop of its own.
bool PanCropMoved(const std::wstring& project, const std::wstring& work) {
  bool moved = false;
  Edit(project, work + L"read.tav", [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& events) {
    if (!events.empty()) moved = PanCropStore_HasChanges(&events[0]->video.panCrop, FALSE) != 0;
  });
  DeleteFileW((work + L"read.tav").c_str());
  return moved;
}

// An event of two takes whose active take's file is gone when the project
// opens (left offline, its pan/crop has only a placeholder's frame), and
// Edit > Take > Next Take to the clip's take: the event shows the clip's
// whole frame, as ffmpeg decodes it, not the placeholder's share of it.
TEST(MotionJourney, ATakeChosenAfterAnOfflineOneShowsItsWholeFrame) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PanCropOfflineTake");
  const std::wstring clip = ClipCopy(kStillDv, work), gone = work + L"gone.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kStillDv.file).c_str(), clip.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(clip.c_str(), gone.c_str(), FALSE));
  const std::wstring made = work + L"made.tav", takes = work + L"takes.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(clip) + L" " + Quoted(gone) + L" -SAVEAS:" +
                            Quoted(made) + L" -EXIT"))
        << maker.Failure();
    ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  // The first event plays the second's file as its active take, and is selected.
  ASSERT_NO_FATAL_FAILURE(Edit(made, takes, [&](QZPROJECT* project, QZTRACK*, const std::vector<QZEVENT*>& events) {
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(Event_AddTake(project, events[0], events[1]->activeTake->media, events[0]->activeTake, TRUE, TRUE), S_OK);
    ASSERT_EQ(Event_GetActiveTakeIndex(events[0]), 1);
    events[0]->flags |= QZEVENT_F_SELECTED;
  }));
  ASSERT_TRUE(DeleteFileW(gone.c_str()));

  RunningProgram program;
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(takes))) << program.Failure();
  HWND missing = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (missing = DialogWith(program, kMissingLeaveAll)) != nullptr; }))
      << program.Failure();
  HWND leaveAll = GetDlgItem(missing, kMissingLeaveAll);
  RECT choice{};
  GetClientRect(leaveAll, &choice);
  program.Click(leaveAll, POINT{choice.right / 4, choice.bottom / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return IsDlgButtonChecked(missing, kMissingLeaveAll) == BST_CHECKED; }));
  program.ClickBoxButton(missing, IDOK);
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return program.OpenBox() == nullptr; })) << program.Failure();
  program.AllowBoxes(false);
  size_t done = 0;
  while (program.Notices()[done].code != NOTIFY_COMMAND_LINE_DONE) ++done;
  ASSERT_TRUE(program.WaitForStatus(L"Idle", done)) << program.Failure();
  // The menu's command, then File > Save (in that order, as the menu gives them).
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_TAKE_NEXT_TAKE, 0), 0);
  const ULONGLONG before = WriteTime(takes);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(takes) != before && Readable(takes); })) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  int active = -1;
  Edit(takes, work + L"read.tav", [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& events) {
    if (!events.empty()) active = Event_GetActiveTakeIndex(events[0]);
  });
  ASSERT_EQ(active, 0) << "Next Take chose the clip's take";

  // The file back in its place, the saved project renders the clip's frame whole.
  ASSERT_TRUE(CopyFileW(clip.c_str(), gone.c_str(), FALSE));
  const std::wstring rendered = work + L"takes.avi";
  ASSERT_NO_FATAL_FAILURE(Render(takes, 1, kStillDv.renderTemplate, rendered));
  ExpectFrames(kStillDv, 2, 0, "null", kPlacedPsnr, "the clip's whole frame", rendered, work);
  ForgetProjects(made, takes, rendered);
  DeleteFileW((work + L"read.tav").c_str());
}

// A project moved with its clip to another folder opens there on the clip
// beside it (relinked as the project moved, after its events were read with
// the clip still missing), and the Event Pan/Crop window's Match Output
// Aspect on the event of the DV clip in its DV project keeps the whole frame
// (the pan/crop is on the clip's frame and pixel aspect, not a placeholder's):
// the render shows the clip whole, as ffmpeg decodes it.
TEST(MotionJourney, APanCropOfAClipRelinkedAtOpenIsOnTheClipsFrame) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring from = WorkFolder(L"PanCropRelinkedFrom"), to = WorkFolder(L"PanCropRelinkedTo");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(from, &made));
  const std::wstring moved = to + L"made.tav";
  ASSERT_TRUE(MoveFileExW(made.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(MoveFileExW(ClipCopy(kStillDv, from).c_str(), ClipCopy(kStillDv, to).c_str(), MOVEFILE_REPLACE_EXISTING));
  RunningProgram program;
  HWND window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, moved, &window));
  HWND workspace = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (workspace = FindInProgram(program, kPanCropWorkspaceClass)) != nullptr; }));
  ASSERT_TRUE(Settled(program, workspace));
  // The workspace's menu: Restore, Center, Flip Horizontal, Flip Vertical, Match Output Aspect.
  ASSERT_NO_FATAL_FAILURE(ChooseFromViewMenu(program, workspace, 5));
  const ULONGLONG before = WriteTime(moved);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(moved) != before && Readable(moved); })) << program.Failure();
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const std::wstring rendered = to + L"relinked.avi";
  ASSERT_NO_FATAL_FAILURE(Render(moved, 1, kStillDv.renderTemplate, rendered));
  ExpectFrames(kStillDv, 1, 0, "null", kPlacedPsnr, "the clip's whole frame", rendered, to);
  ForgetProjects(std::wstring(), std::wstring(), rendered);
  ForgetPanCropProject(moved);
}

// Edit > Undo while a drag in the Event Pan/Crop workspace is still held:
// the drag's move becomes its own step and is the one undone (the project
// saved after it has the event's whole frame); letting go of the button
// afterwards moves nothing, Edit > Redo brings the move back, and the window,
// which let go of its event while the jobs ran, edits it again.
TEST(MotionJourney, AnUndoDuringAPanCropDragTakesBackTheDragAsItsOwnStep) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PanCropUndoDrag");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  RunningProgram program;
  HWND window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
  HWND workspace = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (workspace = FindInProgram(program, kPanCropWorkspaceClass)) != nullptr; }));
  ASSERT_TRUE(Settled(program, workspace));
  const auto moved = [&] { return PanCropMoved(made, work); };
  POINT from{}, to{};
  // The workspace takes no Ctrl+Z while its drag goes on: the menu's Edit >
  // Undo, once the press has reached it (the press starts the step).
  const auto menuUndo = [&] { PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0); };
  ASSERT_NO_FATAL_FAILURE(ExpectTheHeldDragUndoneAsItsOwnStep(program, workspace, made, moved, menuUndo, &from, &to));
  EXPECT_NE(FindInProgram(program, kPanCropMainClass), nullptr) << "the window stays open on its event";
  const size_t beforeUndo = program.Notices().size();
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
  EXPECT_TRUE(SavedShowing(program, made, moved, false)) << "after Edit > Undo with nothing held";
  // At once after the jobs, a drag moves the frame again. Posted commands
  // come before queued input, so the save waits until the program has had
  // the whole drag: the press (the workspace takes the mouse) and the release
  // (it lets go), after every move between them.
  ASSERT_TRUE(program.WaitForStatus(L"Idle", beforeUndo)) << program.Failure();
  program.Drag(workspace, from, to, false);
  ASSERT_TRUE(program.WaitUntil([&] { return HoldsTheMouse(workspace); })) << "the press after the undo started no drag";
  program.LetGo(workspace, to);
  ASSERT_TRUE(program.WaitUntil([&] { return !HoldsTheMouse(workspace); })) << "the button's release ended no drag";
  EXPECT_TRUE(SavedShowing(program, made, moved, true)) << "a drag after the jobs moves the event's frame again";
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  ForgetPanCropProject(made);
}

// Whether the saved project's track motion has its box elsewhere than in
// `start` (the keyframes saved before).
bool TrackMotionMoved(const std::wstring& project, const std::vector<TrackMotionKeyframe>& start) {
  const std::vector<TrackMotionKeyframe> keys = SavedPositionKeyframes(project);
  if (keys.size() != start.size()) return true;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i].box.position.x != start[i].box.position.x || keys[i].box.position.y != start[i].box.position.y)
      return true;
  return false;
}

// The same in the Track Motion window: Ctrl+Z while its view's box is still
// dragged keeps the move as its own step (letting go would have kept it;
// losing the mouse otherwise cancels a drag) and undoes it; Edit > Redo
// brings it back.
TEST(MotionJourney, AnUndoDuringATrackMotionDragTakesBackTheDragAsItsOwnStep) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"TrackMotionUndoDrag");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  RunningProgram program;
  HWND view = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartOnTrackMotion(program, made, kModelViewClass, &view));
  // The box as the window starts with it, saved.
  std::vector<TrackMotionKeyframe> start;
  {
    const ULONGLONG before = WriteTime(made);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); })) << program.Failure();
    start = SavedPositionKeyframes(made);
  }
  // Ctrl+Z on the view, which holds the focus since the press: the keys come
  // after the drag's moves in the program's input, so the undo comes once the
  // box has moved (a command posted now would come before the queued moves,
  // and undo a drag that had not moved yet). The save waits for the undo's job.
  const auto keysUndo = [&] {
    const size_t from = program.Notices().size();
    program.PressKeysHere({VK_CONTROL, 'Z'});
    EXPECT_TRUE(program.WaitForStatus(L"Idle", from)) << "Ctrl+Z ran no undo; " << program.Failure();
  };
  POINT from{}, to{};
  ASSERT_NO_FATAL_FAILURE(ExpectTheHeldDragUndoneAsItsOwnStep(
      program, view, made, [&] { return TrackMotionMoved(made, start); }, keysUndo, &from, &to));
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteStored(kStoredPlacements);
  DeleteFileW(made.c_str());
}

// The effects of the saved project's first video track and its first event.
void ChainCounts(const std::wstring& project, const std::wstring& work, int* onEvent, int* onTrack) {
  *onEvent = *onTrack = -1;
  const ProgramPlugIns plugIns;
  ASSERT_TRUE(plugIns.ok);
  Edit(project, work + L"read.tav", [&](QZPROJECT*, QZTRACK* track, const std::vector<QZEVENT*>& events) {
    *onTrack = VideoEffectChain_Count(track->video.fxChain);
    if (!events.empty()) *onEvent = VideoEffectChain_Count(events[0]->video.fxChain);
  });
  DeleteFileW((work + L"read.tav").c_str());
}

// The invert package dropped on the Video FX window of the track (Tools >
// Video > Video Track FX) and then of its event (Video Event FX), each
// holding an invert of its own: the package's invert goes after it, and one
// Edit > Undo takes it off again, as the project saved (File > Save) after
// each step holds.
TEST(MotionJourney, AnFxPackageDroppedOnTheVideoFxWindowOfAnEventOrATrackGoesOnItsChainAsOneStep) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const TestPlugInPath path;
  ASSERT_TRUE(path.found);
  JourneyPackages packages;
  ASSERT_TRUE(packages.Save(JourneyPackages::kInvertPackage, false));
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"PackageOnChains");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  const std::wstring withFx = work + L"packagefx.tav";
  {
    const ProgramPlugIns plugIns;
    ASSERT_TRUE(plugIns.ok);
    Edit(made, withFx, [](QZPROJECT*, QZTRACK* track, const std::vector<QZEVENT*>& events) {
      const std::string id = kInvertId;
      const VideoPlugInDescriptor* invert =
          VideoPlugInList_Get()->FindById(std::wstring(id.begin(), id.end()).c_str(), kVideoPlugInKindEffect);
      ASSERT_NE(invert, nullptr);
      ASSERT_FALSE(events.empty());
      CVideoPluginInstance* instance = nullptr;
      ASSERT_EQ(CVideoEffectChain::InsertCreating(&track->video.fxChain, invert, &instance, track, kVideoFxOwnerTrack,
                                                  0, -1, -1),
                S_OK);
      ASSERT_EQ(CVideoEffectChain::InsertCreating(&events[0]->video.fxChain, invert, &instance, events[0],
                                                  kVideoFxOwnerEvent, events[0]->length, -1, -1),
                S_OK);
    });
  }
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(withFx))) << program.Failure();
  auto saved = [&](int wantEvent, int wantTrack) {
    const ULONGLONG before = WriteTime(withFx);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
    if (!program.WaitUntil([&] { return WriteTime(withFx) != before && Readable(withFx); }))
      return testing::AssertionFailure() << "not saved; " << program.Failure();
    int onEvent = 0, onTrack = 0;
    ChainCounts(withFx, work, &onEvent, &onTrack);
    if (onEvent == wantEvent && onTrack == wantTrack) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the event holds " << onEvent << " effects and the track " << onTrack;
  };
  HWND timeline = program.FindChild(kMotionJourneyTrackViewClass);
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(Settled(program, timeline));
  HWND window = nullptr;
  auto opened = [&] {
    return program.WaitUntil([&] { return (window = FindInProgram(program, kVideoFxClientClass)) != nullptr; },
                             kMotionJourneyMenuWaitMs);
  };
  // The track's window: its header clicked, then Tools > Video > Video Track FX.
  auto openTrack = [&] {
    RECT list{};
    GetClientRect(timeline, &list);
    for (int y = kMotionJourneyScanStep; y < list.bottom / 2; y += kMotionJourneyScanStep) {
      program.Click(timeline, POINT{kMotionJourneyHeaderX, y});
      PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX, 0), 0);
      if (opened()) return true;
    }
    return false;
  };
  // The event's: Edit > Select All, then Tools > Video > Video Event FX (the
  // open window follows to the event).
  auto openEvent = [&] {
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_SELECT_ALL, 0), 0);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TOOLS_VIDEO_VIDEO_EVENT_FX, 0), 0);
    return opened();
  };
  struct Case {
    const char* window;
    std::function<bool()> open;
    int eventAfter, trackAfter;
  };
  const Case cases[] = {{"the track's", openTrack, 1, 2}, {"the event's", openEvent, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    ASSERT_TRUE(c.open()) << "the command opened no Video FX window; " << program.Failure();
    ASSERT_TRUE(Settled(program, window));
    RECT client{};
    GetClientRect(window, &client);
    IDataObject* drag = PackageDrag(JourneyPackages::kInvertPackage);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(program.DropData(window, POINT{client.right / 2, client.bottom / 2}, drag), S_OK) << program.Failure();
    drag->Release();
    EXPECT_TRUE(saved(c.eventAfter, c.trackAfter)) << "after the drop";
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
    EXPECT_TRUE(saved(1, 1)) << "after one Edit > Undo";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteStored(kStoredPlacements);
  ForgetProjects(made, withFx, std::wstring());
}

// File > Properties as a user widens the frame: the NTSC frame (720 x 480,
// pixels of 10/11) typed 1440 wide, OK, File > Save. The track's half-size
// box keeps its place in the frame: in the saved project its horizontal
// values are twice what they were (the frame's display aspect doubled), its
// vertical ones as they were; Edit > Undo and File > Save give back the
// values of before.
constexpr WPARAM kAspectFileProperties = 32141;  // File > Properties...
constexpr int kAspectWidthField = 1504, kAspectTemplateBox = 1228;

void WidenInProperties(RunningProgram& program, const wchar_t* width) {
  PostMessageW(program.Frame(), WM_COMMAND, kAspectFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (sheet = program.FindOwnWindow(L"Project Properties")) != nullptr; }))
      << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] {
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page && GetDlgItem(page, kAspectTemplateBox);
  })) << program.Failure();
  HWND field = GetDlgItem(page, kAspectWidthField);
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  SendMessageW(field, EM_SETSEL, 0, -1);
  for (const wchar_t* c = width; *c; ++c) SendMessageW(field, WM_CHAR, *c, 1);
  ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
}

void SaveAndWait(RunningProgram& program, const std::wstring& project) {
  const ULONGLONG before = WriteTime(project);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(project) != before && Readable(project); })) << program.Failure();
}

TEST(MotionAspectJourney, AWiderFrameTypedInThePropertiesKeepsTheTrackMotionBoxInPlaceAndUndoBringsItBack) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MotionAspect");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  const std::wstring saved = work + L"aspect.tav";
  ASSERT_NO_FATAL_FAILURE(Edit(made, saved, [](QZPROJECT* project, QZTRACK* track, const std::vector<QZEVENT*>&) {
    HalfSizeAt(project, track);
  }));
  const std::vector<TrackMotionKeyframe> before = SavedPositionKeyframes(saved);
  ASSERT_EQ(before.size(), 1u);
  std::vector<TrackMotionKeyframe> widened, undone;
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    ASSERT_NO_FATAL_FAILURE(WidenInProperties(program, L"1440"));
    ASSERT_NO_FATAL_FAILURE(SaveAndWait(program, saved));
    widened = SavedPositionKeyframes(saved);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_EDIT_UNDO, 0), 0);
    ASSERT_NO_FATAL_FAILURE(SaveAndWait(program, saved));
    undone = SavedPositionKeyframes(saved);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  constexpr double kSame = 1e-6;
  const tBOUNDINGEDITBOX& was = before[0].box;
  ASSERT_EQ(widened.size(), 1u);
  const tBOUNDINGEDITBOX& wide = widened[0].box;
  EXPECT_NEAR(wide.position.x, 2 * was.position.x, kSame) << "the box moved across the frame";
  EXPECT_NEAR(wide.size.x, 2 * was.size.x, kSame);
  EXPECT_NEAR(wide.position.y, was.position.y, kSame);
  EXPECT_NEAR(wide.size.y, was.size.y, kSame);
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_NEAR(undone[0].box.position.x, was.position.x, kSame) << "the undo left the box moved";
  EXPECT_NEAR(undone[0].box.size.x, was.size.x, kSame);
  ForgetProjects(made, saved, std::wstring());
}

// Tools > Video > Track Motion in tavro.exe, its view read back from the
// window's picture: with the visual styles on (the test prefix's), the view
// has a 1-pixel frame in the visual style's border colour (the program's
// skin is off) in place of the sunken edge's two grey lines, and its
// picture starts one pixel in.
TEST(MotionBorderJourney, TheTrackMotionViewHasAOnePixelFrameInTheVisualStylesBorderColour) {
  const StoreSnapshot store;  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ASSERT_TRUE(IsThemeActive() && IsAppThemed()) << "the test prefix's visual style is off";
  COLORREF border = 0;
  HTHEME theme = OpenThemeData(nullptr, L"Edit");
  ASSERT_NE(theme, nullptr);
  ASSERT_EQ(GetThemeColor(theme, 5, 0, TMT_BORDERCOLOR, &border), S_OK);
  CloseThemeData(theme);
  const uint32_t expected = Rgb(GetRValue(border), GetGValue(border), GetBValue(border));
  DeleteStored(kStoredPlacements);
  const std::wstring work = WorkFolder(L"TrackMotionBorder");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program, &window));
    HWND view = FindWindowExW(window, nullptr, kModelViewClass, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Settled(program, view));
    RECT outer{}, client{};
    GetWindowRect(view, &outer);
    GetClientRect(view, &client);
    EXPECT_EQ(outer.right - outer.left - client.right, 2) << "a pixel each side";
    EXPECT_EQ(outer.bottom - outer.top - client.bottom, 2);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&outer), 2);
    const LONG midX = (outer.left + outer.right) / 2, midY = (outer.top + outer.bottom) / 2;
    const POINT onFrame[] = {{outer.left, outer.top}, {midX, outer.top}, {outer.right - 1, midY},
                             {midX, outer.bottom - 1}, {outer.left, midY}};
    const auto at = [](const Picture& p, POINT q) { return p.pixels[size_t(q.y) * p.width + q.x]; };
    Picture picture;
    const bool framed = ReadWindowUntil(program, window, [&](const Picture& p) {
      for (POINT q : onFrame)
        if (q.x < 0 || q.y < 0 || q.x >= p.width || q.y >= p.height || at(p, q) != expected) return false;
      return true;
    }, &picture);
    for (POINT q : onFrame)
      if (q.x >= 0 && q.y >= 0 && q.x < picture.width && q.y < picture.height)
        EXPECT_EQ(at(picture, q), expected) << "the frame at " << q.x << ", " << q.y;
    EXPECT_TRUE(framed);
    const POINT inside{outer.left + 1, midY};
    EXPECT_NE(at(picture, inside), SystemColour(COLOR_3DDKSHADOW)) << "no sunken edge's inner line";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kStoredPlacements);
  ForgetProjects(made, std::wstring(), std::wstring());
}

// The Event Pan/Crop workspace's menu: a right click on the picture of an HD
// clip's event and its third item, Flip Horizontal, chosen with the arrow
// keys and Enter, mirror the event's frame; the project saved with File >
// Save renders as ffmpeg's hflip of the clip. (Mirrored by its bounding box
// alone, the render showed the clip the right way round.)
TEST(PanCropMenuJourney, FlipHorizontalFromTheWorkspacesMenuRendersAsFfmpegsHflip) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PanCropFlipMenu");
  std::wstring made;
  ForgetPanCropWorkspaceOptions();  // the window's options and places as a fresh start has them
  DeleteStored(kStoredPlacements);
  ASSERT_NO_FATAL_FAILURE(MakeProject(kHdH264, work, 1, &made));
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    HWND workspace = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (workspace = FindInProgram(program, kPanCropWorkspaceClass)) != nullptr; }));
    ASSERT_TRUE(Settled(program, workspace));
    RECT client{};
    GetClientRect(workspace, &client);
    program.RightClick(workspace, POINT{client.right / 2, client.bottom / 2});
    ASSERT_TRUE(program.WaitUntil([] {
      HWND menu = FindWindowW(L"#32768", nullptr);
      return menu && IsWindowVisible(menu);
    })) << "the right click showed no menu; " << program.Failure();
    TapKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});  // Restore, Center, Flip Horizontal
    // The save once the menu has closed: a command posted while it is open runs inside its loop, before the flip.
    ASSERT_TRUE(program.WaitUntil([] {
      HWND menu = FindWindowW(L"#32768", nullptr);
      return !menu || !IsWindowVisible(menu);
    })) << "the menu stayed open";
    EXPECT_TRUE(SavedShowing(program, made, [&] { return PanCropMoved(made, work); }, true))
        << "Flip Horizontal left the event's pan/crop as it was";
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const std::wstring rendered = work + L"flipped.avi";
  ASSERT_NO_FATAL_FAILURE(Render(made, 1, kHdH264.renderTemplate, rendered));
  ExpectFrames(kHdH264, 1, 0, "hflip", kPlacedPsnr, "flipped by the workspace's menu", rendered, work);
  DeleteFileW(rendered.c_str());
  ForgetPanCropProject(made);
}

// The window with the program's keyboard (its GUI thread's focus), or null.
HWND ProgramFocus(const RunningProgram& program) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(program.Frame(), nullptr);
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// Whether `window` is `ancestor` or lies in it (through parents and owners).
bool PaneCloseWithin(HWND window, HWND ancestor) {
  for (HWND h = window; h; h = GetParent(h))
    if (h == ancestor) return true;
  return false;
}

constexpr int kPaneCloseTrackMotionPaneId = 1012;  // the Track Motion window's property pane

// The saved project's first event's crop width at its start.
double PaneCloseSavedWidth(const std::wstring& project, const std::wstring& work) {
  double width = -1;
  Edit(project, work + L"read.tav", [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& events) {
    PanCropPositionKeyframe k;
    if (!events.empty() && SUCCEEDED(PanCropData_EvaluateAt(&events[0]->video.panCrop, 0, nullptr, nullptr, &k)))
      width = k.width;
  });
  DeleteFileW((work + L"read.tav").c_str());
  return width;
}

// Clicks the Position heading of a floating tool window's property pane,
// opens the editor of the row below it with Down, types a value there and,
// the editor still open, closes the window with Alt+F4: the window must
// close and the program go on; then File > Save writes the project.
void PaneCloseTypeThenAltF4(RunningProgram& program, HWND pane, const wchar_t* typed, const char* row,
                            const wchar_t* closedClass, const std::wstring& made) {
  RECT client{};
  GetClientRect(pane, &client);
  program.Click(pane, POINT{client.right / 4, 4});
  ASSERT_TRUE(program.WaitUntil([&] { return ProgramFocus(program) == pane; })) << "the pane took no focus";
  TapKeys({VK_DOWN});
  HWND edit = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = ProgramFocus(program);
    wchar_t name[32] = {};
    if (!focus || focus == pane || !PaneCloseWithin(focus, pane) || !GetClassNameW(focus, name, 32)) return false;
    if (lstrcmpiW(name, L"Edit") != 0) return false;
    edit = focus;
    return true;
  })) << "Down opened no editor on the " << row << " row; " << program.Failure();
  TypeOverField(typed);
  ASSERT_TRUE(program.WaitUntil([&] {
    wchar_t text[32] = {};
    SendMessageW(edit, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text));
    return lstrcmpW(text, typed) == 0;
  })) << "the editor does not hold the typed " << row;
  TapKeys({VK_F4}, VK_MENU);  // Alt+F4: the floating tool window's close
  EXPECT_TRUE(program.WaitUntil([&] { return !FindInProgram(program, closedClass); }))
      << "the window did not close; " << program.Failure();
  ASSERT_EQ(WaitForSingleObject(program.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended; "
                                                                                      << program.Failure();
  const ULONGLONG before = WriteTime(made);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return WriteTime(made) != before && Readable(made); }))
      << "not saved; " << program.Failure();
}

// A width typed into the Event Pan/Crop window's property pane, its editor
// still open when Alt+F4 closes the floating tool window: the typing ends
// first and keeps the width, the window closes and the program goes on;
// File > Save stores the typed width. (The close took the pane away under its
// running editor, and the program crashed.)
TEST(PaneCloseJourney, ClosingThePanCropWindowWhileAWidthIsTypedKeepsTheWidth) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PaneCloseTyping");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    HWND pane = GetDlgItem(window, 1);
    ASSERT_TRUE(pane && IsWindowVisible(pane)) << "no property pane";
    HWND host = GetParent(window);
    ASSERT_TRUE(host && (GetWindowLongPtrW(host, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) << "not floating";
    // A click on the Position heading, then Down to the Width row opens its editor.
    ASSERT_NO_FATAL_FAILURE(PaneCloseTypeThenAltF4(program, pane, L"360", "width", kPanCropMainClass, made));
    EXPECT_EQ(PaneCloseSavedWidth(made, work), 360.0) << "the typed width was lost";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ForgetPanCropProject(made);
}

// The same in the Track Motion window: an X typed into its property pane,
// then Alt+F4 on the floating window, which closes with the X kept; File >
// Save stores the moved box.
TEST(PaneCloseJourney, ClosingTheTrackMotionWindowWhileAnXIsTypedKeepsTheX) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  DeleteStored(kStoredPlacements);  // the tool windows where a first run puts them
  const std::wstring work = WorkFolder(L"PaneCloseTrackMotion");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(MakeProject(kStillDv, work, 1, &made));
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTrackMotion(program, &window));
    HWND pane = GetDlgItem(window, kPaneCloseTrackMotionPaneId);
    ASSERT_TRUE(pane && IsWindowVisible(pane)) << "no property pane";
    ASSERT_TRUE(Settled(program, pane));
    HWND host = GetParent(window);
    ASSERT_TRUE(host && (GetWindowLongPtrW(host, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) << "not floating";
    // A click on the Position heading, then Down to its X row opens the editor.
    ASSERT_NO_FATAL_FAILURE(PaneCloseTypeThenAltF4(program, pane, L"100", "X", kTrackMotionClass, made));
    const std::vector<TrackMotionKeyframe> keys = SavedPositionKeyframes(made);
    ASSERT_FALSE(keys.empty()) << "no position keyframe saved";
    EXPECT_GT(keys[0].box.position.x, 0.0) << "the typed X was lost";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kStoredPlacements);
  ForgetProjects(made, std::wstring(), std::wstring());
}

// The system hands the wheel to the window with the keyboard. With the
// keyboard on a tool button of the Event Pan/Crop window (just clicked) or on
// its property pane, a wheel turned with the pointer over the workspace
// zooms the workspace's picture, as a wheel on the workspace itself does.
// (It went to the button or the pane, and nothing zoomed.)
TEST(WheelHoverJourney, TheWheelOverThePanCropWorkspaceZoomsItWhicheverPartHasTheKeyboard) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"WheelHoverPanCrop");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    HWND workspace = FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr);
    HWND pane = GetDlgItem(window, 1);
    ASSERT_TRUE(workspace && pane && IsWindowVisible(pane));
    RECT place{};
    GetWindowRect(workspace, &place);
    const LPARAM overWorkspace = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    const auto wheelOverWorkspace = [&](HWND focus, const char* what) {
      Picture before;
      ASSERT_TRUE(SettledWindowPicture(program, workspace, false, [](const Picture&) { return true; }, &before));
      PostMessageW(focus, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), overWorkspace);
      Picture after;
      EXPECT_TRUE(ReadWindowUntil(program, workspace, [&](const Picture& p) { return !(p == before); }, &after))
          << "the wheel with the keyboard on " << what << " did not zoom the workspace; " << program.Failure();
    };
    // The snap button's neighbour above it, the normal tool (already the tool: a click changes nothing).
    HWND normalTool = GetDlgItem(window, 1251);
    ASSERT_TRUE(normalTool && IsWindowVisible(normalTool));
    RECT r{};
    GetClientRect(normalTool, &r);
    program.Click(normalTool, POINT{r.right / 2, r.bottom / 2});
    ASSERT_TRUE(program.WaitUntil([&] { return ProgramFocus(program) == normalTool; })) << "the button took no keyboard";
    wheelOverWorkspace(normalTool, "a tool button");
    GetClientRect(pane, &r);
    program.Click(pane, POINT{r.right / 4, 4});  // the Position heading: selected, not folded
    ASSERT_TRUE(program.WaitUntil([&] { return ProgramFocus(program) == pane; })) << "the pane took no keyboard";
    wheelOverWorkspace(pane, "the property pane");
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ForgetPanCropProject(made);
}

// A click on the timeline, then on the caption of the floating tool window
// that holds `window`: the tool window has the keyboard.
void ActivateByCaption(RunningProgram& program, HWND window) {
  HWND host = GetParent(window);
  ASSERT_TRUE(host && (GetWindowLongPtrW(host, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) << "not floating";
  HWND timeline = program.FindChild(kMotionJourneyTrackViewClass);
  ASSERT_NE(timeline, nullptr);
  program.Click(timeline, POINT{kMotionJourneyHeaderX, 4});
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == program.Frame(); }))
      << "the click on the timeline left the pan/crop window active";
  RECT outer{};
  GetWindowRect(host, &outer);
  POINT clientTop{0, 0};
  ClientToScreen(host, &clientTop);
  POINT caption{(outer.left + outer.right) / 2, (outer.top + clientTop.y) / 2};
  ScreenToClient(host, &caption);
  program.Click(host, caption);
  ASSERT_TRUE(program.WaitUntil([&] { return ProgramFocus(program) == host; }))
      << "the caption's click left the keyboard elsewhere; " << program.Failure();
}

// The floating Event Pan/Crop window activated by a click on its caption
// (after a click on the timeline) has the keyboard on its tool window
// itself: Right nudges the crop, and File > Save stores the moved crop.
// (The tool window sent the key on to the frame, and the crop stayed.)
TEST(ToolWindowKeyJourney, RightNudgesTheCropWhenThePanCropWindowIsActivatedByItsCaption) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"ToolWindowKeyPanCrop");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, made, &window));
    ASSERT_NO_FATAL_FAILURE(ActivateByCaption(program, window));
    HWND workspace = FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr);
    ASSERT_NE(workspace, nullptr);
    Picture before;
    ASSERT_TRUE(SettledWindowPicture(program, workspace, false, [](const Picture&) { return true; }, &before));
    TapKeys({VK_RIGHT});
    // The save once the workspace shows the nudge: a save started before the
    // key is a job that takes the keys typed while it runs.
    Picture after;
    EXPECT_TRUE(ReadWindowUntil(program, workspace, [&](const Picture& p) { return !(p == before); }, &after))
        << "the workspace shows no nudge";
    ASSERT_TRUE(SavedShowing(program, made, [] { return true; }, true));
    const bool moved = PanCropMoved(made, work);
    EXPECT_TRUE(moved) << "Right left the crop where it was";
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ForgetPanCropProject(made);
}


// The x of the selected anchors of the first event's mask at its start in a
// saved project, left to right.
std::vector<double> SavedMaskAnchorsX(const std::wstring& project, const std::wstring& work) {
  std::vector<double> x;
  Edit(project, work + L"read.tav", [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& events) {
    PanCropMaskKeyframe mk;
    if (events.empty() || FAILED(PanCropData_GetMaskAt(&events[0]->video.panCrop, 0, nullptr, &mk, nullptr, nullptr)))
      return;
    for (int p = 0; mk.mask && p < mk.mask->PathCount(); ++p)
      for (int i = 0; i < mk.mask->PathAt(p)->AnchorCount(); ++i) x.push_back(mk.mask->PathAt(p)->AnchorAt(i)->point.x);
    delete mk.mask;
  });
  DeleteFileW((work + L"read.tav").c_str());
  std::sort(x.begin(), x.end());
  return x;
}

// Two keyframes of an event's pan/crop a second of frames apart, the frame
// half way between them rendered from the command line: the crop the earlier
// keyframe's curve gives there. Linear from the whole frame to its middle
// quarter: the middle three quarters of each side, scaled up; Hold: the whole
// frame still; a whole turn (its rotation 0, then 2 pi, not wrapped): half a
// turn, the picture upside down.
struct PanCropCurveCase {
  const char* name;
  int curve;
  double laterSize;      // of the frame's sides, centred
  double laterRotation;  // radians
  const char* peer;      // ffmpeg's filters for the frame half way
};
const PanCropCurveCase kPanCropCurveCases[] = {
    {"Linear", kKeyframeLinear, 0.5, 0.0, "crop=1440:810:240:135,scale=1920:1080"},
    {"Hold", kKeyframeHold, 0.5, 0.0, "null"},
    {"WholeTurn", kKeyframeLinear, 1.0, 2.0 * 3.141592653589793, "hflip,vflip"},
};

class PanCropCurveJourney : public ::testing::TestWithParam<PanCropCurveCase> {};

TEST_P(PanCropCurveJourney, TheFrameHalfWayBetweenTwoPanCropKeyframesFollowsTheEarlierOnesCurve) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const PanCropCurveCase& c = GetParam();
  const std::wstring work = CaseFolder(L"pan crop curve", c.name);
  const ProjectEdit twoKeyframes = [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
    ASSERT_EQ(on.size(), 1u);
    PanCropData* data = &on[0]->video.panCrop;
    ASSERT_NO_FATAL_FAILURE(OnClipFrame(kHdH264, data));
    PanCropPositionKeyframe whole, later;
    PanCropKeyframe_Init(&whole, kHdH264.width, kHdH264.height, 0);
    whole.header.curveType = c.curve;
    later = whole;
    later.width *= c.laterSize, later.height *= c.laterSize;
    later.rotation = c.laterRotation;
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, 0, &whole, nullptr), S_OK);
    ASSERT_EQ(PanCropData_StoreKeyframe(data, kRowPosition, kSecondOfFrames, &later, nullptr), S_OK);
  };
  RenderTheHalfWayFrame(work, twoKeyframes, c.peer, c.name);
}

INSTANTIATE_TEST_SUITE_P(Journeys, PanCropCurveJourney, ::testing::ValuesIn(kPanCropCurveCases),
                         [](const ::testing::TestParamInfo<PanCropCurveCase>& info) {
                           return std::string(info.param.name);
                         });

// The mask's preview in the Event Pan/Crop workspace: an event whose mask
// row is on and whose mask (the left half of the frame) is a closed path,
// opened in the mask row, shows its picture at half brightness outside the
// mask and as it is inside; with the mask row off, or with the path left
// open, the workspace shows the plain picture. Each case is a run of its own
// at the same window size, the mask row off the reference.
constexpr int kMaskPreviewBright = 48;       // a channel's least value where a pixel is compared
constexpr int kMaskPreviewRounding = 2;      // the stretch's rounding, either way
constexpr size_t kMaskPreviewLeast = 4000;   // pixels halved (or kept) in the dimmed case, at the least
constexpr size_t kMaskPreviewFew = 400;      // pixels halved in a plain case, at the most (the overlay's)

struct MaskPreviewCase {
  const char* name;
  bool closed, enabled;
  bool dimmed;
};
const MaskPreviewCase kMaskPreviewCases[] = {
    {"mask row off", true, false, false}, {"closed path", true, true, true}, {"open path", false, true, false}};

// The workspace as the program shows it for one case.
Picture MaskPreviewWorkspace(const MaskPreviewCase& c, const std::wstring& work) {
  Picture picture;
  std::wstring made;
  FreshPanCropProject(work, &made);
  if (testing::Test::HasFatalFailure()) return picture;
  const std::wstring masked = work + L"masked.tav";
  Edit(made, masked, [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
    ASSERT_EQ(on.size(), 1u);
    PanCropData* data = &on[0]->video.panCrop;
    StoreMask(kStillDv, data, [&](Mask* mask) {
      ASSERT_NE(AddRectanglePath(data, mask, 0, 0, kStillDv.width / 2.0, kStillDv.height, c.closed), nullptr);
    });
    if (!c.enabled) data->flags &= ~kPanCropMaskRowEnabled;
    data->currentRow = kRowMask;
  });
  DeleteFileW(made.c_str());
  {
    RunningProgram program;
    HWND window = nullptr;
    OpenPanCrop(program, masked, &window);
    HWND workspace = window ? FindWindowExW(window, nullptr, kPanCropWorkspaceClass, nullptr) : nullptr;
    EXPECT_NE(workspace, nullptr);
    if (workspace)
      EXPECT_TRUE(SettledWindowPicture(program, workspace, false, [](const Picture&) { return true; }, &picture))
          << program.Failure();
    CloseWithoutSaving(program);
  }
  ForgetPanCropProject(masked);
  return picture;
}

// Pixels of `shown` halved from `plain`'s, and pixels kept as they were
// (bright ones only), with the mean x of each.
struct MaskPreviewCount {
  size_t halved = 0, kept = 0;
  double halvedX = 0, keptX = 0;
};
MaskPreviewCount CountHalved(const Picture& plain, const Picture& shown) {
  MaskPreviewCount n;
  if (plain.width != shown.width || plain.height != shown.height) return n;
  auto channel = [](uint32_t p, int b) { return static_cast<int>((p >> (8 * b)) & 0xFF); };
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    const uint32_t a = plain.pixels[i], b = shown.pixels[i];
    bool bright = false, halved = true, kept = true;
    for (int k = 0; k < 3; ++k) {
      bright = bright || channel(a, k) >= kMaskPreviewBright;
      halved = halved && std::abs(channel(b, k) - channel(a, k) / 2) <= kMaskPreviewRounding;
      kept = kept && std::abs(channel(b, k) - channel(a, k)) <= kMaskPreviewRounding;
    }
    if (!bright) continue;
    const double x = static_cast<double>(i % plain.width);
    if (halved) ++n.halved, n.halvedX += x;
    else if (kept) ++n.kept, n.keptX += x;
  }
  if (n.halved) n.halvedX /= n.halved;
  if (n.kept) n.keptX /= n.kept;
  return n;
}

TEST(MaskPreviewJourney, OutsideAClosedMaskTheWorkspaceShowsThePictureAtHalfBrightness) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"MaskPreview");
  const Picture plain = MaskPreviewWorkspace(kMaskPreviewCases[0], work);
  ASSERT_FALSE(plain.pixels.empty()) << "no workspace picture with the mask row off";
  for (const MaskPreviewCase& c : kMaskPreviewCases) {
    if (&c == &kMaskPreviewCases[0]) continue;
    SCOPED_TRACE(c.name);
    const Picture shown = MaskPreviewWorkspace(c, work);
    ASSERT_FALSE(shown.pixels.empty()) << "no workspace picture";
    const MaskPreviewCount n = CountHalved(plain, shown);
    std::printf("%s: %zu pixels halved (mean x %.0f), %zu kept (mean x %.0f)\n", c.name, n.halved, n.halvedX, n.kept,
                n.keptX);
    if (c.dimmed) {
      EXPECT_GE(n.halved, kMaskPreviewLeast) << "the picture outside the mask is not at half brightness";
      EXPECT_GE(n.kept, kMaskPreviewLeast) << "the picture inside the mask is not as it is";
      EXPECT_GT(n.halvedX, n.keptX) << "the mask's left half is not the part kept";
    } else {
      EXPECT_LE(n.halved, kMaskPreviewFew) << "the workspace dims a picture whose mask shows no preview";
    }
  }
}

// The taps of Right a journey gives before it takes the key as not heard.
constexpr int kNudgeTaps = 5;

// A mask path whose right side lies a pixel short of the workspace's right
// edge (four and a half frames right of the frame's middle), all its anchors
// selected, in the mask row of the Event Pan/Crop window: Right moves the
// path by that pixel only, so its right side stands on the edge, as File >
// Save keeps it. (A nudge moved it by a whole window pixel, past the edge.)
TEST(PanCropMaskNudgeJourney, RightStopsTheSelectedAnchorsOnTheWorkspacesEdge) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PanCropMaskNudge");
  std::wstring made;
  ASSERT_NO_FATAL_FAILURE(FreshPanCropProject(work, &made));
  const double edge = 5.0 * kStillDv.width, left = edge - 600, right = edge - 1;
  const std::wstring masked = work + L"masked.tav";
  ASSERT_NO_FATAL_FAILURE(Edit(made, masked, [&](QZPROJECT*, QZTRACK*, const std::vector<QZEVENT*>& on) {
    ASSERT_EQ(on.size(), 1u);
    PanCropData* data = &on[0]->video.panCrop;
    StoreMask(kStillDv, data, [&](Mask* mask) {
      Path* path = AddRectanglePath(data, mask, left, 100, right, 300);
      ASSERT_NE(path, nullptr);
      for (int i = 0; i < path->AnchorCount(); ++i) path->AnchorAt(i)->selected = true;
      path->selected = true;
    });
    data->currentRow = kRowMask;
  }));
  DeleteFileW(made.c_str());
  {
    RunningProgram program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPanCrop(program, masked, &window));
    // A key typed while the window takes the keyboard can be lost, so Right
    // goes again until a save holds the moved mask: a tap past the first
    // finds the right side on the edge already and cannot move it further.
    std::vector<double> x;
    bool moved = false;
    for (int tap = 0; tap < kNudgeTaps && !moved; ++tap) {
      ASSERT_NO_FATAL_FAILURE(ActivateByCaption(program, window));
      TapKeys({VK_RIGHT});
      ASSERT_TRUE(SaveUntilHolds(program, masked, false, [] { return true; })) << program.Failure();
      x = SavedMaskAnchorsX(masked, work);
      moved = x.size() == 4 && x[3] > right + 1e-6;
    }
    EXPECT_TRUE(moved) << "Right left the mask where it was after " << kNudgeTaps << " taps";
    ASSERT_EQ(x.size(), 4u);
    EXPECT_NEAR(x[0], left + 1, 1e-6) << "the left side moved with the right";
    EXPECT_NEAR(x[3], edge, 1e-6) << "the right side stops on the workspace's edge";
    CloseWithoutSaving(program);
  }
  ForgetPanCropProject(masked);
}

}  // namespace
}  // namespace journey
