// The Red-Eye Reduction window of tavro.exe as a user sees it on a display:
// a still of colour bars opened from the command line, its media menu's
// Red-Eye Reduction (a right click on it in the Project Media window, then
// E) shows the still fitted in the window and upright, as ffmpeg decodes it
// (in the studio levels the program holds stills in; read back from the
// screen, compared by PSNR), in margins hatched as areas without data. A region
// dragged with the mouse over the red bar takes the red out inside it, the
// bars outside it unchanged. Zoomed in by the horizontal scroll bar's
// zoom-in button, the vertical bar's track shows the dither of the highlight
// and face colours where the thumb leaves it free. A region's own menu
// deletes it; a region left with the media reaches File > Render As's render
// until Ctrl+Z takes the window's step back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dib/qzvideolevels.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/mouseinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace {

constexpr wchar_t kRedEyeViewClass[] = L"UlvoFerrantInc_ImageView";
constexpr wchar_t kRedEyeTitle[] = L"Red-Eye Reduction";
constexpr int kBarsWidth = 720, kBarsHeight = 480;
constexpr uint32_t kMarginDark = 0x808080, kMarginLight = 0xA0A0A0;
constexpr int kMinBarSide = 16;             // the view's scroll bars are at least this thick
constexpr double kLeastPsnr = 30.0;         // nearest-pixel scaling against ffmpeg's own nearest scale
constexpr int kRedBar = 5;                  // the sixth of the seven bars
constexpr int kChannelSlack = 3;
constexpr int kZoomPresses = 6;
constexpr int kZoomWaitMs = 1500;
constexpr int kLeastZoomButton = 16;     // the horizontal bar's zoom buttons are at least this wide
constexpr int kLeastHorizontalBar = 14;  // and the bar at least this high
constexpr int kZoomDragArea = 6;
constexpr int kLeastDitheredPairs = 4;
// The renders: the still's first second in the default project's NTSC frame.
constexpr wchar_t kRedEyeFirstSecond[] = L" -TIMESELECT:0;1";
constexpr int kRenderWidth = 720, kRenderHeight = 480;
constexpr int kRedOfTheBar = 150;      // the red bar's red, rendered as it stands, is above this
constexpr int kRedTakenOut = 60;       // and below this where the region takes it out
constexpr int kDragTries = 3;
constexpr DWORD kDragWaitMs = 15000;


// The program started on `arguments` (a still among them), then the media
// menu's Red-Eye Reduction for the pool's one item, as a user opens it: a
// click on the item, a right click, then E. Empty when the window and its
// image view came up (boxes are then allowed: the window is a
// dialog box of the program's, and the waits look at what it shows).
std::string StartOnTheStillsRedEyeWindow(RunningProgram& program, const std::wstring& arguments, HWND* window,
                                         HWND* view) {
  if (!program.Start(arguments)) return "the program did not start";
  if (!program.WaitForStatus(L"Idle")) return "the program never came to rest";
  HWND list = nullptr;
  if (!program.WaitUntil([&] { return (list = PoolList(program)) && ListView_GetItemCount(list) == 1; }))
    return "the Project Media window does not show the still";
  POINT item{};
  if (!ShownItemPoint(program, list, 0, &item)) return "the still's item is not in view";
  program.Click(list, item);
  *window = nullptr;
  for (int i = 0; i < 5 && !*window; ++i) {
    program.RightClick(list, item);
    if (!program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 3000)) continue;
    program.PressKeysHere({'E'});
    program.WaitUntil([&] { return (*window = FindWindowW(nullptr, kRedEyeTitle)) != nullptr; }, 5000);
  }
  if (!*window) return "the media menu's E opened no Red-Eye Reduction window";
  program.AllowBoxes(true);
  if (!program.WaitUntil([&] {
        return (*view = FindWindowExW(*window, nullptr, kRedEyeViewClass, nullptr)) != nullptr &&
               IsWindowVisible(*view);
      }))
    return "the window holds no image view";
  return "";
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  CloseHandle(file);
  return bytes;
}

struct Shown {
  std::vector<uint32_t> pixels;  // the image area, 0x00RRGGBB, top row first
  int width = 0, height = 0;
  RECT picture{};                // where the still is drawn in it (not the margins' greys)
};

