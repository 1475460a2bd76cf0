// A damaged project file opened from the command line: an event's pan/crop
// keyframe with a width that is no number. The program opens it with the
// warning box naming the file, the keyframe takes its default frame, and
// what Save As writes opens again, holds only sound keyframes and saves
// again to the same bytes; rendered, it has the clip's pictures (against
// ffmpeg's decode), as the keyframe's default frame shows them. A track's
// motion whose aspect is no number opens with the warning and is saved with
// the default aspect. A project
// whose media bin records are damaged (a name empty up to a NUL, a record
// size past its chunk) opens with the warning, keeps its media, events and
// sound bins, and what Save As writes opens again without repair. A project
// listing a prerendered file whose stored path size was damaged opens with
// the warning, the damaged segment left out and the sound one kept, and what
// Save As writes opens again without repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/prerendered.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/mediabins.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "mediapool/mediabinrecords.h"
#include "mediapool/mediabinsmodelservice.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/fakevideoeffects.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectfile.h"
#include "persistence/projectchunks.h"
#include "persistence/projectsave.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/savedprojectedit.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int64_t kDamagedProjectJourneySecond = 10000000;
constexpr DWORD kDamagedProjectJourneyRenderTimeoutMs = 180000;
// The project a command line makes from media is the default 525/60 one: the
// PAL clip is scaled into it, as ffmpeg's chain here does.
constexpr char kPalIntoNtsc[] = "scale=720:480,fps=30000/1001";
constexpr double kMinPsnr = 25.0;
constexpr int kDamagedProjectJourneyComparedFrames = 5;


std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(h, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

// The clip copied to `clip` and the project the program makes of it on its
// command line saved as `made`.
void SaveAProjectOfTheClip(const std::wstring& clip, const std::wstring& made) {
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_pal.dv").c_str(), clip.c_str(), FALSE));
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(made) + L" -EXIT")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_EQ(program.WaitForExit(), 0u);
}

// The program opens the damaged file with the warning box naming it, then
// the user's Save As writes `after` and the program ends.
void OpenWithTheWarningAndSaveAs(const std::wstring& damaged, const std::wstring& after) {
  RunningProgram program;
  bool warned = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    const bool naming = text.find(damaged) != std::wstring::npos;
    warned = warned || naming;
    return naming ? IDOK : 0;
  });
  ASSERT_TRUE(program.Start(Quoted(damaged))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  EXPECT_TRUE(program.WaitUntil([&] { return warned; })) << "no warning named the file: " << program.Failure();
  const std::wstring name = damaged.substr(damaged.find_last_of(L'\\') + 1);
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).rfind(name, 0) == 0; }))
      << Narrow(WindowText(program.Frame()));
  ASSERT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(after) + L" -EXIT"), 0u) << program.Failure();
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

// What the program saved opens, without a repair.
void OpenWithoutRepair(const std::wstring& path, QZPROJECT** project) {
  int repaired = -1;
  const HRESULT opened = Project_OpenFromPath(path.c_str(), project, FALSE, &repaired);
  ASSERT_TRUE(SUCCEEDED(opened)) << "the saved file does not open: 0x" << std::hex << opened;
  EXPECT_EQ(repaired, 0);
}

// The project (destroyed here) saves to `path`, which opens and saves again
// to the same bytes.
void ExpectStableSaves(QZPROJECT* saved, const std::wstring& path) {
  ASSERT_EQ(Project_SaveToPath(saved, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(saved, TRUE, FALSE);
  QZPROJECT* again = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &again, FALSE)));
  const std::vector<uint8_t> firstBytes = FileBytes(path);
  ASSERT_EQ(Project_SaveToPath(again, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(again, TRUE, FALSE);
  EXPECT_TRUE(FileBytes(path) == firstBytes) << "the second save differs from the first";
}

class DamagedProjectJourneyTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelServices_SetMotionData(PanCrop_MotionDataService()); }
  void TearDown() override { ModelServices_SetMotionData(nullptr); }
};

