// The Video Preview's overlays as a user picks them from the drop-down menu
// of the toolbar's Overlays button, over the colour bars' still opened on
// the command line, the cursor at its start. Red as Grayscale shows every
// pixel as the grey of the engine's red; Blue keeps the engine's blue with
// red and green cleared; each choice takes the place of the one before (the
// grid chosen after Blue lies over the engine's own colours), and the
// Overlays button clicked takes the overlay off and on again. Safe Areas
// outline the two margins of the Preferences' Video page (10 % and 20 % of
// the half width and height as the program starts): a margin typed on the
// page moves its outline when OK is clicked, and the restarted program draws
// the safe areas again at the margin kept. With the split view showing the
// clipboard, a rectangle dragged with the mouse over the picture shows the
// clipboard's picture there and the engine's frame around it; a drag of a
// few pixels keeps the rectangle before it, a double click takes the whole
// picture, and the rectangle is stored for the next start. The picture's
// menu sets the background around the picture black and white, and Scale
// Video to Fit Preview Window, switched off, shows the frame at a whole
// fraction of its size; both are kept for the next start. On a DV clip
// whose fields differ, the picture's menu opened with Ctrl held has the
// Debug submenu, whose Isolate Field 0 shows the upper field alone and
// Isolate Field 1 the lower one; the choice is kept for the next start.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/clipboardpicture.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"

namespace journey {
namespace {

#define OVERLAYS_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kOverlaysJourneyStill[] = L"bars75.png";
constexpr uint32_t kOverlaysJourneyGuideColour = 0xC0C0C0u;  // the interface pen the guides are drawn with
constexpr int kOverlaysJourneyGridLines = 10;                // the grid's divisions as the program starts
// A channel shown alone is cut out of the frame before the frame is sized
// to the picture, the engine's frame after: their codes may part by this
// much where the bars meet.
constexpr int kOverlaysJourneyChannelSlack = 2;
constexpr int kOverlaysJourneyPrefsTitleSafeEdit = 1285;  // the Preferences' Video page: the outer safe area (%)
constexpr double kOverlaysJourneyInnerMargin = 0.1;       // the inner safe area as the program starts
constexpr double kOverlaysJourneyOuterMargin = 0.2;       // the outer one
constexpr int kOverlaysJourneyTypedOuterPercent = 30;     // the outer margin the journey types
// The up key presses from the menu's top (nothing chosen) to Red as
// Grayscale, which has no mnemonic: Alpha, Blue and Green as Grayscale lie below it.
constexpr int kOverlaysJourneyUpsToRedAsGray = 4;

// The view options the preview stores when the program ends (overlays on,
// grid, safe areas, channel, grayscale, histogram, caption channel) and the
// two safe-area margins: taken away so that the program starts as a new
// user's does; the whole store is put back when the journey ends.
constexpr const wchar_t* kOverlaysJourneyStored[] = {L"3918", L"3919", L"3920", L"3921", L"3922",
                                                      L"3923", L"3924", L"10308", L"10309"};
constexpr wchar_t kOverlaysOnValue[] = L"3918";
constexpr wchar_t kSafeAreasValue[] = L"3920";
constexpr wchar_t kChannelValue[] = L"3921";
constexpr wchar_t kOuterMarginValue[] = L"10309";

struct OverlaysJourneyStore {
  OverlaysJourneyStore() {
    for (const wchar_t* name : kOverlaysJourneyStored) DeleteStored(name);
  }
  const StoreSnapshot kept;  // made before the constructor clears
};

// A stored double of the settings key (8 bytes), NaN when there is none.
double OverlaysJourneyStoredDouble(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tavro Raz\\10.0\\Application", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nan("");
  double value = 0;
  DWORD size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && size == sizeof(value) ? value : std::nan("");
}

using OverlaysJourneyPicture = CursorFramePicture;

// The preview's record once it shows the engine's frame at the cursor.
bool OverlaysJourneyRead(const std::vector<uint8_t>& record, OverlaysJourneyPicture* out) {
  return ReadCursorFramePicture(record, out);
}

int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFFu); }
constexpr int kRedShift = 16, kGreenShift = 8, kBlueShift = 0;

// Pixels shown other than `expected` makes of the engine's pixel (each code
// within the slack); the first one's place and codes in `first`.
using OverlaysJourneyExpect = std::function<uint32_t(uint32_t engine)>;
size_t OverlaysJourneyOff(const OverlaysJourneyPicture& p, const OverlaysJourneyExpect& expected, std::string* first) {
  size_t off = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t want = expected(p.Engine(x, y)), got = p.Shown(x, y);
      bool wrong = false;
      for (int shift : {kRedShift, kGreenShift, kBlueShift})
        wrong = wrong || std::abs(Channel(want, shift) - Channel(got, shift)) > kOverlaysJourneyChannelSlack;
      if (wrong && first->empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) shows %06X for %06X", x, y, unsigned(got), unsigned(want));
        *first = text;
      }
      off += wrong;
    }
  return off;
}

