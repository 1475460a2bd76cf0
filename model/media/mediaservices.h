// Services on media records for the project model: the poster frame of a
// video medium, the private state of generated media and image sequences, the
// stored stream properties of a media record, and bounded stored texts.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/dib/qzdibstats.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/streamio.h"

enum : UINT {
  IDS_STREAM_PROPERTIES_DROPPED = 16953,
};

constexpr int kPosterFrameTries = 8;
constexpr double kPosterFrameSpread = 0.3;

// Renders a representative frame of the medium's first video stream into
// *image (created 32-bit at width x height, 30 x 30 for a 0, when null). The
// statistics of the returned frame go to `stats` when given. E_FAIL without a
// video stream or when no frame could be rendered; an image made here is freed again then.
HRESULT Media_RenderPosterFrame(QZMEDIA* media, QZDIB** image, int width, int height, DWORD options,
                                QZDIBSTATS* stats);

// The private state of a video generator's or image sequence's reader, kept
// with the media record. Other media do nothing and return the parse result.
HRESULT Media_PersistReaderState(QZMEDIA* media, IStream* stream, const wchar_t* path, BOOL deep);
HRESULT Media_LoadReaderState(QZMEDIA* media, IStream* stream, const wchar_t* path);

// Applies a stored stream record (80, 72, 64 or 56 bytes) to the medium's
// streams. QZ_E_HEADERSIZE for another size, QZ_E_SHORTRECORD for a short record,
// QZ_S_STREAMPROPSDROPPED when an online medium has no such stream any more.
HRESULT Media_LoadStreamRecord(IStream* stream, QZMEDIA* media, void* owner, BOOL apply, BOOL keepUserFlags);

// Reads a stored text of `storedBytes` into a buffer of `capacity` characters:
// what fits is read, the rest skipped; the text is always terminated.
inline HRESULT Stream_ReadText(IStream* stream, wchar_t* buffer, int capacity, uint32_t storedBytes) {
  return Stream_ReadText(storedBytes, stream, buffer, capacity);
}
