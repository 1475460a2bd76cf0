#include "shell/tests/journeys/audio/mixerfaders.h"

#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzuifont.h"

namespace journey {
namespace {

// The UI fonts the pan square's side (the normal font) and the fader's label
// (the small font) are measured in, and the pixels between that label and
// the square.
constexpr int kPanSquareFont = 100, kFaderLabelFont = 110;
constexpr int kFaderLabelPad = 4, kPanSquareAboveLabel = 3;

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

std::vector<HWND> SettledMixerFaders(RunningProgram& program, DWORD settleMs) {
  std::vector<HWND> faders = MixerFaders(program);
  DWORD since = GetTickCount();
  program.WaitUntil([&] {
    const std::vector<HWND> now = MixerFaders(program);
    if (now.size() != faders.size()) {
      faders = now;
      since = GetTickCount();
    }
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
  int side = 3 * QzGetUIFontTextHeight(kPanSquareFont, L"Ag");
  if (!(side & 1)) --side;
  const int label = QzGetUIFontTextHeight(kFaderLabelFont, L"Vol") + kFaderLabelPad;
  return POINT{topRight.x + side / 4, topRight.y - label - kPanSquareAboveLabel - side / 2};
}

}  // namespace journey