uint32_t Grey(int code) { return uint32_t(code) << kRedShift | uint32_t(code) << kGreenShift | uint32_t(code); }
uint32_t RedAsGrey(uint32_t engine) { return Grey(Channel(engine, kRedShift)); }
uint32_t BlueAlone(uint32_t engine) { return engine & 0xFFu; }
uint32_t AsTheEngine(uint32_t engine) { return engine; }

// The pixels of the safe areas' outlines for the two margins: each margin's
// two rectangles' edges (one a pixel wider, one a pixel taller).
std::vector<bool> SafeAreaOutline(int width, int height, double inner, double outer) {
  std::vector<bool> on(size_t(width) * height, false);
  auto mark = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height) on[size_t(y) * width + x] = true;
  };
  auto frame = [&](int left, int top, int right, int bottom) {  // a rectangle's outline, right and bottom outside
    for (int x = left; x < right; ++x) mark(x, top), mark(x, bottom - 1);
    for (int y = top; y < bottom; ++y) mark(left, y), mark(right - 1, y);
  };
  for (double m : {inner, outer}) {
    const int dx = int(std::lround(m * width / 2.0)), dy = int(std::lround(m * height / 2.0));
    frame(dx - 1, dy, width - dx + 1, height - dy);
    frame(dx, dy - 1, width - dx, height - dy + 1);
  }
  return on;
}

// Outline pixels not in the guides' colour, and other pixels not the engine's.
struct OutlineCount {
  size_t outline = 0, wrongOnOutline = 0, wrongElsewhere = 0;
};
OutlineCount CountOutline(const OverlaysJourneyPicture& p, double inner, double outer) {
  const std::vector<bool> on = SafeAreaOutline(p.width, p.height, inner, outer);
  OutlineCount c;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const size_t i = size_t(y) * p.width + x;
      if (on[i]) {
        ++c.outline;
        c.wrongOnOutline += p.shown[i] != kOverlaysJourneyGuideColour;
      } else {
        c.wrongElsewhere += p.shown[i] != p.engine[i];
      }
    }
  return c;
}
bool ShowsSafeAreas(const OverlaysJourneyPicture& p, double inner, double outer) {
  const OutlineCount c = CountOutline(p, inner, outer);
  return c.outline > 0 && c.wrongOnOutline == 0 && c.wrongElsewhere == 0;
}

// The program started on the bars, its preview showing the engine's frame.
bool OverlaysJourneyStart(RunningProgram& program, OverlaysJourneyPicture* plain = nullptr) {
  if (!program.StartIdle(L"\"" + MediaFolder() + kOverlaysJourneyStill + L"\""))
    return false;
  program.PressKeys({VK_HOME});
  OverlaysJourneyPicture shown;
  return program.WaitUntil([&] {
    if (!OverlaysJourneyRead(program.AskPreviewPicture(), &shown)) return false;
    if (plain) *plain = shown;
    return true;
  });
}

HWND OverlaysJourneyToolbar(RunningProgram& program) {
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  return host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
}

bool OverlaysJourneyButton(RunningProgram& program, HWND toolbar, RECT* rect) {
  *rect = RECT{};
  return program.AskRect(toolbar, TB_GETRECT, kPreviewCmdOverlays, rect) && rect->right > rect->left;
}

// The overlays menu's widest item, as the user reads it.
constexpr wchar_t kOverlaysJourneyWidestItem[] = L"Closed Captioning CC3 (Secondary)";
// Pixels the menu is taken to need past its widest text.
constexpr int kOverlaysJourneyMenuMargin = 55;

int OverlaysJourneyTextWidth(const wchar_t* text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, int(wcslen(text)), &size);
  SelectObject(dc, font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// Where the menu that is up lies against the button (in the toolbar's
// coordinates): empty when it opens under the button, left-aligned with it
// when that leaves room for it in the preview window, else right-aligned
// with it; otherwise what is wrong.
std::string MenuPlacement(HWND previewWindow, HWND toolbar, RECT button) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  RECT placed{}, window{};
  if (!menu || !GetWindowRect(menu, &placed)) return "no menu window";
  MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&button), 2);
  GetWindowRect(previewWindow, &window);
  const bool past = button.left + OverlaysJourneyTextWidth(kOverlaysJourneyWidestItem) + kOverlaysJourneyMenuMargin > window.right;
  char text[200];
  std::snprintf(text, sizeof text, "menu %ld..%ld from %ld, button %ld..%ld to %ld, window right %ld (%s)", placed.left,
                placed.right, placed.top, button.left, button.right, button.bottom, window.right,
                past ? "right-aligned" : "left-aligned");
  std::printf("%s\n", text);
  const bool under = placed.top == button.bottom;
  const bool aligned = past ? placed.right == button.right : placed.left == button.left;
  return under && aligned ? std::string() : text;
}

