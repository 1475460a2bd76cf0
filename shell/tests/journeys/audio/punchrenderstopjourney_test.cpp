// Render in Real Time ends with its play, whether or not the user punched in
// while it played. A project of a 300 Hz tone has a first track that records
// from the test-signal input; on the silent clocked output the user arms it
// with its header's arm button, takes Tools > Render in Real Time, punches in
// and out with Transport > Record (Ctrl+R) while it plays or not, and stops
// well before the project's end or lets the play reach it. The render's
// dialog goes (the render closes its dialog when done), the job's share
// leaves the frame's title, and the file holds the tone as sox made it, from
// the start up to the stop or to the project's end (a track that monitors
// while recording adds its input from the punch-in).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testsignalproject.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace punch_render_stop_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kTransportRecord = 31010;  // Transport > Record (Ctrl+R)
constexpr WPARAM kTransportStop = 31002;    // Transport > Stop
constexpr uint32_t kMonitorOn = 0x2;                  // the track's input monitoring
constexpr uint32_t kMonitorWhileRecording = 2u << 2;  // monitor mode 2, bits 2 to 4
constexpr double kToneHz = 300;
constexpr int kToneSeconds = 8;
constexpr int64_t kRate = 48000;  // the tone's and the project's
constexpr int64_t kFrameBytes = 4;  // the render's 16-bit stereo
// While it is written the render's file keeps room for its header, which is
// written at its end: where the samples begin is read from the file then.
constexpr int64_t kLeastHeader = 44;
constexpr int64_t kBeforePunch = kRate;               // the play in the file before the punch-in
constexpr DWORD kPunchedMs = 1200;
constexpr int64_t kBeforeStop = kRate;  // the play in the file after the punch-out
constexpr DWORD kEndedMs = 10000;       // the dialog and the job go within this after the stop
constexpr double kStopSpreadSeconds = 0.6;  // the file's end against where the user stopped
constexpr double kPlayPastEndSeconds = 2.0;  // "Play past end of project" as it stands
constexpr double kRounding = 2.0 / 32768;   // the file's 16 bits
constexpr double kLeastGain = 0.1;
// Where a monitored input is looked for after the punch-in (the command
// lands within a block or two), and the level it is heard at: the test
// signal at half scale through the centred track's pan law is about -9 dB.
constexpr double kHeardFromSeconds = 0.3, kHeardToSeconds = 0.8;
constexpr double kHeardDb = -20.0;


std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The render dialog's first line ("Rendering ..." while it runs).
std::wstring DialogLine(HWND dialog) {
  constexpr int kTitleLine = 1562;
  return WindowText(GetDlgItem(dialog, kTitleLine));
}

// The frame's title leads with a job's share done ("12% ...") while it runs.
bool TitleShowsAJob(HWND frame) {
  const std::wstring title = WindowText(frame);
  const size_t percent = title.find(L'%');
  return percent != std::wstring::npos && percent > 0 && iswdigit(title[0]);
}

int64_t FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The frames the render's file held at `bytes`, once the finished file says
// where its samples begin (its header is larger than the plain 44 bytes).
int64_t FramesAt(int64_t bytes, int64_t dataStart) { return std::max<int64_t>(0, bytes - dataStart) / kFrameBytes; }

// At least the frames the render's file holds so far.
int64_t LeastFramesOnDisk(const std::wstring& path) { return FramesAt(FileBytes(path), kLeastHeader); }

// The gain that takes the peer's samples of a channel to the render's, and
// the worst difference left.
struct Fit {
  double gain = 0, worst = 1;
  int64_t worstAt = -1;  // the frame of the worst difference
};

