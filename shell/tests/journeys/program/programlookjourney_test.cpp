// The program's own skin elements through start-ups of tavro.exe: a skin
// whose Skyns.xml gives fills of the program's element names (a vertical
// gradient below the tracks' headers, solid colours for the track headers,
// the strips above and below them, the mixer strips, the Video Preview, the
// tool windows' title rows, the docking tabs and the status bar) shows them in
// those windows of the frame, and nowhere else: every pixel that differs from
// a run without a skin lies in the track view, a tool window or a tab strip
// (the toolbars and the frame keep their look), and each fill's
// colour shows only in its own window. A skin's picture of the empty
// timeline's name shows, at its own size, where the timeline of a project
// without tracks shows its logo; so do the first item of a skin's image set
// of the logo and the frame of a skin's logo animation. A nine-grid picture fills the rows of the
// track list with its corners at theirs, an ellipse the status bar, and
// skin's texts write the status bar's message, the tool windows' titles and
// the docking tabs' titles.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "skins/tests/bitmapfile.h"

namespace journey {
namespace {

constexpr wchar_t kProgramLookJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kMixerClass[] = L"Tavro.Class.MixerPane";
constexpr wchar_t kPreviewClass[] = L"Tavro.Class.VideoPreview";
constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kStatusBarClass[] = L"QzStatusBar";
constexpr wchar_t kTabStripClass[] = L"Tavro.Class.DockTabs";
// "Open the last project at start-up" and the project it opens: the run opens
// only the file its command line names.
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr wchar_t kLastProject[] = L"10006";
// The windows' stored placements: each run starts from the first run's
// layout, with the track view, the mixer and the preview shown.
constexpr wchar_t kStoredPlacements[] = L"101";

constexpr uint32_t kHeaderBody = 0x30A050, kMixerStrip = 0xA03070, kPreview = 0x2050C0, kTitleRow = 0xC08020;
constexpr uint32_t kListStrip = 0x806040, kStatusBar = 0x40A0A0, kTabStrip = 0x600000, kActiveTab = 0x00C0C0;
constexpr uint32_t kGradientTop = 0x000080, kGradientBottom = 0x00C000;
// The system's gradient and the straight line between its colours may round a level or two apart.
constexpr int kLevelTolerance = 3;
// Each fill covers at least this much of its window; the tone's header
// leaves a strip of a few rows below it, where the gradient nears its second colour.
constexpr size_t kLeastPixels = 400, kLeastGradientPixels = 100, kLeastTabPixels = 50;

const char kProgramLookJourneyDescription[] =
    "<?xml version=\"1.0\"?>\n"
    "<Skyns version=\"1.0\">\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Fill\" mode=\"Gradient\" name=\"Tavro.TrackList.Background.Fill\">\n"
    "      <COLOR1>#000080</COLOR1><COLOR2>#00C000</COLOR2><GRADIENT-MODE>VERTICAL</GRADIENT-MODE>\n"
    "    </SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.TrackHeader.Body.Fill\"><COLOR>#30A050</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.MixerStrip.Background.Fill\"><COLOR>#A03070</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.Preview.Background.Fill\"><COLOR>#2050C0</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.ToolWindow.Header.Fill\"><COLOR>#C08020</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.TrackList.Strip.Fill\"><COLOR>#806040</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.StatusBar.Background.Fill\"><COLOR>#40A0A0</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.DockTabs.Background.Fill\"><COLOR>#600000</COLOR></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Color\" name=\"Tavro.DockTabs.Tab.Active.Fill\"><COLOR>#00C0C0</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

struct ForgetTheProject {
  ForgetTheProject() {
    StoreNumber(kOpenLastProject, 0);
    DeleteStored(kLastProject);
  }
  ~ForgetTheProject() {
    DeleteStored(kOpenLastProject);
    DeleteStored(kLastProject);
    DeleteStored(kStoredPlacements);
  }
};

struct Look {
  Picture picture, statusBar;
  RECT trackView{}, mixer{}, preview{};
  std::vector<RECT> toolWindows, tabStrips;
  static bool In(const std::vector<RECT>& rects, POINT at) {
    for (const RECT& r : rects) {
      if (PtInRect(&r, at)) return true;
    }
    return false;
  }
};

struct WindowSearch {
  HWND frame;
  const wchar_t* className;
  std::vector<RECT>* found;
};

// The shown windows of the class in the frame, in its client area.
std::vector<RECT> WindowsOf(HWND frame, const wchar_t* className) {
  std::vector<RECT> found;
  WindowSearch search{frame, className, &found};
  EnumChildWindows(
      frame,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<WindowSearch*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpW(name, s->className) != 0 || !IsWindowVisible(window)) return TRUE;
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, s->frame, reinterpret_cast<POINT*>(&r), 2);
        s->found->push_back(r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return found;
}

// The window's rectangle in the frame's client area; empty when it is not shown.
RECT InFrame(RunningProgram& program, const wchar_t* className) {
  HWND window = program.FindChild(className);
  RECT r{};
  if (!window || !IsWindowVisible(window)) return r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Starts the program (on the tone, or on nothing), waits until its windows
// show and reads the frame; then, when a wait is given, reads the status bar
// until the wait is satisfied by what it shows.
void RunProgram(Look* look, bool withTheTone = true,
                const std::function<void(RunningProgram&)>& step = nullptr,
                const std::function<bool(const Picture&)>& statusShows = nullptr) {
  DeleteStored(kStoredPlacements);
  RunningProgram program;
  // The opened tone makes the project one to save: closing leaves it unsaved.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(withTheTone ? L"\"" + MediaFolder() + L"tone.wav\"" : L"")) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] {
    look->trackView = InFrame(program, kProgramLookJourneyTrackViewClass);
    look->mixer = InFrame(program, kMixerClass);
    look->preview = InFrame(program, kPreviewClass);
    return !IsRectEmpty(&look->trackView) && !IsRectEmpty(&look->mixer) && !IsRectEmpty(&look->preview);
  })) << "the track view, the mixer and the preview are not all shown";
  ASSERT_TRUE(SettledFramePicture(program, &look->picture)) << program.Failure();
  look->toolWindows = WindowsOf(program.Frame(), kToolWindowClass);
  look->tabStrips = WindowsOf(program.Frame(), kTabStripClass);
  ASSERT_TRUE(AskWindowPicture(program, program.FindChild(kStatusBarClass), &look->statusBar)) << program.Failure();
  if (step) step(program);
  if (statusShows) {
    EXPECT_TRUE(program.WaitUntil([&] {
      return AskWindowPicture(program, program.FindChild(kStatusBarClass), &look->statusBar) &&
             statusShows(look->statusBar);
    })) << "the status bar never showed what was waited for";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// On the straight line from the gradient's top colour to its bottom one.
bool OnTheGradient(uint32_t c) {
  if (Red(c) > kLevelTolerance) return false;
  const double t = Green(c) / static_cast<double>(Green(kGradientBottom));
  const double blue = Blue(kGradientTop) * (1.0 - t);
  return t <= 1.0 && std::abs(Blue(c) - blue) <= kLevelTolerance;
}

POINT PointOf(const Picture& p, size_t i) {
  return POINT{static_cast<LONG>(i % static_cast<size_t>(p.width)), static_cast<LONG>(i / static_cast<size_t>(p.width))};
}

TEST(ProgramLookJourney, ASkinsFillsOfTheProgramsElementsShowInTheirWindowsOnly) {
  const ForgetTheProject forget;
  ASSERT_TRUE(WriteSkinFolder(L"Journey Program Look", kProgramLookJourneyDescription));

  SkinPreference preference;
  Look plain, skinned;
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&plain));
  ASSERT_TRUE(preference.Name("Journey Program Look"));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&skinned));
  ASSERT_TRUE(preference.Name(""));
  RemoveSkinFolder(L"Journey Program Look");

  ASSERT_EQ(plain.picture.width, skinned.picture.width);
  ASSERT_EQ(plain.picture.height, skinned.picture.height);
  ASSERT_TRUE(EqualRect(&plain.trackView, &skinned.trackView)) << "the skin moved the track view";
  const Picture& a = plain.picture;
  const Picture& b = skinned.picture;
  size_t headers = 0, strips = 0, previews = 0, titleRows = 0, listStrips = 0, tabStrips = 0, activeTabs = 0;
  size_t gradient = 0, outside = 0;
  // Per column of the gradient, the lowest green seen below each row: the greens grow downwards.
  std::vector<int> lastGreen(static_cast<size_t>(b.width), -1);
  size_t upwards = 0;
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    const POINT at = PointOf(b, i);
    if (PtInRect(&a.changing, at) || PtInRect(&b.changing, at)) continue;
    const uint32_t c = b.pixels[i];
    const bool inTracks = PtInRect(&skinned.trackView, at) != 0;
    const bool inMixer = PtInRect(&skinned.mixer, at) != 0;
    const bool inPreview = PtInRect(&skinned.preview, at) != 0;
    const bool inToolWindow = Look::In(skinned.toolWindows, at);
    const bool inTabStrip = Look::In(skinned.tabStrips, at);
    if (c != a.pixels[i] && !inTracks && !inToolWindow && !inTabStrip) ++outside;
    if (c == kTabStrip) (inTabStrip ? tabStrips : outside) += 1;
    if (c == kActiveTab) (inTabStrip ? activeTabs : outside) += 1;
    if (c == kTitleRow) (inToolWindow ? titleRows : outside) += 1;
    if (c == kHeaderBody) (inTracks ? headers : outside) += 1;
    if (c == kListStrip) (inTracks ? listStrips : outside) += 1;
    if (c == kMixerStrip) (inMixer ? strips : outside) += 1;
    if (c == kPreview) (inPreview ? previews : outside) += 1;
    if (c != a.pixels[i] && inTracks && OnTheGradient(c)) {
      ++gradient;
      int& last = lastGreen[static_cast<size_t>(at.x)];
      if (Green(c) + kLevelTolerance < last) ++upwards;
      last = Green(c);
    }
  }
  const size_t statusBar = skinned.statusBar.Count(kStatusBar);
  std::printf("[ NOTE     ] headers %zu, strips %zu, preview %zu, title rows %zu, list strips %zu, status bar %zu, "
              "tab strips %zu, front tabs %zu, gradient %zu pixels; %zu elsewhere\n",
              headers, strips, previews, titleRows, listStrips, statusBar, tabStrips, activeTabs, gradient, outside);
  EXPECT_GT(headers, kLeastPixels) << "the track header takes the skin's body fill";
  EXPECT_GT(strips, kLeastPixels) << "the mixer strip takes the skin's background fill";
  EXPECT_GT(previews, kLeastPixels) << "the preview takes the skin's background fill";
  EXPECT_GT(titleRows, kLeastPixels) << "the tool windows' title rows take the skin's header fill";
  ASSERT_FALSE(skinned.toolWindows.empty());
  EXPECT_GT(listStrips, kLeastPixels) << "the strips above and below the track headers take the skin's strip fill";
  EXPECT_GT(statusBar, kLeastPixels) << "the status bar takes the skin's background fill";
  EXPECT_EQ(0u, plain.statusBar.Count(kStatusBar));
  ASSERT_FALSE(skinned.tabStrips.empty()) << "the first run's layout has a docking column with tabs";
  EXPECT_GT(tabStrips, kLeastTabPixels) << "the tab strip takes the skin's background fill";
  EXPECT_GT(activeTabs, kLeastTabPixels) << "the front window's tab takes the skin's fill";
  EXPECT_GT(gradient, kLeastGradientPixels) << "below the headers the skin's gradient shows";
  EXPECT_EQ(0u, upwards) << "the gradient runs from its first colour at the top to its second below";
  EXPECT_EQ(0u, outside) << "the skin's fills change only their own windows: " << Differences(a, b);
  // Without the skin, none of its colours show.
  for (uint32_t colour : {kHeaderBody, kMixerStrip, kPreview, kTitleRow, kListStrip, kStatusBar, kTabStrip, kActiveTab}) EXPECT_EQ(0u, a.Count(colour)) << std::hex << colour;
}

