/*
 * Turns the project's media and tracks into the plain structures that the exporter writes.
 * ExportBuild_FillSource describes one media; ExportBuild_Composition walks the tracks and has
 * ExportBuild_Track turn each into items. For that, EditList cuts the track at every start and end
 * of an event, and TrackBuilder makes clips, dissolves and clip effects from the spans between the
 * cuts. Track gain and pan are added last, since their points are measured against the finished
 * track length. Project times are converted to frames or samples on the way, and whatever the file
 * cannot carry goes to the exporter's log.
 */
#include "interchange/aaf/aafexportbuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interchange/aaf/aaftime.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"

namespace AAF {

namespace {

// The length in frames given to media whose real length cannot be used.
constexpr int64_t kOfflineFrames = 1080000;
constexpr int kOfflineChannels = 2;
constexpr int64_t kControlTimeScale = 100000;
constexpr double kSpeedScale = 1000000.0;
constexpr wchar_t kPseudoPath[] = L"PseudoPath\\";

// Encodes a number as two 32-bit integers, numerator first. 0.5 becomes 50000000/100000000; 30
// would need a numerator of 3000000000, so the denominator drops to 10000000 and the numerator to
// 300000000.
std::vector<uint8_t> RationalValue(double x) {
  // (trunc(x d), d), d from 10^8 down while x d does not fit.
  int64_t d = 100000000;
  while (std::fabs(x * static_cast<double>(d)) > 2147483647.0 && d != 1) d /= 10;
  const int32_t num = static_cast<int32_t>(std::trunc(x * static_cast<double>(d)));
  const int32_t den = static_cast<int32_t>(d);
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), &num, 4);
  std::memcpy(b.data() + 4, &den, 4);
  return b;
}

// Encodes a fraction exactly as given, neither scaled nor reduced, where RationalValue picks its
// own denominator.
std::vector<uint8_t> RationalBytes(int32_t num, int32_t den) {
  std::vector<uint8_t> b(8);
  std::memcpy(b.data(), &num, 4);
  std::memcpy(b.data() + 4, &den, 4);
  return b;
}

// The value must already be encoded in the given type; rational is the default because the level,
// gain, pan and speed parameters use it.
Param Constant(const GUID& id, const wchar_t* name, std::vector<uint8_t> value, const GUID& type = aaf::kTypeRational) {
  Param p;
  p.parameterDefId = id;
  p.typeDefId = type;
  p.name = name;
  p.value = std::move(value);
  return p;
}

Param Varying(const GUID& id, const wchar_t* name) {
  Param p;
  p.parameterDefId = id;
  p.typeDefId = aaf::kTypeRational;
  p.name = name;
  p.isVarying = true;
  return p;
}

// A point's time is a fraction of the effect's length, so time and length must be in the same
// unit: 250 in a clip of 1000 is 250/1000. A zero length would give a zero denominator, hence the
// 1.
ControlPoint Point(double value, int64_t time, int64_t length) {
  ControlPoint c;
  c.value = RationalValue(value);
  c.time = Rational{static_cast<int32_t>(static_cast<uint32_t>(time)), static_cast<int32_t>(static_cast<uint32_t>(length))};
  if (c.time.den == 0) c.time.den = 1;
  return c;
}

// Media without a full name get a made-up path from their short name. Sources and clips both take
// their path from here, and must, because the writer matches them by it.
std::wstring MediaPath(QZMEDIA* media) {
  wchar_t path[kMediaPathChars];
  media->GetName(path, kMediaPathChars, kMediaNameFull);
  if (path[0]) return path;
  wchar_t name[256];
  media->GetName(name, 256, kMediaNameShort);
  return std::wstring(kPseudoPath) + name;
}

bool IsOffline(const QZMEDIA* media) { return (media->flags & QZMEDIA_F_OFFLINE) || media->streamCount <= 0; }

// Offline media count as stereo, and media without an audio stream as 0, which BuildEntry leaves
// out of its check for mixed channel counts.
int MediaChannels(QZMEDIA* media) {
  if (IsOffline(media)) return kOfflineChannels;
  const MediaStream* audio = media->FindStream(kMediaStreamAudio);
  return audio ? audio->channels : 0;
}


