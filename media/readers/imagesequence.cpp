/*
 * Presents a run of numbered still images as one video stream. The file object holds the pseudo
 * path, the image count, the frame rate and a map of opened images, which GetFrame fills on demand
 * under one lock. The stream object owns no images: to read frame n it takes the file's lock, asks
 * the file for image n and passes the request on to that image's own stream. A stream holds a
 * counted reference to its file, which points back without one. The source has to be set before
 * Open, because Open tries image 0 and GetFrame refuses numbers outside the image count.
 */
#include "media/readers/imagesequence.h"

#include <strsafe.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "framework/rounding.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "media/readers/readerobject.h"
#include "media/readers/readstreamanswers.h"
#include "media/readers/imagesequencenames.h"

namespace {

// Each image lasts one second until SetFrameRate or Load sets another rate.
constexpr double kDefaultFrameRate = 1.0;
constexpr int64_t kLargestFrame = 0x7FFFFFFF;
// Images after the first that may stand in for it when it is missing, for the format.
constexpr int64_t kFormatFallbackImages = 32;

// frames × 10,000,000 / rate + 0.00001, truncated.
int64_t LengthOf(int64_t frames, double rate) {
  if (rate <= 0) return 0;
  // nearbyint rounds to nearest in the default rounding mode, so taking off just under one half
  // makes it truncate. One frame at rate 30 gives 333333.33334 - 0.499999985 = 333332.83, which
  // rounds to 333333; one frame at rate 1 gives 9999999.50001, which rounds to 10000000.
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(frames) * 1e7 / rate + 0.00001 - 0.499999985));
}

// Release returns the count that is left once the temporary reference is gone; CloseLeastUsed
// compares these counts between images. A null pointer counts as 0.
ULONG CountOf(IUnknown* object) {
  if (!object) return 0;
  object->AddRef();
  return object->Release();
}

class ImageSequenceStream;

