/*
 * Turns two click sounds into stereo float held in memory and writes them on the project's beats
 * into a node's buffer. Metronome_Rebuild reads the active time settings, stops playback, then
 * loads the clicks and derives the beat times under g_clicksLock. The loaders all end in
 * ToStereoFloat and FinishClick, so a stored click has one layout and rate whatever its source.
 * Metronome_Mix runs per block, tries the same lock and, when the node runs at another rate,
 * replaces the stored clicks with resampled ones. Metronome_OnTimeChanged compares the settings
 * with those last built and rebuilds only on a difference.
 */
#include "audio/engine/metronome.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "audio/engine/graph/converterworker.h"
#include "audio/engine/engine.h"
#include "framework/rounding.h"
#include "framework/timeformat.h"
#include "kernel/audio/qzaudioresample.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/base/qzmemorytoken.h"
#include "media/mediarecord.h"
#include "media/medialist.h"
#include "media/mediastreamopen.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/transport.h"

namespace {

constexpr uint32_t kClickChannels = 2;
constexpr int32_t kClickResampleQuality = 18;
constexpr double kSecondsPerMinute = 60.0;
// The ruler offset is counted in these units: an offset of 5,000,000 is half a second, or 22,050
// samples at 44,100 Hz.
constexpr double kTimeUnitsPerSecond = 1e7;
// Canonical WAVE image offsets.
constexpr size_t kWaveHeaderBytes = 44;
constexpr size_t kWaveTagAt = 8, kFormatTagAt = 20, kChannelsAt = 22, kRateAt = 24, kBitsAt = 34, kDataLengthAt = 40;
constexpr uint16_t kTagPcm = WAVE_FORMAT_PCM, kTagFloat = WAVE_FORMAT_IEEE_FLOAT;

// Copying the bytes avoids a misaligned read from the image. The value comes out in the machine's
// own byte order, which on Windows is the little-endian order of WAVE files.
template <typename T>
T ReadLe(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Asks for at least one frame, so a count of 0 never becomes a zero-byte request. The caller owns
// the block and gives it back with App_FreeZeroed.
float* AllocFrames(size_t frames) {
  return static_cast<float*>(App_AllocZeroed(std::max<size_t>(frames, 1) * kClickChannels * sizeof(float)));
}

// Interleaved samples of any type and width into stereo float: a mono sound
// goes to both sides, a wider one gives its first pair.
float* ToStereoFloat(const void* samples, QzSampleType type, uint32_t channels, uint32_t frames) {
  if (!samples || !channels || !frames || type == QZSAMPLE_NONE) return nullptr;
  std::vector<float> wide;
  try {
    wide.resize(size_t(frames) * channels);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The sample type is converted first, with the channel count kept, so the channel helpers below
  // only meet float input.
  if (FAILED(QzAudio_Copy(wide.data(), QZSAMPLE_FLOAT32, samples, type, frames, channels, 1.0f))) return nullptr;
  float* out = AllocFrames(frames);
  if (!out) return nullptr;
  if (channels == 1) QzAudio_CopyChannelToMultiMono(out, wide.data(), QZSAMPLE_FLOAT32, frames, 1, 0, kClickChannels);
  else QzAudio_ExtractChannelPair(out, wide.data(), QZSAMPLE_FLOAT32, frames, channels, 0);
  return out;
}

// The whole sound resampled: input frames x target rate / source rate frames,
// the filter's tail flushed with silence. Null on failure.
float* ResampleWhole(const float* in, int32_t frames, uint32_t fromRate, uint32_t toRate, int32_t* framesOut) {
  *framesOut = 0;
  if (!in || frames <= 0 || !fromRate || !toRate) return nullptr;
  // The product is taken in 64 bits before the division, which truncates: 1,000 frames from 44,100
  // to 48,000 Hz give 1,088.
  const int64_t wanted = int64_t(frames) * toRate / fromRate;
  // Keeps the total of stereo samples, not just frames, within 32 bits. A sound so short that it
  // rounds to 0 frames is refused as well.
  if (wanted <= 0 || wanted > INT32_MAX / int64_t(kClickChannels)) return nullptr;
  QZRESAMPLE2 r = nullptr;
  if (FAILED(QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, kClickChannels, double(toRate) / fromRate,
                                     kClickResampleQuality, &r)))
    return nullptr;
  float* out = AllocFrames(size_t(wanted));
  int64_t made = 0;
  bool ok = out != nullptr;
  if (ok) {
    const int32_t n = QzAudio_Resample2Process(r, in, uint32_t(frames), out, uint32_t(wanted));
    ok = n >= 0;
    made = ok ? n : 0;
  }
  // The filter holds back the end of the sound until more input arrives, so the first pass can
  // give fewer frames than wanted. Without this step the click would lose its tail.
  if (ok && made < wanted) {
    // Flush: silence after the sound until every output frame is made.
    const int64_t more = QzAudio_Resample2GetSrcFromDst(r, wanted - made);
    std::vector<float> silence(size_t(std::max<int64_t>(more, 1)) * kClickChannels, 0.0f);
    // Writes behind the frames already made and is limited to the room left, so the two passes
    // together never exceed the allocation.
    const int32_t n = QzAudio_Resample2Process(r, silence.data(), uint32_t(silence.size() / kClickChannels),
                                               out + made * kClickChannels, uint32_t(wanted - made));
    ok = n >= 0;
    if (ok) made += n;
  }
  QzAudio_Resample2Close(r);
  if (!ok) {
    App_FreeZeroed(out);
    return nullptr;
  }
  *framesOut = int32_t(made);
  return out;
}

// A stereo float sound at `rate` brought to the click format's rate.
int32_t FinishClick(float* stereo, int32_t frames, uint32_t rate, const WAVEFORMATEX* clickFormat, float** out) {
  // Takes over `stereo`: it is either handed on through `out` or freed here. Null is accepted so
  // that callers can pass the result of ToStereoFloat straight in, and a failed conversion becomes
  // 0 frames.
  if (!stereo) return 0;
  if (rate != clickFormat->nSamplesPerSec) {
    int32_t made = 0;
    float* resampled = ResampleWhole(stereo, frames, rate, clickFormat->nSamplesPerSec, &made);
    App_FreeZeroed(stereo);
    if (!resampled || made <= 0) {
      App_FreeZeroed(resampled);
      return 0;
    }
    stereo = resampled;
    frames = made;
  }
  *out = stereo;
  return frames;
}

// Leaves the pointers null and the counts 0, which is what MixClicks and Metronome_RebuildBuffers
// test to see that a click is missing. The beats are owned separately and stay.
void FreeClicks(Metronome* m) {
  App_FreeZeroed(m->normalClick);
  App_FreeZeroed(m->accentClick);
  m->normalClick = m->accentClick = nullptr;
  m->normalFrames = m->accentFrames = 0;
}

WAVEFORMATEX ClickFormat(uint32_t rate) { return ConverterFormat_Make(QZSAMPLE_FLOAT32, kClickChannels, rate); }

// Samples per measure at the rate, truncated.
int64_t MeasureSamples(const QZTIMESETTINGS* time, uint32_t rate) {
  // Four beats at 130 per minute and 44,100 Hz are 4 x 60 x 44,100 / 130 = 81,415.38, so 81,415
  // samples. The tempo must not be 0; callers check with ValidTime first.
  return int64_t(time->beatsPerMeasure * kSecondsPerMinute * rate / time->tempo);
}

// Guards the divisions by tempo and by beats per measure in the code that follows it.
bool ValidTime(const QZTIMESETTINGS* time) { return time && time->tempo > 0.0 && time->beatsPerMeasure > 0; }

// Held while the clicks are rebuilt; the mixer only tries it and is silent meanwhile.
SRWLOCK g_clicksLock = SRWLOCK_INIT;
// The tempo and meter the engine's clicks were last built for.
struct BuiltClicks {
  double tempo;
  uint16_t beats;
};
// Zeros match no valid tempo, so the first Metronome_OnTimeChanged with valid settings and an
// engine rebuilds.
BuiltClicks g_built = {0, 0};
// The thread inside Metronome_Rebuild, 0 when none is.
std::atomic<DWORD> g_rebuildingThread{0};

const QZTIMESETTINGS* ActiveTime() { return App_CurrentProject ? &App_CurrentProject->time : &App_TimeFormat; }
// The current project's tempo map when it holds points, else null (one tempo throughout).
const QZTEMPOMAP* ActiveMap() {
  return App_CurrentProject && App_CurrentProject->tempoMap.points ? &App_CurrentProject->tempoMap : nullptr;
}

}  // namespace

// Zeroed memory means no clicks and no beats, so Metronome_Mix answers METRONOME_NO_CLICKS until a
// rebuild has filled the object.
HRESULT Metronome_Create(Metronome** out) {
  if (!out) return E_POINTER;
  *out = static_cast<Metronome*>(App_AllocZeroed(sizeof(Metronome)));
  return *out ? S_OK : E_OUTOFMEMORY;
}

void Metronome_Destroy(Metronome** metronome) {
  if (!metronome || !*metronome) return;
  FreeClicks(*metronome);
  MetronomeBeats_Free(&(*metronome)->beats);
  App_FreeZeroed(*metronome);
  *metronome = nullptr;
}

int32_t Metronome_LoadWaveClick(const void* image, size_t bytes, const WAVEFORMATEX* clickFormat, float** out) {
  if (out) *out = nullptr;
  // More than 44 bytes means that every fixed header offset below can be read and that at least
  // one data byte follows.
  if (!image || !clickFormat || !out || bytes <= kWaveHeaderBytes) return 0;
  const auto* p = static_cast<const uint8_t*>(image);
  if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + kWaveTagAt, "WAVE", 4) != 0) return 0;
  const uint16_t tag = ReadLe<uint16_t>(p + kFormatTagAt);
  const uint16_t channels = ReadLe<uint16_t>(p + kChannelsAt);
  const uint32_t rate = ReadLe<uint32_t>(p + kRateAt);
  const uint16_t bits = ReadLe<uint16_t>(p + kBitsAt);
  // The data may claim more than the image holds: only what is there is read.
  const uint32_t dataLength = uint32_t(std::min<size_t>(ReadLe<uint32_t>(p + kDataLengthAt), bytes - kWaveHeaderBytes));
  if ((tag != kTagPcm && tag != kTagFloat) || !channels || !rate || !dataLength) return 0;
  const QzSampleType type = QzSampleType_FromBits(tag == kTagFloat, bits);
  const uint32_t frameBytes = QzAudio_SampleBytes(type) * channels;
  // Catches a bit depth that gives no sample size, before it would be a divisor.
  if (!frameBytes) return 0;
  // A partial frame at the end is dropped: 1,003 bytes of 16-bit stereo are 250 frames of 4 bytes.
  const uint32_t frames = dataLength / frameBytes;
  if (!frames) return 0;
  return FinishClick(ToStereoFloat(p + kWaveHeaderBytes, type, channels, frames), int32_t(frames), rate, clickFormat,
                     out);
}

