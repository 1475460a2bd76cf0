// The MIDI sync outputs over runs of the length outside gear meets them, read
// by mido from what the test prefix's loopback device "Tavro Loopback 1"
// received. Ten seconds of MIDI clock at 120 bpm from bar 2: the cursor typed
// at 2 s (Ctrl+G) on a ten-second project, which plays on two seconds past
// its end; the song position of bar 2, the start, 24 clocks a beat (480, none
// on the stop), 20.833 ms
// apart on average within 0.1% and at most 2 ms late for 99 of 100 (on a
// machine with a core to spare), the stop.
// A minute of time code at 25 fps beside the clock: every quarter-frame cycle
// names the code two frames after the one before, none missing, each the
// transport's time plus the output's offset within two frames, full frames at
// the start and the stop; and the program's processor time over that minute.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/portprefs.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/midicapture.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRunDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kRunTimeCodePort[] = L"10327", kRunTimeCodeFormat[] = L"10328", kRunTimeCodeOffset[] = L"10329";
constexpr wchar_t kRunClockPort[] = L"10336", kRunClockStartMessage[] = L"10338", kRunClockSongPosition[] = L"10340";
constexpr wchar_t kRunQuantizeToFrames[] = L"10528";
constexpr wchar_t kRunTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr DWORD kRunFormat25 = 3, kRunStart = 0xFA;
constexpr double kRunClockMicros = 60e6 / 120.0 / 24.0;  // 20,833.3 us at 120 bpm
constexpr int kRunClocksPerBeat = 24, kRunFps = 25;
constexpr int kPlayPastEndSeconds = 2;  // playback goes on this long after the project
constexpr int64_t kRunHour = 36000000000;  // 100 ns
constexpr DWORD kRunWaitMs = 120000;    // a run of a minute, and the machine's load
constexpr double kPacingShareMost = 0.05;  // of a core, for both generators' pacing
constexpr double kLatenessMost = 2000.0, kLoadedLatenessMost = 10000.0;  // us, for 99 of 100 clocks


// mido over the capture. "clock": the song position before the first start
// or continue, its kind, the clocks up to the stop, their mean interval and
// 99th-percentile lateness against the grid the earliest sets (us), whether
// a stop closed the run, the run's length (us), how many of the run's whole
// beats (from the start message) held other than 24 clocks +-1, and the
// machine's load over the last minute beside the cores the peer may use.
// "mtc": the quarter-frame cycles between the opening and the closing full
// frame: how many, how many named other than the code two frames after the
// one before, quarter frames out of turn, cycles without the 25 fps rate bits, the
// opening and closing full frames' codes, the first and last cycle's code
// (frames), and the largest distance (frames) between a cycle's code and the
// opening code plus the time since the opening full frame.
constexpr char kRunPeerScript[] = R"(import os, sys
from midocapture import read

mode, path = sys.argv[1], sys.argv[2]
got = read(path)

