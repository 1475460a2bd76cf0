/*
 * Turns the importer's sources into project media and its compositions into tracks and events.
 * Registration runs first and finds or creates a media record for each source that has a path;
 * building then looks the same paths up again and keeps the records in a map from which clips take
 * their media. A clip whose path is not in that map still becomes an event, but without a take. On
 * a sound track the order matters: track effects, the track's own level, clip gains, the level
 * restored, and last the event gains scaled down. Nothing built is removed on failure or
 * cancelling; that is left to the caller's undo step.
 */
#include "interchange/aaf/aafbuild.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "interchange/aaf/aafautomation.h"
#include "interchange/aaf/aaftime.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

using aaf::Same;
constexpr int kPictureTrack = QZTRACK_VIDEO;
constexpr int kSoundTrack = QZTRACK_AUDIO;
constexpr size_t kTrackNameChars = 127;
constexpr int kDefaultChannels = 2;

// Shared by the helpers during one AAFImport_BuildProject call. The media pointers are borrowed,
// not owned.
struct Context {
  QZPROJECT* project;
  AAF::Importer& importer;
  AafCancelled cancelled;
  void* cancelContext;
  std::map<std::wstring, QZMEDIA*> media;  // by upper-cased path
  int tracksTotal = 0, tracksDone = 0;

  bool Cancelled() const { return cancelled && cancelled(cancelContext); }
  // One more track made: the progress is the share of the file's tracks.
  void TrackMade() {
    // Integer percent: the first of three tracks reports 33, the last 100. It is called before the
    // track's events are made, so 100 appears while the last track is still being filled.
    ++tracksDone;
    if (importer.progress && tracksTotal > 0) importer.progress(importer.jobContext, tracksDone * 100 / tracksTotal);
  }
};