// Serves crossfades and single-sided fades alike; the cut point tells them apart: 0 for a fade in,
// the full length for a fade out, half for a crossfade. The level rises from 0 at time 0 to 1 at
// time 1, the 1 being written over the flavour's own denominator.
TrackItem Dissolve(bool video, int64_t position, int64_t length, int64_t cutPoint, int64_t denominator) {
  TrackItem t;
  t.isTransition = true;
  t.start = position;
  t.length = length;
  t.cutPoint = cutPoint;
  t.operation.operationDefId = video ? aaf::kOpVideoDissolve : aaf::kOpMonoAudioDissolve;
  t.operation.name = video ? L"Video Dissolve" : L"Mono Audio Dissolve";
  t.operation.numberOfInputs = 2;
  Param level = Varying(aaf::kParamLevel, L"Level");
  ControlPoint from;
  from.value = RationalBytes(0, 1);
  from.time = Rational{0, static_cast<int32_t>(kControlTimeScale)};
  ControlPoint to;
  to.value = RationalBytes(static_cast<int32_t>(denominator), static_cast<int32_t>(denominator));
  to.time = Rational{static_cast<int32_t>(kControlTimeScale), static_cast<int32_t>(kControlTimeScale)};
  level.points = {from, to};
  t.operation.params.push_back(std::move(level));
  return t;
}

// One boundary of the track's events: who plays from it.
struct Entry {
  int64_t time;
  QZEVENT* event = nullptr;
  QZEVENT* second = nullptr;  // two events overlap from here
};

// Lists every time at which the set of playing events changes. Event A from 0 to 100 and B from 80
// to 200 give 0: A, 80: A and B, 100: B, 200: nothing. The last entry never has an event, as no
// event reaches past the last end; it only closes the span before it.
std::vector<Entry> EditList(QZTRACK* track) {
  std::vector<Entry> entries;
  std::vector<QZEVENT*> events;
  for (int i = 0; track->events && i < track->events->count; ++i) {
    QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
    if (e && e->length > 0) events.push_back(e);
  }
  std::vector<int64_t> times;
  for (const QZEVENT* e : events) {
    times.push_back(e->start);
    times.push_back(e->start + e->length);
  }
  std::sort(times.begin(), times.end());
  // Events that meet, or that start together, share a boundary; without this step there would be
  // spans of zero length.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  // Sorted by start, so in an overlap the event that began first becomes event and the later one
  // second.
  std::stable_sort(events.begin(), events.end(), [](const QZEVENT* a, const QZEVENT* b) { return a->start < b->start; });
  for (size_t i = 0; i < times.size(); ++i) {
    Entry entry{times[i]};
    for (QZEVENT* e : events) {
      // An event covers its start but not its end, so of two events that touch, only the later one
      // plays at the shared time. A third event in the same overlap is passed over.
      if (e->start > times[i] || e->start + e->length <= times[i]) continue;
      if (!entry.event) entry.event = e;
      else if (!entry.second) entry.second = e;
    }
    entries.push_back(entry);
  }
  return entries;
}

// The state for building one track. It holds references and pointers only, so the exporter and
// both tracks must outlive it.
struct TrackBuilder {
  Exporter& exporter;
  QZTRACK* projectTrack;
  Track* track;
  bool video;

  // The unit for every position and length on this track: frames for video, and for audio too when
  // the export is frame-based, otherwise samples. The writer picks the slot's edit rate by the
  // same setting.
  int64_t Units(int64_t time) const {
    return video || exporter.Settings().frameBased ? exporter.TimeToFrames(time) : exporter.TimeToSamples(time);
  }
  const Flavour& F() const { return *exporter.Settings().flavour; }

  // Both flavours use the same operation and differ in the parameters: legacy takes a phase of 0
  // and a ratio, the other a single speed ratio. The ratio is output length over input length, so
  // an event at double rate carries 500000/1000000.
  void AddSpeedEffect(TrackItem* clip) {
    Effect e;
    e.operationDefId = aaf::kOpVideoSpeedControl;
    e.name = F().speedName;
    e.isTimeWarp = true;
    if (F().legacy) {
      const int32_t zero = 0;
      std::vector<uint8_t> phase(4);
      std::memcpy(phase.data(), &zero, 4);
      e.params.push_back(Constant(aaf::kParamAnyPhase, L"AvidPhase", phase, aaf::kTypeInt32));
      e.params.push_back(Constant(aaf::kParamAnyLevel, L"AvidRatio", RationalBytes(clip->speed.num, clip->speed.den)));
    } else {
      e.params.push_back(Constant(aaf::kParamSpeedRatio, L"Speed Ratio", RationalBytes(clip->speed.num, clip->speed.den)));
    }
    clip->effects.push_back(std::move(e));
  }