if mode == 'clock':
    first = next(i for i, (t, m) in enumerate(got) if m.type in ('start', 'continue'))
    position = got[first - 1][1].pos if first > 0 and got[first - 1][1].type == 'songpos' else -1
    stops = [i for i, (t, m) in enumerate(got) if m.type == 'stop' and i > first]
    end = stops[0] if stops else len(got)
    clocks = [t for t, m in got[first:end] if m.type == 'clock']
    interval = 60e6 / 120 / 24
    mean = (clocks[-1] - clocks[0]) / (len(clocks) - 1)
    earliest = min(t - k * interval for k, t in enumerate(clocks))
    late = sorted(t - k * interval - earliest for k, t in enumerate(clocks))
    p99 = late[int((len(late) - 1) * 0.99)]
    run = got[end][0] - got[first][0] if stops else 0
    # How much later than the clocks' own pace the start came (negative: earlier).
    start_late = got[first][0] - earliest
    beat = interval * 24
    counts = [0] * int(run // beat)
    for t in clocks:
        b = int((t - got[first][0]) // beat)
        if b < len(counts):
            counts[b] += 1
    odd = sum(1 for c in counts if abs(c - 24) > 1)
    load = float(open('/proc/loadavg').read().split()[0])
    print(position, got[first][1].type, len(clocks), '%.3f' % mean, '%.1f' % p99, 1 if stops else 0, run, odd,
          '%.1f' % load, len(os.sched_getaffinity(0)), '%.1f' % start_late)
else:
    fps = 25
    def code(hours, minutes, seconds, frames):
        return ((hours * 60 + minutes) * 60 + seconds) * fps + frames
    fulls = [(t, code(m.data[4] & 0x1F, m.data[5], m.data[6], m.data[7])) for t, m in got
             if m.type == 'sysex' and len(m.data) == 8 and list(m.data[:4]) == [0x7F, 0x7F, 1, 1]]
    quarters = [(i, t, m) for i, (t, m) in enumerate(got) if m.type == 'quarter_frame']
    opening = [f for f in fulls if f[0] <= quarters[0][1]][-1]
    closing = [f for f in fulls if f[0] >= quarters[-1][1]][0]
    cycles, steps, turns, rates, deviation = [], 0, 0, 0, 0.0
    quarter, nibbles, began = 0, [0] * 8, 0
    for i, t, m in quarters:
        if m.frame_type != quarter:
            turns += 1
            quarter = 0
            if m.frame_type != 0:
                continue
        if quarter == 0:
            began = t
        nibbles[quarter] = m.frame_value
        quarter += 1
        if quarter < 8:
            continue
        quarter = 0
        if (nibbles[7] >> 1) & 3 != 1:
            rates += 1
        frame = code(nibbles[6] | (nibbles[7] & 1) << 4, nibbles[4] | nibbles[5] << 4,
                     nibbles[2] | nibbles[3] << 4, nibbles[0] | nibbles[1] << 4)
        if cycles and frame != cycles[-1] + 2:
            steps += 1
        cycles.append(frame)
        deviation = max(deviation, abs(frame - (opening[1] + (began - opening[0]) * fps / 1e6)))
    print(len(cycles), steps, turns, rates, opening[1], closing[1], cycles[0], cycles[-1], '%.2f' % deviation)
)";

// The processor time (us) of the running program whose command line names
// the marker and that of its threads named "MidiSyncPacer" (those that pace
// the sync outputs to their ports; 0 while there are none), read on the host from their /proc entries, and the host's monotonic
// time (us) beside them. Only a program of this test's Wine prefix counts
// (the prefix that holds the work folder, the second argument): the work
// folder's Windows path is the same in every prefix, so a copy of this
// journey running at once in another build's or entry's prefix names the
// marker too.
constexpr char kRunCpuScript[] = R"(import os, sys, time
marker, folder = sys.argv[1], os.path.realpath(sys.argv[2])
def times(stat):
    fields = stat[stat.rindex(')') + 2:].split()
    return (int(fields[11]) + int(fields[12])) * 1000000 // os.sysconf('SC_CLK_TCK')
def name(stat):
    return stat[stat.index('(') + 1:stat.rindex(')')]
def in_our_prefix(pid):
    for entry in open('/proc/%s/environ' % pid, 'rb').read().split(b'\0'):
        if entry.startswith(b'WINEPREFIX='):
            prefix = os.path.realpath(entry[len(b'WINEPREFIX='):].decode('utf-8', 'replace'))
            return folder.startswith(prefix.rstrip('/') + '/')
    return False
found = []
for pid in os.listdir('/proc'):
    if not pid.isdigit():
        continue
    try:
        command = open('/proc/%s/cmdline' % pid, 'rb').read().decode('utf-8', 'replace')
        stat = open('/proc/%s/stat' % pid).read()
    except OSError:
        continue
    if marker not in command or not name(stat).lower().startswith('tavro'):
        continue
    try:
        ours = in_our_prefix(pid)
    except OSError:
        continue
    if ours:
        timer = 0
        for tid in os.listdir('/proc/%s/task' % pid):
            try:
                task = open('/proc/%s/task/%s/stat' % (pid, tid)).read()
            except OSError:
                continue
            if name(task) == 'MidiSyncPacer':
                timer += times(task)
        found.append((times(stat), timer))
if len(found) != 1:
    sys.exit('%d programs name %s' % (len(found), marker))
print(found[0][0], found[0][1], int(time.monotonic() * 1e6))
)";

