// An in-memory source reader for the media reader tests: video streams whose
// frame n is 8 bytes holding n (and a field order to report), and 16-bit audio
// streams whose sample frame p holds p + channel in every channel, so a test
// can tell exactly which source frame or sample a read reached.
#pragma once

#include <gtest/gtest.h>
#include <strsafe.h>

#include <cstring>
#include <vector>

#include "framework/rounding.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"

namespace reader_test {

// One record describes either kind of stream: the channels are used for audio and the field word
// for video alone. The rate divides in GetLength, so it must not be zero.
struct FakeStreamSpec {
  int32_t type;       // QZSTREAM_VIDEO or QZSTREAM_AUDIO
  int64_t length;     // frames or sample frames
  double rate;        // frame rate or sample rate
  int32_t channels;   // audio
  int32_t field;      // video field word
};

// The sum is cut to 16 bits, so the values repeat every 65536 positions: 1000 on channel 1 gives
// 1001, and 32768 on channel 0 gives -32768. Neighbours overlap too, as channel 1 at 1000 equals
// channel 0 at 1001, so a test has to compare channel by channel.
inline int16_t FakeSample(int64_t position, int channel) { return static_cast<int16_t>(position + channel); }

// One object implements both interfaces, and the type in its specification decides which of them
// it admits to. It deletes itself with the last Release, so it has to be made with new.
class FakeStream final : public IQzReadVideoStream, public IQzReadAudioStream {
 public:
  FakeStream(IQzReadFile* file, FakeStreamSpec spec, int32_t ordinal, int32_t index)
      : file_(file), spec_(spec), ordinal_(ordinal), index_(index) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // IUnknown is reached through two bases, so the cast names the one of the stream's kind. That
    // is also the pointer OpenStream hands out, which keeps one identity for the object. The cast
    // to IUnknown gives both arms of the conditional a common type.
    if (iid == IID_IUnknown || iid == IID_IQzReadStream)
      *out = spec_.type == QZSTREAM_VIDEO ? static_cast<IUnknown*>(static_cast<IQzReadVideoStream*>(this))
                                          : static_cast<IQzReadAudioStream*>(this);
    else if (iid == IID_IQzReadVideoStream && spec_.type == QZSTREAM_VIDEO)
      *out = static_cast<IQzReadVideoStream*>(this);
    else if (iid == IID_IQzReadAudioStream && spec_.type == QZSTREAM_AUDIO)
      *out = static_cast<IQzReadAudioStream*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    if (type) *type = spec_.type;
    if (ordinal) *ordinal = ordinal_;
    if (stream) *stream = index_;
    return S_OK;
  }
  // The length is in units of 100 ns with the fraction cut off: 250 frames at 25 per second give
  // 100000000, and one frame at 30 gives 333333. For audio the same sum runs over sample frames
  // and the sample rate.
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    *length = static_cast<int64_t>(spec_.length * 1e7 / spec_.rate);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  // Video
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    *frames = spec_.length;
    return S_OK;
  }
  // The 8 bytes are also the image size that Describe reports and the least that ReadFrame
  // accepts, so the three must change together.
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t* bytes) override {
    *bytes = 8;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest*, QzFrameRecord* record) override {
    // Past either end the answer is S_FALSE, which SUCCEEDED lets through: a caller has to compare
    // with S_OK, as the record is then left as it was. With a length of 10 the frames are 0 to 9.
    if (frame < 0 || frame >= spec_.length) return S_FALSE;
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    record->extension.fieldWord = spec_.field;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest*, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    if (frame < 0 || frame >= spec_.length) return S_FALSE;
    // The token is mapped for writing only as long as this object lives, so the copy below happens
    // within its scope. A mapping without a pointer or with fewer than 8 bytes is refused before
    // anything is written.
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    if (!mapping.Pointer() || mapping.DataSize() < 8) return E_INVALIDARG;
    // The frame number goes out in the machine's byte order, so a test can copy the 8 bytes
    // straight back into an int64_t.
    std::memcpy(mapping.Pointer(), &frame, 8);
    // The record and the written count are optional here. The range has been checked above, so
    // GetFrameInfo cannot answer S_FALSE and its result is not needed.
    if (record) GetFrameInfo(frame, nullptr, record);
    if (written) *written = 8;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  // No other rate is taken: S_FALSE says so without an error, and GetPlaybackRate keeps answering
  // 1.
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) override {
    *rate = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    *rate = spec_.rate;
    return S_OK;
  }
  // Both
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    // FakeSource describes its streams with the same function, so the format asked of the file and
    // that asked of the opened stream agree.
    Describe(spec_, format);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // The format asked for is not looked at: the caller's record is overwritten with the stream's
  // own format and the call succeeds.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // Audio
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    *samples = spec_.length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    *bytes = 2 * spec_.channels;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    *read = 0;
    // At or after the end nothing is read and the count stays 0, with S_FALSE as for video frames.
    if (position >= spec_.length) return S_FALSE;
    // A read across the end is shortened: with a length of 100, 16 frames from 90 become 10.
    const int64_t count = std::min<int64_t>(frames, spec_.length - position);
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    // The room needed follows the shortened count, not the frames asked for: 10 frames of two
    // channels need 40 bytes.
    if (!mapping.Pointer() || mapping.DataSize() < count * 2 * spec_.channels) return E_INVALIDARG;
    int16_t* out = static_cast<int16_t*>(mapping.Pointer());
    // The channels are interleaved, all samples of one position standing together.
    for (int64_t i = 0; i < count; ++i)
      for (int c = 0; c < spec_.channels; ++c) out[i * spec_.channels + c] = FakeSample(position + i, c);
    *read = static_cast<int32_t>(count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

  static void Describe(const FakeStreamSpec& spec, _QZFILESTREAMFORMATINFOv2* format) {
    // Clearing the record also wipes the size a caller put there, so it is set again right after.
    std::memset(format, 0, sizeof(*format));
    format->size = QZFILESTREAMFORMATINFO_SIZE;
    format->type = spec.type;
    format->length = spec.length;
    if (spec.type == QZSTREAM_VIDEO) {
      // The field word goes both here and into each frame's record, so the two sources a reader
      // may ask agree.
      VideoExtension_Init(&format->extension.video, spec.rate, spec.field, 1.0);
      format->format.header.biSize = sizeof(BITMAPINFOHEADER);
      // Two pixels by one row at 32 bits make 2 x 1 x 4 = 8 bytes, just enough for the frame
      // number.
      format->format.header.biWidth = 2;
      format->format.header.biHeight = 1;
      format->format.header.biPlanes = 1;
      format->format.header.biBitCount = 32;
      format->format.header.biSizeImage = 8;
    } else {
      format->format.wave.Init(QZSAMPLE_PCM16, static_cast<uint32_t>(spec.rate),
                               static_cast<uint16_t>(spec.channels));
    }
  }

 private:
  ULONG refs_ = 1;
  // Kept without AddRef, so an open stream does not show in the count that FakeSource::Refs
  // reports.
  IQzReadFile* file_;
  FakeStreamSpec spec_;
  // The ordinal counts among streams of the same type, the index among all: with video, audio,
  // audio the last stream has ordinal 1 and index 2.
  int32_t ordinal_, index_;
};

