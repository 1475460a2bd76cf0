// The four video scopes of one 1920x1080 frame, as the scopes window plots
// them in its four-panel layout (each plot rectangle 600x360): vectorscope,
// luminance waveform, histogram of luminance, red, green and blue (counting
// every pixel and drawing the bars) and RGB parade, each followed by its
// graticule overlay. Frames a second of each scope and of all four, one thread
// and all threads. The frame: a raw BGRA file (bench/scopes.sh makes it from a
// photograph), else a generated detailed picture.
// Usage: scopes.exe [frame.bgra]
//        scopes.exe --show LAYOUT SECONDS [frame.bgra]   the scopes window on
//            screen with that layout (0..7) and the frame measured, for a
//            screenshot (bench/scopes.sh --shots DIR)
#include <omp.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "preview/scopes/scopeanalysis.h"
#include "preview/scopes/scopeswindow.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr int32_t kPlotW = 600, kPlotH = 360;
constexpr double kSeconds = 1.5;

std::vector<uint8_t> MakeFrame(const char* path) {
  std::vector<uint8_t> d = bench::ReadAll(path);
  if (d.size() == static_cast<size_t>(kW) * kH * 4) return d;
  d.assign(static_cast<size_t>(kW) * kH * 4, 0);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint8_t* p = &d[(static_cast<size_t>(y) * kW + x) * 4];
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.011) + (seed >> 28));
      p[1] = static_cast<uint8_t>(128 + 100 * std::sin(y * 0.017 + x * 0.003));
      p[2] = static_cast<uint8_t>((x ^ y) & 255);
      p[3] = 255;
    }
  return d;
}

struct Scopes {
  std::vector<uint8_t> image;
  ScopeImage view;
  ScopeRect plot{1, 1, kPlotW, kPlotH};
  GraticuleOverlay overlay[4];
  ScopeHistogram histogram{};
  Scopes() : image(static_cast<size_t>(kPlotW + 2) * (kPlotH + 2) * 4) {
    view.top = image.data();
    view.stride = (kPlotW + 2) * 4;
    view.width = kPlotW + 2;
    view.height = kPlotH + 2;
    // A sparse graticule: a line every 40 rows.
    for (int32_t y = plot.top; y <= plot.bottom; y += 40)
      for (int32_t x = plot.left; x <= plot.right; ++x) std::memcpy(view.Pixel(x, y), "\x00\x98\xDC\x00", 4);
    for (GraticuleOverlay& o : overlay) GraticuleOverlay_Capture(&o, view, plot);
  }
  void Clear() {
    for (int32_t y = plot.top; y <= plot.bottom + 1; ++y) std::memset(view.Pixel(plot.left, y), 0, (plot.Width() + 1) * 4);
  }
  void Run(int32_t which, const ScopeFrame& f) {
    Clear();
    const ScopeSettings s;
    switch (which) {
      case 0: Scope_PlotVectorscope(view, plot, s, kScopeModeVectorNormal, f); break;
      case 1: Scope_PlotWaveform(view, plot, s, kScopeModeWaveLuma, f); break;
      case 2:
        Scope_CountHistogram(&histogram, kScopeModeHistAll, f);
        Scope_DrawHistogram(view, plot, kScopeModeHistAll, histogram, int64_t{f.width} * f.height);
        break;
      default: Scope_PlotParade(view, plot, f); break;
    }
    GraticuleOverlay_Apply(overlay[which], view);
  }
};

// Frames a second of `which` (4: all four in turn).
double Rate(Scopes& scopes, int32_t which, const ScopeFrame& f) {
  int64_t frames = 0;
  const double start = bench::WallSeconds();
  double now = start;
  while (now - start < kSeconds) {
    if (which == 4)
      for (int32_t i = 0; i < 4; ++i) scopes.Run(i, f);
    else
      scopes.Run(which, f);
    ++frames;
    now = bench::WallSeconds();
  }
  return frames / (now - start);
}

// The window as a user sees it: the layout chosen, the frame delivered, then
// the window's messages for `seconds`, hovering over the second panel.
int Show(int layout, int seconds, const std::vector<uint8_t>& bytes) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  HQZMETRIC key = nullptr;
  QzMetric_Open(L"TavroScopesShot", 1, nullptr, &key);
  ScopesWindow_RegisterClasses();
  ScopesWindow* w = ScopesWindow_Create(nullptr, RECT{0, 0, 1000, 760}, key);
  if (!w) return 1;
  SendMessageW(w->list, CB_SETCURSEL, layout, 0);
  SendMessageW(w->window, WM_COMMAND, MAKEWPARAM(kScopesLayoutListId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(w->list));
  BITMAPINFOHEADER h{sizeof(h), kW, kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const DWORD start = GetTickCount();
  bool hovered = false;
  while (GetTickCount() - start < static_cast<DWORD>(seconds) * 1000) {
    Scopes_OnFrame(w, &h, 0.0, bytes.data(), kW * 4, 0, 0);
    if (!hovered && GetTickCount() - start > 1000) {
      const ScopePanel& p = w->panels[layout >= 4 ? 1 : 0];
      SendMessageW(w->view, WM_MOUSEMOVE, 0, MAKELPARAM((p.plot.left * 2 + p.plot.right) / 3, (p.plot.top * 2 + p.plot.bottom) / 3));
      hovered = true;
    }
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(100);
  }
  ScopesWindow_Destroy();
  QzDeleteMetric(key, kScopesMetric);
  QzMetric_Close(key);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--show")
    return Show(std::atoi(argv[2]), std::atoi(argv[3]), MakeFrame(argc > 4 ? argv[4] : nullptr));
  std::vector<uint8_t> bytes = MakeFrame(argc > 1 ? argv[1] : nullptr);
  const ScopeFrame frame{bytes.data(), kW, kH, kW * 4};
  Scopes scopes;
  static const char* const kNames[5] = {"vectorscope", "waveform (luminance)", "histogram (luma, R, G, B)",
                                        "RGB parade", "all four"};
  const int32_t all = omp_get_max_threads();
  std::printf("scopes of a %dx%d frame, plots of %dx%d\n", kW, kH, kPlotW, kPlotH);
  for (int32_t threads : {1, all}) {
    omp_set_num_threads(threads);
    for (int32_t which = 0; which < 5; ++which) {
      const double fps = Rate(scopes, which, frame);
      std::printf("%-28s %2d thread(s) %9.1f frames/s %8.2f ms/frame\n", kNames[which], threads, fps, 1000.0 / fps);
    }
  }
  return 0;
}