// The Overlays button's drop-down arrow clicked (again while no menu came
// up: a click taken while the program is busy is lost), then the keys.
bool ChooseOverlay(RunningProgram& program, HWND toolbar, const std::vector<WORD>& keys, std::string* placement = nullptr) {
  RECT button{};
  if (!OverlaysJourneyButton(program, toolbar, &button)) return false;
  SetForegroundWindow(program.Frame());
  if (!ClickUntilMenuUp(program, [&] { program.Click(toolbar, DropDownArrow(button)); })) return false;
  if (placement) *placement = MenuPlacement(GetParent(program.FindChild(kPreviewToolbarHostClass)), toolbar, button);
  TapKeys(keys);
  return program.WaitUntil([] { return !PopupMenuUp(); });
}

// Waits until the picture shown is what `expected` makes of the engine's
// frame; false with the last look's first wrong pixel in `why`.
bool WaitForChannel(RunningProgram& program, const OverlaysJourneyExpect& expected, std::string* why) {
  return program.WaitUntil([&] {
    OverlaysJourneyPicture p;
    if (!OverlaysJourneyRead(program.AskPreviewPicture(), &p)) return false;
    why->clear();
    const size_t off = OverlaysJourneyOff(p, expected, why);
    *why = std::to_string(off) + " of " + std::to_string(p.shown.size()) + " pixels off, first " + *why;
    return off == 0;
  });
}

bool ButtonChecked(HWND toolbar) { return SendMessageW(toolbar, TB_ISBUTTONCHECKED, kPreviewCmdOverlays, 0) != 0; }

int AnswerNoToSave(const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; }

TEST(PreviewOverlaysJourney, ChannelChoicesShowTheEnginesChannelAndEachTakesThePlaceOfTheOneBefore) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  OverlaysJourneyStore store;
  RunningProgram program;
  OverlaysJourneyPicture plain;
  OVERLAYS_STEP(OverlaysJourneyStart(program, &plain), program);
  std::string why;
  ASSERT_GT(OverlaysJourneyOff(plain, RedAsGrey, &why), plain.shown.size() / 2)
      << "the bars are coloured: red as grey is not what they show";
  HWND toolbar = OverlaysJourneyToolbar(program);
  ASSERT_NE(toolbar, nullptr) << "the preview's toolbar";
  EXPECT_FALSE(ButtonChecked(toolbar)) << "a new user's preview has no overlay on";

  std::vector<WORD> upsToRedAsGray(kOverlaysJourneyUpsToRedAsGray, VK_UP);
  upsToRedAsGray.push_back(VK_RETURN);
  std::string placement;
  OVERLAYS_STEP(ChooseOverlay(program, toolbar, upsToRedAsGray, &placement), program) << "no overlays menu";
  EXPECT_EQ(placement, "") << "the menu opens under the button, right-aligned with it where it would run past the window";
  EXPECT_TRUE(WaitForChannel(program, RedAsGrey, &why)) << "Red as Grayscale: " << why << program.Failure();
  EXPECT_TRUE(ButtonChecked(toolbar)) << "the Overlays button shows an overlay on";

  OVERLAYS_STEP(ChooseOverlay(program, toolbar, {'B'}), program) << "no overlays menu";
  EXPECT_TRUE(WaitForChannel(program, BlueAlone, &why)) << "Blue: " << why << program.Failure();

  // The grid takes the channel's place: between its lines the engine's colours.
  OVERLAYS_STEP(ChooseOverlay(program, toolbar, {'G'}), program) << "no overlays menu";
  OverlaysJourneyPicture grid;
  auto onLine = [&](int x, int y) {
    for (int i = 1; i < kOverlaysJourneyGridLines; ++i)
      if (x == MulDiv(grid.width, i, kOverlaysJourneyGridLines) || y == MulDiv(grid.height, i, kOverlaysJourneyGridLines))
        return true;
    return false;
  };
  size_t wrongOnLines = 0, wrongElsewhere = 0;
  EXPECT_TRUE(program.WaitUntil([&] {
    if (!OverlaysJourneyRead(program.AskPreviewPicture(), &grid)) return false;
    wrongOnLines = wrongElsewhere = 0;
    for (int y = 0; y < grid.height; ++y)
      for (int x = 0; x < grid.width; ++x) {
        if (onLine(x, y)) wrongOnLines += grid.Shown(x, y) != kOverlaysJourneyGuideColour;
        else wrongElsewhere += grid.Shown(x, y) != grid.Engine(x, y);
      }
    return wrongOnLines == 0 && wrongElsewhere == 0;
  })) << "the grid after Blue: " << wrongOnLines << " line pixels not the grid's, " << wrongElsewhere
      << " others not the engine's" << program.Failure();

  // The button itself (not its arrow): the overlay off, and on again.
  RECT button{};
  ASSERT_TRUE(OverlaysJourneyButton(program, toolbar, &button));
  const POINT face{button.left + 6, (button.top + button.bottom) / 2};
  program.Click(toolbar, face);
  EXPECT_TRUE(WaitForChannel(program, AsTheEngine, &why)) << "the overlay clicked off: " << why << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return !ButtonChecked(toolbar); })) << "the button still shows it on";
  OVERLAYS_STEP(ChooseOverlay(program, toolbar, {'R'}), program) << "no overlays menu";
  EXPECT_TRUE(WaitForChannel(program, [](uint32_t e) { return e & 0xFF0000u; }, &why)) << "Red: " << why << program.Failure();

  program.AnswerBoxes(AnswerNoToSave);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kOverlaysOnValue), 1) << "the overlays stored on";
  EXPECT_EQ(StoredNumber(kChannelValue), 2) << "the red channel stored as the one shown";
}

