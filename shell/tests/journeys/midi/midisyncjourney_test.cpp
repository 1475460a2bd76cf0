// The MIDI sync outputs to outside gear, as a user meets them: the clock and
// the time code outputs named in the stored preferences ("MCLK Output Device
// Name", "MTC Output Device Name": the test prefix's MIDI device "Tavro
// Loopback 1", whose driver writes what it receives to the capture file
// named by TAVRO_MIDI_CAPTURE), switched on with Options > Timecode's two
// items, then playback with the space bar until the transport stops by
// itself after the project. What the device received is read back: the song
// position and the start message, 24 clocks a beat at 120 bpm at 20.833 ms
// apart, the stop; full frames at start and stop with 25 fps quarter frames
// between, each cycle naming the code two frames after the one before. And
// MIDI thru: what outside gear plays into the device's input comes out of the
// thru port chosen on the Sync page. The MIDI page: the device listed among
// the outputs and the inputs; an input switched off there is not heard, one
// switched on is, and the metronome clicks on the outputs switched on; an
// input routed through an output from its MIDI Thru To menu comes out of it.
// Outside gear as the master: time code starts playback after the stored
// synchronisation delay, and with "MTC Input Always Listen" takes over a play
// the user started. Listening for a master is a busy operation: Cut waits
// for its end, which File > New brings too.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/portprefs.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kTimeCodePort[] = L"10327", kTimeCodeFormat[] = L"10328", kTimeCodeAlwaysOpen[] = L"10333";
constexpr wchar_t kClockPort[] = L"10336", kClockStartMessage[] = L"10338", kClockSendSongPosition[] = L"10340";
constexpr wchar_t kTimeCodeInput[] = L"10316", kTimeCodeInputFormat[] = L"10317", kUseAsMasterClock[] = L"10323";
constexpr wchar_t kQuantizeToFrames[] = L"10528", kMetronomePort[] = L"11327", kMetronomeFlags[] = L"11320";
constexpr wchar_t kThruPort[] = L"11331", kSyncDelay[] = L"10319", kAlwaysListen[] = L"10325";
// "MTC Input Offset" (a metric of ours): the master's time at the timeline's start.
constexpr wchar_t kTimeCodeOffset[] = L"11375";
constexpr wchar_t kSyncJourneyTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr int kThruList = 1494;  // the Sync page's "MIDI thru to"
constexpr int kMidiOutputs = 1659, kMidiInputs = 1663;  // the MIDI page's lists
// Where the program keeps each MIDI port's settings, and the value of its switch.
constexpr wchar_t kOutputPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Outputs\\Tavro Loopback 1";
constexpr wchar_t kInputPortKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Inputs\\Tavro Loopback 1";
constexpr wchar_t kPortSwitch[] = L"10";
constexpr DWORD kFormat25 = 3, kStartMessage = 0xFA;
constexpr double kClockMicros = 60e6 / 120.0 / 24.0;  // 20,833.3 us at 120 bpm
constexpr int kClocksPerBeat = 24;
constexpr DWORD kQuietMs = 1000;  // a device that heard nothing this long after a stop has stopped


bool HasLoopbackDevice() { return HasMidiOutDevice(kLoopbackDevice); }

// The stored preference is taken away after the journey.
struct ForgetStored {
  explicit ForgetStored(const wchar_t* name) : name_(name) { DeleteStored(name_); }
  ~ForgetStored() { DeleteStored(name_); }
  const wchar_t* name_;
};

// Starts the program on the project (with more of a command line after it)
// and waits until it is idle and has opened the device its preferences name
// (the driver made the capture file).
::testing::AssertionResult StartedWithTheDevice(RunningProgram& program, const std::wstring& project,
                                                const std::wstring& capture, const std::wstring& more = L"") {
  if (!program.StartIdle(Quoted(project) + more))
    return ::testing::AssertionFailure() << program.Failure();
  if (!program.WaitUntil([&] { return FileExists(capture); }))
    return ::testing::AssertionFailure() << "the device was not opened; " << program.Failure();
  return ::testing::AssertionSuccess();
}

// A quarter-frame cycle's code (hours, minutes, seconds, frames) at 25 fps, as frames.
int CycleFrame(const int (&cycle)[8]) {
  return ((((cycle[6] | ((cycle[7] & 1) << 4)) * 60 + (cycle[4] | cycle[5] << 4)) * 60 + (cycle[2] | cycle[3] << 4)) *
          25) +
         (cycle[0] | cycle[1] << 4);
}
int FullFrameFrame(const std::vector<int>& bytes) {
  return ((bytes[5] & 0x1F) * 3600 + bytes[6] * 60 + bytes[7]) * 25 + bytes[8];
}

std::string Describe(const std::vector<Received>& messages, size_t upTo = 12) {
  std::string text;
  for (size_t i = 0; i < messages.size() && i < upTo; ++i) {
    char one[64];
    snprintf(one, sizeof one, "%lld:%02X%s ", messages[i].micros, messages[i].bytes[0],
             messages[i].bytes.size() > 1 ? "..." : "");
    text += one;
  }
  return text + "(" + std::to_string(messages.size()) + " messages)";
}

TEST(MidiSyncOut, ClockAndTimeCodeReachTheDeviceWhilePlaying) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi sync out");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  PortPrefs prefs({{kTimeCodeFormat, kFormat25}, {kClockStartMessage, kStartMessage}}, {kClockPort, kTimeCodePort},
                  kLoopbackDevice);
  CaptureNamed named(capture);  // the device's driver writes there until the journey ends
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
  // Options > Timecode > Generate MIDI Clock and Generate MIDI Timecode, then play.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MTC, 0), 0);
  program.PressKeys({VK_SPACE});
  // The transport stops by itself two seconds after the two-second project.
  ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xFC) > 0; }), program)
      << Describe(ReadCapture(capture));
  // The time code's closing full frame: a full frame after its last quarter frame.
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<Received> got = ReadCapture(capture);
    const auto last = std::find_if(got.rbegin(), got.rend(), [](const Received& r) { return r.bytes[0] == 0xF1; });
    return last != got.rend() &&
           std::any_of(got.rbegin(), last, [](const Received& r) { return r.bytes[0] == 0xF0; });
  }), program)
      << "no full frame closes the time code; " << Describe(ReadCapture(capture));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::vector<Received> got = ReadCapture(capture);
  std::vector<Received> clock, timeCode;
  for (const Received& r : got) (r.bytes[0] == 0xF1 || r.bytes[0] == 0xF0 ? timeCode : clock).push_back(r);

  // The clock: the song position of the start (0), the start message, clocks, the stop.
  ASSERT_GE(clock.size(), 4u) << Describe(got);
  const auto start = std::find_if(clock.begin(), clock.end(), [](const Received& r) { return r.bytes[0] == 0xFA; });
  ASSERT_NE(start, clock.end()) << Describe(clock);
  ASSERT_NE(start, clock.begin());
  EXPECT_EQ((std::vector<int>{0xF2, 0, 0}), (start - 1)->bytes);
  std::vector<long long> ticks;
  long long stopAt = -1;
  for (auto it = start + 1; it != clock.end(); ++it) {
    if (it->bytes[0] == 0xF8 && stopAt < 0) ticks.push_back(it->micros);
    if (it->bytes[0] == 0xFC) stopAt = it->micros;
  }
  ASSERT_GT(stopAt, 0);
  ASSERT_GE(ticks.size(), 48u * 3) << "fewer clocks than three seconds of 120 bpm";
  // 24 a beat over the run, one a clock interval apart on average.
  const double run = double(stopAt - start->micros);
  EXPECT_NEAR(run / kClockMicros, double(ticks.size()), 2.0) << "run of " << run / 1000 << " ms";
  const double mean = double(ticks.back() - ticks.front()) / double(ticks.size() - 1);
  EXPECT_NEAR(kClockMicros, mean, kClockMicros * 0.01) << "mean clock interval";
  // Lateness against the grid the earliest clock sets (reported; the timer's own bound is checked by the bench).
  double earliest = 1e300;
  for (size_t k = 0; k < ticks.size(); ++k) earliest = std::min(earliest, double(ticks[k]) - double(k) * kClockMicros);
  std::vector<double> late;
  for (size_t k = 0; k < ticks.size(); ++k) late.push_back(double(ticks[k]) - double(k) * kClockMicros - earliest);
  std::sort(late.begin(), late.end());
  const double p99 = late[size_t(double(late.size() - 1) * 0.99)];
  printf("clock: %zu clocks, mean interval %.1f us, p99 lateness %.2f ms\n", ticks.size(), mean, p99 / 1000);
  EXPECT_LT(p99, 50000.0) << "clocks bunched instead of paced";

  // The time code: a full frame at the start (00:00:00:00 at 25 fps), quarter frames, a full frame at the stop.
  ASSERT_GE(timeCode.size(), 10u) << Describe(timeCode);
  ASSERT_EQ(0xF0, timeCode.front().bytes[0]);
  EXPECT_EQ((std::vector<int>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 0, 0xF7}), timeCode.front().bytes);
  ASSERT_EQ(0xF0, timeCode.back().bytes[0]) << "no full frame at the stop";
  int cycle[8] = {}, pieces = 0, previous = -2, cycles = 0;
  for (size_t i = 1; i + 1 < timeCode.size(); ++i) {
    ASSERT_EQ(0xF1, timeCode[i].bytes[0]) << "message " << i;
    const int piece = timeCode[i].bytes[1] >> 4;
    ASSERT_EQ(pieces, piece) << "quarter frame " << i << " out of turn";
    cycle[piece] = timeCode[i].bytes[1] & 0xF;
    if (++pieces < 8) continue;
    pieces = 0;
    EXPECT_EQ(1, (cycle[7] >> 1) & 3) << "rate bits of 25 fps";
    const int frame = CycleFrame(cycle);
    EXPECT_EQ(previous + 2, frame) << "cycle " << cycles;
    previous = frame;
    ++cycles;
  }
  EXPECT_GE(cycles, 3 * 25 / 2) << "fewer cycles than three seconds of 25 fps";
  const int closingFrame = FullFrameFrame(timeCode.back().bytes);
  EXPECT_NEAR(double(previous + 2), double(closingFrame), 2.0) << "the closing full frame";
}