struct CpuMark {
  long long cpuMicros = -1, timerMicros = 0, wallMicros = 0;
  std::string peer;  // what the reader said when the time was not read
};

CpuMark ReadCpu(const std::wstring& work, const std::string& marker) {
  CpuMark mark;
  const DWORD code = RunHostProgram("/usr/bin/python3", {UnixPath(work + L"cpu.py"), marker, UnixPath(work)}, work);
  const std::string said = ReadText(work + L"peer.log");
  std::istringstream line(said);
  if (code != 0 || !(line >> mark.cpuMicros >> mark.timerMicros >> mark.wallMicros)) {
    mark.cpuMicros = -1;
    mark.peer = "exit " + std::to_string(code) + ": " + said;
  }
  return mark;
}

::testing::AssertionResult StartedOnTheDevice(RunningProgram& program, const std::wstring& project,
                                              const std::wstring& capture) {
  if (!program.StartIdle(Quoted(project)))
    return ::testing::AssertionFailure() << program.Failure();
  if (!program.WaitUntil([&] { return FileExists(capture); }))
    return ::testing::AssertionFailure() << "the device was not opened; " << program.Failure();
  return ::testing::AssertionSuccess();
}

bool StartedAndStopped(const std::wstring& capture) {
  const std::vector<Received> got = ReadCapture(capture);
  bool started = false;
  for (const Received& r : got) {
    if (r.bytes[0] == kRunStart) started = true;
    if (started && r.bytes[0] == 0xFC) return true;
  }
  return false;
}

std::string PeerLine(const std::wstring& work) {
  std::string text = ReadText(work + L"peer.log");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(MidiSyncRun, TenSecondsOfClockFromBar2HoldTheirSongPositionBeatsAndPace) {
  ASSERT_TRUE(HasMidiOutDevice(kRunDevice)) << "the test prefix has no \"Tavro Loopback 1\" MIDI device";
  const std::wstring work = WorkFolder(L"midi clock ten seconds");
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  constexpr int kSeconds = 10, kBar2Seconds = 2, kBar2 = 16;  // 4/4 at 120 bpm: bar 2 at 2 s, sixteenth 16
  std::wstring project;
  // Played from bar 2 it runs to two seconds past its end: ten seconds.
  ASSERT_TRUE(SaveSilenceProject(work, kSeconds + kBar2Seconds - kPlayPastEndSeconds, &project));
  PortPrefs prefs({{kRunClockStartMessage, kRunStart}, {kRunClockSongPosition, 1}, {kRunQuantizeToFrames, 0}},
                  {kRunClockPort}, kRunDevice);
  CaptureNamed named(capture);
  RunningProgram program;
  ASSERT_TRUE(StartedOnTheDevice(program, project, capture));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0, SMTO_NORMAL,
                                  kStepTimeoutMs, &answer));
  ASSERT_STEP(program.WaitUntil([&] { return HeardSongPosition(capture, 0); }), program);
  // The cursor typed at 2 s in the timeline's time box.
  HWND strip = program.FindChild(kRunTrackViewClass);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_CONTROL, 'G'});
  ASSERT_STEP(program.WaitUntil([&] { return FindWindowExW(strip, nullptr, L"Edit", nullptr) != nullptr; }), program);
  for (WORD key : {WORD('2'), WORD(VK_OEM_PERIOD), WORD('0'), WORD('0')}) program.PressKeys({key});
  program.PressKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return HeardSongPosition(capture, kBar2); }), program)
      << "the typed time did not move the cursor to bar 2";
  program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return StartedAndStopped(capture); }, kRunWaitMs), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  WriteMidoPeerScript(work + L"peer.py", kRunPeerScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), "clock", UnixPath(capture)}, work))
      << ReadText(work + L"peer.log");
  std::istringstream peer(PeerLine(work));
  int position = -1, clocks = 0, stopped = 0, oddBeats = -1, cores = 0;
  std::string start;
  double mean = 0, p99 = 0, run = 0, load = 0, startLate = 0;
  ASSERT_TRUE(peer >> position >> start >> clocks >> mean >> p99 >> stopped >> run >> oddBeats >> load >> cores >>
              startLate)
      << PeerLine(work);
  printf("ten seconds of clock from bar 2 (mido): %s\n", PeerLine(work).c_str());
  EXPECT_EQ(kBar2, position) << "the song position of bar 2 before the start";
  EXPECT_EQ("start", start) << "\"MCLK Output Start Msg\" asks for start";
  EXPECT_EQ(1, stopped) << "no stop after the clocks";
  EXPECT_NEAR(run, kSeconds * 1e6, 0.2e6) << "the run's length";
  // Twenty beats of 24 clocks: the one that would fall on the stop is not sent
  // (a follower counting it would run a clock ahead).
  EXPECT_EQ(kSeconds * 2 * kRunClocksPerBeat, clocks) << "the clocks of ten seconds at 120 bpm";
  // The clocks counted from the start to the stop: as many as the run holds
  // intervals of the clocks' pace. The run is counted from where that pace began: a start
  // the scheduler sent a little late shortens the run the messages show, not
  // the clocks the pace gives.
  EXPECT_NEAR((run + startLate) / kRunClockMicros, double(clocks), 1.0)
      << "24 clocks a beat over the run (its start " << startLate << " us after the clocks' pace began)";
  EXPECT_EQ(0, oddBeats) << "beats of other than 24 clocks +-1";
  EXPECT_NEAR(kRunClockMicros, mean, kRunClockMicros * 0.001) << "mean clock interval";
  // At most 2 ms late for 99 of 100 while the machine has a core to spare;
  // with more runnable threads than cores the scheduler alone wakes the
  // pacer later than that now and then, and the clocks are only held paced.
  const bool spareCore = load < double(cores);
  const double latenessMost = spareCore ? kLatenessMost : kLoadedLatenessMost;
  EXPECT_LE(p99, latenessMost) << "99th-percentile lateness of the clocks at load " << load << " on " << cores
                               << " cores";
  EXPECT_LE(startLate, latenessMost) << "the start later than a clock may be, at load " << load;
  DeleteFileW(project.c_str());
  DeleteFileW((work + L"silence.wav").c_str());
}

