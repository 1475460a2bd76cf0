/*
 * Places broadcast wave files on new audio tracks at the times they carry, in two stages. Planning
 * reads the files and sorts their channels into groups without touching a project, so the flags it
 * sets can be looked at before anything changes. Applying turns each group that has items into one
 * track, and each item into an event with a take, all inside a single undo step under the project
 * lock. Groups become tracks in the order the plan holds them.
 */
#include "interchange/bwf/bwfimport.h"

#include <algorithm>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

constexpr wchar_t kStepText[] = L"ImportBWF";
constexpr int32_t kBothChannels = 1000;
constexpr int32_t kStereo = 2;

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Equal keys count as before, so a new item lands after those already placed and the channels of
// one file stay in order. Looking at the first item is enough because groups made across tracks
// hold just one.
bool Before(const BwfImportGroup& a, const BwfImportItem& b, BwfTrackOrder order) {
  const BwfImportItem& first = a.items.front();
  if (order == kBwfByName) return _wcsicmp(FileName(first.path).c_str(), FileName(b.path).c_str()) <= 0;
  return first.start <= b.start;
}

HRESULT AddEvent(QZPROJECT* project, QZTRACK* track, const BwfImportItem& item) {
  // The event list is recorded before the event is added, so that undo has the earlier state.
  UndoRecordTrack(project, track, kUndoKindEventList, 0);
  QZEVENT* event = nullptr;
  HRESULT hr = Track_AddEvent(&event, project, track, item.start, item.length > 0 ? item.length : item.mediaLength - item.offset);
  if (FAILED(hr)) return hr;
  event->rate = 1.0;
  event->audio.channelMode = kBothChannels;
  QZMEDIA* media = nullptr;
  int added = 0;
  hr = project->mediaList.FindOrCreate(item.path.c_str(), nullptr, &media, MEDIALIST_KEEPFAILED, &added, 0);
  if (FAILED(hr)) return hr;
  if (!media) return E_FAIL;
  QZTAKE pattern{};
  pattern.offset = item.offset;
  // A negative length stands for the rest of the media after the offset.
  pattern.length = item.length >= 0 ? item.length : item.mediaLength - item.offset;
  pattern.streamIndex = item.stream;
  pattern.firstChannel = static_cast<uint16_t>(item.channel);
  // A stereo file plays as one stereo event; the channels of any other file one by one.
  pattern.channelCount = static_cast<uint16_t>(item.channels == kStereo ? kStereo : 1);
  hr = Event_AddTake(project, event, media, &pattern, TRUE, TRUE);
  if (SUCCEEDED(hr) && event->activeTake) {
    wchar_t name[MAX_PATH];
    media->GetName(name, MAX_PATH, kMediaNameShortNoExtension);
    Take_SetName(event->activeTake, name);
  }
  // Gives back the reference obtained from FindOrCreate, whether or not the take could be added.
  project->mediaList.Release(media);
  return hr;
}

}  // namespace

// A stereo file yields one item, and any other file one per channel: six channels give items 0 to
// 5. Across tracks, each item opens its own group at its sorted place. Otherwise channel i joins
// group i, so successive files share the same tracks.
void BwfImport_AddItems(BwfImportPlan* plan, const BwfImportItem& item, const BwfImportOptions& options) {
  const int count = item.channels == kStereo ? 1 : std::max(item.channels, 1);
  for (int i = 0; i < count; ++i) {
    BwfImportItem one = item;
    one.channel = i;
    if (options.arrangement == kBwfAcrossTracks) {
      auto at = plan->groups.begin();
      while (at != plan->groups.end() && Before(*at, one, options.order)) ++at;
      plan->groups.insert(at, BwfImportGroup{{one}});
    } else {
      if (plan->groups.size() <= static_cast<size_t>(i)) plan->groups.resize(static_cast<size_t>(i) + 1);
      plan->groups[static_cast<size_t>(i)].items.push_back(one);
    }
  }
  plan->end = std::max(plan->end, item.start + item.length);
}

