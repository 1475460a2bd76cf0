// A script swaps the media an event plays, as a user runs it from the
// command line: a 440 Hz tone plays on a track, the script adds a 660 Hz
// tone, makes every take of the first play the second, removes the first
// from the project (nothing plays it any more) and renders through the
// project's own template; it then adds a file that is not there, which joins
// as offline media. The render holds the second tone's samples, and the
// saved project lists the second tone, which its event plays, and the
// missing file, not the first tone. Another script pairs two video files as
// the two views of a stereoscopic 3-D sub-clip.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "media/readers/metamediapath.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kScriptMediaJourneyToneRate = 44100;
constexpr int kScriptMediaJourneyToneSeconds = 4;
constexpr int kScriptMediaJourneyRenderSeconds = 2;
constexpr double kSecondToneHertz = 660.0;

// A failure is saved as the project's title, for the journey to name it.
constexpr const char* kSwapScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "try {\r\n"
    "  var first = M.Add(args[0]), second = M.Add(args[1]);\r\n"
    "  var t = P.AddTrack(2), e = T.AddEvent(t, 0, 4 * S);\r\n"
    "  E.AddTake(t, e, args[0]);\r\n"
    "  var uses = M.Remove(first);\r\n"
    "  check(uses == 1, 'a played media: ' + uses + ' uses');\r\n"
    "  M.Replace(first, second);\r\n"
    "  uses = M.Remove(first);\r\n"
    "  check(uses == 0 && M.FindByPath(args[0]) == -1, 'the first tone: ' + uses + ' uses');\r\n"
    "  R.Template(R.Find('.wav'), 0).Render(args[2], 0, 2 * S);\r\n"
    "  var gone = M.Add(args[4]);\r\n"
    "  check(gone > 0 && M.IsOffline(gone) && M.FindByPath(args[4]) == gone, 'a missing file: ' + gone);\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "check(Tavro.SaveProjectAs(args[3]), 'saved');\r\n";

TEST(ScriptMediaJourney, AScriptReplacesAnEventsMediaAndRemovesTheOldOneAndTheRenderPlaysTheNew) {
  const std::wstring work = WorkFolder(L"script media swap");
  const std::wstring first = work + L"first.wav", second = work + L"second.wav";
  const std::wstring empty = work + L"empty.tav", saved = work + L"swapped.tav", out = work + L"swapped.wav";
  const std::wstring missing = work + L"not there.wav";
  for (const std::wstring& path : {out, saved, missing}) DeleteFileW(path.c_str());
  WriteToneWav(first, kScriptMediaJourneyToneRate, kScriptMediaJourneyToneSeconds);
  const std::vector<int16_t> wanted = WriteToneWav(second, kScriptMediaJourneyToneRate, kScriptMediaJourneyToneSeconds, kSecondToneHertz);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const std::wstring script = work + L"swap.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kSwapScript));
  const std::wstring arguments = first + L"|" + second + L"|" + out + L"|" + saved + L"|" + missing;
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(empty, script, arguments, saved));

  ProjectSeen project;
  ASSERT_TRUE(ReadScriptSavedProject(saved, &project));
  ASSERT_NO_FATAL_FAILURE(
      ExpectRenderHoldsTone(out, wanted, kScriptMediaJourneyToneRate, kScriptMediaJourneyRenderSeconds));

  ASSERT_EQ(project.events.size(), 1u);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, second), 1);
  // The project's media list: the second tone and the missing file.
  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &opened, FALSE)) && opened);
  const int listed = opened->mediaList.GetCount();
  QZMEDIA* found = nullptr;
  const bool firstListed = SUCCEEDED(opened->mediaList.FindByPath(first.c_str(), &found)) && found;
  found = nullptr;
  const bool secondListed = SUCCEEDED(opened->mediaList.FindByPath(second.c_str(), &found)) && found;
  found = nullptr;
  const bool missingListed = SUCCEEDED(opened->mediaList.FindByPath(missing.c_str(), &found)) && found;
  Project_Destroy(opened, TRUE, FALSE);
  EXPECT_EQ(listed, 2);
  EXPECT_TRUE(missingListed);
  EXPECT_FALSE(firstListed);
  EXPECT_TRUE(secondListed);
}

