#include "kernel/fileio/qzfilehandle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kDefaultCapacity = 1u << 20;
constexpr DWORD kSmallestReadCapacity = 4096;
constexpr int kMaxBuffersPerThread = 8;

HRESULT LastError() {
  DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

bool ValidHandle(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

HRESULT RawSeek(HANDLE file, int64_t to) {
  LARGE_INTEGER distance;
  distance.QuadPart = to;
  return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) ? S_OK : LastError();
}

HRESULT RawWriteAt(HANDLE file, int64_t at, const void* data, DWORD size) {
  HRESULT hr = RawSeek(file, at);
  if (FAILED(hr)) return hr;
  DWORD put = 0;
  if (!WriteFile(file, data, size, &put, nullptr)) return LastError();
  return put == size ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

HRESULT RawReadAt(HANDLE file, int64_t at, void* buffer, DWORD size, DWORD* got) {
  *got = 0;
  HRESULT hr = RawSeek(file, at);
  if (FAILED(hr)) return hr;
  return ReadFile(file, buffer, size, got, nullptr) ? S_OK : LastError();
}

HRESULT RawSize(HANDLE file, int64_t* size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(file, &value)) return LastError();
  *size = value.QuadPart;
  return S_OK;
}

// One buffered handle: a window of the file at `start`, `length` valid bytes,
// of which [dirtyFrom, length) are not yet written. `position` is the
// logical file position.
struct HandleBuffer {
  HANDLE file;
  uint8_t* data;
  DWORD capacity;
  int64_t start;
  DWORD length;
  DWORD dirtyFrom;
  bool dirty;
  int64_t position;
};

struct ThreadBuffers {
  HandleBuffer items[kMaxBuffersPerThread];
  int count;
};

thread_local ThreadBuffers t_buffers;

HandleBuffer* Find(HANDLE file) {
  for (int i = 0; i < t_buffers.count; ++i)
    if (t_buffers.items[i].file == file) return &t_buffers.items[i];
  return nullptr;
}

HRESULT FlushBuffer(HandleBuffer* b) {
  if (!b->dirty) return S_OK;
  HRESULT hr = RawWriteAt(b->file, b->start + b->dirtyFrom, b->data + b->dirtyFrom, b->length - b->dirtyFrom);
  if (FAILED(hr)) return hr;
  b->dirty = false;
  b->dirtyFrom = b->length;
  return S_OK;
}

// Empties the window and places it at `at`, writing what it held first.
HRESULT MoveBufferWindow(HandleBuffer* b, int64_t at) {
  HRESULT hr = FlushBuffer(b);
  if (FAILED(hr)) return hr;
  b->start = at;
  b->length = 0;
  b->dirtyFrom = 0;
  return S_OK;
}

HRESULT BufferedRead(HandleBuffer* b, uint8_t* out, DWORD size, DWORD* got) {
  *got = 0;
  while (size > 0) {
    const int64_t offset = b->position - b->start;
    if (offset >= 0 && offset < b->length) {
      DWORD take = static_cast<DWORD>(std::min<int64_t>(size, b->length - offset));
      std::memcpy(out, b->data + offset, take);
      out += take;
      size -= take;
      *got += take;
      b->position += take;
      continue;
    }
    HRESULT hr = MoveBufferWindow(b, b->position);
    if (FAILED(hr)) return hr;
    if (size >= b->capacity) {  // large reads go straight to the caller
      DWORD direct = 0;
      hr = RawReadAt(b->file, b->position, out, size, &direct);
      if (FAILED(hr)) return hr;
      *got += direct;
      b->position += direct;
      return S_OK;
    }
    DWORD filled = 0;
    hr = RawReadAt(b->file, b->start, b->data, b->capacity, &filled);
    if (FAILED(hr)) return hr;
    b->length = filled;
    b->dirtyFrom = filled;
    if (filled == 0) return S_OK;  // end of file
  }
  return S_OK;
}

HRESULT BufferedWrite(HandleBuffer* b, const uint8_t* data, DWORD size) {
  const int64_t offset = b->position - b->start;
  const bool fitsWindow = offset >= 0 && offset <= b->length && offset + size <= b->capacity;
  if (!fitsWindow) {
    if (b->position + size <= b->start) {  // before the window: straight to the file
      HRESULT hr = RawWriteAt(b->file, b->position, data, size);
      if (SUCCEEDED(hr)) b->position += size;
      return hr;
    }
    HRESULT hr = MoveBufferWindow(b, b->position);
    if (FAILED(hr)) return hr;
    if (size > b->capacity) {
      hr = RawWriteAt(b->file, b->position, data, size);
      if (SUCCEEDED(hr)) b->position += size;
      return hr;
    }
  }
  const DWORD at = static_cast<DWORD>(b->position - b->start);
  std::memcpy(b->data + at, data, size);
  if (!b->dirty || at < b->dirtyFrom) b->dirtyFrom = b->dirty ? std::min(b->dirtyFrom, at) : at;
  b->dirty = true;
  b->length = std::max<DWORD>(b->length, at + size);
  b->position += size;
  return S_OK;
}

}  // namespace

