// Markers and regions: the record shared by the model, persistence, the
// timeline, rendering and scripting, and the marker list operations.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/qzlist.h"

// Marker flags.
enum : uint32_t {
  QZMARKER_F_REGION = 0x1,
};

struct _qzmarker {
  int64_t position;   // 100-ns units
  int64_t length;     // regions only
  uint32_t flags;
  wchar_t* name;      // heap text or null
  wchar_t* comment;   // heap text or null
  uint32_t tag;       // optional four-character tag, 0 for none
  void* extra;        // optional extra data
  uint32_t extraSize;

  // Frees every marker of the list and empties it; the list itself stays.
  static HRESULT MarkerListDeleteAll(tQZLIST* list);
};

// A zeroed marker with copies of the texts (either may be null).
HRESULT Marker_Create(_qzmarker** marker, int64_t position, int64_t length, uint32_t flags, const wchar_t* name,
                      const wchar_t* comment);
// Frees a marker and its buffers; null does nothing.
void Marker_Free(_qzmarker* marker);
