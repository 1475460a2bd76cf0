#include "scripting/objects/mediastreams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "kernel/vocabulary/refreshflags.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/streamsettings.h"
#include "model/core/project.h"
#include "model/edit/generatedtakes.h"
#include "model/media/generatedmedia.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/videocache.h"
#include "scripting/objectkeys.h"
#include "scripting/packedcolour.h"
#include "scripting/paths.h"

namespace {

enum : DISPID {
  kStreamType = kScriptMediaStreamsFirstId,
  kStreamStart,
  kStreamLength,
  kVideoWidth,
  kVideoHeight,
  kStreamFrameRate,
  kFieldOrder,
  kPixelAspect,
  kRotation,
  kAlphaType,
  kStereo3DLayout,
  kStreamSampleRate,
  kStreamChannels,
  kSetGeneratedLength,
  kSetGeneratedFrameSize,
  kAttributesText,
  kStereo3DSwap,
  kAlphaBackground,
};

constexpr ScriptMember kMediaStreamsMembers[] = {
    {L"StreamType", kStreamType},       {L"StreamStart", kStreamStart},   {L"StreamLength", kStreamLength},
    {L"VideoWidth", kVideoWidth},       {L"VideoHeight", kVideoHeight},   {L"FrameRate", kStreamFrameRate},
    {L"FieldOrder", kFieldOrder},       {L"PixelAspect", kPixelAspect},   {L"Rotation", kRotation},
    {L"AlphaType", kAlphaType},         {L"Stereo3DLayout", kStereo3DLayout}, {L"SampleRate", kStreamSampleRate},
    {L"ChannelCount", kStreamChannels}, {L"SetGeneratedLength", kSetGeneratedLength},
    {L"SetGeneratedFrameSize", kSetGeneratedFrameSize}, {L"AttributesText", kAttributesText},
    {L"Stereo3DSwap", kStereo3DSwap},   {L"AlphaBackground", kAlphaBackground},
};

// The field orders a video stream takes: 0 progressive, 1 upper field first, 2 lower field first.
constexpr LONG kLastFieldOrder = 2;
// The alpha types: -1 undefined, 0 none, 1 straight, 2 premultiplied, 3 premultiplied dirty.
constexpr LONG kFirstAlphaType = -1, kLastAlphaType = 3;
constexpr LONG kQuarterTurns = 4;
// The stereoscopic 3-D layouts the media properties dialog offers: 0 off,
// 1 paired with the next stream, 2 to 5 side by side and top/bottom (half,
// full), 6 line alternate.
constexpr LONG kLastStereoLayout = 6;
// A generated medium's frame sides, as its generator holds them.
constexpr LONG kGeneratedSideMin = 8, kGeneratedSideMax = 4096;
// The longest attributes text a script is given.
constexpr size_t kAttributesTextChars = 259;
constexpr int32_t kDegreesPerQuarter = 90;
// Pixel aspects a stream may carry.
constexpr double kMinimumPixelAspect = 0.1, kMaximumPixelAspect = 10.0;
// The project change word's bits for changed media (as the media pool's rotation sets them).
constexpr uint32_t kChangeMediaStreams = 0x8 | 0x20000 | 0x10000;
// The project refresh word's bit for changed media.
constexpr uint32_t kRefreshMediaStreams = 0x20;

bool Writable(DISPID id) {
  return id == kFieldOrder || id == kPixelAspect || id == kRotation || id == kAlphaType || id == kStereo3DLayout ||
         id == kStereo3DSwap || id == kAlphaBackground;
}
bool OfStereo3D(DISPID id) { return id == kStereo3DLayout || id == kStereo3DSwap; }
bool OfVideo(DISPID id) {
  return (id >= kVideoWidth && id <= kStereo3DLayout) || id == kStereo3DSwap || id == kAlphaBackground;
}

// The matte colour an alpha stream is shown over, as a script's packed
// colour (0xAARRGGBB); the stream keeps it as red, green, blue and alpha.
uint32_t PackedMatte(const MediaStream& s) {
  float rgba[4];
  MediaStream_MatteColour(&s, rgba);
  const float bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
  return ScriptColour_Pack(bgra);
}
void SetPackedMatte(MediaStream* s, uint32_t packed) {
  float bgra[4];
  ScriptColour_Unpack(packed, bgra);
  const float rgba[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
  MediaStream_SetMatteColour(s, rgba);
}
bool OfAudio(DISPID id) { return id == kStreamSampleRate || id == kStreamChannels; }

// A still image's stream (a video stream of no frame rate; not a generated
// medium's, whose length is its generator's) has no length of its own: a
// script is given the length a new still event takes in the project.
bool IsStillImage(const QZMEDIA& media, const MediaStream& s) {
  return s.type == kMediaStreamVideo && s.hasVideoFormat && s.frameRate <= 0 && !(media.flags & QZMEDIA_F_GENERATED);
}

HRESULT FindStream(const ScriptArgs& args, QZMEDIA** media, MediaStream** stream) {
  LONG id = 0, index = 0;
  HRESULT hr = args.Long(0, &id);
  if (SUCCEEDED(hr)) hr = args.Long(1, &index);
  if (FAILED(hr)) return hr;
  *media = ScriptKey_Media(ScriptPath_CurrentProject(), id);
  if (!*media || index < 0 || index >= (*media)->streamCount) return E_FAIL;
  *stream = &(*media)->streams[index];
  return S_OK;
}

HRESULT Read(DISPID id, MediaStream& s, VARIANT* result) {
  switch (id) {
    case kStreamType: return ScriptResult_Long(result, s.type);
    case kStreamStart: return ScriptResult_Int64(result, s.start);
    case kStreamLength: return ScriptResult_Int64(result, s.length);
    case kVideoWidth: return ScriptResult_Long(result, s.width);
    case kVideoHeight: return ScriptResult_Long(result, s.height);
    case kStreamFrameRate: return ScriptResult_Double(result, s.frameRate);
    // As the media properties dialog shows it: the stored word of the stream's format.
    case kFieldOrder: return ScriptResult_Long(result, s.videoExtension.fieldWord);
    case kPixelAspect: return ScriptResult_Double(result, s.pixelAspect);
    case kRotation: return ScriptResult_Long(result, ((s.rotation / kDegreesPerQuarter) % kQuarterTurns + kQuarterTurns) % kQuarterTurns);
    case kAlphaType: return ScriptResult_Long(result, MediaStream_AlphaType(&s));
    case kStereo3DLayout: return ScriptResult_Long(result, s.stereoLayout);
    case kStereo3DSwap: return ScriptResult_Bool(result, s.stereoSwap != 0);
    case kAlphaBackground: return ScriptResult_Int64(result, PackedMatte(s));
    case kStreamSampleRate: return ScriptResult_Long(result, s.sampleRate);
    case kStreamChannels: return ScriptResult_Long(result, s.channels);
    // As the media properties dialog shows it (a loop's own text for a loop);
    // empty while the stream's format is not known.
    case kAttributesText: {
      const std::wstring text = MediaStream_GetLoopAwareAttributesText(&s);
      return ScriptResult_Text(result, text.substr(0, kAttributesTextChars).c_str());
    }
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

// A changed stream told to the views, the media pool and the project (the
// video cache paused by the caller is let go).
void Commit(QZPROJECT* project, QZMEDIA* media, MediaStream* s) {
  s->flags &= ~static_cast<uint32_t>(MEDIASTREAM_F_USERSET);
  media->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
  VideoCache_Resume();
  RefreshFlags_Or(REFRESH_WORD_PROJECT, kRefreshMediaStreams);
  Project_SetChanged(project, kChangeMediaStreams);
  Project_SetMediaChangedFlag(project, TRUE);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
}

// The value (argument 2) checked, then stored as the media properties dialog stores it.
HRESULT Write(DISPID id, QZMEDIA* media, MediaStream* s, const ScriptArgs& args) {
  LONG whole = 0;
  double real = 0;
  int64_t packed = 0;
  HRESULT hr = id == kPixelAspect       ? args.Double(2, &real)
               : id == kAlphaBackground ? args.Int64(2, &packed)
                                        : args.Long(2, &whole);
  if (FAILED(hr)) return hr;
  switch (id) {
    case kFieldOrder: if (whole < 0 || whole > kLastFieldOrder) return E_INVALIDARG; break;
    case kRotation: if (whole < 0 || whole >= kQuarterTurns) return E_INVALIDARG; break;
    case kAlphaType: if (whole < kFirstAlphaType || whole > kLastAlphaType) return E_INVALIDARG; break;
    case kStereo3DLayout: if (whole < 0 || whole > kLastStereoLayout) return E_INVALIDARG; break;
    // Any word: nonzero swaps the views (the media properties dialog's check box).
    case kStereo3DSwap: break;
    case kAlphaBackground: if (packed < 0 || packed > UINT32_MAX) return E_INVALIDARG; break;
    default:
      if (!std::isfinite(real) || real < kMinimumPixelAspect || real > kMaximumPixelAspect) return E_INVALIDARG;
      break;
  }
  if ((media->flags & QZMEDIA_F_OFFLINE) || (s->flags & MEDIASTREAM_F_NOTOPENED)) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  if (ScriptPath_UndoOpen(project) && FAILED(hr = UndoRecordMedia(project, kUndoKindMedia, media))) return hr;
  VideoCache_Pause();
  switch (id) {
    case kFieldOrder:
      s->videoExtension.fieldWord = whole;
      s->fieldOrder = whole;
      break;
    case kRotation:
      MediaStream_SetUserRotation(s, whole * kDegreesPerQuarter);
      break;
    case kAlphaType:
      MediaStream_SetUserAlpha(s, whole);
      break;
    case kStereo3DLayout:
      s->stereoLayout = whole;
      break;
    case kStereo3DSwap:
      s->stereoSwap = whole != 0 ? 1 : 0;
      break;
    case kAlphaBackground:
      SetPackedMatte(s, static_cast<uint32_t>(packed));
      break;
    default:
      s->videoExtension.pixelAspect = real;
      s->pixelAspect = real;
      break;
  }
  Commit(project, media, s);
  return S_OK;
}

// A generated medium's length (arguments: media id, length) or the frame size
// of its video stream (media id, stream index, width, height; each side held
// to the generator's 8 to 4,096), set through its generator as the media
// properties dialog sets them. Media that are not generated, offline media
// and audio streams give E_FAIL; a length that is not above 0 E_INVALIDARG.
HRESULT SetGenerated(DISPID id, const ScriptArgs& args) {
  LONG mediaId = 0, index = 0, width = 0, height = 0;
  int64_t length = 0;
  HRESULT hr = args.Long(0, &mediaId);
  if (SUCCEEDED(hr) && id == kSetGeneratedLength) hr = args.Int64(1, &length);
  if (SUCCEEDED(hr) && id == kSetGeneratedFrameSize) hr = args.Long(1, &index);
  if (SUCCEEDED(hr) && id == kSetGeneratedFrameSize) hr = args.Long(2, &width);
  if (SUCCEEDED(hr) && id == kSetGeneratedFrameSize) hr = args.Long(3, &height);
  if (FAILED(hr)) return hr;
  QZMEDIA* media = ScriptKey_Media(ScriptPath_CurrentProject(), mediaId);
  if (!media || index < 0 || index >= media->streamCount) return E_FAIL;
  // The length is the first stream's.
  MediaStream* s = &media->streams[index];
  if (s->type != kMediaStreamVideo || (media->flags & QZMEDIA_F_OFFLINE)) return E_FAIL;
  if (id == kSetGeneratedLength && length <= 0) return E_INVALIDARG;
  IQzVideoGeneratorPrivate* generator = nullptr;
  if (!(media->flags & QZMEDIA_F_GENERATED) || FAILED(GeneratedMedia_GetPrivate(media, &generator)) || !generator)
    return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(hr = change.Result())) {
    generator->Release();
    return hr;
  }
  QZPROJECT* project = change.Project();
  if (ScriptPath_UndoOpen(project) && FAILED(hr = UndoRecordMedia(project, kUndoKindMedia, media))) {
    generator->Release();
    return hr;
  }
  VideoCache_Pause();
  if (id == kSetGeneratedLength) {
    hr = generator->SetLength(length, TRUE);
    if (SUCCEEDED(hr)) s->length = length;
    // The takes that play it follow, as the generator panel's length does.
    if (SUCCEEDED(hr)) {
      const HRESULT fitted = Project_FitTakesToGeneratedLength(project, media);
      if (FAILED(fitted)) hr = fitted;
    }
  } else {
    const SIZE size{std::clamp(width, kGeneratedSideMin, kGeneratedSideMax),
                    std::clamp(height, kGeneratedSideMin, kGeneratedSideMax)};
    hr = generator->SetFrameSize(&size, 0.0);
    if (SUCCEEDED(hr)) s->width = size.cx, s->height = size.cy;
  }
  generator->Release();
  if (SUCCEEDED(hr)) Commit(project, media, s);
  else VideoCache_Resume();
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

const ScriptMember* ScriptMediaStreams_Members(int* count) {
  *count = static_cast<int>(std::size(kMediaStreamsMembers));
  return kMediaStreamsMembers;
}

bool ScriptMediaStreams_Owns(DISPID id) {
  return id >= kScriptMediaStreamsFirstId &&
         id < kScriptMediaStreamsFirstId + static_cast<DISPID>(std::size(kMediaStreamsMembers));
}

HRESULT ScriptMediaStreams_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  *changed = false;
  if (id == kSetGeneratedLength || id == kSetGeneratedFrameSize) {
    if (flags & DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    const HRESULT hr = SetGenerated(id, args);
    *changed = SUCCEEDED(hr);
    return hr;
  }
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && !Writable(id)) return DISP_E_MEMBERNOTFOUND;
  QZMEDIA* media = nullptr;
  MediaStream* stream = nullptr;
  HRESULT hr = FindStream(args, &media, &stream);
  if (FAILED(hr)) return hr;
  // A video member of an audio stream, or the other way round (the 3-D
  // layout and swap read of another stream is an argument fault).
  if (!put && OfStereo3D(id) && stream->type != kMediaStreamVideo) return E_INVALIDARG;
  if ((OfVideo(id) && stream->type != kMediaStreamVideo) || (OfAudio(id) && stream->type != kMediaStreamAudio)) return E_FAIL;
  // A stream whose format is not known yet is opened first (as the media's background open would).
  const bool audioFormat = OfAudio(id) || (id == kAttributesText && stream->type == kMediaStreamAudio);
  const bool videoFormat = OfVideo(id) || (id == kAttributesText && stream->type == kMediaStreamVideo);
  if ((audioFormat && stream->sampleRate <= 0) || (videoFormat && !stream->hasVideoFormat)) {
    if (media->flags & QZMEDIA_F_OFFLINE) return E_FAIL;
    IQzReadStream* opened = nullptr;
    if (FAILED(hr = MediaStream_GetInterface(stream, &opened))) return hr;
    opened->Release();
  }
  if (id == kStreamLength && stream->type == kMediaStreamVideo && !stream->hasVideoFormat &&
      !(media->flags & QZMEDIA_F_OFFLINE)) {
    // Whether it is a still image is known once its format is.
    IQzReadStream* opened = nullptr;
    if (SUCCEEDED(MediaStream_GetInterface(stream, &opened))) opened->Release();
  }
  if (id == kStreamLength && IsStillImage(*media, *stream))
    return ScriptResult_Int64(result, Project_GetDefaultEventLength(ScriptPath_CurrentProject()));
  if (!put) return Read(id, *stream, result);
  if (FAILED(hr = Write(id, media, stream, args))) return hr;
  *changed = true;
  return S_OK;
}
