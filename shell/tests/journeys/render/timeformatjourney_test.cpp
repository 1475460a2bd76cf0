// A command-line render of a time selection given in another time format:
// -TIMEFORMAT names the format the -TIMESELECT after it is read in, so the
// tone rendered from 44100 samples on for 22050 samples (Samples), or from
// 250000 microseconds for 500000 (Microsec), holds sox's same span of the
// tone at the project's rate, each sample within one 16-bit step. A format
// the program does not know ends the line with the failure code and writes
// nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

constexpr uint32_t kTimeFormatProjectRate = 44100;  // the rate of a project made from a sound file
constexpr DWORD kTimeFormatFailedLineExitCode = 2;
constexpr DWORD kTimeFormatRenderTimeoutMs = 120000;


// The program run with the line to its end (the render's progress window
// comes and goes by itself); its exit code, 0xDEAD when it did not end.
DWORD TimeFormatRunToTheEnd(const std::wstring& line, std::string* failure) {
  RunningProgram program;
  program.AllowBoxes(true);
  if (!program.Start(line)) {
    *failure = program.Failure();
    return 0xDEAD;
  }
  if (!program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                         kTimeFormatRenderTimeoutMs)) {
    *failure = program.Failure();
    if (HWND box = program.OpenBox()) *failure += "; box: " + Narrow(program.BoxText(box));
    return 0xDEAD;
  }
  return program.WaitForExit();
}

TEST(CommandLineTimeFormatJourney, TheSelectionIsReadInTheFormatNamedBeforeIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"time format");
  const std::wstring tone = MediaFolder() + L"tone.wav";
  struct Case {
    const char* name;
    const wchar_t* options;
    const char* firstFrame;  // sox's trim, in frames at the project's rate
    const char* frames;
  };
  const Case cases[] = {
      {"samples", L"-TIMEFORMAT:Samples -TIMESELECT:44100;22050", "44100s", "22050s"},
      {"microseconds", L"-TIMEFORMAT:Microsec -TIMESELECT:250000;500000", "11025s", "22050s"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring rendered = work + L"span" + std::to_wstring(index) + L".wav";
    const std::wstring peer = work + L"peer" + std::to_wstring(index++) + L".f32";
    std::string failure;
    ASSERT_EQ(TimeFormatRunToTheEnd(Quoted(tone) + L" " + c.options + L" -RENDERAS " +
                                        Quoted(rendered) + L" -EXIT",
                                    &failure),
              0u)
        << failure;
    ASSERT_EQ(RunHostProgram("sox",
                             {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(peer), "rate",
                              "-v", std::to_string(kTimeFormatProjectRate), "trim", c.firstFrame, c.frames},
                             work),
              0u);
    const Sound ours = ReadWave(rendered);
    const Sound theirs = ReadRawFloats(peer, kTimeFormatProjectRate, 2);
    ASSERT_EQ(ours.rate, kTimeFormatProjectRate);
    EXPECT_EQ(ours.Frames(), theirs.Frames()) << "the render holds the selection, no more";
    ExpectWithinAStepOfSox(ours, theirs);
  }
  // A format the program does not know: nothing is rendered.
  const std::wstring never = work + L"never.wav";
  std::string failure;
  EXPECT_EQ(TimeFormatRunToTheEnd(Quoted(tone) + L" -TIMEFORMAT:Fortnights -TIMESELECT:1;1 -RENDERAS " +
                                      Quoted(never) + L" -EXIT",
                                  &failure),
            kTimeFormatFailedLineExitCode)
      << failure;
  EXPECT_FALSE(FileExists(never));
}

}  // namespace
}  // namespace journey