int32_t Metronome_LoadResourceClick(HMODULE module, int id, float** out, const WAVEFORMATEX* clickFormat) {
  if (out) *out = nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"WAVE");
  if (!found) return 0;
  // Resource memory belongs to the module and needs no release. The click is a converted copy, so
  // it does not depend on the module staying loaded.
  HGLOBAL loaded = LoadResource(module, found);
  const void* image = loaded ? LockResource(loaded) : nullptr;
  return Metronome_LoadWaveClick(image, SizeofResource(module, found), clickFormat, out);
}

int32_t Metronome_LoadStreamClick(IQzReadAudioStream* stream, int32_t maxFrames, const WAVEFORMATEX* clickFormat,
                                  float** out) {
  if (out) *out = nullptr;
  if (!stream || !clickFormat || !out || maxFrames <= 0) return 0;
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  int64_t length = 0;
  if (FAILED(stream->GetFormat(&info)) || FAILED(stream->GetSampleCount(&length))) return 0;
  const _qzwaveformat& w = info.format.wave;
  const QzSampleType type = QzSampleType(w.sampleType);
  // Only tightly packed frames pass, since the buffer sizes and offsets below are all multiples of
  // blockAlign. A format with padded samples gives no click.
  if (!w.sampleRate || !w.channels || !w.blockAlign || QzAudio_SampleBytes(type) * w.channels != w.blockAlign)
    return 0;
  // One beat at the click rate, in source frames.
  int64_t want = maxFrames;
  if (w.sampleRate != clickFormat->nSamplesPerSec) {
    // This resampler converts nothing; it is opened only to ask how much source one beat needs. A
    // beat of 22,050 frames at 44,100 Hz takes about 24,000 frames of a 48,000 Hz stream.
    QZRESAMPLE2 r = nullptr;
    if (FAILED(QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, kClickChannels,
                                       double(clickFormat->nSamplesPerSec) / w.sampleRate, kClickResampleQuality, &r)))
      return 0;
    want = QzAudio_Resample2GetSrcFromDst(r, maxFrames);
    QzAudio_Resample2Close(r);
  }
  want = std::min(want, length);
  // The byte count must fit the 32-bit sizes given to the memory token and to ReadSamples. An
  // empty stream ends here too.
  if (want <= 0 || want * w.blockAlign > INT32_MAX) return 0;
  std::vector<uint8_t> raw;
  try {
    raw.resize(size_t(want) * w.blockAlign);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  int64_t got = 0;
  // A read may return less than asked, so the loop goes on from the frames already received. The
  // token is made anew each time to point at the unfilled rest.
  while (got < want) {
    _qzmemorytoken token;
    QzMemoryToken_Init(&token, raw.data() + got * w.blockAlign, uint32_t((want - got) * w.blockAlign));
    int32_t read = 0;
    const HRESULT hr = stream->ReadSamples(got, token, int32_t(want - got), &read);
    if (FAILED(hr)) return 0;
    // A stream that ends before its stated length still gives a click from what was read; only a
    // failed read discards it.
    if (read <= 0) break;
    got += read;
  }
  if (got <= 0) return 0;
  int32_t frames = FinishClick(ToStereoFloat(raw.data(), type, w.channels, uint32_t(got)), int32_t(got),
                               w.sampleRate, clickFormat, out);
  // The resampler's output of a cut sound may run a frame or two past the beat.
  return std::min(frames, maxFrames);
}