BwfImportPlan BwfImport_Plan(const std::vector<std::wstring>& paths, const BwfImportOptions& options,
                             const BwfPlanControl* control) {
  BwfImportPlan plan;
  size_t done = 0;
  for (const std::wstring& path : paths) {
    // Reported before each file is read: three files give 0, 33 and 66.
    if (control && control->progress) control->progress(control->context, static_cast<int>(done++ * 100 / paths.size()));
    if (control && control->cancelled && control->cancelled(control->context)) {
      // Cancelling discards what was planned so far, leaving only the flag.
      plan = BwfImportPlan{};
      plan.cancelled = true;
      return plan;
    }
    BwfInfo info;
    // Files without the extension report BWF_E_NOBEXT and are passed over, just like unreadable
    // ones.
    if (BwfFile_ReadInfo(path.c_str(), &info) != S_OK) continue;
    ++plan.broadcastWaveFiles;
    BwfImportItem item;
    item.path = path;
    item.mediaLength = Bwf_Length(info);
    item.timeStamp = Bwf_TimeStamp(info);
    item.channels = info.channels;
    if (info.flags & kBwfHasTime) {
      item.date = info.date;
      item.time = info.time;
    }
    item.length = item.mediaLength;
    if (options.placement == kBwfRelativeToCursor) {
      item.start = options.cursor + item.timeStamp;
    } else {
      item.start = options.rulerOffset + item.timeStamp;
      if (item.start < 0) {
        plan.cutOrLeftOut = true;
        if (item.start + item.mediaLength < 0) continue;  // all of it lies before the timeline start
        // The part before the timeline start is trimmed off. A 10-second file starting at -3
        // seconds gets an offset of 3, a length of 7 and a start of 0.
        item.offset = -item.start;
        item.length = item.start + item.mediaLength;
        item.start = 0;
      }
    }
    // Runs before the item joins the plan, so it is compared only with earlier files. One
    // difference is enough to set the flag.
    for (const BwfImportGroup& group : plan.groups) {
      for (const BwfImportItem& other : group.items) {
        if (_wcsicmp(other.date.c_str(), item.date.c_str()) != 0 || _wcsicmp(other.time.c_str(), item.time.c_str()) != 0)
          plan.datesDiffer = true;
      }
    }
    BwfImport_AddItems(&plan, item, options);
    ++plan.added;
    // The extension was too short to hold the time fields. The file is still added, with a time
    // stamp of 0, but planning ends here and the remaining paths are not read.
    if (!(info.flags & kBwfHasTime)) {
      plan.missingTime = true;
      break;
    }
  }
  return plan;
}

HRESULT BwfImport_Apply(QZPROJECT* project, const BwfImportPlan& plan, bool nameTracks, int insertIndex,
                        QZTRACK** lastTrack) {
  if (lastTrack) *lastTrack = nullptr;
  if (!project) return E_POINTER;
  bool any = false;
  for (const BwfImportGroup& group : plan.groups) any = any || !group.items.empty();
  // Nothing to place: a success code other than S_OK, returned before any undo step is opened.
  if (!any) return 1;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = UndoBegin(project, kUndoOpBwfImport, kStepText);
  if (FAILED(hr)) return hr;
  UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
  HRESULT result = S_OK;
  for (const BwfImportGroup& group : plan.groups) {
    if (group.items.empty()) continue;
    const std::wstring name = nameTracks ? FileName(group.items.front().path) : std::wstring();
    QZTRACK* track = nullptr;
    hr = Project_AddTrack(&track, project, QZTRACK_AUDIO, insertIndex, name.empty() ? nullptr : name.c_str(), FALSE);
    if (FAILED(hr) || !track) {
      result = FAILED(hr) ? hr : E_FAIL;
      break;
    }
    // Moves on so that the next track goes below this one and the group order is kept. A negative
    // index is passed on unchanged for every track.
    if (insertIndex >= 0) ++insertIndex;
    UndoRecordTrack(project, track, kUndoKindTrackAdded, 0);
    if (lastTrack) *lastTrack = track;
    for (const BwfImportItem& item : group.items) {
      hr = AddEvent(project, track, item);
      if (FAILED(hr)) {
        result = hr;
        break;
      }
    }
    // The break in the item loop leaves only that loop; this one stops the remaining groups.
    if (FAILED(result)) break;
  }
  // Failures after the step was opened also come through here, so the undo step is closed in every
  // case and the first error is still returned.
  Project_UpdateLength(project, FALSE, TRUE);
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return result;
}