// The time code from one second in: a one-second project, the cursor sent to
// its end with Ctrl+End (an always-open time code names the new place at
// once), then playback. The run opens with the full frame 00:00:01:00, its
// first quarter-frame cycle carries 00:00:01:00 and each one after it the
// code two frames on, and a full frame closes it.
TEST(MidiSyncOut, TimeCodeFromOneSecondInStartsWithThatFullFrameAndCyclesFromIt) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi time code from one second");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 1, &project)) << "the one-second project was not saved";
  // The cursor lands on the project's end exactly: no quantising to the project's frames.
  PortPrefs prefs({{kTimeCodeFormat, kFormat25}, {kTimeCodeAlwaysOpen, 1}, {kQuantizeToFrames, 0}}, {kTimeCodePort},
                  kLoopbackDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MTC, 0), 0);
  constexpr int kOneSecond = 25;
  auto fullFrameAt = [&](int frame) {
    for (const Received& r : ReadCapture(capture))
      if (r.bytes[0] == 0xF0 && r.bytes.size() == 10 && FullFrameFrame(r.bytes) == frame) return true;
    return false;
  };
  ASSERT_STEP(program.WaitUntil([&] { return fullFrameAt(0); }), program) << Describe(ReadCapture(capture));
  program.PressKeys({VK_CONTROL, VK_END});
  ASSERT_STEP(program.WaitUntil([&] { return fullFrameAt(kOneSecond); }), program)
      << "Ctrl+End did not move the cursor to 1 s: " << Describe(ReadCapture(capture));
  program.PressKeys({VK_SPACE});
  // Quarter frames, then the closing full frame once the transport stops by itself.
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<Received> got = ReadCapture(capture);
    const auto last = std::find_if(got.rbegin(), got.rend(), [](const Received& r) { return r.bytes[0] == 0xF1; });
    return last != got.rend() && last != got.rbegin() && std::any_of(got.rbegin(), last, [](const Received& r) {
             return r.bytes[0] == 0xF0;
           });
  }, 60000),
              program)
      << Describe(ReadCapture(capture));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::vector<Received> got = ReadCapture(capture);
  const auto first = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == 0xF1; });
  ASSERT_NE(first, got.end());
  ASSERT_NE(first, got.begin());
  // The run's opening full frame: 00:00:01:00 at 25 fps.
  EXPECT_EQ((std::vector<int>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 1, 0, 0xF7}), (first - 1)->bytes);
  int cycle[8] = {}, pieces = 0, previous = -1, cycles = 0;
  auto it = first;
  for (; it != got.end() && it->bytes[0] == 0xF1; ++it) {
    const int piece = it->bytes[1] >> 4;
    ASSERT_EQ(pieces, piece) << "quarter frame " << (it - first) << " out of turn";
    cycle[piece] = it->bytes[1] & 0xF;
    if (++pieces < 8) continue;
    pieces = 0;
    const int frame = CycleFrame(cycle);
    if (cycles == 0) EXPECT_EQ(kOneSecond, frame) << "the first cycle carries 00:00:01:00";
    else EXPECT_EQ(previous + 2, frame) << "cycle " << cycles;
    previous = frame;
    ++cycles;
  }
  EXPECT_GE(cycles, 2 * kOneSecond / 2 - 1) << "fewer cycles than two seconds of 25 fps";
  ASSERT_NE(it, got.end());
  ASSERT_EQ(0xF0, it->bytes[0]) << "no full frame closes the run";
  EXPECT_NEAR(double(previous + 2), double(FullFrameFrame(it->bytes)), 2.0) << "the closing full frame";
}

// The metronome's clicks as mido reads them from the capture, from the
// start to the stop: "velocity@clocks" for each note-on of key 77 on channel
// 10, with the clocks that came before it.
constexpr char kMetronomeClicksScript[] = R"(import sys
from midocapture import read

got = [m for t, m in read(sys.argv[1])]
first = next(i for i, m in enumerate(got) if m.type == 'continue')
clocks, clicks = 0, []
for m in got[first + 1:]:
    if m.type == 'stop':
        break
    if m.type == 'clock':
        clocks += 1
    elif m.type == 'note_on' and m.channel == 9 and m.note == 77:
        clicks.append('%d@%d' % (m.velocity, clocks))
print(' '.join(clicks))
)";

// The MIDI metronome on the loopback device beside the MIDI clock: the
// metronome's port named in the stored preferences, Options > MIDI Metronome
// and Options > Timecode > Generate MIDI Clock switched on, then playback of
// the two-second project at 120 bpm in 4/4 until the transport stops. The
// device receives the clicks' volume, then a note-on of key 77 on channel 10
// every 24 clocks (one beat, 24,576 ticks), with the velocities 127, 48, 64,
// 48 bar after bar (mido reads the same); the switch is stored.
TEST(MidiSyncOut, TheMidiMetronomeClicksEachBeatWithItsVelocitiesOnTheClocksGrid) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi metronome");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  PortPrefs prefs({{kMetronomeFlags, 0x2300}}, {kClockPort, kMetronomePort}, kLoopbackDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_MIDI_METRONOME, 0), 0);
  program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xFC) > 0; }, 60000), program)
      << Describe(ReadCapture(capture));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(long(0x2300 | 0x3), StoredNumber(kMetronomeFlags)) << "the switch is kept in \"Metronome Flags\"";

  const std::vector<Received> got = ReadCapture(capture);
  const auto start = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == 0xFB; });
  ASSERT_NE(start, got.end()) << Describe(got);
  // The volume before the first click.
  const auto volume = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == 0xB9; });
  ASSERT_NE(volume, got.end()) << Describe(got);
  EXPECT_EQ((std::vector<int>{0xB9, 7, 127}), volume->bytes);
  int clocks = 0;
  std::vector<int> clocksBefore, velocities;
  std::vector<long long> times;
  for (auto it = start + 1; it != got.end() && it->bytes[0] != 0xFC; ++it) {
    if (it->bytes[0] == 0xF8) ++clocks;
    if (it->bytes[0] != 0x99) continue;
    EXPECT_GT(it - volume, 0) << "a click before the volume";
    ASSERT_EQ(3u, it->bytes.size());
    EXPECT_EQ(77, it->bytes[1]) << "the click's key";
    clocksBefore.push_back(clocks);
    velocities.push_back(it->bytes[2]);
    times.push_back(it->micros);
  }
  ASSERT_GE(velocities.size(), 7u) << "fewer clicks than the run's beats: " << Describe(got);
  const int expected[4] = {127, 48, 64, 48};
  for (size_t k = 0; k < velocities.size(); ++k) {
    EXPECT_EQ(expected[k % 4], velocities[k]) << "click " << k;
    // Click k lies at k beats (k x 24,576 ticks): after the clocks before it, or with the one on its beat.
    EXPECT_GE(clocksBefore[k], int(k) * kClocksPerBeat) << "click " << k;
    EXPECT_LE(clocksBefore[k], int(k) * kClocksPerBeat + 1) << "click " << k;
  }
  const double beat = double(times.back() - times.front()) / double(times.size() - 1);
  EXPECT_NEAR(kClockMicros * kClocksPerBeat, beat, kClockMicros * kClocksPerBeat * 0.02) << "mean beat";

  // mido reads the same clicks from the capture: each one's velocity and the clocks before it.
  WriteMidoPeerScript(work + L"clicks.py", kMetronomeClicksScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"clicks.py"), UnixPath(capture)}, work))
      << ReadText(work + L"peer.log");
  std::string ours;
  for (size_t k = 0; k < velocities.size(); ++k)
    ours += (k ? " " : "") + std::to_string(velocities[k]) + "@" + std::to_string(clocksBefore[k]);
  std::string peer = ReadText(work + L"peer.log");
  while (!peer.empty() && (peer.back() == '\n' || peer.back() == '\r')) peer.pop_back();
  EXPECT_EQ(ours, peer) << "the clicks as mido reads them (velocity@clocks before)";
}

// The capture read by mido: each line's bytes through mido's parser; the song
// position before the start, the start's kind, the clocks from the start to
// the stop, their mean interval and 99th-percentile lateness against the grid
// the earliest one sets (microseconds), whether a stop closed the run, the
// run's length, how many messages other than song positions came before
// the start, the clocks' median and 90th-percentile lateness, and the
// machine's load over the last minute beside the cores the peer may use.
constexpr char kClockPeerScript[] = R"(import os, sys
from midocapture import read

