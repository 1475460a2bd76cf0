// The file reader of every built-in format: an IQzReadFile (with its
// IQzReadMeta face) over the description a container parser makes of the file,
// with one stream object per stream, made on first request.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzreadloopmeta.h"
#include "kernel/fileio/readers/fileaccess.h"
#include "kernel/fileio/readers/parsedmedia.h"

class QzMediaStreamBase;

class QzMediaFile final : public IQzReadFile, public IQzReadMeta, public IQzReadLoopMeta {
 public:
  // A closed reader that parses files with `parser`; one reference.
  static HRESULT Create(QzContainerParser parser, IQzReadFile** reader);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IQzReadFile
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override;
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t* buffer, int32_t capacity, int32_t kind) override;
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) override;
  HRESULT STDMETHODCALLTYPE GetFileInfo(void* buffer, int32_t bytes, int32_t id) override;
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) override;
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE IsOpen() override;
  HRESULT STDMETHODCALLTYPE Open(DWORD flags, DWORD word) override;
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t* path) override;
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override;
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override;
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) override;
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override;
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override;
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override;
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD reserved,
                                       const _QZFILESTREAMFORMATINFOv2* requested) override;
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t stream, DWORD reserved,
                                                  _QZFILESTREAMFORMATINFOv2* proposal) override;
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override;
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override;
  // IQzReadMeta
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override;
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override;
  // IQzReadLoopMeta, answered only by files with loop information
  HRESULT STDMETHODCALLTYPE GetLoopInfo(void* record, int32_t bytes) override;
  HRESULT STDMETHODCALLTYPE GetStretchStream(IStream** stream) override;

  // For the streams: the file's lock, its bytes and its description.
  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }
  const QzFileAccess& Access() const { return access_; }
  const QzParsedStream* Stream(int32_t index) const;  // null while closed or out of range
  bool HasStream(int32_t index) const { return Stream(index) != nullptr; }
  bool IsOpenLocked() const { return access_.IsOpen(); }
  // A stream object going away takes itself out of the file's table.
  void Forget(QzMediaStreamBase* stream);
  // The stream's type and ordinal among streams of that type.
  void StreamId(int32_t index, int32_t* type, int32_t* ordinal) const;
  // Fills a format record of a stream (the delivered format).
  void FillFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const;
  // The length of a stream in 100-ns units.
  int64_t StreamLength(int32_t index) const;

 private:
  explicit QzMediaFile(QzContainerParser parser);
  bool HasLoopInfo();
  ~QzMediaFile();
  HRESULT CheckIndex(int32_t index) const;

  QzContainerParser parser_;
  CRITICAL_SECTION lock_;
  volatile LONG refs_ = 1;
  std::wstring path_;
  QzFileAccess access_;
  QzParsedMedia media_;
  std::vector<QzMediaStreamBase*> streams_;  // not counted: each stream counts the file
};
