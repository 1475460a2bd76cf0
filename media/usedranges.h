// The used-range list of a media stream: sorted, disjoint ranges of the
// stream that events play, kept for copy-and-trim.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"

struct UsedRange {
  int64_t start;      // 100-ns units in the media
  int64_t length;     // 0: up to the end of the stream
  uint32_t flags;     // UsedRange_Whole: added as the whole stream
  wchar_t* copyPath;  // null when added; filled by copy-and-trim (heap text)
};

enum : uint32_t {
  UsedRange_Whole = 0x1,
};

// Creates the stream's list when it has none.
HRESULT UsedRangeList_Create(tQZLIST** list);
// Frees one record's copy path.
void UsedRange_FreeText(UsedRange* range);
// Frees every record's text and the list, and clears the pointer.
void UsedRangeList_Destroy(tQZLIST** list);
