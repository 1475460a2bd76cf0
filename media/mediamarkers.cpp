/*
 * Reads the position markers and regions stored in a media file, joins them with closed captions
 * from side files next to it, and turns both into a sorted table cached on the media record. A
 * marker stream is a header followed by variable-length records; the small readers at the top
 * check each size before the public functions use it. Media_ReadMarkerStream and
 * Media_ReadCaptionFiles both append to a MediaMarkerList, which MediaMarkerTable_Build flattens
 * into rows. Markers a window currently shows take precedence over the file's own. The cached
 * table stays until DropMarkerTable is called, so that call must follow a change of markers.
 */
#include "media/mediamarkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <new>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "captions/files/captionrows.h"
#include "framework/streampeek.h"
#include "kernel/fileio/qzmarkerstream.h"
#include "kernel/fileio/qzmetawriter.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"
#include "media/captionextract.h"
#include "media/shownmarkers.h"

// The record owns one of these through its markerTable pointer, which is null while no table is
// built. GetMarkerTable allocates it and DropMarkerTable deletes it.
struct MediaMarkerTableCache {
  MediaMarkerTable table;
};

namespace {

// Upper bound for the extra bytes one header or one record may declare; a larger value is taken as
// damage.
constexpr uint32_t kMaxSkippedBytes = 1u << 20;
// Includes one place beyond the text: JoinCommandText keeps at most 3999 characters.
constexpr size_t kCommandTextChars = 4000;

HRESULT MediaMarkersReadExact(IStream* stream, void* data, ULONG bytes) {
  return Stream_ReadExact(stream, data, bytes, QZ_E_MALFORMED);
}

// Moves forward within the stream; a skip past its end is a damaged stream
// (some streams read from past their end as if the bytes were there).
HRESULT Skip(IStream* stream, uint32_t bytes) {
  if (bytes == 0) return S_OK;
  if (bytes > kMaxSkippedBytes) return QZ_E_MALFORMED;
  LARGE_INTEGER move{};
  ULARGE_INTEGER at{};
  STATSTG stat{};
  // The move is still zero here, so this seek only reports the current position for the check
  // against the stream's size.
  HRESULT hr = stream->Seek(move, STREAM_SEEK_CUR, &at);
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  if (at.QuadPart + bytes > stat.cbSize.QuadPart) return QZ_E_MALFORMED;
  move.QuadPart = bytes;
  return stream->Seek(move, STREAM_SEEK_CUR, nullptr);
}

HRESULT Rewind(IStream* stream) {
  const LARGE_INTEGER zero{};
  return stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// One record of the stream: its fixed part and its name.
HRESULT ReadRecord(IStream* stream, QzMarkerStreamRecord* record, std::wstring* name) {
  // The order on the stream is fixed part, then any extra bytes of a longer record, then the name.
  // On success the stream stands at the next record, which is what the callers' loops rely on.
  HRESULT hr = MediaMarkersReadExact(stream, record, sizeof(*record));
  if (FAILED(hr)) return hr;
  // A record longer than the known fixed part is accepted and its surplus skipped. A shorter one
  // must be refused before the subtraction below, which would wrap to a huge unsigned count. An
  // odd name size cannot hold whole UTF-16 characters.
  if (record->recordBytes < kQzMarkerRecordBytes || record->nameBytes > kQzMarkerMaxNameBytes ||
      (record->nameBytes & 1) || record->length < 0)
    return QZ_E_MALFORMED;
  hr = Skip(stream, record->recordBytes - kQzMarkerRecordBytes);
  if (FAILED(hr)) return hr;
  name->assign(record->nameBytes / sizeof(wchar_t), L'\0');
  if (record->nameBytes) hr = MediaMarkersReadExact(stream, name->data(), record->nameBytes);
  // Cuts the name at its first null, so a stored terminator or padding does not become part of it:
  // 10 bytes holding "abc" and two nulls give a string of 3 characters.
  if (SUCCEEDED(hr)) name->resize(wcsnlen(name->c_str(), name->size()));
  return hr;
}

// Rewinds first, so it works wherever the stream stood before, and leaves the stream at the first
// record. Headers longer than the known one are accepted and their surplus skipped.
HRESULT ReadHeader(IStream* stream, QzMarkerStreamHeader* header) {
  HRESULT hr = Rewind(stream);
  if (SUCCEEDED(hr)) hr = MediaMarkersReadExact(stream, header, sizeof(*header));
  if (FAILED(hr)) return hr;
  if (header->headerBytes < kQzMarkerStreamHeaderBytes || header->version > kQzMarkerStreamMaxVersion)
    return QZ_E_MALFORMED;
  return Skip(stream, header->headerBytes - kQzMarkerStreamHeaderBytes);
}

// Snaps a time in 100 ns units to the nearest frame boundary, but only when it is already within
// the tolerance. At 25 frames per second a frame is 400000 units: 1200300 becomes 1200000 with
// tolerance 500 and stays 1200300 with tolerance 200. The frame rate must not be 0.
int64_t RoundToFrame(int64_t time, double frameRate, int64_t tolerance) {
  const double frame = 1e7 / frameRate;
  const int64_t rounded = static_cast<int64_t>(std::llround(std::llround(time / frame) * frame));
  return std::llabs(rounded - time) <= tolerance ? rounded : time;
}

// Strips the folder and the last extension only: "C:\a\clip.v2.avi" gives "clip.v2". A name whose
// only dot comes first, such as ".scc", is kept whole.
std::wstring FileTitle(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  std::wstring title = name;
  const size_t dot = title.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) title.resize(dot);
  return title;
}

// The buffer ends up terminated even when the text is cut. The terminator needs a place too: with
// capacity 4, "abc" fits and "abcd" is stored as "abc" with the error result.
HRESULT CopyText(const std::wstring& text, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  wcsncpy_s(buffer, capacity, text.c_str(), _TRUNCATE);
  return text.size() < size_t(capacity) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// The stored text of a command marker: command, ":", parameter with its
// tabs and colons escaped by a backslash (backslashes doubled).
std::wstring JoinCommandText(const std::wstring& command, const std::wstring& parameter) {
  std::wstring text = command + L":";
  for (wchar_t c : parameter) {
    if (c == L'\\' || c == L':' || c == L'\t') text.push_back(L'\\');
    // A tab is written as a backslash and the letter t, so no raw tab remains from the parameter;
    // "a:b" becomes "a\:b".
    text.push_back(c == L'\t' ? L't' : c);
  }
  if (text.size() >= kCommandTextChars) text.resize(kCommandTextChars - 1);
  return text;
}

}  // namespace

// The most caption markers one media's side file gives.
constexpr size_t kMediaCaptionMaxMarkers = 1000000;

// Maps 0 to 3 to 608CC1 to 608CC4, 4 to 7 to 608T1 to 608T4, and 8 to 608XDS; 5 gives 608T2. Other
// values give an empty string.
std::wstring Caption_TagName(int type) {
  wchar_t text[16] = {};
  if (type >= 0 && type <= 3) swprintf(text, 16, L"608CC%d", type + 1);
  else if (type >= 4 && type <= 7) swprintf(text, 16, L"608T%d", type - 3);
  else if (type == 8) wcscpy_s(text, L"608XDS");
  return text;
}

// Appends to the list without clearing it. Each record is rounded to frames, tested against the
// range, mirrored, then offset, in that order, so the range is in the stream's own times. When a
// record is damaged, the entries read before it stay in the list and the error is returned.
HRESULT Media_ReadMarkerStream(IStream* markers, MediaMarkerList* list, IStream* copy, BOOL keepMarkers,
                               double frameRate, int64_t tolerance, const int64_t* rangeStart,
                               const int64_t* rangeLength, const int64_t* offset, BOOL reverse) {
  if (!markers || !list) return E_INVALIDARG;
  QzMarkerStreamHeader header{};
  HRESULT hr = ReadHeader(markers, &header);
  if (FAILED(hr)) return hr;
  if (copy) {
    ULARGE_INTEGER empty{};
    hr = Rewind(copy);
    if (SUCCEEDED(hr)) copy->SetSize(empty);
    // The count is provisional: it is the source's, and is written again at the end if fewer
    // records were kept.
    const QzMarkerStreamHeader written{kQzMarkerStreamHeaderBytes, header.version, header.count};
    if (SUCCEEDED(hr)) hr = copy->Write(&written, sizeof(written), nullptr);
    if (FAILED(hr)) return hr;
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < header.count; ++i) {
    QzMarkerStreamRecord record{};
    std::wstring name;
    hr = ReadRecord(markers, &record, &name);
    // Leaves the loop rather than the function, so that the copy's header still gets the count of
    // records really written.
    if (FAILED(hr)) break;
    const bool region = record.region != 0;
    if (!region && !keepMarkers) continue;
    int64_t start = record.position, length = region ? record.length : 0;
    if (frameRate != 0 && tolerance != 0) {
      // Both ends are rounded, not the length, so regions that touch still touch afterwards. The
      // end must be computed before start is overwritten. At 25 frames per second and tolerance
      // 500, start 400100 with length 800100 ends at 1200200 and becomes start 400000, length
      // 800000.
      const int64_t end = RoundToFrame(start + length, frameRate, tolerance);
      start = RoundToFrame(start, frameRate, tolerance);
      length = region ? std::max<int64_t>(0, end - start) : 0;
    }
    if (rangeStart) {
      if (start < *rangeStart) continue;
      if (rangeLength) {
        const int64_t rangeEnd = *rangeStart + *rangeLength;
        // The range end is exclusive for starts, but a region may end exactly on it; one that
        // reaches past it is dropped whole, not shortened. Without a range length only the lower
        // bound applies.
        if (start >= rangeEnd || (region && start + length > rangeEnd)) continue;
      }
    }
    // Mirrors around time 0, so a region's old end becomes its start: start 100, length 30 gives
    // -130. The offset then moves it into place; with 1000 it starts at 870.
    if (reverse) start = region ? -(start + length) : -start;
    if (offset) start += *offset;
    MediaMarkerEntry entry;
    entry.position = start;
    entry.length = length;
    // Numbered by the place in the source stream, not among the kept entries, so filtered records
    // leave gaps. Records from index kMediaMarkerNumbered on get 0, meaning no number.
    entry.number = i < kMediaMarkerNumbered ? i + 1 : 0;
    entry.region = region;
    entry.name = name;
    list->push_back(std::move(entry));
    ++kept;
    if (copy) {
      hr = QzMarkerStream_WriteRecord(copy, start, length, region, name.c_str(), static_cast<uint32_t>(name.size()));
      if (FAILED(hr)) return hr;
    }
  }
  if (copy) {
    if (kept != header.count) {
      const QzMarkerStreamHeader written{kQzMarkerStreamHeaderBytes, header.version, kept};
      HRESULT w = Rewind(copy);
      if (SUCCEEDED(w)) w = copy->Write(&written, sizeof(written), nullptr);
      if (FAILED(w) && SUCCEEDED(hr)) hr = w;
    }
    // Leaves the copy at its start, ready to be read.
    Rewind(copy);
  }
  return FAILED(hr) ? hr : S_OK;
}

// Goes from the reader through its file and metadata interfaces to the stream. On success the
// caller owns one reference and must release it.
HRESULT Media_GetMarkerStream(QZMEDIA* media, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!media || !media->reader) return E_FAIL;
  IQzReadFile* file = nullptr;
  IQzReadMeta* meta = nullptr;
  HRESULT hr = media->reader->QueryInterface(IID_IQzReadFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->GetMetadata(&meta);
  if (SUCCEEDED(hr) && meta) hr = meta->GetMarkerStream(stream);
  // Success without a stream becomes an error, so callers may use the pointer after checking the
  // result alone.
  if (SUCCEEDED(hr) && !*stream) hr = QZ_E_NOTFOUND;
  if (meta) meta->Release();
  if (file) file->Release();
  return hr;
}

// Returns the first record whose name matches exactly, case included. Length is -1 for a plain
// marker, which tells it from a region of length 0. S_FALSE means no match or no marker stream;
// damage met before a match returns the error.
HRESULT QZMEDIA::FindMarkerByName(const wchar_t* wanted, int64_t* position, int64_t* length) {
  if (!wanted || !position || !length) return E_POINTER;
  *position = 0;
  *length = -1;
  if (!reader) return S_FALSE;
  IStream* stream = nullptr;
  HRESULT hr = Media_GetMarkerStream(this, &stream);
  if (FAILED(hr)) return S_FALSE;
  QzMarkerStreamHeader header{};
  hr = ReadHeader(stream, &header);
  HRESULT found = S_FALSE;
  for (uint32_t i = 0; SUCCEEDED(hr) && i < header.count; ++i) {
    QzMarkerStreamRecord record{};
    std::wstring name;
    hr = ReadRecord(stream, &record, &name);
    if (SUCCEEDED(hr) && name == wanted) {
      *position = record.position;
      *length = record.region ? record.length : -1;
      found = S_OK;
      break;
    }
  }
  stream->Release();
  return FAILED(hr) ? hr : found;
}

// Matches a region by start and length, each within the audio time tolerance. Without a match and
// without fallBack it returns S_FALSE and leaves the text untouched.
HRESULT QZMEDIA::FindRegionName(int64_t start, int64_t length, wchar_t* text, int capacity, BOOL fallBack) {
  if (!text || capacity <= 0) return E_INVALIDARG;
  const int64_t tolerance = GetAudioTimeTolerance();
  HRESULT hr = S_FALSE;
  MediaMarkerList shown;
  // When this succeeds the file's stream is not consulted at all, even if no shown region matches.
  if (MediaShownMarkers_Read(this, &shown)) {
    // The markers a window shows, not yet saved, name the region in place of the file's.
    for (const MediaMarkerEntry& e : shown)
      if (e.region && std::llabs(e.position - start) <= tolerance && std::llabs(e.length - length) <= tolerance)
        return CopyText(e.name, text, capacity);
  } else if (length > 0 && start >= 0 && reader) {
    IStream* stream = nullptr;
    if (SUCCEEDED(Media_GetMarkerStream(this, &stream))) {
      QzMarkerStreamHeader header{};
      HRESULT read = ReadHeader(stream, &header);
      // A read error just ends the search here; the result is then the same as for no match.
      for (uint32_t i = 0; SUCCEEDED(read) && i < header.count; ++i) {
        QzMarkerStreamRecord record{};
        std::wstring name;
        read = ReadRecord(stream, &record, &name);
        if (SUCCEEDED(read) && record.region && std::llabs(record.position - start) <= tolerance &&
            std::llabs(record.length - length) <= tolerance) {
          stream->Release();
          return CopyText(name, text, capacity);
        }
      }
      stream->Release();
    }
  }
  if (!fallBack) return hr;
  if (IsPseudo()) {
    GetName(text, capacity, kMediaNameShortNoExtension);
    return S_OK;
  }
  // The copy's result is dropped, so a title cut to fit still returns S_OK, unlike a matched
  // region name.
  CopyText(FileTitle(path), text, capacity);
  return S_OK;
}

HRESULT QZMEDIA::ReadMediaMarkers(MediaMarkerList* list, BOOL withCaptions) {
  if (!list) return E_INVALIDARG;
  list->clear();
  if (!reader && !withCaptions) return E_FAIL;
  const MediaStream* video = FindStream(kMediaStreamVideo);
  // A rate of 0, for media without video, turns off the rounding to frames in
  // Media_ReadMarkerStream.
  const double rate = video ? video->frameRate : 0;
  HRESULT hr = E_FAIL;
  if (reader) {
    IStream* stream = nullptr;
    hr = Media_GetMarkerStream(this, &stream);
    if (SUCCEEDED(hr)) {
      hr = Media_ReadMarkerStream(stream, list, nullptr, TRUE, rate, GetAudioTimeTolerance(), nullptr, nullptr,
                                  nullptr, FALSE);
      stream->Release();
    }
  }
  // Captions found make the call succeed even when the marker stream failed, since a file without
  // markers may still have a side file.
  if (withCaptions && ReadCaptions(list, rate) == S_OK) return S_OK;
  return hr;
}

namespace {

// A side file's captions as media markers: at the time each shows, named by
// its rows, its command the caption command of its channel with its markup.
// Erasures and captions without text mark nothing.
HRESULT AddCaptionMarker(CCLib::CaptionData* record, void* user) {
  auto* list = static_cast<MediaMarkerList*>(user);
  HRESULT hr = S_OK;
  if (record->standard == CCLib::kCaptionStandard608 && list->size() < kMediaCaptionMaxMarkers) {
    CCLib::CaptionText markup;
    const std::wstring rows = CCLib::CaptionRecord_PlainRows(*record);
    if (!rows.empty() && SUCCEEDED(CC608_DataToMarkup(record, &markup, true)) && markup.text) {
      MediaMarkerEntry entry;
      entry.position = markup.time;
      entry.name = rows;
      entry.comment = JoinCommandText(Caption_TagName(static_cast<int>(record->channel & 0xFF)),
                                      std::wstring(markup.text, static_cast<size_t>(markup.length)));
      // The exception is turned into a result code here, so it does not pass through the importer
      // that calls this function.
      try {
        list->push_back(std::move(entry));
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
    free(const_cast<wchar_t*>(markup.text));
  } else if (list->size() >= kMediaCaptionMaxMarkers) {
    hr = CCLib::kCaptionFileTooLarge;
  }
  free(record);
  return hr;
}

}  // namespace

// Tries the side-file formats in table order and merges the captions of one file into the list.
// They are gathered in a separate list first, so a file that fails halfway adds nothing. S_FALSE
// means that no captions were found.
HRESULT Media_ReadCaptionFiles(const wchar_t* path, double frameRate, MediaMarkerList* list) {
  if (!path || !list) return E_INVALIDARG;
  MediaMarkerList captions;
  HRESULT hr = S_FALSE;
  size_t formats = 0;
  const CCLib::CaptionFormat* format = CCLib::CaptionFormats(&formats);
  CCLib::CaptionReader reader;
  reader.frameRate = frameRate;
  reader.callback = AddCaptionMarker;
  reader.user = &captions;
  for (size_t i = 0; i < formats; ++i) {
    if (!format[i].sideFile) continue;
    // The extension is added after the media's full name, not put in place of its own extension.
    const std::wstring side = std::wstring(path) + format[i].extension;
    if (GetFileAttributesW(side.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    captions.clear();
    hr = CCLib::CaptionFile_Import(side.c_str(), reader);
    // The first file that fails or yields captions ends the search; one without usable captions
    // lets the next format be tried.
    if (FAILED(hr) || !captions.empty()) break;
  }
  if (FAILED(hr)) captions.clear();  // a damaged side file shows no captions
  for (MediaMarkerEntry& caption : captions) list->push_back(std::move(caption));
  // Sorts the whole list, including entries the caller had already put there. Being stable, it
  // keeps those ahead of captions at the same time.
  std::stable_sort(list->begin(), list->end(),
                   [](const MediaMarkerEntry& a, const MediaMarkerEntry& b) { return a.position < b.position; });
  if (FAILED(hr)) return hr;
  // The captions were moved out one by one, but the vector keeps its size, so this test still
  // tells whether there were any.
  return captions.empty() ? S_FALSE : S_OK;
}

HRESULT QZMEDIA::ReadCaptions(MediaMarkerList* list, double frameRate) {
  if (!list) return E_INVALIDARG;
  if (IsPseudo()) {
    // The source media's captions inside the range, relative to the media.
    QZMEDIA* parent = nullptr;
    int64_t start = 0, length = 0;
    int32_t reversed = 0;
    if (FAILED(GetSourceMedia(&parent, &start, &length, &reversed)) || !parent) return S_FALSE;
    MediaMarkerList captions;
    // The parent may itself be a sub-clip; the call then recurses and the times are converted at
    // each level.
    HRESULT hr = parent->ReadCaptions(&captions, frameRate);
    if (hr != S_OK) return hr;
    for (MediaMarkerEntry& caption : captions) {
      if (caption.position < start || caption.position >= start + length) continue;
      // For a source range starting at 100 with length 50, a caption at 110 lands at 10 when
      // played forward and at 40 when reversed. Reversal turns the order around, which is why the
      // list is sorted afterwards.
      caption.position = reversed ? start + length - caption.position : caption.position - start;
      list->push_back(std::move(caption));
    }
    std::stable_sort(list->begin(), list->end(),
                     [](const MediaMarkerEntry& a, const MediaMarkerEntry& b) { return a.position < b.position; });
    return S_OK;
  }
  const HRESULT hr = Media_ReadCaptionFiles(path, frameRate, list);
  // Without side-file captions, NTSC video may carry them in its line-21 rows:
  // the extraction writes the ".scc" file the next read finds.
  if (hr == S_FALSE) Media_StartCaptionExtraction(this);
  return hr;
}

// A region gives two rows, start and end, and a marker one. The source field of a row is the index
// of its entry in the input list, so it is valid only against that same list.
MediaMarkerTable MediaMarkerTable_Build(const MediaMarkerList& list, bool* named) {
  MediaMarkerTable table;
  bool anyName = false;
  auto add = [&](int64_t position, int32_t kind, const MediaMarkerEntry& entry, int32_t index) {
    MediaMarkerTableEntry row{};
    row.position = position;
    row.kind = kind;
    // The comment, which holds the command text of a caption, is preferred to the name. Either is
    // cut to the size of the row.
    wcsncpy_s(row.name, entry.comment.empty() ? entry.name.c_str() : entry.comment.c_str(), _TRUNCATE);
    row.source = index;
    anyName = anyName || row.name[0];
    table.push_back(row);
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const MediaMarkerEntry& entry = list[i];
    if (entry.region) {
      add(entry.position, kMarkerTableRegionStart, entry, int32_t(i));
      add(entry.position + entry.length, kMarkerTableRegionEnd, entry, int32_t(i));
    } else {
      add(entry.position, kMarkerTableMarker, entry, int32_t(i));
    }
  }
  // At equal positions region ends sort first, so a region is closed before the next one opens at
  // the same time.
  auto rank = [](int32_t kind) { return kind == kMarkerTableRegionEnd ? 0 : kind == kMarkerTableMarker ? 1 : 2; };
  std::stable_sort(table.begin(), table.end(), [&](const MediaMarkerTableEntry& a, const MediaMarkerTableEntry& b) {
    if (a.position != b.position) return a.position < b.position;
    return rank(a.kind) < rank(b.kind);
  });
  // At each position the entries other than region ends become one: the region start's, or the first.
  MediaMarkerTable merged;
  for (size_t i = 0; i < table.size();) {
    size_t j = i;
    while (j < table.size() && table[j].position == table[i].position) ++j;
    std::wstring names;
    int keep = -1;
    for (size_t k = i; k < j; ++k) {
      if (table[k].kind == kMarkerTableRegionEnd) {
        merged.push_back(table[k]);
        continue;
      }
      if (table[k].name[0]) names += (names.empty() ? L"" : L", ") + std::wstring(table[k].name);
      // Example: at one position, the end of A, a marker "x" and the start of "B" give the end row
      // of A, then a single region start row named "x, B" whose source is B's entry.
      if (keep < 0 || (table[k].kind == kMarkerTableRegionStart && table[keep].kind != kMarkerTableRegionStart))
        keep = static_cast<int>(k);
    }
    if (keep >= 0) {
      MediaMarkerTableEntry row = table[keep];
      wcsncpy_s(row.name, names.c_str(), _TRUNCATE);
      merged.push_back(row);
    }
    i = j;
  }
  if (named) *named = anyName;
  return merged;
}

// Builds the table on first use and returns the cached one afterwards. The record owns it: the
// pointer is good only until DropMarkerTable. Null for offline media or when the cache cannot be
// allocated.
const MediaMarkerTable* QZMEDIA::GetMarkerTable() {
  if (flags & QZMEDIA_F_OFFLINE) return nullptr;
  if (markerTable) return &markerTable->table;
  auto* cache = new (std::nothrow) MediaMarkerTableCache;
  if (!cache) return nullptr;
  MediaMarkerList list;
  if (MediaShownMarkers_Read(this, &list)) {
    // The markers a window shows (its unsaved edits too), with the captions of the file's side files.
    const MediaStream* video = FindStream(kMediaStreamVideo);
    ReadCaptions(&list, video ? video->frameRate : 0);
  } else {
    // The result is not checked: a failed read gives a table of whatever was gathered, possibly
    // empty, and that table is cached too.
    ReadMediaMarkers(&list, TRUE);
  }
  bool named = false;
  cache->table = MediaMarkerTable_Build(list, &named);
  if (named) flags |= QZMEDIA_F_NAMEDMARKERS;
  markerTable = cache;
  return &cache->table;
}

bool QZMEDIA::HasNamedMarkers() {
  // The flag is set only while the table is built, so the table must be requested before the flag
  // is tested.
  GetMarkerTable();
  return (flags & QZMEDIA_F_NAMEDMARKERS) != 0;
}

// Clears the flag along with the table, since the flag describes that table; the next
// GetMarkerTable sets it anew if names are found.
void QZMEDIA::DropMarkerTable() {
  delete markerTable;
  markerTable = nullptr;
  flags &= ~QZMEDIA_F_NAMEDMARKERS;
}

// Goes from the record's own state, through the format's abilities and the file's attributes, to
// the writer's verdict on this particular file. A missing or read-only file gives false.
bool Media_IsMetadataWritable(const QZMEDIA* media) {
  if (!media || (media->flags & QZMEDIA_F_OFFLINE) || media->IsPseudo()) return false;
  if (!(QzMetaWriter_FormatFlags(media->readerClassId) & QZMETAFLAG_WRITES_MARKERS)) return false;
  const DWORD attributes = GetFileAttributesW(media->path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  return QzMetaWriter_TakesFile(media->readerClassId, media->path);
}
