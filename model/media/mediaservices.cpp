/*
 * Picks and renders poster frames, passes the private state of generators and image sequences
 * between reader and storage, and applies stored stream records. The poster search draws candidate
 * frames through DrawFrame and judges each by its colour spread. Saving and loading reader state
 * share one check, HasReaderState, and loading then refreshes the record from the reader. Stored
 * stream records take one path for offline media, whose streams are built from the record, and
 * another for online media, whose streams must already exist.
 */
#include "model/media/mediaservices.h"

#include "model/media/mediastreamform.h"

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediaopen.h"
#include "media/mediastreamopen.h"
#include "media/readers/metamediapath.h"
#include "framework/streampeek.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr int kPosterDefaultSize = 30;
// Streams an offline record may ask for; more would only be a damaged record.
constexpr int32_t kMaxStreamIndex = 64;


// A flat image gives 0, since minimum, mean and maximum coincide. A channel with minimum 0, mean
// 0.5 and maximum 1 adds 0.25, so two such channels already exceed a threshold of 0.3.
double Spread(const QZDIBSTATS& s) {
  double spread = 0;
  for (int c = 0; c < 3; ++c) spread += (s.mean[c] - s.minimum[c]) * (s.maximum[c] - s.mean[c]);
  return spread;
}

bool NeedsPrepAlpha(const QZDIB* image) { return image->header.biBitCount == 32; }

constexpr int kPosterBitCount = 32;
constexpr int kPosterPixelBytes = 4;

