/*
 * Changes an event's rate, pitch, stretch, normalizing, video switches, colours and envelopes, and
 * works out the gain that normalizing needs. The rate ties several of these together: it scales
 * the active take's offset and the video keyframe times, limits the pitch range, and decides how
 * much media the gain is measured over. Event_ComputeNormalizeGain only returns a gain, while
 * Event_SetNormalize is what stores one. Changes are announced through the event's revision, the
 * track's change mark or the project's change flags, depending on the setter.
 */
#include "model/edit/eventsettings.h"

#include <unknwn.h>

#include <cmath>
#include <cstring>
#include <new>

#include "kernel/maths/samplestime.h"
#include "media/audiopeaks.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/services/prerenderedfiles.h"

namespace {

constexpr double kMinRate = 0.25;
constexpr double kMaxRate = 4.0;
constexpr double kPitchLimit = 24.0;
constexpr int64_t kTransitionLength = 1000000;  // 0.1 s

bool IsAudio(const QZEVENT* event) { return event && event->type == 2; }
bool IsVideo(const QZEVENT* event) { return event && event->type == 3; }

// A stored rate of 0 or less counts as 1.0, so dividing by the result is defined.
double PlaybackRate(const QZEVENT* event) { return event->rate > 0 ? event->rate : 1.0; }

// Stretch and normalize changes: the track is dirty and the views replay.
void ReportPlaybackChange(QZEVENT* event) {
  // An event on no track has no project to tell.
  if (!event->track) return;
  Track_MarkEventsChanged(event->track);
  Project_SetChanged(event->track->project, QZCHANGE_EVENT_PLAYBACK | QZCHANGE_EVENT_CONTENT);
}

double ClampPitch(double x, double lowest, double highest) {
  // NaN compares false with both limits and would pass through them, so it becomes 0 first.
  if (std::isnan(x)) x = 0;
  if (x > highest) x = highest;
  if (x < lowest) x = lowest;
  return x;
}

// Pitch can be set on audio events only, and not while it is tied to the stretch. A null event
// fails the same test, so the pitch setters need no check of their own.
HRESULT CheckPitchTarget(const QZEVENT* event) {
  if (!IsAudio(event) || (event->audio.stretch & QZSTRETCH_F_PITCH_TIED)) return E_INVALIDARG;
  return S_OK;
}

// Indexed by the switch kind, 0 to 8. The bits leave out 0x8, so a kind cannot be turned into its
// bit by shifting.
constexpr uint32_t kSwitchBits[9] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

// The colours are three runs of four floats in the record's colour words.
float* ColourSlot(QZEVENT* event, int kind) { return reinterpret_cast<float*>(&event->video.colors[(kind - 2) * 4]); }

// Widened before the sign changes, since -32768 has no positive counterpart in 16 bits.
int MaxAbs(int16_t value) { return value < 0 ? -static_cast<int>(value) : value; }

// The peak over the channels that play, from two cells of minima and maxima.
int PeakOfPlayingChannels(const QZEVENT* event, const QZTAKE* take, int channels, const int16_t* values,
                          int cells) {
  int first = 0, count = channels;
  // Above two channels the take's own range decides, cut to what the stream has: first channel 4
  // with a count of 4 in a stream of 6 leaves 2. A first channel outside the stream falls back to
  // 0.
  if (channels > 2) {
    first = take->firstChannel < channels ? take->firstChannel : 0;
    count = take->channelCount > 0 ? take->channelCount : channels - first;
    if (first + count > channels) count = channels - first;
  } else if (channels == 2) {
    switch (event->audio.channelMode) {
      case QZCHANNELS_RIGHT:
      case QZCHANNELS_RIGHT_MONO: first = 1, count = 1; break;
      case QZCHANNELS_LEFT:
      case QZCHANNELS_LEFT_MONO: first = 0, count = 1; break;
      default: break;
    }
  }
  int peak = 0;
  for (int cell = 0; cell < cells; ++cell)
    for (int c = first; c < first + count; ++c)
      for (int k = 0; k < 2; ++k) {
        // Values lie cell by cell, then channel by channel, two for each channel: cell 1, channel
        // 0 of a stereo stream begins at index 4.
        int v = MaxAbs(values[(cell * channels + c) * 2 + k]);
        if (v > peak) peak = v;
      }
  // A silent range gives 1, because the caller divides by the peak.
  return peak ? peak : 1;
}

float NormalizeGain(QZEVENT* event, int depth) {
  QZTAKE* take = event->activeTake;
  MediaStream* stream = Take_GetStream(take);
  // A gain of 0 tells the caller that none could be worked out.
  if (!take || !stream || !stream->peakReader || stream->sampleRate <= 0 || stream->channels <= 0) return 0;
  const int64_t rateR = stream->sampleRate;
  const int64_t total = QzNanoTimeToSamples(stream->length, rateR);
  if (total <= 0) return 0;
  const double r = PlaybackRate(event);
  // Offset and length are turned into samples of the stream and then scaled by the rate: one
  // second at 48000 samples and rate 2 covers about 96000 samples of media.
  int64_t start = static_cast<int64_t>(
      static_cast<double>(static_cast<int64_t>(static_cast<double>(take->offset) * 1e-7 * static_cast<double>(rateR))) * r);
  int64_t count = static_cast<int64_t>(static_cast<double>(QzNanoTimeToSamples(event->length, rateR)) * r);
  if (start >= total) start %= total;  // an offset past the media's end reads from its loop start
  if (start < 0) start = 0;

  bool hasFirst = false;
  float firstGain = -1;
  // The depth allows one level of recursion: the inner call has depth 1 and cuts its count at the
  // media's end instead of splitting again.
  if (count > total - start && depth == 0) {
    // A looped event: the part up to the media's end first, then the rest from sample 0.
    const int64_t toEnd = total - start;
    // The inner call measures event->length, so the field itself is shortened for that call and
    // put back straight after it.
    const int64_t saved = event->length;
    int64_t length = static_cast<int64_t>(static_cast<double>(QzSamplesToNanoTime(toEnd, rateR)) / r);
    // Rounding on the way to time and back can reach past the media's end; the length is then
    // taken from one sample less.
    if (static_cast<int64_t>(static_cast<double>(QzNanoTimeToSamples(length, rateR)) * r) > toEnd)
      length = static_cast<int64_t>(static_cast<double>(QzSamplesToNanoTime(toEnd - 1, rateR)) / r);
    event->length = length;
    firstGain = NormalizeGain(event, depth + 1);
    event->length = saved;
    hasFirst = true;
    // With a total of 100, start 30 and count 120, the inner call has read 30 to 99, and (30 +
    // 120) % 100 leaves 50 samples to read from 0.
    count = (start + count) % total;
    start = 0;
  } else if (count > total - start) {
    count = total - start;
  }
  // A remainder of 0 means the event stops exactly on the media's end, so the gain of the first
  // part is the answer.
  if (count <= 0) return firstGain;

  const int channels = stream->channels;
  int16_t stackValues[2 * 2 * 8];
  // Two cells of two values for up to 8 channels fit on the stack. Wider streams use the heap, and
  // that block has to be freed before any return below.
  int16_t* values = channels <= 8 ? stackValues : new (std::nothrow) int16_t[2 * 2 * channels];
  if (!values) return 0;
  std::memset(values, 0, sizeof(int16_t) * 2 * 2 * channels);
  // A positive result is used as the number of cells filled, at most 2; 0 or an error gives no
  // gain.
  HRESULT filled = stream->peakReader->ReadPeaks(start, count, 2, values);
  float gain = 0;
  if (filled > 0) {
    int peak = PeakOfPlayingChannels(event, take, channels, values, filled < 2 ? filled : 2);
    // The wanted level is put on the 16-bit scale of the peaks: a level of 1.0 gives 32767, and a
    // peak of 16384 then needs a gain of about 2.
    const double level = static_cast<double>(static_cast<int64_t>(g_appPrefs.normalizePeakLevel * 32767.0));
    gain = static_cast<float>(level / peak);
  }
  if (values != stackValues) delete[] values;
  if (filled <= 0) return 0;
  // The smaller gain belongs to the louder part; the larger one would lift that part above the
  // wanted level.
  return hasFirst && firstGain < gain ? firstGain : gain;
}

}  // namespace