  Effect GainEffect() const {
    Effect e;
    e.operationDefId = aaf::kOpMonoAudioGain;
    e.name = F().gainName;
    return e;
  }
  const GUID& GainParam() const { return F().legacy ? aaf::kParamAnyLevel : aaf::kParamAmplitude; }
  const wchar_t* GainParamName() const { return F().legacy ? L"AvidRatio" : L"Amplitude multiplier"; }

  // Puts an event's gain on its clip. With folding on, the track's volume and volume envelope are
  // multiplied in here, and ExportBuild_Composition then adds no track gain; with folding off only
  // the event's gain belongs here. Each level must end up in exactly one of the two places.
  void AddClipGain(TrackItem* clip, const QZEVENT* event) {
    const double g = event->fade.gain;
    const double v = projectTrack->audio.volume;
    const Envelope* envelope = EnvelopeList_Find(&projectTrack->envelopes, kEnvVolume);
    const bool fold = exporter.Settings().foldVolume;
    if (!fold) {
      if (g == 1.0) return;
      Effect e = GainEffect();
      e.params.push_back(Constant(GainParam(), GainParamName(), RationalValue(g)));
      clip->effects.push_back(std::move(e));
      return;
    }
    // When everything is at unity the clip gets no effect at all.
    if (g == 1.0 && v == 1.0 && !envelope) return;
    Effect e = GainEffect();
    // In the legacy flavour the envelope's points go out without the track volume, just as
    // AddTrackGain leaves that constant out there.
    const double scale = F().legacy ? 1.0 : v;
    if (envelope && envelope->editPoints) {
      Param p = Varying(GainParam(), GainParamName());
      // The envelope runs along the track, so its value at the event's start is worked out to give
      // the clip a point at its very beginning.
      p.points.push_back(Point(g * Envelope_ValueAtTime(envelope, event->start) * scale, 0, clip->length));
      const tQZLIST* points = envelope->editPoints;
      for (int i = 0; i < points->count; ++i) {
        const tQZENVELOPE_PT* pt = QzList_Item<tQZENVELOPE_PT>(points, i);
        // Moves the point from track time to clip time. For a clip at 1000 of length 500, a point
        // at 900 is skipped as covered by the first one, 1200 becomes 200/500, and 1600 ends the
        // loop, which relies on the points being in time order.
        const int64_t r = Units(pt->time) - clip->start;
        if (r > clip->length) break;
        if (r > 0) p.points.push_back(Point(g * pt->value * scale, r, clip->length));
      }
      e.params.push_back(std::move(p));
    } else {
      e.params.push_back(Constant(GainParam(), GainParamName(), RationalValue(g * v)));
    }
    clip->effects.push_back(std::move(e));
  }

  // Cuts a stretched audio clip to its media and says how it was exported.
  void WarnStretchedAudio(TrackItem* clip, const QZEVENT* event, int64_t entryTime) {
    const MediaStream* stream = event->activeTake ? Take_GetStream(event->activeTake) : nullptr;
    if (stream) {
      // What the media still holds after the source start. With 110 units of stream and a start at
      // 30, a clip of 100 is cut to 80, and the writer fills the gap that this leaves before the
      // next item.
      const int64_t left = Units(stream->length) - clip->sourceStart;
      if (left >= 0 && left < clip->length) clip->length = left;
    }
    wchar_t text[640];
    swprintf(text, 640,
             L"Cannot export stretched audio clip (Track: %d, Position: %lld, Time: %ls) because stretched audio is not "
             L"supported in AAF. Converting to a non-stretched audio clip, %ls\r\n\r\n",
             projectTrack->displayNumber, static_cast<long long>(clip->start), AafTime_LogText(entryTime).c_str(),
             event->rate > 1.0 ? L"trimmed to match the original stretch duration."
                               : L"with filler added to match the original stretch duration.");
    exporter.Log(text);
  }

