/*
 * Presents a span of one or more source files as a file of its own, forwards or reversed.
 * SubClip_CreateReader opens the sources named in a path and hands them to
 * SubClip_CreateFromSources, which makes a SubClipFile and calls Build before opening it. Build
 * counts the streams and moves the range to unit boundaries in 100-ns time; OpenStream relies on
 * those results and turns the range into frames or samples for a stream wrapper. The wrappers map
 * each position through SubClip_MapVideoFrame or SubClip_MapAudioSamples and pass the read to the
 * source's stream.
 */
#include "media/subclipreader.h"

#include <strsafe.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "framework/rounding.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/readers/readerobject.h"
#include "media/readers/readstreamanswers.h"
#include "media/stabilizedata.h"
#include "media/stabilizedframes.h"

namespace {

// Stands in for streams without a usable rate. It is so high that it does not win as the slowest
// rate against real streams, and rounding to its units leaves a 100-ns time practically unchanged.
constexpr double kNoStreamRate = 1e9;
constexpr int kStreamTypes = 4;
constexpr int32_t kFieldUpperFirst = 1;
constexpr int32_t kFieldLowerFirst = 2;
constexpr DWORD kTimeCodeKey = 0x444F4354;           // "TCOD"
constexpr DWORD kAlternateTimeCodeKey = 0x4F444354;  // "TCDO"
constexpr int kSummaryChars = 64;

// Played backwards, the two fields of a frame come in the opposite order, so upper-first becomes
// lower-first and the reverse. Other values pass unchanged, and swapping twice gives the first
// value back.
int32_t SwapField(int32_t field) {
  return field == kFieldUpperFirst ? kFieldLowerFirst : field == kFieldLowerFirst ? kFieldUpperFirst : field;
}

// The time moved to the nearest boundary of a unit at `rate` per second.
int64_t QuantizeToUnit(int64_t time, double rate) {
  // At 25 per second a time of 1100000 is 2.75 units, which rounds to 3 and gives 1200000. A rate
  // of zero, below zero or NaN leaves the time as it is.
  if (!(rate > 0)) return time;
  const int64_t units = QzRoundNearestInt64(static_cast<double>(time) * 1e-7 * rate);
  return QzRoundNearestInt64(static_cast<double>(units) * 1e7 / rate);
}

// Units of the rate that a 100-ns time spans, to the nearest.
int64_t TimeToUnits(int64_t time, double rate) {
  // 1200000 at 25 per second gives 3 units. The small addend matters only for a value a hair below
  // a half, which it tips upwards.
  return QzRoundNearestInt64(static_cast<double>(time) * 1e-7 * rate + 1.5e-8);
}

// What the sub-clip's video and audio streams share: the source file and
// stream they hold, the range they show of it, and the queries they pass on
// with the ordinal and index moved past the streams of the sources before.
template <typename Face, const IID& TypedId>
class SubClipStream : public ReaderObject<Face, IID_IQzReadStream, TypedId> {
 public:
  // `start` and `length` are in the stream's own units, frames or samples, not in 100-ns time. The
  // wrapper takes its own references to the file and the stream, so the caller still releases the
  // ones it holds.
  SubClipStream(IQzReadFile* source, Face* stream, int64_t start, int64_t length, bool reversed,
                int32_t ordinalOffset, int32_t indexOffset)
      : source_(source), stream_(stream), start_(start), length_(length), reversed_(reversed),
        ordinalOffset_(ordinalOffset), indexOffset_(indexOffset) {
    source_->AddRef();
    stream_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    return source_->GetFileClass(fileClass);
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (!file) return E_POINTER;
    *file = source_;
    source_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override { return stream_->GetStreamFlags(flags); }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    // The source numbers its streams from zero; the offsets turn its answer into the numbering of
    // the whole sub-clip. They are zero for the first source.
    const HRESULT hr = stream_->GetStreamId(type, ordinal, stream);
    if (SUCCEEDED(hr)) {
      if (ordinal) *ordinal += ordinalOffset_;
      if (stream) *stream += indexOffset_;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override { return ReadStream_AnswerStart(start); }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD word) override { return stream_->ReservedC(word); }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return stream_->ReservedD(); }

 protected:
  ~SubClipStream() override {
    stream_->Release();
    source_->Release();
  }

