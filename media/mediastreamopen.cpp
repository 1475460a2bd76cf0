/*
 * Opens the streams of a media record on demand and caches their interfaces in the stream record.
 * A request for a typed interface goes through GetTyped to MediaStream_GetInterface, which opens
 * the media's reader, finds the stream and its format and passes them to MediaStream_Open; that
 * closes the stream first and then runs the audio, video or text opener. The record keeps its own
 * references until MediaStream_Close, and callers receive an additional one that they must
 * release.
 */
#include "media/mediastreamopen.h"

#include <cmath>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzservice.h"
#include "media/mediaopen.h"
#include "media/videoprofiles.h"

namespace {

// Without an installed release: no engine reads the stream, nothing to tell.
struct NoStreamRelease final : IMediaStreamRelease {
  void ReleaseReader(IQzReadAudioStream*) override {}
};
QzService<IMediaStreamRelease, NoStreamRelease> g_release;

// Clears the pointer after the release, so closing a stream twice does not release it twice.
template <typename T>
void ReleaseInto(T*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

// Sample types outside these two ranges are treated as compressed by AudioRequest.
bool IsDeliveredSampleType(uint16_t type) { return (type >= 16 && type <= 19) || (type >= 64 && type <= 66); }

// The request for an audio stream: its own format, or 16-bit PCM at the same
// rate and channel count for a compressed source.
_QZFILESTREAMFORMATINFOv2 AudioRequest(const _QZFILESTREAMFORMATINFOv2& format, bool* compressed) {
  _QZFILESTREAMFORMATINFOv2 request = format;
  *compressed = !IsDeliveredSampleType(format.format.wave.sampleType);
  if (*compressed) {
    // Init is given no channel mask, so the source's mask is written back after it.
    const uint32_t mask = format.format.wave.channelMask;
    request.format.wave.Init(QZSAMPLE_PCM16, format.format.wave.sampleRate, format.format.wave.channels);
    request.format.wave.channelMask = mask;
  }
  request.size = QZFILESTREAMFORMATINFO_SIZE;
  request.type = QZSTREAM_AUDIO;
  return request;
}

// Fills the record and caches both interfaces only once each step that can fail is behind it. A
// failure returns with a message id and no interface stored.
HRESULT OpenAudio(MediaStream* s, IQzReadFile* reader, const _QZFILESTREAMFORMATINFOv2& format, UINT* message) {
  bool compressed = false;
  _QZFILESTREAMFORMATINFOv2 request = AudioRequest(format, &compressed);
  s->compressed = compressed ? 1 : 0;
  s->bitsPerSample = format.format.wave.bitsPerSample;
  // The request is passed by address, and the rate and channel count stored below are read from it
  // afterwards, so they follow the negotiated format. bitsPerSample above comes from the stream's
  // own format instead.
  HRESULT hr = reader->NegotiateStreamFormat(s->streamIndex, 0, &request);
  if (FAILED(hr)) {
    *message = hr == QZ_E_CODECMISSING ? IDS_STREAM_NO_AUDIO_CODEC : IDS_STREAM_UNKNOWN_ERROR;
    return hr;
  }
  IQzReadStream* stream = nullptr;
  hr = reader->OpenStream(&stream, QZSTREAM_ANY, s->streamIndex, 0, &request);
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  if (FAILED(hr)) {
    *message = hr == QZ_E_CODECMISSING ? IDS_STREAM_NO_AUDIO_CODEC : IDS_STREAM_UNKNOWN_ERROR;
    return hr;
  }
  IQzReadAudioStream* audio = nullptr;
  hr = stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio));
  if (FAILED(hr)) {
    stream->Release();
    *message = IDS_STREAM_UNKNOWN_ERROR;
    return hr;
  }
  // The results of GetStart, GetLength and GetSampleCount are not checked; the zeros stand in when
  // a call writes nothing.
  int64_t start = 0, length = 0, samples = 0;
  int32_t hints = 0;
  stream->GetStart(&start);
  if (FAILED(stream->GetStreamFlags(&hints))) hints = 0;
  stream->GetLength(&length);
  audio->GetSampleCount(&samples);
  s->start = start;
  s->length = length;
  s->sampleCount = samples;
  s->sampleRate = static_cast<int32_t>(request.format.wave.sampleRate);
  s->channels = request.format.wave.channels;
  // Replaces the hints of an earlier open with the low two bits of the new ones, moved to 0x20 and
  // 0x40: hints of 2 become 0x40.
  s->flags = (s->flags & ~MEDIASTREAM_F_PROXYHINTS) |
             ((static_cast<uint32_t>(hints) & 0x3u) << 5);
  // Success does not always clear the not-opened mark. Hints of 1 give 0x20, so the mark stays
  // although the interfaces are cached and S_OK is returned; hints of 2 give 0x40, and the mark
  // goes if 0x10 is already set.
  const bool needs = (s->flags & 0x20) != 0, advised = (s->flags & 0x40) != 0;
  if ((s->flags & MEDIASTREAM_F_SIDEREADER) || (!needs && !advised) || (advised && (s->flags & 0x10)))
    s->flags &= ~(MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED);
  // Both references pass to the record here, so neither is released in this function;
  // MediaStream_Close drops them.
  s->streamInterface = stream;
  s->typedInterface = audio;
  return S_OK;
}