TEST(PreviewOverlaysJourney, SafeAreasFollowTheVideoPagesMarginsAndAreDrawnAgainAfterARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  OverlaysJourneyStore store;
  const double typedOuter = kOverlaysJourneyTypedOuterPercent / 100.0;
  OverlaysJourneyPicture p;
  {
    RunningProgram program;
    OVERLAYS_STEP(OverlaysJourneyStart(program), program);
    HWND toolbar = OverlaysJourneyToolbar(program);
    ASSERT_NE(toolbar, nullptr) << "the preview's toolbar";
    OVERLAYS_STEP(ChooseOverlay(program, toolbar, {'S'}), program) << "no overlays menu";
    EXPECT_TRUE(program.WaitUntil([&] {
      return OverlaysJourneyRead(program.AskPreviewPicture(), &p) &&
             ShowsSafeAreas(p, kOverlaysJourneyInnerMargin, kOverlaysJourneyOuterMargin);
    })) << "no safe areas at 10 % and 20 %: " << CountOutline(p, kOverlaysJourneyInnerMargin, kOverlaysJourneyOuterMargin).wrongOnOutline
        << " outline pixels not the guides', " << CountOutline(p, kOverlaysJourneyInnerMargin, kOverlaysJourneyOuterMargin).wrongElsewhere
        << " others not the engine's" << program.Failure();

    // The outer margin typed on the Preferences' Video page.
    program.AllowBoxes(true);
    HWND sheet = OpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences" << program.Failure();
    HWND page = GoToPage(program, sheet, kOverlaysJourneyPrefsTitleSafeEdit);
    ASSERT_NE(page, nullptr) << "no Video page with the safe-area margins";
    HWND edit = GetDlgItem(page, kOverlaysJourneyPrefsTitleSafeEdit);
    ClickButton(program, page, kOverlaysJourneyPrefsTitleSafeEdit);
    ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == edit; })) << "the margin's edit took no focus";
    TapKeys({VK_HOME});
    TapKeys({VK_END}, VK_SHIFT);
    const std::wstring typed = std::to_wstring(kOverlaysJourneyTypedOuterPercent);
    TapKeys(std::vector<WORD>(typed.begin(), typed.end()));
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(edit) == typed; })) << "the edit shows " << Narrow(WindowText(edit));
    ASSERT_TRUE(CloseSheet(program, sheet, IDOK)) << program.Failure();
    program.AllowBoxes(false);
    EXPECT_TRUE(program.WaitUntil([&] {
      return OverlaysJourneyRead(program.AskPreviewPicture(), &p) && ShowsSafeAreas(p, kOverlaysJourneyInnerMargin, typedOuter);
    })) << "the outer outline did not move to 30 %: " << CountOutline(p, kOverlaysJourneyInnerMargin, typedOuter).wrongOnOutline
        << " outline pixels not the guides'" << program.Failure();

    program.AnswerBoxes(AnswerNoToSave);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kOverlaysOnValue), 1) << "the overlays stored on";
  EXPECT_EQ(StoredNumber(kSafeAreasValue), 1) << "the safe areas stored as the overlay";
  EXPECT_DOUBLE_EQ(OverlaysJourneyStoredDouble(kOuterMarginValue), typedOuter) << "the outer margin stored";
  {
    RunningProgram again;
    OVERLAYS_STEP(OverlaysJourneyStart(again), again);
    EXPECT_TRUE(again.WaitUntil([&] {
      return OverlaysJourneyRead(again.AskPreviewPicture(), &p) && ShowsSafeAreas(p, kOverlaysJourneyInnerMargin, typedOuter);
    })) << "the restarted program does not draw the safe areas at 10 % and 30 %" << again.Failure();
    HWND toolbar = OverlaysJourneyToolbar(again);
    EXPECT_TRUE(toolbar && ButtonChecked(toolbar)) << "the Overlays button shows the overlay on";
    again.AnswerBoxes(AnswerNoToSave);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
}

// The split view's stored switch, source and rectangle (x, y, width,
// height as fractions of the picture): our own metrics' neighbours of the
// program's preference block.
constexpr wchar_t kSplitJourneyOnValue[] = L"10619";
constexpr wchar_t kSplitJourneySourceValue[] = L"10662";
constexpr const wchar_t* kSplitJourneyRectValues[4] = {L"10620", L"10621", L"10622", L"10623"};
constexpr uint32_t kSplitJourneyRed = 0xFF0000u;  // the picture the journey copies
constexpr int kSplitJourneyClipboardItem = 'C';    // the split menu's Clipboard
constexpr int kSplitJourneyEdgeSlack = 3;          // pixels beside the rectangle's edges left unchecked
constexpr int kSplitJourneyColourSlack = 6;
constexpr float kSplitJourneyFractionSlack = 0.02f;

