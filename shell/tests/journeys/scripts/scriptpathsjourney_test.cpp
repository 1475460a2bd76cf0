// A script names what it changes by keys (track ids, event ids, take
// indexes, media ids, bus numbers) that are found again at every call: a
// key of a track the script removed, of a take or medium that is not there,
// or of the project before a new one fails with E_FAIL and changes nothing
// (the new project stays clean); take -1 is the event's active take, bus -2
// the video bus. A still image's stream has no length of its own: a script
// is told the length a new still event takes (the Editing preference,
// snapped to the project's frames), and a text longer than 3,999
// characters reaches the project cut to that.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "kernel/fileio/qzsummary.h"
#include "media/metadataitems.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

// Each probe's result as "ok:<value>" or "err:<HRESULT in hex>", joined by
// ";" into the title of the project each part saves. The arguments name
// the project saved before the new one and the one saved after it.
constexpr const char* kPathsKeysScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, K = Tavro.Take, B = Tavro.Bus, M = Tavro.Media;\r\n"
    "var saves = Tavro.Arguments.split('|'), out = [];\r\n"
    "function probe(f) { try { out.push('ok:' + f()); } catch (e) { out.push('err:' + (e.number >>> 0).toString(16)); } }\r\n"
    "var t0 = P.TrackId(0), e0 = T.EventId(t0, 0);\r\n"
    "var gone = P.AddTrack(2); T.Name(gone) = 'gone';\r\n"
    "P.RemoveTrack(gone);\r\n"
    "probe(function() { return T.Name(gone); });\r\n"
    "probe(function() { T.Name(gone) = 'back'; return 'named'; });\r\n"
    "probe(function() { return E.Start(gone, e0); });\r\n"
    "probe(function() { return K.Name(t0, e0, 5); });\r\n"
    "probe(function() { K.Name(t0, e0, -1) = 'lead'; return K.Name(t0, e0, 0) + ',' + K.IsActive(t0, e0, -1); });\r\n"
    "probe(function() { return B.Count + ',' + B.Name(-2); });\r\n"
    "probe(function() { return B.Name(0); });\r\n"
    "probe(function() { return M.Path(987654); });\r\n"
    "probe(function() { return E.PanCrop(t0, e0); });\r\n"
    "P.Summary(0) = out.join(';'); out = [];\r\n"
    "if (!Tavro.SaveProjectAs(saves[0])) throw new Error('not saved');\r\n"
    "Tavro.NewProject(false);\r\n"
    "probe(function() { return T.Name(t0); });\r\n"
    "probe(function() { T.Name(t0) = 'old'; return 'named'; });\r\n"
    "probe(function() { return E.Start(t0, e0); });\r\n"
    "probe(function() { return Tavro.IsProjectClean; });\r\n"
    "P.Summary(0) = out.join(';');\r\n"
    "if (!Tavro.SaveProjectAs(saves[1])) throw new Error('not saved');\r\n";

constexpr const char* kPathsBeforeNewExpected =
    "err:80004005;err:80004005;err:80004005;err:80004005;ok:lead,true;ok:0,Video;err:80004005;err:80004005;"
    "err:80004005";
constexpr const char* kPathsAfterNewExpected = "err:80004005;err:80004005;err:80004005;ok:true";

// The arguments: the still image, then the project to save. The title is
// the still stream's length and the project's frame rate.
constexpr const char* kPathsStillScript =
    "var P = Tavro.Project, M = Tavro.Media, args = Tavro.Arguments.split('|');\r\n"
    "var m = M.Add(args[0]);\r\n"
    "var long = ''; while (long.length < 5000) long += 'abcdefghij';\r\n"
    "P.Metadata('{5C1A0B7E-2D4F-4E61-9A3B-7F0D8E6C5B41}') = long;\r\n"
    "P.Summary(0) = M.StreamType(m, 0) + ';' + M.StreamLength(m, 0);\r\n"
    "if (!Tavro.SaveProjectAs(args[1])) throw new Error('not saved');\r\n";
