// Named functions run by a control-surface driver from its own thread while
// the program's thread carries them out: 3 s paced at 1,000 executions a
// second (posted frame commands, queued posting handlers and queued no-op
// handlers in turn), with a probe posted every 10 ms whose wait on the
// program's thread is the stall a user would feel. Goals: the pace held
// (at least 1,000 a second), no probe waiting over 50 ms. Then an unpaced
// burst of 100,000 executions: the driver's calls a second, and the time the
// program's thread takes to carry them out. Exits 2 when a goal is not met.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/benchutil.h"
#include "controlsurface/channels/channellist.h"
#include "controlsurface/functions/functionlist.h"
#include "controlsurface/functions/functiontable.h"
#include "controlsurface/manager/controlsurfacemanager.h"

namespace {

constexpr int kPacedSeconds = 3, kPerSecond = 1000, kBurst = 100000;
constexpr double kStallGoal = 0.050;
constexpr UINT kProbe = WM_APP + 7;

std::atomic<double> g_worstWait{0.0};
std::atomic<long> g_carried{0};
std::atomic<long> g_commands{0};

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSurfaceFrameMessage) {
    ++g_carried;
    return ControlSurface_RunFrameRequest(wParam, lParam);
  }
  if (message == WM_COMMAND) {
    ++g_commands;
    return 0;
  }
  if (message == kProbe) {
    double sent = 0;
    memcpy(&sent, &lParam, sizeof sent);
    const double wait = bench::WallSeconds() - sent;
    double worst = g_worstWait.load();
    while (wait > worst && !g_worstWait.compare_exchange_weak(worst, wait)) {}
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

ControlFunctionId Find(const wchar_t* name) {
  for (int32_t g = 1; g <= kControlFunctionGroupCount; ++g)
    for (int32_t r = 1; r <= kControlFunctionGroups[g - 1].rowCount; ++r)
      if (!wcscmp(name, kControlFunctionGroups[g - 1].rows[r - 1].name)) return {g, r};
  return {0, 0};
}

void Probe(HWND frame) {
  const double now = bench::WallSeconds();
  LPARAM stamp = 0;
  memcpy(&stamp, &now, sizeof now);
  PostMessageW(frame, kProbe, 0, stamp);
}

}  // namespace

int main() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &FrameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavroBenchSurfaceFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  CMPCtrlFunctionList* list = nullptr;
  if (!frame || FAILED(CMPCtrlFunctionList::Create(frame, &list))) return 1;
  const ControlFunctionId mix[] = {Find(L"Options.Metronome"), Find(L"TrackView.ToggleSnapping"),
                                   Find(L"TrackView.CursorTo.MarkerN"), Find(L"Tools.Script.Run5")};

  std::atomic<bool> done{false};
  long executed = 0, failed = 0;
  double pacedSeconds = 0;
  std::thread driver([&] {
    const double start = bench::WallSeconds();
    const int total = kPacedSeconds * kPerSecond;
    for (int i = 0; i < total; ++i) {
      const double due = start + double(i) / kPerSecond;
      while (bench::WallSeconds() < due) Sleep(0);
      if (list->Execute(&mix[i % 4], 0) == S_OK) ++executed;
      else ++failed;
      if (i % 10 == 0) Probe(frame);
    }
    pacedSeconds = bench::WallSeconds() - start;
    done = true;
  });
  while (!done || GetQueueStatus(QS_ALLPOSTMESSAGE)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  driver.join();
  const double rate = executed / pacedSeconds;

  // The unpaced burst.
  const long carriedBefore = g_carried.load();
  const double burstStart = bench::WallSeconds();
  long burstQueued = 0;
  for (int i = 0; i < kBurst; ++i)
    if (list->Execute(&mix[2], 0) == S_OK) ++burstQueued;  // each one queued to the program's thread
  const double burstCalls = bench::WallSeconds() - burstStart;
  const double drainStart = bench::WallSeconds();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  const double drain = bench::WallSeconds() - drainStart;

  std::printf("paced: %ld executions in %.3f s = %.0f a second (goal >= %d), %ld failed\n", executed, pacedSeconds,
              rate, kPerSecond, failed);
  std::printf("longest wait of a probe on the program's thread: %.1f ms (goal <= %.0f ms)\n",
              g_worstWait.load() * 1e3, kStallGoal * 1e3);
  std::printf("burst: %ld executions queued in %.3f s (%.0f a second), carried out in %.3f s (%ld requests)\n",
              burstQueued, burstCalls, burstQueued / burstCalls, drain, g_carried.load() - carriedBefore);
  list->Release();
  DestroyWindow(frame);
  const bool met = rate >= kPerSecond * 0.99 && g_worstWait.load() <= kStallGoal && failed == 0;
  return met ? 0 : 2;
}
