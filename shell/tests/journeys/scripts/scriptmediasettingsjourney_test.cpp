// Scripts set and read media as a user runs them from the command line. A
// script sets a generated medium's frame size and length, as a user runs
// it from the command line on an empty project tavro.exe made: a first
// script makes a medium of the tests' colour generator from the generator's
// node in the plug-in tree and puts it on a video track; a second sets its
// frame size (each side held
// to the generator's 8 to 4,096) and its length (none of 0 or less), and
// saves. The saved project, read back with the test plug-ins loaded here,
// holds the medium at the size and length the script gave it, through its
// generator's own stored record, and the take that plays it at the new
// length; after the user's Ctrl+Z the medium and the take are back as they
// were before the run. Other scripts read sound files' attributes
// texts, set and give back a sound file's time code in, and open a sound
// file again that arrived after it joined offline.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/offlinestart.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kSetWidth = 320, kSetHeight = 240;
constexpr int64_t kSetLength = 3 * kSecond;

// The test plug-ins beside the program, where it looks for OpenFX plug-ins
// while the journey runs (the generators in their folder of their own).
struct GeneratorPlugInPath {
  GeneratorPlugInPath() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    const std::wstring plugIns = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", (plugIns + L";" + plugIns + L"\\Generators").c_str());
  }
  ~GeneratorPlugInPath() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  GeneratorPlugInPath(const GeneratorPlugInPath&) = delete;
  GeneratorPlugInPath& operator=(const GeneratorPlugInPath&) = delete;
};

// The script that makes the medium, on a video track of its own, and saves.
constexpr const char* kMakeScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, M = Tavro.Media, S = 10000000;\r\n"
    "var path = Tavro.PlugIns(13).FindByIdString('{Plume:net.tavro.test.colour}').MediaPath, m = M.Add(path);\r\n"
    "var t = P.AddTrack(3), e = T.AddEvent(t, 0, 2 * S);\r\n"
    "E.AddTake(t, e, path);\r\n"
    "if (m > 0) Tavro.SaveProjectAs(Tavro.Arguments);\r\n";

// The script that sets the medium's size and length; a failure is saved as
// the project's title, for the journey to name it.
constexpr const char* kSetScript =
    "var P = Tavro.Project, M = Tavro.Media, S = 10000000;\r\n"
    "var E_FAIL = -2147467259, E_INVALIDARG = -2147024809;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "function code(f) { try { f(); } catch (x) { return x.number; } return 0; }\r\n"
    "try {\r\n"
    "  check(M.Count == 1, 'one medium');\r\n"
    "  var m = M.IdAt(0);\r\n"
    "  M.SetGeneratedFrameSize(m, 0, 2, 9000);\r\n"
    "  check(M.VideoWidth(m, 0) == 8 && M.VideoHeight(m, 0) == 4096, 'held to the sides: ' + M.VideoWidth(m, 0));\r\n"
    "  M.SetGeneratedFrameSize(m, 0, 320, 240);\r\n"
    "  check(M.VideoWidth(m, 0) == 320 && M.VideoHeight(m, 0) == 240, 'the size ' + M.VideoWidth(m, 0));\r\n"
    "  check(M.AttributesText(m, 0) == '320x240x32', 'the attributes ' + M.AttributesText(m, 0));\r\n"
    "  M.SetGeneratedLength(m, 3 * S);\r\n"
    "  check(M.Length(m) == 3 * S, 'the length ' + M.Length(m));\r\n"
    "  check(code(function () { M.SetGeneratedLength(m, 0); }) == E_INVALIDARG && M.Length(m) == 3 * S, 'no length');\r\n"
    "  check(code(function () { M.SetGeneratedFrameSize(m, 1, 64, 64); }) == E_FAIL, 'a stream it has not');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(Tavro.Arguments);\r\n";

// Saves as its first path once the medium is back at the width its second
// argument names (the undo key has run), else as its third.
constexpr const char* kProbeScript =
    "var M = Tavro.Media, a = Tavro.Arguments.split('|');\r\n"
    "Tavro.SaveProjectAs(M.VideoWidth(M.IdAt(0), 0) == +a[1] ? a[0] : a[2]);\r\n";

struct GeneratedSeen {
  int found = 0;
  int32_t width = 0, height = 0;
  int64_t length = 0;
  int64_t take = -1;  // the span of the take that plays it
  std::wstring title;
};

