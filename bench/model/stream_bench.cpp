// Times the record streams at scale: a project of many tracks and events,
// each event with one take, is written through the track records (deep, as
// undo and duplication write it) into memory and read back into a fresh
// project, then the event groups are repaired as after a load.
#include <windows.h>
#include <objidl.h>
#include <ole2.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "model/core/eventgroups.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/storage/projectstream.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/storage/trackstream.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr int kTracks = 200;
constexpr int kEventsPerTrack = 5000;

int Run(int eventsPerTrack) {
  QZPROJECT* source = bench::BuildProjectOfTakes(kTracks, eventsPerTrack);
  if (!source) return 1;
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return 1;
  // A memory stream grows by each write's size; reserving keeps the timing on the records.
  ULARGE_INTEGER reserve;
  reserve.QuadPart = static_cast<ULONGLONG>(kTracks) * eventsPerTrack * 1024;
  stream->SetSize(reserve);

  double t0 = bench::WallSeconds();
  HRESULT hr = Project_PersistRecord(source, stream);
  for (int t = 0; t < kTracks && SUCCEEDED(hr); ++t)
    hr = Track_PersistRecord(*QzList_Item<QZTRACK*>(source->tracks, t), stream, QZTRACK_PLACE_APPEND, TRUE);
  double t1 = bench::WallSeconds();
  if (FAILED(hr)) return 1;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER written{};
  stream->Seek(zero, STREAM_SEEK_CUR, &written);
  stream->SetSize(written);
  const double bytes = static_cast<double>(written.QuadPart);
  Project_Destroy(source, TRUE, TRUE);

  QZPROJECT* target = Project_Create(FALSE, 0);
  if (!target) return 1;
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  double t2 = bench::WallSeconds();
  hr = Project_LoadRecord(stream, target, nullptr);
  for (int t = 0; t < kTracks && SUCCEEDED(hr); ++t) hr = Track_LoadRecord(stream, TRUE, target, nullptr, -1, nullptr);
  double t3 = bench::WallSeconds();
  if (FAILED(hr)) {
    std::printf("read failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  hr = Project_RepairEventGroups(target);
  double t4 = bench::WallSeconds();
  long long events = 0;
  for (int t = 0; t < target->tracks->count; ++t) events += (*QzList_Item<QZTRACK*>(target->tracks, t))->events->count;
  Project_Destroy(target, TRUE, TRUE);
  stream->Release();

  const double mb = bytes / (1024.0 * 1024.0);
  std::printf("%d tracks x %d events (%lld events read back, %.1f MB of records, %.0f bytes per event)\n", kTracks,
              eventsPerTrack, events, mb, bytes / static_cast<double>(events ? events : 1));
  std::printf("  write:  %8.1f ms  %8.1f MB/s  %10.0f events/s\n", (t1 - t0) * 1e3, mb / (t1 - t0),
              events / (t1 - t0));
  std::printf("  read:   %8.1f ms  %8.1f MB/s  %10.0f events/s\n", (t3 - t2) * 1e3, mb / (t3 - t2),
              events / (t3 - t2));
  std::printf("  repair: %8.1f ms  (identities and groups after the read)\n", (t4 - t3) * 1e3);
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace

int main() {
  CoInitialize(nullptr);
  int result = 0;
  for (int n : {kEventsPerTrack / 4, kEventsPerTrack / 2, kEventsPerTrack})
    if (Run(n)) result = 1;
  CoUninitialize();
  return result;
}
