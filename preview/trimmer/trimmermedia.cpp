/*
 * Puts a media into the trimmer as up to two detached tracks, one video and one audio row, each
 * holding one event with one take, and moves the view state between the strip and the history.
 * Opening a path, an event or a subclip's source, unloading, and carrying the media across a
 * project change all end in Trimmer_LoadMedia, which alone swaps the media and rebuilds the rows.
 * The openers call Trimmer_RememberCurrentState first, because the load overwrites the view and
 * the rows it reads. Later queries read the streams back from the rows.
 */
#include <mmreg.h>
#include <mmsystem.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/audioproxy.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/video/videocontext.h"
#include "preview/trimmer/trimmercommands.h"
#include "preview/trimmer/trimmereventstreams.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "preview/trimmer/trimmerplayback.h"
#include "preview/trimmer/trimmermarkers.h"
#include "preview/trimmer/trimmerstrip.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"
#include "timeline/view/paint/waveformpaint.h"

TrimmerSettings g_trimmerSettings;

namespace {

// The same two values serve as track type and as stream type: AddRow creates tracks with them, and
// GetStreamOfType is asked with them or with a row track's type.
constexpr int kAudioType = 2;
constexpr int kVideoType = 3;
// Times here count 100 ns units, so 10000000 is one second. This length stands in when the strip
// has no rows.
constexpr int64_t kEmptyStripLength = 20000000;  // 2 s
constexpr wchar_t kVideoRowName[] = L"Trimmer Video";
constexpr wchar_t kAudioRowName[] = L"Trimmer Audio";
constexpr uint32_t kBandsWholeStrip = kBandsEverything;

// What a project change remembers of the trimmer's media.
struct SavedMedia {
  wchar_t path[kTrimmerPathChars];
  int32_t audioStream, videoStream;
  uint16_t firstChannel, channelCount;
  // One counted use in the global media list, taken at the save and given back after the restore
  // or at the next save.
  QZMEDIA* held;
};
// An empty path means nothing is waiting to be restored.
SavedMedia g_saved;

QZPROJECT* RowProject() { return App_CurrentProject; }

// A frame rate of exactly zero marks a still; a missing stream is not one.
bool IsStill(const MediaStream* video) { return video && video->frameRate == 0.0; }

// A still takes the project's default event length instead of its stream's length, so its row
// follows that setting at the time of the call.
int64_t VideoLength(const MediaStream* video) {
  if (!video) return 0;
  return IsStill(video) ? Project_GetDefaultEventLength(RowProject()) : video->length;
}

QZEVENT* RowEvent(const TrimmerRow& row) {
  if (!row.track || !row.track->events || row.track->events->count == 0) return nullptr;
  return *QzList_Item<QZEVENT*>(row.track->events, 0);
}

// Takes the rows down from last to first, events before their track. The project comes from the
// track itself and not from the current project, because the rows belong to the one they were
// created in.
void RemoveRows(TrimmerPane* pane) {
  TrimmerArea& a = pane->area;
  for (int i = a.rowCount - 1; i >= 0; --i) {
    TrimmerRow& row = a.rows[i];
    if (row.track) {
      QZPROJECT* project = row.track->project;
      Track_DeleteAllEvents(project, row.track);
      Track_Destroy(project, row.track);
    }
    row = {-1, 0, 0, nullptr};
  }
  a.rowCount = 0;
}

// A row of `type` playing `stream` over `length`; false when it cannot be made.
bool AddRow(TrimmerPane* pane, int type, MediaStream* stream, int32_t streamIndex, uint16_t first, uint16_t count,
            int64_t length) {
  TrimmerArea& a = pane->area;
  QZPROJECT* project = RowProject();
  // Refuses before anything is created, so a full row table or a missing project leaves nothing to
  // undo.
  if (!project || a.rowCount >= a.rowCapacity) return false;
  TrimmerRow& row = a.rows[a.rowCount];
  QZTRACK* track = nullptr;
  if (FAILED(Track_CreateDetached(&track, project, type, -1, type == kVideoType ? kVideoRowName : kAudioRowName)))
    return false;
  row = {streamIndex, first, count, track};
  ++a.rowCount;  // the row counts as the trimmer's from here: its takes use the program-wide list
  QZEVENT* event = nullptr;
  // The event is at least one unit long even for an empty stream, while the take keeps the real
  // length: a stream of length 0 gives an event of 1 and a take of 0.
  HRESULT hr = Track_AddEvent(&event, project, track, 0, std::max<int64_t>(length, 1));
  if (SUCCEEDED(hr)) {
    QZTAKE pattern{};
    pattern.tag = QZTAKE_TAG;
    pattern.offset = 0;
    pattern.length = length;
    pattern.streamIndex = streamIndex;
    pattern.firstChannel = first;
    pattern.channelCount = count;
    wchar_t name[kTrimmerPathChars] = {};
    // The take is named only if the lookup succeeds with a non-empty name for the range from 0
    // over the whole stream; otherwise the pattern's name stays unset.
    if (a.media && SUCCEEDED(a.media->FindRegionName(0, stream ? stream->length : length, name, kTrimmerPathChars,
                                                     FALSE)) &&
        name[0])
      pattern.name = name;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = Event_AddTake(project, event, a.media, &pattern, TRUE, TRUE);
  }
  // Undoes the row in full: the count drops first, then the events and the track go, and the slot
  // returns to its empty form with stream index -1.
  if (FAILED(hr)) {
    --a.rowCount;
    Track_DeleteAllEvents(project, track);
    Track_Destroy(project, track);
    row = {-1, 0, 0, nullptr};
    return false;
  }
  if (type == kAudioType) {
    // Both channels play unless the preference splits stereo and the row holds a single channel.
    // Then channel 0 selects the first-only mode and any other channel the second-only mode.
    event->audio.channelMode = kChannelModeBoth;
    if (g_appPrefs.editing.splitStereoIntoMono && count == 1)
      event->audio.channelMode = first == 0 ? kChannelModeFirstOnly : kChannelModeSecondOnly;
  }
  return true;
}

// Picks the media's own rate if the setting asks for it and the rate is not zero, then the
// project's, then 25. A still has rate 0 and so falls through to the project's.
double RulerRate(const TrimmerPane* pane) {
  MediaStream* video = nullptr;
  Trimmer_GetRowStreams(pane, nullptr, &video);
  if (g_trimmerSettings.useMediaFrameRate && video && video->frameRate != 0.0) return video->frameRate;
  QZPROJECT* project = RowProject();
  const double rate = project ? Project_GetVideoFrameRate(project, 0) : 0.0;
  return rate > 0 ? rate : 25.0;
}

}  // namespace