// The picture of the empty timeline: a 24-bit bitmap file of one colour.
constexpr wchar_t kLogoSkin[] = L"Journey Program Logo";
constexpr int kLogoWidth = 64, kLogoHeight = 48;
constexpr uint32_t kLogoColour = 0xE03010;
// The timeline's grid lines run over the empty area, the picture too: a few columns of it.
constexpr int kMostGridColumns = 3;
const char kLogoDescription[] =
    "<Skyns>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Image\" name=\"Tavro.TrackView.Logo.Image\"><FILENAME>logo.bmp</FILENAME></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

// The same picture greyed by the skin's "Disabled" effect: lightness 0.45 + 0.47 * 0.45 of the colour's 0.47.
constexpr wchar_t kGreyLogoSkin[] = L"Journey Program Logo Disabled";
constexpr int kGreyLogoLevel = 169, kGreyLevelTolerance = 1;
const char kGreyLogoDescription[] =
    "<Skyns>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Image\" name=\"Tavro.TrackView.Logo.Image\"><FILENAME>logo.bmp</FILENAME>\n"
    "      <IMAGE-FX><PRESET type=\"Disabled\"/></IMAGE-FX></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

std::string SolidBitmap(int width, int height, uint32_t rgb) {
  return SkinTest_BitmapFile(width, height, [rgb](int, int) { return rgb; });
}