// Outside the destructor, frames_ and frameRate_ are used under lock_. frameCount_ and path_ are
// written only by SetSource, before the reader is handed out, so reading them needs no lock.
class ImageSequenceFile final
    : public ReaderObjectFace<TwoFaceReaderObject<IQzReadFile, IQzImageSequencePersist, IID_IQzImageSequencePersist,
                                                  IID_IQzReadFile>,
                              IQzImageSequencePrivate, IID_IQzImageSequencePrivate> {
 public:
  ImageSequenceFile() { InitializeCriticalSection(&lock_); }

  // Has to run before Open and before the reader is shared. A count of 0 is accepted, but GetFrame
  // then finds no image and Open answers QZ_E_MEDIANOTFOUND. A path too long for path_ fails with
  // the copy's error.
  HRESULT SetSource(const wchar_t* pseudoPath, int64_t imageCount) {
    if (imageCount < 0) return E_INVALIDARG;
    frameCount_ = imageCount;
    return StringCchCopyW(path_, kMetaMediaNameChars, pseudoPath);
  }

  // IQzReadFile
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    Guard g(this);
    // Questions about the file are answered by image 0, opened now if it is not open yet. The
    // pointer is borrowed from frames_, so the lock stays held during the forwarded call. No other
    // image stands in here, unlike in GetFormat.
    IQzReadFile* first = FrameFile(0);
    return first ? first->GetFileClass(fileClass) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t* buffer, int32_t capacity, int32_t kind) override {
    Guard g(this);
    IQzReadFile* first = FrameFile(0);
    return first ? first->GetFileText(buffer, capacity, kind) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) override {
    Guard g(this);
    IQzReadFile* first = FrameFile(0);
    return first ? first->GetStreamText(buffer, capacity, stream, kind) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetFileInfo(void* buffer, int32_t bytes, int32_t id) override {
    Guard g(this);
    IQzReadFile* first = FrameFile(0);
    return first ? first->GetFileInfo(buffer, bytes, id) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void* buffer, int32_t bytes, int32_t stream, int32_t id) override {
    Guard g(this);
    IQzReadFile* first = FrameFile(0);
    return first ? first->GetStreamInfo(buffer, bytes, stream, id) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override {
    Guard g(this);
    if (!open_) return S_FALSE;
    // Only the reader's own references are given up; an image whose file or stream a caller still
    // holds lives until that caller releases it.
    for (auto& entry : frames_) Drop(&entry.second);
    frames_.clear();
    // GetFrame does not look at this flag, so a later request can open images again after Close.
    // The flag serves IsOpen and the early return above.
    open_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsOpen() override { return open_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Open(DWORD, DWORD) override {
    Guard g(this);
    // Only image 0 is tried, and both arguments are ignored. A failure here does not block the
    // other images, which GetFrame still opens on request.
    open_ = FrameFile(0) != nullptr;
    return open_ ? S_OK : QZ_E_MEDIANOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t*, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    if (!length) return E_POINTER;
    Guard g(this);
    *length = LengthOf(frameCount_, frameRate_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t* mask) override {
    if (!mask) return E_POINTER;
    *mask = QZSTREAMMASK_VIDEO;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* records, int32_t first,
                                            int32_t count) override {
    if (!records) return E_POINTER;
    if (first < 0 || count < 1 || first + count > 1) return E_INVALIDARG;
    _QZFILESTREAMFORMATINFOv2& r = records[0];
    int32_t headerSize = 0, extensionSize = 0;
    BITMAPINFOHEADER header{};
    tQZVIDEOEXTENSION extension{};
    HRESULT hr = GetFormat(&header, sizeof(header), &headerSize, &extension, sizeof(extension), &extensionSize);
    if (FAILED(hr)) return hr;
    // The memset below would wipe the record size that the caller filled in, so it is saved first
    // and put back; a size of 0 becomes the full record size.
    const uint32_t size = r.size;
    std::memset(&r, 0, sizeof(r));
    r.size = size ? size : QZFILESTREAMFORMATINFO_SIZE;
    r.type = QZSTREAM_VIDEO;
    // Counted in frames, while GetLength answers in 100 ns units: 250 images at rate 25 are 250
    // here and 100000000 there.
    r.length = frameCount_;
    r.format.header = header;
    r.extension.video = extension;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override {
    if (stream != 0) return E_INVALIDARG;
    if (type) *type = QZSTREAM_VIDEO;
    if (ordinal) *ordinal = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override {
    if (!stream) return E_POINTER;
    if (ordinal != 0 || type != QZSTREAM_VIDEO) return E_INVALIDARG;
    *stream = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD,
                                       const _QZFILESTREAMFORMATINFOv2*) override;
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t, DWORD, _QZFILESTREAMFORMATINFOv2*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta** meta) override {
    if (meta) *meta = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD* out, DWORD, DWORD) override {
    if (out) *out = 0;
    return E_NOTIMPL;
  }

  // IQzImageSequencePersist
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    uint32_t size = 0;
    ULONG got = 0;
    HRESULT hr = stream->Read(&size, sizeof(size), &got);
    if (FAILED(hr)) return hr;
    if (got != sizeof(size)) return QZ_E_SHORTREAD;
    double rate = kDefaultFrameRate;
    // A stored size of 4 or less carries no rate, so the default stays. The size counts its own 4
    // bytes: 12 leaves 8 for the rate, and a larger size still reads just those 8, leaving the
    // rest in the stream.
    if (size > 4) {
      const ULONG want = (size < kImageSequencePersistBytes ? size : kImageSequencePersistBytes) - 4;
      hr = stream->Read(&rate, want, &got);
      if (FAILED(hr)) return hr;
      if (got != want) return QZ_E_SHORTREAD;
    }
    // Going through SetFrameRate applies its checks, so a stored rate of 0, a negative one or a
    // NaN makes Load fail and leaves the current rate as it was.
    return SetFrameRate(rate);
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream) override {
    if (!stream) return E_POINTER;
    uint8_t block[kImageSequencePersistBytes];
    const uint32_t size = kImageSequencePersistBytes;
    double rate = 0;
    GetFrameRate(&rate);
    // The fields are copied into a byte block because a struct of a uint32_t and a double could
    // get padding between them. The size is at offset 0 and the rate at offset 4, 12 bytes in all,
    // as Load expects.
    std::memcpy(block, &size, 4);
    std::memcpy(block + 4, &rate, 8);
    ULONG written = 0;
    HRESULT hr = stream->Write(block, sizeof(block), &written);
    if (SUCCEEDED(hr) && written != sizeof(block)) hr = STG_E_MEDIUMFULL;
    return hr;
  }

  // IQzImageSequencePrivate
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = frameCount_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameStream(int64_t frame, IQzReadVideoStream** stream) override {
    if (!stream) return E_POINTER;
    Guard g(this);
    *stream = FrameStream(frame);
    // FrameStream lends a pointer that a later CloseLeastUsed may release, so the caller's own
    // reference has to be added while the lock is still held.
    if (*stream) (*stream)->AddRef();
    return *stream ? S_OK : QZ_E_MEDIANOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetFrameFile(int64_t frame, IQzReadFile** file) override {
    if (!file) return E_POINTER;
    Guard g(this);
    *file = FrameFile(frame);
    if (*file) (*file)->AddRef();
    return *file ? S_OK : QZ_E_MEDIANOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    if (!rate) return E_POINTER;
    Guard g(this);
    *rate = frameRate_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFrameRate(double rate) override {
    // A rate that cannot time frames (0, negative, not a number) is refused.
    if (!(rate > 0) || !std::isfinite(rate)) return E_INVALIDARG;
    Guard g(this);
    // GetLength and GetFormat work from this value at each call, so a new rate shows in their next
    // answers without reopening an image.
    frameRate_ = rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(BITMAPINFOHEADER* header, int32_t headerBytes, int32_t* headerSize,
                                      tQZVIDEOEXTENSION* extension, int32_t extensionBytes,
                                      int32_t* extensionSize) override {
    // Both sizes start at 0 and are set only when the matching structure is copied. A null or too
    // small buffer is no error: the call succeeds and its size stays 0.
    if (headerSize) *headerSize = 0;
    if (extensionSize) *extensionSize = 0;
    Guard g(this);
    // The first image decides the format; when it is missing, the first of
    // the next images that opens stands in for it.
    IQzReadVideoStream* stream = nullptr;
    // Image 0 and up to 32 after it are tried, fewer when the run is shorter: with 10 images n
    // goes from 0 to 9. The loop ends at the first that opens. Failed opens are not remembered, so
    // each call tries them again.
    for (int64_t n = 0; !stream && n <= kFormatFallbackImages && n < frameCount_; ++n) stream = FrameStream(n);
    if (!stream) return QZ_E_MEDIANOTFOUND;
    _QZFILESTREAMFORMATINFOv2 record{};
    record.size = QZFILESTREAMFORMATINFO_SIZE;
    HRESULT hr = stream->GetFormat(&record);
    if (FAILED(hr)) return hr;
    // The rate belongs to the sequence, so it replaces whatever the still's own reader reported.
    record.extension.video.frameRate = frameRate_;
    if (header && headerBytes >= static_cast<int32_t>(sizeof(BITMAPINFOHEADER))) {
      *header = record.format.header;
      if (headerSize) *headerSize = sizeof(BITMAPINFOHEADER);
    }
    if (extension && extensionBytes >= static_cast<int32_t>(sizeof(tQZVIDEOEXTENSION))) {
      *extension = record.extension.video;
      if (extensionSize) *extensionSize = sizeof(tQZVIDEOEXTENSION);
    }
    return S_OK;
  }
  // Lends lock_ to the stream object. Calls have to be paired on the same thread; a critical
  // section can be entered again by its owner, so the methods that take a Guard still work while
  // it is held.
  HRESULT STDMETHODCALLTYPE Lock(BOOL enter) override {
    if (enter)
      EnterCriticalSection(&lock_);
    else
      LeaveCriticalSection(&lock_);
    return S_OK;
  }

  const wchar_t* Path() const { return path_; }
  void Forget(ImageSequenceStream* stream) {
    Guard g(this);
    // The comparison keeps a stream that is going away from clearing a pointer to a different one.
    if (stream_ == stream) stream_ = nullptr;
  }

 private:
  // An opened image with one counted reference to each interface. It has no destructor, so copying
  // it moves no counts, and Drop has to be called before an entry is discarded.
  struct Entry {
    IQzReadFile* file = nullptr;
    IQzReadVideoStream* stream = nullptr;
  };
  class Guard {
   public:
    explicit Guard(ImageSequenceFile* owner) : owner_(owner) { EnterCriticalSection(&owner_->lock_); }
    ~Guard() { LeaveCriticalSection(&owner_->lock_); }

   private:
    ImageSequenceFile* owner_;
  };

  ~ImageSequenceFile() override {
    // No stream object can be alive here, since each holds a reference to the file. The images are
    // released before the lock is deleted.
    for (auto& entry : frames_) Drop(&entry.second);
    DeleteCriticalSection(&lock_);
  }

  static void Drop(Entry* entry) {
    // The stream is released while its file is still referenced. Clearing the entry afterwards
    // makes a second Drop do nothing.
    if (entry->stream) entry->stream->Release();
    if (entry->file) entry->file->Release();
    *entry = Entry();
  }

  // The entry of image n, opened on demand; null when n is outside the run or
  // the image cannot be opened. Called under the lock.
  Entry* GetFrame(int64_t n) {
    if (n < 0 || n >= frameCount_) return nullptr;
    auto found = frames_.find(n);
    // Map nodes do not move when others are inserted, so this pointer stays valid until the entry
    // is erased by Close or CloseLeastUsed.
    if (found != frames_.end()) return &found->second;
    if (static_cast<int>(frames_.size()) > kImageSequenceMaxOpenFrames) CloseLeastUsed();
    wchar_t name[kImageSequenceNameChars];
    if (FAILED(ImageSequence_GetFrameFileName(name, kImageSequenceNameChars, path_, n))) return nullptr;
    IQzFileIOMgrForApp* manager = nullptr;
    if (FAILED(QzFileIOMgr_GetInstance(&manager))) return nullptr;
    Entry entry;
    HRESULT hr = manager->OpenFile(name, &entry.file, 0);
    manager->Release();
    IQzReadStream* opened = nullptr;
    if (SUCCEEDED(hr) && entry.file) hr = entry.file->OpenStream(&opened, QZSTREAM_VIDEO, 0, 0, nullptr);
    if (SUCCEEDED(hr) && opened)
      hr = opened->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&entry.stream));
    if (opened) opened->Release();
    // An open can also succeed without giving a video stream, so the pointer is checked as well as
    // the result. Drop then releases a file that was opened before a later step failed.
    if (FAILED(hr) || !entry.stream) {
      Drop(&entry);
      return nullptr;
    }
    try {
      // The map entry takes over the references held by the local one. Inserting may throw, and an
      // exception must not leave through a COM method, so it becomes a null answer after the
      // references are released.
      return &(frames_[n] = entry);
    } catch (const std::bad_alloc&) {
      Drop(&entry);
      return nullptr;
    }
  }
  IQzReadFile* FrameFile(int64_t n) {
    // The result is borrowed: it carries no added reference and is good only under the lock, until
    // the next GetFrame that may close an image.
    Entry* e = GetFrame(n);
    return e ? e->file : nullptr;
  }
  IQzReadVideoStream* FrameStream(int64_t n) {
    Entry* e = GetFrame(n);
    return e ? e->stream : nullptr;
  }
  // Closes the open image whose interfaces are held least (the first on ties).
  void CloseLeastUsed() {
    auto least = frames_.end();
    ULONG leastCount = 0;
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
      // A caller that took an image through GetFrameStream or GetFrameFile adds to its count, so
      // images in use outside tend to be closed last. The map is sorted by number, so a tie closes
      // the lowest-numbered image.
      const ULONG count = CountOf(it->second.stream) + CountOf(it->second.file);
      if (least == frames_.end() || count < leastCount) {
        least = it;
        leastCount = count;
      }
    }
    if (least == frames_.end()) return;
    Drop(&least->second);
    frames_.erase(least);
  }

  CRITICAL_SECTION lock_;
  bool open_ = false;
  int64_t frameCount_ = 0;
  double frameRate_ = kDefaultFrameRate;
  wchar_t path_[kMetaMediaNameChars] = {};
  std::map<int64_t, Entry> frames_;  // the open images
  ImageSequenceStream* stream_ = nullptr;
};

// The single video stream of the file. It keeps no frame data, only extension_, the format
// extension that ReadFrame puts into frame records.
class ImageSequenceStream final
    : public TwoFaceReaderObject<IQzReadVideoStream, IQzImageSequenceEditFPS, IID_IQzImageSequenceEditFPS,
                                 IID_IQzReadStream, IID_IQzReadVideoStream> {
 public:
  explicit ImageSequenceStream(ImageSequenceFile* file) : file_(file) {
    file_->AddRef();
    VideoExtension_Init(&extension_, 0.0, 0, 1.0);
  }

  // IQzReadStream
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass) override {
    return file_->GetFileClass(fileClass);
  }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    return ReadStream_AnswerId(QZSTREAM_VIDEO, 0, type, ordinal, stream);
  }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override { return file_->GetLength(length); }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override { return ReadStream_AnswerStart(start); }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }

  // IQzReadVideoStream
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override { return file_->GetFrameCount(frames); }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    BITMAPINFOHEADER header{};
    tQZVIDEOEXTENSION extension{};
    HRESULT hr = file_->GetFormat(&header, sizeof(header), nullptr, &extension, sizeof(extension), nullptr);
    if (FAILED(hr)) return hr;
    // Cleared only after the file has given a format, so a call that fails before this leaves the
    // caller's record untouched.
    std::memset(format, 0, sizeof(*format));
    hr = QzFio_SetStreamFormatInfo(format, &header, &extension, 0);
    if (SUCCEEDED(hr)) file_->GetFrameCount(&format->length);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override { return GetFormat(format); }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* request) override {
    if (!request) return E_POINTER;
    _QZFILESTREAMFORMATINFOv2 current{};
    HRESULT hr = GetFormat(&current);
    if (FAILED(hr)) return hr;
    const BITMAPINFOHEADER& asked = request->format.header;
    // A request without sizes, or with width, height and bit count all 0, counts as a plain
    // question for the current format and gets S_OK.
    const bool compare = request->size && request->extension.video.size &&
                         (asked.biWidth || asked.biHeight || asked.biBitCount);
    // This has to be worked out before the request is overwritten, because `asked` refers into it.
    // The caller gets the current format either way; S_FALSE says it is not the one asked for.
    const bool differs =
        compare && (std::memcmp(&asked, &current.format.header, sizeof(BITMAPINFOHEADER)) != 0 ||
                    std::memcmp(&request->extension, &current.extension, sizeof(tQZVIDEOEXTENSION)) != 0);
    *request = current;
    return differs ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t frame, const QzFrameRequest* request, int32_t* bytes) override {
    HoldLock hold(file_);
    IQzReadVideoStream* image = nullptr;
    if (FAILED(file_->GetFrameStream(frame, &image))) return QZ_E_MEDIANOTFOUND;
    const HRESULT hr = image->GetFrameBufferSize(frame, request, bytes);
    image->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest* request, QzFrameRecord* record) override {
    HoldLock hold(file_);
    IQzReadVideoStream* image = nullptr;
    if (FAILED(file_->GetFrameStream(frame, &image))) return QZ_E_MEDIANOTFOUND;
    const HRESULT hr = image->GetFrameInfo(frame, request, record);
    image->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest* request, _qzmemorytoken buffer,
                                      QzFrameRecord* record, int32_t* written) override {
    // Held for the whole read, so a rate change cannot fall between refilling extension_ and
    // copying it into the record.
    HoldLock hold(file_);
    int64_t count = 0;
    file_->GetFrameCount(&count);
    // A frame outside the run gives S_FALSE, not an error; a frame inside it whose image cannot be
    // opened gives QZ_E_MEDIANOTFOUND below.
    if (frame < 0 || frame > kLargestFrame || frame >= count) return S_FALSE;
    // A frame rate of 0 marks extension_ as out of date. If the file cannot give a format, it
    // stays 0 and the next read tries again.
    if (extension_.frameRate == 0) {
      tQZVIDEOEXTENSION extension{};
      if (SUCCEEDED(file_->GetFormat(nullptr, 0, nullptr, &extension, sizeof(extension), nullptr)))
        extension_ = extension;
    }
    IQzReadVideoStream* image = nullptr;
    if (FAILED(file_->GetFrameStream(frame, &image))) return QZ_E_MEDIANOTFOUND;
    // The still is asked for its own frame 0, whatever its place in the sequence.
    const HRESULT hr = image->ReadFrame(0, request, buffer, record, written);
    image->Release();
    // The still's reader knows neither the sequence's rate nor the image's place in it, so both
    // are written over its answer, and only when the read gave S_OK.
    if (hr == S_OK && record) {
      record->extension = extension_;
      record->frame = frame;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override { return file_->GetFrameRate(rate); }

  // IQzImageSequenceEditFPS
  HRESULT STDMETHODCALLTYPE SetFrameRate(double rate) override {
    HoldLock hold(file_);
    const HRESULT hr = file_->SetFrameRate(rate);
    if (SUCCEEDED(hr)) extension_.frameRate = 0;  // refilled with the new rate at the next read
    return hr;
  }

 private:
  class HoldLock {
   public:
    explicit HoldLock(ImageSequenceFile* file) : file_(file) { file_->Lock(TRUE); }
    ~HoldLock() { file_->Lock(FALSE); }

   private:
    ImageSequenceFile* file_;
  };

  ~ImageSequenceStream() override {
    // The file's pointer to this stream has to be cleared before the reference is released, since
    // that release may destroy the file.
    file_->Forget(this);
    file_->Release();
  }

  ImageSequenceFile* file_;
  tQZVIDEOEXTENSION extension_{};
};

HRESULT ImageSequenceFile::OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD,
                                      const _QZFILESTREAMFORMATINFOv2*) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // The type is tested as a bit mask, so a request that includes video among other types is
  // accepted.
  if (index != 0 || !(type & QZSTREAM_VIDEO)) return E_INVALIDARG;
  Guard g(this);
  // The stream holds the file; the file keeps only a weak pointer, so no cycle keeps both alive.
  if (stream_) {
    // All callers share one stream object while it lives, so a new rate set through it reaches
    // each of them.
    stream_->AddRef();
  } else {
    stream_ = new (std::nothrow) ImageSequenceStream(this);
    if (!stream_) return E_OUTOFMEMORY;
  }
  *stream = stream_;
  return S_OK;
}

}  // namespace

HRESULT ImageSequence_CreateReader(const wchar_t* pseudoPath, const MetaMediaDescriptor* descriptor,
                                   IQzReadFile** reader, DWORD* flags) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (flags) *flags = 0;
  if (!pseudoPath || !descriptor) return E_POINTER;
  if (descriptor->kind != kMetaMediaImageSequence) return E_INVALIDARG;
  ImageSequenceFile* file = new (std::nothrow) ImageSequenceFile();
  if (!file) return E_OUTOFMEMORY;
  HRESULT hr = file->SetSource(pseudoPath, descriptor->imageCount);
  if (SUCCEEDED(hr)) hr = file->Open(0, 32);
  // A missing first image is not fatal: the caller gets the reader together with the failure code
  // and has to release it even though the call failed. Other failures, such as a path that is too
  // long, destroy the reader and leave the out pointer null.
  if (FAILED(hr) && hr != QZ_E_MEDIANOTFOUND) {
    file->Release();
    return hr;
  }
  *reader = file;
  return hr;
}
