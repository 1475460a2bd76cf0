/*
 * Plays one media stream outside the mix through two separate players, one for media previews and
 * one for an event's stream. The preview works out its converter request on each read and rebuilds
 * its chain when the request has changed, while the event stream fixes its request when it is
 * opened. Reads pull frames from the chain into the caller's buffer until it is full or the chain
 * gives no more. Releasing a stream resets the chain but keeps the request, from which the next
 * read builds it again.
 */
#include "audio/engine/mediapreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "audio/engine/audiomixer.h"
#include "audio/engine/engine.h"
#include "audio/engine/graph/eventchain.h"
#include "audio/engine/graph/formatstages.h"
#include "audio/engine/peakstreamreader.h"
#include "audio/engine/graph/resampleworker.h"
#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "kernel/base/qzsectionlock.h"

PreviewChainPrefs g_previewChainPrefs;

namespace {

using Lock = QzSectionLock;

constexpr uint32_t kStretchMethodShift = 2;
constexpr uint32_t kStretchMethodMask = 0x3;
constexpr uint32_t kStretchVarispeed = 0x2;
constexpr uint32_t kStretchFormant = 0x10;
constexpr uint32_t kEventLoopFlag = 0x100;
constexpr uint32_t kLoopOneShot = 0x1, kLoopTempoKnown = 0x4, kLoopOneShotUnlessTempo = 0x8, kLoopNoTempo = 0x20;
// Factors this close to 1 are set to exactly 1, so that rounding in a product or a power does not
// count as a pitch change.
constexpr double kUnityLow = 0.99999999999, kUnityHigh = 1.00000000001;
constexpr uint32_t kReadAheadPriorityStep = 100;
constexpr int32_t kResampleQualityMax = 2;
constexpr int32_t kAudioEventType = 2;

// One single-stream player: its reader on the stream, its chain and its own
// buffer pool (the preview runs on the clock's thread beside the mix).
struct SingleStream {
  // Held by the public functions around their use of the player; Drop, Open and LoadLoop take no
  // lock and count on the caller's.
  CRITICAL_SECTION lock;
  CQzAudioPeakStreamReader* reader = nullptr;
  IQzReadAudioStream* stream = nullptr;
  ConverterChain* chain = nullptr;
  ConverterPool* pool = nullptr;
  // What the chain was last asked to be. It outlives a chain reset, so the chain can be built
  // again; valid is 0 until a request is set.
  ConverterRequest request = {};
  const QZPROJECT* project = nullptr;
  WAVEFORMATEX output = {};
  PreviewChainRequest preview = {};
  EventLoopCopy* loop = nullptr;  // the media's loop in memory while loops preview at the project's tempo
  PreviewLoopInfo loopInfo = {};
  int32_t builds = 0;
  std::vector<float> scratch;  // the render hook's block
  SingleStream() { InitializeCriticalSection(&lock); }

  // Copes with parts that were not made, so Open can call it halfway through. The chain goes
  // before the loop and the stream, because its request can point at both.
  void Drop() {
    // Loads the read-ahead queued for the stream must not run once it is let go.
    if (stream) {
      CQZAudio5Engine* engine = AudioEngine_Current();
      if (DiskReader* disk = engine ? engine->GetDiskReader() : nullptr) DiskReader_Purge(disk, stream);
    }
    delete chain;
    chain = nullptr;
    EventLoop_Free(loop);
    loop = nullptr;
    loopInfo = {};
    if (pool) ConverterPool_Destroy(pool);
    pool = nullptr;
    delete reader;
    reader = nullptr;
    if (stream) stream->Release();
    stream = nullptr;
    request = {};
    project = nullptr;
  }