int32_t Metronome_LoadFileClick(const wchar_t* path, int32_t maxFrames, const WAVEFORMATEX* clickFormat, float** out) {
  if (out) *out = nullptr;
  if (!path || !*path) return 0;
  MediaList* list = MediaList_GetGlobal();
  if (!list) return 0;
  QZMEDIA* media = nullptr;
  {
    // The lock covers just the change to the media list. It is let go before the audio is read and
    // taken again for the release, so decoding does not hold the project. Without a project the
    // load goes ahead.
    ProjectLockGuard lock(App_CurrentProject, QZLOCK_MODIFY);
    if (App_CurrentProject && FAILED(lock.Result())) return 0;
    int added = 0;
    if (FAILED(list->FindOrCreate(path, nullptr, &media, 0, &added, 0)) || !media) return 0;
    // This reference keeps the entry alive while the lock is open and is paired with ReleaseEntry
    // below. Every path after it must reach that release, so add no early return in between.
    if (FAILED(list->AddRef(media))) return 0;
  }
  int32_t frames = 0;
  IQzReadAudioStream* audio = nullptr;
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  if (stream && SUCCEEDED(MediaStream_GetAudioStream(stream, &audio)) && audio) {
    frames = Metronome_LoadStreamClick(audio, maxFrames, clickFormat, out);
    audio->Release();
  }
  {
    ProjectLockGuard lock(App_CurrentProject, QZLOCK_MODIFY);
    list->ReleaseEntry(media);
  }
  return frames;
}

