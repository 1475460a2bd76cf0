#include "kernel/fileio/readers/decodedfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr double kUnitsPerSecond = 10000000.0;
constexpr double kFrameTimeTolerance = 0.499999985;
constexpr int kTextChars = 160;

// Codings by the first word of their subtype GUID (a FOURCC or a wave format tag).
struct CodingName {
  uint32_t code;
  const wchar_t* name;
};
constexpr CodingName kCodingNames[] = {
    {0x34363248, L"H.264"},  // H264
    {0x43564548, L"HEVC"},   // HEVC
    {0x30385056, L"VP8"},    // VP80
    {0x30395056, L"VP9"},    // VP90
    {0x47504A4D, L"Motion JPEG"},
    {0x3253344D, L"MPEG-4 Part 2"},  // M4S2
    {0x5634504D, L"MPEG-4 Part 2"},  // MP4V
    {0x0001, L"PCM"},
    {0x0003, L"IEEE Float"},
    {0x0055, L"MP3"},
    {0x0050, L"MPEG Audio"},
    {0x1610, L"AAC"},
    {0xA106, L"AAC"},
    {0x704F, L"Opus"},
    {0xF1AC, L"FLAC"},
    {0x566F, L"Vorbis"},
};

const wchar_t* CodingName(const QzDecodedStreamInfo& info) {
  for (const auto& c : kCodingNames)
    if (c.code == info.subtype.Data1) return c.name;
  return info.type == QZ_STREAMTYPE_AUDIO ? L"Compressed audio" : L"Compressed video";
}

const wchar_t* ChannelWord(int channels) {
  switch (channels) {
    case 1: return L"Mono";
    case 2: return L"Stereo";
    default: return L"Multichannel";
  }
}

QzSampleType TypeOf(QzSampleLayout layout) {
  return layout == QzSampleLayout::Pcm16 ? QZSAMPLE_PCM16 : QZSAMPLE_FLOAT32;
}

}  // namespace

int QzDecodedVideo_BitCountFor(const QzFrameRequest* request) {
  if (!request || !(request->flags & QZFRAMEREQUEST_USE_FORMAT)) return 32;
  if (request->compression != BI_RGB) return 0;
  return request->bitCount == 24 || request->bitCount == 32 ? request->bitCount : 0;
}

HRESULT QzDecodedFile::Create(QzDecodedSourceFactory factory, IQzReadFile** reader) {
  if (!reader) return E_POINTER;
  *reader = nullptr;
  if (!factory) return E_INVALIDARG;
  QzDecodedFile* file = new (std::nothrow) QzDecodedFile(factory);
  if (!file) return E_OUTOFMEMORY;
  *reader = file;
  return S_OK;
}

QzDecodedFile::QzDecodedFile(QzDecodedSourceFactory factory) : factory_(factory) {}

QzDecodedFile::~QzDecodedFile() { source_.reset(); }

int32_t QzDecodedFile::StreamTypeLocked(int32_t index) const {
  return infos_[index].type == QZ_STREAMTYPE_AUDIO ? QZSTREAM_AUDIO : QZSTREAM_VIDEO;
}

std::wstring QzDecodedFile::FormatNameLocked() const { return source_ ? source_->FormatName() : std::wstring(); }

HRESULT QzDecodedFile::GetStreamText(wchar_t* buffer, int32_t capacity, int32_t stream, int32_t kind) {
  Lock();
  HRESULT hr = CheckIndex(stream);
  wchar_t line[kTextChars] = L"";
  if (SUCCEEDED(hr)) {
    const QzDecodedStreamInfo& i = infos_[stream];
    if (kind == QZTEXT_FORMAT_NAME) {
      swprintf(line, kTextChars, L"%ls", IsStill() ? source_->FormatName() : CodingName(i));
    } else if (kind == QZTEXT_ATTRIBUTES) {
      if (i.type == QZ_STREAMTYPE_AUDIO)
        swprintf(line, kTextChars, L"%u Hz, %ls", unsigned(i.sampleRate), ChannelWord(i.channels));
      else if (IsStill())
        swprintf(line, kTextChars, L"%dx%dx32", i.width, i.height);
      else
        swprintf(line, kTextChars, L"%dx%dx32, %.3f fps", i.width, i.height, FrameRate(stream));
    } else if (kind == QZTEXT_NUMBER) {
      if (i.type == QZ_STREAMTYPE_AUDIO)
        swprintf(line, kTextChars, L"%u", unsigned(i.channels));
      else
        swprintf(line, kTextChars, L"%.6f", FrameRate(stream));
    } else {
      hr = E_NOTIMPL;
    }
  }
  Unlock();
  return SUCCEEDED(hr) ? CopyText(line, buffer, capacity) : hr;
}

