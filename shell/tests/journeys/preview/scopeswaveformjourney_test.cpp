// The Video Scopes window's waveform as a user reads it, over the grey ramp's
// PNG (make_levels_media.sh: eight full-height bars, computer RGB
// round(255 k / 7)) opened on the command line, the cursor at its start:
// - "Waveform" chosen in the window's layout list with the mouse and keys
//   shows the waveform alone, each bar's trace at the IRE level of the bar
//   as ffmpeg decodes the still, read the way the engine holds it (studio
//   RGB: 16 + 219 g / 255) at the scopes' default studio range (0 IRE at 16,
//   100 at 235): g / 255 of the way from the 0 line to the 100 line;
// - the Settings button, then "Studio RGB" cleared and OK in its dialog,
//   moves every trace to the computer range (0 IRE at code 0, 100 at 255):
//   black at 6.3 IRE, white at 92.2;
// - at the exit the window keeps its settings (binary metric 3900: layout 1,
//   the studio flag cleared), and the next run shows the waveform again at
//   the computer range.
// The still fitted into the project's frame leaves borders nothing covers:
// they read as studio black, as every output shows them (0 IRE at the studio
// range, 6.3 at the computer range), not below it.
// "Histogram" chosen the same way shows the luma histogram over its scale of
// code values: its 0 and 255 lines frame the plot, the 64, 128 and 192 lines
// stand at their share of it, and each bar's spike stands at the code the
// engine holds the bar at (studio RGB: 16 + 219 g / 255); "RGB Parade" then
// shows each bar's trace at that code, read against its own 0 and 255 lines.
// The traces and lines are read from the scope view's pixels as it draws
// them; the settings the runs change are put back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kScopesWaveViewClass[] = L"__ScopesViewClass__";
constexpr wchar_t kScopesWaveSettingsTitle[] = L"Video Scopes Settings";
constexpr wchar_t kScopesWaveLayoutName[] = L"Waveform";
constexpr wchar_t kScopesWaveMetric[] = L"3900";
constexpr wchar_t kScopesWaveSettingsKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr int kScopesWaveLayoutList = 32980;
constexpr int kScopesWaveSettingsButton = 32981;
constexpr int kScopesWaveStudioCheck = 1597;
constexpr int kScopesWaveLayoutIndex = 1;
constexpr uint32_t kScopesWaveStudioFlag = 1u << 1;
constexpr int kScopesWaveBars = 8;
constexpr int kScopesWaveRampWidth = 720, kScopesWaveRampHeight = 480;
constexpr double kScopesWaveToleranceIre = 2.0;  // the trace's and the lines' rounding to whole rows


// The graticule's 0 and 100 IRE lines (colour 0xDC9800) as the screen's depth gives them back.
bool ScopesWaveIsLine(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::abs(r - 0xDC) <= 4 && std::abs(g - 0x98) <= 4 && b <= 4;
}
// A plotted pixel: the data's level on every channel (the graticule's own
// colours leave blue below 16).
bool ScopesWaveIsTrace(uint32_t p) {
  constexpr uint32_t kLeastLevel = 40;
  return std::min({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu}) >= kLeastLevel;
}

// The waveform as drawn: its 0 and 100 lines, the plot's columns between the
// lines' ends, and each bar's trace level in IRE (NaN where none is seen).
struct ScopesWaveSeen {
  int zeroRow = -1, hundredRow = -1, left = -1, right = -1;
  std::vector<double> ire;
  double borderIre = std::nan("");  // the trace across the whole plot: the frame's uncovered borders
};

