/*
 * Serves pictures drawn by a plug-in generator through the same file and stream interfaces as
 * recorded media. GeneratedMedia_CreateReader makes a GeneratorFile, which builds its single
 * GeneratorStream on first need and asks the installed host for the generator. ReadFrame has the
 * generator draw, converts the picture to studio levels, keeps it under a key made of all that
 * shapes it, and copies it to the caller's buffer. Saving writes the file record, the stream
 * record and the generator's own data, and loading reads them in that order. The default format
 * and the two number counters are shared by all generated media in the process.
 */
#include "media/readers/generated.h"

#include <strsafe.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "framework/rounding.h"
#include "framework/streampeek.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "kernel/dib/qzvideolevels.h"
#include "media/readers/metamediapath.h"
#include "media/readers/readerobject.h"
#include "media/readers/readstreamanswers.h"
#include "media/readers/videogenerator.h"

namespace {

// Also the length of the name in the stored FileRecord, so another value changes the saved layout
// and trips the size assertion below.
constexpr int kTextChars = 260;
constexpr int32_t kGeneratorRecordVersion = 1;
constexpr int32_t kStreamRecordVersion = 2;
constexpr int32_t kAlphaWord = 2;  // the extension's word at +40: the pixels carry alpha

QzService<IMediaVideoGeneratorHost> g_host;  // none: no generator is made
// The generated media's own state: the format new ones get, and the
// numbers of the next media and stream.
struct GeneratedMediaState {
  // Copied when a file or stream is built, and read again by Load as a fallback, so a change does
  // not reach streams that already exist.
  GeneratedMediaFormat format;
  int64_t mediaCounter;
  int64_t streamCounter;
};
// The counters start at 1 because a media number of zero or less counts as no number, both in a
// descriptor and in a saved file record.
GeneratedMediaState g_generated = {{640, 480, 30.0, 1.0}, 1, 1};

int64_t TakeStreamNumber() { return g_generated.streamCounter++; }

// The pixels of a generator with alpha are premultiplied: studio black is
// 16 times the alpha, so what a pixel leaves uncovered stays transparent.
// Runs after the full-to-studio conversion, which lifts every pixel's
// colour by the whole 16.
void ScaleStudioBlackByAlpha(uint8_t* pixels, ptrdiff_t stride, int32_t width, int32_t height) {
  constexpr int kOpaque = 255;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = pixels + stride * y;
    for (int32_t x = 0; x < width; ++x, p += 4) {
      const int alpha = p[3];
      // An opaque pixel would lose (0 + 127) / 255 = 0, so skipping it only saves work.
      if (alpha == kOpaque) continue;
      // The part of the black offset that the pixel's coverage does not earn, rounded to nearest.
      // Alpha 128 takes off (16 * 127 + 127) / 255 = 8 of the 16, and alpha 0 takes off all 16,
      // which brings an empty pixel back to zero. The clamp then holds each colour between 0 and
      // alpha, as premultiplied pixels require.
      const int lift = (kQzStudioBlack * (kOpaque - alpha) + kOpaque / 2) / kOpaque;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(std::max(p[c] - lift, 0), alpha));
    }
  }
}

// Calls are chained, each result being the next call's key, so the order of folding is part of the
// result. Sums and products wrap at 32 bits, which unsigned arithmetic allows.
uint32_t Fold(uint32_t key, const void* data, size_t bytes) {
  // FNV-1a over the bytes, folded into the running key.
  uint32_t hash = 2166136261u ^ key;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 16777619u;
  return key + hash;
}

// Sizes from the default format, from callers and from saved records all pass through here before
// the stream keeps them, so a damaged record cannot ask for a picture larger than
// kGeneratorMaxSize on a side.
int32_t Clamp(int32_t value) {
  return value < kGeneratorMinSize ? kGeneratorMinSize : value > kGeneratorMaxSize ? kGeneratorMaxSize : value;
}

HRESULT ReadExact(IStream* stream, void* data, ULONG bytes) {
  return Stream_ReadExact(stream, data, bytes, QZ_E_SHORTREAD);
}
// Reads past the rest of a longer record. Reading, not seeking: some streams
// let a seek pass their end and then fail badly on the next read.
HRESULT Skip(IStream* stream, uint64_t bytes) {
  uint8_t scrap[512];
  // Takes at most 512 bytes a turn: 1200 go as 512, 512 and 176. Zero bytes succeed without
  // touching the stream.
  while (bytes > 0) {
    const ULONG want = bytes < sizeof(scrap) ? static_cast<ULONG>(bytes) : static_cast<ULONG>(sizeof(scrap));
    const HRESULT hr = ReadExact(stream, scrap, want);
    if (FAILED(hr)) return hr;
    bytes -= want;
  }
  return S_OK;
}

// The positive height makes this a bottom-up DIB. It must not be negative, since it is cast to
// unsigned for the image size. The reported format, the frame record and the drawing header are
// all filled here, so their sizes agree.
void InitHeader(BITMAPINFOHEADER* header, int32_t width, int32_t height) {
  std::memset(header, 0, sizeof(*header));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 32;
  header->biSizeImage = QzFrameStride(32, width) * static_cast<uint32_t>(height);
}