TEST(ProgramLookJourney, ASkinsPictureTakesTheEmptyTimelinesLogoPlace) {
  const ForgetTheProject forget;
  ASSERT_TRUE(WriteSkinFolder(kLogoSkin, kLogoDescription));
  const std::wstring logo = SkinsFolder() + kLogoSkin + L"\\logo.bmp";
  ASSERT_TRUE(WriteBytes(logo, SolidBitmap(kLogoWidth, kLogoHeight, kLogoColour)));

  ASSERT_TRUE(WriteSkinFolder(kGreyLogoSkin, kGreyLogoDescription));
  const std::wstring greyLogo = SkinsFolder() + kGreyLogoSkin + L"\\logo.bmp";
  ASSERT_TRUE(WriteBytes(greyLogo, SolidBitmap(kLogoWidth, kLogoHeight, kLogoColour)));

  SkinPreference preference;
  Look plain, skinned, greyed;
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&plain, false));
  ASSERT_TRUE(preference.Name(Narrow(kLogoSkin)));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&skinned, false));
  ASSERT_TRUE(preference.Name(Narrow(kGreyLogoSkin)));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&greyed, false));
  ASSERT_TRUE(preference.Name(""));
  DeleteFileW(logo.c_str());
  RemoveSkinFolder(kLogoSkin);
  DeleteFileW(greyLogo.c_str());
  RemoveSkinFolder(kGreyLogoSkin);

  const Picture& a = plain.picture;
  const Picture& b = skinned.picture;
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  RECT block{b.width, b.height, 0, 0};
  size_t coloured = 0, outside = 0;
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    const POINT at = PointOf(b, i);
    if (PtInRect(&a.changing, at) || PtInRect(&b.changing, at)) continue;
    if (b.pixels[i] != a.pixels[i] && !PtInRect(&skinned.trackView, at)) ++outside;
    if (b.pixels[i] != kLogoColour) continue;
    ++coloured;
    block = RECT{std::min(block.left, at.x), std::min(block.top, at.y), std::max(block.right, at.x + 1),
                 std::max(block.bottom, at.y + 1)};
  }
  std::printf("[ NOTE     ] the picture's %zu pixels at (%ld, %ld)-(%ld, %ld); %zu changed outside the track view\n",
              coloured, block.left, block.top, block.right, block.bottom, outside);
  EXPECT_EQ(0u, a.Count(kLogoColour)) << "the built-in look draws its own logo";
  EXPECT_LE(coloured, static_cast<size_t>(kLogoWidth * kLogoHeight)) << "the picture, once";
  EXPECT_GE(coloured, static_cast<size_t>((kLogoWidth - kMostGridColumns) * kLogoHeight)) << "the whole picture";
  EXPECT_EQ(kLogoWidth, block.right - block.left);
  EXPECT_EQ(kLogoHeight, block.bottom - block.top);
  RECT inTracks{};
  EXPECT_TRUE(IntersectRect(&inTracks, &block, &skinned.trackView) && EqualRect(&inTracks, &block))
      << "the picture lies in the track view";
  EXPECT_EQ(0u, outside) << Differences(a, b);

  // With the effect, the picture's pixels are grey and nothing else changes.
  const Picture& g = greyed.picture;
  ASSERT_EQ(b.width, g.width);
  ASSERT_EQ(b.height, g.height);
  size_t grey = 0, notGrey = 0, elsewhere = 0;
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    const POINT at = PointOf(b, i);
    if (PtInRect(&b.changing, at) || PtInRect(&g.changing, at)) continue;
    const uint32_t c = g.pixels[i];
    if (b.pixels[i] != kLogoColour) {
      elsewhere += c != b.pixels[i];
      continue;
    }
    const bool isGrey = Red(c) == Green(c) && Green(c) == Blue(c) &&
                        std::abs(Red(c) - kGreyLogoLevel) <= kGreyLevelTolerance;
    (isGrey ? grey : notGrey) += 1;
  }
  std::printf("[ NOTE     ] greyed: %zu grey pixels, %zu not, %zu changed elsewhere\n", grey, notGrey, elsewhere);
  EXPECT_EQ(coloured, grey) << "every pixel of the picture is greyed";
  EXPECT_EQ(0u, elsewhere) << Differences(b, g);
}

