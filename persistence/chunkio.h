// Chunk services of the persistence layer over the kernel's chunk primitives
// (kernel/fileio/qzriff64.h): writing a chunk or list whose payload an object's
// persist routine produces through an IQzFileStream over the same handle,
// reading one chunk's payload with the stream narrowed to it, and walking the
// entries of a list with the byte accounting every list reader shares.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzriff64.h"
#include "persistence/filestream.h"

// Deepest nesting of lists a reader follows; deeper files are refused.
constexpr int kChunkIOMaxDepth = 32;

// Writes a chunk: its header, what `payload()` writes at the position, then
// the size and padding. Any failure is returned; the chunk is then left open.
template <typename Payload>
HRESULT ChunkIO_WriteChunk(HANDLE file, const GUID& guid, Payload&& payload) {
  int64_t start = 0;
  HRESULT hr = riff64_PrepareChunk(file, guid, &start);
  if (SUCCEEDED(hr)) hr = payload();
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, start);
  return FAILED(hr) ? hr : S_OK;
}

// Writes a list of the type: its header, what `items()` writes, its size.
template <typename Items>
HRESULT ChunkIO_WriteList(HANDLE file, const GUID& type, Items&& items) {
  int64_t start = 0;
  HRESULT hr = riff64_PrepareList(file, type, &start);
  if (SUCCEEDED(hr)) hr = items();
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(file, start);
  return FAILED(hr) ? hr : S_OK;
}

// Writes a list whose failure the caller ignores: when `items()` fails, the
// position goes back to where the list began, so what follows overwrites it
// and the file stays readable. Gives the failure, for callers that want it.
template <typename Items>
HRESULT ChunkIO_WriteListOrNothing(HANDLE file, const GUID& type, Items&& items) {
  int64_t start = 0;
  HRESULT hr = riff64_SaveLocation(file, &start);
  if (FAILED(hr)) return hr;
  hr = ChunkIO_WriteList(file, type, items);
  if (FAILED(hr)) {
    HRESULT back = riff64_RestoreLocation(file, start);
    if (FAILED(back)) return back;
  }
  return hr;
}

// Reads one chunk's payload of `size` bytes that starts at the position
// (just after its header): the stream's read window is set to the payload
// around `reader()`, then the position goes to the end of the chunk.
// `skipped` (may be null) gets the padded payload size. The reader's result
// is returned (its failure after the position was moved on all the same).
template <typename Reader>
HRESULT ChunkIO_ReadChunk(HANDLE file, IQzFileStream* stream, int64_t size, int64_t* skipped, Reader&& reader) {
  if (skipped) *skipped = 0;
  int64_t start = 0;
  HRESULT hr = riff64_SaveLocation(file, &start);
  if (FAILED(hr)) return hr;
  hr = stream->SetWindow(TRUE, FALSE, start, size);
  if (FAILED(hr)) return hr;
  HRESULT read = reader();
  stream->SetWindow(FALSE, FALSE, 0, 0);
  hr = riff64_RestoreLocation(file, start);
  if (SUCCEEDED(hr)) hr = riff64_SkipChunk(file, size, skipped);
  if (FAILED(read)) return read;
  return FAILED(hr) ? hr : read;
}

// One entry of a list: a chunk, or a nested list with its type.
struct ChunkIOEntry {
  GUID guid;
  int64_t start;      // position of its header
  int64_t size;       // payload size (for a list: without the type)
  bool isList;
  GUID type;          // a list's type
};

// Walks the entries within `bytes` bytes from the position. Next gives each
// entry with the position just after its header (after the type of a list);
// Skip moves past it, whatever the caller read, and deducts it. An entry
// reaching past the bytes left gives `mismatch` (a last entry may lack the
// padding the bytes do not count). A header that cannot be read gives
// `badHeader` when it is not S_OK, else the chunk I/O's own failure.
class ChunkIOListWalker {
 public:
  ChunkIOListWalker(HANDLE file, int64_t bytes, HRESULT badHeader = QZ_E_SHORTRECORD, HRESULT mismatch = E_FAIL)
      : file_(file), left_(bytes), badHeader_(badHeader), mismatch_(mismatch) {}
  // S_OK with the next entry, S_FALSE when no further entry fits.
  HRESULT Next(ChunkIOEntry* entry);
  HRESULT Skip(const ChunkIOEntry& entry);
  int64_t Left() const { return left_; }

 private:
  HANDLE file_;
  int64_t left_;
  HRESULT badHeader_;
  HRESULT mismatch_;
};