Fit FitGain(const Sound& render, const Sound& peer, int channel, int64_t from, int64_t to) {
  double cross = 0, power = 0;
  for (int64_t i = from; i < to; ++i) {
    const double r = render.samples[size_t(i * render.channels + channel)];
    const double p = peer.samples[size_t(i * peer.channels + channel)];
    cross += r * p;
    power += p * p;
  }
  Fit fit;
  fit.gain = power > 0 ? cross / power : 0;
  fit.worst = 0;
  for (int64_t i = from; i < to; ++i) {
    const double r = render.samples[size_t(i * render.channels + channel)];
    const double p = peer.samples[size_t(i * peer.channels + channel)];
    const double off = std::fabs(r - fit.gain * p);
    if (off > fit.worst) {
      fit.worst = off;
      fit.worstAt = i;
    }
  }
  return fit;
}

struct Case {
  const char* name;
  bool punch;
  bool punchOut;  // the user punches out again; else the take runs to the play's end
  bool monitor;  // the track hears its input while it records (monitor mode 2)
  bool stop;     // the user stops; else the play runs to the project's end
};

class PunchRenderStopJourney : public testing::TestWithParam<Case> {};

TEST_P(PunchRenderStopJourney, TheRenderEndsWithItsPlay) {
  const Case& c = GetParam();
  const std::wstring work = WorkFolder(L"punch render stop journey");
  const std::wstring tone = work + L"tone.wav", heard = work + L"heard.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kRate), "-b", "16", "-c", "2", UnixPath(tone), "synth",
                                   std::to_string(kToneSeconds), "sine", std::to_string(int(kToneHz)), "vol", "0.25"},
                           work),
            0u);
  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);  // new projects at the tone's rate
  StoreNumber(L"10480", 1);      // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  StoreNumber(L"10285", 0);  // no Recorded Files dialog after the take
  StoreNumber(L"10617", 1);  // "Close Render Dialog on Complete"
  const std::wstring made = work + L"tone.tav", project = work + L"punch.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddTestSignalTrack(made, project, work, c.monitor ? kMonitorOn | kMonitorWhileRecording : 0));

  int64_t stoppedBytes = 0, punchedBytes = 0;
  Sound render;
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(project)),
                program);
    TrackViewArm found;
    ASSERT_TRUE(WaitForArmButton(program, &found)) << program.Failure();
    const auto& [view, client, arm] = found;
    program.Click(view, arm);
    program.WaitUntil([] { return false; }, 1000);  // the click is taken in before the command
    POINT away{client.right - 20, client.bottom - 20};
    ClientToScreen(view, &away);
    SetCursorPos(away.x, away.y);
    ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return LeastFramesOnDisk(heard) >= kBeforePunch; }), program);
    HWND progress = program.FindOwnWindow(L"Render in Real Time");
    ASSERT_NE(progress, nullptr) << "the render's dialog while it plays";
    ASSERT_STEP(program.WaitUntil([&] { return TitleShowsAJob(program.Frame()); }), program)
        << "the frame's title while rendering: " << Narrow(WindowText(program.Frame()));
    if (c.punch) {
      punchedBytes = FileBytes(heard);
      PostMessageW(program.Frame(), WM_COMMAND, kTransportRecord, 0);  // punch in
      program.WaitUntil([] { return false; }, kPunchedMs);
      if (c.punchOut) PostMessageW(program.Frame(), WM_COMMAND, kTransportRecord, 0);
    }
    const int64_t before = LeastFramesOnDisk(heard);
    ASSERT_STEP(program.WaitUntil([&] { return LeastFramesOnDisk(heard) >= before + kBeforeStop; }), program);
    stoppedBytes = FileBytes(heard);
    if (c.stop) PostMessageW(program.Frame(), WM_COMMAND, kTransportStop, 0);
    // The dialog goes and the job ends, as at any end of the play.
    const DWORD endsWithin = c.stop ? kEndedMs : kEndedMs + kToneSeconds * 1000;
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(progress) || !IsWindowVisible(progress); }, endsWithin))
        << "the render's dialog still shows after the play ended: " << Narrow(DialogLine(progress)) << ", the file "
        << (FileBytes(heard) - stoppedBytes) / kFrameBytes << " frames longer than when it ended";
    EXPECT_TRUE(program.WaitUntil([&] { return !TitleShowsAJob(program.Frame()); }, endsWithin))
        << "the job still runs: " << Narrow(WindowText(program.Frame()));
    render = ReadWave(heard);
    if (HWND left = program.FindOwnWindow(L"Render in Real Time")) PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) {
      if (text.find(L"Save changes") != std::wstring::npos) return IDNO;
      return text.find(L"background operation") != std::wstring::npos ? IDYES : 0;
    });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const int64_t dataStart = WaveDataStart(heard);
  ASSERT_GE(dataStart, kLeastHeader) << "the render's file has no samples";
  const int64_t punchedAt = FramesAt(punchedBytes, dataStart);
  const int64_t stoppedAt = c.stop ? FramesAt(stoppedBytes, dataStart) : kToneSeconds * kRate;
  // The file ends where the user stopped, well before the project's end, or
  // at the project's end.
  ASSERT_EQ(render.channels, 2);
  ASSERT_EQ(render.rate, uint32_t(kRate));
  if (c.stop) {
    EXPECT_NEAR(double(render.Frames() - stoppedAt) / kRate, 0.0, kStopSpreadSeconds);
    ASSERT_LT(render.Frames(), int64_t(kToneSeconds - 2) * kRate) << "the file went on past the stop";
  } else {
    EXPECT_EQ(render.Frames(), stoppedAt) << "the file holds the project to its end";
  }
  // A take the play ended runs from the punch-in to the play's end, a little
  // past the project's ("Play past end of project").
  if (c.punch && !c.punchOut) {
    const double take = double(ReadWave(work + L"Voice - 1.wav").Frames()) / kRate;
    const double toTheEnd = double(stoppedAt - punchedAt) / kRate;
    EXPECT_GT(take, toTheEnd - kStopSpreadSeconds) << "the take's length";
    EXPECT_LT(take, toTheEnd + kPlayPastEndSeconds + kStopSpreadSeconds) << "the take's length";
  }
  // It holds the tone as sox made it, at one gain, from its start to its end;
  // a track that monitors while recording is heard from the punch-in on, so
  // there the tone alone is up to the punch.
  const Sound peer = ReadWave(tone);
  ASSERT_GE(peer.Frames(), render.Frames());
  const int64_t toneAloneTo = c.monitor ? punchedAt : render.Frames();
  for (int channel = 0; channel < 2; ++channel) {
    const Fit fit = FitGain(render, peer, channel, 0, toneAloneTo);
    EXPECT_GT(fit.gain, kLeastGain) << "channel " << channel;
    EXPECT_LT(fit.worst, kRounding + 1e-3 * fit.gain)
        << "channel " << channel << ", worst at " << double(fit.worstAt) / kRate << " s of "
        << double(toneAloneTo) / kRate << " s";
  }
  // The monitored input is heard while the take records.
  if (c.monitor) {
    const int64_t from = punchedAt + int64_t(kHeardFromSeconds * kRate), to = punchedAt + int64_t(kHeardToSeconds * kRate);
    ASSERT_LE(to, render.Frames());
    EXPECT_GT(ToneLevelDb(render, 0, QZTESTSIGNAL_BASE_HZ, from, to), kHeardDb) << "the input's left tone";
    EXPECT_GT(ToneLevelDb(render, 1, 2 * QZTESTSIGNAL_BASE_HZ, from, to), kHeardDb) << "the input's right tone";
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, PunchRenderStopJourney,
                         testing::Values(Case{"WithoutAPunch", false, false, false, true},
                                         Case{"AfterAPunch", true, true, false, true},
                                         Case{"AfterAPunchHeardThrough", true, true, true, true},
                                         Case{"ToTheEndAfterAPunch", true, true, false, false},
                                         Case{"ToTheEndPunchedIn", true, false, false, false}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace punch_render_stop_journey
}  // namespace journey