  // Closes the earlier media first, so a failed open does not leave it playing. On failure the
  // chain is null, which the reads test before they use the player. On success the chain exists
  // but is not built yet: that needs a request.
  HRESULT Open(QZPROJECT* owner, MediaStream* media, const WAVEFORMATEX* format) {
    Drop();
    CQZAudio5Engine* engine = AudioEngine_Current();
    DiskReader* disk = engine ? engine->GetDiskReader() : nullptr;
    if (!disk || !format) return E_UNEXPECTED;
    HRESULT hr = MediaStream_GetAudioStream(media, &stream);
    if (FAILED(hr) || !stream) return FAILED(hr) ? hr : QZ_E_DISKREADER_NOSTREAM;
    reader = PeakStreamReader_CreateForMedia(media);
    chain = new (std::nothrow) ConverterChain(disk);
    if (!chain) {
      Drop();
      return E_OUTOFMEMORY;
    }
    hr = ConverterPool_Create(&pool);
    if (FAILED(hr)) {
      Drop();
      return hr;
    }
    project = owner;
    output = *format;
    builds = 0;
    if (g_appPrefs.previewLoopsAtProjectTempo) LoadLoop(media);
    return S_OK;
  }

  // The media's beats, and its frames in memory for the loop-tempo stage;
  // media without beat information (or too long to hold) play as they stand.
  void LoadLoop(MediaStream* media) {
    double tempo = 0;
    QzLoopInfo info{};
    if (MediaStream_GetLoopTempo(media, &tempo, &info) != S_OK || !(tempo > 0)) return;
    if (FAILED(EventLoop_Load(stream, info.beats, tempo, &loop))) loop = nullptr;
    // The record belongs to the loaded copy, which is why Drop clears loopInfo together with loop.
    loopInfo = {EventLoop_Source(loop), info.flags, info.tempo, info.beats};
  }
};

DiskReader* EngineReader() {
  CQZAudio5Engine* engine = AudioEngine_Current();
  return engine ? engine->GetDiskReader() : nullptr;
}

// Under the player's lock: a chain torn down by a stream release (or never
// built) is built again from the request, through the engine's disk reader of now.
HRESULT Rebuild(SingleStream& s) {
  // The engine's reader may have changed since the chain was made, so it is set anew before the
  // build.
  s.chain->SetReader(EngineReader());
  ++s.builds;
  const HRESULT hr = s.chain->Build(&s.request);
  // A build that reports an error but leaves the chain built counts as success, and the chain is
  // played as it is.
  return FAILED(hr) && !s.chain->IsBuilt() ? hr : S_OK;
}

SingleStream& Preview() {
  static SingleStream* preview = new SingleStream;  // lives as long as the process
  return *preview;
}
// A second instance with its own lock, so reading an event's stream does not wait for the preview
// or disturb its chain.
SingleStream& EventStreamPlayer() {
  static SingleStream* player = new SingleStream;
  return *player;
}

// An octave up (12) gives 2, an octave down (-12) gives 0.5, and 0 gives 1.
double SemitonesToFactor(double semitones) { return std::pow(2.0, semitones / 12.0); }


// The method sits in bits 2 and 3 of the stretch word: 0x1a gives (0x1a >> 2) & 3 = 2, with the
// varispeed and formant bits set beside it.
uint32_t StretchMethodOf(const QZEVENT* event) { return (event->audio.stretch >> kStretchMethodShift) & kStretchMethodMask; }

// The project's setting is held to 0 to 2; without a project the quality is RESAMPLE_GOOD.
int32_t ResampleQualityOf(const QZPROJECT* project) {
  return project ? std::clamp<int32_t>(project->audioEngineSetting, 0, kResampleQualityMax) : int32_t(RESAMPLE_GOOD);
}

// Returns 0 when the format cannot be had and then leaves *blockAlign untouched, so callers set it
// to 0 beforehand. Stereo at 24 bits gives a block align of 6.
int32_t StreamRate(IQzReadAudioStream* stream, int32_t* blockAlign) {
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  if (FAILED(stream->GetFormat(&info))) return 0;
  *blockAlign = int32_t(info.format.wave.channels) * int32_t(info.format.wave.bitsPerSample / 8);
  return int32_t(info.format.wave.sampleRate);
}

// Asks the disk reader for the ten blocks ahead of output position `reached`.
void ReadAhead(const ConverterRequest& request, int64_t reached) {
  CQZAudio5Engine* engine = AudioEngine_Current();
  DiskReader* disk = engine ? engine->GetDiskReader() : nullptr;
  // A request with loop information is left out, since its frames were loaded into memory when the
  // media was opened.
  if (!disk || !request.stream || request.loopInformation || !request.outputFormat.nSamplesPerSec) return;
  int32_t align = 0;
  const int32_t rate = StreamRate(request.stream, &align);
  const int64_t blockBytes = DiskReader_GetBlockSize(disk);
  if (rate <= 0 || align <= 0 || blockBytes <= 0) return;
  // Media frames per output frame: media at 44100 played at 48000 with no pitch change gives
  // 0.91875, so output frame 48000 lies at media frame 44100.
  const double factor = request.pitchFactor * rate / request.outputFormat.nSamplesPerSec;
  const double tempo = request.tempoFactor == 0 ? 1.0 : request.tempoFactor;
  const double bytes = tempo * (double(reached) * align * factor);
  // The negated test also turns away NaN, and the upper bound keeps the conversion to int64_t
  // within range.
  if (!(bytes >= 0) || bytes > 9.0e18) return;
  const int64_t x = int64_t(bytes);
  // Rounds down to the start of the disk block and turns it into a frame. With blocks of 65536
  // bytes and an align of 4, byte 176400 lies in block 2, so first is 131072 / 4 = 32768 and step
  // is 16384.
  const int64_t first = (x / blockBytes) * blockBytes / align;
  const int64_t step = ((x / blockBytes) + 1) * blockBytes / align - first;
  for (int32_t i = 0; i < MEDIAPREVIEW_READAHEAD_BLOCKS; ++i) {
    HRESULT hr = S_OK;
    // The priority value grows with the distance: 100 for the block at the position, 1000 for the
    // tenth.
    ReadBuffer* block = DiskReader_RequestBlock(DISKUSE_MEDIA_PREVIEW, disk, request.stream, 0,
                                                int32_t(request.diskLoadMode), first + i * step,
                                                kReadAheadPriorityStep * uint32_t(i + 1), DISKREADER_WAIT_ISSUED, &hr);
    // Only the load is wanted here, so the block is handed back at once.
    if (block) DiskReader_ReleaseBlock(block);
  }
}

// Pulls `frames` frames of the chain from `position` into `buffer` (the chain's
// output format); what the chain does not give stays silent. Frames pulled.
int32_t PullInto(SingleStream& s, void* buffer, int64_t position, int32_t frames) {
  // Sizes come from the request's output format, so the buffer must hold that many bytes for each
  // frame asked for.
  const size_t frameBytes = s.request.outputFormat.nBlockAlign;
  int32_t done = 0;
  while (done < frames) {
    void* data = nullptr;
    int32_t got = 0;
    // The chain may give fewer frames than asked for, so the loop asks again from where the last
    // pull ended. A failure or an empty pull ends it, which keeps it from spinning at the end of
    // the media.
    const HRESULT hr = s.chain->Pull(s.pool, position + done, 0, frames - done, CONVERTER_FLAG_WAITDISK, &data, &got);
    if (FAILED(hr) || got <= 0 || !data) break;
    got = std::min(got, frames - done);
    std::memcpy(static_cast<uint8_t*>(buffer) + size_t(done) * frameBytes, data, size_t(got) * frameBytes);
    done += got;
  }
  return done;
}

}  // namespace