struct SplitJourneyStore {
  SplitJourneyStore() {
    for (const wchar_t* name : {kSplitJourneyOnValue, kSplitJourneySourceValue}) DeleteStored(name);
    for (const wchar_t* name : kSplitJourneyRectValues) DeleteStored(name);
  }
  const StoreSnapshot kept;  // made before the constructor clears
};

// The rectangle's parts as the program starts (a part at its default is not stored).
constexpr float kSplitJourneyDefaultRect[4] = {0.0f, 0.0f, 0.5f, 1.0f};

// A stored float of the settings key (4 bytes), the default when there is
// none, NaN when there is no key.
float SplitJourneyStoredFloat(int part) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tavro Raz\\10.0\\Application", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nanf("");
  const wchar_t* name = kSplitJourneyRectValues[part];
  float value = 0;
  DWORD size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (read == ERROR_FILE_NOT_FOUND) return kSplitJourneyDefaultRect[part];
  return read == ERROR_SUCCESS && size == sizeof(value) ? value : std::nanf("");
}

bool SplitJourneyNear(uint32_t pixel, uint32_t colour) {
  for (int shift : {kRedShift, kGreenShift, kBlueShift})
    if (std::abs(Channel(pixel, shift) - Channel(colour, shift)) > kSplitJourneyColourSlack) return false;
  return true;
}

// Pixels inside `inside` (picture coordinates, its edges' slack left out)
// not the copied red, and pixels outside it not the engine's.
std::string SplitJourneyWrong(const OverlaysJourneyPicture& p, const RECT& inside) {
  size_t red = 0, engine = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in = x >= inside.left + kSplitJourneyEdgeSlack && x < inside.right - kSplitJourneyEdgeSlack &&
                      y >= inside.top + kSplitJourneyEdgeSlack && y < inside.bottom - kSplitJourneyEdgeSlack;
      const bool out = x < inside.left - kSplitJourneyEdgeSlack || x >= inside.right + kSplitJourneyEdgeSlack ||
                       y < inside.top - kSplitJourneyEdgeSlack || y >= inside.bottom + kSplitJourneyEdgeSlack;
      if (in) red += !SplitJourneyNear(p.Shown(x, y), kSplitJourneyRed);
      if (out) engine += !SplitJourneyNear(p.Shown(x, y), p.Engine(x, y));
    }
  return red || engine ? std::to_string(red) + " pixels inside not the clipboard's, " + std::to_string(engine) +
                             " outside not the engine's"
                       : std::string();
}

// The picture's top left corner in the output window's client area.
POINT SplitJourneyPictureOrigin(RunningProgram& program, HWND output) {
  PreviewPictureHeader head{};
  const std::vector<uint8_t> record = program.AskPreviewPicture();
  if (record.size() >= sizeof(head)) std::memcpy(&head, record.data(), sizeof(head));
  POINT origin{head.screenLeft, head.screenTop};
  ScreenToClient(output, &origin);
  return origin;
}

bool SplitJourneyShows(RunningProgram& program, const RECT& inside, std::string* why) {
  return program.WaitUntil([&] {
    OverlaysJourneyPicture p;
    if (!OverlaysJourneyRead(program.AskPreviewPicture(), &p)) return false;
    *why = SplitJourneyWrong(p, inside);
    return why->empty();
  });
}

