/*
 * Carries IStream calls onto a Win32 file handle it does not own. The handle's file pointer is the
 * only position, so a read or write starts wherever the last user of the handle left it. SetWindow
 * sets one range that Read, Write and Seek apply in different ways: the window limits reads and
 * seeks and grows with writes, while the guard only bars what lies before the start. With either
 * on, Seek counts positions from that start.
 */
#include "persistence/filestream.h"

#include <new>

#include "kernel/fileio/qzfilehandle.h"

namespace {

constexpr int64_t kCopyAllCount = 0x7FFFFFFFFFFFFFFF;
constexpr DWORD kStatAccessMode = STGM_READWRITE;

bool Valid(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

}  // namespace

IQzFileStream::IQzFileStream() = default;

// A bad handle is kept as null, so the other methods need only test file_.
IQzFileStream::IQzFileStream(HANDLE file) : file_(Valid(file) ? file : nullptr) {}

IQzFileStream::~IQzFileStream() = default;

IQzFileStream* IQzFileStream::Create(HANDLE file) {
  void* block = GlobalAlloc(GPTR, sizeof(IQzFileStream));
  if (!block) return nullptr;
  auto* stream = new (block) IQzFileStream(file);
  stream->ownBlock_ = true;
  return stream;
}

void IQzFileStream::FreeStream(IQzFileStream* stream) {
  if (!stream) return;
  // Read before the destructor runs, since the member is gone afterwards. A stream not made by
  // Create is only destroyed; its memory stays with the caller.
  const bool own = stream->ownBlock_;
  stream->~IQzFileStream();
  if (own) GlobalFree(stream);
}

HRESULT IQzFileStream::SetHandle(HANDLE file) {
  if (!Valid(file)) return E_INVALIDARG;
  file_ = file;
  return S_OK;
}

HRESULT IQzFileStream::SetWindow(BOOL window, BOOL guard, int64_t start, int64_t length) {
  if (!window && !guard) {
    window_ = guard_ = false;
    start_ = length_ = 0;
    return S_OK;
  }
  // Read windows do not nest: a second one is refused until a call with both flags off clears the
  // first.
  if ((window && window_) || (guard && guard_)) return E_INVALIDARG;
  if (start < 0 || length < 0) return E_INVALIDARG;
  window_ = window != FALSE;
  guard_ = guard != FALSE;
  start_ = start;
  length_ = length;
  return S_OK;
}

HRESULT IQzFileStream::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
    *out = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG IQzFileStream::AddRef() { return Add(); }

ULONG IQzFileStream::Release() { return Drop(); }

HRESULT IQzFileStream::Read(void* buffer, ULONG size, ULONG* read) {
  if (read) *read = 0;
  if (!file_) return STG_E_READFAULT;
  if (!buffer) return STG_E_INVALIDPOINTER;
  ULONG wanted = size;
  if (window_) {
    int64_t here = 0;
    // S_FALSE counts as success, so a caller that tests only FAILED must also look at the count,
    // which is 0 here.
    if (FAILED(QzFileHandle_Tell(file_, &here))) return S_FALSE;
    const int64_t end = start_ + length_;
    if (here < start_ || here > end) return STG_E_ACCESSDENIED;
    // With start 100, length 50 and the position at 140, a request for 20 is cut to 10 and gives
    // S_FALSE; at 150 it is cut to 0.
    if (here + wanted > end) wanted = static_cast<ULONG>(end - here);
  }
  DWORD got = 0;
  if (FAILED(QzFileHandle_Read(file_, buffer, wanted, &got))) return S_FALSE;
  if (read) *read = got;
  return got < size ? S_FALSE : S_OK;
}

HRESULT IQzFileStream::Write(const void* data, ULONG size, ULONG* written) {
  if (written) *written = 0;
  if (!file_) return STG_E_WRITEFAULT;
  if (!data) return STG_E_INVALIDPOINTER;
  int64_t here = 0;
  if (FAILED(QzFileHandle_Tell(file_, &here))) return STG_E_WRITEFAULT;
  if (guard_ && here < start_) return STG_E_ACCESSDENIED;
  HRESULT hr = QzFileHandle_Write(file_, data, size);
  if (FAILED(hr)) {
    // A full disk keeps its own answer, so the user is told why the save failed.
    return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL)
               ? STG_E_MEDIUMFULL
               : STG_E_WRITEFAULT;
  }
  if (written) *written = size;
  // A write past the end widens the window, so the new bytes can be read back: 20 bytes written at
  // 140 in a window from 100 to 150 make the length 60.
  if (window_ && here + size > start_ + length_) length_ = here + size - start_;
  return S_OK;
}