// The red, green and blue of a render's first frame at the middle of a
// region laid over the red bar as the journeys draw it (the bar's middle
// column, a third of the way down), as ffmpeg decodes it.
std::vector<int> RenderedRegionMiddle(const std::wstring& render, const std::wstring& work) {
  const std::vector<uint8_t> rgb = DecodedRgbFrame(render, 0, work);
  if (rgb.size() != size_t(kRenderWidth) * kRenderHeight * 3) return {};
  const int x = kRenderWidth * (2 * kRedBar + 1) / 14, y = kRenderHeight * 7 / 20;
  const uint8_t* p = &rgb[(size_t(y) * kRenderWidth + x) * 3];
  return {p[0], p[1], p[2]};
}

bool IsMargin(uint32_t p) { return p == kMarginDark || p == kMarginLight; }

// The image area of the view (its client less the scroll bars) read from the screen.
Shown ReadView(HWND view) {
  Shown s;
  RECT client{};
  GetClientRect(view, &client);
  s.width = client.right - std::max(GetSystemMetrics(SM_CXVSCROLL), kMinBarSide);
  s.height = client.bottom - std::max(GetSystemMetrics(SM_CYHSCROLL), kMinBarSide);
  if (s.width <= 0 || s.height <= 0) return s;
  POINT origin{0, 0};
  ClientToScreen(view, &origin);
  s.pixels = ScreenPixels(origin.x, origin.y, s.width, s.height);
  if (s.pixels.size() != static_cast<size_t>(s.width) * s.height) return s;
  RECT r{s.width, s.height, 0, 0};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (!IsMargin(s.pixels[static_cast<size_t>(y) * s.width + x])) {
        r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  s.picture = r;
  return s;
}

// ffmpeg's pixel of the still under a point of the drawn picture, in the
// studio levels the program reads stills into (the window shows the frame as
// the engine holds it).
uint32_t Reference(const std::vector<uint8_t>& rgb, const RECT& picture, int x, int y) {
  const int w = picture.right - picture.left, h = picture.bottom - picture.top;
  const int px = std::min(kBarsWidth - 1, static_cast<int>((x - picture.left + 0.5) * kBarsWidth / w));
  const int py = std::min(kBarsHeight - 1, static_cast<int>((y - picture.top + 0.5) * kBarsHeight / h));
  const uint8_t* p = rgb.data() + (static_cast<size_t>(py) * kBarsWidth + px) * 3;
  const uint8_t bgr[3] = {p[2], p[1], p[0]};
  uint8_t studio[3] = {};
  QzLevels_FullToStudioReference(bgr, studio);
  return (uint32_t{studio[2]} << 16) | (uint32_t{studio[1]} << 8) | studio[0];
}

double Psnr(const Shown& s, const std::vector<uint8_t>& rgb) {
  double sum = 0;
  size_t count = 0;
  for (int y = s.picture.top; y < s.picture.bottom; ++y)
    for (int x = s.picture.left; x < s.picture.right; ++x) {
      const uint32_t a = s.pixels[static_cast<size_t>(y) * s.width + x], b = Reference(rgb, s.picture, x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const double d = static_cast<double>((a >> shift) & 0xff) - static_cast<double>((b >> shift) & 0xff);
        sum += d * d;
        ++count;
      }
    }
  if (!count) return 0;
  const double mse = sum / count;
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

// Whether the view shows the still yet (`shown` the last read).
bool ShowsThePicture(HWND view, Shown* shown) {
  *shown = ReadView(view);
  return shown->picture.right - shown->picture.left > kBarsWidth / 4;
}

// The bars' still copied into a work folder of that name, the program
// started on it and its Red-Eye Reduction window showing it (`shown` the
// view as read then). Empty when it does.
std::string StartOnTheBars(RunningProgram& program, const wchar_t* folder, HWND* window, HWND* view, Shown* shown) {
  const std::wstring still = WorkFolder(folder) + L"bars.png";
  if (!CopyFileW((MediaFolder() + L"bars75.png").c_str(), still.c_str(), FALSE)) return "the still was not copied";
  const std::string started = StartOnTheStillsRedEyeWindow(program, Quoted(still), window, view);
  if (!started.empty()) return started;
  if (!program.WaitUntil([&] { return ShowsThePicture(*view, shown); })) return "the view shows no picture";
  return "";
}

// Waits for the view's pixel at `at` to differ from `before`, as two reads
// in turn agree (a read taken while the view is half repainted, its
// background not yet drawn over, does not count); `after` is the last read.
bool WaitForPixelChange(RunningProgram& program, HWND view, POINT at, uint32_t before, uint32_t* after,
                        DWORD timeoutMs = kStepTimeoutMs) {
  uint32_t seen = before;
  *after = before;
  return program.WaitUntil([&] {
    const Shown again = ReadView(view);
    if (again.pixels.empty()) return false;
    const uint32_t now = again.pixels[static_cast<size_t>(at.y) * again.width + at.x];
    const bool settled = now != before && now == seen;
    seen = now;
    *after = now;
    return settled;
  });
}

// A region dragged from `from` to `to`, until the pixel at `at` changes from
// `before` (`after` the pixel then). A drag the loaded program lost (the
// press reached the dialog before it took the pointer) is made again; a
// region made twice over is one to the eye and to what the menu deletes in turn.
bool DrawRegion(RunningProgram& program, HWND view, POINT from, POINT to, POINT at, uint32_t before,
                uint32_t* after) {
  for (int i = 0; i < kDragTries; ++i) {
    program.Drag(view, from, to);
    if (WaitForPixelChange(program, view, at, before, after, kDragWaitMs)) return true;
  }
  return false;
}

// A right click on a region of the view and `key` chosen from its menu,
// until the pixel at `at` changes (`now` the pixel before and after).
bool ChooseFromTheRegionsMenu(RunningProgram& program, HWND view, POINT at, WORD key, uint32_t* now) {
  for (int i = 0; i < 5; ++i) {
    program.RightClick(view, at);
    if (!program.WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 3000)) continue;
    program.PressKeysHere({key});
    if (WaitForPixelChange(program, view, at, *now, now)) return true;
  }
  return false;
}

// The margins' pattern: the kernel's brush of areas without data, a diagonal
// hatch of eight rows (a set bit in the light grey, a clear one in the dark),
// its first row at the image area's top.
constexpr uint8_t kEmptyAreaHatch[8] = {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E};
uint32_t HatchAt(int x, int y) {
  return (kEmptyAreaHatch[y % 8] >> (7 - x % 8)) & 1 ? kMarginLight : kMarginDark;
}

// The margin pixels that are not the hatch's, with the first of them.
int StrayMarginPixels(const Shown& s, POINT* first) {
  int stray = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const POINT p{x, y};
      if (PtInRect(&s.picture, p) || s.pixels[static_cast<size_t>(y) * s.width + x] == HatchAt(x, y)) continue;
      if (!stray++) *first = p;
    }
  return stray;
}