  // Steps for one entry; false ends the track (mixed channel counts).
  bool BuildEntry(const std::vector<Entry>& list, size_t i, bool* mixed) {
    const Entry& entry = list[i];
    QZEVENT* event = entry.event;
    QZTAKE* take = event ? event->activeTake : nullptr;
    if (!take) return true;
    const int64_t entryStart = Units(entry.time);
    int64_t start = entryStart;
    int64_t length = Units(list[i + 1].time) - start;
    int64_t sourceStart = Units(take->offset + (entry.time - event->start));
    // After an overlap the clip starts where the overlap began, so that both clips lie under the
    // dissolve. If B starts at 80 and plays alone from 100, its clip starts at 80, is 20 longer,
    // and its source start goes back by 20, though not below 0.
    if (i > 0 && list[i - 1].second) {
      const int64_t back = start - std::max<int64_t>(Units(list[i - 1].time), 0);
      start -= back;
      sourceStart = std::max<int64_t>(sourceStart - back, 0);
      length += back;
    }
    // Before an overlap the clip runs on to the overlap's end: A, alone from 0 to 80 and
    // overlapped until 100, gets a length of 100.
    if (i + 2 < list.size() && list[i + 1].second) length = Units(list[i + 2].time) - start;
    // A rate of zero or less is taken as normal speed, which also keeps the division for the speed
    // ratio defined.
    const double rate = event->rate > 0 ? event->rate : 1.0;
    QZMEDIA* media = take->media;
    const std::wstring path = media ? MediaPath(media) : std::wstring();
    const int channels = media ? MediaChannels(media) : kOfflineChannels;
    // Passes are counted on the project's own times, so that rounding to
    // edit units adds no sliver of a pass at the end.
    const int64_t startTime = i > 0 && list[i - 1].second ? list[i - 1].time : entry.time;
    const int64_t endTime = i + 2 < list.size() && list[i + 1].second ? list[i + 2].time : list[i + 1].time;
    // The first pass plays the take's length, from its offset to the loop's end.
    const int64_t firstTime = take->length;
    const int64_t offsetTime = std::max<int64_t>(take->offset + (startTime - event->start), 0);
    const int passes = ExportBuild_LoopCount(endTime - startTime, firstTime, offsetTime, rate,
                                             (event->flags & QZEVENT_F_LOOP) != 0);
    // The source start was measured on the timeline; at rate 2, 50 units of timeline stand for 100
    // units of media.
    const int64_t s = static_cast<int64_t>(std::trunc(static_cast<double>(sourceStart) * rate));
    // A full pass also plays the part before the offset, so it is longer than the first. With an
    // offset of 10 and a take length of 30 at normal rate, the period is 40.
    const int64_t periodTime = static_cast<int64_t>(std::trunc(static_cast<double>(offsetTime) * rate)) + firstTime;
    for (int p = 0; p < passes; ++p) {
      TrackItem clip;
      clip.path = path;
      clip.channels = channels;
      clip.speed = Rational{static_cast<int32_t>(std::trunc(kSpeedScale / rate)), static_cast<int32_t>(kSpeedScale)};
      if (passes == 1) {
        clip.start = start;
        clip.sourceStart = s;
        clip.length = length;
      } else {
        // Pass 0 plays from the source start to the loop's end, the others the whole loop from 0.
        const int64_t from = p == 0 ? startTime : startTime + firstTime + (p - 1) * periodTime;
        const int64_t to = std::min(endTime, p == 0 ? startTime + firstTime : from + periodTime);
        clip.start = p == 0 ? start : Units(from);
        clip.sourceStart = p == 0 ? s : 0;
        // Taken as the difference of two converted positions, not by converting a duration, so
        // neighbouring passes meet without a gap or an overlap after rounding.
        clip.length = Units(to) - clip.start;
      }
      if (clip.length <= 0) continue;
      // The first clip with sound settles the channel count of the track, because each channel
      // becomes a slot of its own. A clip that disagrees logs the reason and ends the build, and
      // ExportBuild_Composition then drops the track.
      if (!video && channels > 0) {
        if (!track->channelsSet) {
          track->channels = channels;
          track->channelsSet = true;
        } else if (track->channels != channels) {
          wchar_t text[320];
          swprintf(text, 320,
                   L"Cannot export track %d because it has both mono and stereo media which is not allowed by the AAF "
                   L"standard. This track is ignored.\r\n\r\n",
                   projectTrack->displayNumber);
          exporter.Log(text);
          *mixed = true;
          return false;
        }
      }
      // An overlap yields only the dissolve, cut in the middle. The two clips under it come from
      // the entries before and after, which were extended to cover it.
      if (entry.second) {
        track->items.push_back(Dissolve(video, clip.start, clip.length, clip.length / 2, F().unitDenominator));
        continue;
      }
      // This has to come before the gain and the fade out: shortening a stretched audio clip
      // changes the length that the envelope's points and the fade's position are reckoned from.
      if (rate != 1.0) {
        if (video) AddSpeedEffect(&clip);
        else WarnStretchedAudio(&clip, event, entry.time);
      }
      // A fade in belongs to the first pass, and only where the event really starts at this entry.
      // An event that came in through an overlap started earlier, so it gets no second fade on top
      // of the dissolve. The fade goes in front of its clip, as the sequence needs it.
      const int64_t fadeIn = Units(event->fade.fadeIn);
      if (p == 0 && fadeIn > 0 && event->start == entry.time)
        track->items.push_back(Dissolve(video, clip.start, fadeIn, 0, F().unitDenominator));
      if (!video) AddClipGain(&clip, event);
      track->items.push_back(clip);
      const int64_t fadeOut = Units(event->fade.fadeOut);
      // The mirror case: last pass, and the event ends at the next boundary rather than running on
      // into an overlap. For a clip from 0 to 100 and a fade of 20, the dissolve starts at 80 and
      // follows the clip in the list.
      if (p + 1 == passes && fadeOut > 0 && event->start + event->length == list[i + 1].time)
        track->items.push_back(
            Dissolve(video, clip.start + clip.length - fadeOut, fadeOut, fadeOut, F().unitDenominator));
    }
    return true;
  }
};

}  // namespace

