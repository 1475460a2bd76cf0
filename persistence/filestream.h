// The IStream through which every object of a project file writes and reads
// its payload. It works on the same Win32 file handle as the chunk I/O calls
// (kernel/fileio/qzriff64.h), so both share one position, and can be narrowed to one
// chunk: with the read window on, reads and seeks stay inside
// [start, start + length]; with the write guard on, nothing before start is
// written and positions count from start.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzrefcounted.h"

class IQzFileStream : public IStream, private QzRefCounted {
 public:
  // Position 0, reference count 1, no handle.
  IQzFileStream();
  explicit IQzFileStream(HANDLE file);
  // Releases nothing: the handle stays the caller's.
  virtual ~IQzFileStream();

  // A new stream in its own zeroed global block (null when out of memory);
  // Release frees it at zero, or FreeStream frees it outright.
  static IQzFileStream* Create(HANDLE file);
  static void FreeStream(IQzFileStream* stream);

  // Attaches the handle; E_INVALIDARG for null or INVALID_HANDLE_VALUE.
  HRESULT SetHandle(HANDLE file);
  HANDLE Handle() const { return file_; }
  // Turns the read window and the write guard on or off. Turning on either
  // while one is already on is E_INVALIDARG; both off clears them.
  HRESULT SetWindow(BOOL window, BOOL guard, int64_t start, int64_t length);
  bool WindowOn() const { return window_; }
  int64_t WindowStart() const { return start_; }
  int64_t WindowLength() const { return length_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // ISequentialStream
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override;
  // IStream
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

 private:
  HANDLE file_ = nullptr;
  int64_t start_ = 0;
  int64_t length_ = 0;
  bool window_ = false;
  bool guard_ = false;
  // A stream made by Create frees its block at the last release; one a caller
  // keeps elsewhere is the caller's to free.
  void LastRelease() override {
    if (ownBlock_) FreeStream(this);
  }
  bool ownBlock_ = false;  // made by Create: Release frees the block
};