HRESULT PreviewChain_SetupParams(const QZPROJECT* project, IQzReadAudioStream* stream, int32_t serial,
                                 const PreviewLoopInfo* loop, const WAVEFORMATEX* output,
                                 const PreviewChainRequest* preview, ConverterRequest* request) {
  if (!request) return E_POINTER;
  ConverterRequest r = {};
  r.valid = 1;
  r.stream = stream;
  r.streamSerial = serial;
  r.diskUseBits = DISKUSE_MEDIA_PREVIEW;
  if (output) r.outputFormat = *output;
  r.resampleQuality = uint32_t(ResampleQualityOf(project));
  r.channelMode = CHANNELMODE_BOTH;
  if (preview) {
    r.firstChannel = preview->firstChannel;
    r.channelCount = preview->channelCount;
    // One channel on a stereo output is picked by mode: channel 0 as left only, any other as right
    // only. An event's own channel mode replaces this below.
    if (preview->channelCount == 1 && output && output->nChannels == 2)
      r.channelMode = preview->firstChannel == 0 ? CHANNELMODE_LEFT_ONLY : CHANNELMODE_RIGHT_ONLY;
  }
  const PreviewChainPrefs& prefs = g_previewChainPrefs;
  // The preferences decide the stretch unless the request names an event, whose own method and
  // mode then take over.
  r.stretchMethod = prefs.stretchMethod;
  r.stretchMode = prefs.stretchMethod == 2 ? prefs.stretchModeMethod2 : prefs.stretchModeOther;
  const QZEVENT* event = preview ? preview->event : nullptr;
  if (event) {
    r.channelMode = uint32_t(event->audio.channelMode);
    r.stretchMethod = StretchMethodOf(event);
    r.stretchMode = Event_GetStretchMode(event);
  }
  r.pitchFactor = 1.0;
  r.tempoFactor = 0;
  // Once this holds, the event's pitch further down is not applied, even for a one-shot that plays
  // as it stands.
  const bool loopTempo = loop && loop->record && !(preview && (preview->flags & PREVIEWREQUEST_NO_LOOP_TEMPO)) &&
                         g_appPrefs.previewLoopsAtProjectTempo;
  if (loopTempo) {
    const uint32_t f = loop->flags;
    // Flag 0x8 alone makes a one-shot; with 0x4 beside it (0xc) the tempo is known and the loop
    // follows the project.
    const bool oneShot = (f & kLoopOneShot) || ((f & kLoopOneShotUnlessTempo) && !(f & kLoopTempoKnown));
    const double tempo = App_TimeFormat.tempo;
    if (oneShot || (f & kLoopNoTempo) || !loop->beats) {
      // plays as it stands
    } else if (f & kLoopTempoKnown) {
      // A loop of 120 in a project at 100 gets 120 / 100 = 1.2.
      if (loop->tempo > 0 && tempo > 0) r.tempoFactor = loop->tempo / tempo;
    } else {
      // Without a known tempo the loop's record goes into the request. The factor is then the
      // project's tempo itself, such as 120, not a ratio, and is set only if the stream's length
      // and the beats give the loop a tempo of its own.
      r.loopInformation = loop->record;
      int64_t frames = 0;
      int32_t align = 0;
      const int32_t rate = stream ? StreamRate(stream, &align) : 0;
      if (stream && SUCCEEDED(stream->GetSampleCount(&frames)) && frames > 0 && rate > 0 &&
          loop->beats * 60.0 / (double(frames) / rate) > 0)
        r.tempoFactor = tempo;
    }
  } else if (event && event->type == kAudioEventType) {
    // For a pitch of 12 the factor is 2. Method 0 then gets a tempo factor of 0.5, method 1 a
    // pitch factor of 0.5 with a tempo factor of 2, and method 2 a pitch factor of 0.5 alone.
    // Method 3 ignores the pitch.
    const double factor = SemitonesToFactor(event->audio.pitch);
    switch (r.stretchMethod) {
      case 0:
        if (factor != 1.0) r.tempoFactor = 1.0 / factor;
        break;
      case 1:
        r.pitchFactor = 1.0 / factor;
        r.tempoFactor = factor;
        break;
      case 2:
        r.pitchFactor = 1.0 / factor;
        break;
      default:
        break;
    }
  }
  *request = r;
  return S_OK;
}