HRESULT Metronome_RebuildBuffers(Metronome* m, const QZTIMESETTINGS* time, HMODULE resources,
                                 MetronomeClickPrefs* prefs, int32_t* active) {
  // Invalid settings are refused before anything is freed, so the old clicks survive that error.
  // On every later path they are gone.
  if (!m || !ValidTime(time)) return E_INVALIDARG;
  FreeClicks(m);
  m->clickFormat = ClickFormat(METRONOME_CLICK_RATE);
  const int64_t measure = MeasureSamples(time, METRONOME_CLICK_RATE);
  // The 81,415 samples of four beats at 130 per minute give beats of 20,353 samples with 3 left
  // over, and a measureLength of 81,412.
  m->beatLength = int32_t(measure / time->beatsPerMeasure);
  m->beatRemainder = int32_t(measure % time->beatsPerMeasure);
  m->measureLength = time->beatsPerMeasure * m->beatLength;
  if (m->beatLength <= 0 || FAILED(MetronomeBeats_SetConstant(&m->beats, time->tempo))) {
    if (active) *active = 0;
    return S_FALSE;
  }
  // The preferences are written back. One good file is enough to keep the file setting on, with
  // the built-in sound filling in for the other.
  if (prefs && prefs->useDefaultTicks == 0) {
    m->normalFrames = Metronome_LoadFileClick(prefs->tickFile, m->beatLength, &m->clickFormat, &m->normalClick);
    if (!m->normalFrames) prefs->tickFile[0] = 0;
    m->accentFrames = Metronome_LoadFileClick(prefs->accentFile, m->beatLength, &m->clickFormat, &m->accentClick);
    if (!m->accentFrames) prefs->accentFile[0] = 0;
    if (!m->normalFrames && !m->accentFrames) prefs->useDefaultTicks = 1;
    if (m->normalFrames && m->accentFrames) return S_OK;
  }
  // Only a click still missing is loaded, so a file click is never overwritten. Resource clicks
  // are not limited to a beat as file clicks are; MixClicks cuts them at the next beat.
  if (!m->normalFrames)
    m->normalFrames = Metronome_LoadResourceClick(resources, METRONOME_RESOURCE_NORMAL, &m->normalClick, &m->clickFormat);
  if (!m->accentFrames)
    m->accentFrames = Metronome_LoadResourceClick(resources, METRONOME_RESOURCE_ACCENT, &m->accentClick, &m->clickFormat);
  if (!m->normalFrames || !m->accentFrames) {
    if (active) *active = 0;
    return S_FALSE;
  }
  return S_OK;
}