// Needs the rows in place, since the rate is looked up through their streams. The ruler offset is
// the negated start time code, or 0 with no media. At 25 frames per second a frame lasts 1e7 / 25
// = 400000 units. A quantum of 0.0 stands for quantizing switched off.
void Trimmer_ApplyTimeBase(TrimmerPane* pane) {
  TrackViewContext* ctx = pane->ctx;
  ctx->timeFormat.rulerOffset = pane->area.media ? -pane->area.media->timeCodeStart : 0;
  ctx->timeFormat.frameRate = RulerRate(pane);
  ctx->frameDuration = ctx->timeFormat.frameRate > 0 ? 1e7 / ctx->timeFormat.frameRate : 0;
  ctx->frameQuantum = g_appPrefs.editing.quantizeToFrames ? ctx->timeFormat.frameRate : 0.0;
}

namespace {

void ReadMarkers(TrimmerPane* pane) { TrimmerMarkers_Read(pane); }

}  // namespace

// Gives the index into the area's rows, or -1 for no pane or no such row; callers must test for -1
// before indexing.
int Trimmer_RowOfType(const TrimmerPane* pane, int type) {
  if (!pane) return -1;
  for (int i = 0; i < pane->area.rowCount; ++i)
    if (pane->area.rows[i].track && pane->area.rows[i].track->type == type) return i;
  return -1;
}

// Both outputs are cleared before the first early return, so a caller may read them without
// testing the result. The result is true when any row resolves to a stream, even one whose output
// pointer was null.
bool Trimmer_GetRowStreams(const TrimmerPane* pane, MediaStream** audio, MediaStream** video) {
  if (audio) *audio = nullptr;
  if (video) *video = nullptr;
  if (!pane || !pane->area.media) return false;
  bool found = false;
  for (int i = 0; i < pane->area.rowCount; ++i) {
    const TrimmerRow& row = pane->area.rows[i];
    if (!row.track || row.streamIndex < 0) continue;
    MediaStream* s = pane->area.media->GetStreamOfType(row.track->type, row.streamIndex);
    if (!s) continue;
    if (row.track->type == kAudioType && audio) *audio = s;
    if (row.track->type == kVideoType && video) *video = s;
    found = true;
  }
  return found;
}

