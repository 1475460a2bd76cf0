/*
 * Reads and writes files built of chunks, each a GUID, a 64-bit size that counts its own header,
 * then data padded with zeros to an alignment; a few functions at the end handle the 32-bit RIFF
 * header. The file handle's current position is the only state between calls, so each function
 * starts where the last one stopped. A writer puts down a header with a provisional size, writes
 * the data, then completes the chunk, inner chunks before the list that holds them. A reader walks
 * from header to header, skipping padded data, with sizes handed out already reduced by the
 * header.
 */
#include "kernel/fileio/qzriff64.h"

#include <cstring>

#include "kernel/fileio/qzfilehandle.h"

namespace {

constexpr int64_t kSizeFieldOffset = 16;  // the u64 size after the GUID, in chunks and the file header
constexpr DWORD kRiff32Tag = 0x46464952;  // "RIFF"
constexpr int64_t kRiff32SizeOffset = 4;

const uint8_t kZeros[kRiff64Alignment] = {};

HRESULT Tell(HANDLE file, int64_t* position) { return QzFileHandle_Tell(file, position); }
HRESULT SeekTo(HANDLE file, int64_t position) { return QzFileHandle_Seek(file, position, FILE_BEGIN, nullptr); }

// A short read, whether of no bytes or of part of the buffer, becomes QZ_E_CHUNKEND, which the
// callers use to tell the end of the file from an I/O error.
HRESULT ReadExact(HANDLE file, void* buffer, DWORD size) {
  DWORD got = 0;
  HRESULT hr = QzFileHandle_Read(file, buffer, size, &got);
  if (FAILED(hr)) return hr;
  return got == size ? S_OK : QZ_E_CHUNKEND;
}

// `size` is stored as given, so the caller must already have counted the header in it.
HRESULT WriteHeader(HANDLE file, const GUID& guid, uint64_t size) {
  uint8_t header[kRiff64HeaderSize];
  std::memcpy(header, &guid, sizeof(GUID));
  std::memcpy(header + sizeof(GUID), &size, sizeof(size));
  return QzFileHandle_Write(file, header, sizeof(header));
}

// Writes `value` at `at` and comes back to where the position was.
HRESULT PatchAt(HANDLE file, int64_t at, const void* value, DWORD size) {
  int64_t here = 0;
  HRESULT hr = Tell(file, &here);
  if (FAILED(hr)) return hr;
  hr = SeekTo(file, at);
  if (SUCCEEDED(hr)) hr = QzFileHandle_Write(file, value, size);
  // The position is put back even when the write failed; the first error is the one reported.
  HRESULT back = SeekTo(file, here);
  return FAILED(hr) ? hr : back;
}

HRESULT ReadAt(HANDLE file, int64_t at, void* value, DWORD size) {
  int64_t here = 0;
  HRESULT hr = Tell(file, &here);
  if (FAILED(hr)) return hr;
  hr = SeekTo(file, at);
  if (SUCCEEDED(hr)) hr = ReadExact(file, value, size);
  HRESULT back = SeekTo(file, here);
  return FAILED(hr) ? hr : back;
}

// Walks headers within *left bytes until `match` accepts one; stops after it.
template <typename Match>
HRESULT FindForward(HANDLE file, int64_t* left, Match match) {
  // On entry the position must be at a chunk header and *left, if given, must count the bytes from
  // there to the end of the enclosing list. On a match *left counts from just after the header,
  // with the chunk's data still in it. The position is not restored when nothing matches.
  for (;;) {
    if (left && *left < kRiff64HeaderSize) return QZ_E_CHUNKNOTFOUND;
    GUID guid{};
    int64_t size = 0;
    HRESULT hr = riff64_ReadChunkHeader(file, &guid, &size);
    // Without a byte budget the end of the file is the normal end of the walk; within a budget it
    // means the list is cut short, and the error passes through.
    if (hr == QZ_E_CHUNKEND && !left) return QZ_E_CHUNKNOTFOUND;
    if (FAILED(hr)) return hr;
    if (left) {
      *left -= kRiff64HeaderSize;
      // Compared without padding, since a list's size may leave out the padding of its last chunk.
      if (size > *left) return QZ_E_BADCHUNK;
    }
    bool found = false;
    hr = match(guid, size, &found);
    if (FAILED(hr)) return hr;
    if (found) return S_OK;
    int64_t skipped = 0;
    hr = riff64_SkipChunk(file, size, &skipped);
    if (FAILED(hr)) return hr;
    // For the same reason the skip can exceed what is left, and the budget stops at 0 instead of
    // going negative.
    if (left) *left = skipped > *left ? 0 : *left - skipped;
  }
}

}  // namespace