ScopesWaveSeen ScopesWaveRead(const Picture& view) {
  ScopesWaveSeen seen;
  auto at = [&](int x, int y) { return view.pixels[static_cast<size_t>(y) * view.width + x]; };
  for (int y = 0; y < view.height; ++y) {
    int n = 0;
    for (int x = 0; x < view.width; ++x) n += ScopesWaveIsLine(at(x, y));
    if (n < view.width / 3) continue;
    if (seen.hundredRow < 0) seen.hundredRow = y;
    seen.zeroRow = y;
  }
  if (seen.hundredRow < 0 || seen.zeroRow - seen.hundredRow < 50) return seen;
  // The black bar's trace lies on the 0 line's left end and the white bar's on
  // the 100 line's right end at the studio range: the other ends are clear.
  for (int x = 0; x < view.width && seen.left < 0; ++x)
    if (ScopesWaveIsLine(at(x, seen.hundredRow))) seen.left = x;
  for (int x = view.width - 1; x >= 0 && seen.right < 0; --x)
    if (ScopesWaveIsLine(at(x, seen.zeroRow))) seen.right = x;
  if (seen.left < 0 || seen.right - seen.left < 8 * kScopesWaveBars) return seen;
  const double barWidth = (seen.right - seen.left + 1.0) / kScopesWaveBars;
  const double ireRows = seen.zeroRow - seen.hundredRow;
  const int top = std::max(0, seen.hundredRow - static_cast<int>(ireRows / 5));
  const int bottom = std::min(view.height - 1, seen.zeroRow + static_cast<int>(ireRows / 5));
  // A trace across the whole plot is not a bar's: the frame's uncovered
  // borders (the still fitted into the project's frame) plot in every column.
  std::vector<bool> acrossTheWidth(static_cast<size_t>(view.height), false);
  for (int y = top; y <= bottom; ++y) {
    int n = 0;
    for (int x = seen.left; x <= seen.right; ++x) n += ScopesWaveIsTrace(at(x, y));
    acrossTheWidth[static_cast<size_t>(y)] = n >= (seen.right - seen.left) * 3 / 4;
  }
  for (int k = 0; k < kScopesWaveBars; ++k) {
    const int middle = seen.left + static_cast<int>((k + 0.5) * barWidth);
    double sum = 0;
    int count = 0;
    // The bar's own rows; a bar as dark as the borders has only theirs.
    for (bool theBorders : {false, true}) {
      for (int x = middle - 2; x <= middle + 2; ++x)
        for (int y = top; y <= bottom; ++y)
          if (acrossTheWidth[static_cast<size_t>(y)] == theBorders && ScopesWaveIsTrace(at(x, y))) sum += y, ++count;
      if (count) break;
    }
    seen.ire.push_back(count ? (seen.zeroRow - sum / count) * 100.0 / ireRows : std::nan(""));
  }
  double borderSum = 0;
  int borderRows = 0;
  for (int y = top; y <= bottom; ++y)
    if (acrossTheWidth[static_cast<size_t>(y)]) borderSum += y, ++borderRows;
  seen.borderIre = borderRows ? (seen.zeroRow - borderSum / borderRows) * 100.0 / ireRows : std::nan("");
  return seen;
}

// Each bar's level as ffmpeg decodes the still (its green, at the middle row).
std::vector<int> ScopesWaveDecodedBars(const std::wstring& ramp, const std::wstring& work) {
  const std::vector<uint8_t> rgb = DecodedRgbFrame(ramp, 0, work);
  std::vector<int> levels;
  if (rgb.size() != static_cast<size_t>(kScopesWaveRampWidth) * kScopesWaveRampHeight * 3) return levels;
  const int barWidth = kScopesWaveRampWidth / kScopesWaveBars;
  for (int k = 0; k < kScopesWaveBars; ++k) {
    const size_t x = static_cast<size_t>(k * barWidth + barWidth / 2), y = kScopesWaveRampHeight / 2;
    levels.push_back(rgb[(y * kScopesWaveRampWidth + x) * 3 + 1]);
  }
  return levels;
}

// The IRE level the waveform puts a bar of computer level `g` at, the engine
// holding it as studio RGB, at the studio range or the computer range.
double ScopesWaveExpectedIre(int g, bool studioRange) {
  const double code = std::round(16 + 219.0 * g / 255.0);
  return studioRange ? (code - 16) * 100.0 / 219.0 : code * 100.0 / 255.0;
}

// The scopes' stored block (24 bytes), empty when the metric is not there.
std::vector<BYTE> ScopesWaveStoredBlock() {
  HKEY key = nullptr;
  std::vector<BYTE> block(64);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kScopesWaveSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD size = static_cast<DWORD>(block.size()), type = 0;
  const LONG read = RegQueryValueExW(key, kScopesWaveMetric, nullptr, &type, block.data(), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_BINARY) return {};
  block.resize(size);
  return block;
}

// The program started on the ramp, the cursor at its start, and the Video
// Scopes shown (with their key when the stored layout did not bring them up).
HWND ScopesWaveOpen(RunningProgram& program, const std::wstring& ramp) {
  if (!program.StartIdle(Quoted(ramp)))
    return nullptr;
  program.PressKeys({VK_HOME});
  auto shownView = [&]() -> HWND {
    HWND view = FindDescendant(program.Frame(), kScopesWaveViewClass);
    if (!view) view = FindDescendant(program.FindOwnWindow(L"Video Scopes"), kScopesWaveViewClass);
    return view && IsWindowVisible(view) ? view : nullptr;
  };
  if (!shownView()) program.PressKeys({VK_CONTROL, VK_MENU, '2'});
  HWND view = nullptr;
  program.WaitUntil([&] { return (view = shownView()) != nullptr; });
  return view;
}