TEST_F(DamagedProjectJourneyTest, AnImpossiblePanCropOpensWithTheWarningAndSavesAFileThatOpensStably) {
  const std::wstring work = WorkFolder(L"DamagedPanCrop");
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(SaveAProjectOfTheClip(clip, made));
  // The user's pan/crop keyframe, then the damage: its width no number.
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZEVENT* event = FirstVideoEvent(project);
  ASSERT_NE(event, nullptr) << "the clip is not on a video track";
  ASSERT_EQ(PanCropData_Init(&event->video.panCrop, event, FALSE), S_OK);
  PanCropPositionKeyframe key;
  PanCropKeyframe_Init(&key, 720, 576, kDamagedProjectJourneySecond / 2);
  key.width = std::numeric_limits<double>::quiet_NaN();
  ASSERT_EQ(PanCropData_StoreKeyframe(&event->video.panCrop, 0, key.header.time, &key, nullptr), S_OK);
  const std::wstring damaged = work + L"damaged.tav";
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);

  const std::wstring after = work + L"after.tav";
  ASSERT_NO_FATAL_FAILURE(OpenWithTheWarningAndSaveAs(damaged, after));

  // What the program saved opens without a repair, with sound keyframes only.
  QZPROJECT* saved = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutRepair(after, &saved));
  const QZEVENT* reopened = FirstVideoEvent(saved);
  ASSERT_NE(reopened, nullptr);
  const tQZLIST* row = reopened->video.panCrop.positionKeyframes;
  ASSERT_NE(row, nullptr);
  ASSERT_GE(row->count, 1);
  for (int i = 0; i < row->count; ++i) {
    const PanCropPositionKeyframe* k = QzList_Item<PanCropPositionKeyframe>(row, i);
    EXPECT_TRUE(std::isfinite(k->width) && k->width != 0) << "keyframe " << i << " width " << k->width;
    EXPECT_TRUE(std::isfinite(k->height) && k->height != 0) << "keyframe " << i << " height " << k->height;
  }
  // And saves to a file that opens and saves again to the same bytes.
  ExpectStableSaves(saved, work + L"first.tav");

  // What the user renders from the saved project shows the clip.
  const std::wstring out = work + L"out.avi";
  {
    RunningProgram render;
    render.AllowBoxes(true);
    ASSERT_TRUE(render.Start(Quoted(after) + L" -RENDERAS " + Quoted(out) + L" -EXIT")) << render.Failure();
    ASSERT_TRUE(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; },
                                 kDamagedProjectJourneyRenderTimeoutMs))
        << render.Failure();
    EXPECT_EQ(render.WaitForExit(), 0u);
  }
  ASSERT_TRUE(FileExists(out));
  const ProbedVideo probed = ProbeVideo(out, work);
  ASSERT_GT(probed.frames, kDamagedProjectJourneyComparedFrames) << probed.Describe();
  std::string why;
  const std::vector<FramePsnr> measured =
      ComparedFrames(out, clip, kPalIntoNtsc, SeededFrames(88, probed.frames, kDamagedProjectJourneyComparedFrames), work, &why);
  ASSERT_EQ(measured.size(), static_cast<size_t>(kDamagedProjectJourneyComparedFrames)) << why;
  for (const FramePsnr& m : measured) {
    EXPECT_GE(m.psnr, kMinPsnr) << "frame " << m.frame;
    std::printf("repaired pan/crop render frame %d: %.2f dB\n", m.frame, m.psnr);
  }
}

// The first video track's motion, then the damage: its aspect no number (as
// a damaged file holds it). The program opens the project with the warning
// box naming the file; what Save As writes opens without repair, keeps the
// track's motion with the default aspect of 1, and saves again to the same
// bytes.
TEST_F(DamagedProjectJourneyTest, AnImpossibleTrackMotionAspectOpensWithTheWarningAndSavesAFileThatOpensStably) {
  struct ScopedTrackMotion {
    ScopedTrackMotion() { ModelServices_SetTrackMotion(TrackMotion_ModelService()); }
    ~ScopedTrackMotion() { ModelServices_SetTrackMotion(nullptr); }
  } trackMotion;
  const std::wstring work = WorkFolder(L"DamagedTrackMotion");
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(SaveAProjectOfTheClip(clip, made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZEVENT* event = FirstVideoEvent(project);
  ASSERT_NE(event, nullptr) << "the clip is not on a video track";
  QZTRACK* video = event->track;
  ASSERT_NE(video, nullptr);
  auto* motion = new TrackMotionData{};
  ASSERT_EQ(TrackMotion_Init(motion, video, 1.0, FALSE, FALSE), S_OK);
  motion->flags |= kTrackMotionPresent;
  motion->aspect = std::numeric_limits<double>::quiet_NaN();
  video->video.blocks[0].motion = motion;
  const std::wstring damaged = work + L"damaged.tav";
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);

  const std::wstring after = work + L"after.tav";
  ASSERT_NO_FATAL_FAILURE(OpenWithTheWarningAndSaveAs(damaged, after));

  QZPROJECT* saved = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutRepair(after, &saved));
  const QZEVENT* reopened = FirstVideoEvent(saved);
  ASSERT_NE(reopened, nullptr) << "the event is gone";
  ASSERT_NE(reopened->track, nullptr);
  const auto* kept = static_cast<const TrackMotionData*>(reopened->track->video.blocks[0].motion);
  ASSERT_NE(kept, nullptr) << "the track's motion is gone";
  EXPECT_EQ(kept->aspect, 1.0);
  ExpectStableSaves(saved, work + L"first.tav");
}

