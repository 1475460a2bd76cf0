// A track header's output button held down while its menu is open, as a user
// sees it in tavro.exe: a click on a tone's track's output button (found where
// its tip names the master bus) opens the output menu, and while the menu is
// up the header's row shows the button pressed, not as it was before the
// click; Escape closes the menu and the row is drawn as before, the button
// released.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/tooltips.h"

namespace journey {
namespace header_button_held {

constexpr wchar_t kHeldTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kHeldOutputTip[] = L"Master";  // the output button of a track playing into the master
constexpr long kHeldRate = 44100;
constexpr int kHeldSeconds = 1;
constexpr int kHeldHertz = 440;
constexpr POINT kHeldFirstHeader{8, 90};  // left of the first track's name
constexpr int kHeldHeightSteps = 3;       // Ctrl+Shift+Up: rows enough for the output button's own
constexpr LONG kHeldListWidth = 250;  // the default track list
constexpr LONG kHeldRowReach = 14;    // pixels above and below the point the tip was read at
// Where only the output button stands in a tall header: its second row
// holds the record input's button at the left, the output's at the right.
const std::vector<int> kHeldButtonColumns = {180};
constexpr DWORD kHeldTipRestMs = 250;

// The track list's pixels in the band of rows around `at` (client
// coordinates of the strip), as the program draws its frame.
std::vector<uint32_t> HeaderBand(RunningProgram& program, HWND strip, POINT at) {
  POINT corner{0, at.y - kHeldRowReach};
  MapWindowPoints(strip, program.Frame(), &corner, 1);
  const RECT band{corner.x, corner.y, corner.x + kHeldListWidth, corner.y + 2 * kHeldRowReach};
  return program.AskFramePart(band);
}

// The band once two reads in a row agree.
std::vector<uint32_t> SettledBand(RunningProgram& program, HWND strip, POINT at) {
  std::vector<uint32_t> last, now;
  program.WaitUntil([&] {
    now = HeaderBand(program, strip, at);
    const bool settled = !now.empty() && now == last;
    last = now;
    return settled;
  });
  return now;
}

TEST(HeaderButtonHeldJourney, TheOutputButtonShowsPressedWhileItsMenuIsOpen) {
  const std::wstring work = WorkFolder(L"header button held");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  DeleteFileW(made.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kHeldRate, kHeldSeconds, kHeldHertz, work), 0u);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND strip = program.FindChild(kHeldTrackView);
  ASSERT_NE(strip, nullptr);
  program.Click(strip, kHeldFirstHeader);
  for (int i = 0; i < kHeldHeightSteps; ++i) program.PressKeys({VK_CONTROL, VK_SHIFT, VK_UP});
  POINT output{};
  ASSERT_TRUE(FindFirstHeaderTipIn(program, strip, kHeldOutputTip, kHeldButtonColumns, kHeldTipRestMs, &output)) << "no point shows the output button's tip";

  const std::vector<uint32_t> released = SettledBand(program, strip, output);
  ASSERT_FALSE(released.empty()) << program.Failure();

  ASSERT_TRUE(ClickUntilMenuUp(program, [&] { program.Click(strip, output); })) << "the click opened no menu";
  EXPECT_TRUE(program.WaitUntil([&] {
    const std::vector<uint32_t> now = HeaderBand(program, strip, output);
    return !now.empty() && now != released;
  })) << "the output button is drawn as it was while its menu is open";
  EXPECT_TRUE(PopupMenuUp()) << "the menu closed by itself";

  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([] { return !PopupMenuUp(); })) << "Escape left the menu open";
  EXPECT_TRUE(program.WaitUntil([&] { return HeaderBand(program, strip, output) == released; }))
      << "the output button stays pressed once its menu has closed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace header_button_held
}  // namespace journey