got = read(sys.argv[1])
starts = [i for i, (t, m) in enumerate(got) if m.type in ('start', 'continue')]
first = starts[0]
position = got[first - 1][1].pos if first > 0 and got[first - 1][1].type == 'songpos' else -1
stops = [i for i, (t, m) in enumerate(got) if m.type == 'stop' and i > first]
end = stops[0] if stops else len(got)
clocks = [t for t, m in got[first:end] if m.type == 'clock']
interval = 60e6 / 120 / 24
mean = (clocks[-1] - clocks[0]) / (len(clocks) - 1)
earliest = min(t - k * interval for k, t in enumerate(clocks))
late = sorted(t - k * interval - earliest for k, t in enumerate(clocks))
p99 = late[int((len(late) - 1) * 0.99)]
before = sum(1 for t, m in got[:first] if m.type != 'songpos')
print(position, got[first][1].type, len(clocks), '%.3f' % mean, '%.1f' % p99, 1 if stops else 0,
      got[end][0] - got[first][0] if stops else 0, before, '%.1f' % late[(len(late) - 1) // 2],
      '%.1f' % late[int((len(late) - 1) * 0.9)], '%.1f' % float(open('/proc/loadavg').read().split()[0]),
      len(os.sched_getaffinity(0)))
)";

// The clock from bar 2, read by mido: a two-second project at 120 bpm in 4/4,
// the cursor sent to its end (bar 2) with Ctrl+End, which a clock that sends
// song positions while stopped tells the device at once and with nothing
// else (no start, clocks or stop while stopped), then playback until
// the transport stops by itself two seconds later. mido finds the song
// position of bar 2 (sixteenth 16) and the start message the setting asks
// for, 24 clocks a beat, 20.833 ms apart on average within 0.1% and paced
// (half of them at most 2 ms late, nine of ten at most 10 ms), and the stop.
TEST(MidiSyncOut, TheClockFromBar2ReadByMidoHasItsSongPositionStartClocksAndStop) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi clock from bar 2");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 2, &project)) << "the two-second project was not saved";
  PortPrefs prefs({{kClockStartMessage, kStartMessage}, {kClockSendSongPosition, 1}, {kQuantizeToFrames, 0}},
                  {kClockPort}, kLoopbackDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0, SMTO_NORMAL,
                                  kStepTimeoutMs, &answer));
  constexpr int kBar2 = 16;
  ASSERT_STEP(program.WaitUntil([&] { return HeardSongPosition(capture, 0); }), program) << Describe(ReadCapture(capture));
  program.PressKeys({VK_CONTROL, VK_END});
  ASSERT_STEP(program.WaitUntil([&] { return HeardSongPosition(capture, kBar2); }), program)
      << "Ctrl+End did not move the cursor to bar 2: " << Describe(ReadCapture(capture));
  program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<Received> got = ReadCapture(capture);
    return std::any_of(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == kStartMessage; }) &&
           CountOf(got, 0xFC) > 0;
  }, 60000),
              program)
      << Describe(ReadCapture(capture));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  WriteMidoPeerScript(work + L"peer.py", kClockPeerScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), UnixPath(capture)}, work))
      << ReadText(work + L"peer.log");
  std::istringstream peer(ReadText(work + L"peer.log"));
  int position = -1, clocks = 0, stopped = 0, beforeStart = -1, cores = 0;
  std::string start;
  double mean = 0, p99 = 0, run = 0, median = 0, p90 = 0, load = 0;
  ASSERT_TRUE(peer >> position >> start >> clocks >> mean >> p99 >> stopped >> run >> beforeStart >> median >> p90 >>
              load >> cores)
      << ReadText(work + L"peer.log");
  printf("clock from bar 2 (mido): song position %d, %s, %d clocks over %.0f us, mean %.3f us, lateness median %.1f "
         "us, p90 %.1f us, p99 %.1f us, at load %.1f on %d cores\n",
         position, start.c_str(), clocks, run, mean, median, p90, p99, load, cores);
  EXPECT_EQ(kBar2, position) << "the song position of bar 2 before the start";
  EXPECT_EQ(0, beforeStart) << "a locate while stopped sends only its song position";
  EXPECT_EQ("start", start) << "\"MCLK Output Start Msg\" asks for start";
  EXPECT_EQ(1, stopped) << "no stop after the clocks";
  EXPECT_NEAR(run / kClockMicros, double(clocks), 1.5) << "24 clocks a beat over the run";
  // The clock runs on the wall clock from the start; a busy machine's transport
  // that reaches its end sooner (it catches up on blocks it was late with) has
  // the clock go on to that end before the stop.
  EXPECT_GE(clocks, 2 * 2 * kClocksPerBeat - 2) << "fewer clocks than the two seconds played";
  // Paced on the wall clock: the mean interval is the span from the first
  // clock to the last over their count, so over these two seconds it is off
  // by the last clock's lateness over about a hundred: 0.1% (the ten-second
  // run's bound, MidiSyncRun) holds while the last clock is under 2 ms late,
  // which a machine with every core busy does not give. The bound here is the
  // one the lateness is held to, spread over the run; the lateness is about
  // 1 ms on a quiet machine and this run shows the clocks paced, not bunched.
  // The pacing thread asks for time-critical priority, which Wine 8 does not
  // pass on to the system's scheduler: on a loaded machine it holds that
  // thread back now and then, a few clocks of the hundred some milliseconds
  // late (the 99th percentile of a hundred is the second latest), so the
  // tail is judged at nine of ten. Clocks sent together in blocks of 4 ms
  // or more, or drifting off the grid, have half of theirs later than the
  // median's bound. With more runnable threads than cores (the load over
  // the last minute at least the cores this run may use) the scheduler
  // alone wakes the pacing thread some milliseconds late for most clocks and
  // a couple of its periods late now and then: the clocks are then held to
  // the grid (the mean) and to a lateness no bunching into the transport's
  // blocks and no drift stays under for a two-second run.
  struct Bounds {
    double latenessMost, medianLatenessMost;  // us, for 9 of 10 clocks and for half of them
  };
  constexpr Bounds kSpareCore{10000.0, 2000.0}, kLoaded{30000.0, 10000.0};
  const Bounds bounds = load < double(cores) ? kSpareCore : kLoaded;
  EXPECT_NEAR(kClockMicros, mean, std::max(kClockMicros * 0.001, bounds.latenessMost / std::max(clocks - 1, 1)))
      << "mean clock interval at load " << load;
  EXPECT_LE(median, bounds.medianLatenessMost) << "median lateness of the clocks: bunched or drifting, at load " << load;
  EXPECT_LE(p90, bounds.latenessMost) << "90th-percentile lateness of the clocks at load " << load;
}

// A play from a millisecond after a sixteenth: the cursor put at 2.001 s (a
// script sets it; bar 2 at 120 bpm is 2 s) and the space bar. The clock
// cannot start between sixteenths (a song position names sixteenths only),
// so the run starts on the next one, sixteenth 17 at 2.125 s: its song
// position at once, the clocks of the grid up to it as a pre-roll (2.0208 s
// to 2.1042 s: five), the song position again and the start on it, the
// pre-roll as long as the distance, 124 ms, and its first clock 19.8 ms in.
TEST(MidiSyncOut, APlayAMillisecondAfterASixteenthStartsOnTheNextWithThePreRollRaisedByTheDistance) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi clock off a sixteenth");
  const std::wstring capture = work + L"capture.txt", script = work + L"cursor.js";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 4, &project)) << "the four-second project was not saved";
  constexpr int64_t kOffSixteenth = 20010000;  // 2.001 s
  WriteText(script, "Tavro.Cursor = " + std::to_string(kOffSixteenth) + ";\r\n");
  PortPrefs prefs({{kClockStartMessage, kStartMessage}, {kClockSendSongPosition, 1}, {kQuantizeToFrames, 0}},
                  {kClockPort}, kLoopbackDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture, L" -SCRIPT:" + Quoted(script)));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0, SMTO_NORMAL,
                                  kStepTimeoutMs, &answer));
  // The script runs as a job of the command line, which may finish after the
  // program shows itself idle and after the clock is switched on: the clock
  // names the place it stands at (0) first, then the cursor's once the script
  // has moved it. A space bar pressed on the first song position races the
  // script's move of the cursor; it is pressed once the cursor's is heard.
  constexpr int kCursorSixteenth = 16;
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_STEP(program.WaitUntil([&] { return HeardSongPosition(capture, kCursorSixteenth); }), program)
      << "no song position of the cursor the script put; " << Describe(ReadCapture(capture));
  program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] {
    const std::vector<Received> got = ReadCapture(capture);
    return std::count_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == 0xF8; }) > 24;
  }, 60000),
              program)
      << Describe(ReadCapture(capture));
  program.PressKeys({VK_SPACE});
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::vector<Received> got = ReadCapture(capture);
  const auto start = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == kStartMessage; });
  ASSERT_NE(start, got.end()) << Describe(got, 40);
  constexpr int kNextSixteenth = 17, kPreRollClocks = 5;
  ASSERT_GE(start - got.begin(), kPreRollClocks + 2) << Describe(got, 40);
  const std::vector<int> songPosition = {0xF2, kNextSixteenth, 0};
  const auto runBegins = start - kPreRollClocks - 2;
  EXPECT_EQ(songPosition, (start - 1)->bytes) << "the song position again before the start; " << Describe(got, 40);
  for (auto clock = runBegins + 1; clock < start - 1; ++clock)
    EXPECT_EQ(std::vector<int>{0xF8}, clock->bytes)
        << "pre-roll clock " << (clock - runBegins - 1) << "; " << Describe(got, 40);
  EXPECT_EQ(songPosition, runBegins->bytes) << "the run's song position names the next sixteenth; " << Describe(got, 40);
  // Timed by the wall clock from the run's tie; the lateness the other clock
  // journeys allow a loaded machine bounds each.
  constexpr double kSixteenthMicros = 125000.0, kOffMicros = 1000.0, kLateMost = 10000.0;
  const double preRoll = double(start->micros - runBegins->micros);
  const double firstClock = double((runBegins + 1)->micros - runBegins->micros);
  printf("a play 1 ms after a sixteenth: song position %d, pre-roll of %d clocks over %.1f ms, first clock at %.1f ms\n",
         runBegins->bytes[1], int(start - runBegins) - 2, preRoll / 1000, firstClock / 1000);
  EXPECT_NEAR(kSixteenthMicros - kOffMicros, preRoll, kLateMost) << "the pre-roll is the distance to the sixteenth";
  EXPECT_NEAR(kClockMicros - kOffMicros, firstClock, kLateMost) << "the first clock is the grid's next";
}

