/*
 * Steps through a list's entries while counting the bytes left. Next deducts the header and Skip
 * the payload, so each entry must go through Skip before Next is called again.
 */
#include "persistence/chunkio.h"

HRESULT ChunkIOListWalker::Next(ChunkIOEntry* entry) {
  *entry = ChunkIOEntry{};
  if (left_ < kRiff64HeaderSize) return S_FALSE;
  HRESULT hr = riff64_SaveLocation(file_, &entry->start);
  if (FAILED(hr)) return hr;
  hr = riff64_ReadChunkHeader(file_, &entry->guid, &entry->size);
  if (FAILED(hr)) return badHeader_ != S_OK ? badHeader_ : hr;
  left_ -= kRiff64HeaderSize;
  if (entry->size > left_) return mismatch_;
  if (entry->guid != kRiff64ListGuid) return S_OK;
  if (entry->size < kRiff64ListTypeSize) return badHeader_ != S_OK ? badHeader_ : QZ_E_BADCHUNK;
  hr = riff64_ReadData(file_, &entry->type, sizeof(entry->type));
  if (FAILED(hr)) return QZ_E_SHORTRECORD;
  entry->isList = true;
  entry->size -= kRiff64ListTypeSize;
  return S_OK;
}

HRESULT ChunkIOListWalker::Skip(const ChunkIOEntry& entry) {
  const int64_t payload = entry.size + (entry.isList ? kRiff64ListTypeSize : 0);
  const int64_t padded = Riff64_Padded(payload);
  HRESULT hr = riff64_RestoreLocation(file_, entry.start + kRiff64HeaderSize + padded);
  if (FAILED(hr)) return hr;
  if (padded > left_) {
    // Only a last entry whose padding the bytes do not count.
    if ((left_ & ~(kRiff64Alignment - 1)) + kRiff64Alignment != padded) return mismatch_;
    // Were the alignment 8, a last payload of 13 with 13 bytes left would pad to 16; 8 + 8
    // matches, and left_ is raised to 16 so that it ends at 0.
    left_ = padded;
  }
  left_ -= padded;
  return S_OK;
}
