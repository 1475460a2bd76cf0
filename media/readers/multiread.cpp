#include "media/readers/multiread.h"

#include <cstring>
#include <new>

#include "kernel/fileio/qzfileiomgr.h"
#include "media/readers/readerobject.h"
#include "media/readers/readstreamanswers.h"

namespace {

// Find the multi stream object behind an interface (answered with the object itself).
// {5D0B4E27-3C6E-4A1F-9E58-2B7C1F0A6D93}
const IID IID_MultiVideoSelf = {0x5d0b4e27, 0x3c6e, 0x4a1f, {0x9e, 0x58, 0x2b, 0x7c, 0x1f, 0x0a, 0x6d, 0x93}};
// {5D0B4E28-3C6E-4A1F-9E58-2B7C1F0A6D93}
const IID IID_MultiAudioSelf = {0x5d0b4e28, 0x3c6e, 0x4a1f, {0x9e, 0x58, 0x2b, 0x7c, 0x1f, 0x0a, 0x6d, 0x93}};

// The parts of a multi stream and the walk that finds the part of a position.
template <typename Part>
class PartList {
 public:
  ~PartList() {
    for (int32_t i = 0; i < added_; ++i)
      if (parts_[i]) parts_[i]->Release();
    delete[] parts_;
  }
  HRESULT Init(int32_t count) {
    if (count < 1) return E_INVALIDARG;
    parts_ = new (std::nothrow) Part*[count]();
    if (!parts_) return E_OUTOFMEMORY;
    capacity_ = count;
    return S_OK;
  }
  HRESULT Append(Part* part) {
    if (!part) return E_POINTER;
    if (added_ >= capacity_) return E_UNEXPECTED;
    part->AddRef();
    parts_[added_++] = part;
    return S_OK;
  }
  int32_t Added() const { return added_; }
  Part* First() const { return added_ ? parts_[0] : nullptr; }
  Part* At(int32_t i) const { return parts_[i]; }

  // The part that holds `position` and the position within it; -1 when none does.
  template <typename LengthOf>
  int32_t Find(int64_t position, int64_t* local, int64_t* partStart, LengthOf lengthOf) const {
    int64_t start = 0;
    for (int32_t i = 0; i < added_; ++i) {
      if (!parts_[i]) continue;
      const int64_t length = lengthOf(parts_[i]);
      if (length > 0 && position >= start && position - start < length) {
        *local = position - start;
        if (partStart) *partStart = start;
        return i;
      }
      if (length > 0) start += length;
    }
    return -1;
  }
  template <typename LengthOf>
  int64_t Total(LengthOf lengthOf) const {
    int64_t total = 0;
    for (int32_t i = 0; i < added_; ++i)
      if (parts_[i]) {
        const int64_t length = lengthOf(parts_[i]);
        if (length > 0) total += length;
      }
    return total;
  }

 private:
  Part** parts_ = nullptr;
  int32_t capacity_ = 0;
  int32_t added_ = 0;
};

int64_t FramesOf(IQzReadVideoStream* part) {
  int64_t frames = 0;
  return SUCCEEDED(part->GetFrameCount(&frames)) ? frames : 0;
}
int64_t SamplesOf(IQzReadAudioStream* part) {
  int64_t samples = 0;
  return SUCCEEDED(part->GetSampleCount(&samples)) ? samples : 0;
}

// What both multi streams answer alike: the count and lookup (the `Self` id
// answers the object itself), the parts, and the queries no part decides.
template <typename Face, typename Part, const IID& SelfId, const IID& TypedId>
class MultiStream : public ReaderObject<Face, SelfId, IID_IQzReadStream, TypedId> {
 public:
  PartList<Part> parts;

  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override { return ReadStream_AnswerStart(start); }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override {
    HRESULT hr = E_FAIL;
    for (int32_t i = 0; i < parts.Added(); ++i)
      if (parts.At(i)) hr = parts.At(i)->ReservedD();
    return hr;
  }