HRESULT Event_SetPlaybackRate(QZEVENT* event, double rate, BOOL rescaleOffset) {
  if (!event) return E_POINTER;
  // The negated test also catches NaN, which compares false with everything and so becomes
  // kMaxRate.
  if (!(rate <= kMaxRate)) rate = kMaxRate;
  if (rate < kMinRate) rate = kMinRate;
  // Read before event->rate is overwritten, since the offset and the keyframe times both need the
  // ratio of old to new.
  const double old = PlaybackRate(event);
  // Going from rate 1 to 2 turns an offset of 100 into 50, which is the same place in the media at
  // the new rate. Only the active take is changed.
  if (rescaleOffset && event->activeTake)
    event->activeTake->offset = static_cast<int64_t>(static_cast<double>(event->activeTake->offset) * old / rate);
  event->rate = rate;
  // The video event's keyframes keep their place in the media.
  if (event->type == 3 && rate != old) {
    PanCropData_ScaleTimes(&event->video.panCrop, old / rate);
    VideoMotion_ScaleTimes(&event->video.motion, old / rate);
  }
  Revision_Bump(event->revision);
  return S_OK;
}

void Event_GetPitchRange(const QZEVENT* event, double* lowest, double* highest) {
  const double rate = event ? PlaybackRate(event) : 1.0;
  // At rate 1 the range is -24 to 24. At rate 2 the low end is 12 * log2(0.5) = -12, and the high
  // end would be 36 but is cut to 24.
  const double low = 12.0 * std::log2(rate / 4.0), high = 12.0 * std::log2(rate * 4.0);
  if (lowest) *lowest = low > -kPitchLimit ? low : -kPitchLimit;
  if (highest) *highest = high < kPitchLimit ? high : kPitchLimit;
}

