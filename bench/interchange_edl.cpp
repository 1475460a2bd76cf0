// Times the EDL table of 5,000 events written and read into a project, and a
// CMX list of 5,000 edit lines imported, each import one undo step with the
// undo store recording. Goals: written within 0.5 s, read within 1 s, the CMX
// import within 1 s.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/benchproject.h"
#include "bench/benchutil.h"
#include "interchange/edl/cmxedl.h"
#include "interchange/edl/edltable.h"
#include "kernel/vocabulary/opentypes.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecordermodelservice.h"

namespace {

constexpr int kTracks = 4;
// Must stay a multiple of kTracks: 5000 / 4 gives 1250 takes a track, while a remainder would be
// dropped and the printed event count would be too high.
constexpr int kEvents = 5000;
constexpr double kWriteGoal = 0.5, kReadGoal = 1.0, kCmxGoal = 1.0;

// Export callback: context is the std::string being filled, and count gives the length, so the
// bytes need no terminator.
bool Append(void* context, const char* bytes, size_t count) {
  static_cast<std::string*>(context)->append(bytes, count);
  return true;
}

// Non-drop timecode at 30 frames a second, 1,800 a minute and 108,000 an hour: frame 1835 gives
// 00:01:01:05.
std::string Tc(int frames) {
  char text[16];
  snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", frames / 108000, frames / 1800 % 60, frames / 30 % 60, frames % 30);
  return text;
}

// A missed goal is only printed; it does not change the exit code.
void Report(const char* what, double seconds, double goal) {
  std::printf("  %-34s %8.3f s   goal %.1f s   %s\n", what, seconds, goal, seconds <= goal ? "met" : "MISSED");
}

}  // namespace

int main() {
  // Installed before any project exists, so the timed imports run with the recorder in place.
  ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
  QZPROJECT* source = bench::BuildProjectOfTakes(kTracks, kEvents / kTracks);
  if (!source) return 1;
  std::string table;
  double t0 = bench::WallSeconds();
  // Compares with S_OK rather than using FAILED, so other success codes such as S_FALSE also end
  // the run.
  if (EdlTable_Export(source, Append, &table, nullptr) != S_OK) return 1;
  double t1 = bench::WallSeconds();
  std::printf("EDL table of %d events (%zu bytes)\n", kEvents, table.size());
  Report("write", t1 - t0, kWriteGoal);

  QZPROJECT* target = Project_Create(FALSE, 0);
  // The undo store is set up before the clock starts: recording into it is timed, creating it is
  // not.
  if (!target || !UndoBuffer_Store(target)) return 1;
  t0 = bench::WallSeconds();
  const HRESULT read = EdlTable_Read(target, table.data(), table.size(), L"bench.txt", nullptr);
  t1 = bench::WallSeconds();
  if (read != S_OK) return 1;
  Report("read into a project (one undo step)", t1 - t0, kReadGoal);

  std::string cmx = "TITLE: BENCH\r\nFCM: NON-DROP FRAME\r\n";
  constexpr int kHour = 108000;
  for (int i = 0; i < kEvents; ++i) {
    char head[64];
    // Reels run from R0 to R49, and every third edit, starting with the first, is AA/V instead of
    // V.
    snprintf(head, sizeof head, "%04d  R%-4d %-4s C        ", i + 1, i % 50, i % 3 ? "V" : "AA/V");
    // Each edit lasts 30 frames. Source ranges start 10 frames apart and overlap, while record
    // ranges lie end to end from one hour: i = 1 gives 00:00:00:10 00:00:01:10 01:00:01:00
    // 01:00:02:00.
    cmx += head + Tc(i * 10) + " " + Tc(i * 10 + 30) + " " + Tc(kHour + i * 30) + " " + Tc(kHour + i * 30 + 30) + "\r\n";
  }
  QZPROJECT* edits = Project_Create(FALSE, 0);
  if (!edits || !UndoBuffer_Store(edits)) return 1;
  t0 = bench::WallSeconds();
  const HRESULT imported = CmxEdl_Read(edits, cmx.data(), cmx.size(), OPENTYPE_EDL_REEL, L"bench.edl", nullptr);
  t1 = bench::WallSeconds();
  if (imported != S_OK) return 1;
  std::printf("CMX list of %d edit lines\n", kEvents);
  Report("import (one undo step)", t1 - t0, kCmxGoal);

  Project_Destroy(edits, TRUE, TRUE);
  Project_Destroy(target, TRUE, TRUE);
  Project_Destroy(source, TRUE, TRUE);
  // Removed only after all three projects are destroyed, so the recorder is present for their
  // whole lives.
  ModelServices_SetUndoRecorder(nullptr);
  return 0;
}