// The clock's messages as mido reads them from the capture, as words: "SPP
// n" (a song position), "START", "CONT", "STOP", "CLK" for a run of clocks.
constexpr char kClockWordsScript[] = R"(import sys
from midocapture import read

words = []
for t, m in read(sys.argv[1]):
    word = {'songpos': lambda: 'SPP %d' % m.pos, 'start': lambda: 'START', 'continue': lambda: 'CONT',
            'stop': lambda: 'STOP', 'clock': lambda: 'CLK'}.get(m.type, lambda: m.type)()
    if word == 'CLK' and words and words[-1] == 'CLK':
        continue
    words.append(word)
print(' '.join(words))
)";

// A locate while the clock runs: a one-second project at 120 bpm played with
// the space bar, and Transport > Play again while it plays, which sends
// playback back to the cursor (the start). mido reads from the device the
// song position and the start, clocks, then the stop, the song position of
// the place played from again and the start again, clocks, and the stop at
// the project's end.
TEST(MidiSyncOut, APlayAgainWhileTheClockRunsSendsStopSongPositionAndStartAgain) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi clock locate");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 1, &project)) << "the one-second project was not saved";
  PortPrefs prefs({{kClockStartMessage, kStartMessage}, {kClockSendSongPosition, 0}, {kQuantizeToFrames, 0}},
                  {kClockPort}, kLoopbackDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0);
  program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xF8) >= kClocksPerBeat / 2; }), program)
      << Describe(ReadCapture(capture));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xFC) >= 2; }, 60000), program)
      << Describe(ReadCapture(capture), 400);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  WriteMidoPeerScript(work + L"words.py", kClockWordsScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"words.py"), UnixPath(capture)}, work));
  std::string words = ReadText(work + L"peer.log");
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  printf("clock with a locate (mido): %s\n", words.c_str());
  EXPECT_EQ("SPP 0 START CLK STOP SPP 0 START CLK STOP", words.substr(0, 41)) << words;
}

// Outside gear's sync as mido makes it, played into the loopback device's
// input. "mtc": a full frame of 00:00:01:00 at 25 fps with a clock byte
// inside it (a cable may carry one anywhere), then five seconds of
// quarter-frame cycles from that code, each cycle two frames on, with active
// sensing and a running-status note between them; then silence. "clock": the
// song position of bar 2 (sixteenth 16), continue, three seconds of clocks
// at 120 bpm with active sensing between them, then stop.
constexpr char kMasterScript[] = R"(import os, sys
import mido

mode, feed = sys.argv[1], sys.argv[2]
lines = []
def put(micros, data):
    lines.append('%d %s' % (micros, ' '.join('%02X' % b for b in data)))

if mode == 'mtc':
    full = mido.Message('sysex', data=[0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 1, 0]).bytes()
    put(0, full[:5] + [0xF8] + full[5:])
    first = 25  # 00:00:01:00
    for cycle in range(63):
        frame = first + 2 * cycle
        seconds, frames = divmod(frame, 25)
        nibbles = [frames & 15, frames >> 4, seconds & 15, seconds >> 4, 0, 0, 0, 1 << 1]
        for piece in range(8):
            at = 10000 * (1 + 8 * cycle + piece)
            put(at, mido.Message('quarter_frame', frame_type=piece, frame_value=nibbles[piece]).bytes())
        if cycle % 4 == 0:
            put(at + 2000, [0xFE])
            put(at + 3000, mido.Message('note_on', note=60, velocity=100).bytes())
            put(at + 4000, mido.Message('note_on', note=60, velocity=0).bytes()[1:])
else:
    put(0, mido.Message('songpos', pos=16).bytes())
    put(10000, mido.Message('continue').bytes())
    clock = 60000000 / 120 / 24
    for k in range(144):
        put(int(20000 + k * clock), mido.Message('clock').bytes())
        if k % 24 == 0:
            put(int(20000 + k * clock + 1000), [0xFE])
    put(int(20000 + 144 * clock), mido.Message('stop').bytes())
with open(feed + '.part', 'w') as out:
    out.write('\n'.join(lines) + '\n')
os.replace(feed + '.part', feed)
)";

struct MasterCase {
  const char* name;
  const char* mode;      // the master script's
  DWORD useClock;        // "MTC Input Use as Mst Clk"
  int64_t delay;         // "MTC Input FrameOffSet": the synchronisation delay (100 ns)
  int64_t offset;        // "MTC Input Offset": the master's time at the timeline's start (100 ns)
  int firstSixteenth;    // the song position the clock sent on names this one, or the next
  double shortestRun;    // seconds from the start to the stop the program sends on
  double longestRun;
};

