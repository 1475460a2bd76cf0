/*
 * Reads the loop record of audio media, derives loop type, tempo, stretched length and display
 * text from it, and keeps a copy of a stream in memory. QZMEDIA::ReadLoopInfo fetches the raw
 * record; the tempo, drop length and attribute functions of a stream then run LoopInfo_Validate
 * before they compute, since fields may be zero or out of range. The memory copy lives in the
 * stream's audio side data, where MediaStream_LoadIntoMemory builds it and
 * MediaStream_FreeMemoryCopy ends it.
 */
#include "media/loopinfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/qzreadloopmeta.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "media/mediastreamside.h"
#include "media/streamtexts.h"


namespace {

enum : UINT {
  IDS_LOOP_NOTE_NONE = 1977,
  IDS_LOOP_ROOT_NONE = 18088,
  IDS_LOOP_BEATMAPPED = 18089,
  IDS_LOOP_LOOP = 18090,
  IDS_LOOP_ONESHOT = 18091,
  IDS_LOOP_NOTE_ERROR = 18092,
};

constexpr double kMinTempo = 20.0, kMaxTempo = 300.0, kDefaultTempo = 120.0;
constexpr double kLeastDerivedTempo = 75.0;
constexpr uint16_t kDefaultBeatsPerMeasure = 4, kDefaultBeatUnit = 4, kMaxBeatUnit = 128;

// Indexed by note % 12, from C upwards. In German naming H is the natural note and B the flat
// below it.
const wchar_t* const kSharps[12] = {L"C", L"C#", L"D", L"D#", L"E", L"F", L"F#", L"G", L"G#", L"A", L"A#", L"B"};
const wchar_t* const kFlats[12] = {L"C", L"Db", L"D", L"Eb", L"E", L"F", L"Gb", L"G", L"Ab", L"A", L"Bb", L"B"};
const wchar_t* const kGermanSharps[12] = {L"C", L"Cis", L"D", L"Dis", L"E", L"F", L"Fis", L"G", L"Gis", L"A", L"Ais", L"H"};
const wchar_t* const kGermanFlats[12] = {L"C", L"Des", L"D", L"Es", L"E", L"F", L"Ges", L"G", L"As", L"A", L"B", L"H"};

// Falls back to the built-in text when the resource is missing or empty. A text used as a format
// must take the same arguments in the same order as the built-in one.
const wchar_t* LoopInfoText(UINT id, const wchar_t* builtIn) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text && *text ? text : builtIn;
}

double Seconds(int64_t samples, int32_t rate) { return static_cast<double>(samples) / rate; }

}  // namespace

// The order of the tests decides when several flags are set: one-shot wins over the others, and
// LOOPINFO_F_8 counts as one-shot unless LOOPINFO_F_BEATMAPPED is set too. Without these flags, a
// beat count makes it a loop.
int LoopInfo_TypeOf(const QzLoopInfo& info) {
  const uint32_t f = info.flags;
  if ((f & LOOPINFO_F_ONESHOT) || ((f & LOOPINFO_F_8) && !(f & LOOPINFO_F_BEATMAPPED))) return kLoopTypeOneShot;
  if (f & LOOPINFO_F_TYPE3) return kLoopType3;
  if (f & LOOPINFO_F_BEATMAPPED) return kLoopTypeBeatMapped;
  return info.beats != 0 ? kLoopTypeLoop : kLoopTypeOneShot;
}

uint32_t LoopInfo_BeatsForLength(const QzLoopInfo& info, int64_t samples, int32_t rate) {
  if (samples <= 0 || rate <= 0 || info.beatsPerMeasure == 0) return 0;
  const double seconds = Seconds(samples, rate);
  // Starts at one measure and doubles until the tempo reaches 75: 4 beats over 8 seconds give 30
  // BPM, 8 give 60, 16 give 120, so 16 is returned. The cap keeps the result within 32 bits.
  uint64_t beats = info.beatsPerMeasure;
  while (beats / seconds * 60.0 < kLeastDerivedTempo && beats < (1u << 30)) beats *= 2;
  return static_cast<uint32_t>(beats);
}