// The longer of the two rows counts: audio of 10 s beside video of 8 s gives 100000000. With no
// media or no streams it is 0.
int64_t Trimmer_MediaLength(const TrimmerPane* pane) {
  MediaStream *audio = nullptr, *video = nullptr;
  Trimmer_GetRowStreams(pane, &audio, &video);
  return std::max(audio ? audio->length : 0, VideoLength(video));
}

// Swaps the loaded media or, with a null media, empties the trimmer. Asking again for the same
// media, streams and channels skips the rebuild and only refreshes the cursor frame, history,
// toolbar, title and layout. With keepMarkers the strip's marker list is left alone. S_FALSE means
// there is no global media list and nothing was touched.
HRESULT Trimmer_LoadMedia(TrimmerPane* pane, QZMEDIA* media, int32_t audioStream, uint16_t firstChannel,
                          uint16_t channelCount, int32_t videoStream, TrimmerHistoryEntry* viewState,
                          BOOL keepMarkers) {
  if (!pane) return E_POINTER;
  MediaList* global = MediaList_GetGlobal();
  if (!global) return S_FALSE;
  TrimmerArea& a = pane->area;
  TrackViewContext* ctx = pane->ctx;
  MediaStream* audio = media ? media->GetStreamOfType(kAudioType, audioStream) : nullptr;
  MediaStream* video = media ? media->GetStreamOfType(kVideoType, videoStream) : nullptr;
  // A channel range that does not fit falls back to the first one or two channels. First 5 and
  // count 2 in a six-channel stream reach 7, so the range becomes 0 and 2; the default 0 and 2 on
  // a mono stream becomes 0 and 1.
  if (audio && (channelCount == 0 || firstChannel + channelCount > audio->channels)) {
    firstChannel = 0;
    channelCount = static_cast<uint16_t>(audio->channels < 3 ? std::max(audio->channels, 1) : 2);
  }
  // A use for the length of this call, released near the end. It is separate from the use the
  // trimmer keeps while the media is loaded, and keeps the count up while the old media is let go.
  if (media) global->AddRef(media, 1);
  const int audioRow = Trimmer_RowOfType(pane, kAudioType);
  const int videoRow = Trimmer_RowOfType(pane, kVideoType);
  // A missing row matches a missing stream, so a silent video loaded twice counts as the same. A
  // null media never does, so an unload always runs the full teardown.
  const bool same = media == a.media && media &&
                    (audioRow < 0 ? !audio : (a.rows[audioRow].streamIndex == audioStream &&
                                              a.rows[audioRow].firstChannel == firstChannel &&
                                              a.rows[audioRow].channelCount == channelCount)) &&
                    (videoRow < 0 ? !video : a.rows[videoRow].streamIndex == videoStream);
  const bool mediaChanged = media != a.media;
  if (!same) {
    // Playback ends before its source and the rows are taken away.
    TrimmerPlayback_Stop(pane);
    TrimmerPlayback_PopSource(pane);
    // The old rows' readers go; no thumbnail read may be under way meanwhile.
    VideoThumbs_PauseWorker();
    a.mediaLoaded = 0;
    // The old media keeps its use until RemoveRows has deleted the takes that play it; only then
    // is it released.
    QZMEDIA* old = a.media;
    a.media = media;
    if (media) global->AddRef(media, 1);  // the trimmer's own use while loaded
    a.audioSampleCount = 0;
    a.contentFlags = 0;
    a.takeTemplate = QZTAKE{};
    a.takeTemplate.tag = QZTAKE_TAG;
    a.takeTemplate.length = -1;
    a.takeTemplate.media = media;
    a.takeTemplate.streamIndex = audioStream;
    a.takeTemplate.firstChannel = firstChannel;
    a.takeTemplate.channelCount = channelCount;
    memset(a.audioFormat, 0, sizeof(a.audioFormat));
    // Cleared along with the format because it points at the old audio stream's reader; it is set
    // again only if an audio row is made.
    a.peaksSource = nullptr;
    if (!keepMarkers) {
      // The area already names the new media here, so the list is filled from that one and not
      // from the media being left.
      ReadMarkers(pane);
      ctx->selectionLength = 0;
    }
    RemoveRows(pane);
    if (old) {
      // Its events draw the markers of its file again, not the ones the strip showed.
      if (old != media) old->DropMarkerTable();
      global->Release(old);
    }
    // Video goes first, so it takes row 0 when there is one, and it sets the timeline length that
    // the audio row may then extend.
    if (video && AddRow(pane, kVideoType, video, videoStream, 0, 0, VideoLength(video))) {
      a.mediaLoaded = 1;
      TrackView_SetTimelineLength(ctx, VideoLength(video));
      a.contentFlags |= kTrimmerHasVideo;
    }
    if (audio && AddRow(pane, kAudioType, audio, audioStream, firstChannel, channelCount, audio->length)) {
      a.contentFlags |= kTrimmerHasAudio;
      a.takeTemplate.length = audio->length;
      // An offline media still gets its row, but the sample count stays 0 and the format block
      // stays zeroed.
      const bool usable = !(media->flags & QZMEDIA_F_OFFLINE);
      if (usable) {
        a.audioSampleCount = audio->sampleCount;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(audio->channels);
        format.nSamplesPerSec = static_cast<DWORD>(audio->sampleRate);
        // An unreported sample size is taken as 16 bits. Stereo at 48000 Hz then gives a block of
        // 2 * 16 / 8 = 4 bytes and 192000 bytes per second.
        format.wBitsPerSample = static_cast<WORD>(audio->bitsPerSample ? audio->bitsPerSample : 16);
        format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        memcpy(a.audioFormat, &format, sizeof(a.audioFormat));
      }
      a.mediaLoaded = 1;
      // The timeline ends with the longer stream: audio of 10 s replaces a video length of 8 s,
      // while audio of 6 s leaves the 8 s in place.
      if (!(a.contentFlags & kTrimmerHasVideo) || audio->length >= VideoLength(video))
        TrackView_SetTimelineLength(ctx, audio->length);
      a.peaksSource = audio->peakReader;
    }
    VideoThumbs_ResumeWorker();
    if (a.rowCount == 0) TrackView_SetTimelineLength(ctx, 0);
    Trimmer_ApplyTimeBase(pane);
    // Choosing other streams of the same media keeps view and loop region; only a different media
    // resets them. This must come before the view state is restored, or it would wipe what was
    // restored.
    if (mediaChanged) {
      ctx->visibleStart = 0;
      ctx->visibleDuration = 0;
      ctx->selectionLength = 0;
      ctx->loopStart = 0;
      ctx->loopLength = 0;
    }
    TrimmerStrip_SetRowHeights(g_trimmerSettings.relativeHeights, pane);
    // Runs after the rows are built, because the stored stream mode is checked against the content
    // flags they set.
    if (viewState) Trimmer_RestoreViewState(viewState, pane);
    TrackView_SetGridSpacing(ctx, g_appPrefs.editing.gridSpacing);
    TrackView_Invalidate(ctx, kBandsWholeStrip);
    TrimmerStrip_StreamModeFromRows(pane);
  }
  TrimmerPlayback_ShowCursorFrame(pane);
  if (media) {
    int index = -1;
    TrimmerHistory_Add(RowProject(), media, media->path, &index);
    // Item 0 of the list stands for no media, so history index 0 is item 1. An index left at -1
    // selects item 0.
    pane->currentItem = index + 1;
  } else {
    pane->currentItem = 0;
  }
  if (pane->combo) SendMessageW(pane->combo, CB_SETCURSEL, pane->currentItem, 0);
  Trimmer_UpdateToolbar(pane);
  // An entry that never kept a view (one that joined the history unopened,
  // or left by an unload) shows the whole media, as a first opening does.
  const bool viewKept = viewState && viewState->view.visibleDuration != 0;
  if (!keepMarkers && !viewKept && media && !same) {
    const int64_t length = Trimmer_MediaLength(pane);
    TrackView_SetCursorAndSelection(ctx, 0, 0, kSelectNoHistory);
    if (length > 0) TrackView_SetVisibleRange(ctx, 0, length, 0);
  }
  if (media) global->Release(media);
  Trimmer_UpdateTitle(pane);
  // The panes are laid out before the strip's height is adjusted, since the adjustment works from
  // the marker bar's new height.
  TrackView_RelayoutPanes(ctx);
  if (Trimmer_IsPreviewShowing()) Trimmer_KeepStripHeight(pane);
  Trimmer_Relayout();
  return S_OK;
}