#pragma pack(push, 4)
// Packing to 4 matters here. The fields before the extensions take 28 bytes and each extension 64,
// so frameCount sits at 28 + 128 = 156; natural alignment would push it to 160 and saved projects
// would no longer read. The draw size and extension describe what the generator paints, the others
// what the reader delivers.
struct StreamRecord {
  uint32_t size;
  uint32_t zero;
  int32_t version;
  int32_t drawWidth, drawHeight, width, height;
  tQZVIDEOEXTENSION drawExtension, extension;
  int64_t frameCount;
  int64_t streamNumber;
  uint32_t changeCount;
};
struct OldStreamRecord {  // the 120-byte layout: a rectangle and one extension
  uint32_t size;
  uint32_t zero;
  int32_t version;
  RECT rect;
  tQZVIDEOEXTENSION extension;
  int64_t frameCount;
  int64_t streamNumber;
  uint32_t changeCount;
  uint8_t reserved[8];
};
struct FileRecord {
  uint32_t size;
  uint32_t zero;
  int64_t length;
  int64_t mediaNumber;
  int32_t version;
  wchar_t name[kTextChars];
};
#pragma pack(pop)
static_assert(sizeof(StreamRecord) == kGeneratorStreamRecordBytes, "stored record");
static_assert(sizeof(OldStreamRecord) == kGeneratorOldStreamRecordBytes, "stored record");
static_assert(sizeof(FileRecord) == kGeneratorFileRecordBytes, "stored record");

class GeneratorFile;