void GeneratedVideo(QZMEDIA* media, void* context) {
  auto* seen = static_cast<GeneratedSeen*>(context);
  MetaMediaDescriptor d;
  if (MetaMediaPath_Parse(media->path, &d) != S_OK || d.kind != kMetaMediaGenerator) return;
  ++seen->found;
  if (const MediaStream* s = media->GetStreamOfType(kMediaStreamVideo, 0)) {
    seen->width = s->width;
    seen->height = s->height;
    seen->length = s->length;
  }
}

// The saved project's generated media, read with the test plug-ins loaded
// here (the generator, for its medium's stored record).
GeneratedSeen ReadGenerated(const std::wstring& path) {
  GeneratedSeen seen;
  const JourneyPlugIns loaded;
  if (!loaded.ok) return seen;
  const ProjectSeen contents = ReadProject(path);
  if (FAILED(contents.opened)) return seen;
  seen.title = contents.title;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  project->mediaList.ForEach(&GeneratedVideo, &seen);
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type != QZTRACK_VIDEO || !track->events || track->events->count < 1) continue;
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    if (event->activeTake) seen.take = event->activeTake->length;
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptMediaSettingsJourney, AScriptSetsAGeneratedMediumsFrameSizeAndLengthAndTheUndoKeyTakesThemBack) {
  const std::wstring work = WorkFolder(L"script generated size");
  const std::wstring empty = work + L"empty.tav", made = work + L"made.tav", set = work + L"set.tav",
                     undone = work + L"undone.tav";
  const std::wstring make = work + L"make.js", change = work + L"set.js", probe = work + L"probe.js";
  for (const std::wstring& path : {made, set, undone}) DeleteFileW(path.c_str());
  const GeneratorPlugInPath plugIns;
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(make, kMakeScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(change, kSetScript));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(probe, kProbeScript));
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(empty) + L" -SCRIPTARGS:" + Quoted(made) + L" -SCRIPT:" +
                              Quoted(make)))
        << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] { return FileExists(made); })) << Narrow(program.BoxText(program.OpenBox()));
    ASSERT_TRUE(program.HandOverAndWait(L"-SCRIPTARGS:" + Quoted(set) + L" -SCRIPT:" + Quoted(change)))
        << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] { return FileExists(set); })) << Narrow(program.BoxText(program.OpenBox()));
    const GeneratedSeen before = ReadGenerated(made);
    ASSERT_EQ(before.found, 1);
    program.PressKeys({VK_CONTROL, 'Z'});
    // Probed until the key has run.
    int probes = 0;
    ASSERT_TRUE(program.WaitUntil([&] {
      const std::wstring no = work + L"probe." + std::to_wstring(++probes) + L".tav";
      if (program.HandOver(L"-SCRIPTARGS:" + Quoted(undone + L"|" + std::to_wstring(before.width) + L"|" + no) +
                           L" -SCRIPT:" + Quoted(probe)) != 0u)
        return false;
      return program.WaitUntil([&] { return FileExists(undone) || FileExists(no); }) && FileExists(undone);
    })) << "the undo: " << program.Failure();
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const GeneratedSeen before = ReadGenerated(made), after = ReadGenerated(set), back = ReadGenerated(undone);
  ASSERT_EQ(after.title, L"") << Narrow(after.title);
  ASSERT_EQ(after.found, 1);
  EXPECT_EQ(after.width, kSetWidth);
  EXPECT_EQ(after.height, kSetHeight);
  EXPECT_EQ(after.length, kSetLength);
  EXPECT_EQ(after.take, kSetLength) << "the take that plays the medium follows its length";
  ASSERT_EQ(back.found, 1);
  EXPECT_NE(before.width, kSetWidth);
  EXPECT_EQ(back.width, before.width);
  EXPECT_EQ(back.height, before.height);
  EXPECT_EQ(back.length, before.length);
  EXPECT_NE(before.take, kSetLength);
  EXPECT_EQ(back.take, before.take);
}

// A script reads the attributes text of each sound file's stream, as the
// media properties dialog shows it, on a project tavro.exe made of three
// files sox wrote in three formats; the texts name the formats sox wrote,
// and those files carry no title, rating or comment texts. A fourth file,
// which ffmpeg wrote with a title, gives that title.
struct SoxFormat {
  int rate, bits, channels;
  const char* text;
};
constexpr SoxFormat kSoxFormats[] = {
    {44100, 16, 2, "44100 Hz, 16 Bit, Stereo"},
    {48000, 24, 1, "48000 Hz, 24 Bit, Mono"},
    {22050, 8, 2, "22050 Hz, 8 Bit, Stereo"},
};