HRESULT IQzFileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  if (!file_) return STG_E_INVALIDFUNCTION;
  const bool relative = window_ || guard_;
  const int64_t end = start_ + length_;
  int64_t target = 0;
  switch (origin) {
    case STREAM_SEEK_SET:
      target = (relative ? start_ : 0) + move.QuadPart;
      if (window_ && target > end) return STG_E_INVALIDFUNCTION;
      break;
    case STREAM_SEEK_CUR: {
      int64_t here = 0;
      if (FAILED(QzFileHandle_Tell(file_, &here))) return STG_E_INVALIDFUNCTION;
      target = here + move.QuadPart;
      if (window_ && target > end) return STG_E_INVALIDFUNCTION;
      break;
    }
    case STREAM_SEEK_END:
      if (window_) {
        target = end + move.QuadPart;
        if (target > end) return STG_E_INVALIDFUNCTION;
      } else {
        int64_t size = 0;
        if (FAILED(QzFileHandle_GetSize(file_, &size))) return STG_E_INVALIDFUNCTION;
        target = size + move.QuadPart;
      }
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // The lower bound is checked once for all origins; the upper one is checked in each case, as it
  // applies only to the window. Landing exactly on the end is allowed.
  if (target < 0 || (relative && target < start_)) return STG_E_INVALIDFUNCTION;
  if (FAILED(QzFileHandle_Seek(file_, target, FILE_BEGIN, nullptr))) return STG_E_INVALIDFUNCTION;
  // In a window starting at 100, a STREAM_SEEK_SET by 20 moves the handle to 120 and reports 20.
  if (position) position->QuadPart = static_cast<ULONGLONG>(relative ? target - start_ : target);
  return S_OK;
}

HRESULT IQzFileStream::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }

HRESULT IQzFileStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (read) read->QuadPart = 0;
  if (written) written->QuadPart = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  if (size.QuadPart == static_cast<ULONGLONG>(kCopyAllCount)) return E_UNEXPECTED;
  const ULONG count = static_cast<ULONG>(size.QuadPart & 0xFFFFFFFFu);
  void* buffer = GlobalAlloc(GPTR, count ? count : 1);
  if (!buffer) return E_OUTOFMEMORY;
  ULONG got = 0, put = 0;
  HRESULT hr = Read(buffer, count, &got);
  if (SUCCEEDED(hr) && got) hr = target->Write(buffer, got, &put);
  GlobalFree(buffer);
  if (read) read->QuadPart = got;
  if (written) written->QuadPart = put;
  // A short read is no failure here: S_FALSE becomes S_OK, and the counts tell how much was
  // copied.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT IQzFileStream::Commit(DWORD) { return S_OK; }
HRESULT IQzFileStream::Revert() { return E_NOTIMPL; }
HRESULT IQzFileStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT IQzFileStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }

HRESULT IQzFileStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->grfMode = kStatAccessMode;
  // Without a window the size is given as 0, not as the file's size.
  stat->cbSize.QuadPart = window_ ? static_cast<ULONGLONG>(length_) : 0;
  return S_OK;
}

HRESULT IQzFileStream::Clone(IStream** clone) {
  if (clone) *clone = nullptr;
  return E_NOTIMPL;
}