HRESULT MediaPreview_Open(QZPROJECT* project, MediaStream* stream, const WAVEFORMATEX* output,
                          const PreviewChainRequest* preview) {
  SingleStream& s = Preview();
  Lock lock(s.lock);
  // Opening with no stream closes the preview and counts as success.
  if (!stream) {
    s.Drop();
    return S_OK;
  }
  const HRESULT hr = s.Open(project, stream, output);
  if (FAILED(hr)) return hr;
  // Kept by value for the later reads, which make their request from it. An event named in it is
  // still held by pointer and is read again each time, so it must outlive the open preview.
  s.preview = preview ? *preview : PreviewChainRequest{};
  return S_OK;
}

HRESULT MediaPreview_Close() {
  SingleStream& s = Preview();
  Lock lock(s.lock);
  s.Drop();
  return S_OK;
}

namespace {

// The preview's frames at a chain position, under the preview lock.
int32_t ReadLocked(SingleStream& s, float* buffer, int64_t position, int32_t frames, double speed) {
  const size_t frameBytes = s.output.nBlockAlign ? s.output.nBlockAlign : sizeof(float) * 2;
  // Cleared before anything can fail, so a closed player, a speed out of bounds or a failed build
  // gives silence, with the full frame count still returned.
  std::memset(buffer, 0, size_t(frames) * frameBytes);
  if (!s.chain || !AudioMixer_SpeedInBounds(speed) || speed == 0)
    return frames;
  ConverterRequest request;
  // Made anew on each read so that changes to the preferences, the project's tempo or the event
  // are heard while the preview plays.
  PreviewChain_SetupParams(s.project, s.stream, 0, &s.loopInfo, &s.output, &s.preview, &request);
  // The preview's speed plays as a pitch (speed) change of the chain.
  request.pitchFactor *= speed;
  if (request.pitchFactor > kUnityLow && request.pitchFactor < kUnityHigh) request.pitchFactor = 1.0;
  // The chain is rebuilt only when something changed or a stream release reset it. The first read
  // after an open builds it here too.
  if (!ConverterRequest_Equal(request, s.request) || !s.chain->IsBuilt()) {
    s.request = request;
    // The new request is stored first because Rebuild builds from s.request; the reset clears the
    // chain of the old one.
    s.chain->Reset();
    if (FAILED(Rebuild(s))) return frames;
  }
  ReadAhead(s.request, position);
  PullInto(s, buffer, position, frames);
  return frames;
}

}  // namespace