// Reads the frame as 32-bit rows and draws it into the image at the image's
// size (each image pixel takes the frame pixel it falls on).
HRESULT DrawFrame(IQzReadVideoStream* video, int64_t frame, QZDIB* image, std::vector<uint8_t>* scratch) {
  QzFrameRequest request{};
  request.flags = QZFRAMEREQUEST_USE_FORMAT;
  request.compression = BI_RGB;
  request.bitCount = kPosterBitCount;
  QzFrameRecord described{};
  // The layout is asked for before reading, because the buffer size and row stride come from the
  // reader's description.
  HRESULT hr = video->GetFrameInfo(frame, &request, &described);
  if (FAILED(hr)) return hr;
  const int width = described.header.biWidth;
  const int height = std::abs(described.header.biHeight);
  const uint32_t stride = described.stride;
  // The copy loop below trusts these numbers, so a stride too small for a row or a buffer too
  // small for all rows is refused. The product is formed in 64 bits so that it cannot wrap.
  if (width <= 0 || height <= 0 || described.header.biBitCount != kPosterBitCount ||
      stride < uint32_t(width) * kPosterPixelBytes || described.imageSize < uint64_t(stride) * height)
    return E_UNEXPECTED;
  try {
    scratch->resize(described.imageSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  _qzmemorytoken token;
  QzMemoryToken_Init(&token, scratch->data(), described.imageSize);
  hr = video->ReadFrame(frame, &request, token, nullptr, nullptr);
  // A success code other than S_OK also counts as failure here. The image is still untouched at
  // this point, so an earlier frame in it survives.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  // A positive height in a bitmap header means the bottom row is stored first, so the row index is
  // mirrored.
  const bool bottomUp = described.header.biHeight > 0;
  const int imageWidth = QzDib_Width(image), imageHeight = QzDib_Height(image);
  const int pixelBytes = image->header.biBitCount / 8;
  for (int y = 0; y < imageHeight; ++y) {
    const int sy = static_cast<int>(int64_t(y) * height / imageHeight);
    const uint8_t* row = scratch->data() + size_t(bottomUp ? height - 1 - sy : sy) * stride;
    for (int x = 0; x < imageWidth; ++x) {
      // Nearest lower pixel, without blending: for a frame 640 wide and an image 30 wide, x = 1
      // takes column 21.
      const uint8_t* from = row + size_t(int64_t(x) * width / imageWidth) * kPosterPixelBytes;
      BYTE* to = QzDib_Pixel(image, x, y);
      // A 24-bit image takes the three colour bytes and a 32-bit one the fourth byte too, which
      // RenderFrame then passes through QzDibPrepAlpha.
      for (int c = 0; c < pixelBytes; ++c) to[c] = from[c];
    }
  }
  return S_OK;
}

HRESULT RenderFrame(IQzReadVideoStream* video, int64_t frame, QZDIB* image, std::vector<uint8_t>* scratch) {
  HRESULT hr = DrawFrame(video, frame, image, scratch);
  if (SUCCEEDED(hr) && NeedsPrepAlpha(image)) hr = QzDibPrepAlpha(image);
  return hr;
}

void ApplyVideoForm(const MediaStreamForm& form, MediaStream* s) {
  MediaStreamForm_ApplyVideo(form, s);
  if (form.frameRate > 0) s->SetFrameRate(form.frameRate);
}

// Sets or clears the bit to match the record, unlike the keepUserFlags step in
// Media_LoadStreamRecord, which only adds bits.
void TakeUserFlag(const MediaStreamForm& form, MediaStream* s) {
  s->flags = form.userSet ? s->flags | 0x80u : s->flags & ~0x80u;
}

// Dual-stream camera files whose reader lists its streams differently: kept silently.
bool IsCameraPair(const QZMEDIA* media) {
  if (media->streamCount != 2) return false;
  const MediaStream* video = media->FindStream(3);
  const MediaStream* audio = media->FindStream(2);
  return video && audio && (video->height == 720 || video->height == 1080) && audio->channels == 2;
}

HRESULT ReportDroppedProperties(const QZMEDIA* media) {
  wchar_t name[260] = {};
  media->GetDisplayName(name, ARRAYSIZE(name));
  const wchar_t* format = QzGetString(nullptr, IDS_STREAM_PROPERTIES_DROPPED);
  std::wstring text = format && *format ? QzFormat(format, name) : std::wstring(name);
  QzErrorHandler_DetailsAddString(QZ_S_STREAMPROPSDROPPED, text.c_str());
  return QZ_S_STREAMPROPSDROPPED;
}

// Whether the medium is a generator or an image sequence whose reader keeps
// state, with its kind; when not, `*result` is what the caller answers
// (S_FALSE for ordinary media, E_NOINTERFACE without a reader).
bool HasReaderState(const QZMEDIA* media, int32_t* kind, HRESULT* result) {
  if (!IsMetaMediaPath(media->path)) {
    *result = S_FALSE;
    return false;
  }
  MetaMediaDescriptor descriptor;
  *result = MetaMediaPath_Parse(media->path, &descriptor);
  // For a path that parses but names another kind, the success code of the parse stays in the
  // result, and the callers return it without doing anything.
  if (FAILED(*result) || (descriptor.kind != kMetaMediaGenerator && descriptor.kind != kMetaMediaImageSequence))
    return false;
  if (!media->reader) {
    *result = E_NOINTERFACE;
    return false;
  }
  *kind = descriptor.kind;
  return true;
}

}  // namespace

HRESULT Media_RenderPosterFrame(QZMEDIA* media, QZDIB** image, int width, int height, DWORD /*options*/,
                                QZDIBSTATS* stats) {
  if (!media || !image) return E_POINTER;
  if (width < 0 || height < 0) return E_INVALIDARG;
  // One zero replaces both sides, so 120 x 0 becomes 30 x 30. The size matters only when the image
  // is created here; a caller's image keeps its own.
  if (width == 0 || height == 0) width = height = kPosterDefaultSize;
  MediaStream* video = media->FindStream(3);
  if (!video) return E_FAIL;
  IQzReadVideoStream* source = nullptr;
  HRESULT hr = MediaStream_GetVideoStream(video, &source);
  if (FAILED(hr)) return E_FAIL;
  std::vector<uint8_t> scratch;
  int64_t count = 1;
  // An unknown or empty count is treated as one frame, so that frame 0 is still tried.
  if (FAILED(source->GetFrameCount(&count)) || count < 1) count = 1;

  int64_t index = 0;
  bool fixed = true;
  // A poster frame set on the medium is used without judging it, and one past the end becomes the
  // last frame: 250 of 100 frames gives 99. A negative value starts the search at frame 0.
  if (media->posterFrame >= count)
    index = count - 1;
  else if (media->posterFrame >= 0)
    index = media->posterFrame;
  else
    fixed = false;
  const bool quadratic = IsMetaMediaPath(media->path) && (media->flags & QZMEDIA_F_GENERATED);

  const bool created = *image == nullptr;
  if (created) {
    hr = QzDib_Create(width, height, 32, image);
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
  }
  bool accepted = false;
  // `shown` is the frame last rendered into the image and `best` the one with the widest spread so
  // far; they differ when a later try was worse.
  int64_t best = -1, shown = -1;
  double bestSpread = -1.0;
  for (int tried = 0; tried < kPosterFrameTries;) {
    hr = RenderFrame(source, index, *image, &scratch);
    if (FAILED(hr)) break;
    shown = index;
    ++tried;
    if (fixed) {
      accepted = true;
      break;
    }
    QZDIBSTATS frameStats{};
    if (FAILED(QzDibStats(*image, &frameStats))) {
      accepted = true;  // nothing to judge by: keep the frame
      break;
    }
    const double spread = Spread(frameStats);
    if (spread > kPosterFrameSpread) {
      accepted = true;
      break;
    }
    if (spread > bestSpread) {
      bestSpread = spread;
      best = index;
    }
    // For generated media the steps grow with the square of the tries, within the first 30
    // percent: 1000 frames give 0, 6, 24, 55. Other media step by 10, or by 1 below 20 frames: 25
    // frames give 0, 10, 20, 24.
    int64_t next = quadratic ? static_cast<int64_t>(static_cast<double>(tried) * tried / 49.0 * 0.3 * count)
                             : index + (count >= 20 ? 10 : 1);
    if (next > count - 1) next = count - 1;
    // The clamp to the last frame repeats the index once the end is reached, which ends the search
    // before all tries are used.
    if (next == index) break;  // no further frame to try
    index = next;
  }
  // No frame passed the threshold, so the best one is drawn again over the last one tried. If that
  // fails, the image no longer counts as holding a usable frame.
  if (!accepted && best >= 0 && best != shown) {
    HRESULT again = RenderFrame(source, best, *image, &scratch);
    shown = SUCCEEDED(again) ? best : -1;
  } else if (!accepted && best < 0) {
    shown = -1;
  }
  source->Release();
  if (shown < 0) {
    // Only an image made here is freed; one passed in stays with its caller.
    if (created) {
      QzDib_Destroy(*image);
      *image = nullptr;
    }
    return E_FAIL;
  }
  if (stats) {
    HRESULT statsHr = QzDibStats(*image, stats);
    // Missing statistics do not fail the call; the caller gets zeros with the rendered frame.
    if (FAILED(statsHr)) *stats = {};
  }
  return S_OK;
}

HRESULT Media_PersistReaderState(QZMEDIA* media, IStream* stream, const wchar_t* /*path*/, BOOL /*deep*/) {
  if (!media || !stream) return E_POINTER;
  int32_t kind = 0;
  HRESULT hr;
  if (!HasReaderState(media, &kind, &hr)) return hr;
  if (kind == kMetaMediaGenerator) {
    IQzGeneratorPersist* state = nullptr;
    // Generators and image sequences keep their state behind different interfaces, so the kind
    // decides which one is requested. The reference obtained is released whether or not saving
    // succeeds.
    hr = media->reader->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&state));
    if (FAILED(hr)) return hr;
    hr = state->Save(stream, FALSE);
    state->Release();
    return hr;
  }
  IQzImageSequencePersist* state = nullptr;
  hr = media->reader->QueryInterface(IID_IQzImageSequencePersist, reinterpret_cast<void**>(&state));
  if (FAILED(hr)) return hr;
  hr = state->Save(stream);
  state->Release();
  return hr;
}