constexpr const char* kFileTitle = "Morning take";

// The arguments: the saved project's path, then each file's path and the
// text wanted (its attributes, or "title:" and its file title), all split by
// '|'; a text that differs is saved as the project's title.
constexpr const char* kAttributesScript =
    "var P = Tavro.Project, M = Tavro.Media, a = Tavro.Arguments.split('|'), wrong = [];\r\n"
    "for (var i = 1; i + 1 < a.length; i += 2) {\r\n"
    "  var m = M.FindByPath(a[i]), byTitle = a[i + 1].indexOf('title:') == 0;\r\n"
    "  var text = m <= 0 ? 'no medium' : byTitle ? 'title:' + M.FileTitle(m) : M.AttributesText(m, 0);\r\n"
    "  if (m <= 0 || M.StreamType(m, 0) != 2 || text != a[i + 1]) wrong.push(text);\r\n"
    "  if (m > 0 && !byTitle && (M.FileTitle(m) != '' || M.FileComment(m) != '' || M.FileRating(m) != ''))\r\n"
    "    wrong.push('texts of an untitled file: ' + M.FileTitle(m));\r\n"
    "}\r\n"
    "if (wrong.length) P.Summary(0) = 'read: ' + wrong.join('; ');\r\n"
    "Tavro.SaveProjectAs(a[0]);\r\n";

TEST(ScriptMediaSettingsJourney, AScriptReadsEachSoundFilesAttributesTextAsTheFormatSoxWroteAndItsTitle) {
  const std::wstring work = WorkFolder(L"script stream attributes");
  const std::wstring made = work + L"sounds.tav", saved = work + L"read.tav", script = work + L"attributes.js";
  DeleteFileW(saved.c_str());
  std::wstring files, arguments = saved;
  for (const SoxFormat& f : kSoxFormats) {
    const std::wstring sound = work + L"tone " + std::to_wstring(f.rate) + L"-" + std::to_wstring(f.bits) + L"-" +
                               std::to_wstring(f.channels) + L".wav";
    ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(f.rate), "-b", std::to_string(f.bits), "-c",
                                     std::to_string(f.channels), UnixPath(sound), "synth", "1", "sine", "440"},
                             work),
              0u)
        << f.text;
    files += (files.empty() ? L"" : L" ") + Quoted(sound);
    const std::string text = f.text;
    arguments += L"|" + sound + L"|" + std::wstring(text.begin(), text.end());
  }
  // And a file ffmpeg wrote with a title in its INFO list: its title reads back.
  const std::wstring titled = work + L"titled.wav";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=1", "-metadata", std::string("title=") + kFileTitle,
                                      "-y", UnixPath(titled)},
                           work),
            0u);
  files += L" " + Quoted(titled);
  const std::string title = kFileTitle;
  arguments += L"|" + titled + L"|title:" + std::wstring(title.begin(), title.end());
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(files, made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kAttributesScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, arguments, saved));
  ProjectSeen seen;
  EXPECT_TRUE(ReadScriptSavedProject(saved, &seen));
}

// A script sets a sound file's time code in to 5 s on the project tavro.exe
// made of it and saves; a second run on that project gives the file's own
// time code back and saves again. Read back, the first holds the 5 s as the
// user's time code over the file's, the second the file's (a WAV sox wrote
// carries none: 0).
constexpr int64_t kSetTimeCode = 5 * kSecond;
constexpr const char* kTimeCodeScript =
    "var P = Tavro.Project, M = Tavro.Media, a = Tavro.Arguments.split('|'), m = M.IdAt(0);\r\n"
    "if (a[1] == 'set') M.TimeCodeIn(m) = 50000000; else M.ResetTimeCodeIn(m);\r\n"
    "if (M.TimeCodeIn(m) != (a[1] == 'set' ? 50000000 : 0)) P.Summary(0) = 'read ' + M.TimeCodeIn(m);\r\n"
    "Tavro.SaveProjectAs(a[0]);\r\n";

struct TimeCodeSeen {
  HRESULT opened = E_FAIL;
  int media = 0;
  int64_t timeCode = -1;
  bool overridden = false;
};

void FirstMediaTimeCode(QZMEDIA* media, void* context) {
  auto* seen = static_cast<TimeCodeSeen*>(context);
  if (seen->media++) return;
  seen->timeCode = media->timeCodeStart;
  seen->overridden = (media->flags & QZMEDIA_F_TIMECODEOVERRIDE) != 0;
}

