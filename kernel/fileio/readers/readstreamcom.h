// What every stream object of a reader file shares: the COM identity and the
// reference count (a stream holds one reference to its file and leaves the
// file's list of streams when it goes), and the queries that only look the
// stream up in its file.
//
// `Base` is the file's stream base: it holds `file_` (a `File*`) and `index_`.
// `File` offers Lock/Unlock, HasStream(index), StreamId, StreamLength and
// Forget(Base*).
//
// QzReadAudioStreamCom and QzReadVideoStreamCom add what the audio and the
// video streams of every reader answer alike from the delivered format, which
// the stream fills in `FillDelivered` (under the file's lock, for a stream the
// open file has).
#pragma once

#include <windows.h>

#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/base/qzrefcounted.h"

// Holds a reader file's lock for a scope.
template <typename File>
class QzFileHeld {
 public:
  explicit QzFileHeld(File* file) : file_(file) { file_->Lock(); }
  ~QzFileHeld() { file_->Unlock(); }
  QzFileHeld(const QzFileHeld&) = delete;
  QzFileHeld& operator=(const QzFileHeld&) = delete;

 private:
  File* file_;
};

template <typename Base, typename Typed, typename File>
class QzReadStreamCom : public Base, public Typed, private QzRefCounted {
 public:
  QzReadStreamCom(File* file, int32_t index, REFIID typedIid) : Base(file, index), typedIid_(typedIid) {}
  IQzReadStream* Face() override { return static_cast<Typed*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != typedIid_) return E_NOINTERFACE;
    *out = static_cast<Typed*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    if (fileClass) *fileClass = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (!file) return E_POINTER;
    *file = this->file_;
    this->file_->AddRef();
    return S_OK;
  }
  // Uncompressed or decoded samples: no proxy is needed.
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    QzFileHeld<File> held(this->file_);
    if (!this->file_->HasStream(this->index_)) return E_UNEXPECTED;
    this->file_->StreamId(this->index_, type, ordinal);
    if (stream) *stream = this->index_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    QzFileHeld<File> held(this->file_);
    if (!this->file_->HasStream(this->index_)) return E_UNEXPECTED;
    *length = this->file_->StreamLength(this->index_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_POINTER;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }

 protected:
  ~QzReadStreamCom() override = default;
  using Held = QzFileHeld<File>;

 private:
  // The file forgets the stream before it goes, and loses the stream's reference after.
  void LastRelease() override {
    File* file = this->file_;
    file->Forget(this);
    delete this;
    file->Release();
  }
  const IID& typedIid_;
};

// The delivered format and the format requests answered from it.
template <typename Base, typename Typed, typename File>
class QzReadTypedStreamCom : public QzReadStreamCom<Base, Typed, File> {
 public:
  using QzReadStreamCom<Base, Typed, File>::QzReadStreamCom;

  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    return DeliveredFormat(format);
  }

 protected:
  ~QzReadTypedStreamCom() override = default;
  virtual void FillDelivered(_QZFILESTREAMFORMATINFOv2* record) const = 0;
  // FillDelivered under the file's lock; E_UNEXPECTED when the open file has no such stream.
  HRESULT DeliveredFormat(_QZFILESTREAMFORMATINFOv2* record) const {
    QzFileHeld<File> held(this->file_);
    if (!this->file_->HasStream(this->index_)) return E_UNEXPECTED;
    FillDelivered(record);
    return S_OK;
  }
};

// An audio stream takes a request for the samples it delivers (or an empty
// request) and answers every request with the delivered format.
template <typename Base, typename File>
class QzReadAudioStreamCom : public QzReadTypedStreamCom<Base, IQzReadAudioStream, File> {
 public:
  QzReadAudioStreamCom(File* file, int32_t index)
      : QzReadTypedStreamCom<Base, IQzReadAudioStream, File>(file, index, IID_IQzReadAudioStream) {}

  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    _QZFILESTREAMFORMATINFOv2 own{};
    const HRESULT hr = this->DeliveredFormat(&own);
    if (FAILED(hr)) return hr;
    const bool same = QzFio_IsEmptyRequest(format) ||
                      (format->type == own.type && own.format.wave.SameSamples(format->format.wave));
    *format = own;
    return same ? S_OK : S_FALSE;
  }

 protected:
  ~QzReadAudioStreamCom() override = default;
};

// A video stream plays at its own rate only, takes an empty request or one
// for the delivered format, and sizes a frame from its description.
template <typename Base, typename File>
class QzReadVideoStreamCom : public QzReadTypedStreamCom<Base, IQzReadVideoStream, File> {
 public:
  QzReadVideoStreamCom(File* file, int32_t index)
      : QzReadTypedStreamCom<Base, IQzReadVideoStream, File>(file, index, IID_IQzReadVideoStream) {}

  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    _QZFILESTREAMFORMATINFOv2 own{};
    const HRESULT hr = this->DeliveredFormat(&own);
    if (FAILED(hr)) return hr;
    if (QzFio_IsEmptyRequest(format)) {
      *format = own;
      return S_OK;
    }
    const bool same = std::memcmp(&own.format.header, &format->format.header, sizeof(BITMAPINFOHEADER)) == 0 &&
                      std::memcmp(&own.extension.video, &format->extension.video, sizeof(tQZVIDEOEXTENSION)) == 0;
    return same ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t frame, const QzFrameRequest* request, int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    *bytes = 0;
    QzFrameRecord record;
    HRESULT hr = this->GetFrameInfo(frame, request, &record);
    if (FAILED(hr)) return hr;
    *bytes = static_cast<int32_t>(record.imageSize);
    return *bytes > 0 ? hr : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double rate) override { return rate == 1.0 ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
  }

 protected:
  ~QzReadVideoStreamCom() override = default;
};