// Owns its generator and deletes it. The file holds a reference on the stream, while the stream
// has only a plain pointer back, which the file clears when it goes. After that the length and
// number answer 0, the path is empty, and SetLength and GetOwnerFile fail with E_UNEXPECTED.
// Methods that take the lock call one another freely, because a critical section can be entered
// again by the thread that holds it.
class GeneratorStream final
    : public TwoFaceReaderObject<IQzReadVideoStream, IQzVideoGeneratorPrivate, IID_IQzVideoGeneratorPrivate,
                                 IID_IQzReadStream, IID_IQzReadVideoStream> {
 public:
  explicit GeneratorStream(GeneratorFile* file);

  // The generator's own faces are answered for it while the stream has one
  // (they live as long as the stream's generator).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    HRESULT hr = TwoFaceReaderObject<IQzReadVideoStream, IQzVideoGeneratorPrivate, IID_IQzVideoGeneratorPrivate,
                                     IID_IQzReadStream, IID_IQzReadVideoStream>::QueryInterface(iid, out);
    if (hr != E_NOINTERFACE || !out) return hr;
    Guard g(this);
    return generator_ ? generator_->QueryFace(iid, out) : hr;
  }

  // IQzReadStream
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    return ReadStream_AnswerId(QZSTREAM_VIDEO, 0, type, ordinal, stream);
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override;
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    if (!start) return E_INVALIDARG;
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  // IQzReadVideoStream
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_INVALIDARG;
    Guard g(this);
    *frames = frameCount_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_INVALIDARG;
    Guard g(this);
    // With the stored values and no force this returns early, so asking for the format does not
    // raise the change count and the kept picture stays valid.
    ApplySize(width_, height_, extension_.pixelAspect, false);
    std::memset(format, 0, sizeof(*format));
    BITMAPINFOHEADER header;
    InitHeader(&header, Delivered(width_), Delivered(height_));
    const HRESULT hr = QzFio_SetStreamFormatInfo(format, &header, &extension_, 0);
    format->length = frameCount_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  // Changes nothing in the stream: the caller gets the current format back in place of the
  // request. The answer is S_OK if the request was empty or matched byte for byte, and S_FALSE if
  // the header or extension differed in even one field. The comparison has to come before the
  // request is overwritten.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* request) override {
    if (!request) return E_INVALIDARG;
    _QZFILESTREAMFORMATINFOv2 current{};
    HRESULT hr = GetFormat(&current);
    if (FAILED(hr)) return hr;
    const bool differs = !QzFio_IsEmptyRequest(request) &&
                         (std::memcmp(&request->format.header, &current.format.header, sizeof(BITMAPINFOHEADER)) ||
                          std::memcmp(&request->extension.video, &current.extension.video, sizeof(tQZVIDEOEXTENSION)));
    *request = current;
    return differs ? S_FALSE : S_OK;
  }
  // The same product as biSizeImage in InitHeader, which ReadFrame demands of the buffer, so a
  // buffer of this size is large enough. The frame number plays no part, as all frames share one
  // size.
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t* bytes) override {
    if (!bytes) return E_INVALIDARG;
    Guard g(this);
    *bytes = static_cast<int32_t>(QzFrameStride(32, Delivered(width_)) * static_cast<uint32_t>(Delivered(height_)));
    return S_OK;
  }
  // Describes a frame without drawing it. The number is not checked against the frame count here;
  // ReadFrame does that. A request that names its own format is refused unless it is uncompressed
  // RGB.
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) override {
    if (!record) return E_INVALIDARG;
    if (request && (request->flags & QZFRAMEREQUEST_USE_FORMAT) && request->compression != BI_RGB) return E_FAIL;
    Guard g(this);
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    record->scale = 1.0;
    InitHeader(&record->header, Delivered(width_), Delivered(height_));
    record->imageSize = record->header.biSizeImage;
    record->extension = extension_;
    record->stride = QzFrameStride(32, record->header.biWidth);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override;
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    if (!rate) return E_INVALIDARG;
    *rate = extension_.frameRate;
    return S_OK;
  }

  // IQzVideoGeneratorPrivate
  HRESULT STDMETHODCALLTYPE Unused1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unused3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNumber(int64_t* number) override {
    if (!number) return E_INVALIDARG;
    *number = streamNumber_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileNumber(int64_t* number) override;
  // Lends the pointer and keeps ownership. It is valid until the stream dies or SetChain puts
  // another generator in its place.
  HRESULT STDMETHODCALLTYPE GetChain(void** generator) override {
    if (!generator) return E_INVALIDARG;
    *generator = generator_;
    return S_OK;
  }
  // Swapping a generator makes new media in the project: that edit lives with
  // the project's media operations.
  HRESULT STDMETHODCALLTYPE ReplaceChain(void*, void* generator, BOOL swap, IQzVideoGeneratorPrivate**,
                                         int64_t*) override {
    if (swap) return E_NOTIMPL;
    return SetChain(generator);
  }
  // Takes ownership of the generator passed in. The pointer must have been an IMediaVideoGenerator
  // pointer before it became void, since the cast checks nothing. Passing the current generator
  // again does not delete it, and null leaves the stream without one, so that ReadFrame answers
  // QZ_E_MEDIANOTFOUND.
  HRESULT STDMETHODCALLTYPE SetChain(void* generator) override {
    Guard g(this);
    auto* next = static_cast<IMediaVideoGenerator*>(generator);
    if (next != generator_) delete generator_;
    generator_ = next;
    ++changeCount_;
    // Forced although the size is the same, because the new generator may differ in its handling
    // of pixel aspect or alpha, and the drawing size depends on that.
    ApplySize(width_, height_, extension_.pixelAspect, true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOwnerFile(IQzReadFile** file) override;
  // A null size keeps the present one and changes only the aspect; an aspect of zero, below zero
  // or not finite keeps the present aspect.
  HRESULT STDMETHODCALLTYPE SetFrameSize(const SIZE* size, double pixelAspect) override {
    Guard g(this);
    if (!generator_) return E_UNEXPECTED;
    const int32_t w = size ? size->cx : width_, h = size ? size->cy : height_;
    return ApplySize(w, h, pixelAspect, false);
  }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL newNumber) override;
  // Points into the stream itself, so the data changes with later edits and must not be used after
  // the stream is released.
  HRESULT STDMETHODCALLTYPE GetData(const void** data) override {
    if (!data) return E_INVALIDARG;
    *data = &extension_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetGeneratorId(wchar_t* text, int32_t capacity) override {
    if (!text) return E_INVALIDARG;
    Guard g(this);
    return generator_ ? generator_->GetId(text, capacity) : E_UNEXPECTED;
  }
  // The count is part of the render key, so every key handed out before is now out of date and the
  // next ReadFrame draws again. ClearRenderKey only drops the picture kept here and leaves the
  // keys as they are.
  HRESULT STDMETHODCALLTYPE Invalidate() override {
    Guard g(this);
    ++changeCount_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetLength(int64_t length, BOOL force) override;
  HRESULT STDMETHODCALLTYPE GetPathText(wchar_t* text, int32_t capacity) override;
  HRESULT STDMETHODCALLTYPE GetInstanceName(wchar_t* text, int32_t capacity) override {
    if (!text || capacity <= 0) return E_INVALIDARG;
    Guard g(this);
    if (!generator_) return E_INVALIDARG;
    const HRESULT hr = generator_->GetName(text, capacity);
    return FAILED(hr) || !text[0] ? E_INVALIDARG : S_OK;
  }
  // Lets a caller hold the stream still over several calls; its own calls still get in. Each Lock
  // needs one Unlock from the same thread.
  HRESULT STDMETHODCALLTYPE Lock() override {
    EnterCriticalSection(&lock_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock() override {
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClearRenderKey() override {
    Guard g(this);
    haveFrame_ = false;
    return S_OK;
  }
  // Builds the key that says whether two frames look the same. It joins the generator's settings,
  // its kind and the stream's change count, which rises with edits to size, length or generator. A
  // descriptor, if given, must have room for 40 bytes and is only cleared.
  HRESULT STDMETHODCALLTYPE GetRenderDescriptor(uint32_t* key, void* descriptor, int64_t frame) override {
    if (!key) return E_INVALIDARG;
    Guard g(this);
    if (!generator_) return E_UNEXPECTED;
    if (descriptor) std::memset(descriptor, 0, 40);
    const uint32_t caps = generator_->Capabilities();
    uint32_t k = generator_->SettingsKey();
    const uint32_t kind = (caps & kGeneratorIsPlume) ? 1 : 0;
    k = Fold(k, &kind, sizeof(kind));
    // Only a generator that changes over time has the frame number in its key. For a still one,
    // frames 0 and 200 get the same key, so ReadFrame draws once and copies the kept picture from
    // then on.
    if (caps & kGeneratorChangesOverTime) {
      const int64_t zero = 0;
      k = Fold(k, &zero, sizeof(zero));
      k = Fold(k, &frame, sizeof(frame));
    }
    k = Fold(k, &changeCount_, sizeof(changeCount_));
    *key = k;
    return S_OK;
  }

  bool HasGenerator() const { return generator_ != nullptr; }
  // Length is in units of 100 ns. Adding just under a half before rounding to nearest counts a
  // part frame as a whole one: 10.01 seconds at 30 frames a second is 300.3, which gives 301,
  // while exactly 10 seconds stays at 300. An excess below about 0.000000015 of a frame is taken
  // as arithmetic noise and adds nothing.
  void FrameCountFromLength(int64_t length) {
    frameCount_ = QzRoundNearestInt64(static_cast<double>(length) * extension_.frameRate / 1e7 + 0.499999985);
  }

 private:
  class Guard {
   public:
    explicit Guard(GeneratorStream* s) : s_(s) { EnterCriticalSection(&s_->lock_); }
    ~Guard() { LeaveCriticalSection(&s_->lock_); }

   private:
    GeneratorStream* s_;
  };
  ~GeneratorStream() override {
    delete generator_;
    DeleteCriticalSection(&lock_);
  }
  int32_t Delivered(int32_t value) const { return divisor_ > 1 ? value / divisor_ : value; }
  // The one place that sets the delivered size and works out the drawing size from it. Unusable
  // aspects fall back to the present one. Without force an unchanged request returns before the
  // change count rises, which keeps the cached picture; callers force it when the generator itself
  // is new.
  HRESULT ApplySize(int32_t width, int32_t height, double pixelAspect, bool force) {
    width = Clamp(width);
    height = Clamp(height);
    if (pixelAspect == 0 || !std::isfinite(pixelAspect) || pixelAspect < 0) pixelAspect = extension_.pixelAspect;
    if (!force && width == width_ && height == height_ && pixelAspect == extension_.pixelAspect) return S_OK;
    width_ = drawWidth_ = width;
    height_ = drawHeight_ = height;
    extension_.pixelAspect = drawExtension_.pixelAspect = pixelAspect;
    const uint32_t caps = generator_ ? generator_->Capabilities() : 0;
    // A generator that can draw only square pixels gets a canvas as wide as the picture looks on
    // screen, and ReadFrame scales it back. A width of 720 at aspect 0.9091 is 654.55, so it draws
    // 655 columns that are then spread over 720. With no generator the same branch runs.
    if (!(caps & kGeneratorNonSquarePixels)) {
      drawExtension_.pixelAspect = 1.0;
      drawWidth_ = Clamp(static_cast<int32_t>(QzRoundNearestInt64(width * pixelAspect + 1.5e-8)));
    }
    if (caps & kGeneratorHasAlpha) {
      // The alpha word at +40, and nothing after it.
      for (tQZVIDEOEXTENSION* e : {&extension_, &drawExtension_}) {
        std::memset(e->reserved, 0, sizeof(e->reserved));
        std::memcpy(e->reserved, &kAlphaWord, sizeof(kAlphaWord));
      }
    }
    ++changeCount_;
    return S_OK;
  }

  CRITICAL_SECTION lock_;
  GeneratorFile* file_;  // the owner; it outlives its stream's use through its reference
  IMediaVideoGenerator* generator_ = nullptr;
  int64_t streamNumber_;
  int64_t frameCount_ = 0;
  // Saved with the stream and folded into each render key.
  uint32_t changeCount_ = 0;
  int32_t quality_ = 0;
  int32_t width_ = 0, height_ = 0, drawWidth_ = 0, drawHeight_ = 0;
  int32_t divisor_ = 1;
  tQZVIDEOEXTENSION extension_{}, drawExtension_{};
  // The last picture delivered and the key it was drawn for.
  std::vector<uint8_t> frame_, drawn_;
  // Means something only while haveFrame_ is true.
  uint32_t frameKey_ = 0;
  bool haveFrame_ = false;

  friend class GeneratorFile;
};

// Owns the length and media number, which the stream reads through its back pointer, and holds the
// stream's first reference. The file is open from the start; Open and Close only turn a flag that
// IsOpen reports, and reading does not depend on it.
class GeneratorFile final
    : public TwoFaceReaderObject<IQzReadFile, IQzGeneratorPersist, IID_IQzGeneratorPersist, IID_IQzReadFile> {
 public:
  GeneratorFile(const MetaMediaDescriptor& d, const wchar_t* path) {
    // An old project's generator named by its legacy name is asked for by its class id.
    const wchar_t* legacy = MetaMediaPath_LegacyGeneratorId(d.name);
    StringCchCopyW(id_, kTextChars, legacy ? legacy : d.name);
    StringCchCopyW(path_, kTextChars, path);
    preset_ = d.variant;
    // A number from the descriptor is kept, and the counter is moved past it so that new media
    // cannot get the same one. Otherwise the next free number is taken for good.
    if (d.number > 0) {
      number_ = d.number;
      GeneratedMedia_NoteNumber(d.number);
    } else {
      number_ = GeneratedMedia_TakeNumber(nullptr, 0, nullptr, TRUE);
    }
    const GeneratedMediaFormat f = GeneratedMedia_GetDefaultFormat();
    // The default length is passed through whole frames at the default rate. A rate of zero or
    // less has no frames, so the length is then used as it is.
    length_ = f.frameRate > 0 ? FrameToTime(TimeToFrame(kGeneratorDefaultLength, f.frameRate), f.frameRate)
                              : kGeneratorDefaultLength;
  }

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileInfo(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override {
    if (!open_) return S_FALSE;
    open_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsOpen() override { return open_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Open(DWORD, DWORD) override {
    if (open_) return S_FALSE;
    open_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t* buffer, int32_t capacity) override {
    if (!buffer || capacity <= 0) return E_INVALIDARG;
    return StringCchCopyW(buffer, capacity, path_);
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_INVALIDARG;
    *length = length_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    if (!count) return E_INVALIDARG;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) override {
    if (!mask) return E_INVALIDARG;
    *mask = QZSTREAMMASK_VIDEO;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override {
    if (!records) return E_INVALIDARG;
    // Only first 0 with count 1 gets through, as there is a single stream.
    if (first < 0 || count < 1 || first + count > 1) return E_INVALIDARG;
    HRESULT hr = EnsureStream();
    if (FAILED(hr)) return hr;
    return stream_->GetFormat(records);
  }
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override {
    if (stream != 0) return E_INVALIDARG;
    if (type) *type = QZSTREAM_VIDEO;
    if (ordinal) *ordinal = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override {
    if (!stream) return E_INVALIDARG;
    if (ordinal != 0 || type != QZSTREAM_VIDEO) return E_INVALIDARG;
    *stream = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD,
                                       const _QZFILESTREAMFORMATINFOv2*) override {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    // The type is tested as a bit, so a mask that includes video also passes.
    if (!(type & QZSTREAM_VIDEO) || index != 0) return E_INVALIDARG;
    HRESULT hr = EnsureStream();
    if (FAILED(hr)) return hr;
    // This reference is the caller's; the file keeps its own. Everyone who opens the stream gets
    // the same object and so shares its size, generator and kept picture.
    stream_->AddRef();
    *stream = static_cast<IQzReadVideoStream*>(stream_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t, DWORD, _QZFILESTREAMFORMATINFOv2*) override {
    return E_NOTIMPL;
  }
  // A generated stream carries no metadata.
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override {
    if (meta) *meta = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override {
    if (out) *out = 0;
    return E_NOTIMPL;
  }

  // IQzGeneratorPersist
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    if (!stream) return E_INVALIDARG;
    FileRecord record{};
    HRESULT hr = ReadExact(stream, &record, 8);
    if (FAILED(hr)) return hr;
    // A size below 8 would wrap round in the subtraction that follows and turn into a huge byte
    // count.
    if (record.size < 8) return QZ_E_HEADERSIZE;
    const uint32_t rest = record.size - 8;
    // Records of other lengths are accepted. The known layout has 548 bytes: with a stored size of
    // 600, 540 bytes follow the first 8 into the record and 52 are skipped. A shorter record
    // leaves the remaining fields at zero. The object's own fields change only after all of this
    // has been read.
    const uint32_t take = rest < kGeneratorFileRecordBytes - 8 ? rest : kGeneratorFileRecordBytes - 8;
    hr = ReadExact(stream, reinterpret_cast<uint8_t*>(&record) + 8, take);
    if (SUCCEEDED(hr) && rest > take) hr = Skip(stream, rest - take);
    if (FAILED(hr)) return hr;
    if (record.length < 0) return QZ_E_UNKNOWNFORMAT;
    length_ = record.length;
    if (record.mediaNumber > 0) {
      number_ = record.mediaNumber;
      GeneratedMedia_NoteNumber(number_);
    }
    // The length must be set first, because a stream made here takes it over and passes it to its
    // generator.
    hr = EnsureStream();
    if (FAILED(hr)) return hr;
    return stream_->Load(stream);
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL newNumber) override {
    if (!stream) return E_INVALIDARG;
    HRESULT hr = EnsureStream();
    if (FAILED(hr)) return hr;
    FileRecord record{};
    record.size = kGeneratorFileRecordBytes;
    record.length = length_;
    // A new number goes into the saved copy only; this object keeps its own. That lets a copy made
    // through Save and Load count as separate media.
    record.mediaNumber = newNumber ? GeneratedMedia_TakeNumber(nullptr, 0, nullptr, TRUE) : number_;
    record.version = kGeneratorRecordVersion;
    if (stream_->generator_) stream_->generator_->GetName(record.name, kTextChars);
    hr = Stream_WriteAll(stream, &record, sizeof(record));
    if (SUCCEEDED(hr)) hr = stream_->Save(stream, newNumber);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNumber(int64_t* number) override {
    if (!number) return E_INVALIDARG;
    *number = number_;
    return S_OK;
  }

  const wchar_t* Path() const { return path_; }
  int64_t length_ = 0;
  int64_t number_ = 0;

  // Makes the stream with its generator on first need.
  HRESULT EnsureStream() {
    if (stream_) return S_OK;
    stream_ = new (std::nothrow) GeneratorStream(this);
    if (!stream_) return E_OUTOFMEMORY;
    IMediaVideoGenerator* generator = nullptr;
    // A missing host or a failed plug-in is no error here. The stream still answers for its format
    // and length, and ReadFrame reports QZ_E_MEDIANOTFOUND.
    if (g_host && SUCCEEDED(g_host->CreateGenerator(id_, preset_, &generator)) && generator) {
      stream_->generator_ = generator;
    }
    // Runs after the generator is in place, since its capabilities decide the drawing width and
    // the alpha mark.
    stream_->ApplySize(stream_->width_, stream_->height_, stream_->extension_.pixelAspect, true);
    // The length passed is the file's own, so without force SetLength would see no change and
    // return before counting the frames or telling the generator.
    stream_->SetLength(length_, TRUE);
    return S_OK;
  }

 private:
  ~GeneratorFile() override {
    if (stream_) {
      // A caller may still hold the stream after this Release, so its pointer back is cleared
      // first; otherwise it would lead to a deleted file.
      stream_->file_ = nullptr;
      stream_->Release();
    }
  }
  wchar_t id_[kTextChars] = {};
  wchar_t path_[kTextChars] = {};
  int32_t preset_ = -1;
  bool open_ = true;
  GeneratorStream* stream_ = nullptr;
};

GeneratorStream::GeneratorStream(GeneratorFile* file) : file_(file), streamNumber_(TakeStreamNumber()) {
  InitializeCriticalSection(&lock_);
  const GeneratedMediaFormat f = GeneratedMedia_GetDefaultFormat();
  width_ = drawWidth_ = Clamp(f.width);
  height_ = drawHeight_ = Clamp(f.height);
  VideoExtension_Init(&extension_, f.frameRate, 0, f.pixelAspect > 0 ? f.pixelAspect : 1.0);
  drawExtension_ = extension_;
  // Ten seconds and one frame, 301 at 30 frames a second. EnsureStream replaces it at once with
  // the count for the file's length.
  frameCount_ = static_cast<int64_t>(f.frameRate * 10 + 1);
}

HRESULT GeneratorStream::GetLength(int64_t* length) {
  if (!length) return E_INVALIDARG;
  *length = file_ ? file_->length_ : 0;
  return S_OK;
}

HRESULT GeneratorStream::GetFileNumber(int64_t* number) {
  if (!number) return E_INVALIDARG;
  *number = file_ ? file_->number_ : 0;
  return S_OK;
}

HRESULT GeneratorStream::GetOwnerFile(IQzReadFile** file) {
  if (!file) return E_INVALIDARG;
  *file = file_;
  if (!file_) return E_UNEXPECTED;
  file_->AddRef();
  return S_OK;
}

HRESULT GeneratorStream::GetPathText(wchar_t* text, int32_t capacity) {
  if (!text || capacity <= 0) return E_INVALIDARG;
  return StringCchCopyW(text, capacity, file_ ? file_->Path() : L"");
}

// The length is stored in the file, and the stream derives its frame count from it. The count must
// be worked out before the generator is told, as it gets both. A length of 0 is allowed and gives
// no frames, so ReadFrame then answers S_FALSE for each number.
HRESULT GeneratorStream::SetLength(int64_t length, BOOL force) {
  if (length < 0) return E_INVALIDARG;
  Guard g(this);
  if (!file_) return E_UNEXPECTED;
  if (!force && length == file_->length_) return S_FALSE;
  file_->length_ = length;
  ++changeCount_;
  FrameCountFromLength(length);
  if (generator_) generator_->SetLength(length, frameCount_);
  return S_OK;
}

HRESULT GeneratorStream::ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                   QzFrameRecord* record, int32_t* written) {
  if (written) *written = 0;
  QzFrameRecord info{};
  HRESULT hr = GetFrameInfo(frame, request, &info);
  if (FAILED(hr)) return hr;
  Guard g(this);
  if (!generator_) return QZ_E_MEDIANOTFOUND;
  // Outside the range the answer is S_FALSE, which passes a SUCCEEDED test; callers must look at
  // the written count, which stays 0, and the buffer is not touched.
  if (frame < 0 || frame >= frameCount_) return S_FALSE;
  uint32_t key = 0;
  hr = GetRenderDescriptor(&key, nullptr, frame);
  if (FAILED(hr)) return hr;
  key = Fold(key, &quality_, sizeof(quality_));
  const int32_t width = Delivered(width_), height = Delivered(height_);
  // The delivered size joins the key only here, as it concerns this kept picture and not the
  // descriptor given to callers.
  uint32_t deliveredKey = Fold(key, &width, sizeof(width));
  deliveredKey = Fold(deliveredKey, &height, sizeof(height));
  const size_t bytes = info.imageSize;
  if (!haveFrame_ || deliveredKey != frameKey_ || frame_.size() != bytes) {
    try {
      frame_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
      haveFrame_ = false;
      return E_OUTOFMEMORY;
    }
    const double rate = extension_.frameRate;
    const int64_t time = rate > 0 ? FrameToTime(frame, rate) : 0;
    // Runs from 0 at the first frame to 1 at the last: frame 150 of 301 is 150 / 300 = 0.5. With
    // fewer than two frames the divisor would be zero, so the position is 0.
    const double position = frameCount_ < 2 ? 0.0 : static_cast<double>(frame) / static_cast<double>(frameCount_ - 1);
    if (drawWidth_ == width && drawHeight_ == height) {
      hr = generator_->Render(info.header, frame_.data(), time, position, quality_);
    } else {
      BITMAPINFOHEADER drawHeader;
      InitHeader(&drawHeader, drawWidth_, drawHeight_);
      try {
        drawn_.assign(drawHeader.biSizeImage, 0);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      hr = generator_->Render(drawHeader, drawn_.data(), time, position, quality_);
      if (SUCCEEDED(hr)) {
        // Nearest-pixel scaling from the drawing size to the delivered size.
        const uint32_t fromStride = QzFrameStride(32, drawWidth_), toStride = info.stride;
        for (int32_t y = 0; y < height; ++y) {
          const int32_t sy = static_cast<int32_t>(int64_t(y) * drawHeight_ / height);
          const uint32_t* from = reinterpret_cast<const uint32_t*>(drawn_.data() + size_t(sy) * fromStride);
          uint32_t* to = reinterpret_cast<uint32_t*>(frame_.data() + size_t(y) * toStride);
          // Truncating keeps the source index inside the row: the last of 720 columns from a
          // drawing 655 wide is 719 * 655 / 720 = 654, the last one there. The product is taken in
          // 64 bits so that it cannot overflow.
          for (int32_t x = 0; x < width; ++x) to[x] = from[int64_t(x) * drawWidth_ / width];
        }
      }
    }
    if (FAILED(hr)) {
      // The old picture was already wiped for this drawing, so its key must no longer match.
      haveFrame_ = false;
      return hr;
    }
    // The generator draws computer RGB, as a still holds it: the engine's
    // pictures are studio RGB (kernel/dib/qzvideolevels.h).
    QzLevels_FullToStudio(frame_.data(), static_cast<ptrdiff_t>(info.stride), width, height, 4);
    if (generator_->Capabilities() & kGeneratorHasAlpha)
      ScaleStudioBlackByAlpha(frame_.data(), static_cast<ptrdiff_t>(info.stride), width, height);
    // Recorded only after the level conversion, so the kept picture is already in studio levels. A
    // later hit skips the conversion, which would otherwise squeeze the levels a second time.
    frameKey_ = deliveredKey;
    haveFrame_ = true;
  }
  CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
  // The buffer is checked after drawing, and a failure here leaves the picture kept, so a second
  // try with a larger buffer need not draw again.
  if (!mapping.Pointer() || mapping.DataSize() < static_cast<long>(bytes)) return E_INVALIDARG;
  std::memcpy(mapping.Pointer(), frame_.data(), bytes);
  if (record) *record = info;
  if (written) *written = static_cast<int32_t>(bytes);
  return S_OK;
}

HRESULT GeneratorStream::Save(IStream* stream, BOOL newNumber) {
  if (!stream) return E_INVALIDARG;
  Guard g(this);
  StreamRecord record{};
  record.size = kGeneratorStreamRecordBytes;
  record.version = kStreamRecordVersion;
  record.drawWidth = drawWidth_;
  record.drawHeight = drawHeight_;
  record.width = width_;
  record.height = height_;
  record.drawExtension = drawExtension_;
  record.extension = extension_;
  record.frameCount = frameCount_;
  record.streamNumber = newNumber ? TakeStreamNumber() : streamNumber_;
  record.changeCount = changeCount_;
  HRESULT hr = Stream_WriteAll(stream, &record, sizeof(record));
  // A count of 0 or 1 follows the record and tells Load whether generator data comes next. The
  // count is written in both cases.
  const uint32_t instances = generator_ ? 1 : 0;
  if (SUCCEEDED(hr)) hr = Stream_WriteAll(stream, &instances, sizeof(instances));
  if (SUCCEEDED(hr) && generator_) hr = generator_->Save(stream);
  return hr;
}

HRESULT GeneratorStream::Load(IStream* stream) {
  if (!stream) return E_INVALIDARG;
  Guard g(this);
  uint32_t size = 0;
  HRESULT hr = ReadExact(stream, &size, sizeof(size));
  if (FAILED(hr)) return hr;
  // The stored size alone picks the layout: exactly 120 bytes is the old one, 176 or more the
  // present one with any excess skipped, and anything else is refused.
  if (size == kGeneratorOldStreamRecordBytes) {
    OldStreamRecord old{};
    old.size = size;
    hr = ReadExact(stream, reinterpret_cast<uint8_t*>(&old) + 4, size - 4);
    if (FAILED(hr)) return hr;
    width_ = drawWidth_ = Clamp(old.rect.right - old.rect.left);
    height_ = drawHeight_ = Clamp(old.rect.bottom - old.rect.top);
    // The old layout has one size and one extension, so both the drawn and the delivered side take
    // them.
    extension_ = drawExtension_ = old.extension;
    frameCount_ = old.frameCount;
    changeCount_ = old.changeCount;
  } else if (size >= kGeneratorStreamRecordBytes) {
    StreamRecord record{};
    record.size = size;
    hr = ReadExact(stream, reinterpret_cast<uint8_t*>(&record) + 4, kGeneratorStreamRecordBytes - 4);
    if (SUCCEEDED(hr) && size > kGeneratorStreamRecordBytes) hr = Skip(stream, size - kGeneratorStreamRecordBytes);
    if (FAILED(hr)) return hr;
    drawWidth_ = Clamp(record.drawWidth);
    drawHeight_ = Clamp(record.drawHeight);
    width_ = Clamp(record.width);
    height_ = Clamp(record.height);
    drawExtension_ = record.drawExtension;
    extension_ = record.extension;
    frameCount_ = record.frameCount;
    changeCount_ = record.changeCount;
  } else {
    return QZ_E_HEADERSIZE;
  }
  // A stored rate or aspect that cannot time or shape frames falls back to the default format's.
  const GeneratedMediaFormat f = GeneratedMedia_GetDefaultFormat();
  // Written as a negated test because NaN fails every comparison and so lands here with zero and
  // negative values; infinity needs the second test. An unusable aspect becomes 1.0, square
  // pixels.
  if (!(extension_.frameRate > 0) || !std::isfinite(extension_.frameRate)) extension_.frameRate = f.frameRate;
  if (!(extension_.pixelAspect > 0) || !std::isfinite(extension_.pixelAspect)) extension_.pixelAspect = 1.0;
  if (!(drawExtension_.pixelAspect > 0) || !std::isfinite(drawExtension_.pixelAspect)) drawExtension_.pixelAspect = 1.0;
  extension_.size = drawExtension_.size = sizeof(tQZVIDEOEXTENSION);
  if (frameCount_ < 0) frameCount_ = 0;
  divisor_ = 1;
  // The change count was just replaced by the stored one, so a new key could happen to equal that
  // of the picture kept before the load.
  haveFrame_ = false;
  uint32_t instances = 0;
  hr = ReadExact(stream, &instances, sizeof(instances));
  if (FAILED(hr)) return hr;
  if (instances > 1) return QZ_E_SHORTRECORD;
  // With a count of 0 nothing more is read, and a generator the stream already has stays with its
  // present settings.
  if (instances == 1) {
    if (!generator_) return QZ_E_MEDIANOTFOUND;  // the plug-in is not installed
    hr = generator_->Load(stream);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// The host is asked only while a file makes its stream, so it has to be installed before then;
// streams made without it do not get a generator later.
IMediaVideoGeneratorHost* GeneratedMedia_SetGeneratorHost(IMediaVideoGeneratorHost* host) {
  return g_host.Install(host);
}

void GeneratedMedia_SetDefaultFormat(const GeneratedMediaFormat& format) { g_generated.format = format; }
GeneratedMediaFormat GeneratedMedia_GetDefaultFormat() { return g_generated.format; }

// Without commit this only looks ahead: at counter 5 it returns 5 each time, while with commit it
// returns 5 and leaves 6. The text copy is separate from the numbering.
int64_t GeneratedMedia_TakeNumber(const wchar_t* source, int capacity, wchar_t* destination, BOOL commit) {
  if (capacity > 0 && destination) StringCchCopyW(destination, capacity, source ? source : L"");
  const int64_t number = g_generated.mediaCounter;
  if (commit) ++g_generated.mediaCounter;
  return number;
}

void GeneratedMedia_NoteNumber(int64_t number) {
  // Noting 7 while the counter is at 3 moves it to 8; noting 2 leaves it at 3. The counter never
  // goes back.
  if (number >= g_generated.mediaCounter) g_generated.mediaCounter = number + 1;
}

HRESULT GeneratedMedia_CreateReader(const wchar_t* path, const MetaMediaDescriptor* descriptor, IQzReadFile** reader,
                                    DWORD* word) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (word) *word = 0;
  if (!path || !descriptor) return E_POINTER;
  if (descriptor->kind != kMetaMediaGenerator) return E_INVALIDARG;
  // Success does not show that the plug-in exists, since the generator is looked for only when a
  // stream is needed. The new file's first reference goes to the caller, who must release it.
  GeneratorFile* file = new (std::nothrow) GeneratorFile(*descriptor, path);
  if (!file) return E_OUTOFMEMORY;
  *reader = file;
  return S_OK;
}
