// The Editing page's defaults of new events as the settings store keeps them
// (the audio quick fade's switch and length, looping on events by default,
// the length of a new event that has none of its own),
// end to end through tavro.exe: with the factory settings, with a stored
// quick fade of 50 ms and with the quick fade and the looping stored off, a script run from the command line adds events whose edges cut
// into their media (a take moved into the file, an event split in two). The
// saved project holds the stored length at exactly those edges (none where an
// edge meets the media's start or end, none with the switch off), and the
// render of the moved take holds sox's samples of that part of the file, faded
// in and out over the stored length alone. A file dropped whole on the
// timeline meets its media's start and end: no quick fade either way. Every
// new event loops as the stored default says, and an event the script adds
// without a length is as long as the stored default (to a frame).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kQuickFadeSwitch[] = L"10251";
constexpr wchar_t kQuickFadeLength[] = L"10252";
constexpr wchar_t kLoopDefault[] = L"10452";
constexpr wchar_t kNewEventLength[] = L"11303";  // "ntDefVideoStillLength"
constexpr int64_t kFactoryEventLength = 10 * kSecond;
constexpr int64_t kStoredEventLength = 3 * kSecond;
constexpr int64_t kOneFrameAtNtsc = kSecond * 1001 / 30000;
constexpr int64_t kFactoryQuickFade = 100000;  // 10 ms
constexpr int64_t kStoredQuickFade = 500000;   // 50 ms
constexpr long kQuickFadeToneRate = 44100;
constexpr int kQuickFadeToneSeconds = 4;
constexpr int kQuickFadeToneHertz = 440;
constexpr int64_t kTicksPerFrameDivisor = kSecond;  // frames = ticks x rate / this
// A faded span keeps less of sox's energy than this share; a whole one all of it.
constexpr double kFadedEnergyShare = 0.75;

// The event at 0 plays the file's second second (its take moved into the
// file); the event at 2 s plays the whole file and is split 1 s into it.
constexpr const char* kQuickFadeScript =
    "var P = Tavro.Project, T = Tavro.Track, E = Tavro.Event, K = Tavro.Take, M = Tavro.Media, R = Tavro.Renderer;\r\n"
    "var S = 10000000, args = Tavro.Arguments.split('|');\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "try {\r\n"
    "  M.Add(args[0]);\r\n"
    "  var t = P.AddTrack(2);\r\n"
    "  var moved = T.AddEvent(t, 0, S);\r\n"
    "  E.AddTake(t, moved, args[0]);\r\n"
    "  K.Offset(t, moved, -1) = S;\r\n"
    "  var whole = T.AddEvent(t, 2 * S, 4 * S);\r\n"
    "  E.AddTake(t, whole, args[0]);\r\n"
    "  check(E.Split(t, whole, S) != -1, 'no split');\r\n"
    "  T.AddEvent(t, 8 * S, 0);\r\n"
    "  R.Template(R.Find('.wav'), 0).Render(args[1], 0, S);\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + x.number + ')'; }\r\n"
    "check(Tavro.SaveProjectAs(args[2]), 'saved');\r\n";

int64_t FrameOf(int64_t ticks) { return ticks * kQuickFadeToneRate / kTicksPerFrameDivisor; }

// The energy of both channels over the frames [from, to).
double Energy(const std::vector<int16_t>& samples, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t i = from * 2; i < to * 2 && i < static_cast<int64_t>(samples.size()); ++i)
    sum += static_cast<double>(samples[static_cast<size_t>(i)]) * samples[static_cast<size_t>(i)];
  return sum;
}

// The frames [from, to) of the render are sox's, each sample within one step.
void ExpectSoxFrames(const std::vector<int16_t>& rendered, const std::vector<int16_t>& sox, int64_t from, int64_t to,
                     const char* what) {
  int wrong = 0;
  for (int64_t i = from * 2; i < to * 2; ++i) {
    const size_t at = static_cast<size_t>(i);
    if (std::abs(rendered[at] - sox[at]) > 1 && wrong++ < 3)
      ADD_FAILURE() << what << ": sample " << i << " is " << rendered[at] << ", sox's " << sox[at];
  }
  EXPECT_EQ(wrong, 0) << what;
}

// The file dropped on the track view of a program started with the project,
// the project then saved from the command line; what it holds.
ProjectSeen DropAndSave(const std::wstring& project, const std::wstring& file, const std::wstring& saved) {
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  if (!program.Start(Quoted(project)) || !program.WaitForStatus(L"Idle")) {
    ADD_FAILURE() << "no start: " << program.Failure();
    return ProjectSeen{};
  }
  HWND strip = program.FindChild(L"UlvoFerrantInc_TrackView");
  RECT client{};
  if (strip) GetClientRect(strip, &client);
  if (!strip || program.DropFiles(strip, POINT{client.right / 2, client.bottom / 2}, {file}) != S_OK) {
    ADD_FAILURE() << "no drop: " << program.Failure();
    return ProjectSeen{};
  }
  ProjectSeen seen;
  program.WaitUntil([&] {
    DeleteFileW(saved.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved))) return false;
    seen = ReadProject(saved);
    return SUCCEEDED(seen.opened) && !seen.events.empty();
  });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  return seen;
}