 protected:
  ~MultiStream() override = default;
};

class MultiVideo final : public MultiStream<IQzReadVideoRenderStream, IQzReadVideoStream, IID_MultiVideoSelf,
                                            IID_IQzReadVideoRenderStream> {
 public:
  HRESULT Append(IQzReadVideoStream* part) {
    const bool first = parts.Added() == 0;
    HRESULT hr = parts.Append(part);
    if (SUCCEEDED(hr) && first) {
      _QZFILESTREAMFORMATINFOv2 native{};
      native.size = QZFILESTREAMFORMATINFO_SIZE;
      if (SUCCEEDED(part->GetNativeFormat(&native))) {
        header_ = native.format.header;
        extension_ = native.extension.video;
      }
    }
    return hr;
  }

  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return parts.First() ? parts.First()->GetFile(file) : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    return parts.First() ? parts.First()->GetStreamFlags(flags) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    return ReadStream_AnswerId(QZSTREAM_VIDEO, 0, type, ordinal, stream);
  }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* frames) override {
    if (!frames) return E_POINTER;
    *frames = parts.Total(FramesOf);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    return parts.First() ? parts.First()->GetFormat(format) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    return parts.First() ? parts.First()->GetNativeFormat(format) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    if (QzFio_IsEmptyRequest(format)) return GetFormat(format);
    const bool same = std::memcmp(&format->format.header, &header_, sizeof(header_)) == 0 &&
                      std::memcmp(&format->extension.video, &extension_, sizeof(extension_)) == 0;
    const HRESULT hr = GetFormat(format);
    if (FAILED(hr)) return hr;
    return same ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ReservedG(DWORD, DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE LockFrame(int64_t frame, _qzmemorytoken*, void**, QzFrameRecord*, int32_t*) override {
    int64_t local = 0;
    return parts.Find(frame, &local, nullptr, FramesOf) >= 0 ? E_FAIL : S_FALSE;  // frames are never lent
  }
  HRESULT STDMETHODCALLTYPE UnlockFrame(void*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const _QZFILESTREAMFORMATINFOv2* requested,
                                      _qzmemorytoken buffer, QzFrameRecord* record, int32_t* written) override {
    int64_t local = 0, start = 0;
    const int32_t part = parts.Find(frame, &local, &start, FramesOf);
    if (part < 0) return S_FALSE;
    QzFrameRequest request{};
    request.flags = QZFRAMEREQUEST_USE_FORMAT;
    if (requested) {
      request.compression = requested->format.header.biCompression;
      request.bitCount = requested->format.header.biBitCount;
    }
    const HRESULT hr = parts.At(part)->ReadFrame(local, &request, buffer, record, written);
    if (SUCCEEDED(hr) && record) record->frame += start;
    return hr;
  }

 private:
  ~MultiVideo() override = default;
  BITMAPINFOHEADER header_{};
  tQZVIDEOEXTENSION extension_{};
};

class MultiAudio final
    : public MultiStream<IQzReadAudioStream, IQzReadAudioStream, IID_MultiAudioSelf, IID_IQzReadAudioStream> {
 public:
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile** file) override {
    if (file) *file = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = 0;
    return parts.First() ? parts.First()->GetStreamFlags(flags) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t* type, int32_t* ordinal, int32_t* stream) override {
    return ReadStream_AnswerId(QZSTREAM_AUDIO, 1, type, ordinal, stream);
  }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    if (!samples) return E_POINTER;
    *samples = parts.Total(SamplesOf);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t* bytes) override {
    if (!bytes) return E_POINTER;
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    const HRESULT hr = GetFormat(&format);
    *bytes = SUCCEEDED(hr) ? format.format.wave.blockAlign : 0;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    if (!parts.First()) return E_FAIL;
    const HRESULT hr = parts.First()->GetFormat(format);
    if (SUCCEEDED(hr)) format->length = parts.Total(SamplesOf);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    if (!parts.First()) return E_FAIL;
    const HRESULT hr = parts.First()->GetNativeFormat(format);
    if (SUCCEEDED(hr)) format->length = parts.Total(SamplesOf);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    int64_t local = 0;
    const int32_t part = parts.Find(position, &local, nullptr, SamplesOf);
    if (part < 0) return E_FAIL;
    last_ = part;
    return parts.At(part)->ReadSamples(local, buffer, frames, read);
  }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }

 private:
  ~MultiAudio() override = default;
  int32_t last_ = -1;
};