// The null media makes no rows, releases the trimmer's use of the old one and puts the list on
// item 0. View state is not stored here; a caller that wants it kept must do so beforehand.
HRESULT Trimmer_UnloadMedia(TrimmerPane* pane, BOOL keepMarkers) {
  return Trimmer_LoadMedia(pane, nullptr, 0, 0, 0, 0, nullptr, keepMarkers);
}

// Loads the file with the streams and view its history entry holds, or with the first streams and
// a channel pair when it has none. A range takes effect only when both its start and its length
// are given.
HRESULT Trimmer_OpenFile(const wchar_t* path, const int64_t* rangeStart, const int64_t* rangeLength) {
  if (!path) return E_POINTER;
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane) return E_UNEXPECTED;
  Trimmer_RememberCurrentState(pane);
  MediaList* global = MediaList_GetGlobal();
  if (!global) return E_OUTOFMEMORY;
  QZMEDIA* media = nullptr;
  HRESULT hr;
  {
    // Held for the lookup alone; the block ends before the message box or the load.
    ProjectLockGuard lock(RowProject(), QZLOCK_MODIFY);
    hr = global->FindOrCreate(path, nullptr, &media, 0, nullptr, 0);
  }
  // A success code without a media is turned into a failure for the caller. The message box shows
  // the media-open error in either case, while the caller gets the more specific code if there was
  // one.
  if (FAILED(hr) || !media) {
    if (SUCCEEDED(hr)) hr = QZ_E_MEDIAOPEN;
    QzErrorHandler_MsgBox(pane->window, MB_ICONINFORMATION, 0, QZ_E_MEDIAOPEN, path, 0);
    return hr;
  }
  TrimmerHistoryEntry* entry = TrimmerHistory_Find(RowProject(), path);
  if (entry)
    Trimmer_LoadMedia(pane, media, entry->view.audioStream, entry->view.firstChannel, entry->view.channelCount,
                      entry->view.videoStream, entry, FALSE);
  else
    Trimmer_LoadMedia(pane, media, 0, 0, 2, 0, nullptr, FALSE);
  // The option is on only while the audio proxies are built.
  media->SetAudioStreamsOption(1);
  Media_BuildAudioProxies(media, RowProject());
  media->SetAudioStreamsOption(0);
  // Applied after the load so that the range wins over a view restored from the history.
  if (rangeStart && rangeLength) {
    TrackView_SetVisibleRange(pane->ctx, *rangeStart, *rangeLength, 0);
    TrackView_SetCursorAndSelection(pane->ctx, *rangeStart, *rangeLength, 0);
  }
  return S_OK;
}

