// MIDI recording as a user meets it: the test prefix's MIDI device "Tavro
// Loopback 1" switched on among the MIDI page's inputs, an audio track armed
// with its header's button and recorded with Ctrl+R, while outside gear
// (mido, played into the device's input by its driver) sends a parameter
// number on running status with a clock before its last byte, a registered
// parameter, notes, a system-exclusive message with a clock inside it. Esc
// ends the recording; the take of the input is the file "Tavro Loopback 1 -
// 1.mid" in the project's recorded-files folder beside the audio take, and
// mido reads it: one parameter number with both value bytes, the registered
// parameter as plain controllers, the system-exclusive message whole, no
// clock, each event at the tick its message arrived (as far from the first
// as the gear sent it). Recorded over a one-second loop, the notes of three
// passes all lie inside the loop, each where its pass put it. Punched in with
// Ctrl+R while playing (and out again with Ctrl+R), the take lies on the
// timeline where the playing was when the gear sent it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/testsignalproject.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/midicapture.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRecordDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kRecordInputKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Inputs\\Tavro Loopback 1";
constexpr wchar_t kRecordPortSwitch[] = L"10";
// The audio take has its first quarter second written: the recording runs.
constexpr int64_t kRecordingRunsBytes = 20000;
constexpr DWORD kAfterFeedMs = 700;  // the recording goes on a little after the gear's last message


// The input port switched on on the MIDI page, as the program keeps it; taken away after the journey.
struct InputSwitchedOn {
  InputSwitchedOn() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecordInputKey);
    HKEY key = nullptr;
    const DWORD on = 1;
    RegCreateKeyExW(HKEY_CURRENT_USER, kRecordInputKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, kRecordPortSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
  }
  ~InputSwitchedOn() { RegDeleteTreeW(HKEY_CURRENT_USER, kRecordInputKey); }
};

// The gear and its check, by mido. "plain" and "loop" write the feed the
// device plays into its input (one line a message: microseconds, bytes; the
// system hands a short message of up to three bytes, so a clock inside a
// message is one inside the system-exclusive one);
// "check-plain" and "check-loop" read the take (path, the driver's list of
// when it really played each line, then the tolerance in ms, and for the
// loop its end in seconds): mido's messages against those sent, their times
// against the sends' relative to the first (as the driver played them: on a
// busy machine a line may go out later than the feed asked). The log names
// what differs; the exit code says whether anything did.
constexpr char kRecordGearScript[] = R"(import os, sys
import mido

GAP = {'plain': 100000, 'loop': 200000}
NOTES = 14

def plain():
    # (line, bytes): the lines GAP apart, a clock between two of them.
    sysex = mido.Message('sysex', data=[0x7D, 1, 2, 3]).bytes()
    return [(0, [0xB0, 99, 1]), (1, [98, 2]), (2, [6, 64]),   # a parameter number on running status,
            (2.5, [0xF8]), (3, [38, 5]),                     # a clock before its last byte
            (4, [0xB0, 101, 0]), (5, [100, 0]),              # a registered one
            (6, [0x90, 60, 100]), (7, [0x90, 62, 80]),
            (8, sysex[:3] + [0xF8] + sysex[3:]),             # a clock inside a message
            (9, [0x80, 60, 0]), (10, [0x80, 62, 0])]

def loop():
    return [(k, [0x90, 60 + k, 100]) for k in range(NOTES)]

mode = sys.argv[1]
if mode in GAP:
    lines = plain() if mode == 'plain' else loop()
    feed = sys.argv[2]
    with open(feed + '.part', 'w') as out:
        for line, data in lines:
            out.write('%d %s\n' % (GAP[mode] * line, ' '.join('%02X' % b for b in data)))
    os.replace(feed + '.part', feed)
    sys.exit(0)

