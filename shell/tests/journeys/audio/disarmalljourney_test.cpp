// Nothing stays armed for recording once everything has stopped, as a user
// meets it. A project of a tone has a first track that records the test
// signal; the user arms it with its header's arm button, which then looks
// pressed. Then either Tools > Render in Real Time renders the project to its
// end (the arm buttons are off while it renders), or Tools > Render to New
// Track, which stops everything before its dialog asks for the file, is
// cancelled. Either way the arm button looks afterwards as it did before the
// track was armed; the rendered file holds the tone as sox made it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/testsignalproject.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace disarm_all_journey {
namespace {

#define ASSERT_DISARM_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kToneSeconds = 2, kToneHz = 300;
constexpr int64_t kRate = 48000;  // the tone's and the project's
constexpr int kButtonHalfWidth = 6, kButtonHalfHeight = 5;  // the part of the arm button compared
constexpr double kRounding = 2.0 / 32768;  // the render's 16 bits
constexpr double kLeastGain = 0.1;

enum class Stop { kRealTimeRenderToItsEnd, kRenderToNewTrackCancelled };

struct Case {
  const char* name;
  Stop stop;
};

// How the first track's arm button looks.
std::vector<uint32_t> ArmButtonLook(RunningProgram& program, const TrackViewArm& track) {
  const ArmViewPicture picture = ArmViewPictureOf(program, track.view, track.client);
  std::vector<uint32_t> look;
  if (picture.pixels.empty()) return look;
  for (int y = track.arm.y - kButtonHalfHeight; y <= track.arm.y + kButtonHalfHeight; ++y)
    for (int x = track.arm.x - kButtonHalfWidth; x <= track.arm.x + kButtonHalfWidth; ++x) {
      const int row = y - picture.top;
      if (x >= 0 && x < picture.Width() && row >= 0 && row < picture.Height()) look.push_back(picture.At(x, row));
    }
  return look;
}

// The render's samples are the tone's at one gain, from its start to its end.
void ExpectTheTone(const Sound& render, const Sound& tone) {
  ASSERT_EQ(render.channels, 2);
  ASSERT_EQ(render.rate, uint32_t(kRate));
  ASSERT_EQ(render.Frames(), tone.Frames()) << "the render holds the project to its end";
  for (int channel = 0; channel < 2; ++channel) {
    double cross = 0, power = 0;
    for (int64_t i = 0; i < render.Frames(); ++i) {
      const size_t at = size_t(i * 2 + channel);
      cross += double(render.samples[at]) * tone.samples[at];
      power += double(tone.samples[at]) * tone.samples[at];
    }
    const double gain = power > 0 ? cross / power : 0;
    EXPECT_GT(gain, kLeastGain) << "channel " << channel;
    double worst = 0;
    for (int64_t i = 0; i < render.Frames(); ++i) {
      const size_t at = size_t(i * 2 + channel);
      worst = std::max(worst, std::fabs(render.samples[at] - gain * tone.samples[at]));
    }
    EXPECT_LT(worst, kRounding + 1e-3 * gain) << "channel " << channel;
  }
}

class DisarmAllJourney : public testing::TestWithParam<Case> {};

TEST_P(DisarmAllJourney, AnArmedTrackIsDisarmedWhenEverythingStops) {
  const Case& c = GetParam();
  const std::wstring work = WorkFolder(L"disarm all journey");
  const std::wstring tone = work + L"tone.wav", heard = work + L"heard.wav";
  ASSERT_EQ(MakeSoxTone(tone, kRate, kToneSeconds, kToneHz, work), 0u);
  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);  // new projects at the tone's rate
  StoreNumber(L"10480", 1);      // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  const std::wstring made = work + L"tone.tav", project = work + L"armed.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  ASSERT_NO_FATAL_FAILURE(AddTestSignalTrack(made, project, work, 0));

  RunningProgram program;
  ASSERT_DISARM_STEP(program.StartIdle(Quoted(project)), program);
  TrackViewArm track;
  ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
  // The pointer rests away from the header, whose tips would cover it.
  POINT away{track.client.right - 20, track.client.bottom - 20};
  ClientToScreen(track.view, &away);
  SetCursorPos(away.x, away.y);
  const std::vector<uint32_t> unarmed = ArmButtonLook(program, track);
  ASSERT_FALSE(unarmed.empty()) << "no arm button on screen";
  program.Click(track.view, track.arm);
  SetCursorPos(away.x, away.y);
  ASSERT_DISARM_STEP(program.WaitUntil([&] {
    const std::vector<uint32_t> look = ArmButtonLook(program, track);
    return !look.empty() && look != unarmed;
  }), program) << "the arm button does not look pressed after its click";

  if (c.stop == Stop::kRealTimeRenderToItsEnd) {
    ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
    HWND done = WaitForRealTimeRenderDone(program);
    ASSERT_NE(done, nullptr) << "the render did not end: " << program.Failure();
    program.ClickBoxButton(done, IDCANCEL);
  } else {
    program.AllowBoxes(true);
    PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_TO_NEW, 0);
    HWND dialog = nullptr;
    ASSERT_DISARM_STEP(program.WaitUntil([&] {
      dialog = program.OpenBox();
      return dialog && WindowText(dialog) == L"Render to New Track";
    }), program) << "no Render to New Track dialog";
    program.ClickBoxButton(dialog, IDCANCEL);
  }
  ASSERT_DISARM_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  EXPECT_TRUE(program.WaitUntil([&] { return ArmButtonLook(program, track) == unarmed; }))
      << "the track is still armed once everything stopped";

  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  if (c.stop == Stop::kRealTimeRenderToItsEnd) ExpectTheTone(ReadWave(heard), ReadWave(tone));
}

INSTANTIATE_TEST_SUITE_P(Stops, DisarmAllJourney,
                         testing::Values(Case{"ARealTimeRenderToItsEnd", Stop::kRealTimeRenderToItsEnd},
                                         Case{"RenderToNewTrackCancelled", Stop::kRenderToNewTrackCancelled}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disarm_all_journey
}  // namespace journey