// Works like OpenAudio but opens with the reader's format as it is, without negotiation. It also
// updates the owner's time code format, so the record of the media changes along with the stream.
HRESULT OpenVideo(MediaStream* s, QZMEDIA* owner, IQzReadFile* reader, const _QZFILESTREAMFORMATINFOv2& format,
                  UINT* message) {
  IQzReadStream* stream = nullptr;
  HRESULT hr = reader->OpenStream(&stream, QZSTREAM_ANY, s->streamIndex, 0, &format);
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  if (FAILED(hr)) {
    *message = hr == QZ_E_CODECMISSING ? IDS_STREAM_NO_VIDEO_CODEC : IDS_STREAM_UNKNOWN_ERROR;
    return hr;
  }
  IQzReadVideoStream* video = nullptr;
  hr = stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video));
  if (FAILED(hr)) {
    stream->Release();
    *message = IDS_STREAM_UNKNOWN_ERROR;
    return hr;
  }
  int64_t start = 0, length = 0, frames = 0;
  double rate = 0;
  stream->GetStart(&start);
  stream->GetLength(&length);
  video->GetFrameCount(&frames);
  video->GetFrameRate(&rate);
  s->start = start;
  s->length = length;
  s->frameCount = frames;
  const BITMAPINFOHEADER& header = format.format.header;
  s->hasVideoFormat = 1;
  s->width = header.biWidth;
  // A negative height marks a top-down bitmap, so -1080 is stored as 1080.
  s->height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // The engine reads the stream's frames as this pixel type (not the bit count: 32 bits is 8-bit BGRA).
  s->pixelFormat = QzGetPixelType(&header);
  s->bitCount = header.biBitCount;
  // The size field tells whether the format carries a video extension. Otherwise a default one is
  // built, with -1 as the field word until the profile step below has run.
  if (format.extension.video.size == sizeof(tQZVIDEOEXTENSION)) {
    std::memcpy(&s->videoExtension, &format.extension.video, sizeof(tQZVIDEOEXTENSION));
  } else {
    std::memset(&s->videoExtension, 0, sizeof(s->videoExtension));
    s->videoExtension.size = sizeof(tQZVIDEOEXTENSION);
    s->videoExtension.reserved1 = -1;
    s->videoExtension.fieldWord = -1;
    s->videoExtension.frameRate = rate;
    s->videoExtension.pixelAspect = 1.0;
  }
  // A stored video profile for streams of this kind (file class, frame size,
  // rate and bit count) says how to read it, unless the user set the values.
  if (!(s->flags & MEDIASTREAM_F_USERSET))
    VideoProfile_ApplyToFormat(&s->videoExtension, &owner->readerClassId, nullptr, s->width, s->height, rate,
                               s->bitCount);
  // A field word still at -1 after the profile step becomes 0, so fieldOrder does not receive -1.
  if (s->videoExtension.fieldWord == -1) s->videoExtension.fieldWord = 0;
  s->pixelAspect = s->videoExtension.pixelAspect > 0 ? s->videoExtension.pixelAspect : 1.0;
  s->fieldOrder = s->videoExtension.fieldWord;
  // SetFrameRate computes the frame range from the length, which must therefore be stored before
  // this call.
  s->SetFrameRate(rate);
  if (!(owner->flags & QZMEDIA_F_TIMECODEOVERRIDE)) {
    // TimeCodeFormat_FromFrameRate writes only to a variable that holds -1, so any other starting
    // value would come back unchanged.
    int32_t timeCode = -1;
    TimeCodeFormat_FromFrameRate(&timeCode, rate);
    owner->timeCodeFormat = timeCode;
  }
  s->flags &= ~(MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED);
  s->streamInterface = stream;
  s->typedInterface = video;
  return S_OK;
}

