// The Trimmer's history list under a skin, through tavro.exe: a WAV file in
// the Trimmer, its name in the history list above the strip. With a skin that
// gives the window colours its own, the list shows the skin's window colour
// behind the name and the skin's window text in it; a run without the skin
// shows neither.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr uint32_t kTrimmerSkinWindow = 0x30A050, kTrimmerSkinWindowText = 0xF0E020;

const char kTrimmerSkinDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.Window\"><COLOR>#30A050</COLOR></SKYN>\n"
    "    <SKYN type=\"Color\" name=\"System.Color.WindowText\"><COLOR>#F0E020</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

struct TrimmerListSeen {
  Picture list;
  size_t area = 0;
};

// The history list's picture once the file shows in it.
void SeeTheTrimmersList(TrimmerListSeen* seen, bool skinned) {
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, WorkFolder(skinned ? L"SkinTrimmerOn" : L"SkinTrimmerOff"),
                                          L"tone.wav", &strip));
  HWND combo = GetDlgItem(program.FindChild(kTrimmerPaneClass), kTrimmerHistoryCombo);
  ASSERT_NE(combo, nullptr) << "the Trimmer's history list";
  RECT client{};
  GetClientRect(combo, &client);
  seen->area = static_cast<size_t>(Area(client));
  // Read until the name shows (its text, in whichever colour, differs from the list's paper).
  ASSERT_TRUE(SettledWindowPicture(program, combo, skinned,
                                   [](const Picture& p) {
                                     return p.Count(kTrimmerSkinWindow) > 0 && p.Count(kTrimmerSkinWindowText) > 0;
                                   },
                                   &seen->list))
      << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(SkinTrimmerJourney, TheHistoryListShowsTheSkinsWindowColours) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  TrimmerListSeen plain, skinned;
  ASSERT_NO_FATAL_FAILURE(DriveWithoutAndWithSkin(L"Journey Trimmer", kTrimmerSkinDescription, [&](bool skin) {
    SeeTheTrimmersList(skin ? &skinned : &plain, skin);
  }));
  EXPECT_EQ(plain.list.Count(kTrimmerSkinWindow) + plain.list.Count(kTrimmerSkinWindowText), 0u)
      << "the skin's colours without the skin";
  EXPECT_GT(skinned.list.Count(kTrimmerSkinWindow), skinned.area / 4) << "the list's paper in the skin's window colour";
  EXPECT_GT(skinned.list.Count(kTrimmerSkinWindowText), 0u) << "the file's name in the skin's window text";
}

}  // namespace
}  // namespace journey
