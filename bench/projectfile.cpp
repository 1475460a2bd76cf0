// Times project files at scale: projects of 10,000, 100,000 and 1,000,000
// events (one take each, spread over 100 tracks) are saved to disk and
// opened again; beside them the same records written to and read from
// memory alone, the cost the file adds to.
#include <windows.h>
#include <objidl.h>
#include <ole2.h>

#include <cstdint>
#include <cstdio>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/storage/projectstream.h"
#include "model/storage/trackstream.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectsave.h"

namespace {

// Builds a project in memory for each size, saves it to a file, streams its records through
// memory, then opens the file, printing one line of rates per step. The saved file feeds the later
// open, so both work on one path in that order, while the memory pass needs only the built
// project. Building and destroying projects stays outside the timed spans.
constexpr int kTracks = 100;

int64_t FileSize(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A file whose attributes can't be read counts as 0 bytes, so its MB/s prints as zero and the
  // run goes on.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Line(const char* what, double seconds, double bytes, double events) {
  const double mb = bytes / (1024.0 * 1024.0);
  // For example, 50 MB and 100,000 events in 0.5 s print as 500.0 ms, 100.0 MB/s and 200000
  // events/s.
  std::printf("  %-14s %9.1f ms  %8.1f MB/s  %11.0f events/s\n", what, seconds * 1e3, mb / seconds, events / seconds);
}

// The records alone: the project record and every track deep, to memory and back.
bool RecordStreams(QZPROJECT* source, double events) {
  IStream* stream = nullptr;
  // TRUE makes the stream own its memory, so the last Release frees it.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
  ULARGE_INTEGER reserve;
  // At 10,000 events this reserves 10,240,000 bytes, before the clock starts.
  reserve.QuadPart = static_cast<ULONGLONG>(events) * 1024;  // a memory stream grows by each write otherwise
  stream->SetSize(reserve);
  double t0 = bench::WallSeconds();
  HRESULT hr = Project_PersistRecord(source, stream);
  for (int t = 0; t < source->tracks->count && SUCCEEDED(hr); ++t)
    hr = Track_PersistRecord(*QzList_Item<QZTRACK*>(source->tracks, t), stream, QZTRACK_PLACE_APPEND, TRUE);
  double t1 = bench::WallSeconds();
  LARGE_INTEGER zero{};
  ULARGE_INTEGER written{};
  // The position after the last write gives the bytes written; the stream's size would include the
  // reserve.
  stream->Seek(zero, STREAM_SEEK_CUR, &written);
  QZPROJECT* target = Project_Create(FALSE, 0);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  double t2 = bench::WallSeconds();
  // Reading follows the order of writing: the project record first, then one record per track of
  // the source.
  if (SUCCEEDED(hr)) hr = Project_LoadRecord(stream, target, nullptr);
  // The media the takes name come with the project file; here they are copied.
  for (int t = 0; t < source->tracks->count && SUCCEEDED(hr); ++t)
    hr = Track_LoadRecord(stream, TRUE, target, nullptr, -1, nullptr);
  double t3 = bench::WallSeconds();
  Project_Destroy(target, TRUE, TRUE);
  stream->Release();
  if (FAILED(hr)) {
    std::printf("  record streams failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return false;
  }
  Line("records write", t1 - t0, static_cast<double>(written.QuadPart), events);
  Line("records read", t3 - t2, static_cast<double>(written.QuadPart), events);
  return true;
}

int Run(int events, const wchar_t* path) {
  // Whole-number division: 10,000 events give 100 per track. A size that isn't a multiple of
  // kTracks would build fewer events than the rates divide by.
  QZPROJECT* source = bench::BuildProjectOfTakes(kTracks, events / kTracks);
  if (!source) return 1;
  const double n = events;
  double t0 = bench::WallSeconds();
  HRESULT hr = Project_SaveToPath(source, path, kProjectSaveNormal, nullptr, FALSE);
  double t1 = bench::WallSeconds();
  if (FAILED(hr)) {
    std::printf("save failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  const double bytes = static_cast<double>(FileSize(path));
  std::printf("%d events in %d tracks: %.1f MB file, %.0f bytes per event\n", events, kTracks, bytes / 1048576.0,
              bytes / n);
  Line("file save", t1 - t0, bytes, n);
  // A failure here is kept for the return value, so the file open is still timed.
  const bool records = RecordStreams(source, n);
  Project_Destroy(source, TRUE, TRUE);
  QZPROJECT* opened = nullptr;
  double t2 = bench::WallSeconds();
  hr = Project_OpenFromPath(path, &opened, FALSE);
  double t3 = bench::WallSeconds();
  if (FAILED(hr)) {
    std::printf("open failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  Line("file open", t3 - t2, bytes, n);
  Project_Destroy(opened, TRUE, TRUE);
  DeleteFileW(path);
  return records ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CoInitialize(nullptr);
  ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
  ModelServices_SetFolderSummary(FolderSummary_ModelService());
  wchar_t path[MAX_PATH];
  if (argc > 1) {
    // The file named here is overwritten by each size and deleted after a successful open, so it
    // must not be one worth keeping.
    lstrcpynW(path, argv[1], MAX_PATH);
  } else {
    GetTempPathW(MAX_PATH, path);
    lstrcatW(path, L"projectfile_bench.tav");
  }
  int result = 0;
  // A failed size sets the exit code but doesn't stop the larger ones.
  for (int events : {10000, 100000, 1000000})
    if (Run(events, path)) result = 1;
  CoUninitialize();
  return result;
}