// Leaves typedInterface null; GetTyped queries the text interface on the first request for it.
HRESULT OpenText(MediaStream* s, IQzReadFile* reader, UINT* message) {
  IQzReadStream* stream = nullptr;
  HRESULT hr = reader->OpenStream(&stream, QZSTREAM_ANY, s->streamIndex, 0, nullptr);
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  if (FAILED(hr)) {
    *message = IDS_STREAM_UNKNOWN_ERROR;
    return hr;
  }
  stream->GetStart(&s->start);
  stream->GetLength(&s->length);
  s->flags &= ~(MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED);
  s->streamInterface = stream;
  return S_OK;
}

template <typename T>
HRESULT GetTyped(MediaStream* stream, int32_t type, REFIID iid, T** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream) return E_POINTER;
  // This check keeps the cast at the end valid, since typedInterface holds the interface that
  // belongs to the stream's own type.
  if (stream->type != type) return QZ_E_WRONGSTREAMTYPE;
  if (!stream->typedInterface) {
    IQzReadStream* base = nullptr;
    HRESULT hr = MediaStream_GetInterface(stream, &base);
    if (FAILED(hr)) return hr;
    // Opening the stream may have cached the typed interface already.
    if (!stream->typedInterface) hr = base->QueryInterface(iid, reinterpret_cast<void**>(&stream->typedInterface));
    // Only the temporary reference to the base stream goes, whether the query worked or not; the
    // record still holds its own.
    base->Release();
    if (FAILED(hr)) return hr;
  }
  // The caller's reference is separate from the cached one, so the pointer it holds outlives a
  // MediaStream_Close.
  stream->typedInterface->AddRef();
  *out = static_cast<T*>(stream->typedInterface);
  return S_OK;
}

}  // namespace

// Chooses a format from the rate, but only when the caller passes -1 in; a format already chosen
// is kept.
void TimeCodeFormat_FromFrameRate(int32_t* format, double rate) {
  if (!format || *format != -1) return;
  const double whole = std::floor(rate);
  // Whole rates are compared exactly, so 25 gives 9 and 15 falls through to 3. Fractional ones get
  // a tolerance of 0.005: 23.98 lies about 0.004 from 23.976 and gives 18, while 12.5 matches
  // nothing and gives 1.
  if (rate == whole) {
    *format = rate == 24 ? 10 : rate == 25 || rate == 50 ? 9 : rate == 30 ? 7 : rate == 75 ? 17 : 3;
    return;
  }
  if (std::fabs(rate - 29.97002997) <= 0.005 || std::fabs(rate - 59.94005994) <= 0.005) {
    *format = 8;
  } else if (std::fabs(rate - 23.976023976) <= 0.005) {
    *format = 18;
  } else {
    *format = 1;
  }
}