// The empty timeline's picture from a skin's strips: an image set's first
// item, and an animation's frame of the moment, each a cell of one strip
// file of three 40 x 30 cells of one colour each.
constexpr wchar_t kStripSkin[] = L"Journey Program Logo Strip";
constexpr wchar_t kAnimationSkin[] = L"Journey Program Logo Animation";
constexpr int kCellWidth = 40, kCellHeight = 30, kCells = 3;
constexpr uint32_t kCellColours[kCells] = {0x20B040, 0xB02060, 0x3060D0};
const char kStripDescription[] =
    "<Skyns>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"ImageSet\" name=\"Tavro.TrackView.Logo.ImageSet\"><FILENAME>strip.bmp</FILENAME>\n"
    "      <ITEM-WIDTH>40</ITEM-WIDTH></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";
const char kAnimationDescription[] =
    "<Skyns>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Animation\" name=\"Tavro.TrackView.Logo.Animation\"><FILENAME>strip.bmp</FILENAME>\n"
    "      <ITEM-WIDTH>40</ITEM-WIDTH><FRAME-RATE>2</FRAME-RATE></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

// Where each cell's colour shows outside the changing areas: its count and the block it covers.
struct CellBlocks {
  size_t count[kCells] = {};
  RECT block[kCells];
};

