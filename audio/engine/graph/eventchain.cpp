/*
 * Turns a project event into the settings its playback chain runs on, and those settings into a
 * converter request. EventChain_FromEvent picks the stream to read, the media start and, for loops
 * that follow a tempo, a copy of the loop in memory; AudioEvent_MakeRequest then works out the
 * pitch and tempo factors from that state. The small predicates read the same flags and rate. The
 * request points at the loop the state holds, so EventChainState_Free has to wait until that loop
 * is no longer played. The stream is handed back beside the state and the caller releases it
 * separately.
 */
#include "audio/engine/graph/eventchain.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "audio/engine/graph/effectstage.h"
#include "kernel/base/qzmemorytoken.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/playbacksegments.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "model/mixer/audiographstream.h"

// `source.frames` points into `frames`, so the vector must keep its storage while the source is in
// use. A copy of this struct would still point at the first one's samples.
struct EventLoopCopy {
  QzLoopSource source = {};
  std::vector<uint8_t> frames;
};

namespace {

// Pitch factors strictly between these two bounds count as exactly 1, so a rounding error does not
// bring in a stretch.
constexpr double kEventChainUnityLow = 0.99999999999;
constexpr double kEventChainUnityHigh = 1.00000000001;
constexpr double kSemitonesPerOctave = 12.0;
constexpr double kEventChainSecondsPerMinute = 60.0;
constexpr uint32_t kEventPlaybackUse = 1;  // the disk use bit of event playback chains
constexpr int32_t kEventChainAudioEventType = 2;
constexpr uint32_t kEventChainStretchMethodShift = 2;
constexpr uint32_t kTrackPhaseInvert = 0x1;  // of the track's monitor and phase word
constexpr int64_t kMaxLoopSeconds = 60;   // longer loop media play without the loop-tempo stage
constexpr int32_t kLoopPieceFrames = 8192;
constexpr uint32_t kMaxLoopChannels = 2;

// 12 semitones give 2.0, -12 give 0.5 and 0 gives 1.0.
double EventChainSemitonesToFactor(double semitones) { return std::pow(2.0, semitones / kSemitonesPerOctave); }


// The loop of a stream with beat information, in memory; null without one
// (a one-shot, no tempo, a stream the loop renderer cannot play).
EventLoopCopy* LoopOf(MediaStream* stream, IQzReadAudioStream* audio) {
  double tempo = 0;
  QzLoopInfo info{};
  // Any result other than S_OK means no loop, other success codes included. A beat count of 0 is
  // let through, as EventLoop_Load works it out from the tempo.
  if (MediaStream_GetLoopTempo(stream, &tempo, &info) != S_OK || !(tempo > 0)) return nullptr;
  EventLoopCopy* loop = nullptr;
  return SUCCEEDED(EventLoop_Load(audio, info.beats, tempo, &loop)) ? loop : nullptr;
}

struct SubClip {
  MediaStream* parentStream;  // the parent media's first audio stream
  int64_t start, length;      // in the parent, 100-ns
  bool reversed;
};

// The sub-clip a pseudo media's stream plays of its parent; false for other media.
bool SubClipOf(MediaStream* stream, SubClip* out) {
  QZMEDIA* parent = nullptr;
  int32_t reversed = 0;
  // `out` may be partly filled when this returns false, so it counts only after true.
  if (!stream->media || !(stream->media->flags & QZMEDIA_F_PSEUDO) ||
      FAILED(stream->media->GetSourceMedia(&parent, &out->start, &out->length, &reversed)) || !parent)
    return false;
  out->parentStream = parent->FindStream(kMediaStreamAudio);
  out->reversed = reversed != 0;
  return out->parentStream != nullptr;
}

// The effect graph of the event, as the effect-chain stage runs it (referenced), or null.
IUnknown* EffectChainOf(const QZEVENT* event) {
  // The cast below depends on the ops check: fxGraph is taken for a CQzAudioGraph only while the
  // kernel's stream ops are in force.
  if (!AudioEventFx_HasPlugIns(&event->audio) || AudioGraphStream_Ops() != AudioGraphStream_KernelOps())
    return nullptr;
  IQzEventFxGraph* graph = nullptr;
  return SUCCEEDED(QzEventFxGraph_FromAudioGraph(static_cast<CQzAudioGraph*>(event->audio.fxGraph), &graph))
             ? graph
             : nullptr;
}

}  // namespace

float Event_GetPitchFactor(const QZEVENT* event) {
  return event && event->type == kEventChainAudioEventType ? float(EventChainSemitonesToFactor(event->audio.pitch)) : 1.0f;
}

