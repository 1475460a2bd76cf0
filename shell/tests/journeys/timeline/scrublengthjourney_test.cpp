// How long the scrub preview of a paused timeline plays is the stored "Pause
// scrub max play (mS)": a Ctrl+click on the time ruler (move the cursor with
// a scrub preview) well into the project plays the tone that ends at the new
// cursor, on the journey's own PulseAudio sink, for that many milliseconds
// and no more.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prefs/table/prefstable.h"
#include "shell/tests/journeys/harness/cursorbox.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/sinktoneproject.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace scrub_length_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kToneHz = 1000;
constexpr int kToneSeconds = 20;
constexpr double kFrameRate = 30.0;  // the cursor box's frames
constexpr int64_t kFramesPerMs = kPulseSinkRate / 1000;
constexpr int64_t kSilenceAfterMs = 1000;  // heard after the preview's end before the capture stops
// What the device adds at a play's end (its buffers), in milliseconds. The
// preview's timer runs from the play's request, so the device's start (its
// opening, which a loaded machine makes slower) comes out of what is heard:
// the longer preview is heard longer by most of the difference, not all.
constexpr double kDeviceSlackMs = 300;
constexpr double kLeastShareOfTheDifference = 0.4;

struct Case {
  const char* name;
  DWORD storedMs;
};

// Milliseconds of tone the sink hears from a press on the cursor's handle
// with `lengthMs` stored.
void HeardScrub(const SinkToneProject& made, const std::wstring& work, DWORD lengthMs, double* heardMs) {
  StoreNumber(std::to_wstring(kPrefMetricPauseScrubMaxPlay).c_str(), lengthMs);
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_STEP(program.StartIdle(Quoted(made.project)), program);
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  RECT ruler{};
  ASSERT_STEP(program.WaitUntil([&] { return program.AskRect(strip, kMsgPaneItemRect, kPaneRuler, &ruler); }), program)
      << "the ruler gives no place to press";
  RECT client{};
  GetClientRect(strip, &client);
  const std::wstring capture = work + L"scrub.f32";
  DeleteFileW(capture.c_str());
  ASSERT_TRUE(made.sink->Record(capture));
  const POINT at{client.right * 3 / 4, (ruler.top + ruler.bottom) / 2};
  std::vector<INPUT> input = {MouseInputAt(strip, at, 0), KeyInput(VK_CONTROL, false),
                              MouseInputAt(strip, at, MOUSEEVENTF_LEFTDOWN), MouseInputAt(strip, at, MOUSEEVENTF_LEFTUP),
                              KeyInput(VK_CONTROL, true)};
  SetForegroundWindow(program.Frame());
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
  Sound heard;
  int64_t first = -1;
  const bool long_enough = program.WaitUntil([&] {
    heard = ReadRawFloats(capture, kPulseSinkRate, kPulseSinkChannels);
    first = FirstSoundFrame(heard);
    return first >= 0 && heard.Frames() >= first + (int64_t(lengthMs) + kSilenceAfterMs) * kFramesPerMs;
  });
  made.sink->StopRecording();
  const double cursor = CursorBoxSeconds(program, strip, kFrameRate);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(capture.c_str());
  std::printf("the cursor at %.2f s\n", cursor);
  ASSERT_GT(cursor * 1000, lengthMs) << "the Ctrl+click left the cursor at " << cursor << " s";
  ASSERT_TRUE(long_enough) << "the sink heard " << heard.Frames() << " frames, the tone from " << first;
  *heardMs = double(LastSoundFrame(heard) - first + 1) / kFramesPerMs;
}

TEST(ScrubLengthJourney, APausedScrubPlaysForTheStoredLength) {
  const std::string whyNot = SinkTone_WhyNotHere();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const std::wstring work = WorkFolder(L"scrub length journey");
  const StoreSnapshot snapshot;
  SinkToneProject made;
  ASSERT_NO_FATAL_FAILURE(
      MakeSinkToneProject(work, {kToneHz, kToneSeconds, long(kPulseSinkRate), L"scrub.tav"}, &made));
  StoreNumber(kOpenLastProject, 0);
  const Case cases[] = {{"a short preview", 250}, {"a long preview", 4000}};
  double heard[2] = {};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_NO_FATAL_FAILURE(HeardScrub(made, work, cases[i].storedMs, &heard[i]));
    std::printf("%s: %lu ms stored, %.0f ms heard\n", cases[i].name, cases[i].storedMs, heard[i]);
    EXPECT_LE(heard[i], cases[i].storedMs + kDeviceSlackMs) << "the preview plays past the stored length";
  }
  EXPECT_GE(heard[1] - heard[0], kLeastShareOfTheDifference * (cases[1].storedMs - cases[0].storedMs))
      << "the longer stored length is not heard longer";
}

}  // namespace
}  // namespace scrub_length_journey
}  // namespace journey
