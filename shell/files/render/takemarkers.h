// The markers and regions a take render carries into its new file: those of
// the take's media inside the event's span, moved to the span's start.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/base/qzlog.h"
#include "kernel/fileio/qzmetachunks.h"
#include "media/mediamarkers.h"

struct IQzReadMeta;
struct QZMEDIA;

// The entries of `list` at or after `offset` and at or before `offset +
// length` (a region's end too), captions left out, positions counted from
// `offset`.
std::vector<QzStoredMarker> TakeMarkers_InSpan(const MediaMarkerList& list, int64_t offset, int64_t length);
// A metadata supplier of the media's markers in the span (100-ns units), or
// null with S_FALSE when none lies there or the media has none to read (no
// reader, a reader without metadata or without a marker stream). Any other
// failure of reading them (out of memory, a damaged marker stream) is
// answered as it is, with null.
HRESULT TakeMarkers_CreateSupplier(QZMEDIA* media, int64_t offset, int64_t length, IQzReadMeta** supplier);
// Where a take render notes that it goes on without the take's markers
// (closed until start-up opens it: the lines are dropped).
CLog& TakeRender_Log();