HRESULT QzDecodedFile::GetFileInfo(void*, int32_t, int32_t) { return E_NOTIMPL; }
HRESULT QzDecodedFile::GetStreamInfo(void*, int32_t, int32_t, int32_t) { return E_NOTIMPL; }

HRESULT QzDecodedFile::Close() {
  Lock();
  source_.reset();
  infos_.clear();
  Unlock();
  return S_OK;
}

HRESULT QzDecodedFile::Open(DWORD /*flags*/, DWORD /*word*/) {
  Lock();
  HRESULT hr = S_OK;
  if (!source_) {
    std::unique_ptr<QzDecodedSource> source;
    std::vector<QzDecodedStreamInfo> infos;
    hr = PathLocked().empty() ? E_UNEXPECTED : factory_(&source);
    if (SUCCEEDED(hr) && !source) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = source->Open(PathLocked().c_str());
    const int count = SUCCEEDED(hr) ? source->StreamCount() : 0;
    if (SUCCEEDED(hr) && (count <= 0 || count > kQzMaxDecodedStreams)) hr = QZ_E_MALFORMED;
    try {
      for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
        QzDecodedStreamInfo info;
        hr = source->GetStreamInfo(i, &info);
        if (SUCCEEDED(hr) && info.type != QZ_STREAMTYPE_AUDIO && info.type != QZ_STREAMTYPE_VIDEO) hr = QZ_E_MALFORMED;
        if (SUCCEEDED(hr)) infos.push_back(info);
      }
      if (SUCCEEDED(hr)) slots_.reserve(slots_.size() + infos.size() * 2);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
      source_ = std::move(source);
      infos_ = std::move(infos);
    }
  }
  Unlock();
  return hr;
}

bool QzDecodedFile::LayoutFor(int32_t index, const _QZFILESTREAMFORMATINFOv2* request, QzSampleLayout* layout) const {
  *layout = QzSampleLayout::Float32;
  if (!request || QzFio_IsEmptyRequest(request)) return true;
  const QzDecodedStreamInfo& i = infos_[index];
  const _qzwaveformat& w = request->format.wave;
  if (request->type != QZSTREAM_AUDIO || w.sampleRate != i.sampleRate || w.channels != i.channels) return false;
  for (QzSampleLayout l : {QzSampleLayout::Pcm16, QzSampleLayout::Float32}) {
    _qzwaveformat own{};
    own.Init(TypeOf(l), i.sampleRate, i.channels);
    if (own.SameSamples(w)) {
      *layout = l;
      return true;
    }
  }
  return false;
}

HRESULT QzDecodedFile::OpenStream(IQzReadStream** stream, int32_t type, int32_t index, DWORD /*reserved*/,
                                  const _QZFILESTREAMFORMATINFOv2* requested) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  int32_t fileIndex = 0;
  HRESULT hr = FileIndexOf(type, index, &fileIndex);
  if (FAILED(hr)) return hr;
  Lock();
  hr = CheckIndex(fileIndex);
  const bool audio = SUCCEEDED(hr) && infos_[fileIndex].type == QZ_STREAMTYPE_AUDIO;
  QzSampleLayout layout = QzSampleLayout::Float32;
  if (SUCCEEDED(hr) && requested && !QzFio_IsEmptyRequest(requested)) {
    const int32_t wanted = audio ? QZSTREAM_AUDIO : QZSTREAM_VIDEO;
    if (requested->type != wanted) hr = E_INVALIDARG;
    else if (audio && !LayoutFor(fileIndex, requested, &layout)) hr = QZ_E_NOCODEC;
  }
  if (SUCCEEDED(hr)) {
    for (const Slot& s : slots_)
      if (s.index == fileIndex && (!audio || s.layout == layout)) {
        *stream = s.stream->Face();
        (*stream)->AddRef();
        break;
      }
    if (!*stream) {
      QzDecodedStreamBase* made = nullptr;
      hr = audio ? QzDecodedAudio_Create(this, fileIndex, layout, &made) : QzDecodedVideo_Create(this, fileIndex, &made);
      if (SUCCEEDED(hr)) {
        try {
          slots_.push_back({fileIndex, layout, made});
          *stream = made->Face();
        } catch (const std::bad_alloc&) {
          made->Face()->Release();
          hr = E_OUTOFMEMORY;
        }
      }
    }
  }
  Unlock();
  return hr;
}