HRESULT Media_LoadReaderState(QZMEDIA* media, IStream* stream, const wchar_t* /*path*/) {
  if (!media || !stream) return E_POINTER;
  int32_t kind = 0;
  HRESULT hr;
  if (!HasReaderState(media, &kind, &hr)) return hr;
  if (kind == kMetaMediaGenerator) {
    IQzGeneratorPersist* state = nullptr;
    hr = media->reader->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&state));
    if (FAILED(hr)) return hr;
    hr = state->Load(stream);
    state->Release();
  } else {
    IQzImageSequencePersist* state = nullptr;
    hr = media->reader->QueryInterface(IID_IQzImageSequencePersist, reinterpret_cast<void**>(&state));
    if (FAILED(hr)) return hr;
    hr = state->Load(stream);
    state->Release();
  }
  // The loaded state may change the streams: they are read again from the reader.
  if (SUCCEEDED(hr)) {
    HRESULT refreshed = Media_RefreshFromReader(media);
    // A failed refresh replaces the result of the load, so success means that the streams were
    // read again too.
    if (FAILED(refreshed)) return refreshed;
  }
  return hr;
}

HRESULT Media_LoadStreamRecord(IStream* stream, QZMEDIA* media, void* /*owner*/, BOOL apply, BOOL keepUserFlags) {
  if (!stream || !media) return E_POINTER;
  // The size is only peeked, so the read below starts at the size field and fills the form from
  // its beginning.
  const DWORD size = Stream_PeekDword(stream);
  if (size != 80 && size != 72 && size != 64 && size != 56) return QZ_E_UNKNOWNSIZE;
  // Zeroed first, because shorter records leave the tail unset: a 56-byte record ends before the
  // frame rate, which stays 0 and is therefore not applied.
  MediaStreamForm form{};
  ULONG got = 0;
  HRESULT hr = stream->Read(&form, size, &got);
  if (FAILED(hr)) return hr;
  // An 80-byte record is accepted from 72 bytes on; the members after that keep their zeros.
  if (got < (size >= 72 ? 72u : size)) return QZ_E_SHORTRECORD;
  if ((form.type != 2 && form.type != 3) || form.index < 0 || form.index >= kMaxStreamIndex) return QZ_E_MALFORMED;
  const bool isVideo = form.type == 3;

  if (media->flags & QZMEDIA_F_OFFLINE) {
    MediaStream* s = media->GetStreamOfType(form.type, form.index);
    // Streams are added until the index exists: index 3 with one stream of the type present needs
    // three more. The index limit above bounds this loop.
    while (!s) {
      if (!media->AddStream(form.type, 0)) return E_OUTOFMEMORY;
      s = media->GetStreamOfType(form.type, form.index);
    }
    TakeUserFlag(form, s);
    if (isVideo) ApplyVideoForm(form, s);
    media->flags |= QZMEDIA_F_CHANGED;
    return S_OK;
  }

  MediaStream* s = media->GetStreamOfType(form.type, form.index);
  if (!s) {
    Media_RefreshFromReader(media);
    return IsCameraPair(media) ? S_OK : ReportDroppedProperties(media);
  }
  // Done before the checks below, so the bits are kept even for a stream that could not be opened.
  if (keepUserFlags) s->flags |= (form.userSet ? 0x80u : 0u) | (form.flagBit4 ? 0x10u : 0u);
  if (s->flags & 0x1) return S_OK;  // the stream could not be opened: leave it
  // The frame rate is taken even when the other properties of a user-set record are held back.
  if (isVideo && form.frameRate > 0) s->SetFrameRate(form.frameRate);
  // A record marked as user-set needs `apply` to change the stream's format; an unmarked one is
  // applied regardless and clears bit 0x80.
  if (!form.userSet || apply) {
    TakeUserFlag(form, s);
    if (isVideo) ApplyVideoForm(form, s);
  }
  return S_OK;
}