kind, path, tolerance = mode.split('-')[1], sys.argv[2], float(sys.argv[4]) / 1000
take = mido.MidiFile(path)
problems = []
played = {}  # a feed line's microseconds: the seconds from the feed's start it really went out
for entry in open(sys.argv[3]):
    asked, went = entry.split()
    played[int(asked)] = int(went) / 1e6
def sent(line, gap):
    return played[int(round(line * gap))]
print('the gear played its lines up to %.1f ms late' % (max(played[a] - a / 1e6 for a in played) * 1000))
if take.type != 0 or len(take.tracks) != 1:
    problems.append('format %d with %d tracks' % (take.type, len(take.tracks)))
tempo, tick, got = None, 0, []
for m in take.tracks[0]:
    tick += m.time
    if m.type == 'set_tempo' and tempo is None:
        tempo = m.tempo
    elif not m.is_meta:
        got.append((tick, m.copy(time=0)))
tempo = tempo or 500000
def seconds(t):
    return mido.tick2second(t, take.ticks_per_beat, tempo)
print('%s: %d ticks a quarter, %d us a quarter, %d events' % (path, take.ticks_per_beat, tempo, len(got)))
for t, m in got:
    print('  %8d %.3f s %s' % (t, seconds(t), m))
cc = lambda c, v: mido.Message('control_change', control=c, value=v)
note = lambda k, v: mido.Message('note_on', note=k, velocity=v)
if kind in ('plain', 'punch'):
    # Each message wanted, and the line of the feed whose arrival times it.
    want = [(cc(99, 1), 3), (cc(98, 2), 3), (cc(6, 64), 3), (cc(38, 5), 3), (cc(101, 0), 4), (cc(100, 0), 5),
            (note(60, 100), 6), (note(62, 80), 7), (mido.Message('sysex', data=[0x7D, 1, 2, 3]), 8),
            (mido.Message('note_off', note=60, velocity=0), 9), (mido.Message('note_off', note=62, velocity=0), 10)]
    if [m for t, m in got] != [m for m, line in want]:
        problems.append('messages differ: want %s' % [m for m, line in want])
    else:
        worst = 0
        for (t, m), (w, line) in zip(got, want):
            after = sent(line, GAP['plain']) - sent(want[0][1], GAP['plain'])
            off = (seconds(t) - seconds(got[0][0])) - after
            worst = max(worst, abs(off))
            if abs(off) > tolerance:
                problems.append('%s at %.3f s from the first, sent %.3f s after it' %
                                (m, seconds(t) - seconds(got[0][0]), after))
        print('worst time off %.1f ms' % (worst * 1000))
    if kind == 'punch' and got:
        # On the timeline from the punch-in on: the first message where the
        # playing timeline was while the gear could have sent it.
        earliest, latest = float(sys.argv[5]), float(sys.argv[6])
        first = seconds(got[0][0])
        print('first message at %.3f s, the gear sent it at %.3f to %.3f s of the playing' % (first, earliest, latest))
        if first < earliest - tolerance or first > latest + tolerance:
            problems.append('first message at %.3f s, want %.3f to %.3f s' % (first, earliest, latest))
else:
    end = float(sys.argv[5])
    keys = [m.note for t, m in got if m.type == 'note_on']
    if sorted(keys) != list(range(60, 60 + NOTES)):
        problems.append('notes %s, want one each of 60 to %d' % (keys, 60 + NOTES - 1))
    at = {m.note: seconds(t) for t, m in got if m.type == 'note_on'}
    late = [k for k in at if at[k] >= end]
    if late:
        problems.append('notes %s at or past the loop end %.3f s' % (late, end))
    if len(at) == NOTES:
        worst, wraps = 0, 0
        for k in range(1, NOTES):
            if at[60 + k] < at[60 + k - 1]:
                wraps += 1
            after = sent(k, GAP['loop']) - sent(0, GAP['loop'])
            off = ((at[60 + k] - at[60] - after) + end / 2) % end - end / 2  # into the loop, either way round
            worst = max(worst, abs(off))
            if abs(off) > tolerance:
                problems.append('note %d at %.3f s, the loop puts it %.3f s from note 60' % (60 + k, at[60 + k], after))
        if wraps < 2:
            problems.append('%d wraps, the notes span three passes' % wraps)
        print('%d wraps, worst time off %.1f ms' % (wraps, worst * 1000))
