// The MIDI sync outputs paced to a device port for a while (60 s unless a
// number of seconds is given): the time code (25 fps) and the clock
// (120 bpm), started by the transport's first 10 ms block and handed the
// rest at their real pace, each output's messages written and sent by its
// pacing thread on the wall clock. Prints the process's
// processor time as a share of one core (goal: both generators under 2%),
// that of the thread that plays the transport's part, and the clock's mean
// interval and 99th-percentile lateness against its grid (goal: 20.833 ms
// within 0.1%, at most 2 ms late).
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bench/benchutil.h"
#include "kernel/mixer/qzplayformat.h"
#include "kernel/transport/qztransportclock.h"
#include "midi/midisync.h"
#include "midi/midisyncpacer.h"

namespace {

// A device port that notes the wall time of every clock it is sent.
class TimingPort final : public QzMidiOutBase {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SendShortNow(DWORD message, DWORD) override {
    std::lock_guard<std::mutex> guard(lock_);
    if ((message & 0xFF) == kMidiClockTick) clocks_.push_back(MidiSyncPacer::Now());
    else ++others_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SendLongNow(const BYTE*, DWORD) override {
    std::lock_guard<std::mutex> guard(lock_);
    ++others_;
    return S_OK;
  }
  std::vector<int64_t> Clocks() {
    std::lock_guard<std::mutex> guard(lock_);
    return clocks_;
  }
  size_t Others() {
    std::lock_guard<std::mutex> guard(lock_);
    return others_;
  }

 private:
  std::mutex lock_;
  std::vector<int64_t> clocks_;
  size_t others_ = 0;
};

double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 60.0;
  TimingPort timeCodePort, clockPort;
  MidiSyncOutputSettings settings;
  settings.timeCodeFormat = 3;  // 25 fps
  MidiSync_LoadSettings(settings);
  MidiSync_SetTempo(120.0);
  if (FAILED(MidiSync_SetPacedOutput(kMidiSyncTimeCode, &timeCodePort)) ||
      FAILED(MidiSync_SetPacedOutput(kMidiSyncClock, &clockPort))) {
    printf("no pacer thread\n");
    return 1;
  }
  MidiSync_Start(kMidiSyncTimeCode);
  MidiSync_Start(kMidiSyncClock);
  MidiSync_OnTransportBlock(nullptr, 0, QZTRANSPORT_BLOCK, FALSE, 1.0);
  timeBeginPeriod(1);
  const double cpu0 = ProcessSeconds(), thread0 = bench::ThreadSeconds(), wall0 = bench::WallSeconds();
  const int64_t blocks = int64_t(seconds * QZTRANSPORT_RATE / QZTRANSPORT_BLOCK);
  const double blockSeconds = double(QZTRANSPORT_BLOCK) / QZTRANSPORT_RATE;
  for (int64_t b = 0; b < blocks; ++b) {
    MidiSync_OnTransportBlock(nullptr, b * QZTRANSPORT_BLOCK, QZTRANSPORT_BLOCK, TRUE, 1.0);
    const double due = wall0 + double(b + 1) * blockSeconds;
    while (bench::WallSeconds() < due) Sleep(1);
  }
  MidiSync_OnTransportBlock(nullptr, blocks * QZTRANSPORT_BLOCK, QZTRANSPORT_BLOCK, FALSE, 1.0);
  Sleep(100);
  const double wall = bench::WallSeconds() - wall0;
  const double cpu = ProcessSeconds() - cpu0, feeder = bench::ThreadSeconds() - thread0;
  timeEndPeriod(1);
  MidiSync_Reset();

  const std::vector<int64_t> clocks = clockPort.Clocks();
  const double interval = 60e7 / 120.0 / 24.0;
  double mean = 0, p99 = 0;
  if (clocks.size() > 1) {
    mean = double(clocks.back() - clocks.front()) / double(clocks.size() - 1);
    double earliest = 1e300;
    for (size_t k = 0; k < clocks.size(); ++k) earliest = std::min(earliest, double(clocks[k]) - double(k) * interval);
    std::vector<double> late;
    for (size_t k = 0; k < clocks.size(); ++k) late.push_back(double(clocks[k]) - double(k) * interval - earliest);
    std::sort(late.begin(), late.end());
    p99 = late[size_t(double(late.size() - 1) * 0.99)];
  }
  printf("midi_sync: %.1f s, %zu clocks, %zu time code messages\n", wall, clocks.size(), timeCodePort.Others());
  printf("  process cpu %.3f s = %.2f%% of one core; without the transport's stand-in thread (%.3f s) %.2f%%; goal < 2%%\n",
         cpu, 100.0 * cpu / wall, feeder, 100.0 * (cpu - feeder) / wall);
  printf("  clock mean interval %.3f ms (%.4f%% off 20.833 ms), p99 lateness %.2f ms; goal 0.1%%, 2 ms\n", mean / 1e4,
         100.0 * (mean - interval) / interval, p99 / 1e4);
  return 0;
}