  IQzReadFile* source_;
  Face* stream_;
  int64_t start_, length_;
  bool reversed_;
  int32_t ordinalOffset_, indexOffset_;
};

// The video of a sub-clip. While the media's stabilization data hold bytes
// (and carry the stream's key), frames come through a stabilized frame
// reader made on first use; it goes when the data lose their bytes.
class SubClipVideoStream final : public SubClipStream<IQzReadVideoStream, IID_IQzReadVideoStream> {
 public:
  SubClipVideoStream(IQzReadFile* source, IQzReadVideoStream* stream, int64_t start, int64_t length, double rate,
                     bool reversed, int32_t ordinalOffset, int32_t indexOffset, StabilizeMediaData* const* stabilization)
      : SubClipStream(source, stream, start, length, reversed, ordinalOffset, indexOffset), rate_(rate),
        stabilization_(stabilization) {
    InitializeCriticalSection(&lock_);
  }

  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    *length = rate_ > 0 ? FrameToTime(length_, rate_) : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = length_;
    return S_OK;
  }
  // No format is given while a stabilized reader supplies the frames, since the source's format is
  // not asked of that reader. The same holds for the native format and for SetFormat.
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (Stabilized()) return E_NOTIMPL;
    return Swapped(stream_->GetFormat(format), format);
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (Stabilized()) return E_NOTIMPL;
    return Swapped(stream_->GetNativeFormat(format), format);
  }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    if (Stabilized()) return E_NOTIMPL;
    // The caller speaks of the reversed field order, the source of its own. The request is swapped
    // before the call, and Swapped turns a successful answer back for the caller.
    if (reversed_) format->extension.video.fieldWord = SwapField(format->extension.video.fieldWord);
    return Swapped(stream_->SetFormat(format), format);
  }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t frame, const QzFrameRequest* request, int32_t* bytes) override {
    if (IStabilizedFrameReader* reader = Stabilized()) return reader->GetFrameBufferSize(frame, request, bytes);
    return stream_->GetFrameBufferSize(frame, request, bytes);
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) override {
    if (!record) return E_POINTER;
    std::memset(record, 0, sizeof(*record));
    // The caller's frame counts from the start of the sub-clip, the source's from the start of its
    // stream. A frame outside the span fails with the record already cleared.
    const int64_t mapped = SubClip_MapVideoFrame(frame, start_, length_, reversed_);
    if (mapped < 0) return E_FAIL;
    IStabilizedFrameReader* reader = Stabilized();
    const HRESULT hr = reader ? reader->GetFrameInfo(mapped, request, record) : stream_->GetFrameInfo(mapped, request, record);
    if (SUCCEEDED(hr)) Relabel(frame, record);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    const int64_t mapped = SubClip_MapVideoFrame(frame, start_, length_, reversed_);
    if (mapped < 0) return E_FAIL;
    IStabilizedFrameReader* reader = Stabilized();
    // The stabilized reader gets both numbers, the frame within the sub-clip and the frame of the
    // source; the plain stream needs only the latter.
    const HRESULT hr = reader ? reader->ReadFrame(frame, mapped, request, buffer, record, written)
                              : stream_->ReadFrame(mapped, request, buffer, record, written);
    if (SUCCEEDED(hr) && record) Relabel(frame, record);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double rate) override { return stream_->SetPlaybackRate(rate); }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) override { return stream_->GetPlaybackRate(rate); }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = rate_;
    return S_OK;
  }

 private:
  ~SubClipVideoStream() override {
    // The reader was attached to stream_, which the base class releases after this body has run,
    // so it has to go first.
    if (stabilized_) stabilized_->Destroy();
    DeleteCriticalSection(&lock_);
  }
  HRESULT Swapped(HRESULT hr, _QZFILESTREAMFORMATINFOv2* format) const {
    if (SUCCEEDED(hr) && format && reversed_)
      format->extension.video.fieldWord = SwapField(format->extension.video.fieldWord);
    return hr;
  }
  // The source fills in its own frame number. Callers asked for a frame of the sub-clip and get
  // that number back: with a span from frame 10, source frame 12 is reported as 2.
  void Relabel(int64_t frame, QzFrameRecord* record) const {
    record->frame = frame;
    if (reversed_) record->extension.fieldWord = SwapField(record->extension.fieldWord);
  }
  // The stabilized reader while stabilization applies, else null (the source
  // is read as it is, also when a reader cannot be made).
  IStabilizedFrameReader* Stabilized() {
    if (!stabilization_) return nullptr;
    // The lock covers both dropping and making the reader, so two threads on first use do not each
    // make one.
    EnterCriticalSection(&lock_);
    if (stabilized_ && !stabilized_->IsReady()) {
      stabilized_->Destroy();
      stabilized_ = nullptr;
    }
    // Read anew on every call through the pointer to the media's pointer, so data that appear or
    // are replaced after the stream was opened are still seen.
    const StabilizeMediaData* data = *stabilization_;
    if (!stabilized_ && data && data->HasData() && data->Key() == stabilizationKey_) {
      if (IStabilizedFrameReader* made = StabilizedFrameReader_Create()) {
        // The reader gets the address of the media's pointer, not the data themselves. When
        // attaching fails it is destroyed and stabilized_ stays null, so the next call tries
        // again.
        if (SUCCEEDED(made->Attach(stabilization_, FieldOrder(), stream_)))
          stabilized_ = made;
        else
          made->Destroy();
      }
    }
    IStabilizedFrameReader* reader = stabilized_;
    LeaveCriticalSection(&lock_);
    return reader;
  }
  int32_t FieldOrder() const {
    // Asks the source stream directly. GetFormat of this class calls Stabilized, which calls this
    // method before stabilized_ is set, so going through it would recurse without end. The answer
    // is the source's field order, not swapped for reversal; 0 when the format cannot be read.
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    if (FAILED(stream_->GetFormat(&format))) return 0;
    return format.extension.video.fieldWord;
  }

  double rate_;
  // The media's own pointer, not owned here: it must stay valid for as long as this stream lives.
  // Null turns stabilization off for good.
  StabilizeMediaData* const* stabilization_;
  int32_t stabilizationKey_ = 0;
  IStabilizedFrameReader* stabilized_ = nullptr;
  CRITICAL_SECTION lock_;
};