// A script pairs two video files as the two views of a stereoscopic 3-D
// sub-clip: refused while the project shows one view, made once it is in a
// side-by-side mode, as long as the shorter file's video as ffprobe reads it
// (within a frame) and named after both files. The saved project lists the
// sub-clip once, from the start of both files.
constexpr const char* kPairScript =
    "var P = Tavro.Project, M = Tavro.Media;\r\n"
    "var args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "try {\r\n"
    "  var l = M.Add(args[0]), r = M.Add(args[1]);\r\n"
    "  check(!M.CanPairAsStereoscopic3D(l, r) && !M.PairAsStereoscopic3DSubclip(l, r), 'paired in one view');\r\n"
    "  P.StereoscopicMode = 2;\r\n"
    "  check(M.CanPairAsStereoscopic3D(l, r), 'no pair in side by side');\r\n"
    "  var pair = M.PairAsStereoscopic3DSubclip(l, r);\r\n"
    "  check(pair > 0, 'pair ' + pair);\r\n"
    "  check(Math.abs(M.Length(pair) - Number(args[3])) <= 10000000 / 30, 'length ' + M.Length(pair));\r\n"
    "  check(M.Path(pair).indexOf(args[0]) > 0 && M.Path(pair).indexOf(args[1]) > 0, M.Path(pair));\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "check(Tavro.SaveProjectAs(args[2]), 'saved');\r\n";

// The video stream's length in 100 ns units as ffprobe reads it; -1 when it cannot.
int64_t ProbedVideoLength(const std::wstring& file, const std::wstring& work) {
  const std::wstring out = work + L"probe.txt";
  DeleteFileW(out.c_str());
  if (RunHostProgram("ffprobe",
                     {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0",
                      "-o", UnixPath(out), UnixPath(file)},
                     work) != 0)
    return -1;
  double seconds = -1;
  std::ifstream(out.c_str()) >> seconds;
  return seconds > 0 ? static_cast<int64_t>(seconds * 10000000.0 + 0.5) : -1;
}

TEST(ScriptMediaJourney, AScriptPairsTwoVideoFilesAsAStereoscopicSubclipOnlyInAStereoscopicMode) {
  if (MediaFolder().empty()) GTEST_SKIP() << "the journey media are missing";
  const std::wstring work = WorkFolder(L"script stereo pair");
  const std::wstring left = MediaFolder() + L"clip.mp4", right = MediaFolder() + L"ramp.mp4";
  const std::wstring empty = work + L"empty.tav", saved = work + L"paired.tav";
  DeleteFileW(saved.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  const int64_t shorter = std::min(ProbedVideoLength(left, work), ProbedVideoLength(right, work));
  ASSERT_GT(shorter, 0) << "ffprobe read no lengths";
  const std::wstring script = work + L"pair.js";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kPairScript));
  const std::wstring arguments = left + L"|" + right + L"|" + saved + L"|" + std::to_wstring(shorter);
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(empty, script, arguments, saved));
  ProjectSeen seen;
  ASSERT_TRUE(ReadScriptSavedProject(saved, &seen));

  QZPROJECT* opened = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(saved.c_str(), &opened, FALSE)) && opened);
  std::vector<QZMEDIA*> listed;
  opened->mediaList.ForEach([](QZMEDIA* m, void* all) { static_cast<std::vector<QZMEDIA*>*>(all)->push_back(m); },
                            &listed);
  int pairs = 0;
  for (QZMEDIA* m : listed) {
    MetaMediaDescriptor d;
    if (MetaMediaPath_Parse(m->path, &d) != S_OK || d.kind != kMetaMediaSubClip) continue;
    ++pairs;
    const std::wstring path = m->path;
    EXPECT_NE(path.find(L"{" + left + L"|" + right + L"}"), std::wstring::npos) << Narrow(path);
    EXPECT_NE(path.find(L"[0|0]"), std::wstring::npos) << "both from their starts: " << Narrow(path);
  }
  Project_Destroy(opened, TRUE, FALSE);
  EXPECT_EQ(pairs, 1);
}

}  // namespace
}  // namespace journey