// Replaces a loaded subclip by its source and selects the part it covers: a subclip over 3 s to 5
// s selects from 30000000 with length 20000000. S_FALSE when the loaded media is no subclip.
HRESULT Trimmer_SelectParentMedia(TrimmerPane* pane) {
  QZMEDIA* media = pane ? pane->area.media : nullptr;
  if (!media || !(media->flags & QZMEDIA_F_SUBCLIP)) return S_FALSE;
  QZMEDIA* source = nullptr;
  int64_t start = 0, length = 0;
  int32_t reversed = 0;
  HRESULT hr = media->GetSourceMedia(&source, &start, &length, &reversed);
  if (FAILED(hr) || !source) return FAILED(hr) ? hr : E_FAIL;
  // The open below replaces the loaded subclip, so the path is copied first and the source pointer
  // is not used afterwards.
  wchar_t path[kMediaPathChars];
  lstrcpynW(path, source->path, kMediaPathChars);
  const wchar_t* paths[] = {path};
  // openParent is FALSE here, so the step goes one level up and does not call back into this
  // function.
  hr = Trimmer_OpenMedia(paths, 1, FALSE, FALSE);
  if (hr != S_OK) return hr;
  TrackView_SetCursorAndSelection(pane->ctx, start, length, 0);
  return S_OK;
}

