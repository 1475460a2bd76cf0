// File > Render As onto the file the Trimmer shows, as a user meets it: the
// user types that file's path into the dialog and clicks OK. The Trimmer
// lets go of the file while the render writes it (the render used to fail
// with the rendering box, the Trimmer's reader holding the file) and shows
// it again afterwards: ffmpeg decodes the file as the project's two-second
// tone, sample for sample, and A in the Trimmer's strip adds the file as it
// is now (longer than the one second it was before the render).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kAsOverTrimmerTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";
constexpr int kAsOverTrimmerRate = 44100, kAsOverTrimmerChannels = 2;
constexpr int kAsOverTrimmerToneSeconds = 2, kAsOverTrimmerOldSeconds = 1;
constexpr DWORD kRenderTimeoutMs = 180000;
constexpr double kAsOverTrimmerStep = 1.5 / 32768.0;  // one 16-bit step, and rounding

TEST(RenderAsOverTrimmerJourney, TheTrimmersFileIsRenderedOverAndShownAgain) {
  const KeyTreeSnapshot settings(L"");  // the render formats, Trimmer history and window places put back as they came
  const std::wstring work = WorkFolder(L"render as over trimmer");
  const std::wstring tone = work + L"tone.wav", shown = work + L"shown.wav", saved = work + L"saved.tav";
  const std::wstring decoded = work + L"decoded.f32";
  const std::vector<int16_t> wanted = WriteToneWav(tone, kAsOverTrimmerRate, kAsOverTrimmerToneSeconds, 440.0);
  WriteToneWav(shown, kAsOverTrimmerRate, kAsOverTrimmerOldSeconds, 880.0);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(tone))) << program.Failure();
  HWND strip = ShowTrimmerWithFile(program, shown);
  ASSERT_NE(strip, nullptr) << "the file is not in the Trimmer: " << program.Failure();

  std::wstring out;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"Wave", kAsOverTrimmerTemplate, shown, &out), "");
  ASSERT_EQ(lstrcmpiW(out.c_str(), shown.c_str()), 0) << Narrow(out);
  // Rendered once the finished render's window offers Close and is closed;
  // any other box (the rendering box naming the file) ends the wait.
  std::wstring error;
  bool closed = false;
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND box = program.OpenBox();
    if (box && WindowText(box) != L"Render As") error = program.BoxText(box);
    if (box && GetDlgItem(box, IDCANCEL) && WindowText(GetDlgItem(box, IDCANCEL)) == L"Close") {
      program.ClickBoxButton(box, IDCANCEL);
      closed = true;
    }
    return !error.empty() || (closed && !box);
  }, kRenderTimeoutMs)) << "the render did not end: " << program.Failure();
  ASSERT_EQ(Narrow(error), "");
  ASSERT_TRUE(AddTheRenderedTrimmerFileAndSave(program, shown, saved));

  // The file as ffmpeg decodes it is the project's tone.
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(shown), "-f",
                                      "f32le", "-acodec", "pcm_f32le", UnixPath(decoded)},
                           work),
            0u);
  const Sound sound = ReadRawFloats(decoded, kAsOverTrimmerRate, kAsOverTrimmerChannels);
  const int64_t frames = int64_t(kAsOverTrimmerRate) * kAsOverTrimmerToneSeconds;
  ASSERT_EQ(sound.Frames(), frames);
  const SampleDeviation off = WorstSampleDeviation(sound, 0, frames, [&](int64_t frame, int channel) {
    return wanted[size_t(frame) * kAsOverTrimmerChannels + channel] / 32768.0;
  });
  EXPECT_LE(off.worst, kAsOverTrimmerStep) << "at frame " << off.frame;
  // The Trimmer's add is the file as rendered: longer than the second it was.
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << std::hex << project.opened;
  ASSERT_EQ(project.CountEvents(QZTRACK_AUDIO, shown), 1) << "the Trimmer's add";
  for (const EventSeen& e : project.events)
    if (lstrcmpiW(e.mediaPath.c_str(), shown.c_str()) == 0) EXPECT_GT(e.length, kSecond * kAsOverTrimmerOldSeconds);
}

}  // namespace
}  // namespace journey