// Reads the view until every bar of `bars` shows its trace within the
// tolerance of where it belongs (a frame can still be on its way), then
// checks each.
void ScopesWaveExpectTraces(RunningProgram& program, HWND view, const std::vector<int>& levels, bool studioRange,
                            int firstBar, int lastBar, const char* when) {
  SCOPED_TRACE(when);
  ScopesWaveSeen seen;
  Picture picture;
  const double borderWanted = ScopesWaveExpectedIre(0, studioRange);  // studio black, as every output shows them
  auto placed = [&] {
    if (!(std::fabs(seen.borderIre - borderWanted) <= kScopesWaveToleranceIre)) return false;
    for (int k = firstBar; k <= lastBar; ++k)
      if (!(std::fabs(seen.ire[k] - ScopesWaveExpectedIre(levels[k], studioRange)) <= kScopesWaveToleranceIre))
        return false;
    return true;
  };
  (void)program.WaitUntil([&] {
    if (!AskWindowPicture(program, view, &picture)) return false;
    seen = ScopesWaveRead(picture);
    return seen.ire.size() == kScopesWaveBars && placed();
  });
  ASSERT_EQ(seen.ire.size(), static_cast<size_t>(kScopesWaveBars))
      << program.Failure() << " the waveform's lines were not found (0 at row " << seen.zeroRow << ", 100 at "
      << seen.hundredRow << ", columns " << seen.left << " to " << seen.right << ")";
  EXPECT_NEAR(seen.borderIre, borderWanted, kScopesWaveToleranceIre) << "the frame's uncovered borders";
  for (int k = firstBar; k <= lastBar; ++k)
    EXPECT_NEAR(seen.ire[k], ScopesWaveExpectedIre(levels[k], studioRange), kScopesWaveToleranceIre)
        << "bar " << k << " (level " << levels[k] << ")";
}

TEST(ScopesWaveformJourney, TheWaveformLayoutShowsTheRampsLevelsInEitherRangeAndIsKept) {
  const KeyTreeSnapshot settings(L"");  // the scopes' block and the window layout its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring ramp = MediaFolder() + L"ramp.png";
  const std::wstring work = WorkFolder(L"scopeswaveform");
  const std::vector<int> levels = ScopesWaveDecodedBars(ramp, work);
  ASSERT_EQ(levels.size(), static_cast<size_t>(kScopesWaveBars)) << "ffmpeg did not decode the ramp";
  DeleteStored(kScopesWaveMetric);  // the scopes' defaults: one vectorscope at the studio range
  auto noSave = [](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; };

  {
    RunningProgram program;
    program.AnswerBoxes(noSave);
    HWND view = ScopesWaveOpen(program, ramp);
    ASSERT_NE(view, nullptr) << "no Video Scopes shown; " << program.Failure();
    HWND list = FindControl(GetParent(view), kScopesWaveLayoutList);
    ASSERT_NE(list, nullptr) << "the scopes' layout list";
    ASSERT_TRUE(ChooseListItemWithKeys(program, list, kScopesWaveLayoutName)) << program.Failure();
    // The black and white bars lie on the 0 and 100 lines at the studio range.
    ScopesWaveExpectTraces(program, view, levels, true, 1, kScopesWaveBars - 2, "studio range");

    HWND toolbar = FindDescendant(GetParent(view), TOOLBARCLASSNAMEW);
    ASSERT_NE(toolbar, nullptr) << "the scopes' toolbar";
    RECT button{};
    ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kScopesWaveSettingsButton, &button) && button.right > button.left);
    program.AllowBoxes(true);
    program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    HWND dialog = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      dialog = program.FindOwnWindow(kScopesWaveSettingsTitle);
      return dialog && IsWindowVisible(dialog);
    }), program) << "the settings button opened no dialog";
    HWND studio = FindControl(dialog, kScopesWaveStudioCheck);
    ASSERT_NE(studio, nullptr);
    ASSERT_EQ(SendMessageW(studio, BM_GETCHECK, 0, 0), BST_CHECKED) << "studio RGB is the default";
    RECT box{};
    GetClientRect(studio, &box);
    program.Click(studio, POINT{box.left + 6, (box.top + box.bottom) / 2});
    ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(studio, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }), program)
        << "the click did not clear Studio RGB";
    program.ClickBoxButton(dialog, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    ScopesWaveExpectTraces(program, view, levels, false, 0, kScopesWaveBars - 1, "computer range");
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  const std::vector<BYTE> block = ScopesWaveStoredBlock();
  ASSERT_EQ(block.size(), 24u) << "the scopes' settings were not kept at the exit";
  int32_t layout = 0;
  uint32_t flags = 0;
  memcpy(&layout, block.data(), sizeof(layout));
  memcpy(&flags, block.data() + sizeof(layout), sizeof(flags));
  EXPECT_EQ(layout, kScopesWaveLayoutIndex);
  EXPECT_EQ(flags & kScopesWaveStudioFlag, 0u) << "flags " << flags;

  RunningProgram again;
  again.AnswerBoxes(noSave);
  HWND view = ScopesWaveOpen(again, ramp);
  ASSERT_NE(view, nullptr) << "no Video Scopes shown in the next run; " << again.Failure();
  HWND list = FindControl(GetParent(view), kScopesWaveLayoutList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ComboItem(list, static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0))), kScopesWaveLayoutName);
  ScopesWaveExpectTraces(again, view, levels, false, 0, kScopesWaveBars - 1, "the next run");
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// A scale of code values as read off a scope: each major line's code (0, 64,
// 128, 192, 255, read at its place between the 0 and 255 lines) and the codes
// where the bars' plots lie, darkest first, with a text of both for a failure.
struct ScopesScaleSeen {
  std::vector<double> lineCodes;
  std::vector<double> codes;
  std::string listed;
};

