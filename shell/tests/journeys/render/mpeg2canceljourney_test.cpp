// An MPEG-2 render cancelled half way, as a user cancels it: a long clip
// opened, File > Render As with the DVD PAL template, and Cancel pressed in
// the progress window once its bar has passed a tenth. Before the cancel, the
// window shows the time elapsed and the time left at the rate the bar moves.
// The window says the render was cancelled. A render to a new name leaves no
// file under that name; one over a file an earlier render left keeps that
// file byte for byte, and no part of the new one is left beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/files/render/renderprogressdialog.h"
#include "shell/jobs/donebar.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/render/estimatereadings.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

// Long enough that the render is still running when the bar first moves
// (the render takes about a tenth of the clip's length here).
constexpr const char* kMpeg2CancelClipSeconds = "100";
constexpr DWORD kMpeg2CancelWaitMs = 60000;
// The bar's position at which the window's times are read and the render cancelled.
constexpr LRESULT kMpeg2CancelAtPercent = 10;

std::vector<char> Mpeg2CancelBytes(const std::wstring& path) {
  std::ifstream in(UnixPath(path), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Render As with the DVD PAL template to `target`, cancelled once the bar
// has passed a tenth, and the progress window closed.
void Mpeg2CancelHalfWay(RunningProgram& program, const std::wstring& target) {
  std::wstring rendered;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"m2t", L"DVD PAL", target, &rendered, &dialog), "");
  ASSERT_EQ(rendered, target);

  // The progress window, once its bar has passed a tenth and while the render runs.
  HWND progress = nullptr;
  LRESULT position = 0;
  std::wstring elapsedText, leftText;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        HWND box = program.OpenBox();
        if (!box || box == dialog || WindowText(box) != L"Render As" || !GetDlgItem(box, IDCANCEL)) return false;
        progress = box;
        position = SendMessageW(GetDlgItem(box, kRenderDialogDoneBar), DONEBAR_GETPOS, 0, 0);
        elapsedText = WindowText(GetDlgItem(box, kRenderDialogElapsed));
        leftText = WindowText(GetDlgItem(box, kRenderDialogRemaining));
        return position >= kMpeg2CancelAtPercent;
      },
      kMpeg2CancelWaitMs))
      << program.Failure();
  ASSERT_EQ(WindowText(GetDlgItem(progress, IDCANCEL)), L"Cancel") << "the render ended before it was cancelled";
  // The time left follows the rate so far: what is left of the bar at the
  // pace of the part done, within a factor of three either way (the window
  // weighs the recent pace in, and shows whole seconds).
  const int elapsed = EstimateSeconds(elapsedText), left = EstimateSeconds(leftText);
  ASSERT_GE(elapsed, 0) << Narrow(elapsedText);
  ASSERT_GE(left, 0) << Narrow(leftText);
  const double done = double(position) / 100.0;
  const double atThatPace = double(elapsed) * (1.0 - done) / done;
  const double atThatPaceLonger = double(elapsed + 1) * (1.0 - done) / done;
  EXPECT_GE(double(left), atThatPace / 3.0 - 1.0) << Narrow(elapsedText) << " elapsed, " << Narrow(leftText) << " left";
  EXPECT_LE(double(left), atThatPaceLonger * 3.0 + 1.0) << Narrow(elapsedText) << " elapsed, " << Narrow(leftText) << " left";
  program.ClickBoxButton(progress, IDCANCEL);
  std::wstring said;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        said = WindowText(GetDlgItem(progress, kRenderDialogTitle));
        return !IsWindow(progress) || said.find(L"ancel") != std::wstring::npos;
      },
      kMpeg2CancelWaitMs))
      << program.Failure() << " the window says " << Narrow(said);
  std::printf("%s: cancelled at %d%% of the bar (%s elapsed, %s left); the window says \"%s\"\n",
              Narrow(target).c_str(), int(position), Narrow(elapsedText).c_str(), Narrow(leftText).c_str(),
              Narrow(said).c_str());
  // A window that stays to say so is closed, and gone before the program is.
  if (IsWindow(progress) && GetDlgItem(progress, IDCANCEL)) program.ClickBoxButton(progress, IDCANCEL);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(progress); })) << program.Failure();
}

TEST(Mpeg2CancelJourney, ARenderCancelledHalfWayLeavesTheEarlierFileAsItWas) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  const std::wstring work = WorkFolder(L"mpeg2 cancel");
  const std::wstring clip = work + L"long.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            std::string("testsrc2=size=720x576:rate=25:duration=") + kMpeg2CancelClipSeconds, "-c:v",
                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y", UnixPath(clip)},
                           work),
            0u);
  const std::wstring target = work + L"dvd.mpg";
  {
    std::ofstream earlier(UnixPath(target), std::ios::binary);
    for (int i = 0; i < 4096; ++i) earlier.put(char(i * 7 + 3));
  }
  const std::vector<char> before = Mpeg2CancelBytes(target);
  ASSERT_EQ(before.size(), 4096u);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + clip + L"\"")) << program.Failure();
  // Replacing the earlier file is confirmed as the user confirms it.
  program.AnswerBoxes([](const std::wstring& text) {
    return text.find(L"exists") != std::wstring::npos || text.find(L"eplace") != std::wstring::npos ? IDYES : 0;
  });
  // First to a name no file has: nothing is left under it.
  const std::wstring fresh = work + L"fresh.mpg";
  Mpeg2CancelHalfWay(program, fresh);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(FileExists(fresh)) << "a cancelled render leaves no file under its name";
  {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((work + L"fresh*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE)
        << "left: " << (search != INVALID_HANDLE_VALUE ? Narrow(found.cFileName) : "");
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
  // Then over the earlier render's file.
  Mpeg2CancelHalfWay(program, target);
  if (HasFatalFailure()) return;
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  EXPECT_EQ(Mpeg2CancelBytes(target), before) << "the earlier render is kept whole";
  EXPECT_FALSE(FileExists(target + L".rendering~"));
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((work + L"dvd*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  int files = 0;
  do {
    ++files;
    EXPECT_EQ(std::wstring(found.cFileName), L"dvd.mpg") << "left beside the target";
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace journey