// Needs the loop itself, not just the method: a method 1 event whose loop could not be loaded
// takes the ordinary stretch path in AudioEvent_MakeRequest.
bool EventChain_IsLoopTempo(const EventChainState& state) {
  return state.loop && EventChain_StretchMethod(state.flags) == STRETCHMETHOD_LOOP_TEMPO &&
         !(state.flags & EVENTCHAIN_F_VARISPEED);
}

double EventChain_MediaSpeed(const EventChainState& state) {
  return EventChain_StretchMethod(state.flags) == STRETCHMETHOD_NONE ? 1.0 : std::fabs(state.rate);
}

// Two reversals cancel out: a reversed sub-clip at speed -1 plays forwards. A negative rate
// without the varispeed flag does not count.
bool EventChain_PlaysBackwards(const EventChainState& state) {
  const bool negative = (state.flags & EVENTCHAIN_F_VARISPEED) && state.rate < 0;
  return state.reversed != negative;
}

// The rate is compared exactly, while the pitch gets the unity band because it comes out of pow.
// Rate 2 at pitch 0 stretches; rate 1 at pitch 0 does so only with the formant flag set and a
// factor other than 1.
bool EventChain_Stretches(const EventChainState& state) {
  const uint32_t method = EventChain_StretchMethod(state.flags);
  if (method == STRETCHMETHOD_NONE || (state.flags & EVENTCHAIN_F_VARISPEED) || state.rate == 0) return false;
  if (EventChain_IsLoopTempo(state)) return false;
  const double pitch = EventChainSemitonesToFactor(state.pitchSemitones);
  return std::fabs(state.rate) != 1.0 || !(pitch > kEventChainUnityLow && pitch < kEventChainUnityHigh) ||
         ((state.flags & EVENTCHAIN_F_FORMANT) && state.formantFactor != 1.0);
}

ConverterRequest AudioEvent_MakeRequest(IQzReadAudioStream* stream, const EventChainState& state,
                                        const WAVEFORMATEX& mix, int64_t mediaStart, const uint32_t key[2]) {
  ConverterRequest r = ConverterRequest_Make(stream, &mix);
  if (key) r.eventKey[0] = key[0], r.eventKey[1] = key[1];
  const uint32_t method = EventChain_StretchMethod(state.flags);
  const bool varispeed = (state.flags & EVENTCHAIN_F_VARISPEED) != 0;
  const bool loopTempo = EventChain_IsLoopTempo(state);
  double pitch = 1.0, tempo = 0.0;
  if (method == STRETCHMETHOD_NONE) {
    pitch = 1.0, tempo = 0.0;
  } else if (varispeed) {
    // A speed change goes wholly into the pitch factor. The rate keeps its sign, so -0.5 asks for
    // half speed backwards.
    pitch = state.rate, tempo = 0.0;
  } else if (loopTempo) {
    // The target tempo: the rate times the loop's own tempo.
    pitch = EventChainSemitonesToFactor(state.pitchSemitones);
    // At rate 1.25 a loop of 96 beats per minute gets a target of 120.
    tempo = state.rate * QzLoop_SourceTempo(state.loop);
  } else {
    pitch = EventChainSemitonesToFactor(state.pitchSemitones);
    // Here the tempo factor is a length ratio: rate 2 gives 0.5. Rate 0 gives 0 instead of a
    // division by zero.
    tempo = state.rate != 0 ? 1.0 / state.rate : 0.0;
  }
  tempo = std::fabs(tempo);
  // The band covers positive factors only, so this has to come before the sign flip; a reversed
  // pitch of nearly -1 would miss it.
  if (pitch > kEventChainUnityLow && pitch < kEventChainUnityHigh) pitch = 1.0;
  if (state.reversed) pitch = -pitch;
  r.pitchFactor = pitch;
  r.tempoFactor = tempo;
  r.loopInformation = loopTempo ? state.loop : nullptr;
  r.mediaStart = mediaStart;
  r.mediaOffset = 0;
  r.loopRegionStart = state.loopRegionStart;
  r.loopRegionLength = state.loopRegionLength;
  r.stretchMethod = method;
  r.stretchMode = state.stretchMode;
  r.loopFlag = (state.flags & EVENTCHAIN_F_LOOP) ? 1 : 0;
  r.outputFormat = ConverterFormat_Normalised(mix);
  r.diskUseBits = kEventPlaybackUse;
  r.resampleQuality = state.resampleQuality;
  r.channelMode = state.channelMode ? state.channelMode : CHANNELMODE_BOTH;
  r.firstChannel = state.firstChannel;
  r.channelCount = state.channelCount;
  r.formantFactor = state.formantFactor;
  r.formantFlag = (state.flags & EVENTCHAIN_F_FORMANT) ? 1 : 0;
  r.effectChain = state.effectChain;
  return r;
}

