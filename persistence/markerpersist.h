// The stream form of one marker: markers, regions, command markers, keyframe
// markers and CD track markers in project files, undo records and the
// edit-details clipboard.
//
// Form (little-endian): u32 header size (40, or 48 with a tag), u32 0,
// i64 position, i64 length, u32 number, u32 flags, u32 name bytes (with the
// terminator, at least 2), u32 comment bytes (0: no comment); a 48-byte
// header adds u32 tag and u32 0. Then the name, the comment, and for the
// "cdng" tag the 16-byte CD track record (flag word, ISRC in the ANSI code
// page, 12 bytes zero-padded).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "model/core/markers.h"

constexpr uint32_t kMarkerHeaderSize = 40;
constexpr uint32_t kMarkerTaggedHeaderSize = 48;
constexpr uint32_t kCDTrackExtraFormSize = 16;
// Longest name or comment a stored marker may carry, in characters.
constexpr uint32_t kMarkerMaxTextChars = 32768;

// Writes the marker; the first failing write's result.
HRESULT Marker_PersistToStream(const _qzmarker* marker, IStream* stream, int unused);
// Reads one marker into the list: it replaces the marker at `index` when the
// list holds one there, else a new marker is appended. QZ_E_HEADERSIZE for an
// unknown header size (nothing read), QZ_E_SHORTRECORD for a short record, E_FAIL
// for a null item at the index. A new marker that fails to read is not left
// in the list; a replaced one keeps the fields read so far.
HRESULT Marker_CreateFromStream(IStream* stream, int unused, tQZLIST* list, int index, BOOL assignNumber);

// The CD track record of a marker's extra data.
HRESULT CDTrackExtra_Write(IStream* stream, const _qzmarker* marker);
// Creates the marker's extra data when it has none.
HRESULT CDTrackExtra_Read(IStream* stream, _qzmarker* marker);