constexpr int kScopesMajorCodes[] = {0, 64, 128, 192, 255};

// Places (columns or rows) read as codes: `lines` the major lines' places,
// `plotted[i]` how much plot place i holds, `least` the least that counts as
// a bar's; `rising` whether codes grow with the place (columns) or fall (rows).
ScopesScaleSeen ScopesScaleRead(const std::vector<int>& lines, const std::vector<int>& plotted, int least,
                                bool rising) {
  ScopesScaleSeen seen;
  seen.listed = "lines at";
  for (int at : lines) seen.listed += " " + std::to_string(at);
  if (lines.size() != std::size(kScopesMajorCodes)) return seen;
  const int zero = rising ? lines.front() : lines.back(), top = rising ? lines.back() : lines.front();
  auto codeAt = [&](double at) { return (at - zero) * 255.0 / (top - zero); };
  for (int at : lines) seen.lineCodes.push_back(codeAt(at));
  if (!rising) std::reverse(seen.lineCodes.begin(), seen.lineCodes.end());
  // Runs of places holding a bar, a little past the ends (a bar at the
  // computer range's black or white lies on a line).
  const int from = std::max(0, std::min(zero, top) - 3);
  const int to = std::min(static_cast<int>(plotted.size()) - 1, std::max(zero, top) + 3);
  int runStart = -1;
  for (int at = from; at <= to + 1; ++at) {
    const bool bar = at <= to && plotted[static_cast<size_t>(at)] >= least;
    if (bar && runStart < 0) runStart = at;
    if (!bar && runStart >= 0) {
      seen.codes.push_back(codeAt((runStart + at - 1) / 2.0));
      runStart = -1;
    }
  }
  if (!rising) std::reverse(seen.codes.begin(), seen.codes.end());
  seen.listed += "; plots at codes";
  for (double c : seen.codes) seen.listed += " " + std::to_string(c);
  return seen;
}

// The histogram: its major lines are the columns the line colour fills a
// third of or more; a bar's spike, the columns whose bars reach three
// quarters of the tallest (the bars' edges, blended by the fit into the
// project's frame, hold far fewer pixels: lower bars on the log scale).
ScopesScaleSeen ScopesHistogramRead(const Picture& view) {
  auto at = [&](int x, int y) { return view.pixels[static_cast<size_t>(y) * view.width + x]; };
  std::vector<int> lines, heights(static_cast<size_t>(view.width), 0);
  for (int x = 0; x < view.width; ++x) {
    int line = 0;
    for (int y = 0; y < view.height; ++y) {
      line += ScopesWaveIsLine(at(x, y));
      heights[static_cast<size_t>(x)] += ScopesWaveIsTrace(at(x, y));
    }
    if (line >= view.height / 3 && (lines.empty() || lines.back() != x - 1)) lines.push_back(x);
  }
  int tallest = 0;
  if (lines.size() >= 2)
    for (int x = lines.front() + 1; x < lines.back(); ++x) tallest = std::max(tallest, heights[static_cast<size_t>(x)]);
  if (lines.size() >= 2) heights[static_cast<size_t>(lines.back())] = 0;  // the 255 line's own column
  return ScopesScaleRead(lines, heights, std::max(1, (tallest * 3 + 3) / 4), true);
}

