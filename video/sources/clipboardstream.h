// The clipboard video stream: a still-picture video stream whose one frame
// is the picture on the Windows clipboard (CF_DIB), re-read at every frame
// read so that a newly copied picture shows on the next redraw. Every frame
// position gives the same picture; a clipboard without an uncompressed DIB
// leaves the last picture (2 x 2 transparent black at first). A mutex
// serialises every picture access between the render threads.
//
// Requests with the native or partial read flags answer S_FALSE (no such
// reads); a request with QZFRAMEREQUEST_USE_FORMAT gets the picture in the
// named uncompressed layout.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzreadinterfaces.h"

// Request flags the stream does not serve.
constexpr uint32_t kClipboardRefusedRequestFlags = 0x4 | 0x8;

// A new stream with one reference; `refresh` reads the clipboard at each
// frame read (else the picture stays 2 x 2 transparent).
HRESULT VideoClipboardStream_Create(BOOL refresh, IQzReadVideoStream** out);
