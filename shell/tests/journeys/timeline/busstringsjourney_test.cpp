// The bus rows' own texts: with View > Audio Bus Tracks on, the pointer
// resting on the master bus row's FX placement button names where the
// master's insert chain runs ("Pre Fader Insert FX" for a new project's
// master). The track list may paint its rows only after the program says
// Idle (a new settings store lays the strip out late), so the journey waits
// until the strip shows an audio bus row before it points at it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/tooltips.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

constexpr wchar_t kBusStringsStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kBusStringsRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr LONG kBusStringsFirstMute = 1;              // the bus rows' item: the first audio bus row's mute button
constexpr int kBusStringsRestStep = 4;                // pixels between the rests along the row
constexpr int kBusStringsReach = 240;                 // pixels either side of the mute button the row's buttons take
constexpr DWORD kBusStringsRestMs = 900;
constexpr DWORD kBusStringsRowShownMs = 60000;

struct BusStringsSettings {
  BusStringsSettings() { StoreNumber(kBusStringsRowsShown, 1); }
  ~BusStringsSettings() { DeleteStored(kBusStringsRowsShown); }
};

TEST(BusStringsJourney, ThePointerOnTheMasterBusRowsFxPlacementButtonNamesIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const BusStringsSettings settings;
  const std::wstring work = WorkFolder(L"BusStrings");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(L"\"" + tone + L"\"")) << program.Failure();
  HWND strip = program.FindChild(kBusStringsStripClass);
  ASSERT_NE(strip, nullptr) << "no track list";
  SetForegroundWindow(program.Frame());

  // Until the strip lays out and shows its first audio bus row (the master
  // of a new project), there is no row to point at.
  RECT mute{};
  const bool rowShown = program.WaitUntil(
      [&] {
        mute = RECT{kBusStringsFirstMute, 0, 0, 0};
        return program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &mute) && mute.right > mute.left &&
               mute.bottom > mute.top;
      },
      kBusStringsRowShownMs);
  ASSERT_TRUE(rowShown) << "the track list showed no audio bus row within " << kBusStringsRowShownMs << " ms; "
                        << program.Failure();

  // Resting along the row from its mute button leftwards (the buttons run
  // from the right: solo, mute, automation, FX, FX placement), then
  // rightwards: the buttons' names, the FX placement button's among them.
  const int y = (mute.top + mute.bottom) / 2;
  std::wstring seen, named;
  for (int side : {-1, 1}) {
    for (int d = 0; d < kBusStringsReach && named.empty(); d += kBusStringsRestStep) {
      const int x = (mute.left + mute.right) / 2 + side * d;
      if (x < 0) break;
      const std::wstring text = RestAndReadToolTip(program, strip, POINT{x, y}, kBusStringsRestMs);
      if (text == L"Pre Fader Insert FX" || text == L"Post Fader Insert FX") named = text;
      else if (!text.empty() && seen.find(L"[" + text + L"]") == std::wstring::npos) seen += L"[" + text + L"]";
    }
  }
  EXPECT_EQ(named, L"Pre Fader Insert FX") << "the master's new chain runs before its fader; shown: " << Narrow(seen);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
