// A new project at its factory 29.97 fps in time and frames, opened on a
// still of 75 % colour bars (ffmpeg's smptebars), as the user sees it:
// - the time ruler names whole seconds at its ticks (10 s apart): every
//   label's frame digits are drawn as those of the first label read, "00",
//   where the ticks, moved onto the nearest 29.97 fps frame, once read
//   00:00:19:29 at 20 s and 00:00:29:29 at 30 s;
// - the Video Scopes window (Ctrl+Alt+2) plots the bars' vectorscope dots
//   inside its 100 ring, and each bar's dots inside its target box, where a
//   reference made here from the BT.601 colour differences puts them.
// Both are read from the windows' pixels as the program draws them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/timeline/rulerlabels.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace ruler_scopes {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kScopeViewClass[] = L"__ScopesViewClass__";
constexpr int kRulerSearchRows = 80;  // the ruler lies in the strip's top rows
constexpr int kLeastTicks = 4;  // 0, 10, 20 and 30 s, or closer


// A window of the class among the window's children, theirs and so on.
HWND Descendant(HWND root, const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    HWND found;
  } search{className, nullptr};
  if (!root) return nullptr;
  EnumChildWindows(
      root,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpW(name, s->className) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The vectorscope as drawn: its centre (where the axes cross), its units per
// pixel (the axes stop 30 units short of the centre) and its plotted dots.
struct ScopeSeen {
  double cx = 0, cy = 0, pixelsPerUnit = 0;
  std::vector<POINT> dots;
};

// A plotted pixel: the data's level is added onto every channel of the
// graticule, whose own colours leave blue below 16, so a dot under a target's
// label or a ring still shows in all three.
bool IsDot(uint32_t p) {
  constexpr uint32_t kLeastLevel = 40;
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::min({r, g, b}) >= kLeastLevel;
}

// The graticule's text colour, of the rings and axes (0xDC9800), as the
// screen's depth gives it back.
bool IsAxis(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::abs(r - 0xDC) <= 4 && std::abs(g - 0x98) <= 4 && b <= 4;
}

ScopeSeen ReadScope(const Picture& view) {
  ScopeSeen seen;
  auto at = [&](int x, int y) { return view.pixels[static_cast<size_t>(y) * view.width + x]; };
  int bestRow = -1, bestRowCount = 0, bestColumn = -1, bestColumnCount = 0;
  for (int y = 0; y < view.height; ++y) {
    int n = 0;
    for (int x = 0; x < view.width; ++x) n += IsAxis(at(x, y));
    if (n > bestRowCount) bestRowCount = n, bestRow = y;
  }
  for (int x = 0; x < view.width; ++x) {
    int n = 0;
    for (int y = 0; y < view.height; ++y) n += IsAxis(at(x, y));
    if (n > bestColumnCount) bestColumnCount = n, bestColumn = x;
  }
  if (bestRow < 0 || bestColumn < 0) return seen;
  seen.cx = bestColumn;
  seen.cy = bestRow;
  // The axes run across the graph area; the horizontal one leaves a gap 60 units wide at the centre.
  int areaLeft = 0, areaRight = view.width - 1, areaTop = 0, areaBottom = view.height - 1;
  while (areaLeft < bestColumn && !IsAxis(at(areaLeft, bestRow))) ++areaLeft;
  while (areaRight > bestColumn && !IsAxis(at(areaRight, bestRow))) --areaRight;
  while (areaTop < bestRow && !IsAxis(at(bestColumn, areaTop))) ++areaTop;
  while (areaBottom > bestRow && !IsAxis(at(bestColumn, areaBottom))) --areaBottom;
  int left = bestColumn, right = bestColumn;
  while (left > areaLeft && !IsAxis(at(left, bestRow))) --left;
  while (right < areaRight && !IsAxis(at(right, bestRow))) ++right;
  seen.pixelsPerUnit = (right - left) / 60.0;
  for (int y = areaTop + 1; y < areaBottom; ++y)
    for (int x = areaLeft + 1; x < areaRight; ++x)
      if (IsDot(at(x, y))) seen.dots.push_back(POINT{x, y});
  return seen;
}

// Where a 75 % bar lands, in units from the centre (x right, y up): twice the
// IRE of its BT.601 colour differences in studio RGB (black 16, white 235).
void BarTarget(double r, double g, double b, double* u, double* v) {
  const double R = 16 + 219 * r, G = 16 + 219 * g, B = 16 + 219 * b;
  const double y = 0.299 * R + 0.587 * G + 0.114 * B;
  const double ire = 100.0 / 219.0;
  *u = 2 * ire * 0.492 * (B - y);
  *v = 2 * ire * 0.877 * (R - y);
}

TEST(RulerScopesJourney, TheRulerNamesWholeSecondsAndTheBarsLandInTheirTargets) {
  const StoreSnapshot store;  // the scopes it shows keep their settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring bars = MediaFolder() + L"bars75.png";
  ASSERT_TRUE(FileExists(bars));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return static_cast<int>(IDOK);
    return text.find(L"Save changes") != std::wstring::npos ? static_cast<int>(IDNO) : 0;
  });
  // Three times: a timeline of 30 s, its ruler past the 20 s and 30 s ticks.
  ASSERT_TRUE(program.Start(Quoted(bars) + L" " + Quoted(bars) + L" " + Quoted(bars))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);

  // The ruler as the opened stills left it, read until two reads agree.
  RECT client{};
  GetClientRect(strip, &client);
  const RECT top{0, 0, client.right, std::min<LONG>(client.bottom, kRulerSearchRows)};
  RulerPart part, previous;
  auto settled = [&] {
    previous = part;
    return AskRulerPart(program, strip, top, &part) && part.pixels == previous.pixels;
  };
  ASSERT_TRUE(program.WaitUntil([&] { return settled() && FindRuler(part).ticks.size() >= 3; })) << program.Failure();
  const RulerPart opened = part;

  // The whole timeline in view (Ctrl+Down), the cursor at its start (Home):
  // the ruler changes (the keys are taken in turn) and settles again.
  program.PressKeys({VK_CONTROL, VK_DOWN});
  program.PressKeys({VK_HOME});
  RulerSeen ruler;
  ASSERT_TRUE(program.WaitUntil([&] {
    if (!settled() || part.pixels == opened.pixels) return false;
    ruler = FindRuler(part);
    return ruler.ticks.size() >= static_cast<size_t>(kLeastTicks);
  })) << program.Failure() << " ticks seen: " << ruler.ticks.size();
  const std::vector<RulerGlyph> first = LabelGlyphs(part, ruler, 0);
  ASSERT_GE(first.size(), 4u) << "the first label's characters";
  int compared = 0;
  for (size_t t = 1; t < ruler.ticks.size(); ++t) {
    const std::vector<RulerGlyph> label = LabelGlyphs(part, ruler, t);
    if (label.size() != first.size()) continue;  // cut off at the pane's edge
    ++compared;
    const bool sameFrames = label[label.size() - 1] == first[first.size() - 1] &&
                            label[label.size() - 2] == first[first.size() - 2];
    EXPECT_TRUE(sameFrames) << "the frame digits of the label at tick " << t << " (x " << ruler.ticks[t]
                            << ") are not the first label's";
  }
  EXPECT_GE(compared, kLeastTicks - 2);

  // The Video Scopes window on the bars.
  program.PressKeys({VK_CONTROL, VK_MENU, '2'});
  HWND view = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] {
    view = Descendant(program.Frame(), kScopeViewClass);
    if (!view) view = Descendant(program.FindOwnWindow(L"Video Scopes"), kScopeViewClass);
    return view && IsWindowVisible(view);
  })) << program.Failure();
  Picture picture;
  ScopeSeen scope;
  auto unitsOf = [&](const POINT& p, double* u, double* v) {
    *u = (p.x - scope.cx) / scope.pixelsPerUnit;
    *v = (scope.cy - p.y) / scope.pixelsPerUnit;
  };
  struct Bar {
    const char* name;
    double r, g, b;
  };
  const Bar kBars[] = {{"R", 0.75, 0, 0},     {"Yl", 0.75, 0.75, 0}, {"G", 0, 0.75, 0},
                       {"Cy", 0, 0.75, 0.75}, {"B", 0, 0, 0.75},     {"Mg", 0.75, 0, 0.75}};
  // The dots of a bar inside its target box (0.8 to 1.2 of its length, 10
  // degrees either side).
  auto dotsInBox = [&](const Bar& bar, double* length) {
    double tu, tv;
    BarTarget(bar.r, bar.g, bar.b, &tu, &tv);
    *length = std::hypot(tu, tv);
    const double angle = std::atan2(tv, tu);
    int inBox = 0;
    for (const POINT& p : scope.dots) {
      double u, v;
      unitsOf(p, &u, &v);
      const double turn = std::fabs(std::remainder(std::atan2(v, u) - angle, 2 * std::acos(-1.0)));
      const double radius = std::hypot(u, v);
      inBox += radius >= 0.8 * *length && radius <= 1.2 * *length && turn <= 10.0 * std::acos(-1.0) / 180.0;
    }
    return inBox;
  };
  // Read until every bar has its dots: under load the window can be read
  // while the scope still shows a picture it has not finished analysing.
  auto everyBarSeen = [&] {
    for (const Bar& bar : kBars) {
      double length;
      if (dotsInBox(bar, &length) == 0) return false;
    }
    return true;
  };
  (void)program.WaitUntil([&] {
    if (!AskWindowPicture(program, view, &picture)) return false;
    scope = ReadScope(picture);
    return scope.pixelsPerUnit > 0 && scope.dots.size() >= 6 && everyBarSeen();
  });
  ASSERT_TRUE(scope.pixelsPerUnit > 0 && scope.dots.size() >= 6)
      << program.Failure() << " dots seen: " << scope.dots.size();

  constexpr double kSlackUnits = 3.0;  // a dot's neighbours and the centre's rounding
  for (const POINT& p : scope.dots) {
    double u, v;
    unitsOf(p, &u, &v);
    EXPECT_LE(std::hypot(u, v), 100.0 + kSlackUnits) << "a dot outside the 100 ring at " << p.x << "," << p.y;
  }
  for (const Bar& bar : kBars) {
    double length;
    EXPECT_GT(dotsInBox(bar, &length), 0) << bar.name << " has no dot in its target box (at " << length << " units)";
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace ruler_scopes
}  // namespace journey
