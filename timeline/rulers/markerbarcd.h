// The CD layout bar's items: CD tracks (regions of the CD list) and CD
// indices (markers inside a track). CD frame arithmetic at 75 frames per
// second, the rules for inserting tracks and indices, inserting them with the
// neighbouring tracks adjusted, numbering items, deleting a track with its
// indices and the limits of a track drag.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

enum : UINT {
  kCmdCdLayoutFromEvents = CMD_TOOLS_LAY_OUT_AUDIO_CD,
  kCmdInsertCdTrack = CMD_INSERT_AUDIO_CD_TRACK_REGION,
  kCmdInsertCdIndex = CMD_INSERT_AUDIO_CD_TRACK_INDEX,
};

// Undo step codes of the CD bar.
enum : int {
  kUndoCdRename = 1160,
  kUndoCdEdit = 1161,
  kUndoCdInsert = 1164,
  kUndoCdDelete = 1165,
  kUndoCdMove = 1166,
};

// Bits of a CD item's extra block flag word.
enum : uint32_t {
  kCdItemIndex = 0x1,
  kCdItemCopyPermitted = 0x2,
  kCdItemEmphasis = 0x4,
};

constexpr int64_t kCdMinimumTrackFrames = 300;       // 4 seconds
constexpr int64_t kCdMinimumTrackLength = 40000000;  // 4 seconds in 100-ns units
constexpr int kCdMaximumIndices = 99;
// The result of an insert the CD rules refuse (ends silently).
constexpr HRESULT kCdInsertRefused = QZ_E_CANCELLED;

int64_t CDLayout_TimeToFrames(int64_t time);
int64_t CDLayout_FramesToTime(int64_t frames);
// The time moved to the nearest CD frame.
int64_t CDLayout_SnapToCDFrame(int64_t time);

bool CDLayout_IsTrack(const _qzmarker* item);

// Numbers an item of the list as the disc does (model/core/cdlayout.h): a
// track is (n, 1) counted from `firstTrack`, its k-th index (n, k + 1). An
// index off its track's inner frames or on the frame of the one before it,
// and a number above 99, give -1 and E_INVALIDARG.
HRESULT CDLayout_CountTracksAndIndexes(const tQZLIST* list, int32_t firstTrack, const _qzmarker* item, int* track,
                                       int* index);
// The item's label in the CD bar: "Track n", "Index k" or an invalid one,
// with " - " and its name when it has one.
std::wstring CDLayout_LabelText(const tQZLIST* list, const _qzmarker* item, int32_t firstTrack = 1);

// Whether the strip's time selection may become a CD track / a CD index may
// go at the edit time.
bool CDLayout_CanInsertTrack(const TrackViewContext* ctx);
bool CDLayout_CanInsertIndex(const TrackViewContext* ctx);
// Inserts a track (position and length; length 0 runs to the project's end)
// or an index at the position, frame-aligned, the neighbouring tracks cut or
// the new one shortened; the list index, or a negative error.
int CDLayout_InsertMarker(TrackViewContext* ctx, TrackViewPane* pane, int64_t position, int64_t length,
                          bool index);
// Deletes the item; a track first takes the indices that follow it inside
// it. keepTexted as for MarkerBar_DeleteMarker. The number of items removed.
int CDLayout_DeleteItem(tQZLIST* list, int index, bool keepTexted);
// Narrows a track drag's delta limits so that it stays clear of its
// neighbouring tracks (indices are not limits).
void CDLayout_LimitTrackDrag(const tQZLIST* list, const _qzmarker* track, bool regionEnd, bool whole,
                             int64_t* minimum, int64_t* maximum);
// The extra block of an item, made (tag "cdng") when missing; null when out of memory.
QZCDTRACKEXTRA* CDLayout_EnsureExtra(_qzmarker* item);