// Loads the first media of the list and only adds the others to the history. Returns 1 when there
// is nothing for the trimmer to show. Focus moves to the strip only if the load gave S_OK and
// activate is set.
HRESULT Trimmer_OpenMedia(const wchar_t* const* paths, int count, BOOL activate, BOOL openParent) {
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane) return E_UNEXPECTED;
  if (!paths || count <= 0) return 1;
  if (!MediaList_GetGlobal()) return E_OUTOFMEMORY;
  std::vector<std::wstring> media;
  std::wstring other;
  // Allocation failures from the containers are turned into a result code here.
  try {
    if (ITrimmerShell* shell = Trimmer_Shell()) {
      shell->SortFiles(paths, count, &media, &other);
    } else {
      // Without a shell nothing can be sorted out, so each non-empty path is taken as a media.
      for (int i = 0; i < count; ++i)
        if (paths[i] && paths[i][0]) media.emplace_back(paths[i]);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (media.empty() && other.empty()) return 1;
  // Done before another project can open, because the history entry is looked up in the project
  // current at that moment.
  Trimmer_RememberCurrentState(pane);
  // A project or import among the files opens first, as the program opens it;
  // the media go to the trimmer only when it did (into the project current then).
  if (!other.empty()) {
    ITrimmerShell* shell = Trimmer_Shell();
    const HRESULT opened = shell ? shell->OpenOther(other.c_str()) : QZ_E_NOREADER;
    // Any success other than S_OK is reported as S_FALSE, and the media are left unopened.
    if (opened != S_OK) return FAILED(opened) ? opened : S_FALSE;
    // Asked for again, so that the code below does not rely on the pointer fetched before the
    // shell ran.
    pane = Trimmer_GetPane();
    if (!pane) return E_UNEXPECTED;
  }
  if (media.empty()) return 1;
  // Starts at 1 because the load adds the first file to the history itself. These entries carry a
  // path and no media.
  for (size_t i = 1; i < media.size(); ++i) {
    int index = -1;
    TrimmerHistory_Add(RowProject(), nullptr, media[i].c_str(), &index);
  }
  const HRESULT hr = Trimmer_OpenFile(media[0].c_str(), nullptr, nullptr);
  if (hr == S_OK && openParent) Trimmer_SelectParentMedia(pane);
  if (hr == S_OK && activate && pane->strip) SetFocus(pane->strip);
  return hr;
}

// Shows the media of an event's take, the active one by default, at the range the event plays.
// S_FALSE when there is no take or it has no media.
HRESULT Trimmer_OpenEvent(QZEVENT* event, QZTAKE* take, BOOL openParent) {
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane || !event) return E_POINTER;
  if (!take) take = event->activeTake;
  if (!take || !take->media) return S_FALSE;
  const TrimmerStreamChoice choice = Trimmer_EventStreamChoice(RowProject(), event, take);
  Trimmer_RememberCurrentState(pane);
  Trimmer_LoadMedia(pane, take->media, choice.audioStream, choice.firstChannel, choice.channelCount, choice.videoStream,
                    nullptr, FALSE);
  // Event time times the rate gives media time. Offset 10000000, length 30000000 and rate 2 show
  // 20000000 to 80000000, cut at the media's end. A rate of zero or below counts as 1.
  const double r = event->rate > 0 ? event->rate : 1.0;
  const int64_t length = Trimmer_MediaLength(pane);
  const int64_t start = static_cast<int64_t>(take->offset * r);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>((take->offset + event->length) * r), length);
  if (end > start) TrackView_SetVisibleRange(pane->ctx, start, end - start, 0);
  // The timeline's cursor, selection and loop region where they fall in the
  // media: the trimmer stands where the timeline stood in the event.
  if (const TrackViewContext* main = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr) {
    // Timeline time to media time, held within the media. With the event at 50000000, offset
    // 10000000 and rate 2, a cursor at 60000000 lands on (10000000 + 10000000) * 2 = 40000000.
    const auto inMedia = [&](int64_t time) {
      return std::clamp<int64_t>(static_cast<int64_t>((time - event->start + take->offset) * r), 0, length);
    };
    const int64_t cursor = inMedia(main->cursor);
    // Both ends are mapped and then subtracted, so a selection reaching past the media is cut, and
    // one wholly beyond it shrinks to length 0.
    TrackView_SetCursorAndSelection(pane->ctx, cursor, inMedia(main->cursor + main->selectionLength) - cursor, 0);
    const int64_t loopStart = inMedia(main->loopStart);
    TrackView_SetLoopRegion(pane->ctx, loopStart, inMedia(main->loopStart + main->loopLength) - loopStart);
  }
  // Comes last because it swaps in the source and sets its own selection there.
  if (openParent) Trimmer_SelectParentMedia(pane);
  return S_OK;
}

