/*
 * Adapts a stream reader to COM's IStream. The adapter keeps its reference on the reader until it
 * is destroyed; Read passes through to the reader, and Seek moves the bit cursor of the reader's
 * own buffer, so the position is shared with other users of that reader. The object starts with
 * one reference and deletes itself when the last is released. Methods that would change, copy or
 * lock the stream answer E_NOTIMPL.
 */
#include "disc/mpeg/istreamreader.h"

#include <cstring>
#include <new>

CQzMpegIStreamReader::CQzMpegIStreamReader(CQzMpegStreamReader* reader) : reader_(reader) {
  if (reader_) reader_->AddRef();
}

CQzMpegIStreamReader::~CQzMpegIStreamReader() {
  if (reader_) reader_->Release();
}

HRESULT CQzMpegIStreamReader::QueryInterface(REFIID, void** object) {
  // COM callers expect a null out pointer from a failed query, so no stale interface is left
  // behind.
  if (object) *object = nullptr;
  return E_NOTIMPL;
}

ULONG CQzMpegIStreamReader::AddRef() { return ULONG(InterlockedIncrement(&references_)); }

ULONG CQzMpegIStreamReader::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  // The local copy is returned because the object may already be deleted here.
  return ULONG(left);
}

HRESULT CQzMpegIStreamReader::Read(void* buffer, ULONG count, ULONG* read) {
  if (read) *read = 0;
  if (!reader_) return STG_E_READFAULT;
  if (!buffer) return STG_E_INVALIDPOINTER;
  uint32_t delivered = 0;
  const HRESULT hr = reader_->Read(static_cast<uint8_t*>(buffer), count, &delivered);
  if (read) *read = delivered;
  // Success codes are all flattened to S_OK, so a short read shows only in the count.
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CQzMpegIStreamReader::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  if (!reader_ || !reader_->Buffer()) return E_FAIL;
  CQzMpegReadStreamBuffer* b = reader_->Buffer();
  uint64_t cursor = b->BitPosition();
  if (origin == STREAM_SEEK_SET) {
    // IStream counts bytes and the buffer counts bits: seeking to byte 100 sets bit 800.
    cursor = uint64_t(move.QuadPart) * 8;
  } else if (origin == STREAM_SEEK_CUR) {
    // Signed arithmetic lets a negative move go backwards.
    cursor = uint64_t(int64_t(cursor) + move.QuadPart * 8);
  } else if (origin == STREAM_SEEK_END) {
    return STG_E_INVALIDFUNCTION;
  } else {
    if (position) position->QuadPart = 0;
    return S_OK;
  }
  b->SetBitPosition(cursor, false);
  if (position) position->QuadPart = cursor / 8;
  return S_OK;
}

HRESULT CQzMpegIStreamReader::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return E_INVALIDARG;
  // No name is ever supplied, so the caller must say it does not want one.
  if (!(flags & STATFLAG_NONAME)) return E_NOTIMPL;
  if (!reader_ || !reader_->Buffer()) return E_FAIL;
  const intptr_t handle = reader_->Buffer()->NativeHandle();
  if (handle == -1 || handle == 0) return E_FAIL;
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  LARGE_INTEGER size{};
  // Cleared first, because GetFileTime writes straight into the record.
  std::memset(stat, 0, sizeof *stat);
  if (!GetFileSizeEx(file, &size) || !GetFileTime(file, &stat->ctime, &stat->atime, &stat->mtime)) return E_FAIL;
  stat->type = STGTY_LOCKBYTES;
  stat->cbSize.QuadPart = ULONGLONG(size.QuadPart);
  return S_OK;
}

HRESULT CQzMpegIStreamReader::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::Revert() { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CQzMpegIStreamReader::Clone(IStream**) { return E_NOTIMPL; }

HRESULT Mpeg_CreateIStream(CQzMpegStreamReader* reader, IStream** stream) {
  if (!stream) return E_INVALIDARG;
  *stream = new (std::nothrow) CQzMpegIStreamReader(reader);
  return *stream ? S_OK : E_OUTOFMEMORY;
}