// Counts the passes of a looped event: the first, plus as many full periods as the rest needs, the
// last perhaps cut short. An event that is not looped has one.
int ExportBuild_LoopCount(int64_t length, int64_t firstPass, int64_t sourceStart, double rate, bool looped) {
  if (!looped) return 1;
  const double period = std::trunc(static_cast<double>(sourceStart) * rate) + static_cast<double>(firstPass);
  // Without a positive period there is nothing to repeat, and the division below would not be
  // defined.
  if (period <= 0) return 1;
  // Adding just under 1.5 before rounding works as one plus a round-up. A first pass of 30 and a
  // period of 40 give 3 passes for a length of 110, where the rest is exactly 2 periods, and 4 for
  // 111. The small shortfall keeps an exact fit from gaining an empty pass.
  const double n = std::nearbyint(static_cast<double>(length - firstPass) / period + 1.499999985);
  // At least one pass, and at most a million, so that a tiny period cannot make the loop over the
  // passes run without end.
  return n < 1 ? 1 : static_cast<int>(std::min(n, 1e6));
}

// Describes one media from its first audio and first video stream. A stream whose format is
// missing makes the whole media count as offline and ends the scan, so what was gathered until
// then may be incomplete.
void ExportBuild_FillSource(Exporter& exporter, QZMEDIA* media, Source* source) {
  source->path = MediaPath(media);
  wchar_t name[256];
  media->GetName(name, 256, kMediaNameShort);
  source->name = name;
  if (media->tapeName) source->tapeName = media->tapeName;
  bool offline = IsOffline(media);
  int64_t longest = 0;
  double frameRate = 0;
  const MediaStream* firstAudio = nullptr;
  const MediaStream* firstVideo = nullptr;
  for (int i = 0; !offline && i < media->streamCount; ++i) {
    const MediaStream* s = media->GetStream(i);
    if (!s) continue;
    longest = std::max(longest, s->length);
    if (s->type == kMediaStreamAudio && !firstAudio) {
      if (s->sampleRate <= 0 || s->channels <= 0) offline = true;
      firstAudio = s;
    } else if (s->type == kMediaStreamVideo && !firstVideo) {
      if (!s->hasVideoFormat) offline = true;
      firstVideo = s;
    }
  }
  source->hasAudio = firstAudio != nullptr;
  source->hasVideo = firstVideo != nullptr;
  source->channels = firstAudio ? firstAudio->channels : 0;
  if (firstVideo) {
    frameRate = firstVideo->frameRate;
    // A size that is not positive leaves the source's own default in place.
    source->width = firstVideo->width > 0 ? firstVideo->width : source->width;
    source->height = firstVideo->height > 0 ? firstVideo->height : source->height;
  }
  if (offline) {
    wchar_t text[kMediaPathChars + 128];
    swprintf(text, kMediaPathChars + 128,
             L"Cannot export info about media %ls accurately because it is offline.\r\n\r\n", source->path.c_str());
    exporter.Log(text);
    // The scan may have stopped early or not run, so the kinds of stream are counted again. Media
    // without streams are taken to have sound, with the same channel count that MediaChannels
    // gives their clips.
    source->hasVideo = media->CountStreamsOfType(kMediaStreamVideo) > 0;
    source->hasAudio = media->CountStreamsOfType(kMediaStreamAudio) > 0 || media->streamCount <= 0;
    if (source->hasAudio) source->channels = kOfflineChannels;
  }
  const int64_t tcStart = media->timeCodeStart;
  // Without a usable length, or with video whose frame rate is 0, the source gets the fixed length
  // instead of a measured one.
  if (offline || (source->hasVideo && frameRate == 0)) {
    source->video = TimingGroup{kOfflineFrames, 0, 0, 0};
    source->audio = TimingGroup{};
  } else {
    source->video = TimingGroup{exporter.TimeToFrames(longest), 0, exporter.TimeToFrames(tcStart), exporter.TimeToFrames(longest)};
    source->audio = TimingGroup{exporter.TimeToSamples(longest), 0, exporter.TimeToSamples(tcStart),
                                exporter.TimeToSamples(longest)};
  }
  source->cur = source->video;
  source->cur.origin = 0;
  source->frameRate = exporter.Settings().videoRate;
  source->audioRate = exporter.Settings().frameBased ? exporter.Settings().videoRate : exporter.Settings().audioRate;
}

