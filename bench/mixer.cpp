// Repaints of the mixer window with 64 strips (the master, 26 buses, 32
// assignable effects and 5 soft synths) while the meters move. Each pass
// posts new readings into the engine's meter rings and times:
//  - the meter pass at the new time, which draws the moved meters in place
//    (what the window repaints on each meter tick while playing);
//  - a repaint of the whole pane, every strip drawn (what a change of the
//    project's buses or settings repaints while playing);
//  - the whole window exposed, the pane and its fader windows.
// Beside them, in the same run, the floors: filling and copying a window of
// the same size, and exposing as many empty child windows as the mixer has
// fader windows (what the window system's painting of child windows costs
// before any fader draws).
// The strips paint their backgrounds through the application's skin manager,
// started as the program starts it; --own-painting leaves the manager out, so
// the strips paint with their own code (the figures to compare against).
// Usage: mixer.exe [--own-painting]     the benchmark (goal: under 8 ms a repaint)
//        mixer.exe --show mixer|panner SECONDS   the window with four buses, or the
//            surround panner on a 5.1 project, shown for a screenshot (bench/mixer.sh --shots DIR)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include <string>

#include "audio/engine/signal/meterring.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixer/tests/windowsinks.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzfader.h"
#include "kernel/ui/qzpan.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "bench/benchskin.h"

namespace {

constexpr int kPasses = 300;
constexpr int kHeight = 560;
constexpr uint32_t kRate = 48000;
constexpr int64_t kSecond = 10000000;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

struct Dummy final : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
} g_synth;

struct Setup {
  QzMixerEngine* engine = nullptr;
  QZPROJECT* project = nullptr;
  HWND owner = nullptr;
  bool Make(int buses, int fxSends, int synths, bool surround) {
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    MixerWindowSinks_Install(true);  // as start-up installs them
    if (FAILED(QzMixerEngine::Create(&engine, 4, 2)) || FAILED(HostMixer_Create(engine, FALSE))) return false;
    project = Project_Create(TRUE, 0);
    if (!project || !project->audioProps) return false;
    project->audioProps->sampleRate = kRate;
    if (surround) {
      project->audioProps->masterBusMode = kMasterModeSurround;
      project->audioProps->outputChannelCount = 6;
    }
    App_CurrentProject = project;
    if (FAILED(Project_BuildChannelLists(project, 0))) return false;
    for (int i = 0; i < buses; ++i) Project_AddBus(project, kMixerBus, nullptr, FALSE);
    for (int i = 0; i < fxSends; ++i) Project_AddBus(project, kMixerFxSend, nullptr, FALSE);
    for (int i = 0; i < synths; ++i) {
      MixerChannel* synth = nullptr;
      if (SUCCEEDED(engine->CreateSoftSynth(&g_synth, 0, 0, &synth))) synth->Release();
    }
    return SUCCEEDED(Project_BuildChannelLists(project, 0));
  }
  ~Setup() {
    MixerWindow_Destroy();
    SurroundPanner_Destroy();
    if (owner) DestroyWindow(owner);
    if (project) {
      Project_ReleaseChannelLists(project, 0, TRUE);
      App_CurrentProject = nullptr;
      Project_Destroy(project, TRUE, TRUE);
    }
    HostMixer_Shutdown();
    if (engine) engine->Release();
    MixerWindowSinks_Install(false);
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetMixerWindow(nullptr);
  }
};

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

void PumpFor(double seconds) {
  const double end = Now() + seconds;
  while (Now() < end) {
    Pump();
    Sleep(10);
  }
}

// New readings in every ring the strips read, covering the time.
void PostReadings(std::mt19937& random, int64_t time, int buses) {
  std::uniform_real_distribution<float> level(0.05f, 0.95f);
  const int64_t frame = MeterRing_FrameOf(time, kRate);
  for (int b = -1; b < buses && b < MIXMETERS_BUSES; ++b) {
    MeterRing* ring = MixMeters_BusRing(b);
    if (!ring) continue;
    float peaks[METERRING_CHANNELS];
    for (float& p : peaks) p = level(random);
    ring->Post(frame - METERRING_BLOCK, METERRING_BLOCK, peaks, METERRING_PAIRS, kRate);
  }
}

using benchskin::ProgramSkin;