// The size starts as that of the bare file header; completing the chunk that starts at 0, or
// riff64_UpdateRIFFSize, brings it up to date.
HRESULT riff64_WriteFileID(HANDLE file, const GUID& form, int64_t reserved1, int64_t reserved2) {
  if (reserved1 || reserved2) return E_INVALIDARG;
  HRESULT hr = SeekTo(file, 0);
  if (SUCCEEDED(hr)) hr = WriteHeader(file, kRiff64FileGuid, kRiff64FileHeaderSize);
  if (SUCCEEDED(hr)) hr = QzFileHandle_Write(file, &form, sizeof(form));
  return hr;
}

HRESULT riff64_ReadFileID(HANDLE file, int64_t* size, GUID* form) {
  if (!size || !form) return E_POINTER;
  HRESULT hr = SeekTo(file, 0);
  if (FAILED(hr)) return hr;
  uint8_t header[kRiff64FileHeaderSize];
  hr = ReadExact(file, header, sizeof(header));
  // A file too short for its own header is malformed, not a walk that reached its end.
  if (hr == QZ_E_CHUNKEND) return QZ_E_BADCHUNK;
  if (FAILED(hr)) return hr;
  GUID riff{};
  uint64_t total = 0;
  std::memcpy(&riff, header, sizeof(GUID));
  std::memcpy(&total, header + sizeof(GUID), sizeof(total));
  // The lower bound keeps the returned size, which excludes the file header, from going negative.
  if (riff != kRiff64FileGuid || total < static_cast<uint64_t>(kRiff64FileHeaderSize) ||
      total > static_cast<uint64_t>(INT64_MAX))
    return QZ_E_BADCHUNK;
  std::memcpy(form, header + kRiff64HeaderSize, sizeof(GUID));
  *size = static_cast<int64_t>(total) - kRiff64FileHeaderSize;
  return S_OK;
}

// The provisional size describes an empty chunk. Keep *start: riff64_CompleteChunk needs it to
// find the size field.
HRESULT riff64_PrepareChunk(HANDLE file, const GUID& guid, int64_t* start) {
  if (!start) return E_POINTER;
  HRESULT hr = Tell(file, start);
  if (SUCCEEDED(hr)) hr = WriteHeader(file, guid, kRiff64HeaderSize);
  return hr;
}

HRESULT riff64_PrepareList(HANDLE file, const GUID& type, int64_t* start) {
  HRESULT hr = riff64_PrepareChunk(file, kRiff64ListGuid, start);
  if (SUCCEEDED(hr)) hr = QzFileHandle_Write(file, &type, sizeof(type));
  return hr;
}

// Must be called with the position at the end of the chunk's data, which is how the size is
// measured. It leaves the position after the padding, so an enclosing list completed later counts
// that padding.
HRESULT riff64_CompleteChunk(HANDLE file, int64_t start) {
  if (start < 0) return E_INVALIDARG;
  int64_t end = 0;
  HRESULT hr = Tell(file, &end);
  if (FAILED(hr)) return hr;
  if (end < start + kRiff64HeaderSize) return E_INVALIDARG;
  const uint64_t size = static_cast<uint64_t>(end - start);
  hr = PatchAt(file, start + kSizeFieldOffset, &size, sizeof(size));
  if (FAILED(hr)) return hr;
  // With 8-byte alignment, a chunk from 80 to 109 stores size 29 and gets 3 zero bytes, ending at
  // 112.
  const int64_t padding = Riff64_Padded(end - start) - (end - start);
  if (padding == 0) return S_OK;
  hr = QzFileHandle_Write(file, kZeros, static_cast<DWORD>(padding));
  // The file header's size counts the padding written after its last chunk.
  if (SUCCEEDED(hr) && start == 0) {
    const uint64_t padded = size + static_cast<uint64_t>(padding);
    hr = PatchAt(file, kSizeFieldOffset, &padded, sizeof(padded));
  }
  return hr;
}