// Fills the track's items and its length. mixed is reset at the start, so it tells about this
// track only; the result stays S_OK when it is set, and the caller has to look at both.
HRESULT ExportBuild_Track(Exporter& exporter, QZTRACK* projectTrack, Track* track, bool* mixed) {
  *mixed = false;
  try {
    TrackBuilder b{exporter, projectTrack, track, projectTrack->type == QZTRACK_VIDEO};
    track->isVideo = b.video;
    const std::vector<Entry> list = EditList(projectTrack);
    // Stops one short because each step reads the next entry too. An empty track has no entries
    // and passes straight through.
    for (size_t i = 0; i + 1 < list.size(); ++i)
      if (!b.BuildEntry(list, i, mixed)) break;
    // The end of the furthest item, not of the last one: a dissolve or an overlapped clip can
    // reach as far as its neighbour.
    for (const TrackItem& item : track->items) track->length = std::max(track->length, item.start + item.length);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

namespace {

// A varying parameter with a point for each of the envelope's points, at its
// time in the export's edit units and with its value mapped.
template <typename MapValue>
Param EnvelopeParam(const Exporter& exporter, const Envelope& envelope, const GUID& id, const wchar_t* name,
                    int64_t length, MapValue map) {
  // The same unit as the track length that the points are divided by; mixing frames and samples
  // would misplace every point.
  const bool frames = exporter.Settings().frameBased;
  Param p = Varying(id, name);
  // Callers check editPoints beforehand; here it must not be null.
  for (int i = 0; i < envelope.editPoints->count; ++i) {
    const tQZENVELOPE_PT* pt = QzList_Item<tQZENVELOPE_PT>(envelope.editPoints, i);
    const int64_t t = frames ? exporter.TimeToFrames(pt->time) : exporter.TimeToSamples(pt->time);
    p.points.push_back(Point(map(pt->value), t, length));
  }
  return p;
}

// Adds the track's volume as an effect over the whole track. It needs the finished track length,
// and is called only when the volume was not folded into the clips.
void AddTrackGain(const Exporter& exporter, QZTRACK* projectTrack, Track* track) {
  const Flavour& f = *exporter.Settings().flavour;
  const double volume = projectTrack->audio.volume;
  const Envelope* envelope = EnvelopeList_Find(&projectTrack->envelopes, kEnvVolume);
  if (volume == 1.0 && !envelope) return;
  Effect e;
  e.operationDefId = aaf::kOpMonoAudioGain;
  e.name = f.gainName;
  const GUID& id = f.legacy ? aaf::kParamAnyLevel : aaf::kParamAmplitude;
  const wchar_t* name = f.legacy ? L"AvidRatio" : L"Amplitude multiplier";
  if (envelope && envelope->editPoints) {
    Param p = EnvelopeParam(exporter, *envelope, id, name, track->length, [](double v) { return v; });
    // A volume beside an envelope goes in as a constant of the same parameter, ahead of the
    // varying one, and in the legacy flavour not at all.
    if (volume != 1.0 && !f.legacy) e.params.push_back(Constant(id, name, RationalValue(volume)));
    e.params.push_back(std::move(p));
  } else {
    e.params.push_back(Constant(id, name, RationalValue(volume)));
  }
  track->effects.push_back(std::move(e));
}

// Adds the track's pan as an effect unless it is centred and has no envelope. An envelope with
// points takes the place of the fixed value.
void AddTrackPan(const Exporter& exporter, QZTRACK* projectTrack, Track* track) {
  const Flavour& f = *exporter.Settings().flavour;
  const double pan = projectTrack->audio.params[0];
  const Envelope* envelope = EnvelopeList_Find(&projectTrack->envelopes, kEnvPan);
  if (pan == 0 && !envelope) return;
  Effect e;
  e.operationDefId = aaf::kOpMonoAudioPan;
  e.name = f.panName;
  const GUID& id = f.legacy ? aaf::kParamAnyLevel : aaf::kParamPan;
  const wchar_t* name = f.legacy ? L"AvidRatio" : L"Pan value";
  if (envelope && envelope->editPoints) {
    // Pan envelopes hold the pan with the opposite sign (+1 left); the file's 0 is left.
    Param p = EnvelopeParam(exporter, *envelope, id, name, track->length, [](double v) { return (1 - v) / 2; });
    e.params.push_back(std::move(p));
  } else {
    // Maps -1 to 1 onto 0 to 1, so a pan of 0.5 becomes 0.75 and the centre 0.5.
    e.params.push_back(Constant(id, name, RationalValue((pan + 1) / 2)));
  }
  track->effects.push_back(std::move(e));
}

}  // namespace

// Fills the composition track by track. On cancellation or failure it returns at once with the
// composition partly filled, so the caller should use it only on success.
HRESULT ExportBuild_Composition(Exporter& exporter, QZPROJECT* project, const std::wstring& name, Composition* c,
                                ExportBuildStep step, void* context) {
  c->name = name;
  c->editRate = exporter.Settings().videoRate;
  c->audioRate = exporter.Settings().frameBased ? exporter.Settings().videoRate : exporter.Settings().audioRate;
  c->dropFrame = exporter.Settings().dropFrame;
  tQZLIST* tracks = Project_GetTrackList(project);
  const int count = Project_GetTrackCount(project);
  try {
    for (int i = 0; i < count; ++i) {
      // Asked for every track, also those skipped below, so that the progress keeps step with the
      // project's track count.
      if (step && step(context, i, count)) return QZ_E_CANCELLED;
      QZTRACK* projectTrack = *QzList_Item<QZTRACK*>(tracks, i);
      if (!projectTrack || (projectTrack->flags & QZTRACK_F_MUTE)) continue;
      if (projectTrack->type != QZTRACK_AUDIO && projectTrack->type != QZTRACK_VIDEO) continue;
      auto track = std::make_unique<Track>();
      bool mixed = false;
      const HRESULT hr = ExportBuild_Track(exporter, projectTrack, track.get(), &mixed);
      if (FAILED(hr)) return hr;
      if (projectTrack->type == QZTRACK_AUDIO) {
        // Dropped before it gets a number, so the numbers of the audio tracks have no holes.
        if (mixed) continue;
        // Gain goes in before pan, and the writer puts the first effect outermost, so the gain
        // wraps the pan.
        if (!exporter.Settings().foldVolume) AddTrackGain(exporter, projectTrack, track.get());
        AddTrackPan(exporter, projectTrack, track.get());
        track->number = static_cast<int>(c->audioTracks.size()) + 1;
        c->audioLength = std::max(c->audioLength, track->length);
        c->audioTracks.push_back(std::move(track));
      } else {
        c->videoLength = std::max(c->videoLength, track->length);
        // Inserting at the front reverses the order: the project's first video track becomes the
        // last slot of the nested scope, the one whose picture the scope yields.
        c->videoTracks.insert(c->videoTracks.begin(), std::move(track));
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace AAF
