// The names the program shows for media: sub-clip numbers and default names.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZMEDIA;
struct MediaList;

enum : UINT {
  IDS_SUBCLIP_DEFAULT_NAME = 1595,  // "%s - subclip %I64d"
  IDS_SUBCLIP_REVERSED = 1596,      // " (reversed)"
  IDS_SUBCLIP_STABILIZED = 33283,   // " (stabilized)"
};

// One more than the highest sub-clip number among the list's sub-clips whose
// source text equals the given one (case-insensitive); 1 when there is none.
int64_t SubClip_NextNumber(const wchar_t* sourceText, const MediaList* list);
// The name a new sub-clip of the media gets: their names joined by "|" and the
// next sub-clip number of their "|"-joined paths in the program-wide list, with
// " (stabilized)" and " (reversed)" when asked. E_UNEXPECTED when any of the
// media is itself a sub-clip; E_POINTER, E_INVALIDARG for bad arguments;
// STRSAFE_E_INSUFFICIENT_BUFFER when the name was cut.
HRESULT SubClip_DefaultName(wchar_t* text, int capacity, int mediaCount, QZMEDIA* const* media, BOOL reversed,
                            BOOL stabilized);
HRESULT SubClip_DefaultName(wchar_t* text, int capacity, QZMEDIA* media, BOOL reversed, BOOL stabilized);