// Works on a local state and fills the outputs last, so a failure after the pointer check leaves
// an empty state, a null stream and start 0.
HRESULT EventChain_FromEvent(const QZEVENT* event, uint32_t resampleQuality, EventChainState* state,
                             IQzReadAudioStream** stream, int64_t* mediaStart) {
  if (!event || !state || !stream || !mediaStart) return E_POINTER;
  *state = EventChainState{};
  *stream = nullptr;
  *mediaStart = 0;
  const QZTAKE* take = event->activeTake;
  MediaStream* media = take ? Take_GetStream(take) : nullptr;
  IQzReadAudioStream* audio = nullptr;
  if (!media || FAILED(MediaStream_GetAudioStream(media, &audio)) || !audio) return E_FAIL;
  EventChainState s;
  s.rate = event->rate;
  s.resampleQuality = resampleQuality;
  s.firstChannel = uint16_t(take->firstChannel);
  s.channelCount = uint16_t(take->channelCount);
  if (event->flags & QZEVENT_F_LOOP) s.flags |= EVENTCHAIN_F_LOOP;
  int64_t start = Event_GetMediaStartTime(0, nullptr, event);
  if (event->type == kEventChainAudioEventType) {
    const uint32_t stretch = event->audio.stretch;
    // Moves the method from bit 2 of the event's word to bit 4 of the flags: method 2 is 0x8 there
    // and 0x20 here.
    s.flags |= ((stretch & QZSTRETCH_METHOD_MASK) >> kEventChainStretchMethodShift) << EVENTCHAIN_STRETCH_SHIFT;
    if (stretch & QZSTRETCH_F_PITCH_TIED) s.flags |= EVENTCHAIN_F_VARISPEED;
    if (stretch & QZSTRETCH_F_PITCH_OPTION) s.flags |= EVENTCHAIN_F_FORMANT;
    // The event's phase against its track's.
    const bool trackInvert = event->track && event->track->type == QZTRACK_AUDIO &&
                             (event->track->audio.monitorPhase & kTrackPhaseInvert);
    // Inverting both track and event cancels out, so the flag is set when exactly one of them
    // inverts.
    if (trackInvert != ((stretch & QZSTRETCH_F_PHASE_INVERT) != 0)) s.flags |= EVENTCHAIN_F_PHASE_INVERT;
    s.pitchSemitones = event->audio.pitch;
    s.formantFactor = Pitch_SemitonesToRatio(event->audio.second);
    s.stretchMode = Event_GetStretchModeValue(event);
    s.channelMode = event->audio.channelMode ? uint32_t(event->audio.channelMode) : CHANNELMODE_BOTH;
    s.effectChain = EffectChainOf(event);
    // EventChain_IsLoopTempo cannot serve here, because s.loop is not set yet.
    const bool loopTempo =
        EventChain_StretchMethod(s.flags) == STRETCHMETHOD_LOOP_TEMPO && !(s.flags & EVENTCHAIN_F_VARISPEED);
    // A reversed sub-clip plays its parent's media backwards; a sub-clip of a
    // loop that is not the loop as it stands plays from the parent's loop over
    // the sub-clip's region.
    SubClip clip;
    IQzReadAudioStream* parentAudio = nullptr;
    if (SubClipOf(media, &clip) && (clip.reversed || (loopTempo && clip.length != clip.parentStream->length)) &&
        SUCCEEDED(MediaStream_GetAudioStream(clip.parentStream, &parentAudio)) && parentAudio) {
      EventLoopCopy* parentLoop = loopTempo ? LoopOf(clip.parentStream, parentAudio) : nullptr;
      // A forward sub-clip whose parent loop fails to load stays on its own stream; a reversed one
      // moves to the parent either way.
      if (clip.reversed || parentLoop) {
        // `audio` takes over the parent's reference, and clearing parentAudio keeps the release
        // below from dropping it.
        audio->Release();
        audio = parentAudio;
        parentAudio = nullptr;
        // Sub-clip time becomes parent time. For a clip at 100 of length 50 and a start of 10,
        // forward play begins at 110 and reversed play at 140, counted back from the end at 150.
        start = clip.reversed ? clip.length + clip.start - start : clip.start + start;
        s.reversed = clip.reversed;
        s.ownLoop = parentLoop;
        if (parentLoop && (clip.start != 0 || clip.length != clip.parentStream->length)) {
          s.loopRegionStart = clip.start;
          s.loopRegionLength = clip.length;
        }
        media = nullptr;  // the sub-clip's own stream is not read
      }
      if (parentAudio) parentAudio->Release();
    }
    // With `media` cleared above, a parent loop that failed to load is not replaced by the
    // sub-clip's own, which would not match the parent stream now being read.
    if (loopTempo && media && !s.ownLoop) s.ownLoop = LoopOf(media, audio);
    s.loop = s.ownLoop ? EventLoop_Source(s.ownLoop) : nullptr;
  }
  *state = s;
  *stream = audio;
  *mediaStart = start;
  return S_OK;
}

