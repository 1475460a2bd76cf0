/*
 * Finds the mixer's faders in another process by walking its windows, and works out from a fader's
 * rectangle where other parts of its strip lie. The search goes through the top-level windows,
 * then their descendants, keeping visible ones of the fader class. The points are measured from
 * the fader with font heights and fixed pixel counts taken in the calling process, so they hold
 * only while these match the program's own layout. They come out in client coordinates of the
 * pane, the fader's parent.
 */
#include "shell/tests/journeys/audio/mixerfaders.h"

#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzuifont.h"

namespace journey {
namespace {

// The UI fonts the strip's rows (the normal font) and the fader's label (the
// small font) are measured in, the pixels between that label and the pan
// square, and the button row's layout (MixerStripButton).
constexpr int kStripRowFont = 100, kFaderLabelFont = 110;
constexpr int kFaderLabelPad = 4, kPanSquareAboveLabel = 3;
constexpr int kStripButtonHeight = 18, kStripButtonWidth = 20, kStripFaderInset = 2;
constexpr int kStripPanRowLines = 3, kStripAutomationExtra = 2, kStripRowGap = 1;
constexpr int kStripMeterFrame = 2, kStripMeterWidth = 16;

struct FaderSearch {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK FaderChild(HWND window, LPARAM lParam) {
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, kFaderClassName) == 0 && IsWindowVisible(window))
    reinterpret_cast<FaderSearch*>(lParam)->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK FadersIn(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<FaderSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process) EnumChildWindows(window, &FaderChild, lParam);
  return TRUE;
}

}  // namespace

std::vector<HWND> MixerFaders(const RunningProgram& program) {
  FaderSearch search{GetProcessId(program.Process()), {}};
  EnumWindows(&FadersIn, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The settling time starts again whenever the count changes. The wait's result is not looked at,
// so the caller gets the last list taken, which can be empty.
std::vector<HWND> SettledMixerFaders(RunningProgram& program, DWORD settleMs) {
  std::vector<HWND> faders = MixerFaders(program);
  DWORD since = GetTickCount();
  program.WaitUntil([&] {
    const std::vector<HWND> now = MixerFaders(program);
    if (now.size() != faders.size()) {
      faders = now;
      since = GetTickCount();
    }
    // The unsigned difference stays right when the tick count wraps to zero.
    return !faders.empty() && GetTickCount() - since >= settleMs;
  });
  return faders;
}

HWND LowestMixerFader(const std::vector<HWND>& faders) {
  HWND lowest = nullptr;
  LONG lowestTop = 0;
  for (HWND fader : faders) {
    RECT r{};
    GetWindowRect(fader, &r);
    // Screen y grows downwards, so the largest top is the lowest; of equal tops the first found
    // stays.
    if (!lowest || r.top > lowestTop) lowest = fader, lowestTop = r.top;
  }
  return lowest;
}

POINT MixerPanSquare(HWND fader, HWND* pane) {
  RECT faderRect{};
  GetWindowRect(fader, &faderRect);
  *pane = GetParent(fader);
  POINT topRight{faderRect.right, faderRect.top};
  ScreenToClient(*pane, &topRight);
  int side = 3 * QzGetUIFontTextHeight(kStripRowFont, L"Ag");
  // The side is made odd: a text height of 16 gives 48, then 47.
  if (!(side & 1)) --side;
  const int label = QzGetUIFontTextHeight(kFaderLabelFont, L"Vol") + kFaderLabelPad;
  // With side 47 and label 17 the point is 11 right of the fader's right edge and 17 + 3 + 23 = 43
  // above its top.
  return POINT{topRight.x + side / 4, topRight.y - label - kPanSquareAboveLabel - side / 2};
}

POINT MixerMeterMiddle(HWND fader, HWND* pane) {
  RECT faderRect{};
  GetWindowRect(fader, &faderRect);
  *pane = GetParent(fader);
  MapWindowPoints(nullptr, *pane, reinterpret_cast<POINT*>(&faderRect), 2);
  return POINT{faderRect.right + kStripMeterFrame + kStripMeterWidth / 2, (faderRect.top + faderRect.bottom) / 2};
}

MixerPanRow MixerPanRowOf(HWND pane, HWND fader, int gapUnder) {
  MixerPanRow row{};
  GetWindowRect(fader, &row.fader);
  MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&row.fader), 2);
  row.height = kStripPanRowLines * QzGetUIFontTextHeight(kStripRowFont, L"Ag");
  if (!(row.height & 1)) --row.height;
  row.top = row.fader.top - QzGetUIFontTextHeight(kFaderLabelFont, L"Vol") - kFaderLabelPad - gapUnder - row.height;
  return row;
}

POINT MixerStripButton(HWND pane, HWND fader, int which) {
  const MixerPanRow pan = MixerPanRowOf(pane, fader, kStereoPanRowGap);
  const RECT& r = pan.fader;
  const int panTop = pan.top;
  const int automationRow = QzGetUIFontTextHeight(kStripRowFont, L"Auto Touch") + kStripAutomationExtra;
  // Stacked upwards from the pan row: gap, automation row, gap, buttons.
  const int buttonsTop = panTop - kStripRowGap - automationRow - kStripRowGap - kStripButtonHeight;
  const int left = r.left - kStripFaderInset;
  // `which` counts from 0: button 2 is centred 2 * 20 + 10 = 50 pixels from the strip's left.
  return POINT{left + which * kStripButtonWidth + kStripButtonWidth / 2, buttonsTop + kStripButtonHeight / 2};
}

}  // namespace journey
