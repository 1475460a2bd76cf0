// The control surfaces' refresh pass and channel walk over a project of 200
// audio tracks: every track's volume and pan change before each pass (400
// queued changes, 200 coalesced away ... or kept where they differ), then the
// pass drains the feed and delivers each change to one view driver that
// counts what it takes; and a driver's GetFirst/GetNext walk over the 200
// channels with their volume. Goals: at most 2 ms per pass, at most 1 ms per
// walk (the median of the runs' wall times, robust to a busy machine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "controlsurface/channels/channellist.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "shell/startup/programservices.h"

namespace {

// With an even run count, Median takes the upper of the two middle values. Both run counts must
// stay above zero, because they are also the divisors of the means.
constexpr int kTracks = 200, kPasses = 200, kWalks = 200;

// The view driver that receives the surface's messages. Its one instance is a global, so AddRef
// and Release return fixed counts and a release never destroys it.
class CountingSink final : public ISurfaceDriverSink {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = static_cast<ISurfaceDriverSink*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP OnMessage(const SurfaceDriverMessage* m) override {
    seen += m->kind;
    return S_OK;
  }
  STDMETHODIMP OnTime(int64_t) override { return S_OK; }
  uint64_t seen = 0;
};
CountingSink g_sink;

// Hands out the global sink instead of allocating, so each CreateInstance call yields the same
// object and the totals gather in one place.
class Factory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return g_sink.QueryInterface(iid, out); }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
Factory g_factory;
const CLSID kSinkClass = {0x1B7C3E60, 0x4A2D, 0x4C1F, {0x9E, 0x0A, 0x33, 0x51, 0x7D, 0x60, 0x2C, 0x11}};
// Has the shape of a DLL's class-object entry point, so AddClass can take it as a plain function
// pointer.
HRESULT __stdcall GetClassObject(REFCLSID, REFIID iid, void** out) { return g_factory.QueryInterface(iid, out); }

// Takes the vector by value, so sorting leaves the caller's run order alone. For 200 samples it
// returns index 100, the 101st smallest. The vector must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Measures in two rounds: the first times each run separately for the medians, the second takes
// one clock span over all runs and divides it for the means.
int main() {
  ProgramServices_InstallAudioServices();
  ProgramServices_InstallTimelineServices();
  QZPROJECT* project = Project_Create(TRUE, 0);
  if (!project) return 1;
  App_CurrentProject = project;
  std::vector<QZTRACK*> tracks;
  for (int i = 0; i < kTracks; ++i) {
    QZTRACK* track = nullptr;
    if (FAILED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE))) return 1;
    tracks.push_back(track);
  }
  CControlSurface* surface = nullptr;
  if (FAILED(CControlSurface::Create(nullptr, &surface))) return 1;
  surface->CreateViewHost(L"C:\\no such folder");
  SurfaceDriverClass entry{};
  entry.size = sizeof entry;
  entry.clsid = kSinkClass;
  entry.flags = kSurfaceDriverAutoLoad;
  // The class has to be added before LoadViewDrivers, which is the call that follows up its
  // auto-load flag.
  surface->ViewHost()->AddClass(entry, &GetClassObject);
  surface->LoadViewDrivers();
  surface->OpenViewHost();
  surface->ActivateViews(true);

  const uint32_t words[4] = {kRefreshSurfaceChangesPending, 0, 0, 0};
  std::vector<double> passes, walks;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (QZTRACK* t : tracks) {
      ControlSurfaceChangeEvent volume{kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, {ChannelList_HandleOf(t)}};
      ControlSurfaceChangeEvent pan{kChangeKindObject, kChangeScopeValues, kChangeMaskPan, {ChannelList_HandleOf(t)}};
      // Queueing stays outside the timed span below. Each track makes three calls, 600 per pass,
      // and the repeated volume change folds into the one already waiting, which leaves 400.
      surface->QueueChange(volume, t);
      surface->QueueChange(pan, t);
      surface->QueueChange(volume, t);  // absorbed
    }
    const double start = bench::WallSeconds();
    surface->OnRefreshFlags(words, false);
    passes.push_back(bench::WallSeconds() - start);
  }
  IMPCtrlChannelList* list = surface->ChannelList();
  int walked = 0;
  for (int walk = 0; walk < kWalks; ++walk) {
    const double start = bench::WallSeconds();
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    // Reset for each walk, so the printed figure is the channel count of the last walk and not a
    // sum over all 200.
    walked = 0;
    HRESULT hr = list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, kChannelRequestVolume);
    // Compares with S_OK and not SUCCEEDED, so a success code such as S_FALSE also ends the walk.
    while (hr == S_OK) {
      ++walked;
      // A zero cursor after a successful call means no channel follows. The test comes after the
      // count, so the last channel is included.
      if (!cursor) break;
      hr = list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, kChannelRequestVolume);
    }
    walks.push_back(bench::WallSeconds() - start);
  }
  // The mean over a run of volume-only passes and plain walks.
  const double wallStart = bench::WallSeconds();
  // Unlike the timed passes above, this span also covers the QueueChange calls, with one change
  // per track instead of two. The mean and the median therefore measure different work.
  for (int pass = 0; pass < kPasses; ++pass) {
    for (QZTRACK* t : tracks) {
      ControlSurfaceChangeEvent volume{kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, {ChannelList_HandleOf(t)}};
      surface->QueueChange(volume, t);
    }
    surface->OnRefreshFlags(words, false);
  }
  const double wallPass = (bench::WallSeconds() - wallStart) / kPasses;
  const double walkStart = bench::WallSeconds();
  for (int walk = 0; walk < kWalks; ++walk) {
    ChannelObjectId id{};
    ChannelInfo info{};
    uint32_t cursor = 0;
    HRESULT hr = list->GetFirst(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, kChannelRequestVolume);
    // Same walk without the counting; a zero cursor ends it after the last channel.
    while (hr == S_OK && cursor)
      hr = list->GetNext(&id, kChannelObjectChannel, &info, &cursor, kChannelFilterAudioTracks, kChannelRequestVolume);
  }
  const double wallWalk = (bench::WallSeconds() - walkStart) / kWalks;
  std::printf("refresh pass, %d tracks, volume and pan each: median %.3f ms, mean %.3f ms (volume only)\n",
              kTracks, Median(passes) * 1e3, wallPass * 1e3);
  std::printf("GetFirst/GetNext over %d channels with volume: median %.3f ms, mean %.3f ms\n", walked,
              Median(walks) * 1e3, wallWalk * 1e3);
  std::printf("messages delivered: %llu\n", static_cast<unsigned long long>(g_sink.seen));
  // Teardown runs backwards: the surface goes while the project and the tracks it was given still
  // exist, the global pointer is cleared before the project is destroyed, and the services are
  // removed last, in reverse order of installation.
  surface->TearDown();
  surface->Release();
  App_CurrentProject = nullptr;
  Project_Destroy(project, TRUE, TRUE);
  ProgramServices_UninstallTimelineServices();
  ProgramServices_UninstallAudioServices();
  return 0;
}