// Repairs a record in place so that later sums find a nonzero measure and a tempo from 20 to 300.
// The measure comes first because LoopInfo_BeatsForLength returns 0 without it.
void LoopInfo_Validate(QzLoopInfo* info, int64_t samples, int32_t rate, BOOL markOneShot) {
  if (!info) return;
  if (info->beatsPerMeasure == 0) info->beatsPerMeasure = kDefaultBeatsPerMeasure;
  if (info->beatUnit == 0 || info->beatUnit > kMaxBeatUnit) info->beatUnit = kDefaultBeatUnit;
  if (!(info->flags & LOOPINFO_F_DERIVEBEATS) && info->beats == 0) {
    info->beats = samples > 0 && rate > 0 ? LoopInfo_BeatsForLength(*info, samples, rate) : info->beatsPerMeasure;
    // A filled-in beat count alone would make LoopInfo_TypeOf report a loop; the flag keeps such a
    // record a one-shot.
    if ((info->flags & (LOOPINFO_F_8 | LOOPINFO_F_BEATMAPPED)) != (LOOPINFO_F_8 | LOOPINFO_F_BEATMAPPED))
      info->flags |= LOOPINFO_F_ONESHOT;
  }
  if (!(info->tempo >= kMinTempo && info->tempo <= kMaxTempo)) {  // NaN included
    info->tempo = static_cast<float>(kDefaultTempo);
    info->flags &= ~LOOPINFO_F_BEATMAPPED;
    if (markOneShot) info->flags |= LOOPINFO_F_ONESHOT;
  }
  // Runs after the tempo check, which may have cleared LOOPINFO_F_BEATMAPPED. A beat-mapped record
  // takes its tempo from the tempo field, so its beat count is dropped.
  if ((info->flags & LOOPINFO_F_BEATMAPPED) && !(info->flags & LOOPINFO_F_DERIVEBEATS)) {
    info->flags |= LOOPINFO_F_DERIVEBEATS;
    info->beats = 0;
  }
}

QzLoopInfo LoopInfo_Default() {
  QzLoopInfo info{};
  info.rootNote = kLoopDefaultRootNote;
  info.flagByte = kLoopDefaultFlagByte;
  info.beatsPerMeasure = kDefaultBeatsPerMeasure;
  info.beatUnit = kDefaultBeatUnit;
  return info;
}