int32_t MediaPreview_Read(float* buffer, int64_t position, int32_t frames, double speed) {
  if (!buffer || frames <= 0) return 0;
  SingleStream& s = Preview();
  Lock lock(s.lock);
  return ReadLocked(s, buffer, position, frames, speed);
}

ConverterRequest MediaPreview_GetRequest() {
  SingleStream& s = Preview();
  Lock lock(s.lock);
  return s.request;
}

int32_t MediaPreview_GetBuildCount() {
  SingleStream& s = Preview();
  Lock lock(s.lock);
  return s.builds;
}

void MediaPreview_RenderHook(void* /*context*/, float* buffer, uint32_t frames, uint32_t channels, int64_t position,
                             double speed) {
  // A speed of 0 has to leave here, before the division below.
  if (!buffer || !frames || channels != 2 || !speed) return;
  // The chain's position counts output frames at the preview's speed.
  const int64_t chainPosition = int64_t(std::floor(double(position) / speed));
  SingleStream& s = Preview();
  Lock lock(s.lock);
  std::vector<float>& scratch = s.scratch;
  scratch.resize(size_t(frames) * channels);
  if (ReadLocked(s, scratch.data(), chainPosition, int32_t(frames), speed) <= 0) return;
  // Adds to what the buffer already holds. ReadLocked clears its block first, so frames the chain
  // did not give add nothing.
  for (size_t i = 0; i < scratch.size(); ++i) buffer[i] += scratch[i];
}

// Only methods 0 and 2 carry a mode, each in its own field; -1 stands for none and is also the
// answer for null and for events that are not audio.
int32_t Event_GetStretchMode(const QZEVENT* event) {
  if (!event || event->type != kAudioEventType) return -1;
  switch (StretchMethodOf(event)) {
    case 0: return event->audio.valueA;
    case 2: return event->audio.valueB;
    default: return -1;
  }
}