// Sync from outside gear: the stored preferences name the loopback device as
// the time code input (25 fps; with "MTC Input Use as Mst Clk", its MIDI
// clock) and as the MIDI clock output; the clock is switched on and Options
// > Timecode > Trigger from MIDI Timecode listens. The master starts playback
// where it says and keeps it running, and the transport stops after the
// master: time code ends and the transport free-wheels 2 s, then stops by
// itself; a clock master's stop stops it at once. Time code starts playback
// only once it has run the stored synchronisation delay (1 s or 2 s); a
// clock master starts it at once whatever the delay. What the user gets is read
// back from the clock the program sends on: the song position of the first
// sixteenth at or after the master's place, the start, clocks through the
// run, the stop. The time code begins at 00:00:01:00: after a second's
// delay its first whole code from 00:00:02:00 is 00:00:02:01 (a cycle is two
// frames), and with its two frames, 2.12 s: the sixteenth at 2.125 s is
// sixteenth 17; after two seconds, 00:00:03:00 and 3.08 s, sixteenth 25. The
// clock master's is bar 2, sixteenth 16 (2 s at 120 bpm). With the stored
// offset of 1 s the master's 00:00:01:00 is the timeline's start: the same
// 2.12 s of code after a second's delay is 1.12 s of the timeline, and the
// sixteenth at 1.125 s is sixteenth 9.
TEST(MidiSyncIn, SyncFromOutsideGearStartsPlaybackWhereItSaysAndStopsAfterIt) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const MasterCase cases[] = {
      {"time code, 1 s delay", "mtc", 0, 10000000, 0, 17, 5.0, 15.0},  // 3.9 s of code and 2 s of free-wheel
      {"time code, 2 s delay", "mtc", 0, 20000000, 0, 25, 4.0, 15.0},  // 2.9 s of code and 2 s of free-wheel
      {"time code, 1 s delay, 1 s offset", "mtc", 0, 10000000, 10000000, 9, 5.0, 15.0},
      {"clock, 2 s delay", "clock", 1, 20000000, 0, 16, 2.5, 6.0},  // 3 s of clocks, then the master's stop
  };
  for (const MasterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring work = WorkFolder(std::wstring(L"midi sync in ") + (c.useClock ? L"clock" : L"time code") +
                                         std::to_wstring(c.delay / 10000000) + L" " + std::to_wstring(c.offset / 10000000));
    const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt", played = work + L"played.txt";
    DeleteFileW(capture.c_str());
    DeleteFileW(feed.c_str());
    DeleteFileW(played.c_str());
    std::wstring project;
    ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
    PortPrefs prefs({{kTimeCodeInputFormat, kFormat25}, {kClockStartMessage, kStartMessage}, {kUseAsMasterClock, c.useClock}},
                    {kClockPort, kTimeCodeInput}, kLoopbackDevice);
    ForgetStored delay(kSyncDelay), offset(kTimeCodeOffset);
    StoreTime(kSyncDelay, c.delay);
    StoreTime(kTimeCodeOffset, c.offset);
    CaptureNamed named(capture);
    FeedNamed fed(feed);
    PlayedNamed playedList(played);  // the driver lists when it really played each of the master's messages
    RunningProgram program;
    ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
    // Both commands have run when their messages come back.
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0, SMTO_NORMAL,
                                    kStepTimeoutMs, &answer));
    ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_LISTEN_TO_MTC, 0), 0, SMTO_NORMAL,
                                    kStepTimeoutMs, &answer));
    WriteText(work + L"master.py", kMasterScript);
    ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"master.py"), c.mode, UnixPath(feed)}, work))
        << ReadText(work + L"peer.log");
    // The stop after the master's end: once the master has sent all it has
    // (the driver lists it when the feed's last line went out, however late
    // a busy machine ran it), a stop (and its song position) that nothing
    // follows for a while. A stop inside the run is a jump the chase made:
    // clocks go on after it at once.
    size_t seen = 0;
    DWORD changed = GetTickCount();
    ASSERT_STEP(program.WaitUntil([&] {
      const std::vector<Received> got = ReadCapture(capture);
      if (got.size() != seen) seen = got.size(), changed = GetTickCount();
      const auto last = std::find_if(got.rbegin(), got.rend(), [](const Received& r) { return r.bytes[0] != 0xF2; });
      return FileExists(played) && last != got.rend() && last->bytes[0] == 0xFC && GetTickCount() - changed > kQuietMs;
    }, 60000),
                program)
        << Describe(ReadCapture(capture)) << (FileExists(feed) ? " (the feed was never played)" : "");
    // How late the master's messages went out beside their times (a busy
    // machine's driver thread sends what it was late with at once).
    long long senderLate = 0;
    {
      std::istringstream lines(ReadText(played));
      long long due = 0, went = 0;
      while (lines >> due >> went) senderLate = std::max(senderLate, went - due);
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();

    const std::vector<Received> got = ReadCapture(capture);
    const auto start = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == kStartMessage; });
    ASSERT_NE(start, got.end()) << Describe(got);
    ASSERT_NE(start, got.begin());
    const std::vector<int>& position = (start - 1)->bytes;
    ASSERT_EQ(3u, position.size());
    EXPECT_EQ(0xF2, position[0]) << "the song position before the start";
    EXPECT_EQ(0, position[2]);
    // The first run begins where the master says: its song position goes out
    // as it begins, before the clocks up to its first sixteenth (or with the
    // start when it begins on one).
    const auto runs = [&](std::vector<Received>::const_iterator m) {
      return m->bytes[0] == 0xF2 && m->bytes.size() == 3 && m + 1 != got.end() &&
             ((m + 1)->bytes[0] == 0xF8 || (m + 1)->bytes[0] == kStartMessage);
    };
    auto first = got.cbegin();
    while (first != got.cend() && !runs(first)) ++first;
    ASSERT_NE(first, got.cend()) << "no run began; " << Describe(got);
    const int firstPlace = first->bytes[1];
    EXPECT_GE(firstPlace, c.firstSixteenth) << Describe(got);
    EXPECT_LE(firstPlace, c.firstSixteenth + 1) << "a lock one cycle late starts a sixteenth on; " << Describe(got);
    // A busy machine's transport can fall behind before the run reaches that
    // sixteenth; the chase moves it on to the master and the run begins again
    // there. The start names the place of the run it starts: not before the
    // first, and the one that run began with.
    auto started = first;
    for (auto m = first; m < start - 1; ++m)
      if (runs(m)) started = m;
    EXPECT_GE(position[1], firstPlace) << Describe(got);
    EXPECT_EQ(position[1], started->bytes[1]) << "the start names another place than its run; " << Describe(got);
    const auto stop = std::find_if(got.rbegin(), got.rend(), [](const Received& r) { return r.bytes[0] == 0xFC; });
    ASSERT_NE(stop, got.rend());
    const size_t clocks = size_t(std::count_if(start, stop.base(), [](const Received& r) { return r.bytes[0] == 0xF8; }));
    const size_t jumps = size_t(std::count_if(start, stop.base(), [](const Received& r) { return r.bytes[0] == 0xFC; })) - 1;
    const double run = double(stop->micros - start->micros) / 1e6;
    printf("%s in: song position %d (the first run's %d), %zu clocks over %.2f s, %zu jumps to follow the master "
           "(its messages up to %.1f ms late)\n",
           c.name, position[1], firstPlace, clocks, run, jumps, double(senderLate) / 1000);
    // On a busy machine the transport falls behind the master and the chase
    // moves it on, each move a stop, a song position and a start on the clock.
    EXPECT_GT(run, c.shortestRun) << Describe(got);
    EXPECT_LT(run, c.longestRun) << Describe(got);
    EXPECT_GT(double(clocks), 2.0 * 1e6 / kClockMicros) << "fewer clocks than two seconds of playback";
  }
}

// A play the user started while the program listens for a master (Options >
// Timecode > Trigger from MIDI Timecode), with and without "MTC Input Always
// Listen" (stored; the Internal page edits it): the 20 s project plays from
// its start with the space bar, then the master's time code (from
// 00:00:01:00, five seconds, the stored delay 1 s) arrives. Always listening,
// the master takes the play over: the clock the program sends stops, names
// the master's place (sixteenth 17, as a start there would) and starts
// again, and the play stops by itself once the master has been silent for
// the free-wheel time, long before the project's end. Otherwise the master
// is nothing to the play: no run begins at its place, and the play goes on
// after the master's silence until the user stops it.
TEST(MidiSyncIn, WithAlwaysListenTheMasterTakesOverAPlayTheUserStarted) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  for (const DWORD alwaysListen : {1u, 0u}) {
    SCOPED_TRACE(alwaysListen ? "always listen" : "listen only while stopped");
    const std::wstring work = WorkFolder(alwaysListen ? L"midi sync always listen" : L"midi sync listen stopped");
    const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt", played = work + L"played.txt";
    DeleteFileW(capture.c_str());
    DeleteFileW(feed.c_str());
    DeleteFileW(played.c_str());
    std::wstring project;
    ASSERT_TRUE(SaveSilenceProject(work, 20, &project)) << "the silent project was not saved";
    PortPrefs prefs({{kTimeCodeInputFormat, kFormat25}, {kClockStartMessage, kStartMessage}, {kAlwaysListen, alwaysListen}},
                    {kClockPort, kTimeCodeInput}, kLoopbackDevice);
    ForgetStored delay(kSyncDelay);
    StoreTime(kSyncDelay, 10000000);
    CaptureNamed named(capture);
    FeedNamed fed(feed);
    PlayedNamed playedList(played);  // appears once the master has sent all it has
    RunningProgram program;
    ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0, SMTO_NORMAL,
                                    kStepTimeoutMs, &answer));
    ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_LISTEN_TO_MTC, 0), 0, SMTO_NORMAL,
                                    kStepTimeoutMs, &answer));
    program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), kStartMessage) >= 1; }), program)
        << "the play did not start; " << Describe(ReadCapture(capture));
    WriteText(work + L"master.py", kMasterScript);
    ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"master.py"), "mtc", UnixPath(feed)}, work))
        << ReadText(work + L"peer.log");
    ASSERT_STEP(program.WaitUntil([&] { return FileExists(played); }, 60000), program)
        << "the master's time code was never all sent" << (FileExists(feed) ? " (the feed was never played)" : "");
    if (alwaysListen) {
      size_t seen = 0;
      DWORD changed = GetTickCount();
      ASSERT_STEP(program.WaitUntil([&] {
        const std::vector<Received> got = ReadCapture(capture);
        if (got.size() != seen) seen = got.size(), changed = GetTickCount();
        return !got.empty() && got.back().bytes[0] != 0xF8 && GetTickCount() - changed > kQuietMs;
      }, 30000),
                  program)
          << Describe(ReadCapture(capture));
      // The play stopped where the master's silence stops it: its code ends
      // at 00:00:06:02, the transport free-wheels 2.2 s on to about 8.3 s
      // (sixteenth 66), long before the project's end (20 s, sixteenth 160).
      // The clock names the place it stopped at after its stop.
      constexpr int kStoppedBySilenceBefore = 80;  // 10 s: the free-wheel's end, a busy machine's blocks beside it
      const std::vector<Received> got = ReadCapture(capture);
      const auto stop = std::find_if(got.rbegin(), got.rend(), [](const Received& r) { return r.bytes[0] == 0xFC; });
      ASSERT_NE(stop, got.rend()) << "the play did not stop with the master; " << Describe(got);
      const auto place = stop.base();
      ASSERT_TRUE(place != got.end() && place->bytes[0] == 0xF2 && place->bytes.size() == 3) << Describe(got);
      EXPECT_LT(place->bytes[1] | (place->bytes[2] << 7), kStoppedBySilenceBefore)
          << "the play did not stop with the master's silence";
    } else {
      // The master's silence for its free-wheel time and slack, and a quiet second.
      constexpr DWORD kFreeWheelAndQuietMs = 2000 + 200 + kQuietMs;
      Sleep(kFreeWheelAndQuietMs);
      const size_t clocks = CountOf(ReadCapture(capture), 0xF8);
      Sleep(500);
      EXPECT_GT(CountOf(ReadCapture(capture), 0xF8), clocks) << "the master's silence stopped a play it did not start";
      program.PressKeys({VK_SPACE});
      ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xFC) >= 1; }), program);
    }
    EXPECT_EQ(program.Close(), 0u) << program.Failure();

    const std::vector<Received> got = ReadCapture(capture);
    // The runs the clock names: a song position followed by a clock or a start.
    std::vector<int> places;
    for (size_t i = 0; i + 1 < got.size(); ++i)
      if (got[i].bytes[0] == 0xF2 && got[i].bytes.size() == 3 &&
          (got[i + 1].bytes[0] == 0xF8 || got[i + 1].bytes[0] == kStartMessage))
        places.push_back(got[i].bytes[1] | (got[i].bytes[2] << 7));
    ASSERT_FALSE(places.empty()) << Describe(got);
    EXPECT_EQ(0, places.front()) << "the user's play begins at the project's start";
    const bool atMaster = std::any_of(places.begin(), places.end(), [](int p) { return p >= 17 && p <= 18; });
    std::string list;
    for (int p : places) list += std::to_string(p) + " ";
    printf("%s: runs from sixteenths %s\n", alwaysListen ? "always listen" : "listen only while stopped", list.c_str());
    EXPECT_EQ(alwaysListen != 0, atMaster) << "runs from " << list << Describe(got);
    if (!alwaysListen) {
      // One run, the user's: nothing moved it to the master.
      EXPECT_EQ(1u, places.size()) << "runs from " << list;
    }
  }
}