CellBlocks BlocksOf(const Look& look) {
  CellBlocks found;
  const Picture& p = look.picture;
  for (RECT& r : found.block) r = RECT{p.width, p.height, 0, 0};
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const POINT at = PointOf(p, i);
    if (PtInRect(&p.changing, at)) continue;
    for (int c = 0; c < kCells; ++c) {
      if (p.pixels[i] != kCellColours[c]) continue;
      ++found.count[c];
      RECT& r = found.block[c];
      r = RECT{std::min(r.left, at.x), std::min(r.top, at.y), std::max(r.right, at.x + 1), std::max(r.bottom, at.y + 1)};
    }
  }
  return found;
}

// One cell shown whole (less the grid's columns over it) in the track view, the others not at all.
void ExpectOneCell(const Look& look, int cell, const char* what) {
  const CellBlocks found = BlocksOf(look);
  const RECT& b = found.block[cell];
  std::printf("[ NOTE     ] %s: cell %d's %zu pixels at (%ld, %ld)-(%ld, %ld)\n", what, cell, found.count[cell], b.left,
              b.top, b.right, b.bottom);
  EXPECT_LE(found.count[cell], static_cast<size_t>(kCellWidth * kCellHeight)) << what;
  EXPECT_GE(found.count[cell], static_cast<size_t>((kCellWidth - kMostGridColumns) * kCellHeight)) << what;
  EXPECT_EQ(kCellWidth, b.right - b.left) << what;
  EXPECT_EQ(kCellHeight, b.bottom - b.top) << what;
  RECT inTracks{};
  EXPECT_TRUE(IntersectRect(&inTracks, &b, &look.trackView) && EqualRect(&inTracks, &b)) << what;
  for (int other = 0; other < kCells; ++other) {
    if (other != cell) EXPECT_EQ(0u, found.count[other]) << what << ": cell " << other;
  }
}

TEST(ProgramLookJourney, ASkinsImageSetAndAnimationTakeTheEmptyTimelinesLogoPlace) {
  const ForgetTheProject forget;
  const std::string strip = SkinTest_BitmapFile(kCellWidth * kCells, kCellHeight,
                                                [](int x, int) { return kCellColours[x / kCellWidth]; });
  const std::wstring stripFile = SkinsFolder() + kStripSkin + L"\\strip.bmp";
  const std::wstring animationFile = SkinsFolder() + kAnimationSkin + L"\\strip.bmp";
  ASSERT_TRUE(WriteSkinFolder(kStripSkin, kStripDescription));
  ASSERT_TRUE(WriteBytes(stripFile, strip));
  ASSERT_TRUE(WriteSkinFolder(kAnimationSkin, kAnimationDescription));
  ASSERT_TRUE(WriteBytes(animationFile, strip));

  SkinPreference preference;
  Look set, animated;
  ASSERT_TRUE(preference.Name(Narrow(kStripSkin)));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&set, false));
  ASSERT_TRUE(preference.Name(Narrow(kAnimationSkin)));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&animated, false));
  ASSERT_TRUE(preference.Name(""));
  DeleteFileW(stripFile.c_str());
  RemoveSkinFolder(kStripSkin);
  DeleteFileW(animationFile.c_str());
  RemoveSkinFolder(kAnimationSkin);

  ExpectOneCell(set, 0, "the image set");
  // The frame of the moment the timeline was painted: whichever cell, whole and alone.
  const CellBlocks frames = BlocksOf(animated);
  int shown = 0;
  for (int c = 1; c < kCells; ++c) {
    if (frames.count[c] > frames.count[shown]) shown = c;
  }
  ExpectOneCell(animated, shown, "the animation");
}

