// A skin's dialog background through tavro.exe: the skin turns on skinned
// dialog backgrounds and gives the child dialogs (the pages of a sheet) a
// gradient from navy at the left to green at the right. Options >
// Preferences, opened with the keys, then shows its page on that gradient
// (checked against the straight line between the two colours across the
// page's rows free of controls), where a run without the skin shows the
// page's plain background; a skin with a one-colour background shows that
// colour over the page (a themed page, whose own erasing draws the theme's
// texture).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kSheetTitle[] = L"Preferences";
constexpr int kRecentEdit = 1450;  // a control of the first page: the page is ready
constexpr uint32_t kLeft = 0x000080, kRight = 0x00C000;
// The system's gradient and the straight line may round a level or two apart.
constexpr int kSkinDialogJourneyLevelTolerance = 3;

const char kSkinDialogJourneyDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Metric\" name=\"System.Dialog.Background.Skynned.Metric\" value=\"1\"/>\n"
    "    <SKYN type=\"Fill\" mode=\"Gradient\" name=\"System.Dialog.Child.Background.Fill\">\n"
    "      <COLOR1>#000080</COLOR1><COLOR2>#00C000</COLOR2><GRADIENT-MODE>HORIZONTAL</GRADIENT-MODE>\n"
    "    </SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

constexpr uint32_t kSkinDialogJourneySolid = 0x336699;
const char kSkinDialogJourneySolidDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\"><SKYN-LIST>\n"
    "<SKYN type=\"Metric\" name=\"System.Dialog.Background.Skynned.Metric\" value=\"1\"/>\n"
    "<SKYN type=\"Fill\" mode=\"Color\" name=\"System.Dialog.Child.Background.Fill\"><COLOR>#336699</COLOR></SKYN>\n"
    "</SKYN-LIST></Skyns>\n";

HWND PageOf(HWND sheet) { return FindWindowExW(sheet, nullptr, L"#32770", nullptr); }

// The straight line from the left colour to the right one at x of a width.
uint32_t Expected(int x, int width) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const int a = (kLeft >> shift) & 0xFF, b = (kRight >> shift) & 0xFF;
    const int v = a + ((b - a) * x + (width - 1) / 2) / (width - 1);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kSkinDialogJourneyLevelTolerance)
      return false;
  return true;
}

// The places of the page's controls, in the page's client coordinates.
std::vector<RECT> ControlPlaces(HWND page) {
  std::vector<RECT> places;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    places.push_back(r);
  }
  return places;
}

// Starts the program, opens Options > Preferences and reads its first page
// once two reads agree; closes the sheet and the program.
void ReadPreferencesPage(Picture* page, std::vector<RECT>* controls) {
  RunningProgram program;
  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  ASSERT_STEP(program.Start(L""), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({VK_UP, VK_RETURN});
  HWND sheet = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    sheet = program.FindOwnWindow(kSheetTitle);
    return sheet && IsWindowVisible(sheet) && PageOf(sheet) && GetDlgItem(PageOf(sheet), kRecentEdit);
  }), program);
  HWND window = PageOf(sheet);
  *controls = ControlPlaces(window);
  Picture last;
  for (int i = 0; i < 20; ++i) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    program.WaitUntil([] { return false; }, 300);
    ASSERT_STEP(AskWindowPicture(program, window, page), program);
    if (*page == last) break;
    last = *page;
  }
  SendMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// Reads the page without a skin and with the skin of the description, and
// compares the skinned page outside its controls with the colour `wanted`
// gives at x of the page's width.
void ComparePages(const wchar_t* skin, const char* description, const std::function<uint32_t(int, int)>& wanted,
                  const char* what) {
  ASSERT_TRUE(WriteSkinFolder(skin, description));
  SkinPreference preference;
  Picture plain, skinned;
  std::vector<RECT> controls;
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(ReadPreferencesPage(&plain, &controls));
  std::string name;
  for (const wchar_t* c = skin; *c; ++c) name.push_back(static_cast<char>(*c));
  ASSERT_TRUE(preference.Name(name));
  ASSERT_NO_FATAL_FAILURE(ReadPreferencesPage(&skinned, &controls));
  RemoveSkinFolder(skin);

  ASSERT_EQ(plain.width, skinned.width);
  ASSERT_EQ(plain.height, skinned.height);
  ASSERT_GE(plain.width, 2);
  // Outside the controls the built-in page shows its background (the
  // theme's page colour, as the last row shows it) and the skinned one the skin's.
  const uint32_t background = plain.pixels.back();
  size_t matching = 0, checked = 0, plainBackground = 0;
  for (int y = 0; y < skinned.height; ++y) {
    for (int x = 0; x < skinned.width; ++x) {
      const POINT at{x, y};
      bool onControl = false;
      for (const RECT& r : controls) onControl = onControl || PtInRect(&r, at);
      if (onControl) continue;
      const size_t i = static_cast<size_t>(y) * skinned.width + x;
      ++checked;
      plainBackground += plain.pixels[i] == background;
      matching += Near(skinned.pixels[i], wanted(x, skinned.width));
    }
  }
  const size_t lastRow = static_cast<size_t>(skinned.height - 1) * skinned.width;
  std::printf("[ NOTE     ] %zu controls; %zu pixels outside them, %zu on the built-in background, %zu on the "
              "%s; the last row runs from %06X to %06X\n",
              controls.size(), checked, plainBackground, matching, what, skinned.pixels[lastRow],
              skinned.pixels.back());
  ASSERT_GT(checked, skinned.pixels.size() / 10) << "too little of the page is free of controls";
  EXPECT_EQ(plainBackground, checked) << "the built-in page shows its background outside the controls";
  EXPECT_EQ(matching, checked) << "the skinned page shows the " << what << " outside the controls";
}

TEST(SkinDialogJourney, APreferencesPageShowsTheSkinsGradientBackground) {
  ComparePages(L"Journey Dialogs", kSkinDialogJourneyDescription, Expected, "gradient");
}

// The sheet's pages are themed: a one-colour background is the page's too,
// not only its controls' brushes.
TEST(SkinDialogJourney, APreferencesPageShowsTheSkinsOneColourBackground) {
  ComparePages(L"Journey Dialogs Solid", kSkinDialogJourneySolidDescription,
               [](int, int) { return kSkinDialogJourneySolid; }, "one colour");
}

}  // namespace
}  // namespace journey