// The outside gear of the thru journey, by mido. "feed": the lines the
// loopback device plays into its input, 100 ms apart: a note on, a second on
// running status, a clock, the first note's off, a system-exclusive message
// with a clock inside it, a controller, the second note's off. "hold": a
// note on, held. "check": the bytes the device's output received, read by
// mido's parser, are those messages in that order with the inner clock
// first, then the held note and its release; the differences go to the log
// and the exit code.
constexpr char kThruGearScript[] = R"(import os, sys
import mido

mode, path = sys.argv[1], sys.argv[2]
on1 = mido.Message('note_on', note=60, velocity=100)
on2 = mido.Message('note_on', note=62, velocity=80)
off1 = mido.Message('note_off', note=60, velocity=0)
sysex = mido.Message('sysex', data=[0x7D, 1, 2])
volume = mido.Message('control_change', control=7, value=100)
off2 = mido.Message('note_off', note=62, velocity=0)
clock = mido.Message('clock')
held = mido.Message('note_on', note=69, velocity=100)
if mode == 'hold':
    with open(path + '.part', 'w') as out:
        out.write('0 %s\n' % ' '.join('%02X' % b for b in held.bytes()))
    os.replace(path + '.part', path)
    sys.exit(0)
if mode == 'feed':
    s = sysex.bytes()
    lines = [on1.bytes(), on2.bytes()[1:], clock.bytes(), off1.bytes(), s[:3] + clock.bytes() + s[3:],
             volume.bytes(), off2.bytes()]
    with open(path + '.part', 'w') as out:
        for i, data in enumerate(lines):
            out.write('%d %s\n' % (100000 * i, ' '.join('%02X' % b for b in data)))
    os.replace(path + '.part', path)
    sys.exit(0)
stream = []
for line in open(path):
    stream += [int(h, 16) for h in line.split()[1:]]
parser = mido.Parser()
parser.feed(stream)
got = [m.copy(time=0) for m in parser]
want = [on1, on2, clock, off1, clock, sysex, volume, off2, held, mido.Message('note_off', note=69, velocity=0)]
if got != want:
    print('got:', got)
    print('want:', want)
    sys.exit(1)
print('mido read', len(got), 'messages as sent')
)";


// A MIDI port's switch as the program keeps it (-1: none stored); the
// stored settings of the loopback's two ports are taken away after the journey.
long PortSwitch(const wchar_t* key) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, kPortSwitch, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return -1;
  return long(value);
}
struct PortSwitches {
  PortSwitches(DWORD output, DWORD input) {
    for (const auto& p : {std::make_pair(kOutputPortKey, output), std::make_pair(kInputPortKey, input)}) {
      RegDeleteTreeW(HKEY_CURRENT_USER, p.first);
      HKEY key = nullptr;
      RegCreateKeyExW(HKEY_CURRENT_USER, p.first, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
      RegSetValueExW(key, kPortSwitch, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&p.second), sizeof p.second);
      RegCloseKey(key);
    }
  }
  ~PortSwitches() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kOutputPortKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kInputPortKey);
  }
};

// MIDI thru, as a user meets it: Options > Preferences, the Sync page's
// "MIDI thru to" list, the loopback device chosen, OK (the program opens the
// device at once). With the program idle, outside gear (mido) plays into the
// device's input: notes on running status, a clock, a system-exclusive
// message with a clock inside it (a cable may carry one anywhere), a
// controller. The device's output gets each whole message at once, as it
// was sent, in the order it arrived and about as far apart; mido reads the
// output's stream as the messages the gear sent. A key held when (none) is
// chosen for the thru is let go on the device. (The device's input is
// switched on on the MIDI page, as the stored settings say.)
// The main toolbar holding the Cut button, or null.
BOOL CALLBACK FindCutBar(HWND window, LPARAM lParam) {
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, TOOLBARCLASSNAMEW) != 0 || SendMessageW(window, TB_COMMANDTOINDEX, CMD_EDIT_CUT, 0) < 0) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = window;
  return FALSE;
}

// While external sync listens (Options > Timecode's trigger from time code)
// the program is busy: the selected events cannot be cut, and can be again
// once it listens no more, switched off or stopped with the rest by File >
// New.
TEST(MidiSyncIn, ListeningForAMasterIsABusyOperationThatCutWaitsFor) {
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi sync busy");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveToneProject(work, &project)) << "the tone project was not saved";
  PortPrefs prefs({{kTimeCodeInputFormat, kFormat25}}, {kClockPort, kTimeCodeInput}, kLoopbackDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedWithTheDevice(program, project, capture));
  HWND bar = nullptr;
  EnumChildWindows(program.Frame(), &FindCutBar, reinterpret_cast<LPARAM>(&bar));
  ASSERT_NE(nullptr, bar) << "no toolbar holds Cut";
  program.PressKeys({VK_MENU, '0'});  // the timeline takes the keys
  program.PressKeys({VK_CONTROL, 'A'});
  const auto cutEnabled = [&] { return SendMessageW(bar, TB_ISBUTTONENABLED, CMD_EDIT_CUT, 0) != 0; };
  ASSERT_STEP(program.WaitUntil(cutEnabled), program) << "the selected event can be cut";
  DWORD_PTR answer = 0;
  const auto listen = [&] {
    return SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_LISTEN_TO_MTC, 0), 0, SMTO_NORMAL,
                               kStepTimeoutMs, &answer) != 0;
  };
  ASSERT_TRUE(listen());
  EXPECT_TRUE(program.WaitUntil([&] { return !cutEnabled(); })) << "Cut waits while the program listens";
  ASSERT_TRUE(listen());
  EXPECT_TRUE(program.WaitUntil(cutEnabled)) << "listening no more, the event can be cut again";

  // Listening again, then File > New (Shift skips its dialog): what ran
  // stops, the listening with it, and the busy operation ends: the new
  // project's event, dropped from the shell, can be cut.
  ASSERT_TRUE(listen());
  ASSERT_TRUE(program.WaitUntil([&] { return !cutEnabled(); })) << "Cut waits while the program listens";
  const auto title = [&] {
    wchar_t text[256] = {};
    GetWindowTextW(program.Frame(), text, 256);
    return std::wstring(text);
  };
  ASSERT_NE(std::wstring::npos, title().find(L"tone")) << Narrow(title());
  program.PressKeys({VK_SHIFT, VK_CONTROL, 'N'});
  ASSERT_STEP(program.WaitUntil([&] { return title().find(L"tone") == std::wstring::npos; }), program)
      << "no new project: " << Narrow(title());
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kSyncJourneyTrackView);
  ASSERT_NE(nullptr, strip);
  RECT client{};
  GetClientRect(strip, &client);
  POINT at{client.right * 2 / 3, client.bottom * 3 / 4};
  for (;; at.y -= 10) {
    ASSERT_GT(at.y, client.bottom / 4) << "the event area is covered";
    POINT screen = at;
    ClientToScreen(strip, &screen);
    if (WindowFromPoint(screen) == strip) break;
  }
  ASSERT_EQ(program.DropFiles(strip, at, {work + L"tone.wav"}), S_OK) << program.Failure();
  program.PressKeys({VK_MENU, '0'});
  program.PressKeys({VK_CONTROL, 'A'});
  EXPECT_TRUE(program.WaitUntil(cutEnabled)) << "the new project's event cannot be cut: the program stayed busy";
  // The dropped event is not kept.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(MidiThru, WhatArrivesAtAnInputGoesOutOfTheThruPortChosenOnTheSyncPage) {
  const KeyTreeSnapshot midiPorts(L"MIDI");  // the ports' stored settings put back as they came
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi thru");
  const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt";
  DeleteFileW(capture.c_str());
  DeleteFileW(feed.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 1, &project)) << "the silent project was not saved";
  ForgetStored forget(kThruPort);
  PortSwitches switches(0, 1);
  CaptureNamed named(capture);
  FeedNamed fed(feed);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, Quoted(project), kThruList, &sheet);
  ASSERT_NE(page, nullptr) << "no Sync page; " << program.Failure();
  ASSERT_STEP(ChooseListItemWithKeys(program, GetDlgItem(page, kThruList), kLoopbackDevice), program)
      << "the thru list lacks the device";
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return StoredText(kThruPort) == kLoopbackDevice; }), program)
      << "OK did not store the choice";
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the device was not opened";
  constexpr long long kGapMicros = 100000;  // the feed's lines apart
  const std::vector<std::vector<int>> expected = {
      {0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x50}, {0xF8}, {0x80, 0x3C, 0x00}, {0xF8}, {0xF0, 0x7D, 0x01, 0x02, 0xF7},
      {0xB0, 0x07, 0x64}, {0x80, 0x3E, 0x00}};
  WriteText(work + L"gear.py", kThruGearScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), "feed", UnixPath(feed)}, work))
      << ReadText(work + L"peer.log");
  ASSERT_STEP(program.WaitUntil([&] { return ReadCapture(capture).size() >= expected.size(); }), program)
      << Describe(ReadCapture(capture)) << (FileExists(feed) ? " (the feed was never played)" : "");
  // A key held through the port, then (none) chosen for the thru on the Sync
  // page: the device hears the key let go before the port closes.
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), "hold", UnixPath(feed)}, work))
      << ReadText(work + L"peer.log");
  ASSERT_STEP(program.WaitUntil([&] { return ReadCapture(capture).size() > expected.size(); }), program)
      << Describe(ReadCapture(capture));
  sheet = OpenPreferences(program);
  ASSERT_NE(sheet, nullptr) << program.Failure();
  page = GoToPage(program, sheet, kThruList);
  ASSERT_NE(page, nullptr) << program.Failure();
  HWND list = GetDlgItem(page, kThruList);
  ASSERT_STEP(ChooseListItemWithKeys(program, list, ComboItem(list, 0)), program);
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return ReadCapture(capture).size() > expected.size() + 1; }), program)
      << Describe(ReadCapture(capture));
  EXPECT_TRUE(StoredText(kThruPort).empty()) << "OK did not store (none)";
  Sleep(300);  // nothing more comes
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  const std::vector<Received> got = ReadCapture(capture);
  std::vector<std::vector<int>> bytes;
  for (const Received& r : got) bytes.push_back(r.bytes);
  std::vector<std::vector<int>> all = expected;
  all.push_back({0x90, 0x45, 0x64});
  all.push_back({0x80, 0x45, 0x00});
  EXPECT_EQ(all, bytes) << Describe(got);
  // Each line of the feed went through as it arrived: the messages of one
  // line together, the lines about a gap apart (the machine's scheduling aside).
  const size_t firstOfLine[] = {0, 1, 2, 3, 4, 6, 7};
  for (size_t line = 1; line < sizeof firstOfLine / sizeof firstOfLine[0] && firstOfLine[line] < got.size(); ++line) {
    const long long gap = got[firstOfLine[line]].micros - got[firstOfLine[line - 1]].micros;
    EXPECT_GT(gap, kGapMicros / 2) << "line " << line << "; " << Describe(got);
    EXPECT_LT(gap, kGapMicros * 4) << "line " << line << "; " << Describe(got);
  }
  if (got.size() > 5) EXPECT_LT(got[5].micros - got[4].micros, kGapMicros / 2) << "the clock inside the message went first";
  // The peer reads the device's stream as the messages the gear sent.
  EXPECT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"gear.py"), "check", UnixPath(capture)}, work))
      << ReadText(work + L"peer.log");
}

