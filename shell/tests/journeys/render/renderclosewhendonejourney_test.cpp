// The render progress window's "close this dialog when rendering completes"
// box, as a user meets it: a long clip opened, File > Render As with the DVD
// PAL template; while the render runs the window shows the box unticked (the
// stored choice), Open and Open Folder greyed. The box ticked there by its
// letter (Alt+C, the window's dialog keys), the
// window goes by itself when the render is done (no completed state to
// close), the file is whole, and the choice is in the program's stored
// settings once it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

constexpr const char* kCloseWhenDoneClipSeconds = "60";  // a render of some seconds: time to tick the box
constexpr DWORD kCloseWhenDoneWaitMs = 120000;
constexpr wchar_t kCloseWhenDoneSetting[] = L"10617";  // "Close Render Dialog on Complete"

TEST(RenderCloseWhenDoneJourney, TheBoxTickedWhileTheRenderRunsClosesTheWindowWithIt) {
  const StoreSnapshot store;  // the choice is stored
  StoreNumber(kCloseWhenDoneSetting, 0);
  const std::wstring work = WorkFolder(L"render close when done");
  const std::wstring clip = work + L"long.mp4";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            std::string("testsrc2=size=720x576:rate=25:duration=") + kCloseWhenDoneClipSeconds,
                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y", UnixPath(clip)},
                           work),
            0u);
  const std::wstring target = work + L"dvd.mpg";
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + clip + L"\"")) << program.Failure();
  std::wstring rendered;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"m2t", L"DVD PAL", target, &rendered, &dialog), "");
  ASSERT_EQ(rendered, target);

  // The progress window while the render runs.
  HWND progress = nullptr;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        HWND box = program.OpenBox();
        if (!box || box == dialog || WindowText(box) != L"Render As" || !GetDlgItem(box, IDCANCEL)) return false;
        progress = box;
        return true;
      },
      kCloseWhenDoneWaitMs))
      << program.Failure();
  // One look at the running window: the buttons first, then the Cancel
  // text. The end of the render renames Cancel before it lights Open and
  // Open Folder, so a Cancel still read after them proves they were read
  // while the render ran.
  HWND closeBox = GetDlgItem(progress, kRenderDialogCloseWhenDone);
  ASSERT_NE(closeBox, nullptr);
  const bool closeBoxOffered = IsWindowVisible(closeBox) && IsWindowEnabled(closeBox);
  const LRESULT closeBoxCheck = SendMessageW(closeBox, BM_GETCHECK, 0, 0);
  struct CloseWhenDoneButtonSeen {
    int id;
    bool visible;
    bool enabled;
  };
  std::vector<CloseWhenDoneButtonSeen> waiting;
  for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder}) {
    HWND button = GetDlgItem(progress, id);
    waiting.push_back({id, IsWindowVisible(button) != FALSE, IsWindowEnabled(button) != FALSE});
  }
  ASSERT_EQ(WindowText(GetDlgItem(progress, IDCANCEL)), L"Cancel") << "the render ended before the box was seen";
  EXPECT_TRUE(closeBoxOffered) << "the box is offered while the render runs";
  EXPECT_EQ(closeBoxCheck, BST_UNCHECKED) << "the stored choice: stay";
  for (const CloseWhenDoneButtonSeen& button : waiting) {
    EXPECT_TRUE(button.visible) << button.id;
    EXPECT_FALSE(button.enabled) << button.id << " waits for the end";
  }
  // Ticked by its letter: the window clicked (it opens without taking the
  // keyboard), then Alt+C, which the window's dialog keys carry to the box.
  RECT client{};
  GetClientRect(progress, &client);
  program.Click(progress, POINT{client.right - 4, 4});
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == progress; })) << program.Failure();
  TapKeys({'C'}, VK_MENU);
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(closeBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }))
      << program.Failure();
  // Cancel still there proves the tick came while the render ran; a render
  // that ends just after the tick takes the window away (the ticked box
  // read at its end) before Cancel is read, and leaves no text; a tick
  // after the end finds Close.
  const std::wstring cancelAfterTick = WindowText(GetDlgItem(progress, IDCANCEL));
  EXPECT_TRUE(cancelAfterTick == L"Cancel" || cancelAfterTick.empty())
      << "the box was ticked after the render";

  // The window goes by itself with the render; the file is whole.
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(progress); }, kCloseWhenDoneWaitMs))
      << "the window waits to be closed; " << program.Failure();
  EXPECT_TRUE(FileExists(target));
  EXPECT_FALSE(FileExists(target + L".rendering~"));
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kCloseWhenDoneSetting), 1) << "the choice is stored";
}

}  // namespace
}  // namespace journey