// Gives up the graph reference taken by EffectChainOf and the loop copy. The reset also clears
// `loop`, which pointed into that copy, and leaves a second call nothing to release.
void EventChainState_Free(EventChainState* state) {
  if (!state) return;
  if (state->effectChain) state->effectChain->Release();
  EventLoop_Free(state->ownLoop);
  *state = EventChainState{};
}

HRESULT EventLoop_Load(IQzReadAudioStream* stream, uint32_t beats, double tempo, EventLoopCopy** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stream) return E_POINTER;
  _QZFILESTREAMFORMATINFOv2 info = {};
  info.size = sizeof info;
  int64_t frames = 0;
  HRESULT hr = stream->GetFormat(&info);
  if (SUCCEEDED(hr)) hr = stream->GetSampleCount(&frames);
  if (FAILED(hr)) return hr;
  const _qzwaveformat& wave = info.format.wave;
  const QzSampleType type = QzSampleType(wave.sampleType);
  // The length limit scales with the sample rate: 48000 Hz allows 2880000 frames.
  if (!wave.sampleRate || !wave.channels || wave.channels > kMaxLoopChannels || !wave.blockAlign || frames <= 0 ||
      frames > kMaxLoopSeconds * int64_t(wave.sampleRate) || type == QZSAMPLE_NONE)
    return E_INVALIDARG;
  // Beats derived from the tempo when the record leaves them to be worked out.
  if (!beats && tempo > 0) beats = uint32_t(std::llround(tempo * double(frames) / wave.sampleRate / kEventChainSecondsPerMinute));
  // 96000 frames at 48000 Hz and 120 beats per minute give 4 beats. Less than half a beat rounds
  // to 0 and is refused here, as is a stream with neither beats nor tempo.
  if (!beats) return E_INVALIDARG;
  const QzSampleType kept = type == QZSAMPLE_PCM16 ? QZSAMPLE_PCM16 : QZSAMPLE_FLOAT32;
  const size_t keptBytes = QzAudio_SampleBytes(kept) * wave.channels;
  auto* loop = new (std::nothrow) EventLoopCopy;
  if (!loop) return E_OUTOFMEMORY;
  std::vector<uint8_t> piece;
  try {
    loop->frames.resize(size_t(frames) * keptBytes);
    piece.resize(size_t(kLoopPieceFrames) * wave.blockAlign);
  } catch (const std::bad_alloc&) {
    delete loop;
    return E_OUTOFMEMORY;
  }
  for (int64_t at = 0; at < frames;) {
    const int32_t want = int32_t(std::min<int64_t>(kLoopPieceFrames, frames - at));
    _qzmemorytoken token;
    QzMemoryToken_Init(&token, piece.data(), uint32_t(piece.size()));
    int32_t read = 0;
    hr = stream->ReadSamples(at, token, want, &read);
    // An empty read counts as a failure, because `at` would not move and the loop would not end.
    if (FAILED(hr) || read <= 0) {
      delete loop;
      return FAILED(hr) ? hr : E_FAIL;
    }
    // Keeps a read count above the request from pushing the copy past the end of the loop's
    // buffer.
    read = std::min(read, want);
    hr = QzAudio_Copy(loop->frames.data() + size_t(at) * keptBytes, kept, piece.data(), type, uint32_t(read),
                      wave.channels, 1.0f);
    if (FAILED(hr)) {
      delete loop;
      return hr;
    }
    // A short read is no error: the next pass carries on from where it stopped.
    at += read;
  }
  QzLoopSource& s = loop->source;
  s.beats = beats;
  s.tempo = tempo;
  // Taken after the buffer got its final size, so the address holds for the life of the copy.
  s.frames = loop->frames.data();
  s.frameCount = frames;
  s.format.wFormatTag = kept == QZSAMPLE_FLOAT32 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  s.format.nChannels = wave.channels;
  s.format.nSamplesPerSec = wave.sampleRate;
  s.format.wBitsPerSample = WORD(QzAudio_SampleBytes(kept) * 8);
  s.format.nBlockAlign = WORD(keptBytes);
  s.format.nAvgBytesPerSec = wave.sampleRate * s.format.nBlockAlign;
  *out = loop;
  return S_OK;
}

const QzLoopSource* EventLoop_Source(const EventLoopCopy* loop) { return loop ? &loop->source : nullptr; }

void EventLoop_Free(EventLoopCopy* loop) { delete loop; }