// A parade trace's pixel: its channel's level with the other two at half of
// it (the graticule's colours have no blue).
bool ScopesParadeIsTrace(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  const int most = std::max({r, g, b}), least = std::min({r, g, b});
  return most >= 60 && least * 4 >= most;
}

// The RGB parade: its major lines are the rows the line colour fills a third
// of or more; a bar's trace, the rows holding a sixteenth of the width in
// trace pixels (a bar covers an eighth of each channel's column, its blended
// edges a pixel or two).
ScopesScaleSeen ScopesParadeRead(const Picture& view) {
  auto at = [&](int x, int y) { return view.pixels[static_cast<size_t>(y) * view.width + x]; };
  std::vector<int> lines, traces(static_cast<size_t>(view.height), 0);
  for (int y = 0; y < view.height; ++y) {
    int line = 0;
    for (int x = 0; x < view.width; ++x) {
      line += ScopesWaveIsLine(at(x, y));
      traces[static_cast<size_t>(y)] += ScopesParadeIsTrace(at(x, y));
    }
    if (line >= view.width / 3 && (lines.empty() || lines.back() != y - 1)) lines.push_back(y);
  }
  return ScopesScaleRead(lines, traces, std::max(1, view.width / 16), false);
}

TEST(ScopesWaveformJourney, TheHistogramAndTheRgbParadeShowEachBarAtItsCodeOnTheirScales) {
  const KeyTreeSnapshot settings(L"");  // the scopes' block and the window layout the run keeps put back
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr double kToleranceCodes = 3.0;  // a plot's width and the lines' rounding to whole pixels
  const std::wstring ramp = MediaFolder() + L"ramp.png";
  const std::vector<int> levels = ScopesWaveDecodedBars(ramp, WorkFolder(L"scopesscales"));
  ASSERT_EQ(levels.size(), static_cast<size_t>(kScopesWaveBars)) << "ffmpeg did not decode the ramp";
  std::vector<double> wanted;  // the codes the engine holds the bars at (studio RGB)
  for (int g : levels) wanted.push_back(std::round(16 + 219.0 * g / 255.0));
  const struct {
    const wchar_t* layout;
    ScopesScaleSeen (*read)(const Picture&);
  } scopes[] = {{L"Histogram", &ScopesHistogramRead}, {L"RGB Parade", &ScopesParadeRead}};
  for (const auto& scope : scopes) {
    SCOPED_TRACE(Narrow(scope.layout));
    // Each layout chosen in a run of its own, from the scopes' defaults.
    DeleteStored(kScopesWaveMetric);
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    HWND view = ScopesWaveOpen(program, ramp);
    ASSERT_NE(view, nullptr) << "no Video Scopes shown; " << program.Failure();
    HWND list = FindControl(GetParent(view), kScopesWaveLayoutList);
    ASSERT_NE(list, nullptr) << "the scopes' layout list";
    ASSERT_TRUE(ChooseListItemWithKeys(program, list, scope.layout)) << program.Failure();
    auto closeTo = [&](const std::vector<double>& seen, const std::vector<double>& want) {
      if (seen.size() != want.size()) return false;
      for (size_t k = 0; k < seen.size(); ++k)
        if (!(std::fabs(seen[k] - want[k]) <= kToleranceCodes)) return false;
      return true;
    };
    Picture picture;
    ScopesScaleSeen seen;
    (void)program.WaitUntil([&] {
      if (!AskWindowPicture(program, view, &picture)) return false;
      seen = scope.read(picture);
      return closeTo(seen.codes, wanted);
    });
    ASSERT_EQ(seen.lineCodes.size(), std::size(kScopesMajorCodes)) << program.Failure() << " " << seen.listed;
    for (size_t i = 0; i < seen.lineCodes.size(); ++i)
      EXPECT_NEAR(seen.lineCodes[i], kScopesMajorCodes[i], 1.0) << "the line of code " << kScopesMajorCodes[i];
    ASSERT_EQ(seen.codes.size(), wanted.size()) << seen.listed;
    for (size_t k = 0; k < wanted.size(); ++k)
      EXPECT_NEAR(seen.codes[k], wanted[k], kToleranceCodes) << "bar " << k << " (level " << levels[k] << "); "
                                                             << seen.listed;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
}

}  // namespace
}  // namespace journey
