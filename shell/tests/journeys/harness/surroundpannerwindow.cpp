#include "shell/tests/journeys/harness/surroundpannerwindow.h"

#include "audio/mixer/surroundpanner.h"
#include "kernel/ui/qzpan.h"

namespace journey {
namespace {

constexpr int kPannerClassLength = 64;

struct PannerWindowSearch {
  DWORD process;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK PannerSearchChild(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<PannerWindowSearch*>(lParam);
  wchar_t cls[kPannerClassLength] = {};
  GetClassNameW(window, cls, kPannerClassLength);
  if (lstrcmpW(cls, search->cls) == 0 && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK PannerSearchIn(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<PannerWindowSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process) EnumChildWindows(window, &PannerSearchChild, lParam);
  return search->found == nullptr;
}

}  // namespace

HWND ShownSurroundPanner(const RunningProgram& program) {
  PannerWindowSearch search{GetProcessId(program.Process()), kSurroundPannerClass, nullptr};
  EnumWindows(&PannerSearchIn, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND SurroundPannerPanArea(HWND panner) {
  if (!panner) return nullptr;
  PannerWindowSearch search{0, kPanClassName, nullptr};
  EnumChildWindows(panner, &PannerSearchChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace journey