for p in problems:
    print('PROBLEM', p)
sys.exit(1 if problems else 0)
)";

struct RecordCase {
  const char* name;
  const char* feed;   // the gear's mode
  bool loop;          // recorded over a loop of kLoopSeconds from 0
};
constexpr int64_t kRecordSecond = 10000000;
constexpr double kLoopSeconds = 1.0;
// How far from where it was sent a message may land: the driver plays its
// lines on its own timer, the program times them as they arrive.
constexpr int kToleranceMs = 40;

TEST(MidiRecordJourney, TheInputWhileRecordingIsATakeMidoReadsAsSent) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  ASSERT_TRUE(HasMidiOutDevice(kRecordDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const RecordCase cases[] = {{"plain", "plain", false}, {"over a loop", "loop", true}};
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(std::wstring(L"midi record ") + (c.loop ? L"loop" : L"plain"));
    const std::wstring project = work + L"record.tav", feed = work + L"feed.txt", played = work + L"played.txt";
    const std::wstring take = work + L"Tavro Loopback 1 - 1.mid";
    DeleteFileW(take.c_str());
    DeleteFileW(feed.c_str());
    DeleteFileW(played.c_str());
    StoreSnapshot snapshot;
    StoreNumber(L"10480", 1);  // the silent clocked output
    StoreText(L"10481", L"Silent output (clocked)");
    StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
    ASSERT_TRUE(MakeTestSignalProject(work, project, project));
    InputSwitchedOn input;
    FeedNamed fed(feed);
    PlayedNamed playedList(played);
    WriteText(work + L"gear.py", kRecordGearScript);
    std::wstring arguments = Quoted(project);
    if (c.loop) {
      // Loop playback on over the first second, as a script sets it.
      const std::wstring script = work + L"loop.js";
      WriteText(script, "Tavro.SetLoopRegion(0, " + std::to_string(int64_t(kLoopSeconds * kRecordSecond)) +
                            ");\r\nTavro.LoopOn = true;\r\n");
      arguments += L" -SCRIPT:" + Quoted(script);
    }
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(arguments)) << program.Failure();
    TrackViewArm track;
    ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
    program.Click(track.view, track.arm);
    // The audio take grows: the transport records.
    ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kRecordingRunsBytes)) << "the transport did not record";
    const std::wstring wav = LargestTakeFile(work).path;
    ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), c.feed, UnixPath(feed)}, work))
        << ReadText(work + L"peer.log");
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(played); }), program) << "the feed was never played";
    const DWORD playedAt = GetTickCount();
    ASSERT_STEP(program.WaitUntil([&] { return GetTickCount() - playedAt > kAfterFeedMs; }), program);
    ASSERT_TRUE(EndTheTakeAtItsDialog(program));
    EXPECT_TRUE(SaveWithKeys(program, project)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();

    ASSERT_TRUE(FileExists(take)) << "no MIDI take beside the audio take " << Narrow(wav);
    std::vector<std::string> check = {UnixPath(work + L"gear.py"), std::string("check-") + c.feed, UnixPath(take),
                                      UnixPath(played), std::to_string(kToleranceMs)};
    if (c.loop) check.push_back(std::to_string(kLoopSeconds));
    const DWORD code = RunHostProgram("/usr/bin/python3", check, work);
    printf("%s", ReadText(work + L"peer.log").c_str());
    EXPECT_EQ(0u, code) << ReadText(work + L"peer.log");
    DeleteFileW(take.c_str());
    DeleteFileW(wav.c_str());
    DeleteFileW(played.c_str());
  }
}

