/*
 * Turns bin tree entries into header-plus-name records on a stream and rebuilds them from it.
 * Writing walks a bin depth first, so a bin's record stands right before those of its contents.
 * Reading relies on that order and takes a bin's child count as the number of records that follow
 * beneath it. Entries are made through the same calls as in live editing, so name checks, fresh
 * ids and the project's change bit apply to a read tree too. A failure stops the walk and is
 * passed up.
 */
#include "mediapool/mediabinrecords.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "framework/recordrepairs.h"
#include "framework/streampeek.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "mediapool/mediabins.h"
#include "model/core/project.h"

namespace {

constexpr UINT IDS_BIN_RENAMED_ON_READ = 18174;
constexpr UINT IDS_MEDIA_BIN_RECORDS_NEW_BIN = 16455;
constexpr uint32_t kSubtreeTag = 0x45544E42;  // "BNTE"

struct RecordHeader {
  uint32_t headerSize;
  uint32_t nameBytes;
  uint32_t entryId;
  uint32_t mediaId;
  uint32_t reserved;
  int32_t kind;
  int32_t childCount;
};
// The struct goes to and from the stream as raw memory, so its seven 4-byte fields must fill 28
// bytes without padding; another field here would change the stored format.
static_assert(sizeof(RecordHeader) == kMediaBinRecordHeaderSize);

HRESULT WriteAll(IStream* stream, const void* data, ULONG bytes) {
  ULONG written = 0;
  HRESULT hr = stream->Write(data, bytes, &written);
  if (FAILED(hr)) return hr;
  // A short write that the stream reports as a success still counts as a failure.
  return written == bytes ? S_OK : STG_E_MEDIUMFULL;
}

// S_OK with all bytes, else the read's failure or S_FALSE when cut short.
HRESULT ReadAll(IStream* stream, void* data, ULONG bytes) {
  ULONG read = 0;
  HRESULT hr = stream->Read(data, bytes, &read);
  if (FAILED(hr)) return hr;
  return read == bytes ? S_OK : S_FALSE;
}

// A surplus the stream does not hold is a record cut short.
HRESULT Skip(IStream* stream, uint32_t bytes) { return Stream_SkipWithin(stream, bytes, QZ_E_NOTPROJECTFILE); }

// The name a bin gets when its stored name is empty: the pool's new-bin name.
std::wstring DefaultBinName() {
  const wchar_t* text = QzGetString(nullptr, IDS_MEDIA_BIN_RECORDS_NEW_BIN);
  return text && *text ? text : L"New Bin";
}

// Only a taken name leads to another attempt; other results go straight back. With "Music" and
// "Music (2)" present, reading "Music" tries n = 2, then n = 3, and the bin becomes "Music (3)".
HRESULT CreateUnderFreeName(QZPROJECT* project, MediaBinEntry* parent, const std::wstring& name,
                            MediaBinEntry** bin) {
  HRESULT hr = MediaPool_CreateBin(project, parent, name.c_str(), bin);
  if (hr != QZ_E_BINEXISTS) return hr;
  for (int n = 2;; ++n) {
    const std::wstring other = QzFormat(L"%s (%d)", name.c_str(), n);
    hr = MediaPool_CreateBin(project, parent, other.c_str(), bin);
    if (hr == QZ_E_BINEXISTS) continue;
    if (SUCCEEDED(hr)) {
      const wchar_t* format = QzGetString(nullptr, IDS_BIN_RENAMED_ON_READ);
      const std::wstring line =
          QzFormat(format && *format ? format : L"%s / %s", name.c_str(), other.c_str());
      QzErrorHandler_DetailsAddString(QZ_E_BINEXISTS, line.c_str());
    }
    return hr;
  }
}

// The ordinal is shared by the whole recursion, so stored ids follow the writing order: bin A
// holding one reference, then bin B, get 1, 2 and 3. Reading ignores these numbers, and the new
// entries get ids from the run's counters.
HRESULT WriteSubtreeEntries(const MediaBinEntry* bin, IStream* stream, uint32_t* ordinal) {
  HRESULT hr = S_OK;
  for (int i = 0; i < MediaBins_ChildCount(bin) && SUCCEEDED(hr); ++i) {
    const MediaBinEntry* child = MediaBins_ChildAt(bin, i);
    hr = MediaPool_WriteEntryRecord(child, ++*ordinal, stream);
    if (SUCCEEDED(hr) && child->kind == kMediaBinKindBin) hr = WriteSubtreeEntries(child, stream, ordinal);
  }
  return hr;
}

HRESULT ReadEntries(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, int32_t count, int depth) {
  // The block's top level is depth 0. The limit keeps nested child counts in a damaged stream from
  // driving the recursion without end.
  if (depth > kMediaBinMaxDepth) return QZ_E_MALFORMED;
  for (int32_t i = 0; i < count; ++i) {
    MediaBinEntry* entry = nullptr;
    int32_t children = 0;
    HRESULT hr = MediaPool_ReadEntryRecord(stream, project, parent, &entry, &children);
    if (FAILED(hr)) return hr;
    // An unknown kind leaves the entry null and the count 0, so the walk goes on with the next
    // record.
    if (entry && entry->kind == kMediaBinKindBin && children > 0) {
      hr = ReadEntries(stream, project, entry, children, depth + 1);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT MediaPool_WriteEntryRecord(const MediaBinEntry* entry, uint32_t storedId, IStream* stream) {
  if (!entry || !stream) return E_POINTER;
  RecordHeader header{kMediaBinRecordHeaderSize, 0, storedId, 0, 0, entry->kind, 0};
  if (entry->kind == kMediaBinKindBin) {
    const size_t chars = entry->name ? std::wcslen(entry->name) : 0;
    // The terminating NUL is counted: "Ab" takes (2 + 1) * 2 = 6 bytes.
    header.nameBytes = entry->name ? static_cast<uint32_t>((chars + 1) * sizeof(wchar_t)) : 0;
    header.childCount = MediaBins_ChildCount(entry);
    HRESULT hr = WriteAll(stream, &header, sizeof(header));
    if (SUCCEEDED(hr) && header.nameBytes) hr = WriteAll(stream, entry->name, header.nameBytes);
    return hr;
  }
  if (entry->kind == kMediaBinKindRef) {
    header.mediaId = entry->mediaId;
    return WriteAll(stream, &header, sizeof(header));
  }
  return E_FAIL;
}

HRESULT MediaPool_ReadEntryRecord(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, MediaBinEntry** entry,
                                  int32_t* childCount) {
  if (entry) *entry = nullptr;
  if (childCount) *childCount = 0;
  if (!stream || !project) return E_POINTER;
  RecordHeader header{};
  // The size is read alone because it decides whether the other fields may be read at all; the
  // second read fills the remaining 24 bytes from nameBytes on.
  HRESULT hr = ReadAll(stream, &header.headerSize, sizeof(header.headerSize));
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_E_NOTPROJECTFILE;
  // A header too small to hold its fields is a damaged record.
  if (header.headerSize < kMediaBinRecordHeaderSize) return QZ_E_NOTPROJECTFILE;
  hr = ReadAll(stream, &header.nameBytes, kMediaBinRecordHeaderSize - sizeof(header.headerSize));
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_E_NOTPROJECTFILE;
  if (header.headerSize > kMediaBinRecordHeaderSize) {
    hr = Skip(stream, header.headerSize - kMediaBinRecordHeaderSize);
    if (FAILED(hr)) return hr;
  }
  if (header.kind == kMediaBinKindBin) {
    if (header.nameBytes == 0) return QZ_E_MALFORMED;
    // The name's size is held against what the stream holds before anything is allocated.
    uint64_t left = 0;
    hr = Stream_BytesLeft(stream, &left);
    if (FAILED(hr)) return hr;
    if (header.nameBytes > left) return QZ_E_NOTPROJECTFILE;
    // The extra element guarantees a terminating NUL even if the stored text has none. For an odd
    // size of 7 the buffer has 7 / 2 + 1 = 4 characters: 6 bytes are read, the fourth character
    // stays 0, and the odd byte is skipped so that the next record starts in the right place.
    std::vector<wchar_t> text(header.nameBytes / sizeof(wchar_t) + 1, L'\0');
    hr = ReadAll(stream, text.data(), header.nameBytes & ~1u);
    if (hr != S_OK) return FAILED(hr) ? hr : QZ_E_NOTPROJECTFILE;
    if (header.nameBytes & 1u) {
      hr = Skip(stream, 1);
      if (FAILED(hr)) return hr;
    }
    // A name that is empty up to its first NUL, or holds only blanks and
    // control characters, would make a bin no save can store: the bin takes
    // the new-bin name and the read counts as repaired.
    std::wstring name(text.data());
    if (!MediaPool_IsUsableBinName(name.c_str())) {
      name = DefaultBinName();
      RecordRepairs_Note();
    }
    MediaBinEntry* bin = nullptr;
    hr = CreateUnderFreeName(project, parent, name, &bin);
    if (FAILED(hr)) return hr;
    // A negative stored count is taken as no children.
    if (childCount) *childCount = header.childCount < 0 ? 0 : header.childCount;
    if (entry) *entry = bin;
    return S_OK;
  }
  if (header.kind == kMediaBinKindRef) {
    if (!parent) return E_INVALIDARG;
    MediaBinEntry* ref = nullptr;
    hr = MediaPool_AddMediaRef(project, parent, -1, header.mediaId, &ref);
    if (FAILED(hr)) return hr;
    if (entry) *entry = ref;
    return S_OK;
  }
  return S_OK;
}

HRESULT MediaPool_WriteSubtree(const MediaBinEntry* bin, IStream* stream) {
  if (!stream) return E_POINTER;
  const uint32_t head[2] = {kSubtreeTag, static_cast<uint32_t>(MediaBins_ChildCount(bin))};
  HRESULT hr = WriteAll(stream, head, sizeof(head));
  uint32_t ordinal = 0;
  if (SUCCEEDED(hr) && bin) hr = WriteSubtreeEntries(bin, stream, &ordinal);
  return hr;
}

HRESULT MediaPool_ReadSubtree(IStream* stream, QZPROJECT* project, MediaBinEntry* bin) {
  if (!stream || !project || !bin) return E_POINTER;
  uint32_t head[2] = {};
  HRESULT hr = ReadAll(stream, head, sizeof(head));
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_E_NOTPROJECTFILE;
  if (head[0] != kSubtreeTag) return QZ_E_MALFORMED;
  // The old children go only after the tag has matched, so a block of another kind leaves the bin
  // as it was.
  MediaPool_ClearBin(project, bin);
  return ReadEntries(stream, project, bin, static_cast<int32_t>(head[1]), 0);
}