void Metronome_Rebuild() {
  CQZAudio5Engine* engine = AudioEngine_Current();
  Metronome* m = engine ? engine->GetMetronome() : nullptr;
  if (!m) return;
  // A click file is opened as media: one that is no sound may be read as a
  // project, whose own time settings ask for a rebuild on this thread while
  // this one holds the clicks. That asking is this rebuild's own: let it go.
  const DWORD self = GetCurrentThreadId();
  // When the exchange fails, `idle` receives the id of the thread inside, so it equals `self` only
  // for a nested call. Going on from there would deadlock, because an SRW lock cannot be taken
  // twice by one thread. A call from another thread continues and waits at the lock.
  DWORD idle = 0;
  if (!g_rebuildingThread.compare_exchange_strong(idle, self) && idle == self) return;
  struct RebuildEnds {
    DWORD self;
    ~RebuildEnds() {
      // Clears the mark only if it holds this thread's id, so a thread that came in during
      // another's rebuild does not erase the other's mark. The exchange needs a variable it can
      // write to, hence the copy.
      DWORD mine = self;
      g_rebuildingThread.compare_exchange_strong(mine, 0);
    }
  } ends{self};
  // Playback is stopped before the clicks lock is taken, so the stop never runs with the lock
  // held.
  if (TransportClient_IsPlayingAny()) {
    TransportClient_StopPlayback();
    TransportClient_StopPreview();
  }
  const QZTIMESETTINGS* time = ActiveTime();
  // A block still being mixed finds the clicks taken and plays none.
  AcquireSRWLockExclusive(&g_clicksLock);
  Metronome_RebuildBuffers(m, time, GetModuleHandleW(nullptr), &g_appPrefs.metronomeClicks, &g_appPrefs.metronomeActive);
  // The beats follow the tempo map's points; without memory for them the clicks keep one tempo.
  if (const QZTEMPOMAP* map = ActiveMap(); map && m->beatLength > 0) {
    // The mapped beats are built aside, and the constant ones are freed only once that has
    // succeeded. The assignment then hands the new beats' storage to the metronome.
    MetronomeBeats mapped = {};
    if (SUCCEEDED(MetronomeBeats_TakeMap(&mapped, time->tempo, map))) {
      MetronomeBeats_Free(&m->beats);
      m->beats = mapped;
    }
  }
  // Recorded even when no clicks could be made, so that unchanged settings do not start another
  // rebuild on each notice.
  g_built.tempo = time->tempo;
  g_built.beats = time->beatsPerMeasure;
  ReleaseSRWLockExclusive(&g_clicksLock);
}

