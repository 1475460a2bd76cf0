// The MIDI metronome and clock of a project saved at 90 bpm in 3/4: a script
// run from the command line sets the tone project's tempo and meter and
// saves it; the program opened on the saved file with the metronome's port
// on the loopback device, Options > MIDI Metronome and Options > Timecode >
// Generate MIDI Clock switched on, then playback until the transport stops.
// The device hears the clicks at 90 bpm (a beat of 666.7 ms, 24 clocks) with
// the velocities of 3/4 (127, 48, 48 bar after bar), not the new-project
// tempo and meter the project was made with.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_METER_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kMeterLoopback[] = L"Tavro Loopback 1";
constexpr wchar_t kMeterClockPort[] = L"10336";       // "MIDI Clock Output Device Name"
constexpr wchar_t kMeterMetronomePort[] = L"11327";   // "Metronome MIDI Output Device Name"
constexpr wchar_t kMeterMetronomeFlags[] = L"11320";  // "Metronome Flags"
constexpr DWORD kMeterFlagsOff = 0x2300;
constexpr int kMeterClocksPerBeat = 24;
constexpr double kMeterBeatMicros = 60e6 / 90.0;
constexpr int kMeterVelocities[3] = {127, 48, 48};  // 3/4: the accent, then two beats

constexpr const char* kMeterScript =
    "var p = Tavro.Project;\r\n"
    "p.SetTimeFormat(p.TimeFormat, 0, 90, 3, 4);\r\n"
    "if (!Tavro.SaveProjectAs(Tavro.Arguments)) throw new Error('not saved');\r\n";

TEST(MidiMetronomeMeterJourney, AProjectSavedAt90BpmIn3of4ClicksItsTempoAndMeter) {
  ASSERT_TRUE(HasMidiOutDevice(kMeterLoopback)) << "the test prefix has no loopback MIDI device (scripts/lib.sh installs it)";
  StoreSnapshot store;
  const std::wstring work = WorkFolder(L"midi metronome meter");
  const std::wstring capture = work + L"capture.txt", script = work + L"meter.js", saved = work + L"meter.tav";
  DeleteFileW(capture.c_str());
  DeleteFileW(saved.c_str());
  std::wstring tone;
  ASSERT_TRUE(SaveToneProject(work, &tone)) << "the tone project was not saved";
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kMeterScript));
  ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(tone, script, saved, saved));

  StoreNumber(kMeterMetronomeFlags, kMeterFlagsOff);
  StoreText(kMeterClockPort, kMeterLoopback);
  StoreText(kMeterMetronomePort, kMeterLoopback);
  CaptureNamed named(capture);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(Quoted(saved))) << program.Failure();
    ASSERT_METER_STEP(program.WaitUntil([&] { return FileExists(capture); }), program) << "the device was not opened";
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_SYNC_GENERATE_MIDI, 0), 0);
    PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_OPTIONS_MIDI_METRONOME, 0), 0);
    SetForegroundWindow(program.Frame());
    program.PressKeys({VK_SPACE});
    ASSERT_METER_STEP(program.WaitUntil([&] { return CountOf(ReadCapture(capture), 0xFC) > 0; }, 60000), program)
        << "the transport did not stop";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const std::vector<Received> got = ReadCapture(capture);
  const auto start = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.bytes[0] == 0xFB || r.bytes[0] == 0xFA; });
  ASSERT_NE(start, got.end()) << "no start of the clock";
  int clocks = 0;
  std::vector<int> clocksBefore, velocities;
  std::vector<long long> times;
  for (auto it = start + 1; it != got.end() && it->bytes[0] != 0xFC; ++it) {
    if (it->bytes[0] == 0xF8) ++clocks;
    if (it->bytes[0] != 0x99 || it->bytes.size() != 3) continue;
    clocksBefore.push_back(clocks);
    velocities.push_back(it->bytes[2]);
    times.push_back(it->micros);
  }
  ASSERT_GE(velocities.size(), 4u) << "fewer clicks than the run's beats";
  for (size_t k = 0; k < velocities.size(); ++k) {
    EXPECT_EQ(kMeterVelocities[k % 3], velocities[k]) << "click " << k << " (the bar of 3/4)";
    EXPECT_GE(clocksBefore[k], int(k) * kMeterClocksPerBeat) << "click " << k;
    EXPECT_LE(clocksBefore[k], int(k) * kMeterClocksPerBeat + 1) << "click " << k;
  }
  const double beat = double(times.back() - times.front()) / double(times.size() - 1);
  EXPECT_NEAR(kMeterBeatMicros, beat, kMeterBeatMicros * 0.02) << "the mean beat of 90 bpm";
}

}  // namespace
}  // namespace journey