HRESULT Event_SetPitchShift(QZEVENT* event, double semitones) {
  HRESULT hr = CheckPitchTarget(event);
  if (FAILED(hr)) return hr;
  double lowest = 0, highest = 0;
  Event_GetPitchRange(event, &lowest, &highest);
  event->audio.pitch = ClampPitch(semitones, lowest, highest);
  Revision_Bump(event->revision);
  return S_OK;
}

HRESULT Event_SetPitchShift2(QZEVENT* event, double semitones) {
  HRESULT hr = CheckPitchTarget(event);
  if (FAILED(hr)) return hr;
  // This value is limited to 24 semitones either way whatever the rate, unlike the one in
  // Event_SetPitchShift.
  event->audio.second = ClampPitch(semitones, -kPitchLimit, kPitchLimit);
  Revision_Bump(event->revision);
  return S_OK;
}

HRESULT Event_SetPitchOption(QZEVENT* event, BOOL on) {
  HRESULT hr = CheckPitchTarget(event);
  if (FAILED(hr)) return hr;
  uint32_t stretch = on ? event->audio.stretch | QZSTRETCH_F_PITCH_OPTION : event->audio.stretch & ~QZSTRETCH_F_PITCH_OPTION;
  // The revision rises only when the bit really changes, though the result is S_OK either way.
  if (stretch != event->audio.stretch) {
    event->audio.stretch = stretch;
    Revision_Bump(event->revision);
  }
  return S_OK;
}