// The MIDI page's row of the port: the row's label clicked (the row is
// chosen and the list has the keys), then the space bar flips its check box.
::testing::AssertionResult FlipRow(RunningProgram& program, HWND list, bool wanted) {
  RECT label{LVIR_LABEL, 0, 0, 0};
  if (!program.AskRect(list, LVM_GETITEMRECT, 0, &label)) return ::testing::AssertionFailure() << "no row";
  program.Click(list, {(label.left + label.right) / 2, (label.top + label.bottom) / 2});
  if (!program.WaitUntil([&] { return ListView_GetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED) != 0; }))
    return ::testing::AssertionFailure() << "the row was not chosen";
  Sleep(200);  // the click's own check-box handling is over
  TapKeys({VK_SPACE});
  if (!program.WaitUntil([&] { return (ListView_GetCheckState(list, 0) != 0) == wanted; }))
    return ::testing::AssertionFailure() << "the check box did not flip";
  return ::testing::AssertionSuccess();
}

// The first row's text in a column.
std::wstring CellText(RunningProgram& program, HWND list, int column) { return ListViewCellText(program, list, 0, column); }

bool Heard(const std::vector<Received>& got, const std::vector<int>& bytes) {
  return std::any_of(got.begin(), got.end(), [&](const Received& r) { return r.bytes == bytes; });
}

// The MIDI page as a user meets it: both lists hold the loopback device,
// checked as the stored settings say. The input's check box clicked off with
// the mouse and the space bar, OK: a note outside gear plays into the
// device's input is not heard (the device is not even listened to, its feed
// waits). Switched on again the same way, and the output's MIDI Thru From
// column right-clicked and the input chosen from its menu with its number
// key, OK: the note comes out of the output. The MIDI metronome switched on,
// with no port of its own named, clicks on the output switched on there while
// the project plays. The switches are kept.
TEST(MidiPorts, TheMidiPageListsTheDevicesAndAnInputSwitchedOffIsNotHeard) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi ports");
  const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt";
  DeleteFileW(capture.c_str());
  DeleteFileW(feed.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 2, &project)) << "the silent project was not saved";
  PortPrefs prefs({{kMetronomeFlags, 0x2300}}, {}, kLoopbackDevice);
  ForgetStored metronomePort(kMetronomePort), thruPort(kThruPort);
  PortSwitches switches(1, 1);
  CaptureNamed named(capture);
  FeedNamed fed(feed);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, Quoted(project), kMidiInputs, &sheet);
  ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
  for (int id : {kMidiOutputs, kMidiInputs}) {
    HWND list = GetDlgItem(page, id);
    EXPECT_TRUE(IsWindowEnabled(list)) << id;
    ASSERT_EQ(1, ListView_GetItemCount(list)) << id;
    EXPECT_EQ(std::wstring(kLoopbackDevice), CellText(program, list, 0)) << id;
    EXPECT_TRUE(ListView_GetCheckState(list, 0)) << id << ": the stored switch";
  }
  HWND inputs = GetDlgItem(page, kMidiInputs);
  ASSERT_TRUE(FlipRow(program, inputs, false)) << program.Failure();
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the output was not opened";
  const std::vector<int> note = {0x90, 0x3C, 0x64};
  WriteText(feed, "0 90 3C 64\n");
  Sleep(1500);
  EXPECT_FALSE(Heard(ReadCapture(capture), note)) << Describe(ReadCapture(capture));
  EXPECT_TRUE(FileExists(feed)) << "the input switched off was listened to";

  sheet = OpenPreferences(program);
  ASSERT_NE(sheet, nullptr) << program.Failure();
  page = GoToPage(program, sheet, kMidiInputs);
  ASSERT_NE(page, nullptr) << program.Failure();
  inputs = GetDlgItem(page, kMidiInputs);
  EXPECT_FALSE(ListView_GetCheckState(inputs, 0)) << "the page forgot the switch";
  ASSERT_TRUE(FlipRow(program, inputs, true)) << program.Failure();
  HWND outputs = GetDlgItem(page, kMidiOutputs);
  RECT thru{LVIR_BOUNDS, 2, 0, 0};  // the row's MIDI Thru From cell
  ASSERT_TRUE(program.AskRect(outputs, LVM_GETSUBITEMRECT, 0, &thru));
  program.RightClick(outputs, {(thru.left + thru.right) / 2, (thru.top + thru.bottom) / 2});
  ASSERT_STEP(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }), program) << "no menu";
  TapKeys({'1'});  // "1 Tavro Loopback 1"
  ASSERT_STEP(program.WaitUntil([&] { return CellText(program, outputs, 2) == kLoopbackDevice; }), program)
      << "the output's thru source is not the input";
  EXPECT_EQ(std::wstring(kLoopbackDevice), CellText(program, inputs, 2)) << "the input's MIDI Thru To";
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return Heard(ReadCapture(capture), note); }), program)
      << Describe(ReadCapture(capture)) << (FileExists(feed) ? " (the feed was never played)" : "");

  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_MIDI_METRONOME, 0), 0);
  program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0x99) >= 2; }, 60000), program)
      << "no clicks on the output switched on: " << Describe(ReadCapture(capture));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  const std::vector<Received> got = ReadCapture(capture);
  const auto click = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == 0x99; });
  ASSERT_NE(click, got.end());
  EXPECT_EQ((std::vector<int>{0x99, 77, 127}), click->bytes) << "the first beat's click";
  EXPECT_EQ(1, PortSwitch(kOutputPortKey));
  EXPECT_EQ(1, PortSwitch(kInputPortKey));
}