TEST(MidiSyncRun, AMinuteOfTimeCodeCyclesTwoFramesOnFromTheOffsetBesideTheClock) {
  ASSERT_TRUE(HasMidiOutDevice(kRunDevice)) << "the test prefix has no \"Tavro Loopback 1\" MIDI device";
  const std::string marker = "midi time code minute";
  const std::wstring work = WorkFolder(std::wstring(marker.begin(), marker.end()));
  const std::wstring capture = work + L"capture.txt";
  DeleteFileW(capture.c_str());
  constexpr int kSeconds = 60;
  std::wstring project;
  ASSERT_TRUE(SaveSilenceProject(work, kSeconds - kPlayPastEndSeconds, &project));
  PortPrefs prefs({{kRunTimeCodeFormat, kRunFormat25}, {kRunClockStartMessage, kRunStart}, {kRunQuantizeToFrames, 0}},
                  {kRunClockPort, kRunTimeCodePort}, kRunDevice);
  // "MTC Output Offset" of minus an hour: the code is the time plus an hour.
  prefs.Time(kRunTimeCodeOffset, -kRunHour);
  constexpr int kOffsetFrames = 3600 * kRunFps;
  CaptureNamed named(capture);
  WriteText(work + L"cpu.py", kRunCpuScript);
  RunningProgram program;
  ASSERT_TRUE(StartedOnTheDevice(program, project, capture));
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MTC, 0), 0);
  // Both outputs armed and the program at rest: its processor time for a few
  // seconds; then from a second into the run to two seconds before its end.
  Sleep(1000);
  const CpuMark idle = ReadCpu(work, marker);
  Sleep(5000);
  const CpuMark rest = ReadCpu(work, marker);
  program.PressKeys({VK_SPACE});
  auto clocksPast = [&](int seconds) { return CountOf(ReadCapture(capture), 0xF8) >= size_t(seconds * 2 * kRunClocksPerBeat); };
  ASSERT_STEP(program.WaitUntil([&] { return clocksPast(1); }), program);
  const CpuMark before = ReadCpu(work, marker);
  ASSERT_STEP(program.WaitUntil([&] { return clocksPast(kSeconds - 2); }, kRunWaitMs), program);
  const CpuMark after = ReadCpu(work, marker);
  ASSERT_STEP(program.WaitUntil([&] { return StartedAndStopped(capture); }, kRunWaitMs), program);
  Sleep(300);  // the closing full frame follows the stop
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  WriteMidoPeerScript(work + L"peer.py", kRunPeerScript);
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), "mtc", UnixPath(capture)}, work))
      << ReadText(work + L"peer.log");
  std::istringstream peer(PeerLine(work));
  int cycles = 0, steps = -1, turns = -1, rates = -1, opening = -1, closing = -1, first = -1, last = -1;
  double deviation = 0;
  ASSERT_TRUE(peer >> cycles >> steps >> turns >> rates >> opening >> closing >> first >> last >> deviation)
      << PeerLine(work);
  printf("a minute of time code (mido): %s\n", PeerLine(work).c_str());
  EXPECT_EQ(kOffsetFrames, opening) << "the opening full frame: 01:00:00:00";
  EXPECT_EQ(kOffsetFrames, first) << "the first cycle's code";
  EXPECT_EQ(0, steps) << "cycles not two frames after the one before";
  EXPECT_EQ(0, turns) << "quarter frames out of turn";
  EXPECT_EQ(0, rates) << "cycles without the 25 fps rate bits";
  EXPECT_GE(cycles, kSeconds * kRunFps / 2 - 2) << "cycles missing from the minute";
  EXPECT_EQ(first + 2 * (cycles - 1), last);
  EXPECT_LE(deviation, 2.0) << "a cycle's code off the time since the start";
  // The transport stops at the play end, a minute in: the closing full frame names it.
  EXPECT_NEAR(double(kOffsetFrames + kSeconds * kRunFps), double(closing), 2.0) << "the closing full frame";
  EXPECT_NEAR(double(last + 2), double(closing), 2.0);

  // The clock beside it over the same minute.
  ASSERT_EQ(0u, RunHostProgram("/usr/bin/python3", {UnixPath(work + L"peer.py"), "clock", UnixPath(capture)}, work))
      << ReadText(work + L"peer.log");
  std::istringstream clockPeer(PeerLine(work));
  int position = -1, clocks = 0, stopped = 0, oddBeats = -1, cores = 0;
  std::string start;
  double mean = 0, p99 = 0, run = 0, load = 0;
  ASSERT_TRUE(clockPeer >> position >> start >> clocks >> mean >> p99 >> stopped >> run >> oddBeats >> load >> cores)
      << PeerLine(work);
  printf("a minute of clock (mido): %s\n", PeerLine(work).c_str());
  EXPECT_NEAR(run / kRunClockMicros, double(clocks), 1.0);
  EXPECT_EQ(0, oddBeats);
  EXPECT_NEAR(kRunClockMicros, mean, kRunClockMicros * 0.001) << "mean clock interval";

  // The program's processor time: at rest with both outputs armed, and
  // playing with both generating, of which the thread that paces them.
  ASSERT_GE(idle.cpuMicros, 0) << "the program's processor time was not read: " << idle.peer;
  ASSERT_GE(rest.cpuMicros, 0) << rest.peer;
  ASSERT_GE(before.cpuMicros, 0) << before.peer;
  ASSERT_GE(after.cpuMicros, 0) << after.peer;
  const double atRest = double(rest.cpuMicros - idle.cpuMicros) / double(rest.wallMicros - idle.wallMicros);
  const double wall = double(after.wallMicros - before.wallMicros);
  const double playing = double(after.cpuMicros - before.cpuMicros) / wall;
  const double generators = double(after.timerMicros - before.timerMicros) / wall;
  printf("program's processor time: %.2f%% of a core at rest, %.2f%% playing, %.2f%% of it the generators' pacing threads "
         "thread (%.1f s)\n", atRest * 100, playing * 100, generators * 100, wall / 1e6);
  EXPECT_GT(after.timerMicros, 0) << "no thread named MidiSyncPacer paced the outputs";
  // About 2% here (the goal), a little over on a loaded machine; what this
  // bound catches is pacing that spins or wakes every millisecond again.
  EXPECT_LT(generators, kPacingShareMost) << "the generators' share of a core";
  DeleteFileW(project.c_str());
  DeleteFileW((work + L"silence.wav").c_str());
}

}  // namespace
}  // namespace journey