// A nine-grid picture for the track list's background and an ellipse for the
// status bar, with the bar's message in a text of the skin. The picture's corners (10 pixels each) keep their size at the
// corners of the rows' area, the top edge is tiled (its columns alternate),
// the other edges and the centre are stretched.
constexpr wchar_t kImageFillSkin[] = L"Journey Image Fills";
constexpr int kGridSize = 30, kGridEdge = 10;
constexpr uint32_t kGridTopLeft = 0xE01030, kGridTopRight = 0x10E030, kGridBottomLeft = 0x3010E0;
constexpr uint32_t kGridBottomRight = 0xE0E010, kGridTopEven = 0x901020, kGridTopOdd = 0x209010;
constexpr uint32_t kGridBottom = 0x102090, kGridLeft = 0x909020, kGridRight = 0x209090, kGridCentre = 0x505860;
constexpr uint32_t kEllipse = 0x20C040, kStatusText = 0xC02080, kTitleText = 0x2040C0, kTabText = 0xE0A000;
// The message (a help topic's) in the skin's colour: at least this many of its pixels.
constexpr size_t kLeastTextPixels = 20;
const char kImageFillDescription[] =
    "<Skyns>\n"
    "  <SKYN-LIST>\n"
    "    <SKYN type=\"Fill\" mode=\"Image\" name=\"Tavro.TrackList.Background.Fill\"><FILENAME>grid.bmp</FILENAME>\n"
    "      <EDGE-RECT>10,10,10,10</EDGE-RECT><EXPAND>STRETCH, STRETCH, TILE, STRETCH, STRETCH</EXPAND></SKYN>\n"
    "    <SKYN type=\"Fill\" mode=\"Ellipse\" name=\"Tavro.StatusBar.Background.Fill\"><COLOR>#20C040</COLOR></SKYN>\n"
    "    <SKYN type=\"Text\" name=\"Tavro.StatusBar.Text\"><COLOR>#C02080</COLOR><FONT><STYLE>BOLD</STYLE></FONT>"
    "</SKYN>\n"
    "    <SKYN type=\"Text\" name=\"Tavro.ToolWindow.Title.Text\"><COLOR>#2040C0</COLOR></SKYN>\n"
    "    <SKYN type=\"Text\" name=\"Tavro.DockTabs.Tab.Text\"><COLOR>#E0A000</COLOR></SKYN>\n"
    "  </SKYN-LIST>\n"
    "</Skyns>\n";

uint32_t GridPixel(int x, int y) {
  const int column = x < kGridEdge ? 0 : x < kGridSize - kGridEdge ? 1 : 2;
  const int row = y < kGridEdge ? 0 : y < kGridSize - kGridEdge ? 1 : 2;
  const uint32_t cells[3][3] = {{kGridTopLeft, x % 2 == 0 ? kGridTopEven : kGridTopOdd, kGridTopRight},
                                {kGridLeft, kGridCentre, kGridRight},
                                {kGridBottomLeft, kGridBottom, kGridBottomRight}};
  return cells[row][column];
}

// The smallest rectangle holding every pixel of the colour inside the area; empty when there is none.
RECT BoundsOf(const Picture& p, uint32_t colour, const RECT& area) {
  RECT bounds{p.width, p.height, 0, 0};
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const POINT at = PointOf(p, i);
    if (p.pixels[i] != colour || !PtInRect(&area, at)) continue;
    bounds = RECT{std::min(bounds.left, at.x), std::min(bounds.top, at.y), std::max(bounds.right, at.x + 1),
                  std::max(bounds.bottom, at.y + 1)};
  }
  return IsRectEmpty(&bounds) ? RECT{} : bounds;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