namespace {

// Runs with g_clicksLock held, since it may replace the clicks, beat lengths and format. A return
// of METRONOME_NO_CLICKS leaves the buffer untouched.
int32_t MixClicks(Metronome* m, const QZTIMESETTINGS* time, const WAVEFORMATEX* node, void* buffer,
                  int64_t position, int32_t frames, const MetronomeLoop* loop, int32_t* active) {
  if (!m || !node || !buffer || frames <= 0 || !ValidTime(time)) return METRONOME_NO_CLICKS;
  if (!m->normalClick || !m->accentClick || (active && *active == 0)) return METRONOME_NO_CLICKS;
  if (QzAudio_GetSampleType(node) != QZSAMPLE_FLOAT32 || node->nChannels == 0 || node->nSamplesPerSec == 0)
    return METRONOME_NO_CLICKS;
  // The resampled clicks are kept, so the cost falls on the first block at a new rate and later
  // blocks skip this. The next rebuild goes back to METRONOME_CLICK_RATE.
  if (node->nSamplesPerSec != m->clickFormat.nSamplesPerSec) {
    int32_t normalFrames = 0, accentFrames = 0;
    float* normal = ResampleWhole(m->normalClick, m->normalFrames, m->clickFormat.nSamplesPerSec,
                                  node->nSamplesPerSec, &normalFrames);
    float* accent = ResampleWhole(m->accentClick, m->accentFrames, m->clickFormat.nSamplesPerSec,
                                  node->nSamplesPerSec, &accentFrames);
    // Both sounds must be ready before the old pair is freed, so a failure leaves the stored
    // clicks and their format matching. Turning the switch off keeps later blocks from repeating
    // the attempt.
    if (!normal || !accent) {
      App_FreeZeroed(normal);
      App_FreeZeroed(accent);
      if (active) *active = 0;
      return METRONOME_NO_CLICKS;
    }
    FreeClicks(m);
    m->normalClick = normal, m->normalFrames = normalFrames;
    m->accentClick = accent, m->accentFrames = accentFrames;
    // The measure is a whole number of beats, so that every measure's first
    // beat is the accent however the rate divides.
    m->beatLength = CeilToInt(double(MeasureSamples(time, node->nSamplesPerSec)) / time->beatsPerMeasure);
    m->measureLength = time->beatsPerMeasure * m->beatLength;
    m->clickFormat = ClickFormat(node->nSamplesPerSec);
  }
  if (m->beatLength <= 0 || m->measureLength <= 0) return METRONOME_NO_CLICKS;
  // At 120 beats per minute and 44,100 Hz a beat is 22,050 samples, so a loop of 11,025 is silent
  // while the position is inside it. Outside the loop's range the clicks sound as usual.
  if (loop && loop->looping && loop->length < m->beatLength && position >= loop->start &&
      position < loop->start + loop->length)
    return METRONOME_NO_CLICKS;

  if (m->beats.count <= 0) return METRONOME_NO_CLICKS;

  const uint32_t channels = node->nChannels, rate = node->nSamplesPerSec;
  auto* out = static_cast<float*>(buffer);
  // Clicks cover only parts of the block, so the gaps between them need silence written first.
  QzAudio_FillSilence(out, QZSAMPLE_FLOAT32, uint32_t(frames), channels);
  // Measure 1 begins at the ruler offset, which may fall between samples.
  const double rulerSamples = double(time->rulerOffset) * rate / kTimeUnitsPerSecond;
  const int64_t end = position + frames;
  // The beat whose click may still sound at the buffer's first frame.
  int64_t beat = MetronomeBeats_BeatAt(&m->beats, (double(position) - rulerSamples) / rate);
  while (MetronomeBeats_Sample(&m->beats, beat, rulerSamples, rate) > position) --beat;
  while (MetronomeBeats_Sample(&m->beats, beat + 1, rulerSamples, rate) <= position) ++beat;
  // After the two corrections above, `start` is at or before `position` and the next beat is after
  // it. The search thus begins with the one beat whose click can reach into this block.
  int64_t start = MetronomeBeats_Sample(&m->beats, beat, rulerSamples, rate);
  while (start < end) {
    const int64_t next = MetronomeBeats_Sample(&m->beats, beat + 1, rulerSamples, rate);
    const bool accent = MetronomeBeats_IsAccent(&m->beats, beat, time->beatsPerMeasure);
    const float* click = accent ? m->accentClick : m->normalClick;
    const int32_t clickFrames = accent ? m->accentFrames : m->normalFrames;
    // A click sounds from its beat until it ends or the next beat begins.
    const int64_t from = std::max(start, position), to = std::min({start + clickFrames, next, end});
    // With a beat at 1,000, a click of 2,000 frames, the next beat at 23,050 and a block of 512 at
    // 1,500, the range is 1,500 to 2,012 and the click is read from its frame 500. The range is
    // empty when the click ended before the block.
    if (from < to) {
      const uint32_t n = uint32_t(to - from);
      const float* in = click + (from - start) * kClickChannels;
      float* at = out + size_t(from - position) * channels;
      if (channels == kClickChannels) {
        QzAudio_Copy(at, QZSAMPLE_FLOAT32, in, QZSAMPLE_FLOAT32, n, kClickChannels, 1.0f);
      } else if (channels == 1) {
        QzAudio_ChannelChangeAvg(at, in, QZSAMPLE_FLOAT32, n, kClickChannels);
      } else {
        // Each side goes to its own one of the first two channels; the others keep the silence
        // written above.
        QzAudio_MixChannels(at, channels, 0, in, kClickChannels, 0, n, 1.0f);
        QzAudio_MixChannels(at, channels, 1, in, kClickChannels, 1, n, 1.0f);
      }
    }
    ++beat;
    start = next;
  }
  return frames;
}

}  // namespace