TimeCodeSeen ReadTimeCode(const std::wstring& path) {
  TimeCodeSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  project->mediaList.ForEach(&FirstMediaTimeCode, &seen);
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

TEST(ScriptMediaSettingsJourney, AScriptSetsASoundFilesTimeCodeInAndASecondRunGivesTheFilesBack) {
  const std::wstring work = WorkFolder(L"script time code");
  const std::wstring tone = work + L"tone.wav", made = work + L"tone.tav", set = work + L"set.tav",
                     reset = work + L"reset.tav", script = work + L"timecode.js";
  for (const std::wstring& path : {set, reset}) DeleteFileW(path.c_str());
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 440, made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kTimeCodeScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(made, script, set + L"|set", set));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(set, script, reset + L"|reset", reset));
  for (const std::wstring& path : {set, reset}) {
    ProjectSeen contents;
    EXPECT_TRUE(ReadScriptSavedProject(path, &contents));
  }
  const TimeCodeSeen first = ReadTimeCode(set), second = ReadTimeCode(reset);
  ASSERT_TRUE(SUCCEEDED(first.opened) && SUCCEEDED(second.opened));
  ASSERT_EQ(first.media, 1);
  EXPECT_EQ(first.timeCode, kSetTimeCode);
  EXPECT_TRUE(first.overridden);
  EXPECT_EQ(second.timeCode, 0);
  EXPECT_FALSE(second.overridden);
}

// A project tavro.exe made of a sound file opens while the file is away:
// the user leaves it offline in the missing-media dialog. The file comes
// back, and a script opens the offline media again and renders through the
// project's own template: the render holds the file's samples.
constexpr const char* kReopenScript =
    "var P = Tavro.Project, M = Tavro.Media, R = Tavro.Renderer, S = 10000000;\r\n"
    "var a = Tavro.Arguments.split('|'), m = M.FindByPath(a[0]);\r\n"
    "try {\r\n"
    "  if (m <= 0 || !M.IsOffline(m)) throw new Error('not offline: ' + m);\r\n"
    "  M.ReopenOffline();\r\n"
    "  if (M.IsOffline(m)) throw new Error('still offline');\r\n"
    "  R.Template(R.Find('.wav'), 0).Render(a[1], 0, 2 * S);\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "Tavro.SaveProjectAs(a[2]);\r\n";

constexpr int kReopenToneRate = 44100;
constexpr int kReopenToneSeconds = 4;
constexpr int kReopenRenderSeconds = 2;
constexpr DWORD kReopenRenderTimeoutMs = 180000;

TEST(ScriptMediaSettingsJourney, AScriptOpensOfflineMediaAgainOnceTheFileIsBackAndTheRenderPlaysIt) {
  const std::wstring work = WorkFolder(L"script reopen offline");
  const std::wstring tone = work + L"tone.wav", away = work + L"tone away.wav", made = work + L"tone.tav",
                     reopened = work + L"reopened.tav", out = work + L"reopened.wav", reopen = work + L"reopen.js";
  for (const std::wstring& path : {tone, away, reopened, out}) DeleteFileW(path.c_str());
  const std::vector<int16_t> wanted = WriteToneWav(tone, kReopenToneRate, kReopenToneSeconds);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(reopen, kReopenScript));
  ASSERT_TRUE(MoveFileW(tone.c_str(), away.c_str()));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartLeavingMediaOffline(program, Quoted(made)));
    ASSERT_TRUE(MoveFileW(away.c_str(), tone.c_str()));
    ASSERT_EQ(program.HandOver(L"-SCRIPTARGS:" + Quoted(tone + L"|" + out + L"|" + reopened) + L" -SCRIPT:" +
                               Quoted(reopen)),
              0u)
        << program.Failure();
    // The render's progress window is closed once it says the render is done.
    ASSERT_TRUE(program.WaitUntil(
        [&] {
          if (HWND box = program.OpenBox()) {
            if (HWND close = GetDlgItem(box, IDCANCEL); close && WindowText(close) == L"Close")
              program.ClickBoxButton(box, IDCANCEL);
          }
          return FileExists(reopened);
        },
        kReopenRenderTimeoutMs))
        << program.Failure() << "; box: " << Narrow(program.BoxText(program.OpenBox()));
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  ProjectSeen contents;
  ASSERT_TRUE(ReadScriptSavedProject(reopened, &contents));
  ASSERT_NO_FATAL_FAILURE(ExpectRenderHoldsTone(out, wanted, kReopenToneRate, kReopenRenderSeconds));
}

}  // namespace
}  // namespace journey