TEST(PrefsEditingJourney, NewEventsTakeTheStoredQuickFadeAndLoopDefaultAndTheRenderFadesOverTheStoredLength) {
  const StoreSnapshot snapshot;
  const struct {
    const char* name;
    DWORD storedSwitch;    // -1: not stored
    int64_t storedLength;  // 0: not stored
    bool storeNoLoop;      // looping on events by default stored off
    int64_t storedEventLength;  // 0: not stored
    int64_t wantFade, wantEventLength;
  } cases[] = {
      {"the factory settings", static_cast<DWORD>(-1), 0, false, 0, kFactoryQuickFade, kFactoryEventLength},
      {"a stored quick fade of 50 ms and event length of 3 s", static_cast<DWORD>(-1), kStoredQuickFade, false,
       kStoredEventLength, kStoredQuickFade, kStoredEventLength},
      {"the quick fade and the looping stored off", 0, kStoredQuickFade, true, kStoredEventLength, 0,
       kStoredEventLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot.Restore();
    StoreThisVersionsBlock();
    DeleteStored(kQuickFadeSwitch);
    DeleteStored(kQuickFadeLength);
    DeleteStored(kLoopDefault);
    DeleteStored(kNewEventLength);
    if (c.storedEventLength) StoreTime(kNewEventLength, c.storedEventLength);
    if (c.storeNoLoop) StoreNumber(kLoopDefault, 0);
    if (c.storedSwitch != static_cast<DWORD>(-1)) StoreNumber(kQuickFadeSwitch, c.storedSwitch);
    if (c.storedLength) StoreTime(kQuickFadeLength, c.storedLength);

    const std::wstring work = WorkFolder(L"editing prefs " + std::to_wstring(&c - cases));
    const std::wstring tone = work + L"tone.wav", part = work + L"second second.wav", empty = work + L"empty.tav";
    const std::wstring out = work + L"rendered.wav", saved = work + L"saved.tav", script = work + L"add.js";
    ASSERT_EQ(MakeSoxTone(tone, kQuickFadeToneRate, kQuickFadeToneSeconds, kQuickFadeToneHertz, work), 0u);
    ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), UnixPath(part), "trim", "1", "1"}, work), 0u);
    ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", empty));
    ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kQuickFadeScript));
    ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(empty, script, tone + L"|" + out + L"|" + saved, saved));

    ProjectSeen seen;
    ASSERT_TRUE(ReadScriptSavedProject(saved, &seen));
    ASSERT_EQ(seen.events.size(), 4u);
    const EventSeen& unsized = seen.events[3];
    EXPECT_EQ(unsized.start, 8 * kSecond);
    EXPECT_NEAR(static_cast<double>(unsized.length), static_cast<double>(c.wantEventLength), kOneFrameAtNtsc)
        << "the event added without a length";
    EXPECT_EQ(unsized.loop, !c.storeNoLoop) << "the event added without a length";
    const int64_t f = c.wantFade;
    const struct {
      const char* what;
      int64_t start, offset, fadeIn, fadeOut;
    } wanted[] = {
        {"the moved take", 0, kSecond, f, f},
        {"the split's left part", 2 * kSecond, 0, 0, f},
        {"the split's right part", 3 * kSecond, kSecond, f, 0},
    };
    for (size_t i = 0; i < std::size(wanted); ++i) {
      const EventSeen& e = seen.events[i];
      EXPECT_EQ(e.start, wanted[i].start) << wanted[i].what;
      EXPECT_EQ(e.mediaOffset, wanted[i].offset) << wanted[i].what;
      EXPECT_EQ(e.fadeIn, wanted[i].fadeIn) << wanted[i].what;
      EXPECT_EQ(e.fadeOut, wanted[i].fadeOut) << wanted[i].what;
      EXPECT_EQ(e.loop, !c.storeNoLoop) << wanted[i].what;
    }

    const ProjectSeen dropped = DropAndSave(empty, tone, work + L"dropped.tav");
    ASSERT_EQ(dropped.events.size(), 1u) << "the drop made no event";
    EXPECT_EQ(dropped.events[0].fadeIn, 0) << "a quick fade at the media's start";
    EXPECT_EQ(dropped.events[0].fadeOut, 0) << "a quick fade at the media's end";
    EXPECT_EQ(dropped.events[0].loop, !c.storeNoLoop) << "the dropped event";

    // The render of the moved take against sox's second second of the file.
    const std::vector<int16_t> rendered = ReadWavSamples(out), sox = ReadWavSamples(part);
    const int64_t frames = kQuickFadeToneRate;
    ASSERT_GE(rendered.size(), static_cast<size_t>(frames * 2));
    ASSERT_GE(sox.size(), static_cast<size_t>(frames * 2));
    const int64_t faded = FrameOf(f);
    ExpectSoxFrames(rendered, sox, faded + 1, frames - faded - 1, "between the fades");
    if (faded > 0) {
      EXPECT_LT(Energy(rendered, 0, faded), kFadedEnergyShare * Energy(sox, 0, faded)) << "no fade-in";
      EXPECT_LT(Energy(rendered, frames - faded, frames), kFadedEnergyShare * Energy(sox, frames - faded, frames))
          << "no fade-out";
    }
  }
}

}  // namespace
}  // namespace journey
