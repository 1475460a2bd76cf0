// Pan/crop keyframes a script edits through the root's one video motion
// object (Tavro.VideoMotion, each call naming the event by its track id and
// event id), as a user runs the script from the command line: the saved
// project holds the pan/crop record that the same edits through the motion
// subsystem's own scripting object make of the project as it was, byte for
// byte, and a call naming an event that is not there reaches the script as
// a failure it catches, changing nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/media/generatedmedia.h"
#include "model/services/motiondata.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancrop/pancroppersist.h"
#include "motion/scripting/motionscripting.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kVideoMotionGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr int64_t kVideoMotionSecond = 10000000;

// The bytes of the event's pan/crop record as the project file keeps it.
std::vector<uint8_t> VideoMotionPanCropBytes(QZEVENT* event) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  std::vector<uint8_t> bytes;
  if (SUCCEEDED(PanCropStore_Persist(&event->video.panCrop, stream, kPanCropPartsAll))) {
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
    bytes.assign(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
  }
  stream->Release();
  return bytes;
}

// An empty project saved by the program, then a 2 s generated medium on a
// video track of its own, saved as `path`.
void MakeVideoMotionProject(const std::wstring& work, const std::wstring& path) {
  const std::wstring made = work + L"made.tav";
  MakeProjectFromCommandLine(L"", made);
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kVideoMotionGenerator, 2 * kVideoMotionSecond, &media, -1), S_OK);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 2 * kVideoMotionSecond), S_OK);
  QZTAKE pattern{};
  pattern.length = 2 * kVideoMotionSecond;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The event of the project's first video track.
QZEVENT* VideoMotionFirstEvent(QZPROJECT* project) {
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type == QZTRACK_VIDEO && track->events && track->events->count > 0)
      return *QzList_Item<QZEVENT*>(track->events, 0);
  }
  return nullptr;
}

TEST(ScriptVideoMotionJourney, KeyframesEditedThroughTheVideoMotionObjectAreStoredAsTheEventsOwnEdits) {
  const std::wstring work = WorkFolder(L"script video motion");
  const std::wstring project = work + L"generated.tav", saved = work + L"moved.tav";
  ASSERT_NO_FATAL_FAILURE(MakeVideoMotionProject(work, project));
  // What fails goes into the title, which the read of the save expects empty.
  const std::wstring script = work + L"video motion.js";
  WriteScriptFile(script,
                  "var P = Tavro.Project, S = 10000000, v = -1;\r\n"
                  "for (var i = 0; i < P.TrackCount; ++i) if (P.TrackType(i) == 3) v = P.TrackId(i);\r\n"
                  "var vm = Tavro.VideoMotion, e = Tavro.Track.EventId(v, 0), wrong = '';\r\n"
                  "var k = vm.AddKeyframe(v, e, S);\r\n"
                  "vm.Move(v, e, k, 36, -20); vm.Rotate(v, e, k, 0.25); vm.Smoothness(v, e, k) = 0.5;\r\n"
                  "vm.Curve(v, e, 0) = 2; vm.MoveKeyframe(v, e, k, S + S / 2);\r\n"
                  "if (vm.KeyframeCount(v, e) != 2) wrong += 'count ' + vm.KeyframeCount(v, e) + '; ';\r\n"
                  "if (vm.KeyframeTime(v, e, k) != S + S / 2) wrong += 'time ' + vm.KeyframeTime(v, e, k) + '; ';\r\n"
                  "try { vm.AddKeyframe(v, '424242', S); wrong += 'an event that is not there took a keyframe; '; }\r\n"
                  "catch (x) { if ((x.number >>> 0) != 0x80004005) wrong += 'missing event: ' + x.number + '; '; }\r\n"
                  "P.Summary(0) = wrong;\r\n"
                  "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n");
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(project, script, saved, saved));

  ModelServices_SetMotionData(PanCrop_MotionDataService());
  struct ClearServices {
    ~ClearServices() { ModelServices_SetMotionData(nullptr); }
  } clearServices;
  // The same edits, made directly on the project as it was.
  QZPROJECT* direct = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &direct, FALSE)) && direct);
  QZEVENT* directEvent = VideoMotionFirstEvent(direct);
  ASSERT_NE(directEvent, nullptr);
  const std::vector<uint8_t> before = VideoMotionPanCropBytes(directEvent);
  IQzScriptPanCrop* panCrop = nullptr;
  ASSERT_EQ(PanCropScript_Create(directEvent, &panCrop), S_OK);
  int32_t k = -1, moved = -1;
  EXPECT_EQ(panCrop->AddKeyframe(0, kVideoMotionSecond, &k), S_OK);
  EXPECT_EQ(panCrop->Move(0, k, 36, -20), S_OK);
  EXPECT_EQ(panCrop->Rotate(0, k, 0.25), S_OK);
  EXPECT_EQ(panCrop->SetSmoothness(0, k, 0.5f), S_OK);
  EXPECT_EQ(panCrop->SetCurveType(0, 0, 2), S_OK);
  EXPECT_EQ(panCrop->MoveKeyframe(0, k, kVideoMotionSecond + kVideoMotionSecond / 2, &moved), S_OK);
  panCrop->Release();

  ProjectSeen seen;
  ASSERT_TRUE(ReadScriptSavedProject(saved, &seen));
  QZPROJECT* scripted = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &scripted, FALSE)) && scripted);
  QZEVENT* scriptedEvent = VideoMotionFirstEvent(scripted);
  ASSERT_NE(scriptedEvent, nullptr);
  const std::vector<uint8_t> want = VideoMotionPanCropBytes(directEvent), got = VideoMotionPanCropBytes(scriptedEvent);
  EXPECT_FALSE(want.empty());
  EXPECT_FALSE(want == before) << "the direct edits changed nothing";
  EXPECT_TRUE(got == want) << "the pan/crop records differ (" << got.size() << " and " << want.size() << " bytes)";
  Project_Destroy(scripted, TRUE, FALSE);
  Project_Destroy(direct, TRUE, FALSE);
}

}  // namespace
}  // namespace journey