HRESULT riff64_WriteChunk(HANDLE file, const GUID& guid, const void* data, int64_t size, int64_t* written) {
  if (written) *written = 0;
  // The data goes out in one write with a DWORD count, hence the upper limit; null data is
  // accepted only with size 0.
  if (size < 0 || size > MAXDWORD || (!data && size)) return E_INVALIDARG;
  HRESULT hr = WriteHeader(file, guid, static_cast<uint64_t>(kRiff64HeaderSize + size));
  if (SUCCEEDED(hr) && size) hr = QzFileHandle_Write(file, data, static_cast<DWORD>(size));
  const int64_t padding = Riff64_Padded(size) - size;
  if (SUCCEEDED(hr) && padding) hr = QzFileHandle_Write(file, kZeros, static_cast<DWORD>(padding));
  // The count covers header, data and padding, the amount by which the file grew, while the stored
  // size leaves the padding out.
  if (SUCCEEDED(hr) && written) *written = kRiff64HeaderSize + size + padding;
  return hr;
}

// A negative delta works through unsigned wraparound: 100 plus -8 gives 92. The current position
// is kept.
HRESULT riff64_UpdateRIFFSize(HANDLE file, int64_t delta) {
  uint64_t size = 0;
  HRESULT hr = ReadAt(file, kSizeFieldOffset, &size, sizeof(size));
  if (FAILED(hr)) return hr;
  size += static_cast<uint64_t>(delta);
  return PatchAt(file, kSizeFieldOffset, &size, sizeof(size));
}

HRESULT riff64_ReadChunkHeader(HANDLE file, GUID* guid, int64_t* size) {
  if (!guid || !size) return E_POINTER;
  uint8_t header[kRiff64HeaderSize];
  HRESULT hr = ReadExact(file, header, sizeof(header));
  if (FAILED(hr)) return hr;
  uint64_t stored = 0;
  std::memcpy(guid, header, sizeof(GUID));
  std::memcpy(&stored, header + sizeof(GUID), sizeof(stored));
  // The upper bound leaves room for riff64_SkipChunk to round the size up without overflow.
  if (stored < static_cast<uint64_t>(kRiff64HeaderSize) || stored > static_cast<uint64_t>(INT64_MAX / 2))
    return QZ_E_BADCHUNK;
  *size = static_cast<int64_t>(stored) - kRiff64HeaderSize;
  return S_OK;
}

// `size` is the data size from riff64_ReadChunkHeader, and the position must be at the start of
// that data.
HRESULT riff64_SkipChunk(HANDLE file, int64_t size, int64_t* skipped) {
  if (skipped) *skipped = 0;
  if (size < 0 || size > INT64_MAX / 2) return E_INVALIDARG;
  const int64_t padded = Riff64_Padded(size);
  HRESULT hr = QzFileHandle_Seek(file, padded, FILE_CURRENT, nullptr);
  if (SUCCEEDED(hr) && skipped) *skipped = padded;
  return hr;
}

// On success the position is at the chunk's data. To search on, skip the data first and take the
// skipped bytes off *left.
HRESULT riff64_FindChunkHeader(HANDLE file, const GUID& guid, int64_t* size, int64_t* left) {
  if (!size) return E_POINTER;
  return FindForward(file, left, [&](const GUID& found, int64_t chunkSize, bool* match) {
    *match = found == guid;
    if (*match) *size = chunkSize;
    return S_OK;
  });
}