// The bin tree below the bin as text: bins as "name{...}", references as "#".
std::string BinText(const MediaBinEntry* bin) {
  std::string out;
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    const MediaBinEntry* e = MediaBins_ChildAt(bin, i);
    if (!out.empty()) out += ",";
    out += e->kind == kMediaBinKindBin ? Narrow(e->name ? e->name : L"(no name)") + "{" + BinText(e) + "}" : "#";
  }
  return out;
}

void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

// Where the record of the bin of that name starts in the file's bytes.
size_t BinRecordAt(const std::vector<uint8_t>& bytes, const std::wstring& name) {
  const auto* text = reinterpret_cast<const uint8_t*>(name.c_str());
  const auto at = std::search(bytes.begin(), bytes.end(), text, text + name.size() * sizeof(wchar_t));
  if (at == bytes.end()) return 0;
  return static_cast<size_t>(at - bytes.begin()) - kMediaBinRecordHeaderSize;
}

// The user's bins, then two damages: the first bin's name empty up to a NUL,
// and the second bin's record claiming a header past its chunk. The program
// opens the project with the warning naming the file; what Save As writes
// opens without repair, with the clip in the media and on the timeline, the
// first bin under the new-bin name with what it held, the damaged record's
// bin left out, the third bin kept, and saves again to the same bytes.
TEST_F(DamagedProjectJourneyTest, DamagedBinRecordsOpenWithTheWarningAndTheSavedFileKeepsMediaAndEvents) {
  struct ScopedBins {
    ScopedBins() { ModelServices_SetMediaBins(MediaBins_ModelService()); }
    ~ScopedBins() { ModelServices_SetMediaBins(nullptr); }
  } bins;
  const std::wstring work = WorkFolder(L"DamagedBins");
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(SaveAProjectOfTheClip(clip, made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  const QZEVENT* event = FirstVideoEvent(project);
  ASSERT_NE(event, nullptr) << "the clip is not on a video track";
  ASSERT_NE(event->activeTake, nullptr);
  ASSERT_NE(event->activeTake->media, nullptr);
  const uint32_t clipId = static_cast<uint32_t>(event->activeTake->media->id);
  const int64_t start = event->start, length = event->length;
  MediaBinEntry* interviews = nullptr;
  MediaBinEntry* dayTwo = nullptr;
  MediaBinEntry* music = nullptr;
  MediaBinEntry* selects = nullptr;
  ASSERT_EQ(MediaBins_CreateBin(project, project->mediaBins, L"Interviews", &interviews), S_OK);
  ASSERT_EQ(MediaBins_AddMediaRef(project, interviews, -1, clipId, nullptr), S_OK);
  ASSERT_EQ(MediaBins_CreateBin(project, interviews, L"Day two", &dayTwo), S_OK);
  ASSERT_EQ(MediaBins_CreateBin(project, project->mediaBins, L"Music", &music), S_OK);
  ASSERT_EQ(MediaBins_AddMediaRef(project, music, -1, clipId, nullptr), S_OK);
  ASSERT_EQ(MediaBins_CreateBin(project, project->mediaBins, L"Selects", &selects), S_OK);
  ASSERT_EQ(MediaBins_AddMediaRef(project, selects, -1, clipId, nullptr), S_OK);
  // The clip the command line opened is in the root bin already.
  ASSERT_EQ(BinText(project->mediaBins), "#,Interviews{#,Day two{}},Music{#},Selects{#}");
  const std::wstring damaged = work + L"damaged.tav";
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
  std::vector<uint8_t> bytes = FileBytes(damaged);
  const size_t first = BinRecordAt(bytes, L"Interviews"), second = BinRecordAt(bytes, L"Music");
  ASSERT_GT(first, 0u);
  ASSERT_GT(second, 0u);
  bytes[first + kMediaBinRecordHeaderSize] = bytes[first + kMediaBinRecordHeaderSize + 1] = 0;
  const uint32_t pastItsChunk = 0xFFFFFFFFu;
  std::memcpy(&bytes[second], &pastItsChunk, sizeof(pastItsChunk));
  WriteFileBytes(damaged, bytes);

  const std::wstring after = work + L"after.tav";
  ASSERT_NO_FATAL_FAILURE(OpenWithTheWarningAndSaveAs(damaged, after));

  QZPROJECT* saved = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutRepair(after, &saved));
  EXPECT_EQ(BinText(saved->mediaBins), "#,New Bin{#,Day two{}},Selects{#}");
  const QZEVENT* reopened = FirstVideoEvent(saved);
  ASSERT_NE(reopened, nullptr) << "the event is gone";
  ASSERT_NE(reopened->activeTake, nullptr);
  ASSERT_NE(reopened->activeTake->media, nullptr);
  EXPECT_EQ(_wcsicmp(reopened->activeTake->media->path, clip.c_str()), 0) << Narrow(reopened->activeTake->media->path);
  EXPECT_EQ(reopened->start, start);
  EXPECT_EQ(reopened->length, length);
  ExpectStableSaves(saved, work + L"first.tav");
}

// Two prerendered files the project lists, then the damage: the second's
// path size set to one byte, which holds no character. Before, such a
// segment opened with an empty path and Save As wrote a record that made the
// saved file unopenable. The program opens the project with the warning
// naming the file; what Save As writes opens without repair, lists the sound
// segment only, and saves again to the same bytes.
TEST_F(DamagedProjectJourneyTest, ADamagedPrerenderedFileIsLeftOutWithTheWarningAndTheSavedFileOpens) {
  const std::wstring work = WorkFolder(L"DamagedPrerendered");
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(SaveAProjectOfTheClip(clip, made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  const std::wstring kept = work + L"part 1.avi", lost = work + L"part 2.avi";
  for (const std::wstring* path : {&kept, &lost}) {
    PrerenderedSegmentDesc desc{};
    desc.id = path == &kept ? 1 : 2;
    desc.start = path == &kept ? 0 : kDamagedProjectJourneySecond;
    desc.length = kDamagedProjectJourneySecond;
    desc.end = desc.start + desc.length;
    desc.dosDateTime = 0x5A214C00;
    desc.path = path->c_str();
    ASSERT_EQ(PrerenderedVideo_AddSegment(project, &desc, nullptr), S_OK);
  }
  const std::wstring damaged = work + L"damaged.tav";
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
  std::vector<uint8_t> bytes = FileBytes(damaged);
  // The stored form is 48 bytes before its path, the path's size 16 bytes into it.
  constexpr size_t kFormBytes = 48, kPathSizeAt = 16;
  const auto* text = reinterpret_cast<const uint8_t*>(lost.c_str());
  const auto at = std::search(bytes.begin(), bytes.end(), text, text + lost.size() * sizeof(wchar_t));
  ASSERT_NE(at, bytes.end());
  const size_t sizeAt = static_cast<size_t>(at - bytes.begin()) - kFormBytes + kPathSizeAt;
  uint32_t stored = 0;
  std::memcpy(&stored, &bytes[sizeAt], sizeof(stored));
  ASSERT_EQ(stored, (lost.size() + 1) * sizeof(wchar_t));
  const uint32_t oneByte = 1;
  std::memcpy(&bytes[sizeAt], &oneByte, sizeof(oneByte));
  WriteFileBytes(damaged, bytes);

  const std::wstring after = work + L"after.tav";
  ASSERT_NO_FATAL_FAILURE(OpenWithTheWarningAndSaveAs(damaged, after));

  QZPROJECT* saved = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutRepair(after, &saved));
  const tQZLIST* listed = saved->prerendered[0];
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->count, 1);
  EXPECT_EQ(_wcsicmp((*QzList_Item<PrerenderedSegment*>(listed, 0))->path, kept.c_str()), 0);
  EXPECT_NE(FirstVideoEvent(saved), nullptr) << "the event is gone";
  ExpectStableSaves(saved, work + L"first.tav");
}

// The test plug-in's key whose stored time was damaged to no number: the
// program opens the project with the warning naming the file, and what Save
// As writes holds the effect with its other keys, all in time order, and
// saves again to the same bytes.
TEST_F(DamagedProjectJourneyTest, APlugInKeyOfNoTimeIsLeftOutWithTheWarningAndTheSavedFileOpens) {
  const std::wstring work = WorkFolder(L"DamagedPlugInKey");
  const std::wstring clip = work + L"clip.dv", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(SaveAProjectOfTheClip(clip, made));
  // The test plug-ins' invert where this test and the program find it.
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring plugIns = work + L"ofx";
  CreateDirectoryW(plugIns.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\invert.ofx").c_str(),
                        (plugIns + L"\\invert.ofx").c_str(), FALSE));
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugIns.c_str());
  struct PlugInHost {
    PlugInHost() {
      HRESULT hr = E_FAIL;
      manager = new CPlumePlugInManager(&hr);
      wchar_t self[MAX_PATH] = {};
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      if (SUCCEEDED(hr)) hr = manager->ScanAll(self);
      if (SUCCEEDED(hr)) hr = VideoPlugInList_Startup(nullptr, manager);
      started = SUCCEEDED(hr);
    }
    ~PlugInHost() {
      if (started) VideoPlugInList_Shutdown();
      delete manager;
      SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    }
    CPlumePlugInManager* manager = nullptr;
    bool started = false;
  } host;
  ASSERT_TRUE(host.started);
  ScopedVideoEffects effects(VideoEffects_ModelService());

  // The user's effect with three keys of its mix, then the damage: the middle key's time no number.
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZEVENT* event = FirstVideoEvent(project);
  ASSERT_NE(event, nullptr);
  const VideoPlugInDescriptor* descriptor =
      VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.invert}", kVideoPlugInKindEffect);
  ASSERT_NE(descriptor, nullptr);
  CVideoPluginInstance* made_effect = nullptr;
  ASSERT_EQ(CVideoEffectChain::InsertCreating(&event->video.fxChain, descriptor, &made_effect, event,
                                              kVideoFxOwnerEvent, event->length, -1, -1),
            S_OK);
  CPlumePlugInParameter* mix = made_effect->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  mix->SetDoubleAt(0, 0.0);
  mix->SetDoubleAt(kDamagedProjectJourneySecond / 2, 0.5);
  mix->SetDoubleAt(kDamagedProjectJourneySecond, 1.0);
  ASSERT_EQ(mix->curve->KeyCount(), 3);
  const double middle = mix->curve->GetKeyTime(1);
  const std::wstring damaged = work + L"damaged.tav";
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
  std::vector<uint8_t> bytes = FileBytes(damaged);
  const auto* type = reinterpret_cast<const uint8_t*>(&kListEventFxChain);
  const auto chain = std::search(bytes.begin(), bytes.end(), type, type + sizeof(GUID));
  ASSERT_NE(chain, bytes.end());
  const auto* time = reinterpret_cast<const uint8_t*>(&middle);
  const auto at = std::search(chain, bytes.end(), time, time + sizeof(double));
  ASSERT_NE(at, bytes.end());
  const double none = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(&*at, &none, sizeof(double));
  HANDLE h = CreateFileW(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);

  const std::wstring after = work + L"after.tav";
  ASSERT_NO_FATAL_FAILURE(OpenWithTheWarningAndSaveAs(damaged, after));

  QZPROJECT* saved = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWithoutRepair(after, &saved));
  const QZEVENT* reopened = FirstVideoEvent(saved);
  ASSERT_NE(reopened, nullptr);
  ASSERT_NE(reopened->video.fxChain, nullptr);
  ASSERT_EQ(reopened->video.fxChain->Count(), 1);
  CPlumePlugInParameter* kept = reopened->video.fxChain->GetAt(0)->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->curve, nullptr);
  ASSERT_EQ(kept->curve->KeyCount(), 2);
  EXPECT_TRUE(std::isfinite(kept->curve->GetKeyTime(0)) && std::isfinite(kept->curve->GetKeyTime(1)));
  EXPECT_LT(kept->curve->GetKeyTime(0), kept->curve->GetKeyTime(1));
  ExpectStableSaves(saved, work + L"first.tav");
}

}  // namespace
}  // namespace journey
