// What the program's file readers share: the reference count, the lock, the
// path a reader is pointed at before it opens, and the stream-table queries of
// IQzReadFile answered from the description each reader keeps of its open file.
// A reader answers IUnknown, IQzReadFile and its IQzReadMeta face, and any
// further interface through QueryMoreInterface.
#pragma once

#include <windows.h>

#include <string>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/base/qzrefcounted.h"

class QzReadFileBase : public IQzReadFile, public IQzReadMeta, private QzRefCounted {
 public:
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IQzReadFile
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override;
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t* buffer, int32_t capacity, int32_t kind) override;
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsOpen() override;
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t* path) override;
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override;
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override;
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) override;
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override;
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override;
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override;
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override;
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override;
  // IQzReadMeta: none of each item (QZ_E_NOTFOUND), unless the reader has it.
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override;

  // For the streams: the file's lock.
  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }
  // Under the lock: the stream's type (QZSTREAM_AUDIO or QZSTREAM_VIDEO) and
  // its ordinal among the streams of that type.
  void StreamId(int32_t index, int32_t* type, int32_t* ordinal) const;
  // Under the lock: E_UNEXPECTED while closed, E_INVALIDARG out of range.
  HRESULT CheckIndex(int32_t index) const;
  // The file index OpenStream's `type` and `index` name: stream `index` of
  // the type, or with QZSTREAM_ANY the file index itself.
  HRESULT FileIndexOf(int32_t type, int32_t index, int32_t* fileIndex);

  // The text in the buffer, cut to its capacity (STRSAFE_E_INSUFFICIENT_BUFFER).
  static HRESULT CopyText(const wchar_t* text, wchar_t* buffer, int32_t capacity);
  static HRESULT CopyText(const std::wstring& text, wchar_t* buffer, int32_t capacity) {
    return CopyText(text.c_str(), buffer, capacity);
  }

 protected:
  QzReadFileBase();
  virtual ~QzReadFileBase();
  QzReadFileBase(const QzReadFileBase&) = delete;
  QzReadFileBase& operator=(const QzReadFileBase&) = delete;

  // A further interface the reader offers now, or null.
  virtual void* QueryMoreInterface(REFIID) { return nullptr; }
  // Under the lock: what the reader knows of its open file.
  virtual bool IsOpenLocked() const = 0;
  virtual int32_t StreamCountLocked() const = 0;
  virtual int32_t StreamTypeLocked(int32_t index) const = 0;  // QZSTREAM_AUDIO or QZSTREAM_VIDEO
  virtual std::wstring FormatNameLocked() const = 0;         // empty when unknown
  // The format record GetStreamFormat reports for a stream.
  virtual void FillReportedFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const = 0;
  // The length of a stream in 100-ns units.
  virtual int64_t StreamLength(int32_t index) const = 0;
  // Under the lock: the path the reader was pointed at.
  const std::wstring& PathLocked() const { return path_; }

 private:
  CRITICAL_SECTION lock_;
  std::wstring path_;
};