// The object behind the interface (the caller's reference keeps it alive), or null.
template <typename Multi, typename Face>
Multi* Self(Face* stream, REFIID self) {
  if (!stream) return nullptr;
  void* object = nullptr;
  if (FAILED(stream->QueryInterface(self, &object)) || !object) return nullptr;
  Multi* multi = static_cast<Multi*>(static_cast<Face*>(object));
  multi->Release();
  return multi;
}

// A multi stream of room for `count` parts, one reference.
template <typename Multi, typename Face>
HRESULT Create(int32_t count, Face** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  Multi* made = new (std::nothrow) Multi();
  if (!made) return E_OUTOFMEMORY;
  const HRESULT hr = made->parts.Init(count);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *stream = made;
  return S_OK;
}

}  // namespace

HRESULT MultiRead_CreateVideoStream(int32_t count, IQzReadVideoRenderStream** stream) {
  return Create<MultiVideo>(count, stream);
}

HRESULT MultiRead_CreateAudioStream(int32_t count, IQzReadAudioStream** stream) {
  return Create<MultiAudio>(count, stream);
}

HRESULT MultiRead_AppendVideoPart(IQzReadVideoRenderStream* stream, IQzReadVideoStream* part) {
  MultiVideo* multi = Self<MultiVideo>(stream, IID_MultiVideoSelf);
  return multi ? multi->Append(part) : E_NOINTERFACE;
}

HRESULT MultiRead_AppendAudioPart(IQzReadAudioStream* stream, IQzReadAudioStream* part) {
  MultiAudio* multi = Self<MultiAudio>(stream, IID_MultiAudioSelf);
  return multi ? multi->parts.Append(part) : E_NOINTERFACE;
}

HRESULT MultiRead_AddFile(IQzReadStream** slots, int32_t slotCount, const wchar_t* path, int32_t count,
                          int32_t audioOrdinalOffset) {
  if (!slots || !path) return E_POINTER;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  IQzReadFile* file = nullptr;
  hr = manager->OpenFile(path, &file, 0);
  manager->Release();
  if (FAILED(hr)) return hr;
  if (!file) return E_FAIL;
  int32_t streams = 0;
  hr = file->GetStreamCount(&streams);
  for (int32_t i = 0; SUCCEEDED(hr) && i < streams && i < slotCount; ++i) {
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    hr = file->GetStreamFormat(&format, i, 1);
    if (FAILED(hr)) break;
    const bool video = format.type == QZSTREAM_VIDEO;
    if (!video && format.type != QZSTREAM_AUDIO) continue;
    if (!slots[i]) {
      if (video) {
        IQzReadVideoRenderStream* made = nullptr;
        hr = MultiRead_CreateVideoStream(count, &made);
        slots[i] = made;
      } else {
        IQzReadAudioStream* made = nullptr;
        hr = MultiRead_CreateAudioStream(count, &made);
        slots[i] = made;
      }
      if (FAILED(hr)) break;
    }
    IQzReadStream* opened = nullptr;
    hr = file->OpenStream(&opened, video ? QZSTREAM_VIDEO : QZSTREAM_AUDIO, video ? i : i - audioOrdinalOffset, 0,
                          nullptr);
    if (FAILED(hr)) break;
    if (!opened) {
      hr = E_FAIL;
      break;
    }
    if (video) {
      IQzReadVideoStream* part = nullptr;
      hr = opened->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&part));
      if (SUCCEEDED(hr)) {
        hr = MultiRead_AppendVideoPart(static_cast<IQzReadVideoRenderStream*>(slots[i]), part);
        part->Release();
      }
    } else {
      IQzReadAudioStream* part = nullptr;
      hr = opened->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&part));
      if (SUCCEEDED(hr)) {
        hr = MultiRead_AppendAudioPart(static_cast<IQzReadAudioStream*>(slots[i]), part);
        part->Release();
      }
    }
    opened->Release();
  }
  file->Release();
  return hr;
}
