// Broadcast-wave files placed on new audio tracks at the times their bext
// chunks give: by ruler time (the project's ruler offset plus the time
// stamp; what falls before the timeline start is cut, or left out when all
// of it does) or relative to the edit cursor; one track per file (across
// tracks, ordered by time stamp or by name) or one track per channel with
// the files one after another (across time). A stereo file is one event,
// any other file one event per channel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/bwf/bwfchunk.h"

struct QZPROJECT;
struct QZTRACK;

enum BwfArrangement : int { kBwfAcrossTracks = 0, kBwfAcrossTime = 1 };
enum BwfTrackOrder : int { kBwfByTimeStamp = 0, kBwfByName = 1 };
enum BwfPlacement : int { kBwfRulerTime = 0, kBwfRelativeToCursor = 1 };

struct BwfImportOptions {
  BwfArrangement arrangement = kBwfAcrossTracks;
  BwfTrackOrder order = kBwfByTimeStamp;
  BwfPlacement placement = kBwfRulerTime;
  int64_t rulerOffset = 0;
  int64_t cursor = 0;
};

struct BwfImportItem {
  std::wstring path;
  int64_t offset = 0;  // cut from the start of the file
  int64_t length = 0;
  int64_t start = 0;
  int64_t timeStamp = 0;
  int64_t mediaLength = 0;
  int32_t stream = 0;
  int32_t channel = 0;
  int32_t channels = 0;
  std::wstring date, time;
};

// One group becomes one new audio track.
struct BwfImportGroup {
  std::vector<BwfImportItem> items;
};

struct BwfImportPlan {
  std::vector<BwfImportGroup> groups;
  int broadcastWaveFiles = 0;  // files with a bext chunk
  int added = 0;               // of them, those placed
  bool datesDiffer = false;
  bool cutOrLeftOut = false;   // some material fell before the timeline start
  bool missingTime = false;    // a bext chunk without its time reference: nothing may be imported
  bool cancelled = false;      // the reading stopped when asked: nothing may be imported
  int64_t end = 0;             // the latest end of all items
};

// The plan for the files in the order chosen. Files that do not read, and
// files without a bext chunk, are left out without a word.
// The reading touches no project (an import job's worker does it):
// `control` (may be null) is asked between files whether to stop and told
// the share of the files read.
struct BwfPlanControl {
  bool (*cancelled)(void* context) = nullptr;
  void (*progress)(void* context, int percent) = nullptr;
  void* context = nullptr;
};
BwfImportPlan BwfImport_Plan(const std::vector<std::wstring>& paths, const BwfImportOptions& options,
                             const BwfPlanControl* control = nullptr);
// Adds the file's items to the plan as the options arrange them.
void BwfImport_AddItems(BwfImportPlan* plan, const BwfImportItem& item, const BwfImportOptions& options);

// The undo step of a broadcast-wave import.
constexpr int kUndoOpBwfImport = 1114;

// Makes a new audio track per group (named after its first file when the
// files go across tracks) from `insertIndex` on (-1: at the end), and an
// event per item, all in one undo step. 1 with nothing to import; on a
// failure the tracks and events made so far stay in the committed step and
// the result is the failure. `lastTrack` (may be null) gets the last track made.
HRESULT BwfImport_Apply(QZPROJECT* project, const BwfImportPlan& plan, bool nameTracks, int insertIndex,
                        QZTRACK** lastTrack);