TEST(ProgramLookJourney, ASkinsNineGridPictureAndEllipseFillTheirWindows) {
  const ForgetTheProject forget;
  ASSERT_TRUE(WriteSkinFolder(kImageFillSkin, kImageFillDescription));
  const std::wstring grid = SkinsFolder() + kImageFillSkin + L"\\grid.bmp";
  ASSERT_TRUE(WriteBytes(grid, SkinTest_BitmapFile(kGridSize, kGridSize, GridPixel)));

  SkinPreference preference;
  Look plain, skinned;
  ASSERT_TRUE(preference.Name(""));
  ASSERT_NO_FATAL_FAILURE(RunProgram(&plain, false));
  ASSERT_TRUE(preference.Name(Narrow(kImageFillSkin)));
  Picture barBeforeHelp;
  // What's This help on the status bar writes its topic into the bar's message.
  const auto askForHelp = [&](RunningProgram& program) {
    barBeforeHelp = skinned.statusBar;
    program.PressKeys({VK_SHIFT, VK_F1});
    // The help mode holds the mouse for the frame until something is clicked.
    const DWORD thread = GetWindowThreadProcessId(program.Frame(), nullptr);
    EXPECT_TRUE(program.WaitUntil([&] {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      return GetGUIThreadInfo(thread, &info) && info.hwndCapture == program.Frame();
    })) << "What's This help did not start";
    HWND bar = program.FindChild(kStatusBarClass);
    RECT client{};
    GetClientRect(bar, &client);
    program.Click(bar, POINT{client.right / 2, client.bottom / 2});
  };
  const auto messageShows = [](const Picture& bar) { return bar.Count(kStatusText) > kLeastTextPixels; };
  ASSERT_NO_FATAL_FAILURE(RunProgram(&skinned, false, askForHelp, messageShows));
  ASSERT_TRUE(preference.Name(""));
  DeleteFileW(grid.c_str());
  RemoveSkinFolder(kImageFillSkin);

  const Picture& b = skinned.picture;
  const RECT& view = skinned.trackView;
  const RECT topLeft = BoundsOf(b, kGridTopLeft, view), topRight = BoundsOf(b, kGridTopRight, view);
  const RECT bottomLeft = BoundsOf(b, kGridBottomLeft, view), bottomRight = BoundsOf(b, kGridBottomRight, view);
  std::printf("[ NOTE     ] corners %s %s %s %s in the track view %s\n", Text(topLeft).c_str(), Text(topRight).c_str(),
              Text(bottomLeft).c_str(), Text(bottomRight).c_str(), Text(view).c_str());
  for (const RECT& corner : {topLeft, topRight, bottomLeft, bottomRight})
    EXPECT_EQ(kGridEdge, corner.bottom - corner.top) << Text(corner);
  // The list draws its edge line over the rows' last column.
  for (const RECT& corner : {topLeft, bottomLeft}) EXPECT_EQ(kGridEdge, corner.right - corner.left) << Text(corner);
  for (const RECT& corner : {topRight, bottomRight}) {
    EXPECT_GE(corner.right - corner.left, kGridEdge - 1) << Text(corner);
    EXPECT_LE(corner.right - corner.left, kGridEdge) << Text(corner);
  }
  // The corners frame one rectangle: the rows' area of the track list.
  EXPECT_EQ(topLeft.top, topRight.top);
  EXPECT_EQ(topLeft.left, bottomLeft.left);
  EXPECT_EQ(topRight.right, bottomRight.right);
  EXPECT_EQ(bottomLeft.bottom, bottomRight.bottom);
  ASSERT_GT(topRight.left, topLeft.right) << "the area is wider than the two corners";
  ASSERT_GT(bottomLeft.top, topLeft.bottom) << "the area is taller than the two corners";
  // The top edge tiled: its columns alternate as the picture's do.
  size_t wrongTop = 0, wrongCentre = 0, wrongSides = 0, centre = 0;
  for (LONG y = topLeft.top; y < topLeft.bottom; ++y) {
    for (LONG x = topLeft.right; x < topRight.left; ++x) {
      const uint32_t expected = (x - topLeft.right) % 2 == 0 ? kGridTopEven : kGridTopOdd;
      wrongTop += b.pixels[static_cast<size_t>(y) * b.width + x] != expected;
    }
  }
  // The centre, the sides and the bottom edge stretched (one colour each).
  for (LONG y = topLeft.bottom; y < bottomLeft.bottom; ++y) {
    for (LONG x = topLeft.left; x < topRight.right; ++x) {
      const uint32_t c = b.pixels[static_cast<size_t>(y) * b.width + x];
      const bool left = x < topLeft.right, right = x >= topRight.left, bottom = y >= bottomLeft.top;
      if (bottom && (left || right)) continue;
      if (!left && !right && !bottom) {
        ++centre;
        wrongCentre += c != kGridCentre;
      } else {
        wrongSides += c != (bottom ? kGridBottom : left ? kGridLeft : kGridRight);
      }
    }
  }
  std::printf("[ NOTE     ] %zu centre pixels; %zu top-edge, %zu centre and %zu side pixels differ\n", centre,
              wrongTop, wrongCentre, wrongSides);
  EXPECT_EQ(0u, wrongTop) << "the top edge is tiled";
  EXPECT_EQ(0u, wrongSides) << "the sides and the bottom edge stretch over the area";
  // The grid lines of an empty list may cross the centre: nearly all of it is the centre's colour.
  EXPECT_LT(wrongCentre, centre / 50) << "the centre stretches over the area";
  EXPECT_EQ(0u, plain.picture.Count(kGridCentre));

  // The ellipse inscribed in the status bar: across nearly all its width and
  // height, never in its corners, and absent without the skin.
  const Picture& bar = barBeforeHelp;
  const RECT whole{0, 0, bar.width, bar.height};
  const RECT ellipse = BoundsOf(bar, kEllipse, whole);
  const size_t ellipsePixels = bar.Count(kEllipse);
  EXPECT_GE(ellipse.right - ellipse.left, bar.width * 9 / 10);
  EXPECT_GE(ellipse.bottom - ellipse.top, bar.height * 7 / 10);
  EXPECT_GT(ellipsePixels, static_cast<size_t>(bar.width) * bar.height * 4 / 10);
  for (const POINT corner : {POINT{0, 0}, POINT{bar.width - 1, 0}, POINT{0, bar.height - 1},
                             POINT{bar.width - 1, bar.height - 1}})
    EXPECT_NE(kEllipse, bar.pixels[static_cast<size_t>(corner.y) * bar.width + corner.x]) << corner.x << ", " << corner.y;
  EXPECT_EQ(0u, plain.statusBar.Count(kEllipse));
  // The status bar writes its message with the skin's text.
  const Picture& helped = skinned.statusBar;
  const RECT text = BoundsOf(helped, kStatusText, whole);
  std::printf("[ NOTE     ] %zu pixels of the message in the skin's colour in %s\n", helped.Count(kStatusText),
              Text(text).c_str());
  EXPECT_EQ(0u, bar.Count(kStatusText)) << "no message before the help";
  EXPECT_GT(helped.Count(kStatusText), kLeastTextPixels);
  EXPECT_LT(text.right, helped.width / 2) << "the message is written at the bar's left";
  EXPECT_EQ(0u, plain.statusBar.Count(kStatusText));

  // The docked tool windows write their titles with the skin's text, in their title rows only.
  size_t titles = 0, elsewhere = 0;
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    if (b.pixels[i] != kTitleText) continue;
    const POINT at = PointOf(b, i);
    (Look::In(skinned.toolWindows, at) ? titles : elsewhere) += 1;
  }
  std::printf("[ NOTE     ] %zu title pixels in the skin's colour in %zu tool windows, %zu elsewhere\n", titles,
              skinned.toolWindows.size(), elsewhere);
  EXPECT_GT(titles, kLeastTextPixels * skinned.toolWindows.size());
  EXPECT_EQ(0u, elsewhere);
  EXPECT_EQ(0u, plain.picture.Count(kTitleText));
  // And the docking columns' tabs theirs, in the tab strips only.
  size_t tabs = 0, offTabs = 0;
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    if (b.pixels[i] == kTabText) (Look::In(skinned.tabStrips, PointOf(b, i)) ? tabs : offTabs) += 1;
  }
  std::printf("[ NOTE     ] %zu tab title pixels in the skin's colour in %zu tab strips, %zu elsewhere\n", tabs,
              skinned.tabStrips.size(), offTabs);
  ASSERT_FALSE(skinned.tabStrips.empty());
  EXPECT_GT(tabs, kLeastTextPixels);
  EXPECT_EQ(0u, offTabs);
  EXPECT_EQ(0u, plain.picture.Count(kTabText));
}

}  // namespace
}  // namespace journey