// The punch-in: the transport plays the empty project (for two seconds, then
// on past its end once punched in), Ctrl+R punches in, the gear plays, Ctrl+R
// punches out. The take is written at the punch-out; mido finds the messages
// as sent, the first where the playing timeline was while the gear sent it
// (a second and a half of playing before the punch-in: a take timed from the
// punch-in itself would put it about half a second in).
TEST(MidiRecordJourney, APunchInWhilePlayingRecordsTheInputOnTheTimelineFromThePunchIn) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  ASSERT_TRUE(HasMidiOutDevice(kRecordDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi record punch");
  const std::wstring project = work + L"record.tav", feed = work + L"feed.txt", played = work + L"played.txt";
  const std::wstring take = work + L"Tavro Loopback 1 - 1.mid";
  DeleteFileW(take.c_str());
  DeleteFileW(feed.c_str());
  DeleteFileW(played.c_str());
  StoreSnapshot snapshot;
  StoreNumber(L"10480", 1);  // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  ASSERT_TRUE(MakeTestSignalProject(work, project, project));
  InputSwitchedOn input;
  FeedNamed fed(feed);
  PlayedNamed playedList(played);
  WriteText(work + L"gear.py", kRecordGearScript);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  TrackViewArm track;
  ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
  program.Click(track.view, track.arm);
  // The keys go to the timeline (Alt+0), not to the header's button just clicked.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == track.view; }), program);
  program.PressKeys({VK_SPACE});
  constexpr DWORD kPlayBeforePunchMs = 1500;
  const DWORD playing = GetTickCount();
  ASSERT_STEP(program.WaitUntil([&] { return GetTickCount() - playing > kPlayBeforePunchMs; }), program);
  const DWORD punched = GetTickCount();
  ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kRecordingRunsBytes)) << "the punch-in did not record";
  const std::wstring wav = LargestTakeFile(work).path;
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), "plain", UnixPath(feed)}, work))
      << ReadText(work + L"peer.log");
  ASSERT_STEP(program.WaitUntil([&] { return !FileExists(feed); }), program) << "the feed was never taken";
  const DWORD taken = GetTickCount();
  constexpr DWORD kFeedMs = 10 * 100;
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(played); }), program) << "the feed was never played";
  const DWORD playedAt = GetTickCount();
  ASSERT_STEP(program.WaitUntil([&] { return GetTickCount() - playedAt > kAfterFeedMs; }), program);
  program.PressKeys({VK_CONTROL, 'R'});
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(take); }), program) << "no take at the punch-out";
  ASSERT_TRUE(EndTheTake(program));
  // The recording's end shows the Recorded Files dialog (at the punch-out or at the stop).
  constexpr DWORD kDialogMs = 5000;
  const DWORD stopped = GetTickCount();
  program.WaitUntil([&] { return program.FindOwnWindow(L"Recorded Files") || GetTickCount() - stopped > kDialogMs; });
  if (program.FindOwnWindow(L"Recorded Files")) ASSERT_TRUE(CloseRecordedFiles(program));
  EXPECT_TRUE(SaveWithKeys(program, project)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // The playing's start lags the key by the transport's start (half a second at most).
  constexpr double kStartLagSeconds = 0.5;
  char earliest[32], latest[32];
  snprintf(earliest, sizeof earliest, "%.4f", double(punched - playing) / 1000.0 - kStartLagSeconds);
  snprintf(latest, sizeof latest, "%.4f", double(taken + kFeedMs - playing) / 1000.0);
  const DWORD code = RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), "check-punch", UnixPath(take),
                                                         UnixPath(played), std::to_string(kToleranceMs), earliest,
                                                         latest}, work);
  printf("%s", ReadText(work + L"peer.log").c_str());
  EXPECT_EQ(0u, code) << ReadText(work + L"peer.log");
  DeleteFileW(take.c_str());
  DeleteFileW(wav.c_str());
  DeleteFileW(played.c_str());
}

}  // namespace
}  // namespace journey