int32_t Metronome_Mix(Metronome* m, const QZTIMESETTINGS* time, const WAVEFORMATEX* node, void* buffer,
                      int64_t position, int32_t frames, const MetronomeLoop* loop, int32_t* active) {
  // The lock is exclusive, not shared, because mixing can change the metronome itself. Keeping it
  // in this wrapper lets MixClicks return early anywhere without leaving it held.
  if (!TryAcquireSRWLockExclusive(&g_clicksLock)) return METRONOME_NO_CLICKS;
  const int32_t made = MixClicks(m, time, node, buffer, position, frames, loop, active);
  ReleaseSRWLockExclusive(&g_clicksLock);
  return made;
}

void Metronome_OnTimeChanged() {
  const QZTIMESETTINGS* time = ActiveTime();
  CQZAudio5Engine* engine = AudioEngine_Current();
  if (!engine) return;
  bool same = time->tempo == g_built.tempo && time->beatsPerMeasure == g_built.beats;
  // A tempo point added, moved or changed on the map moves the beats after it.
  const Metronome* m = engine->GetMetronome();
  const QZTEMPOMAP* map = ActiveMap();
  // The map is read only when tempo and meter already match, as a difference there decides the
  // matter. If the map's beats cannot be built, `same` stays true and the present clicks go on.
  if (same && m && map) {
    MetronomeBeats now = {};
    if (SUCCEEDED(MetronomeBeats_TakeMap(&now, time->tempo, map))) same = MetronomeBeats_Same(&now, &m->beats);
    MetronomeBeats_Free(&now);
  }
  if (!same) Metronome_Rebuild();
}