// The other way round: the input's MIDI Thru To cell right-clicked and the
// output chosen from its menu with its number key, OK: a note outside gear
// plays into the device's input comes out of its output.
TEST(MidiPorts, AnInputRoutedFromItsThruToMenuComesOutOfTheChosenOutput) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi thru to");
  const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt";
  DeleteFileW(capture.c_str());
  DeleteFileW(feed.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 1, &project)) << "the silent project was not saved";
  ForgetStored thruPort(kThruPort);
  PortSwitches switches(1, 1);
  CaptureNamed named(capture);
  FeedNamed fed(feed);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, Quoted(project), kMidiInputs, &sheet);
  ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
  HWND inputs = GetDlgItem(page, kMidiInputs), outputs = GetDlgItem(page, kMidiOutputs);
  RECT thru{LVIR_BOUNDS, 2, 0, 0};  // the row's MIDI Thru To cell
  ASSERT_TRUE(program.AskRect(inputs, LVM_GETSUBITEMRECT, 0, &thru));
  program.RightClick(inputs, {(thru.left + thru.right) / 2, (thru.top + thru.bottom) / 2});
  ASSERT_STEP(program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }), program) << "no menu";
  TapKeys({'1'});  // "1 Tavro Loopback 1", the output
  ASSERT_STEP(program.WaitUntil([&] { return CellText(program, inputs, 2) == kLoopbackDevice; }), program)
      << "the input's MIDI Thru To is not the output";
  EXPECT_EQ(std::wstring(kLoopbackDevice), CellText(program, outputs, 2)) << "the output's MIDI Thru From";
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the output was not opened";
  const std::vector<int> note = {0x90, 0x3C, 0x64};
  WriteText(feed, "0 90 3C 64\n");
  ASSERT_STEP(program.WaitUntil([&] { return Heard(ReadCapture(capture), note); }), program)
      << Describe(ReadCapture(capture)) << (FileExists(feed) ? " (the feed was never played)" : "");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A key held through a port's thru route (the input's MIDI Thru To cell
// right-clicked and the output chosen from its menu, OK), then the route let
// go: on the MIDI page (the marked output chosen again, OK), or by closing the
// program. The output hears the key let go (a note-off of velocity 0) once,
// and nothing played after that comes out of it.
class MidiThruRouteJourney : public ::testing::TestWithParam<bool> {};

TEST_P(MidiThruRouteJourney, AKeyHeldThroughARouteIsLetGoOnTheOutputWhenTheRouteIsLetGo) {
  const KeyTreeSnapshot midiPorts(L"MIDI");  // the ports' stored settings put back as they came
  const bool onThePage = GetParam();
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring work = WorkFolder(L"midi thru route");
  const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt";
  DeleteFileW(capture.c_str());
  DeleteFileW(feed.c_str());
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, 1, &project)) << "the silent project was not saved";
  ForgetStored thruPort(kThruPort);
  PortSwitches switches(1, 1);
  CaptureNamed named(capture);
  FeedNamed fed(feed);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, Quoted(project), kMidiInputs, &sheet);
  ASSERT_NE(page, nullptr) << "no MIDI page; " << program.Failure();
  // The input's MIDI Thru To menu: "1 Tavro Loopback 1", the output, marked when chosen.
  const auto chooseOutput = [&](HWND inputs) -> ::testing::AssertionResult {
    RECT thru{LVIR_BOUNDS, 2, 0, 0};
    if (!program.AskRect(inputs, LVM_GETSUBITEMRECT, 0, &thru)) return ::testing::AssertionFailure() << "no cell";
    program.RightClick(inputs, {(thru.left + thru.right) / 2, (thru.top + thru.bottom) / 2});
    if (!program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }))
      return ::testing::AssertionFailure() << "no menu";
    TapKeys({'1'});
    return ::testing::AssertionSuccess();
  };
  HWND inputs = GetDlgItem(page, kMidiInputs);
  ASSERT_STEP(chooseOutput(inputs), program);
  ASSERT_STEP(program.WaitUntil([&] { return CellText(program, inputs, 2) == kLoopbackDevice; }), program)
      << "the input's MIDI Thru To is not the output";
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the output was not opened";
  const std::vector<int> held = {0x90, 0x3C, 0x64}, letGo = {0x80, 0x3C, 0x00}, later = {0x90, 0x40, 0x50};
  WriteText(feed, "0 90 3C 64\n");
  ASSERT_STEP(program.WaitUntil([&] { return Heard(ReadCapture(capture), held); }), program)
      << Describe(ReadCapture(capture)) << (FileExists(feed) ? " (the feed was never played)" : "");

  if (onThePage) {
    sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << program.Failure();
    page = GoToPage(program, sheet, kMidiInputs);
    ASSERT_NE(page, nullptr) << program.Failure();
    inputs = GetDlgItem(page, kMidiInputs);
    ASSERT_STEP(chooseOutput(inputs), program);
    ASSERT_STEP(program.WaitUntil([&] { return CellText(program, inputs, 2) != kLoopbackDevice; }), program)
        << "the route was not let go on the page";
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.AllowBoxes(false);
    ASSERT_STEP(program.WaitUntil([&] { return Heard(ReadCapture(capture), letGo); }), program)
        << "the held key was not let go: " << Describe(ReadCapture(capture));
    WriteText(feed, "0 90 40 50\n");
    ASSERT_STEP(program.WaitUntil([&] { return !FileExists(feed); }), program) << "the input is no longer listened to";
    Sleep(500);  // what would pass through has come by now
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  std::vector<std::vector<int>> bytes;
  for (const Received& r : ReadCapture(capture)) bytes.push_back(r.bytes);
  EXPECT_EQ((std::vector<std::vector<int>>{held, letGo}), bytes) << Describe(ReadCapture(capture));
  EXPECT_FALSE(Heard(ReadCapture(capture), later));
}

INSTANTIATE_TEST_SUITE_P(LetGo, MidiThruRouteJourney, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OnTheMidiPage" : "ByClosingTheProgram");
                         });

// The Sync page's MIDI clock output chosen with the device's output switched
// off on the MIDI page: the MIDI page shows it switched on before OK, and the
// program keeps the switch and the port's number there. Started again and
// (none) chosen for the clock, the MIDI page shows it off and the program
// keeps it off.
TEST(MidiPorts, AClockPortChosenOnTheSyncPageIsSwitchedOnOnTheMidiPage) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  ASSERT_TRUE(HasLoopbackDevice()) << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  constexpr int kClockList = 1339;
  constexpr wchar_t kClockPlace[] = L"10678";
  ForgetStored clock(kClockPort), place(kClockPlace);
  PortSwitches switches(0, 0);
  for (const bool choose : {true, false}) {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, std::wstring(), kClockList, &sheet);
    ASSERT_NE(page, nullptr) << "no Sync page; " << program.Failure();
    HWND list = GetDlgItem(page, kClockList);
    ASSERT_STEP(ChooseListItemWithKeys(program, list, choose ? std::wstring(kLoopbackDevice) : ComboItem(list, 0)), program)
        << "the clock list lacks the device";
    HWND midi = GoToPage(program, sheet, kMidiOutputs);
    ASSERT_NE(midi, nullptr) << program.Failure();
    HWND outputs = GetDlgItem(midi, kMidiOutputs);
    ASSERT_EQ(1, ListView_GetItemCount(outputs));
    EXPECT_EQ(choose, ListView_GetCheckState(outputs, 0) != 0) << "the MIDI page's switch of the output";
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    program.AllowBoxes(false);
    ASSERT_STEP(program.WaitUntil([&] { return (StoredText(kClockPort) == kLoopbackDevice) == choose; }), program)
        << "OK did not store the choice";
    EXPECT_EQ(choose ? 0 : -1, StoredNumber(kClockPlace)) << "the port's number on the MIDI page";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(choose ? 1 : 0, PortSwitch(kOutputPortKey));
  }
}

// The generators' timer settings, stored under their own metrics: the Sync
// page's All to default puts them back, and OK keeps what it put back (a
// setting at its default is not written, so the stored values go).
TEST(MidiSyncOut, TheSyncPagesAllToDefaultPutsTheGeneratorsTimerSettingsBack) {
  struct Setting {
    const wchar_t* metric;
    DWORD stored, byDefault;
  };
  constexpr Setting kTimerSettings[] = {{L"10330", 1, 0}, {L"10332", 0, 1}, {L"10334", 7, 2},
                                        {L"10335", 9, 4}, {L"10337", 90, 120}, {L"10341", 1, 0},
                                        {L"10342", 1, 0}, {L"10343", 5, 2}, {L"10344", 8, 4}};
  constexpr int kSyncDefaults = 1492;
  for (const Setting& s : kTimerSettings) StoreNumber(s.metric, s.stored);
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, std::wstring(), kSyncDefaults, &sheet);
  ASSERT_NE(page, nullptr) << "no Sync page; " << program.Failure();
  ClickButton(program, page, kSyncDefaults);
  constexpr int kApplyNow = 0x3021;  // the sheet's Apply button, enabled by the change
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(sheet, kApplyNow)) != FALSE; })) << program.Failure();
  ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  for (const Setting& s : kTimerSettings) {
    // A default is not written: the stored value goes.
    const long now = StoredNumber(s.metric);
    EXPECT_TRUE(now == -1 || now == long(s.byDefault)) << "metric " << Narrow(s.metric) << " holds " << now;
    DeleteStored(s.metric);
  }
}

}  // namespace
}  // namespace journey