HRESULT Event_SetStretchMode(QZEVENT* event, int method, BOOL pitchTied) {
  if (!event) return E_POINTER;
  if (!IsAudio(event)) return E_INVALIDARG;
  // The method's two low bits go to bits 2 and 3, so method 2 gives 0x8 before the tie flag is
  // added. Bits outside the mask are neither compared nor changed.
  const uint32_t want = (static_cast<uint32_t>(method) & 3u) << 2 | (pitchTied ? QZSTRETCH_F_PITCH_TIED : 0u);
  const uint32_t mask = QZSTRETCH_METHOD_MASK | QZSTRETCH_F_PITCH_TIED;
  if ((event->audio.stretch & mask) == want) return S_FALSE;
  ProjectLockGuard lock(Event_GetProject(event), QZLOCK_MODIFY);
  event->audio.stretch = (event->audio.stretch & ~mask) | want;
  ReportPlaybackChange(event);
  return S_OK;
}

HRESULT Event_SetStretchValue(QZEVENT* event, int which, int32_t value) {
  if (!event) return E_POINTER;
  if (!IsAudio(event)) return E_INVALIDARG;
  ProjectLockGuard lock(Event_GetProject(event), QZLOCK_MODIFY);
  // Only 0 and 2 select a value; another number changes nothing and still returns S_OK.
  int32_t* slot = which == 0 ? &event->audio.valueA : which == 2 ? &event->audio.valueB : nullptr;
  if (slot && *slot != value) {
    *slot = value;
    ReportPlaybackChange(event);
  }
  return S_OK;
}

HRESULT Event_SetNormalize(QZEVENT* event, BOOL on, float gain) {
  if (!event) return E_POINTER;
  const bool isOn = (event->flags & QZEVENT_F_NORMALIZE) != 0;
  // Gain and switch both have to match to count as unchanged, so a new gain is stored even while
  // normalizing is off.
  if (gain == event->fade.normalizeGain && isOn == (on != FALSE)) return S_FALSE;
  ProjectLockGuard lock(Event_GetProject(event), QZLOCK_MODIFY);
  event->fade.normalizeGain = gain;
  event->flags = on ? event->flags | QZEVENT_F_NORMALIZE : event->flags & ~QZEVENT_F_NORMALIZE;
  Revision_Bump(event->revision);
  ReportPlaybackChange(event);
  return S_OK;
}

float Event_ComputeNormalizeGain(QZEVENT* event) {
  if (!IsAudio(event)) return 0;
  return NormalizeGain(event, 0);
}

HRESULT Event_SetVideoSwitch(QZPROJECT* /*project*/, QZEVENT* event, int kind, BOOL on) {
  // The kind is tested before the event, so an unknown kind gives E_NOTIMPL even with a null
  // event.
  if (kind < 0 || kind > 8) return E_NOTIMPL;
  if (!event) return E_POINTER;
  if (!IsVideo(event)) return S_FALSE;
  uint32_t switches = event->video.switches;
  const uint32_t bit = kSwitchBits[kind];
  if (on) {
    switches |= bit;
    // Turning on kind 6 drops smart resampling and turning on kind 8 drops forced resampling;
    // turning either off clears its own bit only.
    if (kind == 6) switches &= ~QZVIDEOSW_SMART_RESAMPLE;
    if (kind == 8) switches &= ~QZVIDEOSW_FORCE_RESAMPLE;
  } else {
    switches &= ~bit;
  }
  if (switches == event->video.switches) return S_FALSE;
  event->video.switches = switches;
  Revision_Bump(event->revision);
  return S_OK;
}

bool Event_GetVideoColour(const QZEVENT* event, int kind, float colour[4]) {
  if (!IsVideo(event) || kind < 2 || kind > 4 || !colour) return false;
  // Kinds 2, 3 and 4 begin at colour words 0, 4 and 8. The words are copied as bytes, so the
  // floats come out unconverted.
  std::memcpy(colour, &event->video.colors[(kind - 2) * 4], 4 * sizeof(float));
  return true;
}

HRESULT Event_SetVideoColour(QZPROJECT* project, QZEVENT* event, int kind, const float colour[4]) {
  if (!event || !colour) return E_POINTER;
  if (!IsVideo(event)) return E_FAIL;
  if (kind < 2 || kind > 4) return E_NOTIMPL;
  float* slot = ColourSlot(event, kind);
  if (slot[0] == colour[0] && slot[1] == colour[1] && slot[2] == colour[2] && slot[3] == colour[3]) return S_FALSE;
  std::memcpy(slot, colour, 4 * sizeof(float));
  Revision_Bump(event->revision);
  // Video rendered earlier shows the old colour, so it is invalidated. Without a project argument
  // the event's own project is used.
  PrerenderedVideo_Invalidate(project ? project : Event_GetProject(event), event->track, 0);
  return S_OK;
}

