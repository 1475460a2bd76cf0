/*
 * Makes one track event from one parsed row, and clears the unlocked events ahead of an import. A
 * row is checked first, then its track is found or appended, then the event is created and given
 * its flags, fades and audio settings, and last its media is opened and attached as a take.
 * Changes to tracks are recorded in the undo step the caller holds open.
 */
#include "interchange/edl/edlrow.h"

#include <algorithm>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr int kAudio = QZTRACK_AUDIO;
constexpr int kVideo = QZTRACK_VIDEO;
// Fade curves a 0 in the row stands for.
constexpr int32_t kVideoDefaultCurve = 1;
// In the order of the row's curves: in, out, right in, right out.
constexpr int32_t kAudioDefaultCurves[4] = {2, -2, -2, 2};
constexpr int32_t kAudioDissolveCurveIn = 2;
constexpr uint32_t kStretchMethodShift = 2;
constexpr uint32_t kStretchMethodMask = 0x3u << kStretchMethodShift;
constexpr uint32_t kStretchLockPitch = 0x2;

// The index-th track of the type in timeline order, or null.
QZTRACK* NthTrackOfType(QZPROJECT* project, int type, int index) {
  tQZLIST* tracks = Project_GetTrackList(project);
  for (int i = 0, seen = 0; tracks && i < tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    if (track->type != type) continue;
    // The index counts from zero among tracks of this type only: with video, audio, audio, index 1
    // of audio is the third track.
    if (seen++ == index) return track;
  }
  return nullptr;
}

void ApplyFades(QZEVENT* event, const EdlRow& row) {
  QZFADERECORD& fade = event->fade;
  fade.gain = static_cast<float>(row.sustainGain);
  fade.fadeIn = row.fadeIn;
  fade.fadeOut = row.fadeOut;
  const int32_t given[4] = {row.curveIn, row.curveOut, row.curveInR, row.curveOutR};
  for (int i = 0; i < 4; ++i) {
    int32_t curve = given[i];
    if (row.mediaType == kVideo) {
      // Video takes -1 as unset too, while an audio row keeps a -1 as its curve.
      if (curve == 0 || curve == -1) curve = kVideoDefaultCurve;
    } else if (curve == 0) {
      curve = kAudioDefaultCurves[i];
    }
    fade.curves[i] = curve;
  }
  // Comes after the loop because a dissolve overrides even a fade-in curve the row gave.
  if (row.mediaType == kAudio && row.transition == L"D") fade.curves[0] = kAudioDissolveCurveIn;
  fade.flags = (fade.flags & ~(QZFADE_F_START_EDITED | QZFADE_F_END_EDITED | QZFADE_F_CREATED)) |
               (row.fadeFlag ? QZFADE_F_CREATED : 0);
}

HRESULT AddTake(QZPROJECT* project, QZEVENT* event, const EdlRow& row, std::unordered_set<std::wstring>* opened) {
  QZMEDIA* media = nullptr;
  int added = 0;
  // The insert fails when the name is already in the set, so only the first row naming a file may
  // open it again. Without a set, each row tries.
  const bool tried = opened && !opened->insert(row.fileName).second;
  const DWORD flags = MEDIALIST_KEEPFAILED | (tried ? MEDIALIST_NOREOPEN : 0);
  HRESULT hr = project->mediaList.FindOrCreate(row.fileName.c_str(), nullptr, &media, flags, &added, 0);
  if (FAILED(hr)) return hr;
  if (!media) return E_FAIL;
  QZTAKE pattern{};
  pattern.offset = row.streamStart;
  pattern.length = row.streamLength;
  pattern.streamIndex = row.stream;
  pattern.firstChannel = row.firstChannel;
  pattern.channelCount = row.channels ? row.channels : kEdlDefaultChannels;
  hr = Event_AddTake(project, event, media, &pattern, TRUE, TRUE);
  if (SUCCEEDED(hr) && event->activeTake) {
    wchar_t name[MAX_PATH];
    media->GetName(name, MAX_PATH, kMediaNameShortNoExtension);
    Take_SetName(event->activeTake, name);
  }
  project->mediaList.Release(media);  // the take holds its own use
  return hr;
}

}  // namespace