HRESULT QzFileHandle_BeginBuffered(HANDLE file, DWORD capacity) {
  if (!ValidHandle(file)) return E_INVALIDARG;
  if (Find(file)) return S_FALSE;
  if (t_buffers.count >= kMaxBuffersPerThread) return E_OUTOFMEMORY;
  if (capacity == 0) capacity = kDefaultCapacity;
  LARGE_INTEGER zero{}, here{};
  if (!SetFilePointerEx(file, zero, &here, FILE_CURRENT)) return LastError();
  auto* data = static_cast<uint8_t*>(std::malloc(capacity));
  if (!data) return E_OUTOFMEMORY;
  HandleBuffer& b = t_buffers.items[t_buffers.count++];
  b = HandleBuffer{};
  b.file = file;
  b.data = data;
  b.capacity = capacity;
  b.start = here.QuadPart;
  b.position = here.QuadPart;
  return S_OK;
}

HRESULT QzFileHandle_BeginBufferedRead(HANDLE file) {
  if (!ValidHandle(file)) return E_INVALIDARG;
  LARGE_INTEGER size{}, zero{}, here{};
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, &here, FILE_CURRENT)) return LastError();
  const int64_t left = size.QuadPart - here.QuadPart;
  const int64_t capacity = std::clamp<int64_t>(left, kSmallestReadCapacity, kDefaultCapacity);
  return QzFileHandle_BeginBuffered(file, static_cast<DWORD>(capacity));
}

HRESULT QzFileHandle_EndBuffered(HANDLE file) {
  HandleBuffer* b = Find(file);
  if (!b) return S_FALSE;
  HRESULT hr = FlushBuffer(b);
  HRESULT seek = RawSeek(file, b->position);
  if (SUCCEEDED(hr)) hr = seek;
  std::free(b->data);
  *b = t_buffers.items[--t_buffers.count];
  return hr;
}

HRESULT QzFileHandle_Flush(HANDLE file) {
  HandleBuffer* b = Find(file);
  return b ? FlushBuffer(b) : S_OK;
}

HRESULT QzFileHandle_Read(HANDLE file, void* buffer, DWORD size, DWORD* got) {
  DWORD dummy = 0;
  if (!got) got = &dummy;
  *got = 0;
  if (!ValidHandle(file) || (!buffer && size)) return E_INVALIDARG;
  if (HandleBuffer* b = Find(file)) return BufferedRead(b, static_cast<uint8_t*>(buffer), size, got);
  return ReadFile(file, buffer, size, got, nullptr) ? S_OK : LastError();
}