HRESULT riff64_FindListChunk(HANDLE file, const GUID& type, int64_t* size, int64_t* left) {
  if (!size) return E_POINTER;
  return FindForward(file, left, [&](const GUID& found, int64_t chunkSize, bool* match) {
    *match = false;
    // A list too small to hold a type is passed over, as reading one would run into the next
    // chunk.
    if (found != kRiff64ListGuid || chunkSize < kRiff64ListTypeSize) return S_OK;
    GUID listType{};
    HRESULT hr = ReadExact(file, &listType, sizeof(listType));
    if (FAILED(hr)) return hr;
    if (listType == type) {
      // The type has been read, so both the budget and the returned size now count from the list's
      // first entry.
      if (left) *left -= kRiff64ListTypeSize;
      *size = chunkSize - kRiff64ListTypeSize;
      *match = true;
      return S_OK;
    }
    // Back to just after the header, where the caller's skip starts.
    return QzFileHandle_Seek(file, -kRiff64ListTypeSize, FILE_CURRENT, nullptr);
  });
}

// The position must be at the first entry, after the list type, with `size` counting from there.
// Nested lists count as one entry. The position is restored on failure too, and *count then stays
// 0.
HRESULT riff64_GetNumListEntries(HANDLE file, int64_t* count, int64_t size) {
  if (!count) return E_POINTER;
  *count = 0;
  if (size < 0) return E_INVALIDARG;
  int64_t start = 0;
  HRESULT hr = Tell(file, &start);
  if (FAILED(hr)) return hr;
  int64_t left = size, found = 0;
  while (SUCCEEDED(hr) && left >= kRiff64HeaderSize) {
    GUID guid{};
    int64_t chunk = 0;
    hr = riff64_ReadChunkHeader(file, &guid, &chunk);
    if (FAILED(hr)) break;
    left -= kRiff64HeaderSize;
    // The last chunk may end without the padding the list does not count.
    if (chunk > left) {
      hr = QZ_E_BADCHUNK;
      break;
    }
    ++found;
    int64_t skipped = 0;
    hr = riff64_SkipChunk(file, chunk, &skipped);
    left -= std::min(left, skipped);
  }
  HRESULT back = SeekTo(file, start);
  if (FAILED(hr)) return hr;
  if (FAILED(back)) return back;
  *count = found;
  return S_OK;
}

HRESULT riff64_SaveLocation(HANDLE file, int64_t* position) {
  if (!position) return E_POINTER;
  return Tell(file, position);
}

HRESULT riff64_RestoreLocation(HANDLE file, int64_t position) {
  if (position < 0) return E_INVALIDARG;
  return SeekTo(file, position);
}

// Reads exactly `size` bytes or fails with QZ_E_CHUNKEND; padding after the data is left for the
// caller to skip.
HRESULT riff64_ReadData(HANDLE file, void* buffer, int64_t size) {
  if (size < 0 || size > MAXDWORD || (!buffer && size)) return E_INVALIDARG;
  return ReadExact(file, buffer, static_cast<DWORD>(size));
}

// Unlike the 64-bit header, the size is the caller's and is written unchanged, after the tag and
// before the form.
HRESULT riff_WriteFileID(HANDLE file, DWORD form, DWORD size) {
  const DWORD header[3] = {kRiff32Tag, size, form};
  HRESULT hr = SeekTo(file, 0);
  if (SUCCEEDED(hr)) hr = QzFileHandle_Write(file, header, sizeof(header));
  return hr;
}

HRESULT riff_UpdateRIFFSize(HANDLE file, int32_t delta) {
  DWORD size = 0;
  HRESULT hr = ReadAt(file, kRiff32SizeOffset, &size, sizeof(size));
  if (FAILED(hr)) return hr;
  size += static_cast<DWORD>(delta);
  return PatchAt(file, kRiff32SizeOffset, &size, sizeof(size));
}

HRESULT riff_SaveLocation(HANDLE file, DWORD* position) {
  if (!position) return E_POINTER;
  int64_t here = 0;
  HRESULT hr = Tell(file, &here);
  if (FAILED(hr)) return hr;
  // A position beyond 32 bits is refused, since cutting it down would later restore to the wrong
  // place.
  if (here > MAXDWORD) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  *position = static_cast<DWORD>(here);
  return S_OK;
}

HRESULT riff_RestoreLocation(HANDLE file, DWORD position) { return SeekTo(file, position); }