HRESULT QzDecodedFile::NegotiateStreamFormat(int32_t stream, DWORD /*reserved*/,
                                             _QZFILESTREAMFORMATINFOv2* proposal) {
  if (!proposal) return E_POINTER;
  Lock();
  HRESULT hr = CheckIndex(stream);
  if (SUCCEEDED(hr)) {
    if (infos_[stream].type == QZ_STREAMTYPE_AUDIO) {
      QzSampleLayout layout;
      const bool deliverable = !QzFio_IsEmptyRequest(proposal) && LayoutFor(stream, proposal, &layout);
      if (!deliverable) FillDeliveredFormat(stream, QzSampleLayout::Float32, 32, proposal);
      hr = deliverable ? S_OK : S_FALSE;
    } else {
      _QZFILESTREAMFORMATINFOv2 own{};
      FillDeliveredFormat(stream, QzSampleLayout::Float32, 32, &own);
      const bool same = proposal->type == QZSTREAM_VIDEO &&
                        std::memcmp(&own.format.header, &proposal->format.header, sizeof(BITMAPINFOHEADER)) == 0;
      if (!same) *proposal = own;
      hr = same ? S_OK : S_FALSE;
    }
  }
  Unlock();
  return hr;
}

const QzDecodedStreamInfo* QzDecodedFile::Info(int32_t index) const {
  if (!source_ || index < 0 || index >= int32_t(infos_.size())) return nullptr;
  return &infos_[index];
}

void QzDecodedFile::Forget(QzDecodedStreamBase* stream) {
  Lock();
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].stream == stream) {
      slots_.erase(slots_.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  Unlock();
}

void QzDecodedFile::FillNativeFormat(int32_t index, _QZFILESTREAMFORMATINFOv2* record) const {
  const QzDecodedStreamInfo& i = infos_[index];
  if (i.type != QZ_STREAMTYPE_AUDIO) {
    FillDeliveredFormat(index, QzSampleLayout::Float32, 32, record);
    return;
  }
  std::memset(record, 0, sizeof(*record));
  record->size = QZFILESTREAMFORMATINFO_SIZE;
  record->type = QZSTREAM_AUDIO;
  record->length = i.length;
  _qzwaveformat& w = record->format.wave;
  w.size = QZWAVEFORMAT_SIZE;
  w.sampleType = QZSAMPLE_NONE;  // coded: decoded sample by sample only through the stream
  w.formatTag = static_cast<uint16_t>(i.subtype.Data1 & 0xFFFF);
  w.sampleRate = i.sampleRate;
  w.channels = i.channels;
  w.channelMask = i.channelMask;
  tQZAUDIOEXTENSION& e = record->extension.audio;
  e.size = QZAUDIOEXTENSION_SIZE;
  e.channels = i.channels;
  e.channelMask = i.channelMask;
}

void QzDecodedFile::FillDeliveredFormat(int32_t index, QzSampleLayout layout, int bitCount,
                                        _QZFILESTREAMFORMATINFOv2* record) const {
  const QzDecodedStreamInfo& i = infos_[index];
  std::memset(record, 0, sizeof(*record));
  record->size = QZFILESTREAMFORMATINFO_SIZE;
  record->length = i.length;
  if (i.type == QZ_STREAMTYPE_AUDIO) {
    record->type = QZSTREAM_AUDIO;
    _qzwaveformat& w = record->format.wave;
    w.channelMask = i.channelMask;
    w.Init(TypeOf(layout), i.sampleRate, i.channels);
    tQZAUDIOEXTENSION& e = record->extension.audio;
    e.size = QZAUDIOEXTENSION_SIZE;
    e.channels = i.channels;
    e.channelMask = i.channelMask;
    e.validBits = w.validBits;
    return;
  }
  record->type = QZSTREAM_VIDEO;
  tQZVIDEOEXTENSION& e = record->extension.video;
  e.size = sizeof(tQZVIDEOEXTENSION);
  e.reserved1 = i.alphaType;
  e.frameRate = FrameRate(index);
  e.pixelAspect = double(i.aspectX) / double(i.aspectY);
  BITMAPINFOHEADER& h = record->format.header;
  h.biSize = sizeof(h);
  h.biWidth = i.width;
  h.biHeight = i.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = BI_RGB;
  h.biSizeImage = QzFrameStride(bitCount, i.width) * uint32_t(i.height);
}

double QzDecodedFile::FrameRate(int32_t index) const {
  const QzDecodedStreamInfo& i = infos_[index];
  if (IsStill() || i.rateDenominator == 0) return 0;
  return double(i.rateNumerator) / double(i.rateDenominator);
}

int64_t QzDecodedFile::StreamLength(int32_t index) const {
  const QzDecodedStreamInfo& i = infos_[index];
  if (i.type == QZ_STREAMTYPE_AUDIO)
    return i.sampleRate ? static_cast<int64_t>(double(i.length) * kUnitsPerSecond / i.sampleRate + 0.5) : 0;
  const double rate = FrameRate(index);
  if (rate <= 0) return 0;  // a still has no length of its own
  const double t = double(i.length) * kUnitsPerSecond / rate + 0.00001;
  return static_cast<int64_t>(std::nearbyint(t - kFrameTimeTolerance));
}