HRESULT EventStream_Open(QZPROJECT* project, MediaStream* stream, const WAVEFORMATEX* output, const QZEVENT* event) {
  if (!stream || !output || !event) return E_POINTER;
  SingleStream& s = EventStreamPlayer();
  Lock lock(s.lock);
  HRESULT hr = s.Open(project, stream, output);
  if (FAILED(hr)) return hr;
  const uint32_t stretch = event->audio.stretch;
  const uint32_t method = StretchMethodOf(event);
  const bool varispeed = (stretch & kStretchVarispeed) != 0;
  const void* loop = nullptr;  // loop information of the stream: not carried by our streams yet
  double pitch = 1.0, tempo = 0;
  // Method 3 plays at the media's own rate and pitch. With varispeed the rate moves the pitch too:
  // rate 2 gives pitch 2 and no tempo change. Otherwise the two are separate: rate 2 gives tempo
  // 0.5, and a pitch of 12 gives pitch 2.
  if (method == 3) {
    pitch = 1.0, tempo = 0;
  } else if (varispeed) {
    pitch = event->rate, tempo = 0;
  } else {
    pitch = SemitonesToFactor(event->audio.pitch);
    // A rate of 0 cannot be inverted and gives 0, the value for no tempo change.
    tempo = event->rate != 0 ? 1.0 / event->rate : 0;
  }
  if (pitch > kUnityLow && pitch < kUnityHigh) pitch = 1.0;
  ConverterRequest r = {};
  r.valid = 1;
  r.stream = s.stream;
  r.streamSerial = 0;
  r.loopInformation = method == 1 && !varispeed ? loop : nullptr;
  r.pitchFactor = pitch;
  r.tempoFactor = tempo;
  r.stretchMethod = method;
  r.stretchMode = Event_GetStretchMode(event);
  r.loopFlag = (event->flags & kEventLoopFlag) ? 1 : 0;
  r.outputFormat = ConverterFormat_Normalised(*output);
  r.diskUseBits = DISKUSE_EVENT_STREAM;
  r.resampleQuality = uint32_t(ResampleQualityOf(project));
  r.channelMode = uint32_t(event->audio.channelMode);
  const QZTAKE* take = event->activeTake;
  // An event without an active take plays one channel, starting from the first.
  r.firstChannel = take ? uint16_t(take->firstChannel) : 0;
  r.channelCount = take ? uint16_t(take->channelCount) : 1;
  r.formantFactor = SemitonesToFactor(event->audio.second);
  r.formantFlag = (stretch & kStretchFormant) ? 1 : 0;
  s.request = r;
  // Built at once, unlike the preview's chain, so that a request that cannot be built fails the
  // open and leaves the player closed.
  hr = s.chain->Build(&s.request);
  if (FAILED(hr) && !s.chain->IsBuilt()) {
    s.Drop();
    return hr;
  }
  ++s.builds;
  return S_OK;
}

int32_t EventStream_Read(void* buffer, int64_t position, int32_t frames) {
  if (!buffer || frames <= 0) return 0;
  SingleStream& s = EventStreamPlayer();
  Lock lock(s.lock);
  if (!s.chain || !s.request.valid) return 0;
  // The chain is missing here only after a stream release, and the request kept from the open
  // brings it back.
  if (!s.chain->IsBuilt() && FAILED(Rebuild(s))) return 0;
  // Returns the frames really pulled; the buffer is not cleared first, so what lies beyond that
  // count is as the caller left it.
  return PullInto(s, buffer, position, frames);
}

HRESULT EventStream_Close() {
  SingleStream& s = EventStreamPlayer();
  Lock lock(s.lock);
  s.Drop();
  return S_OK;
}

void MediaPreview_ReleaseStream(IQzReadAudioStream* stream) {
  // Null matches both players. The locks are taken one after the other and not together, and the
  // player keeps its stream reference and its request.
  for (SingleStream* player : {&Preview(), &EventStreamPlayer()}) {
    Lock lock(player->lock);
    // The chain lets go of the stream's reader and of its disk blocks; the
    // next read builds it again.
    if (player->chain && (!stream || player->stream == stream)) player->chain->Reset();
  }
}

ConverterRequest EventStream_GetRequest() {
  SingleStream& s = EventStreamPlayer();
  Lock lock(s.lock);
  // Returns a copy made under the lock; the stream it points at is not given an extra reference.
  return s.request;
}