namespace {

// The system's positional read: ReadFile with an OVERLAPPED offset is this
// call with the OVERLAPPED as completion context.
struct IoStatus {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using NtReadFileFn = LONG(WINAPI*)(HANDLE file, HANDLE event, void* apc, void* apcContext, IoStatus* io,
                                   void* buffer, ULONG length, LARGE_INTEGER* offset, ULONG* key);
constexpr LONG kStatusPending = 0x00000103;
constexpr LONG kStatusEndOfFile = static_cast<LONG>(0xC0000011);
using RtlNtStatusToDosErrorFn = ULONG(WINAPI*)(LONG status);

struct NativeRead {
  NtReadFileFn read = nullptr;
  RtlNtStatusToDosErrorFn toWin32 = nullptr;
  NativeRead() {
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      read = reinterpret_cast<NtReadFileFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtReadFile")));
      toWin32 = reinterpret_cast<RtlNtStatusToDosErrorFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    }
  }
};

const NativeRead& Native() {
  static const NativeRead native;
  return native;
}

}  // namespace

HRESULT QzFileHandle_ReadAt(HANDLE file, int64_t offset, void* buffer, DWORD size, DWORD* got) {
  DWORD dummy = 0;
  if (!got) got = &dummy;
  *got = 0;
  if (!ValidHandle(file) || (!buffer && size) || offset < 0) return E_INVALIDARG;
  const NativeRead& native = Native();
  if (!native.read || !native.toWin32) {
    OVERLAPPED at = {};
    at.Offset = DWORD(uint64_t(offset));
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    if (ReadFile(file, buffer, size, got, &at)) return S_OK;
    if (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(file, &at, got, TRUE)) return S_OK;
    return GetLastError() == ERROR_HANDLE_EOF ? S_OK : LastError();
  }
  IoStatus io = {};
  LARGE_INTEGER at;
  at.QuadPart = offset;
  LONG status = native.read(file, nullptr, nullptr, nullptr, &io, buffer, size, &at, nullptr);
  // A handle opened for overlapped I/O signals itself when the read is done.
  if (status == kStatusPending) {
    WaitForSingleObject(file, INFINITE);
    status = io.status;
  }
  if (status == kStatusEndOfFile) return S_OK;
  if (status < 0) {
    const ULONG error = native.toWin32(status);
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  *got = DWORD(io.information);
  return S_OK;
}

HRESULT QzFileHandle_Write(HANDLE file, const void* data, DWORD size) {
  if (!ValidHandle(file) || (!data && size)) return E_INVALIDARG;
  if (HandleBuffer* b = Find(file)) return BufferedWrite(b, static_cast<const uint8_t*>(data), size);
  DWORD put = 0;
  if (!WriteFile(file, data, size, &put, nullptr)) return LastError();
  return put == size ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

HRESULT QzFileHandle_GetSize(HANDLE file, int64_t* size) {
  if (!ValidHandle(file) || !size) return E_INVALIDARG;
  HRESULT hr = RawSize(file, size);
  if (FAILED(hr)) return hr;
  HandleBuffer* b = Find(file);
  if (b && b->length) *size = std::max<int64_t>(*size, b->start + b->length);
  return S_OK;
}

HRESULT QzFileHandle_Seek(HANDLE file, int64_t distance, DWORD origin, int64_t* position) {
  if (!ValidHandle(file)) return E_INVALIDARG;
  HandleBuffer* b = Find(file);
  if (!b) {
    LARGE_INTEGER to, at{};
    to.QuadPart = distance;
    if (!SetFilePointerEx(file, to, &at, origin)) return LastError();
    if (position) *position = at.QuadPart;
    return S_OK;
  }
  int64_t base = 0;
  if (origin == FILE_CURRENT) {
    base = b->position;
  } else if (origin == FILE_END) {
    HRESULT hr = QzFileHandle_GetSize(file, &base);
    if (FAILED(hr)) return hr;
  } else if (origin != FILE_BEGIN) {
    return E_INVALIDARG;
  }
  const int64_t target = base + distance;
  if (target < 0) return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
  b->position = target;
  if (position) *position = target;
  return S_OK;
}

HRESULT QzFileHandle_Tell(HANDLE file, int64_t* position) {
  if (!position) return E_POINTER;
  return QzFileHandle_Seek(file, 0, FILE_CURRENT, position);
}