// S_OK means that a record was read; having none, or failing on the way to it, gives S_FALSE, so
// callers must compare with S_OK and not use SUCCEEDED. *info changes on S_OK alone.
HRESULT QZMEDIA::ReadLoopInfo(QzLoopInfo* info) {
  if (!info) return E_POINTER;
  if (!FindStream(kMediaStreamAudio) || !reader) return S_FALSE;
  IQzReadLoopMeta* loop = nullptr;
  IQzReadFile* file = nullptr;
  IQzReadMeta* meta = nullptr;
  HRESULT hr = S_FALSE;
  if (SUCCEEDED(reader->QueryInterface(IID_IQzReadFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->GetMetadata(&meta)) && meta &&
      SUCCEEDED(meta->QueryInterface(IID_IQzReadLoopMeta, reinterpret_cast<void**>(&loop))) && loop) {
    QzLoopInfo read{};
    if (SUCCEEDED(loop->GetLoopInfo(&read, sizeof(read)))) {
      *info = read;
      hr = S_OK;
    }
  }
  // The pointers start as null, so this releases just what the chain above obtained, wherever it
  // stopped.
  if (loop) loop->Release();
  if (meta) meta->Release();
  if (file) file->Release();
  return hr;
}

// Guesses from the length: above 29999 ms beat-mapped, above 500 ms a loop, else a one-shot, so 2
// seconds is a loop and exactly 500 ms is not. A video stream makes it a one-shot at once.
int QZMEDIA::GetDefaultLoopType() {
  if (FindStream(kMediaStreamVideo)) return kLoopTypeOneShot;
  const MediaStream* audio = FindStream(kMediaStreamAudio);
  if (!audio || audio->sampleRate <= 0) return kLoopTypeOneShot;
  const double ms = Seconds(audio->sampleCount, audio->sampleRate) * 1000.0;
  if (ms > 29999) return kLoopTypeBeatMapped;
  if (ms > 500) return kLoopTypeLoop;
  return kLoopTypeOneShot;
}

// *noInformation turns TRUE when the type is such a guess; without an audio stream it stays FALSE.
int QZMEDIA::GetLoopType(BOOL* noInformation) {
  if (noInformation) *noInformation = FALSE;
  if (!FindStream(kMediaStreamAudio)) return kLoopTypeOneShot;
  QzLoopInfo info{};
  if (ReadLoopInfo(&info) == S_OK) return LoopInfo_TypeOf(info);
  if (noInformation) *noInformation = TRUE;
  return GetDefaultLoopType();
}

// Works on the record stored with the stream, as it stands, while MediaStream_GetLoopTempo reads
// it from the media and validates it. One-shots give S_OK with a tempo of 0; S_FALSE means no
// record.
HRESULT LoopInfo_GetTempo(MediaStream* stream, double* tempo) {
  if (!tempo) return E_POINTER;
  *tempo = 0;
  MediaStreamAudioSide* side = stream ? MediaStream_AudioSide(stream, false) : nullptr;
  if (!side || !side->loop.hasInfo) return S_FALSE;
  const QzLoopInfo& info = side->loop.info;
  const int type = LoopInfo_TypeOf(info);
  if (type == kLoopTypeLoop && stream->sampleCount > 0 && stream->sampleRate > 0)
    *tempo = info.beats / Seconds(stream->sampleCount, stream->sampleRate) * 60.0;
  else if (type == kLoopTypeBeatMapped)
    *tempo = info.tempo;
  return S_OK;
}

HRESULT MediaStream_GetLoopTempo(MediaStream* stream, double* tempo, QzLoopInfo* info) {
  if (!tempo) return E_POINTER;
  *tempo = 0;
  QzLoopInfo record{};
  if (!stream || !stream->media || stream->type != kMediaStreamAudio || stream->media->ReadLoopInfo(&record) != S_OK)
    return S_FALSE;
  LoopInfo_Validate(&record, stream->sampleCount, stream->sampleRate, FALSE);
  if (info) *info = record;
  const uint32_t f = record.flags;
  // The same test as in LoopInfo_TypeOf; the two must stay in step.
  const bool oneShot = (f & LOOPINFO_F_ONESHOT) || ((f & LOOPINFO_F_8) && !(f & LOOPINFO_F_BEATMAPPED));
  if (oneShot || (f & LOOPINFO_F_TYPE3)) return S_OK;
  if (f & LOOPINFO_F_BEATMAPPED) {
    *tempo = record.tempo;
  } else if (stream->sampleCount > 0 && stream->sampleRate > 0) {
    *tempo = record.beats / Seconds(stream->sampleCount, stream->sampleRate) * 60.0;
  }
  return S_OK;
}

int64_t LoopInfo_TempoScaledLength(const QzLoopInfo* info, int64_t length, int64_t samples, int32_t rate,
                                   double projectTempo) {
  // The negated comparison also catches a NaN tempo.
  if (!info || length <= 0 || samples <= 0 || rate <= 0 || !(projectTempo > 0.0)) return length;
  double fileTempo = 0.0;
  switch (LoopInfo_TypeOf(*info)) {
    case kLoopTypeLoop: fileTempo = info->beats * 60.0 / Seconds(samples, rate); break;
    case kLoopTypeOneShot: fileTempo = info->tempo; break;
    default: return length;
  }
  if (!(fileTempo > 0.0) || !std::isfinite(fileTempo)) return length;
  // A loop of 8 beats over 4 seconds has 120 BPM; in a project at 60 it becomes twice as long. The
  // range is checked before the cast, because a double beyond int64_t cannot be converted.
  const double scaled = std::round(static_cast<double>(length) * fileTempo / projectTempo);
  return scaled >= 1.0 && scaled < 9.0e18 ? static_cast<int64_t>(scaled) : length;
}

int64_t MediaStream_GetDropLength(MediaStream* stream, double projectTempo, BOOL atProjectTempo) {
  if (!stream) return 0;
  QzLoopInfo record{};
  if (!atProjectTempo || stream->type != kMediaStreamAudio || !stream->media ||
      stream->media->ReadLoopInfo(&record) != S_OK)
    return stream->length;
  LoopInfo_Validate(&record, stream->sampleCount, stream->sampleRate, FALSE);
  return LoopInfo_TempoScaledLength(&record, stream->length, stream->sampleCount, stream->sampleRate, projectTempo);
}

// Writes text even for a bad note: outside 0 to 127 the error text comes with E_FAIL. Note 0
// stands for no root note, not for C.
HRESULT LoopInfo_RootNoteName(wchar_t* text, int capacity, int note, BOOL withOctave, BOOL flats) {
  if (!text || capacity <= 0) return E_INVALIDARG;
  if (note >= 128 || note < 0) {
    wcsncpy_s(text, capacity, LoopInfoText(IDS_LOOP_NOTE_ERROR, L"Error"), _TRUNCATE);
    return E_FAIL;
  }
  if (note == 0) {
    wcsncpy_s(text, capacity, LoopInfoText(IDS_LOOP_NOTE_NONE, L"None"), _TRUNCATE);
    return S_OK;
  }
  const wchar_t* const* table = g_mediaSettings.loopGermanNames ? (flats ? kGermanFlats : kGermanSharps) : (flats ? kFlats : kSharps);
  // Note 60 has index 0 and 60 / 12 = 5, so that C gets exactly loopOctaveBase as its octave.
  if (withOctave)
    wcsncpy_s(text, capacity, QzFormat(L"%s%d", table[note % 12], note / 12 + g_mediaSettings.loopOctaveBase - 5).c_str(), _TRUNCATE);
  else
    wcsncpy_s(text, capacity, table[note % 12], _TRUNCATE);
  return S_OK;
}

// Text that does not fit is cut and still terminated, and the return value tells of it. kLoopType3
// shares the one-shot wording.
HRESULT LoopInfo_DescribeText(MediaStream* stream, const QzLoopInfo& info, wchar_t* text, int capacity) {
  if (!stream || !text || capacity <= 0) return E_INVALIDARG;
  const std::wstring attributes = MediaStream_GetAttributesText(stream);
  const std::wstring length = Media_LengthText(stream->length);
  wchar_t root[32];
  if (info.flags & LOOPINFO_F_ROOTNOTE)
    LoopInfo_RootNoteName(root, 32, info.rootNote, TRUE, FALSE);
  else
    wcsncpy_s(root, 32, LoopInfoText(IDS_LOOP_ROOT_NONE, L"none"), _TRUNCATE);
  const bool timed = stream->sampleCount > 0 && stream->sampleRate > 0;
  const int type = LoopInfo_TypeOf(info);
  std::wstring out;
  if (type == kLoopTypeLoop) {
    // A loop's tempo is its beats over its own length.
    const double tempo = timed ? info.beats / Seconds(stream->sampleCount, stream->sampleRate) * 60.0 : 0.0;
    out = QzFormat(LoopInfoText(IDS_LOOP_LOOP, L"Loop, %d beats at %.1f BPM, Root note: %s, %s"),
                 static_cast<int>(info.beats), tempo, root, attributes.c_str());
  } else if (type == kLoopTypeBeatMapped) {
    out = QzFormat(LoopInfoText(IDS_LOOP_BEATMAPPED, L"Beatmapped, %s at %.1f BPM, Root note: %s, %s"),
                 length.c_str(), static_cast<double>(info.tempo), root, attributes.c_str());
  } else {
    out = QzFormat(LoopInfoText(IDS_LOOP_ONESHOT, L"One-shot, %s, %s"), length.c_str(), attributes.c_str());
  }
  wcsncpy_s(text, capacity, out.c_str(), _TRUNCATE);
  return out.size() < size_t(capacity) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

std::wstring MediaStream_GetLoopAwareAttributesText(MediaStream* stream) {
  if (!stream) return L"";
  QzLoopInfo record{};
  if (stream->type != kMediaStreamAudio || !stream->media || stream->media->ReadLoopInfo(&record) != S_OK)
    return MediaStream_GetAttributesText(stream);
  LoopInfo_Validate(&record, stream->sampleCount, stream->sampleRate, FALSE);
  wchar_t text[kLoopTextChars] = {};
  // A text cut at the end still describes the loop.
  LoopInfo_DescribeText(stream, record, text, kLoopTextChars);
  return text;
}

// Frees the copy and leaves the loop record in place. The buffer must come from the malloc family;
// a second call does nothing, because the pointer is cleared.
void MediaLoopData_Free(MediaLoopData* loop) {
  if (!loop) return;
  std::free(loop->copy);
  loop->copy = nullptr;
  loop->copyFrames = 0;
  loop->copyFormat = _qzwaveformat{};
}

// Reads the whole stream into one block, repeats its beginning behind the end, converts if needed
// and then replaces the stream's copy. On failure or cancel an earlier copy stays, because it is
// freed only after the new one is complete.
HRESULT MediaStream_LoadIntoMemory(MediaStream* stream, IQzReadAudioStream* audio, LoopProgress progress,
                                   void* context) {
  if (!stream || !audio) return E_INVALIDARG;
  MediaStreamAudioSide* side = MediaStream_AudioSide(stream, true);
  if (!side) return E_OUTOFMEMORY;
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  HRESULT hr = audio->GetFormat(&format);
  if (FAILED(hr)) return hr;
  int64_t samples = 0;
  hr = audio->GetSampleCount(&samples);
  if (FAILED(hr)) return hr;
  const _qzwaveformat wave = format.format.wave;
  const uint32_t align = wave.blockAlign, channels = wave.channels;
  if (align == 0 || channels == 0 || samples <= 0) return E_FAIL;
  const uint64_t tail = uint64_t(kLoopWrapFrames) * channels;  // wrap frames: 256 per channel
  const uint64_t frames = uint64_t(samples) + tail;
  if (frames * align > (1ull << 32)) return E_OUTOFMEMORY;
  auto* raw = static_cast<uint8_t*>(std::calloc(size_t(frames), align));
  if (!raw) return E_OUTOFMEMORY;
  for (int64_t at = 0; at < samples;) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(kLoopReadFrames, samples - at));
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, raw + size_t(at) * align, static_cast<uint32_t>(size_t(want) * align));
    int32_t read = 0;
    hr = audio->ReadSamples(at, token, want, &read);
    if (FAILED(hr)) break;
    if (read <= 0) break;  // a short stream keeps silence behind its end
    at += read;
    if (progress && progress(context, static_cast<double>(at) / samples) == QZ_E_CANCELLED) {
      hr = QZ_E_CANCELLED;
      break;
    }
  }
  if (FAILED(hr)) {
    std::free(raw);
    return hr;
  }
  // A reader that runs past the last frame finds the start of the loop there. A stream shorter
  // than the tail gives what it has: 100 frames with a tail of 512 copy 100 and leave 412 zero.
  const uint64_t wrap = std::min<uint64_t>(tail, uint64_t(samples));
  std::memcpy(raw + size_t(samples) * align, raw, size_t(wrap) * align);
  const QzSampleType type = static_cast<QzSampleType>(wave.sampleType);
  _qzwaveformat outFormat = wave;
  uint8_t* out = raw;
  if (type != QZSAMPLE_PCM16) {
    // 24- and 32-bit PCM becomes float, which saves it from being cut to 16 bits. The wrap frames
    // are converted along with the rest, as the frame count includes them.
    const bool deeper = type == QZSAMPLE_PCM24 || type == QZSAMPLE_PCM32 || type == QZSAMPLE_PCM24IN32;
    const QzSampleType to = deeper ? QZSAMPLE_FLOAT32 : QZSAMPLE_PCM16;
    outFormat.Init(to, wave.sampleRate, static_cast<uint16_t>(channels));
    out = static_cast<uint8_t*>(std::calloc(size_t(frames), outFormat.blockAlign));
    hr = out ? QzAudio_Copy(out, to, raw, type, static_cast<uint32_t>(frames), channels, 1.0f) : E_OUTOFMEMORY;
    std::free(raw);
    if (FAILED(hr)) {
      std::free(out);
      return hr;
    }
  }
  MediaLoopData_Free(&side->loop);
  side->loop.copy = out;
  // Counts the stream's frames without the wrap frames behind them.
  side->loop.copyFrames = samples;
  side->loop.copyFormat = outFormat;
  return S_OK;
}

// Lends the buffer out: *loop points to the stream's copy, so the caller must not free it and must
// stop using it once the copy is freed or loaded anew. While a copy exists, audio and progress are
// not used.
HRESULT MediaStream_GetMemoryCopy(MediaStream* stream, IQzReadAudioStream* audio, MediaLoopData* loop,
                                  LoopProgress progress, void* context) {
  if (!stream || !loop) return E_INVALIDARG;
  MediaStreamAudioSide* side = MediaStream_AudioSide(stream, true);
  if (!side) return E_OUTOFMEMORY;
  if (!side->loop.copy) {
    const HRESULT hr = MediaStream_LoadIntoMemory(stream, audio, progress, context);
    if (FAILED(hr)) return hr;
    if (!side->loop.copy) return E_FAIL;
  }
  loop->copyFormat = side->loop.copyFormat;
  loop->copy = side->loop.copy;
  loop->copyFrames = side->loop.copyFrames;
  return S_OK;
}

void MediaStream_FreeMemoryCopy(MediaStream* stream) {
  if (MediaStreamAudioSide* side = stream ? MediaStream_AudioSide(stream, false) : nullptr)
    MediaLoopData_Free(&side->loop);
}