int Benchmark(bool engine) {
  const ProgramSkin skin(engine);
  std::printf("strips painted %s\n", engine ? "through the skin engine" : "with their own code");
  Setup setup;
  if (!setup.Make(26, 32, 5, false)) {
    std::printf("the project could not be set up\n");
    return 1;
  }
  HWND owner = CreateWindowExW(0, L"STATIC", L"mixer", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, kHeight,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  setup.owner = owner;
  HWND window = MixerWindow_Create(owner, RECT{0, 0, 100, kHeight});
  OutMix* pane = MixerWindow_Pane();
  if (!window || !pane) {
    std::printf("the mixer window could not be made\n");
    return 1;
  }
  int strips = 0;
  for (int i = 0; i < pane->StripCount(); ++i) strips += pane->IsShown(pane->StripAt(i)) ? 1 : 0;
  const int width = pane->GetTotalStripWidth() + 4;
  SetWindowPos(owner, nullptr, 0, 0, width, kHeight, SWP_NOZORDER | SWP_NOMOVE);
  SetWindowPos(window, nullptr, 0, 0, width, kHeight, SWP_NOZORDER | SWP_NOMOVE);
  Pump();
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::mt19937 random(20240517);
  const int buses = Project_GetBusCount(setup.project) + Project_GetFxSendCount(setup.project);
  // The floor of exposing child windows: as many empty ones in a window of the same size.
  int children = 0;
  EnumChildWindows(window, [](HWND child, LPARAM count) -> BOOL {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpW(name, kFaderClassName) == 0 && IsWindowVisible(child)) ++*reinterpret_cast<int*>(count);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&children));
  WNDCLASSW empty{};
  empty.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
      return 0;
    }
    return m == WM_ERASEBKGND ? 1 : DefWindowProcW(w, m, wp, lp);
  };
  empty.hInstance = GetModuleHandleW(nullptr);
  empty.lpszClassName = L"MixerBenchEmptyChild";
  RegisterClassW(&empty);
  HWND emptyOwner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, kHeight, width,
                                    kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  for (int i = 0; i < children; ++i)
    CreateWindowExW(0, L"MixerBenchEmptyChild", L"", WS_CHILD | WS_VISIBLE, 8 + i * (width - 16) / std::max(children, 1),
                    120, 12, 300, emptyOwner, nullptr, GetModuleHandleW(nullptr), nullptr);
  std::vector<double> meters, whole, exposed, plain, emptyChildren;
  for (int pass = 0; pass < kPasses; ++pass) {
    const int64_t time = kSecond + int64_t(pass) * kSecond / 30;
    PostReadings(random, time, buses);
    const double t0 = Now();
    MixerWindow_UpdateMeters(time, time);
    GdiFlush();
    const double t1 = Now();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    GdiFlush();
    const double t2 = Now();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    const double t3 = Now();
    meters.push_back(1000 * (t1 - t0));
    whole.push_back(1000 * (t2 - t1));
    exposed.push_back(1000 * (t3 - t2));
    // The floors.
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, kHeight);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const double t4 = Now();
    RECT all = {0, 0, width, kHeight};
    FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
    BitBlt(dc, 0, 0, width, kHeight, memory, 0, 0, SRCCOPY);
    GdiFlush();
    plain.push_back(1000 * (Now() - t4));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    const double t5 = Now();
    RedrawWindow(emptyOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    emptyChildren.push_back(1000 * (Now() - t5));
    Pump();
  }
  DestroyWindow(emptyOwner);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto report = [](const char* name, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    std::printf("%-58s median %7.3f ms   mean %7.3f ms   p95 %7.3f ms\n", name, v[v.size() / 2], sum / double(v.size()),
                v[v.size() * 95 / 100]);
  };
  std::printf("mixer window %d x %d, %d strips, %d fader windows, %d passes\n", width, kHeight, strips, children, kPasses);
  report("meter tick: the moved meters drawn in place", meters);
  report("whole pane repainted, every strip (meters moving)", whole);
  report("whole window exposed, pane and fader windows", exposed);
  report("floor: fill and copy of the same size", plain);
  report("floor: as many empty child windows exposed", emptyChildren);
  const double tick = median(meters), wholePane = median(whole);
  std::printf("goal: under 8 ms a repaint while playing (meter tick %.3f ms, whole pane %.3f ms): %s\n", tick, wholePane,
              tick < 8.0 && wholePane < 8.0 ? "met" : "NOT met");
  std::printf("the exposure's cost above the empty child windows: %.3f ms\n", median(exposed) - median(emptyChildren));
  return 0;
}

int Show(const char* what, double seconds) {
  const bool panner = std::strcmp(what, "panner") == 0;
  Setup setup;
  if (!setup.Make(4, panner ? 0 : 1, 0, panner)) return 1;
  setup.owner = CreateWindowExW(0, L"STATIC", panner ? L"Surround Panner" : L"Mixer", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, panner ? 420 : 900, panner ? 560 : kHeight, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  RECT client{};
  GetClientRect(setup.owner, &client);
  if (panner) {
    QZTRACK* track = nullptr;
    Project_AddTrack(&track, setup.project, QZTRACK_AUDIO, -1, L"Dialogue", FALSE);
    SurroundPanner_Create(setup.owner, client);
    if (track) {
      // Constant power, panned front left of the middle, the centre channel at -6 dB.
      track->audio.panType = 1;
      track->audio.params[0] = -0.35f;
      track->audio.params[1] = 0.45f;
      track->audio.params[2] = 0.5f;
      SurroundPanner_OpenTrack(track, nullptr, nullptr, FALSE);
    }
  } else {
    MixerWindow_Create(setup.owner, client);
    OutMix* pane = MixerWindow_Pane();
    if (pane) {
      // Some values to show: a quieter bus, a muted one, a soloed one, a selection.
      if (MixerChannel* b = Project_GetBusByKind(setup.project, kMixerBus, 2)) b->SetLevel(0.5, 0);
      if (MixerChannel* b = Project_GetBusByKind(setup.project, kMixerBus, 3)) b->SetMute(TRUE);
      if (MixerChannel* b = Project_GetBusByKind(setup.project, kMixerBus, 4)) b->SetSolo(TRUE);
      pane->ClickStrip(1, 0);
      for (MixerStrip* s : pane->strips) pane->UpdateFaderPositions(s);
    }
  }
  std::mt19937 random(7);
  const double end = Now() + seconds;
  int64_t time = kSecond;
  while (Now() < end) {
    PostReadings(random, time, 5);
    MixerWindow_UpdateMeters(time, time);
    time += kSecond / 20;
    PumpFor(0.05);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--show") == 0) return Show(argv[2], std::atof(argv[3]));
  return Benchmark(!(argc >= 2 && std::strcmp(argv[1], "--own-painting") == 0));
}