TEST(PreviewSplitSelectionJourney, ARectangleDraggedOnThePictureShowsTheClipboardThereAndIsKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  SplitJourneyStore store;
  ASSERT_TRUE(CopyPictureOfColour(kSplitJourneyRed)) << "the clipboard took no picture";
  RunningProgram program;
  OverlaysJourneyPicture plain;
  OVERLAYS_STEP(OverlaysJourneyStart(program, &plain), program);
  HWND toolbar = OverlaysJourneyToolbar(program);
  HWND output = program.FindChild(kPreviewOutputClass);
  ASSERT_TRUE(toolbar && output) << "the preview's toolbar and picture";

  // The split menu's Clipboard: the split view on, the clipboard its source.
  RECT split{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kPreviewCmdSplitScreen, &split) && split.right > split.left);
  SetForegroundWindow(program.Frame());
  OVERLAYS_STEP(ChooseFromClickedMenu(program, [&] { program.Click(toolbar, DropDownArrow(split)); },
                                      {WORD(kSplitJourneyClipboardItem)}),
                program)
      << "no split menu, or it stayed up";

  // The middle of the picture dragged out, top left to bottom right.
  const RECT dragged{plain.width / 4, plain.height / 4, 3 * plain.width / 4, 3 * plain.height / 4};
  const POINT origin = SplitJourneyPictureOrigin(program, output);
  program.Drag(output, POINT{origin.x + dragged.left, origin.y + dragged.top},
               POINT{origin.x + dragged.right, origin.y + dragged.bottom});
  std::string why;
  EXPECT_TRUE(SplitJourneyShows(program, dragged, &why)) << "the dragged rectangle: " << why << program.Failure();

  // A drag of two pixels keeps the rectangle; a double click takes the whole picture.
  const POINT middle{origin.x + plain.width / 2, origin.y + plain.height / 8};
  program.Drag(output, middle, POINT{middle.x + 2, middle.y + 2});
  EXPECT_TRUE(SplitJourneyShows(program, dragged, &why)) << "after the small drag: " << why << program.Failure();

  program.AnswerBoxes(AnswerNoToSave);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kSplitJourneyOnValue), 1) << "the split view stored on";
  EXPECT_EQ(StoredNumber(kSplitJourneySourceValue), 1) << "the clipboard stored as its source";
  const float expected[4] = {0.25f, 0.25f, 0.5f, 0.5f};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(SplitJourneyStoredFloat(i), expected[i], kSplitJourneyFractionSlack)
        << "the stored rectangle's part " << i;

  // The restarted program shows the clipboard in the rectangle kept; a
  // double click on the picture then takes the whole of it.
  RunningProgram again;
  OVERLAYS_STEP(again.StartIdle(L"\"" + MediaFolder() + kOverlaysJourneyStill + L"\""),
                again);
  again.PressKeys({VK_HOME});
  EXPECT_TRUE(SplitJourneyShows(again, dragged, &why)) << "the restarted program: " << why << again.Failure();
  HWND outputAgain = again.FindChild(kPreviewOutputClass);
  ASSERT_NE(outputAgain, nullptr);
  const POINT originAgain = SplitJourneyPictureOrigin(again, outputAgain);
  again.DoubleClick(outputAgain, POINT{originAgain.x + plain.width / 8, originAgain.y + plain.height / 8});
  const RECT whole{0, 0, plain.width, plain.height};
  EXPECT_TRUE(SplitJourneyShows(again, whole, &why)) << "after the double click: " << why << again.Failure();
  again.AnswerBoxes(AnswerNoToSave);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(SplitJourneyStoredFloat(i), i < 2 ? 0.0f : 1.0f, kSplitJourneyFractionSlack)
        << "the whole picture stored, part " << i;
}

// The picture's view options as they are stored: background (0 the skin's,
// 1 white, 2 black) and scale to fit.
constexpr wchar_t kViewJourneyBackgroundValue[] = L"3913";
constexpr wchar_t kViewJourneyScaleToFitValue[] = L"3915";
constexpr int kViewJourneyBackgroundBlack = 2;
// The new project's frame as the preview shows its shape: 720 x 480 with its
// 10:11 pixels drawn 655 pixels wide.
constexpr int kViewJourneyFrameWidth = 655, kViewJourneyFrameHeight = 480;
constexpr int kViewJourneyLargestDivisor = 16;
constexpr int kViewJourneyMinMargin = 4;  // pixels of background a strip checked must have
constexpr uint32_t kViewJourneyBlack = 0x000000u, kViewJourneyWhite = 0xFFFFFFu;

struct ViewJourneyStore {
  ViewJourneyStore() {
    DeleteStored(kViewJourneyBackgroundValue);
    DeleteStored(kViewJourneyScaleToFitValue);
  }
  const StoreSnapshot kept;  // made before the constructor clears
};

// The picture's rectangle and the output window's, in the frame's client area.
struct ViewJourneyPlaces {
  RECT picture{}, output{};
  bool Read(RunningProgram& program) {
    HWND window = program.FindChild(kPreviewOutputClass);
    PreviewPictureHeader head{};
    const std::vector<uint8_t> record = program.AskPreviewPicture();
    if (!window || record.size() < sizeof(head)) return false;
    std::memcpy(&head, record.data(), sizeof(head));
    if (head.width <= 0 || head.height <= 0) return false;
    picture = RECT{head.screenLeft, head.screenTop, head.screenLeft + head.width, head.screenTop + head.height};
    GetClientRect(window, &output);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&output), 2);
    MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&picture), 2);
    MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&output), 2);
    return true;
  }
  int Width() const { return picture.right - picture.left; }
  int Height() const { return picture.bottom - picture.top; }
  // The widest strip of the output window beside the picture (above it or
  // left of it), empty when there is none of the margin's width.
  RECT Margin() const {
    const int above = picture.top - output.top, left = picture.left - output.left;
    if (above >= left && above >= kViewJourneyMinMargin) return RECT{output.left, output.top, output.right, picture.top};
    if (left >= kViewJourneyMinMargin) return RECT{output.left, output.top, picture.left, output.bottom};
    return RECT{};
  }
};

// Does the frame show nothing but `colour` in the part?
bool ViewJourneyFilled(RunningProgram& program, const RECT& part, uint32_t colour) {
  const std::vector<uint32_t> pixels = program.AskFramePart(part);
  return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == colour; });
}

// The picture at a whole fraction of the frame's size.
bool AtWholeFraction(const ViewJourneyPlaces& places) {
  for (int d = 1; d <= kViewJourneyLargestDivisor; ++d)
    if (places.Height() == kViewJourneyFrameHeight / d && std::abs(places.Width() - kViewJourneyFrameWidth / d) <= 1)
      return true;
  return false;
}