uint32_t ScreenRgb(COLORREF c) { return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c); }

// Rows of the vertical scroll bar's middle column, read from the screen,
// where a pixel and the one below it are the two colours of the dither.
int DitheredTrackPairs(HWND view) {
  RECT client{};
  GetClientRect(view, &client);
  const int bar = std::max(GetSystemMetrics(SM_CXVSCROLL), kMinBarSide);
  const int height = client.bottom - std::max(GetSystemMetrics(SM_CYHSCROLL), kMinBarSide);
  if (height <= 1) return 0;
  POINT origin{client.right - bar / 2, 0};
  ClientToScreen(view, &origin);
  const std::vector<uint32_t> column = ScreenPixels(origin.x, origin.y, 1, height);
  const uint32_t light = ScreenRgb(GetSysColor(COLOR_BTNHIGHLIGHT)), face = ScreenRgb(GetSysColor(COLOR_BTNFACE));
  int pairs = 0;
  for (size_t y = 0; y + 1 < column.size(); ++y)
    if ((column[y] == light && column[y + 1] == face) || (column[y] == face && column[y + 1] == light)) ++pairs;
  return pairs;
}

TEST(RedEyeWindowJourney, TheWindowShowsTheStillAndADraggedRegionTakesTheRedOut) {
  if (!OnADisplay()) GTEST_SKIP() << "the window's picture is read from the screen";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::vector<uint8_t> rgb = ReadAll(MediaFolder() + L"bars75.ffmpeg.rgb");
  ASSERT_EQ(rgb.size(), static_cast<size_t>(kBarsWidth) * kBarsHeight * 3) << "ffmpeg's decode of the bars";
  RunningProgram program;
  HWND window = nullptr, view = nullptr;
  Shown shown;
  ASSERT_EQ(StartOnTheBars(program, L"RedEyeWindow", &window, &view, &shown), "") << program.Failure();
  // The still, fitted: the bars' aspect, as ffmpeg decodes them.
  const int w = shown.picture.right - shown.picture.left, h = shown.picture.bottom - shown.picture.top;
  EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(kBarsWidth) / kBarsHeight, 0.02) << w << "x" << h;
  EXPECT_GE(Psnr(shown, rgb), kLeastPsnr) << "the window's still against ffmpeg's decode, " << w << "x" << h;
  // Around the still, the margins in the hatch of areas without data.
  const int margin = shown.width * shown.height - w * h;
  EXPECT_GT(margin, 0) << "the fitted still leaves no margin to look at";
  POINT stray{};
  EXPECT_EQ(StrayMarginPixels(shown, &stray), 0) << "of " << margin << " margin pixels; the first at " << stray.x
                                                  << "," << stray.y << " is " << std::hex
                                                  << shown.pixels[static_cast<size_t>(stray.y) * shown.width + stray.x];
  // A region dragged inside the red bar, from a quarter to three quarters of
  // its width and over the middle third of the bars' height.
  const double bar = static_cast<double>(w) / 7;
  RECT viewClient{};
  GetClientRect(view, &viewClient);
  const POINT from{shown.picture.left + static_cast<LONG>(bar * (kRedBar + 0.25)), shown.picture.top + h / 5};
  const POINT to{shown.picture.left + static_cast<LONG>(bar * (kRedBar + 0.75)), shown.picture.top + h / 2};
  const POINT middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
  const POINT outside{shown.picture.left + static_cast<LONG>(bar * (kRedBar - 0.5)), middle.y};  // the magenta bar
  const uint32_t before = shown.pixels[static_cast<size_t>(middle.y) * shown.width + middle.x];
  const uint32_t magenta = shown.pixels[static_cast<size_t>(outside.y) * shown.width + outside.x];
  ASSERT_GT(Channel(before, 16), 150) << std::hex << before << ": the red bar is not where it was looked for";
  uint32_t after = before;
  EXPECT_TRUE(DrawRegion(program, view, from, to, middle, before, &after))
      << "the region changed nothing of the red bar; " << program.Failure();
  // Inside, red becomes the mean of green and blue (0 on the red bar); green and blue stay.
  EXPECT_LE(Channel(after, 16), (Channel(after, 8) + Channel(after, 0)) / 2 + kChannelSlack) << std::hex << after;
  EXPECT_NEAR(Channel(after, 8), Channel(before, 8), kChannelSlack);
  EXPECT_NEAR(Channel(after, 0), Channel(before, 0), kChannelSlack);
  const Shown last = ReadView(view);
  ASSERT_FALSE(last.pixels.empty());
  EXPECT_EQ(last.pixels[static_cast<size_t>(outside.y) * last.width + outside.x], magenta)
      << "the magenta bar outside the region changed";
  // The zoom-in button of the horizontal bar (before its 6-pixel zoom drag
  // area, the zoom-out button and the corner box), pressed until the picture
  // is zoomed in so far that the vertical track shows beside its thumb, in the dither.
  const int arrow = GetSystemMetrics(SM_CXHSCROLL), zoomButton = std::max(arrow, kLeastZoomButton);
  const int corner = std::max(GetSystemMetrics(SM_CXVSCROLL), kMinBarSide);
  const int barHeight = std::max(GetSystemMetrics(SM_CYHSCROLL), kLeastHorizontalBar);
  const POINT zoomIn{viewClient.right - corner - zoomButton - kZoomDragArea - zoomButton / 2,
                     viewClient.bottom - barHeight / 2};
  int dithered = 0;
  for (int press = 0; press < kZoomPresses && (dithered = DitheredTrackPairs(view)) <= kLeastDitheredPairs; ++press) {
    program.Click(view, zoomIn);
    program.WaitUntil([&] { return (dithered = DitheredTrackPairs(view)) > kLeastDitheredPairs; }, kZoomWaitMs);
  }
  EXPECT_GT(dithered, kLeastDitheredPairs) << "the zoomed-in view's vertical track shows no dither";
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(window); })) << "the window stays open; " << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring&) { return IDNO; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The pixels of a row of the image area that are the red bar's.
int RedBarWidth(const Shown& s, int y) {
  int red = 0;
  for (int x = 0; x < s.width; ++x) {
    const uint32_t p = s.pixels[static_cast<size_t>(y) * s.width + x];
    if (Channel(p, 16) > kRedOfTheBar && Channel(p, 8) < kRedTakenOut && Channel(p, 0) < kRedTakenOut) ++red;
  }
  return red;
}

// The column of the image area at `x`, a third of the way down, is the first
// bar's grey (every channel bright) or the last bar's blue (blue alone).
bool IsFirstBar(uint32_t p) { return Channel(p, 16) > kRedOfTheBar && Channel(p, 8) > kRedOfTheBar && Channel(p, 0) > kRedOfTheBar; }
bool IsLastBar(uint32_t p) { return Channel(p, 16) < kRedTakenOut && Channel(p, 8) < kRedTakenOut && Channel(p, 0) > kRedOfTheBar; }

// The wheel and the keys of the image view as a user turns and types them: a
// notch forward over the red bar zooms in one level, the red bar under the
// pointer (it shows wider, the pointer still on it); W then goes to the
// picture's left end (the first bar's grey at the area's left edge) and E
// to its right end (the last bar's blue at its right edge).
TEST(RedEyeWindowJourney, AWheelNotchZoomsInAtThePointerAndTheLetterKeysGoToTheEnds) {
  if (!OnADisplay()) GTEST_SKIP() << "the window's picture is read from the screen";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RunningProgram program;
  HWND window = nullptr, view = nullptr;
  Shown shown;
  ASSERT_EQ(StartOnTheBars(program, L"RedEyeWheel", &window, &view, &shown), "") << program.Failure();
  const int w = shown.picture.right - shown.picture.left, h = shown.picture.bottom - shown.picture.top;
  const POINT at{shown.picture.left + static_cast<LONG>(w * (kRedBar + 0.5) / 7), shown.picture.top + h / 3};
  const int fitted = RedBarWidth(shown, at.y);
  ASSERT_GT(fitted, 0) << "no red bar where it was looked for";

  // A notch forward over the red bar, the view taking the keyboard first.
  SetForegroundWindow(window);
  INPUT wheel = MouseInputAt(view, at, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(WHEEL_DELTA);
  int zoomed = fitted;
  for (int turn = 0; turn < kDragTries && zoomed <= fitted; ++turn) {
    PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(view), TRUE);
    INPUT inputs[] = {MouseInputAt(view, at, 0), wheel};
    SendInput(2, inputs, sizeof(INPUT));
    program.WaitUntil([&] {
      const Shown now = ReadView(view);
      return !now.pixels.empty() && (zoomed = RedBarWidth(now, at.y)) > fitted;
    }, kZoomWaitMs);
  }
  EXPECT_GT(zoomed, fitted) << "the wheel did not zoom in: the red bar is " << zoomed << " pixels wide";
  Shown after = ReadView(view);
  ASSERT_FALSE(after.pixels.empty());
  const uint32_t under = after.pixels[static_cast<size_t>(at.y) * after.width + at.x];
  EXPECT_TRUE(Channel(under, 16) > kRedOfTheBar && Channel(under, 0) < kRedTakenOut)
      << std::hex << under << ": the zoom moved the red bar from under the pointer";

  // W and E: the ends of the zoomed-in picture.
  struct EndKey {
    WORD key;
    bool left;
    bool (*shows)(uint32_t);
    const char* what;
  };
  static constexpr EndKey kEnds[] = {{'W', true, &IsFirstBar, "W: the first bar at the left edge"},
                                     {'E', false, &IsLastBar, "E: the last bar at the right edge"}};
  for (const EndKey& end : kEnds) {
    uint32_t edge = 0;
    const bool reached = program.WaitUntil([&] {
      program.PressKeysHere({end.key});
      return program.WaitUntil([&] {
        const Shown now = ReadView(view);
        if (now.pixels.empty()) return false;
        edge = now.pixels[static_cast<size_t>(at.y) * now.width + (end.left ? 0 : now.width - 1)];
        return end.shows(edge);
      }, kZoomWaitMs);
    });
    EXPECT_TRUE(reached) << end.what << " (" << std::hex << edge << "); " << program.Failure();
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(window); })) << "the window stays open; " << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring&) { return IDNO; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A region's own menu and what it reaches: a region dragged over the red bar,
// right-clicked and deleted with the menu's D, gives the bar its red back, and
// so does the menu's A (Delete All) for two regions; a
// region drawn again stays with the media when the window closes, so File >
// Render As renders the bar without its red there, and Ctrl+Z (the window's
// one undo step) takes the region back out of the next render.
TEST(RedEyeWindowJourney, ARegionsMenuDeletesItAndADrawnRegionReachesRendersUntilUndone) {
  if (!OnADisplay()) GTEST_SKIP() << "the window's picture is read from the screen";
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot store;  // the render dialog remembers its choices
  const std::wstring work = WorkFolder(L"RedEyeRegions"), still = work + L"bars.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"bars75.png").c_str(), still.c_str(), FALSE));
  RunningProgram program;
  HWND window = nullptr, view = nullptr;
  ASSERT_EQ(StartOnTheStillsRedEyeWindow(program, Quoted(still) + kRedEyeFirstSecond, &window, &view), "")
      << program.Failure();
  Shown shown;
  ASSERT_TRUE(program.WaitUntil([&] { return ShowsThePicture(view, &shown); }))
      << "the view shows no picture; " << program.Failure();
  const int w = shown.picture.right - shown.picture.left, h = shown.picture.bottom - shown.picture.top;
  const double bar = static_cast<double>(w) / 7;
  const POINT from{shown.picture.left + static_cast<LONG>(bar * (kRedBar + 0.25)), shown.picture.top + h / 5};
  const POINT to{shown.picture.left + static_cast<LONG>(bar * (kRedBar + 0.75)), shown.picture.top + h / 2};
  const POINT middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
  const uint32_t red = shown.pixels[static_cast<size_t>(middle.y) * shown.width + middle.x];
  ASSERT_GT(Channel(red, 16), kRedOfTheBar) << std::hex << red << ": the red bar is not where it was looked for";

  uint32_t now = red;
  ASSERT_TRUE(DrawRegion(program, view, from, to, middle, red, &now)) << "the region changed nothing of the red bar";
  ASSERT_LT(Channel(now, 16), kRedTakenOut) << std::hex << now;
  // The region's menu: a right click inside it, D for Delete.
  ASSERT_TRUE(ChooseFromTheRegionsMenu(program, view, middle, 'D', &now)) << "Delete; " << program.Failure();
  EXPECT_EQ(now, red) << std::hex << now << ": the deleted region's red is not back";
  // Two regions, one above the other within the bars (the lower third of the
  // picture holds no red), and the menu's A for Delete All.
  const POINT topFrom{from.x, shown.picture.top + h / 50}, topTo{to.x, shown.picture.top + h * 3 / 25};
  const POINT topMiddle{(topFrom.x + topTo.x) / 2, (topFrom.y + topTo.y) / 2};
  uint32_t top = red;
  ASSERT_TRUE(DrawRegion(program, view, from, to, middle, red, &now)) << "the first region changed nothing";
  ASSERT_TRUE(DrawRegion(program, view, topFrom, topTo, topMiddle, red, &top)) << "the region above it changed nothing";
  ASSERT_TRUE(ChooseFromTheRegionsMenu(program, view, middle, 'A', &now)) << "Delete All; " << program.Failure();
  EXPECT_EQ(now, red) << std::hex << now << ": the first region's red is not back";
  const Shown cleared = ReadView(view);
  ASSERT_FALSE(cleared.pixels.empty());
  EXPECT_EQ(cleared.pixels[static_cast<size_t>(topMiddle.y) * cleared.width + topMiddle.x], red)
      << "Delete All left the region above";

  ASSERT_TRUE(DrawRegion(program, view, from, to, middle, red, &now)) << "the second region changed nothing";
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(window); })) << "the window stays open; " << program.Failure();
  program.AllowBoxes(false);

  std::wstring out;
  HWND dialog = nullptr;
  ASSERT_EQ(StartRenderThroughTheDialog(program, L"avi", L"NTSC Uncompressed", work + L"region.avi", &out, &dialog), "");
  ASSERT_EQ(WaitForTheDialogsRender(program, out, dialog), "");
  const std::vector<int> inRegion = RenderedRegionMiddle(out, work);
  ASSERT_EQ(inRegion.size(), 3u) << "no 720 x 480 frame decoded from " << Narrow(out);
  EXPECT_LT(inRegion[0], kRedTakenOut) << "the render keeps the red inside the region (green " << inRegion[1]
                                       << ", blue " << inRegion[2] << ")";
  DeleteFileW(out.c_str());

  ASSERT_TRUE(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'})) << "Ctrl+Z; " << program.Failure();
  ASSERT_EQ(RenderThroughTheDialog(program, L"avi", L"NTSC Uncompressed", work + L"undone.avi", &out), "");
  const std::vector<int> undone = RenderedRegionMiddle(out, work);
  ASSERT_EQ(undone.size(), 3u) << "no 720 x 480 frame decoded from " << Narrow(out);
  EXPECT_GT(undone[0], kRedOfTheBar) << "the region outlives Ctrl+Z in the render";
  DeleteFileW(out.c_str());
}

}  // namespace
}  // namespace journey
