// The prerendered video files a project lists: a valid and a stale list of
// segments. Which segments go stale is the renderer's (model/services/prerenderedfiles.h).
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct QZTRACK;
struct QZMEDIA;

// The video tracks a segment keeps a signature of; a project with more has
// no valid segment.
constexpr int kPrerenderedMaxTracks = 32;
// Segment flags: made stale by a change of range or format (never brought
// back by its signatures), and referred to by the saved project file.
constexpr uint32_t kPrerenderedRangeChangedFlag = 0x4;
constexpr uint32_t kPrerenderedSavedFlag = 0x10;
// A segment asked for is not in the project's valid list.
constexpr HRESULT kPrerenderedNotListed = QZ_E_NOTFOUND;

// One prerendered segment (record kind 70).
struct PrerenderedSegment {
  int64_t id;
  int64_t start;
  int64_t length;
  wchar_t path[260];
  WORD dosDate;
  WORD dosTime;
  // Added for the stored form and loaded segments.
  int32_t renderFormat;
  uint32_t flags;            // bit 3 cleared when loaded
  int32_t kind;              // 70
  void* owner;
  int64_t end;
  const wchar_t* fileName;   // the file-name part of path
  // Kept by the renderer while the segment is in a list.
  QZMEDIA* media;            // the file, open while the segment is valid
  int32_t rotation;
  int32_t videoTrackCount;   // when the signatures were taken
  uint32_t trackIds[kPrerenderedMaxTracks];
  uint32_t signatures[kPrerenderedMaxTracks];
};

// What a reader hands over to add a loaded segment.
struct PrerenderedSegmentDesc {
  int32_t kind;
  void* owner;
  int64_t id;
  int64_t start;
  int64_t length;
  int64_t end;
  uint32_t dosDateTime;      // date << 16 | time
  const wchar_t* path;
  const wchar_t* fileName;
  int32_t renderFormat;
};

// Adds a loaded segment to the project's valid list; the new segment is handed out.
HRESULT PrerenderedVideo_AddSegment(QZPROJECT* project, const PrerenderedSegmentDesc* desc,
                                    PrerenderedSegment** segment);

// Creates the valid and the stale prerendered-file lists of a project.
HRESULT PrerenderedLists_Create(QZPROJECT* project);
// Frees both lists under the modify lock.
HRESULT PrerenderedVideo_FreeLists(QZPROJECT* project);