// The picture as wide or as high as the output window.
bool FillsTheWindow(const ViewJourneyPlaces& places) {
  return places.Width() == places.output.right - places.output.left ||
         places.Height() == places.output.bottom - places.output.top;
}

bool ViewJourneyChoose(RunningProgram& program, WORD mnemonic) {
  HWND output = program.FindChild(kPreviewOutputClass);
  if (!output) return false;
  RECT client{};
  GetClientRect(output, &client);
  SetForegroundWindow(program.Frame());
  return ChooseFromClickedMenu(
      program, [&] { program.RightClick(output, POINT{client.right / 2, client.bottom / 2}); }, {mnemonic});
}

std::string ViewJourneyDescribe(const ViewJourneyPlaces& places) {
  char text[160];
  std::snprintf(text, sizeof text, "; the picture %dx%d at (%ld, %ld) in the output window %ldx%ld at (%ld, %ld)",
                places.Width(), places.Height(), places.picture.left, places.picture.top,
                places.output.right - places.output.left, places.output.bottom - places.output.top, places.output.left,
                places.output.top);
  return text;
}

TEST(PreviewViewOptionsJourney, TheBackgroundAndScaleToFitChosenOnThePictureAreSeenAndKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  ViewJourneyStore store;
  ViewJourneyPlaces places;
  {
    RunningProgram program;
    OVERLAYS_STEP(OverlaysJourneyStart(program), program);
    ASSERT_TRUE(places.Read(program));
    EXPECT_TRUE(FillsTheWindow(places)) << "a new user's picture is scaled to fit" << ViewJourneyDescribe(places);

    // Scale Video to Fit off: the frame at a whole fraction of its size.
    OVERLAYS_STEP(ViewJourneyChoose(program, 'F'), program) << "no menu on the picture";
    EXPECT_TRUE(program.WaitUntil([&] { return places.Read(program) && AtWholeFraction(places); }))
        << "the picture is not the frame at a whole fraction" << ViewJourneyDescribe(places) << program.Failure();
    std::printf("scale to fit off%s\n", ViewJourneyDescribe(places).c_str());
    const RECT margin = places.Margin();
    ASSERT_GT(margin.right - margin.left, 0) << "no background beside the picture" << ViewJourneyDescribe(places);

    OVERLAYS_STEP(ViewJourneyChoose(program, 'W'), program) << "no menu on the picture";
    EXPECT_TRUE(program.WaitUntil([&] { return ViewJourneyFilled(program, margin, kViewJourneyWhite); }))
        << "the background is not white" << program.Failure();
    OVERLAYS_STEP(ViewJourneyChoose(program, 'B'), program) << "no menu on the picture";
    EXPECT_TRUE(program.WaitUntil([&] { return ViewJourneyFilled(program, margin, kViewJourneyBlack); }))
        << "the background is not black" << program.Failure();

    program.AnswerBoxes(AnswerNoToSave);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kViewJourneyBackgroundValue), kViewJourneyBackgroundBlack) << "the black background stored";
  EXPECT_EQ(StoredNumber(kViewJourneyScaleToFitValue), 0) << "scale to fit stored off";
  {
    RunningProgram again;
    OVERLAYS_STEP(OverlaysJourneyStart(again), again);
    EXPECT_TRUE(again.WaitUntil([&] { return places.Read(again) && AtWholeFraction(places); }))
        << "the restarted program scales the picture to fit" << ViewJourneyDescribe(places) << again.Failure();
    const RECT margin = places.Margin();
    EXPECT_TRUE(margin.right > margin.left && again.WaitUntil([&] { return ViewJourneyFilled(again, margin, kViewJourneyBlack); }))
        << "the restarted program's background is not black" << again.Failure();
    // Scale to fit on again: the picture fills the window as before.
    OVERLAYS_STEP(ViewJourneyChoose(again, 'F'), again) << "no menu on the picture";
    EXPECT_TRUE(again.WaitUntil([&] { return places.Read(again) && FillsTheWindow(places); }))
        << "scale to fit on again" << ViewJourneyDescribe(places) << again.Failure();
    again.AnswerBoxes(AnswerNoToSave);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(StoredNumber(kViewJourneyScaleToFitValue), 1) << "scale to fit stored on again";
}

// The clip of make_compositing_media.sh whose upper field's rows ramp up
// from black at the left (bluish) and whose lower field's ramp down (reddish).
constexpr wchar_t kFieldJourneyClip[] = L"fields.dv";
constexpr wchar_t kFieldJourneyStoredValue[] = L"3926";  // the isolated field: 0 none, 1 upper, 2 lower
constexpr int kFieldJourneyUpper = 1, kFieldJourneyLower = 2;
constexpr int kFieldJourneyMinRise = 60;  // codes between the picture's left and right eighths

int FieldJourneyLevel(uint32_t pixel) {
  return (Channel(pixel, kRedShift) + Channel(pixel, kGreenShift) + Channel(pixel, kBlueShift)) / 3;
}