int EdlRow_AddToProject(QZPROJECT* project, const EdlRow& row, std::unordered_set<std::wstring>* opened) {
  if (!project) return 0;
  if (row.mediaType != kAudio && row.mediaType != kVideo) return 0;
  // Video rows 0 and 1 both give index 0 and row 3 gives 2, while an audio number is used as the
  // index unchanged.
  const int32_t index = row.mediaType == kVideo ? std::max(row.track - 1, 0) : row.track;
  if (index < 0 || index > kEdlMaxTrackNumber) return 0;
  // A span below zero is no event.
  if (row.length < 0 || row.streamLength < 0) return 0;
  QZTRACK* track = NthTrackOfType(project, row.mediaType, index);
  // With two audio tracks and index 4, tracks 2, 3 and 4 are made and the last takes the event.
  // Each is recorded as soon as it exists.
  for (int have = Project_CountTracksOfType(project, row.mediaType); !track && have <= index; ++have) {
    QZTRACK* made = nullptr;
    if (FAILED(Project_AddTrack(&made, project, row.mediaType, -1, nullptr, FALSE)) || !made) return 0;
    UndoRecordTrack(project, made, kUndoKindTrackAdded, 0);
    if (have == index) track = made;
  }
  if (!track) return 0;
  // Recorded before the event is created, so that undo has the list without it.
  UndoRecordTrack(project, track, kUndoKindEventList, 0);
  QZEVENT* event = nullptr;
  if (FAILED(Track_CreateEvent(&event, project, track, track->type, row.start, nullptr, 0)) || !event) return 0;
  event->start = row.start;
  event->length = row.length;
  event->rate = row.playRate;
  event->persistedWord = row.color;
  // These four bits come from the row and the track alone, so whatever the new event started with
  // is cleared; its other flags stay.
  uint32_t flags = event->flags & ~(QZEVENT_F_LOCKED | QZEVENT_F_NORMALIZE | QZEVENT_F_LOOP | QZEVENT_F_EXTENTS);
  if (row.locked) flags |= QZEVENT_F_LOCKED;
  if (row.normalized) flags |= QZEVENT_F_NORMALIZE;
  if (row.looped) flags |= QZEVENT_F_LOOP;
  if (track->flags & QZTRACK_F_EVENT_EXTENTS) flags |= QZEVENT_F_EXTENTS;
  event->flags = flags;
  ApplyFades(event, row);
  if (row.mediaType == kAudio) {
    uint32_t stretch = event->audio.stretch & ~(kStretchMethodMask | kStretchLockPitch);
    // The method fills bits 2 and 3: method 2 gives 0x8, or 0xA with the pitch locked.
    stretch |= (static_cast<uint32_t>(row.stretchMethod) & 0x3u) << kStretchMethodShift;
    if (row.lockPitch) stretch |= kStretchLockPitch;
    event->audio.stretch = stretch;
    event->audio.pitch = row.pitch;
  }
  Track_MarkEventsChanged(track);
  if (row.reel != L"BL" && FAILED(AddTake(project, event, row, opened))) return 0;
  return 1;
}

HRESULT Edl_DeleteUnlockedEvents(QZPROJECT* project) {
  if (!project) return E_POINTER;
  std::vector<QZTRACK*> tracks;
  // The bus track is fetched separately from the track list, so that its events are cleared as
  // well.
  if (QZTRACK* bus = Project_GetVideoBusTrack(project)) tracks.push_back(bus);
  tQZLIST* list = Project_GetTrackList(project);
  for (int i = 0; list && i < list->count; ++i) tracks.push_back(*QzList_Item<QZTRACK*>(list, i));
  HRESULT result = S_OK;
  for (QZTRACK* track : tracks) {
    if (!track->events || track->events->count == 0) continue;
    // The events are gathered before the first deletion, because deleting while walking the
    // track's list by index would skip entries.
    std::vector<QZEVENT*> doomed;
    for (int i = 0; i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      // A lock bit in either flag word keeps the event.
      if (!(event->flags & QZEVENT_F_LOCKED) && !(event->flags2 & QZEVENT_F_LOCKED)) doomed.push_back(event);
    }
    if (doomed.empty()) continue;
    UndoRecordTrack(project, track, kUndoKindEventList, 0);
    for (QZEVENT* event : doomed) {
      const HRESULT hr = Track_DeleteEvent(project, event, 0);
      // One failed deletion does not stop the rest; the first failure is the one returned.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  return result;
}

std::wstring Edl_FileNameOf(const wchar_t* path) {
  std::wstring name = path ? path : L"";
  // Either kind of slash ends the folder part; a null path, or one ending in a slash, gives an
  // empty name.
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  return name;
}
