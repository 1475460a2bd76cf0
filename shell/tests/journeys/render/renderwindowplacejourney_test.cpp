// Where the render's progress window opens, as a user sees it: a sound sox
// wrote, opened by tavro.exe and rendered through File > Render As to a wave
// file. The window the render shows lies inside the main window's client
// area over no floating tool window; with none floating it stands centred
// across that area, a third of the free height down (not at the area's
// top-left corner, over the menus and toolbars).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRenderPlaceTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";

// The program's visible top-level windows but the main window and `except`
// (floating tool windows), as screen rectangles.
std::vector<RECT> FloatingWindows(const RunningProgram& program, HWND except) {
  struct Look {
    DWORD process;
    HWND frame, except;
    std::vector<RECT> found;
  } look{GetProcessId(program.Process()), program.Frame(), except, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* l = reinterpret_cast<Look*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != l->process || window == l->frame || window == l->except || !IsWindowVisible(window))
          return TRUE;
        RECT r{};
        if (GetWindowRect(window, &r) && r.right > r.left && r.bottom > r.top) l->found.push_back(r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

TEST(RenderWindowPlaceJourney, TheRendersProgressWindowOpensCentredAThirdDownTheMainWindowOverNoToolWindow) {
  const StoreSnapshot store;  // the render keeps the last format chosen
  const std::wstring work = WorkFolder(L"render window place");
  const std::wstring sound = work + L"tone.wav";
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", UnixPath(sound), "synth", "2", "sine",
                                   "440"},
                           work),
            0u);
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L"\"" + sound + L"\""), program);
  std::wstring out;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"Wave", kRenderPlaceTemplate, work + L"placed.wav", &out, &dialog),
            "");
  HWND progress = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    progress = program.OpenBox();
    return progress && progress != dialog && WindowText(progress) == L"Render As" && GetDlgItem(progress, IDCANCEL) &&
           WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close";
  }), program);
  RECT window{}, client{};
  ASSERT_TRUE(GetWindowRect(progress, &window));
  ASSERT_TRUE(GetClientRect(program.Frame(), &client));
  MapWindowPoints(program.Frame(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  const std::vector<RECT> floating = FloatingWindows(program, progress);
  program.ClickBoxButton(progress, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(progress); }), program);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  std::printf("the progress window at %ld,%ld %ld,%ld in the main window's client area %ld,%ld %ld,%ld; %zu floating\n",
              window.left, window.top, window.right, window.bottom, client.left, client.top, client.right, client.bottom,
              floating.size());
  EXPECT_GE(window.left, client.left);
  EXPECT_GE(window.top, client.top);
  EXPECT_LE(window.right, client.right);
  EXPECT_LE(window.bottom, client.bottom);
  for (const RECT& other : floating) {
    RECT both{};
    EXPECT_FALSE(IntersectRect(&both, &window, &other))
        << "over a floating window at " << other.left << "," << other.top << " " << other.right << "," << other.bottom;
  }
  if (floating.empty()) {
    const int width = window.right - window.left, height = window.bottom - window.top;
    EXPECT_EQ(window.left, client.left + (client.right - client.left - width) / 2) << "centred across";
    EXPECT_EQ(window.top, client.top + (client.bottom - client.top - height) / 3) << "a third of the free height down";
  }
}

}  // namespace
}  // namespace journey