HRESULT Event_AddEnvelope(QZPROJECT* project, QZEVENT* event, int32_t key) {
  if (!event) return E_POINTER;
  if (key == kEnvTransition && !IsVideo(event)) return E_INVALIDARG;  // only video events have transitions
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Transition progress and velocity points take the video envelope curve.
  const int32_t curve = EnvelopeType_DefaultCurve(kEnvTransition);
  if (key == kEnvTransition) {
    // The first list rises from 0 to 1 over the transition length and the second falls from 1 to
    // 0, both with times counted from 0.
    const tQZENVELOPE_PT in[2] = {{0, 0.0f, curve, {}, 0}, {kTransitionLength, 1.0f, curve, {}, 0}};
    const tQZENVELOPE_PT out[2] = {{0, 1.0f, curve, {}, 0}, {kTransitionLength, 0.0f, curve, {}, 0}};
    EnvelopeList* lists = event->video.transitionEnvelopes;
    HRESULT first = EnvelopeList_Add(&lists[0], event->start, kTransitionLength, 0.0f, 1.0f, 0.5f, key, 2, in);
    if (FAILED(first)) return first;
    HRESULT hr = EnvelopeList_Add(&lists[1], event->start, kTransitionLength, 0.0f, 1.0f, 0.5f, key, 2, out);
    // The first envelope is taken back only when its own add returned S_OK; after another success
    // code it stays.
    if (FAILED(hr) && first == S_OK) EnvelopeList_Remove(&lists[0], nullptr, key);  // both or neither
    return hr;
  }
  float minimum = 0, maximum = 0, defaultValue = 0;
  tQZENVELOPE_PT point{0, 0.0f, curve, {}, 0};
  // Each key sets its value range, and the single point starts at the key's default value. One key
  // also replaces the preset curve with a linear one.
  switch (key) {
    case kEnvEventKey199: minimum = 0, maximum = 2, defaultValue = 1, point.value = 1, point.curve = kCurveLinear; break;
    case kEnvEventKey201: minimum = -1, maximum = 1, defaultValue = 0, point.value = 0; break;
    case kEnvVelocity: minimum = -1, maximum = 3, defaultValue = 1, point.value = 1; break;
    default: return E_INVALIDARG;  // an event has envelopes of these keys only
  }
  return EnvelopeList_Add(&event->envelopes, event->start, event->length, minimum, maximum, defaultValue, key, 1,
                          &point);
}

HRESULT Event_RemoveEnvelope(QZPROJECT* project, QZEVENT* event, int32_t key) {
  if (!event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The results are combined with a bitwise OR, so each transition list is searched even after an
  // earlier hit.
  int removed = EnvelopeList_Remove(&event->envelopes, nullptr, key);
  if (IsVideo(event))
    for (EnvelopeList& list : event->video.transitionEnvelopes) removed |= EnvelopeList_Remove(&list, nullptr, key);
  return removed ? S_OK : S_FALSE;
}

void Track_ReleaseStaleVideoSources(QZTRACK* track) {
  if (!track || !track->events) return;
  for (int i = 0; i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (!IsVideo(event) || !event->activeTake || !event->activeTake->media) continue;
    // Only a source whose media is marked as changed is let go; the others stay cached.
    if (!(event->activeTake->media->flags & QZMEDIA_F_CHANGED) || !event->video.cachedSource) continue;
    event->video.cachedSource->Release();
    // Cleared right after the release, so a later pass does not release the same source again.
    event->video.cachedSource = nullptr;
    track->flags |= QZTRACK_F_DIRTY;
    Project_SetChanged(App_CurrentProject, QZCHANGE_TRACK_EVENTS);
  }
}