// Filling the map and searching it both go through this key, so paths that differ only in case
// find the same record. The copy is changed in place, by length.
std::wstring Key(const std::wstring& path) {
  std::wstring key = path;
  CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

int64_t TransitionTime(int64_t length, double rate) { return AafTime_UnitsToTime(length, rate); }

// A missing path or record is no error, so the event stays without a take. A failure of
// Event_AddTake is passed on and ends the build.
HRESULT AddTake(Context& c, QZEVENT* event, const AAF::TrackItem& clip, const AafEventTimes& times) {
  const auto found = c.media.find(Key(clip.path));
  if (clip.path.empty() || found == c.media.end()) return S_OK;  // no take
  QZTAKE pattern{};
  pattern.offset = times.takeOffset;
  pattern.length = times.takeLength;
  pattern.streamIndex = 0;
  pattern.channelCount = static_cast<uint16_t>(clip.channels > 0 ? clip.channels : kDefaultChannels);
  const HRESULT hr = Event_AddTake(c.project, event, found->second, &pattern, TRUE, TRUE);
  if (SUCCEEDED(hr) && event->activeTake) {
    wchar_t name[MAX_PATH];
    found->second->GetName(name, MAX_PATH, kMediaNameShortNoExtension);
    Take_SetName(event->activeTake, name);
  }
  return hr;
}

HRESULT BuildTracks(Context& c, const AAF::Composition& composition,
                    const std::vector<std::unique_ptr<AAF::Track>>& tracks, int type, double rate,
                    const std::wstring& compositionName) {
  HRESULT result = S_OK;
  // Numbering starts again with each call, so each composition has its own V1 and A1.
  int counter = 1;
  for (const auto& model : tracks) {
    wchar_t name[kTrackNameChars + 1];
    swprintf(name, kTrackNameChars + 1, type == kPictureTrack ? L"V%d_%ls" : L"A%d_%ls", counter, compositionName.c_str());
    QZTRACK* track = nullptr;
    HRESULT hr = Project_AddTrack(&track, c.project, type, -1, name, FALSE);
    if (FAILED(hr) || !track) return FAILED(hr) ? hr : E_FAIL;
    UndoRecordTrack(c.project, track, kUndoKindTrackAdded, 0);
    // Model tracks without items count too, which keeps the total in step with CountTracks.
    c.TrackMade();
    // Starts at 1 so that gains of 1 or less leave the track's volume alone.
    float maxGain = 1.0f;
    const AafLevelTarget levels{c.project, track, name, &c.importer, rate};
    bool hasGainAutomation = false;
    std::vector<tQZENVELOPE_PT> ownLevel;
    std::vector<AafSpan> variedGain;
    if (type == kSoundTrack) {
      hr = AAFImport_ApplyTrackEffects(levels, *model, &hasGainAutomation);
      if (FAILED(hr)) return hr;
      // Taken after the track's own effects and before the first clip gain. Later the envelope
      // also holds clip points, and the track's own level could no longer be told apart from them.
      ownLevel = AAFImport_TrackLevel(track);
    }
    UndoRecordTrack(c.project, track, kUndoKindEventList, 0);
    const std::vector<AAF::TrackItem>& items = model->items;
    // By index, because an event's fades come from the items just before and after it.
    for (size_t i = 0; i < items.size(); ++i) {
      const AAF::TrackItem& item = items[i];
      // A transition makes no event of its own. With its cut point at 0 or at its length it is a
      // plain fade of a neighbouring clip, set below. Anything between, such as 15 of 30, is
      // logged.
      if (item.isTransition) {
        if (item.cutPoint != 0 && item.cutPoint != item.length) {
          wchar_t text[768];
          swprintf(text, 768,
                   L"Cannot import transition \"%ls\" (Track: %ls, Position: %lld, Time: %ls) because it is not "
                   L"supported. Transition was replaced by a Cross Fade.\r\n\r\n",
                   item.operation.name.c_str(), name, static_cast<long long>(item.start),
                   AafTime_LogText(AafTime_FramesToTime(item.start, rate)).c_str());
          c.importer.Log(text);
        }
        continue;
      }
      const AafEventTimes times = AAFImport_EventTimes(item, rate);
      QZEVENT* event = nullptr;
      hr = Track_CreateEvent(&event, c.project, track, type, times.start, nullptr, 0);
      if (FAILED(hr) || !event) return FAILED(hr) ? hr : E_FAIL;
      event->start = times.start;
      event->length = times.length;
      event->rate = times.playbackRate;
      // A transition cut at its start lies wholly over this clip and becomes its fade-in: 30 units
      // at rate 30 are one second, or 10,000,000 units of 100 ns.
      if (i > 0 && items[i - 1].isTransition && items[i - 1].cutPoint == 0)
        event->fade.fadeIn = TransitionTime(items[i - 1].length, rate);
      if (i + 1 < items.size() && items[i + 1].isTransition && items[i + 1].cutPoint == items[i + 1].length)
        event->fade.fadeOut = TransitionTime(items[i + 1].length, rate);
      hr = AddTake(c, event, item, times);
      if (FAILED(hr)) return hr;
      for (const AAF::Effect& effect : item.effects) {
        // A speed effect is passed over here as well; its ratio has already reached the event
        // through clip.speed.
        if (type != kSoundTrack || !AAFImport_IsGain(effect.operationDefId)) continue;
        hr = AAFImport_ApplyClipGain(levels, event, item, effect, hasGainAutomation);
        if (FAILED(hr)) return hr;
        // S_OK means the gain varied and went into the track's envelope, so the span is kept for
        // restoring the level. S_FALSE means a constant that now sits in the event's gain.
        if (hr == S_OK)
          variedGain.push_back({AafTime_FramesToTime(item.start, rate), AafTime_FramesToTime(item.start + item.length, rate)});
        maxGain = std::max(maxGain, event->fade.gain);
      }
      // Start, length, rate and fades were written straight into the event, so the track is told
      // once they are final.
      Track_MarkEventsChanged(track);
    }
    // Waits for the last clip, since whether the level returns at the end of one span depends on
    // the other spans. On picture tracks both lists are empty.
    hr = AAFImport_RestoreTrackLevel(levels, ownLevel, variedGain);
    if (FAILED(hr)) return hr;
    if (c.Cancelled()) return QZ_E_CANCELLED;
    // No event gain stays above 1: the track takes the largest.
    if (maxGain > 1.0f && track->events) {
      // The products stay the same: gains 2.0 and 0.5 become 1.0 and 0.25 while the track's volume
      // doubles.
      if (type == kSoundTrack) track->audio.volume *= maxGain;
      for (int e = 0; e < track->events->count; ++e) (*QzList_Item<QZEVENT*>(track->events, e))->fade.gain /= maxGain;
    }
    (void)composition;
    ++counter;
    result = S_OK;
  }
  return result;
}

}  // namespace

AafEventTimes AAFImport_EventTimes(const AAF::TrackItem& clip, double rate) {
  AafEventTimes t{};
  t.start = AafTime_UnitsToTime(clip.start, rate);
  t.length = AafTime_UnitsToTime(clip.length, rate);
  // A numerator or denominator that is zero or negative counts as 1, so neither division below can
  // be by zero.
  const int32_t num = clip.speed.num > 0 ? clip.speed.num : 1;
  const int32_t den = clip.speed.den > 0 ? clip.speed.den : 1;
  // Multiplies before dividing to lose less to rounding: 7 * 3 / 2 gives 10, while 7 / 2 * 3 would
  // give 9. With speed 2/1 a source start of 30 becomes offset 60 and the playback rate 0.5.
  t.takeOffset = AafTime_UnitsToTime(clip.sourceStart * num / den, rate);
  t.takeLength = AafTime_UnitsToTime(clip.sourceLength, rate);
  t.playbackRate = static_cast<double>(den) / num;
  return t;
}