// The sound of a sub-clip. Forward reads go straight into the caller's buffer; a reversed read
// fetches the mirrored block and turns it round in that buffer, which needs the delivered format.
// That format is remembered whenever GetFormat or SetFormat succeeds, and fetched on first need
// otherwise.
class SubClipAudioStream final : public SubClipStream<IQzReadAudioStream, IID_IQzReadAudioStream> {
 public:
  SubClipAudioStream(IQzReadFile* source, IQzReadAudioStream* stream, int64_t start, int64_t length, int32_t rate,
                     bool reversed, int32_t ordinalOffset, int32_t indexOffset)
      : SubClipStream(source, stream, start, length, reversed, ordinalOffset, indexOffset), rate_(rate) {}

  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    // The division is in floating point, so a zero rate would give an infinite value that does not
    // fit the result. 22050 samples at 44100 per second give 5000000.
    if (rate_ == 0) return E_FAIL;
    *length = static_cast<int64_t>(static_cast<double>(length_) * 1e7 / rate_ + 0.5);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    *samples = length_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    if (!filled_) FillFormat();
    *bytes = filled_ ? format_.blockAlign : 0;
    return filled_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    return Keep(stream_->GetFormat(format), format);
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    const HRESULT hr = stream_->GetNativeFormat(format);
    // Only the length is adjusted. The native format is not kept in format_, because the blocks
    // arrive in the delivered format and must be reversed in that one.
    if (SUCCEEDED(hr) && format) format->length = length_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    return Keep(stream_->SetFormat(format), format);
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (frames < 0 || position < 0) return E_INVALIDARG;
    int32_t count = frames;
    const int64_t mapped = SubClip_MapAudioSamples(position, &count, start_, length_, reversed_);
    // At or past the end of the span this is an end of data, not an error: S_FALSE with `read` at
    // 0. A block that only crosses the end is cut short through `count`.
    if (mapped < 0) return S_FALSE;
    int32_t got = 0;
    HRESULT hr = stream_->ReadSamples(mapped, buffer, count, &got);
    if (FAILED(hr)) return hr;
    if (reversed_) {
      // The mirrored block must be whole to reverse into place.
      if (got != count) return QZ_E_SHORTREAD;
      if (!filled_) FillFormat();
      if (!filled_) return E_FAIL;
      // Mapped only after the source has filled the buffer, and for both reading and writing
      // because the block is reversed in place.
      CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_READ | QZTOKEN_ACCESS_WRITE);
      void* data = mapping.Pointer();
      const int64_t bytes = int64_t(count) * format_.blockAlign;
      // The size is checked for the frames really read, in bytes of the delivered format: 100
      // frames of block size 4 need 400 bytes.
      if (!data || mapping.DataSize() < bytes) return E_INVALIDARG;
      QzAudio_Reverse(data, data, static_cast<QzSampleType>(format_.sampleType), static_cast<uint32_t>(count),
                      format_.channels);
    }
    if (read) *read = got;
    return hr;
  }
  // There is no direct reading, which would go round the range mapping and the reversal in
  // ReadSamples. An invalid handle is therefore accepted on release without asking the source.
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE file) override {
    return file == INVALID_HANDLE_VALUE ? S_OK : stream_->ReleaseDirectRead(file);
  }

 private:
  HRESULT Keep(HRESULT hr, _QZFILESTREAMFORMATINFOv2* format) {
    if (SUCCEEDED(hr) && format) {
      // The source reports its full length, the caller has to see that of the span.
      format->length = length_;
      format_ = format->format.wave;
      // A format without block size, channels or sample type cannot be used to reverse a block, so
      // it counts as not filled, and the next need for it asks again.
      filled_ = format_.blockAlign > 0 && format_.channels > 0 && format_.sampleType != QZSAMPLE_NONE;
    }
    return hr;
  }
  void FillFormat() {
    _QZFILESTREAMFORMATINFOv2 record{};
    record.size = QZFILESTREAMFORMATINFO_SIZE;
    // Works through Keep, which sets format_ and filled_. The result is not looked at, so callers
    // test filled_ afterwards.
    GetFormat(&record);
  }

  int32_t rate_;
  _qzwaveformat format_{};  // the delivered format, kept for reversing blocks
  bool filled_ = false;
};