// Called in pairs around a project change: restore 0 notes the media and unloads it, any other
// value loads it again. The rows belong to a project, so they are torn down and built anew in the
// one then current.
HRESULT TrimmerMedia_SaveRestore(QZPROJECT* /*project*/, int restore) {
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane) return S_FALSE;
  MediaList* global = MediaList_GetGlobal();
  if (restore == 0) {
    // Gives back the use of an earlier save that was not followed by a restore.
    if (g_saved.held && global) global->Release(g_saved.held);
    g_saved = {};
    QZMEDIA* media = pane->area.media;
    if (!media) return S_OK;
    if (global) global->AddRef(media, 1);
    g_saved.held = media;
    lstrcpynW(g_saved.path, media->path, kTrimmerPathChars);
    const int v = Trimmer_RowOfType(pane, kVideoType), au = Trimmer_RowOfType(pane, kAudioType);
    if (v >= 0) g_saved.videoStream = pane->area.rows[v].streamIndex;
    if (au >= 0) {
      g_saved.audioStream = pane->area.rows[au].streamIndex;
      g_saved.firstChannel = pane->area.rows[au].firstChannel;
      g_saved.channelCount = pane->area.rows[au].channelCount;
    }
    // Markers are kept here and again at the restoring load, so the strip's list passes through
    // both unread and unchanged.
    return Trimmer_UnloadMedia(pane, TRUE);
  }
  if (!g_saved.path[0]) return S_OK;
  SavedMedia saved = g_saved;
  // Emptied before the load, so a second restore finds no path and does nothing; the local copy
  // carries the values on.
  g_saved = {};
  QZMEDIA* media = nullptr;
  HRESULT hr = E_FAIL;
  if (global) {
    ProjectLockGuard lock(RowProject(), QZLOCK_MODIFY);
    hr = global->FindOrCreateByPath(saved.path, &media);
  }
  if (SUCCEEDED(hr) && media)
    hr = Trimmer_LoadMedia(pane, media, saved.audioStream, saved.firstChannel, saved.channelCount, saved.videoStream,
                           nullptr, TRUE);
  // Released only after the load has taken its own use, and also when the lookup failed.
  if (saved.held && global) global->Release(saved.held);
  return hr;
}

// Does nothing unless the path is the loaded media's. The strip's markers are not kept, in
// contrast to the unload at a project change.
void Trimmer_CloseMediaPath(const wchar_t* path) {
  TrimmerPane* pane = Trimmer_GetPane();
  if (!pane || !Trimmer_IsMediaPath(path)) return;
  if (pane->combo) SendMessageW(pane->combo, CB_SETCURSEL, 0, 0);
  Trimmer_UnloadMedia(pane, FALSE);
  pane->currentItem = 0;
}

// Compares the whole path without regard to case; two different spellings of one file's location
// do not match.
BOOL Trimmer_IsMediaPath(const wchar_t* path) {
  const TrimmerPane* pane = Trimmer_GetPane();
  return pane && path && pane->area.media && lstrcmpiW(pane->area.media->path, path) == 0;
}

// Compares the records themselves, not their paths; a null media gives FALSE even when the trimmer
// is empty.
BOOL Trimmer_IsCurrentMedia(const QZMEDIA* media) {
  const TrimmerPane* pane = Trimmer_GetPane();
  return pane && media && pane->area.media == media;
}

BOOL Trimmer_IsRowTrack(const QZTRACK* track) {
  const TrimmerPane* pane = Trimmer_GetPane();
  if (!pane || !track) return FALSE;
  for (int i = 0; i < pane->area.rowCount; ++i)
    if (pane->area.rows[i].track == track) return TRUE;
  return FALSE;
}

// No use is added for the caller, so one who needs the media beyond the trimmer's next load must
// add its own.
QZMEDIA* Trimmer_CurrentMedia() {
  const TrimmerPane* pane = Trimmer_GetPane();
  return pane ? pane->area.media : nullptr;
}

// Missing rows leave zeros. Stream 0 is also a real index, so only a channel count of 0 tells that
// there is no audio row.
void Trimmer_GetStreamSelection(int32_t* audioStream, uint16_t* firstChannel, uint16_t* channelCount,
                                int32_t* videoStream) {
  if (audioStream) *audioStream = 0;
  if (firstChannel) *firstChannel = 0;
  if (channelCount) *channelCount = 0;
  if (videoStream) *videoStream = 0;
  const TrimmerPane* pane = Trimmer_GetPane();
  if (!pane) return;
  const int v = Trimmer_RowOfType(pane, kVideoType), a = Trimmer_RowOfType(pane, kAudioType);
  if (v >= 0 && videoStream) *videoStream = pane->area.rows[v].streamIndex;
  if (a >= 0) {
    if (audioStream) *audioStream = pane->area.rows[a].streamIndex;
    if (firstChannel) *firstChannel = pane->area.rows[a].firstChannel;
    if (channelCount) *channelCount = pane->area.rows[a].channelCount;
  }
}