// The file and its metadata are one object with one reference count, so metadata still held keeps
// the file alive. Like the streams it deletes itself, so it must come from new.
class FakeSource final : public IQzReadFile, public IQzReadMeta {
 public:
  explicit FakeSource(std::vector<FakeStreamSpec> streams, int64_t timeCode = 0)
      : streams_(std::move(streams)), timeCode_(timeCode) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IQzReadFile)
      *out = static_cast<IQzReadFile*>(this);
    else if (iid == IID_IQzReadMeta)
      *out = static_cast<IQzReadMeta*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  ULONG Refs() const { return refs_; }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileInfo(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override {
    // Only the flag changes. Streams already opened go on reading, as they never look at it.
    open_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsOpen() override { return open_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Open(DWORD, DWORD) override {
    open_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t*, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    *length = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    *count = static_cast<int32_t>(streams_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) override {
    *mask = 0;
    // Anything that is not video counts as audio, and several streams of a type set the same bit
    // once.
    for (auto& s : streams_) *mask |= s.type == QZSTREAM_VIDEO ? QZSTREAMMASK_VIDEO : QZSTREAMMASK_AUDIO;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override {
    for (int32_t i = 0; i < count; ++i) {
      // The range is checked record by record, so those before the bad index are already filled
      // when the call fails: with two streams, first 1 and count 2 fill one record and then give
      // E_INVALIDARG.
      if (first + i < 0 || first + i >= static_cast<int32_t>(streams_.size())) return E_INVALIDARG;
      FakeStream::Describe(streams_[first + i], &records[i]);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override {
    if (stream < 0 || stream >= static_cast<int32_t>(streams_.size())) return E_INVALIDARG;
    *type = streams_[stream].type;
    *ordinal = Ordinal(stream);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override {
    // The inverse of Ordinal. When no stream matches, the output is left untouched.
    for (int32_t i = 0; i < static_cast<int32_t>(streams_.size()); ++i)
      if (streams_[i].type == type && Ordinal(i) == ordinal) {
        *stream = i;
        return S_OK;
      }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD,
                                       const _QZFILESTREAMFORMATINFOv2*) override {
    *stream = nullptr;
    // With a type given, the index is an ordinal within that type and is turned into the index
    // among all streams; with QZSTREAM_ANY it already is one. Passing the same variable in and out
    // works because the ordinal is taken by value.
    if (type != QZSTREAM_ANY && FAILED(GetStreamIndex(index, type, &index))) return E_INVALIDARG;
    if (index < 0 || index >= static_cast<int32_t>(streams_.size())) return E_INVALIDARG;
    // The new stream starts with one reference, which passes to the caller, so there is no AddRef
    // here.
    FakeStream* s = new FakeStream(this, streams_[index], Ordinal(index), index);
    if (streams_[index].type == QZSTREAM_VIDEO)
      *stream = static_cast<IQzReadVideoStream*>(s);
    else
      *stream = static_cast<IQzReadAudioStream*>(s);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t, DWORD, _QZFILESTREAMFORMATINFOv2*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override {
    *meta = this;
    // The metadata is this same object, so the caller gets a reference of its own to release.
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override {
    *out = 0;
    return E_NOTIMPL;
  }
  // IQzReadMeta
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream**) override { return QZ_E_MEDIANOTFOUND; }
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream**) override { return QZ_E_MEDIANOTFOUND; }
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream**) override { return QZ_E_MEDIANOTFOUND; }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override {
    // A single key has a text; every other is answered as not found.
    if (key != 0x444F4354) return QZ_E_MEDIANOTFOUND;
    // The time code goes out as decimal text, so a reader under test has to parse it back into a
    // number.
    StringCchPrintfW(buffer, capacity, L"%I64d", timeCode_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream**) override { return QZ_E_MEDIANOTFOUND; }

 private:
  // Counts the earlier streams of the same type, each match adding 1. The index must be valid,
  // which the callers see to before they ask.
  int32_t Ordinal(int32_t index) const {
    int32_t ordinal = 0;
    for (int32_t i = 0; i < index; ++i) ordinal += streams_[i].type == streams_[index].type;
    return ordinal;
  }
  ULONG refs_ = 1;
  // A source counts as open from the start, without a call to Open.
  bool open_ = true;
  std::vector<FakeStreamSpec> streams_;
  int64_t timeCode_;
};

// A token over a local buffer.
inline _qzmemorytoken Token(void* data, uint32_t bytes) {
  _qzmemorytoken token{};
  // The token refers to the caller's buffer, from which the test then reads the result, so the
  // buffer must outlive it.
  QzMemoryToken_Init(&token, data, bytes);
  return token;
}

}  // namespace reader_test
