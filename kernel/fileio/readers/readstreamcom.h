// What every stream object of a reader file shares: the COM identity and the
// reference count (a stream holds one reference to its file and leaves the
// file's list of streams when it goes), and the queries that only look the
// stream up in its file.
//
// `Base` is the file's stream base: it holds `file_` (a `File*`) and `index_`.
// `File` offers Lock/Unlock, HasStream(index), StreamId, StreamLength and
// Forget(Base*).
#pragma once

#include <windows.h>

#include "kernel/fileio/qzreadinterfaces.h"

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
class QzReadStreamCom : public Base, public Typed {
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
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      File* file = this->file_;
      file->Forget(this);
      delete this;
      file->Release();
    }
    return left;
  }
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
  const IID& typedIid_;
  volatile LONG refs_ = 1;
};