// Copies the view, loop region, view history and stream choice into the entry. Stream numbers are
// written only for rows that exist, so an entry keeps its earlier audio choice when just the video
// row is there.
void Trimmer_StoreViewState(TrimmerPane* pane, TrimmerHistoryEntry* entry) {
  if (!pane || !entry) return;
  const TrackViewContext* ctx = pane->ctx;
  TrimmerViewState& v = entry->view;
  v.cursor = ctx->cursor;
  v.selectionLength = ctx->selectionLength;
  v.visibleStart = ctx->visibleStart;
  v.visibleDuration = ctx->visibleDuration;
  v.loopStart = ctx->loopStart;
  v.loopLength = ctx->loopLength;
  v.streamMode = pane->area.streamMode;
  memcpy(v.history, ctx->history, sizeof(v.history));
  v.historyRead = ctx->historyRead;
  v.historyCount = ctx->historyCount;
  v.historyArmed = ctx->historyArmed;
  v.historyWrite = ctx->historyWrite;
  for (int i = 0; i < pane->area.rowCount; ++i) {
    const TrimmerRow& row = pane->area.rows[i];
    if (!row.track) continue;
    if (row.track->type == kVideoType) v.videoStream = row.streamIndex;
    if (row.track->type == kAudioType) {
      v.audioStream = row.streamIndex;
      v.firstChannel = row.firstChannel;
      v.channelCount = row.channelCount;
    }
  }
}

// The counterpart of Trimmer_StoreViewState, for a pane whose rows are already built.
void Trimmer_RestoreViewState(TrimmerHistoryEntry* entry, TrimmerPane* pane) {
  if (!pane || !entry) return;
  TrackViewContext* ctx = pane->ctx;
  TrimmerViewState& v = entry->view;
  // A visible duration of 0 marks an entry that never kept a view, so the current range, cursor
  // and loop stay.
  if (v.visibleDuration != 0) {
    TrackView_SetVisibleRange(ctx, v.visibleStart, v.visibleDuration, 0);
    TrackView_SetCursorAndSelection(ctx, v.cursor, v.selectionLength, kSelectNoHistory);
    TrackView_SetLoopRegionEx(ctx, v.loopStart, v.loopLength, 0);
  }
  // Copied after the calls above, so whatever they did to the view history is replaced by the
  // stored one.
  memcpy(ctx->history, v.history, sizeof(v.history));
  ctx->historyRead = v.historyRead;
  ctx->historyCount = v.historyCount;
  ctx->historyWrite = v.historyWrite;
  // Starts unarmed whatever the entry holds.
  ctx->historyArmed = 0;
  const bool video = (pane->area.contentFlags & kTrimmerHasVideo) != 0;
  const bool audio = (pane->area.contentFlags & kTrimmerHasAudio) != 0;
  const int32_t mode = v.streamMode;
  // A stored mode is applied only if the streams it shows were really loaded; a mode for both
  // needs both rows.
  if ((mode == kTrimmerStreamsVideo && video) || (mode == kTrimmerStreamsAudio && audio) ||
      (mode == kTrimmerStreamsBoth && video && audio)) {
    pane->area.streamMode = mode;
    TrimmerStrip_ApplyStreamMode(pane);
  }
  // The stored mode serves one restore; it is set again when the view is next stored.
  v.streamMode = kTrimmerStreamsNone;
}

// Must run while the old media is still loaded. Changed markers are written too, silently, but
// only when the media has an entry in the current project's history.
void Trimmer_RememberCurrentState(TrimmerPane* pane) {
  if (!pane || pane->currentItem <= 0 || !pane->area.media) return;
  TrimmerHistoryEntry* entry = TrimmerHistory_Find(RowProject(), pane->area.media->path);
  if (!entry) return;
  Trimmer_StoreViewState(pane, entry);
  if (pane->area.markersChanged) TrimmerMarkers_Save(pane, TRUE);
}

// Fits the timeline to the rows after a length change. With refresh the media's peak files are
// deleted first, under the project lock.
void Trimmer_SetLengthFromMedia(TrimmerPane* pane, BOOL refresh) {
  if (!pane) return;
  TrackViewContext* ctx = pane->ctx;
  if (refresh && pane->area.media) {
    ProjectLockGuard lock(RowProject(), QZLOCK_MODIFY);
    pane->area.media->DeletePeakFiles();
  }
  const int64_t length = pane->area.rowCount ? Trimmer_MediaLength(pane) : kEmptyStripLength;
  TrackView_SetTimelineLength(ctx, length);
  // Both ends of the selection are clamped separately: a cursor at 8 s with 4 s selected in a
  // media now 10 s long keeps the cursor and 2 s of selection.
  const int64_t cursor = std::clamp<int64_t>(ctx->cursor, 0, length);
  const int64_t end = std::clamp<int64_t>(ctx->cursor + ctx->selectionLength, 0, length);
  TrackView_SetCursorAndSelection(ctx, cursor, end - cursor, kSelectNoHistory);
}
