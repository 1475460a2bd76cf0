// Sub-clips: pseudo media that play a span of another media record.
#pragma once

#include <windows.h>

#include "media/medialist.h"

// Makes a record with a sub-clip path a pseudo media over its source: finds
// or creates the source in the list, holds one use of it there, and gives the
// record the source's streams cut to the span. E_INVALIDARG for another path
// or a sub-clip of itself.
HRESULT Media_InitSubclip(QZMEDIA* media, MediaList* list);
// Drops the use a sub-clip holds on its source in the list and forgets the
// source. S_FALSE for media without a source.
HRESULT Media_ReleaseSubclipSource(QZMEDIA* media, MediaList* list);