double AAFImport_PixelAspectForSize(int width, int height) {
  struct Size {
    int width, height, otherHeight;
    double aspect;
  };
  // Each aspect is the width in square pixels over the stored width, so 720 x 480 and 720 x 486
  // both give 0.9. A size with one height repeats it.
  static constexpr Size kSizes[] = {
      {720, 480, 486, 648.0 / 720}, {720, 576, 576, 768.0 / 720}, {1440, 1024, 1024, 256.0 / 135}, {2880, 2048, 2048, 128.0 / 135}};
  for (const Size& size : kSizes)
    if (width == size.width && (height == size.height || height == size.otherHeight)) return size.aspect;
  return 1.0;
}

namespace {

constexpr double kFrameRateLimit = 99.0;  // slot rates from here up are sample rates
constexpr double kDefaultFrameRate = 30000.0 / 1001;

// A media record without streams (its file was not found) gets the streams
// the source describes, so that its events have their kind and length.
void GiveSourceStreams(QZPROJECT* project, QZMEDIA* media, const AAF::Source& source) {
  if (media->flags & QZMEDIA_F_OFFLINE) {
    media->flags &= ~QZMEDIA_F_TIMECODEOVERRIDE;
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  // A record that already has streams keeps them, so a source seen twice adds nothing the second
  // time.
  if (media->streamCount > 0) return;
  const double rate = source.frameRate.Value();
  const int64_t length = AafTime_UnitsToTime(source.cur.tcLength, rate);
  if (source.hasVideo) {
    if (MediaStream* video = media->AddStream(kMediaStreamVideo, length)) {
      video->width = source.width;
      video->height = source.height;
      // 25 is kept; 0 or a sample rate such as 48000 falls back to about 29.97.
      video->frameRate = rate > 0 && rate < kFrameRateLimit ? rate : kDefaultFrameRate;
      video->pixelAspect = AAFImport_PixelAspectForSize(source.width, source.height);
      Project_SetChanged(project, QZCHANGE_MEDIA_OFFLINE);
    }
  }
  if (source.hasAudio) {
    if (MediaStream* audio = media->AddStream(kMediaStreamAudio, length)) {
      audio->channels = source.channels > 0 ? source.channels : kDefaultChannels;
      // For a pure sound source the frame rate may itself be the sample rate: 48000 is taken as it
      // is, while with 25 the separate audio rate is used.
      audio->sampleRate = static_cast<int32_t>(rate >= kFrameRateLimit ? rate : source.audioRate.Value());
      Project_SetChanged(project, QZCHANGE_MEDIA_OFFLINE);
    }
  }
}

}  // namespace

HRESULT AAFImport_RegisterSources(QZPROJECT* project, AAF::Importer& importer, AafCancelled cancelled, void* context) {
  for (const auto& source : importer.sources) {
    if (!source->path.empty()) {
      QZMEDIA* media = nullptr;
      int added = 0;
      // A failure here does not stop the import. The source is passed over and the loop goes on.
      const HRESULT hr = project->mediaList.FindOrCreate(source->path.c_str(), nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0);
      // A record the project did not list goes with the undo step: undoing it takes the record out.
      if (SUCCEEDED(hr) && media && added) UndoRecordMedia(project, kUndoKindMediaAdded, media);
      if (SUCCEEDED(hr) && media && !source->tapeName.empty()) media->SetTapeName(source->tapeName.c_str());
      if (SUCCEEDED(hr) && media) GiveSourceStreams(project, media, *source);
    }
    if (cancelled && cancelled(context)) return QZ_E_CANCELLED;
  }
  return S_OK;
}

HRESULT AAFImport_BuildProject(QZPROJECT* project, AAF::Importer& importer, AafCancelled cancelled, void* context) {
  Context c{project, importer, cancelled, context, {}};
  c.tracksTotal = importer.CountTracks();
  for (const auto& source : importer.sources) {
    QZMEDIA* media = nullptr;
    // Only looks up and creates nothing. Sources whose paths share a key share one entry, and the
    // last one found wins.
    if (!source->path.empty() && SUCCEEDED(project->mediaList.FindByPath(source->path.c_str(), &media)) && media)
      c.media[Key(source->path)] = media;
  }
  HRESULT result = S_OK;
  for (const auto& composition : importer.compositions) {
    const std::wstring name = composition->name.substr(0, kTrackNameChars);
    result = BuildTracks(c, *composition, composition->videoTracks, kPictureTrack, composition->editRate.Value(), name);
    if (FAILED(result)) return result;
    // Picture and sound positions count in different units: 48000 on a sound track at rate 48000
    // is one second, as is 25 on a picture track at 25.
    result = BuildTracks(c, *composition, composition->audioTracks, kSoundTrack, composition->audioRate.Value(), name);
    if (FAILED(result)) return result;
  }
  return result;
}
