// A script brings a clip's sound back in step with its picture as a user
// runs it from the command line, on the project tavro.exe made of a DV clip
// (its picture and its sound each an event at 0): it moves the sound a
// quarter second late, reads that the sound is a quarter second out of
// step with the picture event, shifts the media inside the sound event by
// that much (the event stays where it is), and marks a place inside the
// event. The saved project holds the sound event a quarter second in with
// its media a quarter second in, and the mark.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int64_t kSyncQuarter = 2500000;  // a quarter second in timeline units
constexpr int64_t kSyncMark = 1000000;

constexpr const char* kSyncScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, S = 10000000;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "var v = -1, a = -1;\r\n"
    "for (var i = 0; i < P.TrackCount; ++i) { var t = P.TrackId(i); if (T.Type(t) == 3) v = t; else a = t; }\r\n"
    "var picture = T.EventId(v, 0), sound = T.EventId(a, 0);\r\n"
    "check(E.SyncOffset(a, sound) == 0, 'in step at first');\r\n"
    "E.SetStartAndLength(a, sound, S / 4, E.Length(a, sound));\r\n"
    "check(E.SyncOffset(a, sound) == S / 4, 'a quarter late: ' + E.SyncOffset(a, sound));\r\n"
    "check(E.SyncPartner(a, sound) == picture && E.SyncPartnerTrack(a, sound) == v, 'against the picture');\r\n"
    "E.SyncWithGroupedMedia(a, sound, false, true);\r\n"
    "check(E.SyncOffset(a, sound) == 0 && E.Start(a, sound) == S / 4, 'the media shifted');\r\n"
    "E.InnerOffset(a, sound) = S / 10;\r\n"
    "check(Tavro.SaveProjectAs(Tavro.Arguments), 'saved');\r\n";

TEST(ScriptEventSyncJourney, AScriptShiftsTheMediaInsideALateSoundEventBackInStepWithItsPicture) {
  const std::wstring work = WorkFolder(L"script event sync");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::wstring made = work + L"clip.tav", saved = work + L"in step.tav", script = work + L"sync.js";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSyncScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, saved, saved));

  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &project, FALSE)) && project);
  int64_t pictureStart = -1, soundStart = -1, soundMedia = -1, mark = -1;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (!track->events || track->events->count != 1) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    if (track->type == QZTRACK_VIDEO) {
      pictureStart = event->start;
    } else {
      soundStart = event->start;
      soundMedia = event->activeTake ? event->activeTake->offset : -1;
      mark = event->snapOffset;
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(pictureStart, 0);
  EXPECT_EQ(soundStart, kSyncQuarter);
  EXPECT_EQ(soundMedia, kSyncQuarter);
  EXPECT_EQ(mark, kSyncMark);
}

}  // namespace
}  // namespace journey