constexpr GUID kPathsLongTextKey = {0x5C1A0B7E, 0x2D4F, 0x4E61, {0x9A, 0x3B, 0x7F, 0x0D, 0x8E, 0x6C, 0x5B, 0x41}};
constexpr wchar_t kPathsStillLengthSetting[] = L"11303";  // the Editing page's new still image length
constexpr int64_t kPathsStillLength = 3 * kSecond;
constexpr size_t kPathsLongestText = 3999;

struct PathsSaved {
  HRESULT opened = E_FAIL;
  int trackCount = 0;
  int eventCount = 0;
  std::wstring takeName;  // the first track's first event's active take
  std::wstring title;
  double frameRate = 0.0;
  std::wstring longText;  // the project's item of kPathsLongTextKey
};

PathsSaved ReadPathsSaved(const std::wstring& path) {
  PathsSaved seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  seen.trackCount = project->tracks ? project->tracks->count : 0;
  if (seen.trackCount > 0) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
    seen.eventCount = track->events ? track->events->count : 0;
    const QZEVENT* event = seen.eventCount > 0 ? *QzList_Item<QZEVENT*>(track->events, 0) : nullptr;
    if (event && event->activeTake && event->activeTake->name) seen.takeName = event->activeTake->name;
  }
  if (const wchar_t* title = project->summary ? QzSummary_GetItem(project->summary, QzSummaryCode("INAM")) : nullptr)
    seen.title = title;
  seen.frameRate = project->time.frameRate;
  if (const MetadataItem* item = project->metadata ? project->metadata->FindItem(kPathsLongTextKey) : nullptr)
    seen.longText.assign(reinterpret_cast<const wchar_t*>(item->data), item->size / sizeof(wchar_t));
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptPathsJourney, KeysOfARemovedTrackAndOfTheProjectBeforeANewOneFailAndChangeNothing) {
  const std::wstring work = WorkFolder(L"script paths keys");
  const std::wstring tone = work + L"tone.wav", made = work + L"tone.tav", before = work + L"before new.tav",
                     after = work + L"after new.tav", script = work + L"keys.js";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 2, 440, made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kPathsKeysScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, before + L"|" + after, after));

  const PathsSaved first = ReadPathsSaved(before);
  ASSERT_TRUE(SUCCEEDED(first.opened));
  EXPECT_EQ(Narrow(first.title), kPathsBeforeNewExpected);
  EXPECT_EQ(first.trackCount, 1) << "the removed track stays removed";
  EXPECT_EQ(first.eventCount, 1);
  EXPECT_EQ(first.takeName, L"lead") << "take -1 is the active take";

  const PathsSaved second = ReadPathsSaved(after);
  ASSERT_TRUE(SUCCEEDED(second.opened));
  EXPECT_EQ(Narrow(second.title), kPathsAfterNewExpected);
  EXPECT_EQ(second.trackCount, 0) << "no key of the project before reached the new one";
}

TEST(ScriptPathsJourney, AStillImagesStreamIsAsLongAsANewStillEventAndALongTextIsCut) {
  const StoreSnapshot settings;
  StoreTime(kPathsStillLengthSetting, kPathsStillLength);
  const std::wstring work = WorkFolder(L"script paths still");
  const std::wstring still = work + L"still.png", made = work + L"empty.tav", saved = work + L"still.tav",
                     script = work + L"still.js";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=1",
                                      "-frames:v", "1", UnixPath(still)},
                           work),
            0);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kPathsStillScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, still + L"|" + saved, saved));

  const PathsSaved seen = ReadPathsSaved(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  ASSERT_GT(seen.frameRate, 0.0);
  // The preference's length in whole frames of the project, as a new still event takes it.
  const double frames = std::floor(kPathsStillLength * 1e-7 * seen.frameRate + 0.5);
  const int64_t wanted = static_cast<int64_t>(frames * kSecond / seen.frameRate + 0.00001);
  EXPECT_EQ(seen.title, L"3;" + std::to_wstring(wanted));
  ASSERT_EQ(seen.longText.size(), kPathsLongestText);
  std::wstring cut;
  while (cut.size() < kPathsLongestText) cut += L"abcdefghij";
  cut.resize(kPathsLongestText);
  EXPECT_EQ(seen.longText, cut);
}

}  // namespace
}  // namespace journey
