// Markers, regions and captions of media: read from the reader's marker
// stream and from caption side files into marker lists, a region's name for a
// take, a named marker, and the cached marker table shown with the media.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/mediarecord.h"

struct IQzReadMeta;

// A marker list entry: the media's counterpart of the project's marker record.
struct MediaMarkerEntry {
  int64_t position = 0;  // 100 ns
  int64_t length = 0;    // regions
  uint32_t number = 0;   // the stream record's index + 1 for the first 100, else 0
  bool region = false;
  std::wstring name;
  std::wstring comment;  // captions: the command-marker text
};
struct MediaMarkerList : std::vector<MediaMarkerEntry> {};

// Kinds of marker table entries.
enum : int32_t {
  kMarkerTableMarker = 1,
  kMarkerTableRegionStart = 2,
  kMarkerTableRegionEnd = 3,
};
struct MediaMarkerTableEntry {
  int64_t position;
  int32_t kind;
  wchar_t name[260];
  int32_t source;  // index of the list entry
};
struct MediaMarkerTable : std::vector<MediaMarkerTableEntry> {};

constexpr uint32_t kMediaMarkerNumbered = 100;

// Reads the marker stream into the list (appending). Without `keepMarkers`
// only regions are kept. A non-zero frame rate and tolerance round starts
// and ends to frames when that moves them by at most the tolerance. A range
// skips what lies outside it; `reverse` mirrors positions, `offset` moves
// them. With a copy stream the kept records are written there too, behind
// a header that counts them. QZ_E_MALFORMED for a damaged stream (the
// entries read before stay).
HRESULT Media_ReadMarkerStream(IStream* markers, MediaMarkerList* list, IStream* copy, BOOL keepMarkers,
                               double frameRate, int64_t tolerance, const int64_t* rangeStart,
                               const int64_t* rangeLength, const int64_t* offset, BOOL reverse);
// The reader's marker stream, rewound, with a reference; QZ_E_NOTFOUND without one.
HRESULT Media_GetMarkerStream(QZMEDIA* media, IStream** stream);
// Whether the media's markers and regions can be written into its file: the
// file-format plug-in that read it writes markers into files of its kind,
// takes this very file and the file is not read-only. A nested project, a
// generated media or a subclip (ask its source) is not writable.
bool Media_IsMetadataWritable(const QZMEDIA* media);

// Marker table of a list: markers, region starts and ends sorted (ends,
// markers, starts at one position, each kind in list order), entries at one
// position other than region ends merged with ", ". `named` tells whether any
// entry has a name.
MediaMarkerTable MediaMarkerTable_Build(const MediaMarkerList& list, bool* named);

// Caption side files: path + ".xcc", then path + ".scc". S_OK when captions
// were read, S_FALSE when none were found, an error for a damaged file.
HRESULT Media_ReadCaptionFiles(const wchar_t* path, double frameRate, MediaMarkerList* list);

// Caption tag names by caption type: 0-3 "608CC1".."608CC4", 4-7 "608T1".."608T4", 8 "608XDS".
std::wstring Caption_TagName(int type);