HRESULT MediaStream_Open(MediaStream* s, QZMEDIA* owner, IQzReadFile* reader, const _QZFILESTREAMFORMATINFOv2* format,
                         UINT* messageId) {
  if (messageId) *messageId = 0;
  if (!s || !owner || !reader || !format) return E_POINTER;
  UINT message = 0;
  // Interfaces from an earlier open must go first, because the openers overwrite the pointers
  // without releasing them.
  MediaStream_Close(s);
  // Marked up front, so each failing path leaves the stream not opened; the openers clear the mark
  // on success.
  s->flags |= MEDIASTREAM_F_NOTOPENED;
  s->media = owner;
  HRESULT hr;
  switch (s->type) {
    case kMediaStreamAudio: hr = OpenAudio(s, reader, *format, &message); break;
    case kMediaStreamVideo: hr = OpenVideo(s, owner, reader, *format, &message); break;
    case kMediaStreamText: hr = OpenText(s, reader, &message); break;
    default:
      message = IDS_STREAM_UNKNOWN_FORMAT;
      hr = QZ_E_UNKNOWNFORMAT;
      break;
  }
  if (FAILED(hr)) s->flags |= MEDIASTREAM_F_OPENFAILED;
  // Kept in the record as well, since MediaStream_GetInterface does not pass the message on to its
  // caller.
  s->messageId = message;
  if (messageId) *messageId = message;
  return hr;
}

IMediaStreamRelease* MediaStream_InstallRelease(IMediaStreamRelease* release) { return g_release.Install(release); }

// For audio, the installed release is told about the reader while the record still holds its
// reference, so the pointer it gets is alive. Of the flags only the side-reader bit is cleared;
// setting the not-opened mark is left to MediaStream_Open.
void MediaStream_Close(MediaStream* s) {
  if (!s) return;
  // The typed interface of an audio stream is its IQzReadAudioStream.
  if (s->type == kMediaStreamAudio && s->typedInterface)
    g_release->ReleaseReader(static_cast<IQzReadAudioStream*>(s->typedInterface));
  ReleaseInto(s->typedInterface);
  ReleaseInto(s->streamInterface);
  ReleaseInto(s->sideReader);
  s->flags &= ~MEDIASTREAM_F_SIDEREADER;
}

HRESULT MediaStream_GetInterface(MediaStream* s, IQzReadStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!s || !s->media) return E_POINTER;
  if (!s->streamInterface) {
    IQzReadFile* reader = nullptr;
    HRESULT hr = Media_OpenReader(s->media, &reader);
    if (FAILED(hr)) return hr;
    int32_t index = -1;
    // The record's ordinal within its type is turned into the reader's own stream index, which the
    // format and open calls need.
    hr = reader->GetStreamIndex(s->index, MediaStream_KindFromType(s->type), &index);
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    if (SUCCEEDED(hr)) hr = reader->GetStreamFormat(&format, index, 1);
    // The openers read the format as a v2 structure, so the conversion has to come before
    // MediaStream_Open.
    if (SUCCEEDED(hr)) hr = QzFio_ConvertToV2ifV1(reader, index, &format, sizeof(format));
    if (SUCCEEDED(hr)) {
      s->streamIndex = index;
      UINT message = 0;
      hr = MediaStream_Open(s, s->media, reader, &format, &message);
    }
    // Released on success too: the record keeps the opened stream, not this reference to the
    // reader.
    reader->Release();
    if (FAILED(hr)) return hr;
  }
  s->streamInterface->AddRef();
  *out = s->streamInterface;
  return S_OK;
}

HRESULT MediaStream_GetAudioStream(MediaStream* s, IQzReadAudioStream** out) {
  return GetTyped(s, kMediaStreamAudio, IID_IQzReadAudioStream, out);
}

HRESULT MediaStream_GetVideoStream(MediaStream* s, IQzReadVideoStream** out) {
  return GetTyped(s, kMediaStreamVideo, IID_IQzReadVideoStream, out);
}

HRESULT MediaStream_GetTextStream(MediaStream* s, IQzReadTextStream** out) {
  return GetTyped(s, kMediaStreamText, IID_IQzReadTextStream, out);
}
