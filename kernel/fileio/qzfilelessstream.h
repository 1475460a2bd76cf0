// A read stream that no reader file holds: the program makes its samples or
// frames itself (a mixdown, a take's copy, a render of the project) and hands
// the stream to a writer. It has no file and no file class, is its file's
// only stream of its type, starts at 0 and needs no proxy.
//
// QzFilelessStream answers those queries for any stream face; QzFilelessAudioStream
// adds the audio stream's length, sample count, block size and native format
// from what the stream says of itself.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzreadinterfaces.h"

template <class Interface, int32_t StreamType, const IID&... Ids>
class QzFilelessStream : public QzComObject<Interface, Ids...> {
 public:
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    if (fileClass) *fileClass = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = StreamType;
    if (ordinal) *ordinal = 0;
    if (stream) *stream = 0;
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
  ~QzFilelessStream() override = default;
};

class QzFilelessAudioStream
    : public QzFilelessStream<IQzReadAudioStream, QZSTREAM_AUDIO, IID_IQzReadAudioStream, IID_IQzReadStream> {
 public:
  // The frames' time in 100 ns units, rounded.
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    const uint32_t rate = StreamRate();
    *length = rate ? int64_t(double(StreamFrames()) * 1e7 / rate + 0.5) : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    *samples = StreamFrames();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    *bytes = StreamBlockAlign();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // Nothing is read from a disk file.
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

 protected:
  ~QzFilelessAudioStream() override = default;
  // What the stream delivers: its frames, their rate and the bytes of one frame.
  virtual int64_t StreamFrames() const = 0;
  virtual uint32_t StreamRate() const = 0;
  virtual int32_t StreamBlockAlign() const = 0;
};
