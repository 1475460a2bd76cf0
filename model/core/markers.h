// Markers and regions: the record shared by the model, persistence, the
// timeline, rendering and scripting, and the marker list operations.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"

// Marker flags.
enum : uint32_t {
  QZMARKER_F_REGION = 0x1,
};

// Four-character tag of a CD track marker that carries its extra record.
constexpr uint32_t QZMARKER_TAG_CDTRACK = 0x676E6463;  // "cdng"
constexpr int QZMARKER_ISRC_CHARS = 12;

// The extra data of a CD track marker (32 bytes).
struct QZCDTRACKEXTRA {
  uint32_t flags;                             // bit 0: the track has no ISRC
  wchar_t isrc[QZMARKER_ISRC_CHARS + 1];      // terminated
  wchar_t reserved;
};
static_assert(sizeof(QZCDTRACKEXTRA) == 32, "CD track extra data is 32 bytes");
constexpr uint32_t QZCDTRACK_F_NO_ISRC = 0x1;

struct _qzmarker {
  int64_t position;   // 100-ns units
  int64_t length;     // regions only
  uint32_t number;    // shown to the user: 1..99, 0 for none
  uint16_t flags;
  wchar_t* name;      // heap text or null
  wchar_t* comment;   // heap text or null
  uint32_t tag;       // optional four-character tag, 0 for none
  void* extra;        // optional extra data (QZCDTRACKEXTRA of a CD track marker)
  uint32_t extraSize;
  uint32_t scriptId;  // the id scripts name the marker by, 0 until one asks; not stored

  // Frees the comment and the extra data and sets both to null.
  void FreeData();
  // Frees every marker of the list and empties it; the list itself stays.
  static HRESULT MarkerListDeleteAll(tQZLIST* list);
};

// The smallest number 1..99 that no marker of the list uses; 0 when all are taken.
uint32_t MarkerList_FindFreeNumber(const tQZLIST* list);

// A zeroed marker with copies of the texts (either may be null).
HRESULT Marker_Create(_qzmarker** marker, int64_t position, int64_t length, uint16_t flags, const wchar_t* name,
                      const wchar_t* comment);
// Frees a marker and its buffers; null does nothing.
void Marker_Free(_qzmarker* marker);
// Marker records made by Marker_Create and not yet freed.
int32_t Marker_LiveCount();