// Rows of the picture that are not the field's: the upper field's rows are
// darker at the left than at the right and bluer than red, the lower
// field's the other way round.
int RowsNotOfField(const OverlaysJourneyPicture& p, int field) {
  int wrong = 0;
  const int left = p.width / 8, right = p.width - 1 - p.width / 8;
  for (int y = 0; y < p.height; ++y) {
    const uint32_t a = p.Shown(left, y), b = p.Shown(right, y);
    const int rise = FieldJourneyLevel(b) - FieldJourneyLevel(a);
    const int blueOverRed = Channel(a, kBlueShift) + Channel(b, kBlueShift) - Channel(a, kRedShift) - Channel(b, kRedShift);
    const bool upper = rise >= kFieldJourneyMinRise && blueOverRed > 0;
    const bool lower = rise <= -kFieldJourneyMinRise && blueOverRed < 0;
    wrong += field == kFieldJourneyUpper ? !upper : !lower;
  }
  return wrong;
}

// The picture's menu opened with Ctrl held, its last item (the Debug
// submenu) opened, then the key of the item in it.
bool ChooseFromDebugMenu(RunningProgram& program, WORD mnemonic) {
  HWND output = program.FindChild(kPreviewOutputClass);
  if (!output) return false;
  RECT client{};
  GetClientRect(output, &client);
  SetForegroundWindow(program.Frame());
  const bool up = program.WaitUntil([&] {
    if (PopupMenuUp()) return true;
    INPUT ctrl = KeyInput(VK_CONTROL, false);
    SendInput(1, &ctrl, sizeof(INPUT));
    program.RightClick(output, POINT{client.right / 2, client.bottom / 2});
    const bool shown = program.WaitUntil(PopupMenuUp, kMenuClickAgainMs);
    ctrl = KeyInput(VK_CONTROL, true);
    SendInput(1, &ctrl, sizeof(INPUT));
    return shown;
  });
  if (!up) return false;
  TapKeys({VK_UP, VK_RIGHT, mnemonic});
  return program.WaitUntil([] { return !PopupMenuUp(); });
}

// The program started on the clip, the preview's quality menu set to Best
// (Full) with its keys (Best is its last row, Full the second of each row's
// sizes): the engine's frames reach the preview at their size, both fields
// whole, where a reduced frame would have mixed them.
bool FieldJourneyStart(RunningProgram& program) {
  if (!program.StartIdle(L"\"" + MediaFolder() + kFieldJourneyClip + L"\""))
    return false;
  program.PressKeys({VK_HOME});
  HWND toolbar = OverlaysJourneyToolbar(program);
  RECT button{};
  if (!toolbar || !program.AskRect(toolbar, TB_GETRECT, kPreviewCmdQuality, &button) || button.right <= button.left)
    return false;
  SetForegroundWindow(program.Frame());
  return ChooseFromClickedMenu(
      program, [&] { program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2}); },
      {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN});
}

bool ShowsField(RunningProgram& program, int field, int* wrongRows) {
  return program.WaitUntil([&] {
    OverlaysJourneyPicture p;
    if (!OverlaysJourneyRead(program.AskPreviewPicture(), &p)) return false;
    *wrongRows = RowsNotOfField(p, field);
    return *wrongRows == 0;
  });
}

TEST(PreviewIsolateFieldJourney, TheDebugMenusIsolatedFieldIsShownAloneAndKept) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  if (!FileExists(MediaFolder() + kFieldJourneyClip)) GTEST_SKIP() << "no clip of two fields";
  OverlaysJourneyStore store;  // the whole store is put back at the end
  DeleteStored(kFieldJourneyStoredValue);
  int wrong = 0;
  {
    RunningProgram program;
    OVERLAYS_STEP(FieldJourneyStart(program), program);
    OVERLAYS_STEP(ChooseFromDebugMenu(program, '1'), program) << "no Debug submenu on the picture with Ctrl held";
    EXPECT_TRUE(ShowsField(program, kFieldJourneyLower, &wrong))
        << "Isolate Field 1: " << wrong << " rows not the lower field's" << program.Failure();
    OVERLAYS_STEP(ChooseFromDebugMenu(program, '0'), program) << "no Debug submenu on the picture with Ctrl held";
    EXPECT_TRUE(ShowsField(program, kFieldJourneyUpper, &wrong))
        << "Isolate Field 0: " << wrong << " rows not the upper field's" << program.Failure();
    program.AnswerBoxes(AnswerNoToSave);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kFieldJourneyStoredValue), kFieldJourneyUpper) << "the upper field stored";
  {
    RunningProgram again;
    OVERLAYS_STEP(FieldJourneyStart(again), again);
    EXPECT_TRUE(ShowsField(again, kFieldJourneyUpper, &wrong))
        << "the restarted program: " << wrong << " rows not the upper field's" << again.Failure();
    OVERLAYS_STEP(ChooseFromDebugMenu(again, '1'), again) << "no Debug submenu on the picture with Ctrl held";
    EXPECT_TRUE(ShowsField(again, kFieldJourneyLower, &wrong))
        << "Isolate Field 1 again: " << wrong << " rows not the lower field's" << again.Failure();
    again.AnswerBoxes(AnswerNoToSave);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
}

}  // namespace
}  // namespace journey