// The metadata of the first source, with its time codes moved to the span. It takes over the
// reference to `source` that it is given, without an AddRef, and releases it at the end. `source`
// may be null; the calls that need it then answer E_UNEXPECTED.
class SubClipReadMeta final : public ReaderObject<IQzReadMeta, IID_IQzReadMeta> {
 public:
  SubClipReadMeta(IQzReadMeta* source, int64_t start, int64_t length, bool reversed)
      : source_(source), start_(start), length_(length), reversed_(reversed) {}

  // The source's markers, shifted into the range, come with the media markers.
  HRESULT STDMETHODCALLTYPE GetMarkerStream(IStream** stream) override {
    if (stream) *stream = nullptr;
    return source_ ? E_NOTIMPL : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetCommandStream(IStream** stream) override {
    if (stream) *stream = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetKeyframeStream(IStream** stream) override {
    if (stream) *stream = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSummaryText(DWORD key, wchar_t* buffer, int32_t capacity) override {
    if (!source_) return E_UNEXPECTED;
    if (key != kTimeCodeKey && key != kAlternateTimeCodeKey) return source_->GetSummaryText(key, buffer, capacity);
    if (!buffer || capacity <= 0) return E_POINTER;
    wchar_t text[kSummaryChars] = {};
    int64_t value = 0;
    // Both keys start from the source's own start code. A source without one counts from 0.
    if (SUCCEEDED(source_->GetSummaryText(kTimeCodeKey, text, kSummaryChars))) value = _wcstoi64(text, nullptr, 10);
    value += start_;
    // The first key gives where the span begins, the other where it ends. With a source code of
    // 5000, a start of 1200000 and a length of 2000000 the answers are "1205000" and "3205000".
    if (key == kAlternateTimeCodeKey) value += length_;
    return StringCchPrintfW(buffer, capacity, L"%I64d", value);
  }
  HRESULT STDMETHODCALLTYPE GetSummaryStream(IStream** stream) override {
    if (!source_) return E_UNEXPECTED;
    return source_->GetSummaryStream(stream);
  }

 private:
  ~SubClipReadMeta() override {
    if (source_) source_->Release();
  }
  IQzReadMeta* source_;
  int64_t start_, length_;
  bool reversed_;
};

// The sub-clip as a file: its streams are those of the sources one after another. Calls about a
// single stream go through MapStreamIndex to the source that has it; most calls about the file
// itself are answered by the first source. Build has to succeed before streams are opened or
// counted, because it fills counts_, starts_, length_ and rates_.
class SubClipFile final : public ReaderObject<IQzReadFile, IID_IQzReadFile> {
 public:
  SubClipFile(IQzReadFile* const* sources, int count, const wchar_t* text, bool reversed,
              StabilizeMediaData* const* stabilization)
      : reversed_(reversed), stabilization_(stabilization) {
    for (int i = 0; i < count && i < kSubClipMaxSources; ++i) {
      sources_[i] = sources[i];
      // One reference for each source held; the destructor gives back as many as sourceCount_
      // says.
      sources_[i]->AddRef();
      ++sourceCount_;
    }
    StringCchCopyW(text_, kMetaMediaNameChars, text ? text : L"");
  }

  // Counts the streams of each source and quantizes its range.
  HRESULT Build(const int64_t* starts, int64_t length, int64_t* outStarts, int64_t* outLength) {
    for (int i = 0; i < sourceCount_; ++i) {
      int32_t count = 0;
      HRESULT hr = sources_[i]->GetStreamCount(&count);
      if (FAILED(hr)) count = 0;  // an offline source: reads fail through it
      if (count < 0 || count > 256) return QZ_E_UNKNOWNFORMAT;
      // The counts run on from source to source, so each row includes the rows before it. With two
      // streams in source 0 and one in source 1 the totals are 2 and 3.
      for (int t = 0; t <= kStreamTypes; ++t) counts_[i][t] = i > 0 ? counts_[i - 1][t] : 0;
      for (int32_t s = 0; s < count; ++s) {
        int32_t type = 0, ordinal = 0;
        // A stream of unknown type still counts in the total, so that file indexes stay in step
        // with the source's, but in no type column.
        if (SUCCEEDED(sources_[i]->GetStreamType(s, &type, &ordinal)) && type >= 0 && type < kStreamTypes)
          ++counts_[i][type];
        ++counts_[i][kStreamTypes];
      }
      int64_t start = 0;
      hr = QuantizeRange(sources_[i], starts[i], length, &start, &length_);
      // A missing source is let through with a start of 0, so that the sub-clip can exist while
      // its media is away. Other failures end the build.
      if (FAILED(hr) && hr != QZ_E_MEDIANOTFOUND) return hr;
      starts_[i] = start;
      if (outStarts) outStarts[i] = start;
    }
    if (outLength) *outLength = length_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    return sourceCount_ ? sources_[0]->GetFileClass(fileClass) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t* buffer, int32_t capacity, int32_t kind) override {
    return sourceCount_ ? sources_[0]->GetFileText(buffer, capacity, kind) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) override {
    int source = 0;
    if (!MapStreamIndex(&stream, &source)) return E_FAIL;
    return sources_[source]->GetStreamText(buffer, capacity, stream, kind);
  }
  HRESULT STDMETHODCALLTYPE GetFileInfo(void* buffer, int32_t bytes, int32_t id) override {
    return sourceCount_ ? sources_[0]->GetFileInfo(buffer, bytes, id) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) override {
    int source = 0;
    if (!MapStreamIndex(&stream, &source)) return E_FAIL;
    return sources_[source]->GetStreamInfo(buffer, bytes, stream, id);
  }
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD word) override {
    return sourceCount_ == 1 ? sources_[0]->ReservedA(word) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    HRESULT hr = E_FAIL;
    for (int i = 0; i < sourceCount_; ++i) hr = sources_[i]->Close();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE IsOpen() override { return sourceCount_ ? sources_[0]->IsOpen() : E_FAIL; }
  HRESULT STDMETHODCALLTYPE Open(DWORD flags, DWORD word) override {
    HRESULT hr = E_FAIL;
    for (int i = 0; i < sourceCount_; ++i) {
      // Sources may be in use elsewhere and already open; those are left as they are. The first
      // failure stops the loop, and sources opened before it stay open.
      hr = sources_[i]->IsOpen() == S_OK ? S_OK : sources_[i]->Open(flags, word);
      if (FAILED(hr)) break;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t* path) override {
    // One path cannot stand for several sources, so both path calls work only for a single one.
    return sourceCount_ == 1 ? sources_[0]->SetPath(path) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t* buffer, int32_t capacity) override {
    return sourceCount_ == 1 ? sources_[0]->GetPath(buffer, capacity) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    *length = length_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = sourceCount_ ? counts_[sourceCount_ - 1][kStreamTypes] : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) override {
    if (!mask) return E_POINTER;
    *mask = 0;
    for (int i = 0; i < sourceCount_; ++i) {
      int32_t one = 0;
      if (SUCCEEDED(sources_[i]->GetStreamTypeMask(&one))) *mask |= one;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override {
    if (!records) return E_POINTER;
    int source = 0;
    int32_t local = first;
    if (count < 1 || !MapStreamIndex(&local, &source)) return E_FAIL;
    const int32_t total = counts_[source][kStreamTypes] - (source ? counts_[source - 1][kStreamTypes] : 0);
    // The records asked for must lie within one source: with totals of 2 and 3, asking for two
    // records from index 1 fails, since index 2 belongs to the next source.
    if (local + count > total) return E_FAIL;
    for (int32_t i = 0; i < count; ++i) {
      _QZFILESTREAMFORMATINFOv2& r = records[i];
      std::memset(&r, 0, sizeof(r));
      r.size = QZFILESTREAMFORMATINFO_SIZE;
      HRESULT hr = sources_[source]->GetStreamFormat(&r, local + i, 1);
      // The record is brought to the newer layout before its video extension is used, so the field
      // order below is there to be swapped.
      if (SUCCEEDED(hr)) hr = QzFio_ConvertToV2ifV1(sources_[source], local + i, &r, sizeof(r));
      if (FAILED(hr)) return hr;
      if (r.type == QZSTREAM_VIDEO && reversed_)
        r.extension.video.fieldWord = SwapField(r.extension.video.fieldWord);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override {
    int source = 0;
    if (!MapStreamIndex(&stream, &source)) return E_FAIL;
    int32_t t = 0, o = 0;
    const HRESULT hr = sources_[source]->GetStreamType(stream, &t, &o);
    if (FAILED(hr)) return hr;
    // The source counts ordinals from zero for each type; the streams of that type in source 0
    // come before those of source 1.
    if (source > 0 && t >= 0 && t < kStreamTypes) o += counts_[0][t];
    if (type) *type = t;
    if (ordinal) *ordinal = o;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override {
    if (!stream) return E_POINTER;
    if (type < 0 || type >= kStreamTypes || ordinal < 0 || !sourceCount_) return E_FAIL;
    if (ordinal >= counts_[sourceCount_ - 1][type]) return E_FAIL;
    int source = 0;
    // The reverse of GetStreamType: ordinals past those of source 0 belong to source 1. If source
    // 0 has one audio stream, audio ordinal 1 becomes ordinal 0 of source 1, and the index found
    // there is moved past all streams of source 0.
    if (sourceCount_ > 1 && ordinal >= counts_[0][type]) {
      ordinal -= counts_[0][type];
      source = 1;
    }
    const HRESULT hr = sources_[source]->GetStreamIndex(ordinal, type, stream);
    if (SUCCEEDED(hr) && source > 0) *stream += counts_[0][kStreamTypes];
    return hr;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD reserved,
                                       const _QZFILESTREAMFORMATINFOv2* request) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    HRESULT hr = S_OK;
    if (type != QZSTREAM_ANY) {
      // With a type given, `index` is an ordinal within that type. It is replaced by the file
      // index here, so that both ways of calling go on alike.
      hr = GetStreamIndex(index, type, &index);
      if (FAILED(hr)) return hr;
    }
    int source = 0;
    if (!MapStreamIndex(&index, &source)) return E_FAIL;
    IQzReadStream* opened = nullptr;
    hr = sources_[source]->OpenStream(&opened, QZSTREAM_ANY, index, reserved, request);
    if (FAILED(hr)) return hr;
    if (!opened) return E_FAIL;
    // MapStreamIndex has made `index` local to its source, while rates_ is numbered over the whole
    // file, so the streams before are added again. The rates end early when a format could not be
    // read, hence the range check.
    const int rateIndex = (source ? counts_[0][kStreamTypes] : 0) + index;
    if (rateIndex < 0 || rateIndex >= static_cast<int>(rates_.size())) {
      opened->Release();
      return E_UNEXPECTED;
    }
    const double rate = rates_[rateIndex];
    const int64_t startUnits = TimeToUnits(starts_[source], rate);
    int64_t lengthUnits = TimeToUnits(length_, rate);
    // A very short range can round to nothing, and a stream shows at least one frame or sample.
    if (lengthUnits < 1) lengthUnits = 1;
    int32_t streamType = 0;
    opened->GetStreamId(&streamType, nullptr, nullptr);
    int32_t ordinalOffset = 0, indexOffset = 0;
    if (source > 0 && streamType >= 0 && streamType < kStreamTypes) {
      ordinalOffset = counts_[0][streamType];
      indexOffset = counts_[0][kStreamTypes];
    }
    hr = CreateStream(stream, opened, sources_[source], startUnits, lengthUnits, rate, streamType, ordinalOffset,
                      indexOffset);
    // The wrapper holds references of its own by now, or was not made; in both cases this one is
    // no longer needed.
    opened->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t stream, DWORD reserved,
                                                  _QZFILESTREAMFORMATINFOv2* proposal) override {
    int source = 0;
    if (!MapStreamIndex(&stream, &source)) return E_FAIL;
    return sources_[source]->NegotiateStreamFormat(stream, reserved, proposal);
  }
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override {
    if (!meta) return E_POINTER;
    *meta = nullptr;
    if (!sourceCount_) return E_FAIL;
    IQzReadMeta* inner = nullptr;
    HRESULT hr = sources_[0]->GetMetadata(&inner);
    if (FAILED(hr)) return hr;
    // From here the wrapper owns `inner`. Only when the allocation fails is it still to be
    // released here.
    SubClipReadMeta* wrapped = new (std::nothrow) SubClipReadMeta(inner, starts_[0], length_, reversed_);
    if (!wrapped) {
      if (inner) inner->Release();
      return E_OUTOFMEMORY;
    }
    *meta = wrapped;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override {
    if (out) *out = 0;
    return E_NOTIMPL;
  }

 private:
  ~SubClipFile() override {
    for (int i = 0; i < sourceCount_; ++i) sources_[i]->Release();
  }

  // The source that holds file stream `index`, and the index within it.
  bool MapStreamIndex(int32_t* index, int* source) const {
    if (*index < 0) return false;
    for (int i = 0; i < sourceCount_; ++i) {
      // The totals run on, so the first one above the index marks its source. With totals of 2 and
      // 3, index 2 gives source 1 and local index 0. The index is changed only on success.
      if (*index < counts_[i][kStreamTypes]) {
        *source = i;
        if (i > 0) *index -= counts_[i - 1][kStreamTypes];
        return true;
      }
    }
    return false;
  }

  // Appends the rate of every stream of the source and moves the range to the
  // boundaries of its slowest stream.
  HRESULT QuantizeRange(IQzReadFile* source, int64_t start, int64_t length, int64_t* outStart, int64_t* outLength) {
    *outStart = 0;
    *outLength = 0;
    int32_t count = 0;
    HRESULT hr = source->GetStreamCount(&count);
    if (FAILED(hr)) return hr;
    if (count == 0) return S_OK;
    // The slowest stream sets the grid: with 25 frames and 48000 samples per second the range
    // moves to frame boundaries, so that picture and sound begin at the same instant.
    double minimum = kNoStreamRate;
    for (int32_t i = 0; i < count; ++i) {
      _QZFILESTREAMFORMATINFOv2 record{};
      record.size = QZFILESTREAMFORMATINFO_SIZE;
      hr = source->GetStreamFormat(&record, i, 1);
      if (SUCCEEDED(hr)) hr = QzFio_ConvertToV2ifV1(source, i, &record, sizeof(record));
      // A stream whose format cannot be read ends the list of rates but not the build; the range
      // is moved with the rates found so far.
      if (FAILED(hr)) break;
      double rate = kNoStreamRate;
      if (record.type == QZSTREAM_VIDEO && record.extension.video.frameRate > 0)
        rate = record.extension.video.frameRate;
      else if (record.type == QZSTREAM_AUDIO && record.format.wave.sampleRate > 0)
        rate = record.format.wave.sampleRate;
      // Appended in file order over all sources, which is what lets OpenStream look a rate up by
      // file index. Running out of memory becomes a result code, so no exception leaves through
      // the interface calls.
      try {
        rates_.push_back(rate);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      if (rate < minimum) minimum = rate;
    }
    *outStart = QuantizeToUnit(start, minimum);
    *outLength = QuantizeToUnit(start + length, minimum) - *outStart;
    // Start and end are each rounded and the length is their difference, so adjoining ranges still
    // meet. At 25 per second a start of 1100000 and a length of 2000000 end at 3100000; the ends
    // move to 1200000 and 3200000.
    return S_OK;
  }

  HRESULT CreateStream(IQzReadStream** out, IQzReadStream* opened, IQzReadFile* source, int64_t start,
                       int64_t length, double rate, int32_t type, int32_t ordinalOffset, int32_t indexOffset) const {
    if (type == QZSTREAM_AUDIO) {
      IQzReadAudioStream* audio = nullptr;
      HRESULT hr = opened->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio));
      if (FAILED(hr)) return hr;
      auto* made = new (std::nothrow) SubClipAudioStream(source, audio, start, length,
                                                         static_cast<int32_t>(rate + 0.5), reversed_, ordinalOffset,
                                                         indexOffset);
      // The wrapper has added its own reference, so the one from QueryInterface goes whether or
      // not the allocation worked. The video branch does the same.
      audio->Release();
      if (!made) return E_OUTOFMEMORY;
      *out = made;
      return S_OK;
    }
    if (type == QZSTREAM_VIDEO) {
      IQzReadVideoStream* video = nullptr;
      HRESULT hr = opened->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video));
      if (FAILED(hr)) return hr;
      auto* made = new (std::nothrow)
          SubClipVideoStream(source, video, start, length, rate, reversed_, ordinalOffset, indexOffset, stabilization_);
      video->Release();
      if (!made) return E_OUTOFMEMORY;
      *out = made;
      return S_OK;
    }
    return S_OK;  // other kinds play no part in a sub-clip
  }

  bool reversed_;
  StabilizeMediaData* const* stabilization_;  // the media's data, or null
  IQzReadFile* sources_[kSubClipMaxSources] = {};
  int sourceCount_ = 0;
  wchar_t text_[kMetaMediaNameChars] = {};
  // In 100-ns units and already on unit boundaries, like length_; OpenStream converts both for
  // each stream.
  int64_t starts_[kSubClipMaxSources] = {};
  int64_t length_ = 0;
  std::vector<double> rates_;
  // For each source the running number of streams by type, with the number of all streams in the
  // last column.
  int32_t counts_[kSubClipMaxSources][kStreamTypes + 1] = {};
};

}  // namespace

int64_t SubClip_MapVideoFrame(int64_t f, int64_t s, int64_t n, bool reversed) {
  // The span is `n` frames from source frame `s`. For s = 10 and n = 5, frames 0 to 4 give 10 to
  // 14 forwards and 14 to 10 reversed; frame 5 gives -1. Starts are not negative, so -1 cannot be
  // a real frame.
  if (f < 0 || f >= n) return -1;
  return reversed ? s + (n - 1 - f) : s + f;
}

int64_t SubClip_MapAudioSamples(int64_t position, int32_t* count, int64_t s, int64_t n, bool reversed) {
  if (position < 0 || position >= n) return -1;
  if (*count < 0) *count = 0;
  // The count is cut before the position is worked out, because the reversed case needs the number
  // of samples really read.
  if (position + *count > n) *count = static_cast<int32_t>(n - position);
  // Reversed, this is the start of the mirrored block, which the caller still has to turn round.
  // With s = 1000, n = 500 and 100 samples at position 0 it is 1400, so 1400 to 1499 are read. At
  // position 450 only 50 remain, and the block starts at 1000.
  return reversed ? s + (n - position - *count) : s + position;
}

HRESULT SubClip_CreateFromSources(IQzReadFile* const* sources, int sourceCount, const wchar_t* sourceText,
                                  const int64_t* starts, int64_t length, bool reversed, IQzReadFile** reader,
                                  int64_t* outStarts, int64_t* outLength, StabilizeMediaData* const* stabilization) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (!sources || !starts || sourceCount < 1) return E_INVALIDARG;
  // Sources beyond the limit are ignored, not refused. `starts`, and `outStarts` if given, need
  // one entry for each source used.
  if (sourceCount > kSubClipMaxSources) sourceCount = kSubClipMaxSources;
  for (int i = 0; i < sourceCount; ++i)
    if (!sources[i] || starts[i] < 0) return E_INVALIDARG;
  if (length < 0) return E_INVALIDARG;
  SubClipFile* file = new (std::nothrow) SubClipFile(sources, sourceCount, sourceText, reversed, stabilization);
  if (!file) return E_OUTOFMEMORY;
  // Build comes before Open, so the counts and the range are set even when opening then reports a
  // missing source.
  HRESULT hr = file->Build(starts, length, outStarts, outLength);
  if (SUCCEEDED(hr)) hr = file->Open(0, 32);
  // A missing source still yields a reader, returned together with the failure code. Callers must
  // therefore look at `*reader`, not only at the result, to know whether there is something to
  // release.
  if (FAILED(hr) && hr != QZ_E_MEDIANOTFOUND) {
    file->Release();
    return hr;
  }
  *reader = file;
  return hr;
}

HRESULT SubClip_CreateReader(const wchar_t* pseudoPath, const MetaMediaDescriptor* descriptor, IQzReadFile** reader,
                             DWORD* wordA, DWORD* wordB, int64_t* outStarts, int64_t* outLength, MediaList* list,
                             StabilizeMediaData* const* stabilization) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (wordA) *wordA = 0;
  if (wordB) *wordB = 0;
  if (!pseudoPath || !descriptor) return E_POINTER;
  if (descriptor->kind != kMetaMediaSubClip) return E_UNEXPECTED;
  if (!list) return E_INVALIDARG;
  // The separators are overwritten while the name is split, so this works on a copy and leaves the
  // descriptor whole.
  wchar_t text[kMetaMediaNameChars];
  HRESULT hr = StringCchCopyW(text, kMetaMediaNameChars, descriptor->name);
  if (FAILED(hr)) return hr;
  IQzReadFile* sources[kSubClipMaxSources] = {};
  int count = 0;
  wchar_t* part = text;
  while (part && count < kSubClipMaxSources) {
    wchar_t* bar = wcschr(part, L'|');
    if (bar) *bar = 0;
    // "a|b" gives two sources, while "a||b" fails on its empty middle part if there is still room
    // for a second source. The comparison ignores case and stops a sub-clip from opening itself
    // without end.
    if (!*part || lstrcmpiW(part, pseudoPath) == 0) {
      hr = E_INVALIDARG;  // an empty source, or a sub-clip of itself
      break;
    }
    QZMEDIA* media = nullptr;
    hr = list->FindOrCreate(part, nullptr, &media, MEDIALIST_KEEPFAILED, nullptr, 0);
    // A missing file may still come with a record in the list, and such a source is taken on;
    // other failures end the loop.
    if (FAILED(hr) && !(hr == QZ_E_MEDIANOTFOUND && media)) break;
    if (!media) {
      hr = E_FAIL;
      break;
    }
    // An offline source is not opened. Its slot stays null and is still counted, which makes the
    // check of all slots below fail.
    if (!(media->flags & QZMEDIA_F_OFFLINE)) {
      hr = Media_OpenReader(media, &sources[count]);
      if (FAILED(hr)) break;
    }
    ++count;
    part = bar ? bar + 1 : nullptr;
  }
  if (SUCCEEDED(hr) || hr == QZ_E_MEDIANOTFOUND) {
    bool allOpen = count > 0;
    // A reader is built only when each counted source is open; otherwise the answer is that the
    // media is missing, and `*reader` stays null.
    for (int i = 0; i < count; ++i) allOpen = allOpen && sources[i];
    hr = allOpen ? SubClip_CreateFromSources(sources, count, descriptor->name, descriptor->starts, descriptor->length,
                                             descriptor->reversed != 0, reader, outStarts, outLength, stabilization)
                 : QZ_E_MEDIANOTFOUND;
  }
  // SubClipFile holds references of its own, so those from opening are given back on success and
  // failure alike.
  for (int i = 0; i < count; ++i)
    if (sources[i]) sources[i]->Release();
  return hr;
}
