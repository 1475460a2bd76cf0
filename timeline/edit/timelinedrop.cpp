#include "timeline/edit/timelinedrop.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzrefcounted.h"
#include "media/loopinfo.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/automation/automation.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/motiondata.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventsettings.h"
#include "model/edit/mediaadd.h"
#include "model/media/mediachannels.h"
#include "model/mixersync/surroundprompt.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/addmedia.h"
#include "timeline/edit/dropacrosstime.h"
#include "timeline/edit/dropfeedback.h"
#include "timeline/edit/dropmenu.h"
#include "timeline/edit/droptop.h"
#include "timeline/edit/effectdropdata.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/openers/sourceproject.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/shownframe.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int kItemGrowth = 8;
// The playback rates an audio loop added at the project's tempo is held to.
constexpr double kLeastTempoRate = 0.25, kMostTempoRate = 4.0;
// The time-stretch bits of an audio event.
constexpr uint32_t kStretchLoop = 0x4, kStretchOneShot = 0x8;
constexpr uint32_t kChangeTracks = 0x1;
constexpr uint32_t kTimelineDropChangeEvents = 0x2;
// Pixels left of the event area that still count as its left edge.
constexpr int kHeaderBorderSnap = 4;
// The most new tracks one drop makes.
constexpr int kMaxNewTracks = 32;
// The start and the end edge, as the automatic edge fades take them.
constexpr int kDropBothEdges = 3;
// The box of a dropped project that does not open.
constexpr UINT kOpenProjectBoxStyle = MB_OK | MB_ICONEXCLAMATION;

QZPROJECT* ProjectOf(MainTimeline* timeline) { return timeline->ctx->project; }

int TrackTypeForStream(int32_t streamType) {
  return streamType == kMediaStreamVideo ? QZTRACK_VIDEO : QZTRACK_AUDIO;
}

bool AddItem(DropPlan* plan, const DropItem& item) {
  if (plan->count == plan->capacity) {
    const int grown = plan->capacity + kItemGrowth;
    auto* bigger = static_cast<DropItem*>(realloc(plan->items, sizeof(DropItem) * grown));
    if (!bigger) return false;
    plan->items = bigger;
    plan->capacity = grown;
  }
  plan->items[plan->count++] = item;
  return true;
}

// The rows of tracks of a type from `row` down, in order.
int NthRowOfType(TrackViewContext* ctx, int type, int row, int n, int* newRows) {
  const int count = TrackView_TrackCount(ctx);
  int seen = 0;
  for (int r = std::max(row, 0); r < count; ++r) {
    if (TrackView_TrackAt(ctx, r)->type != type) continue;
    if (seen++ == n) return r;
  }
  // Past the last track: new rows below it, one per missing track.
  return count + (*newRows)++;
}

// Files of an HDROP data object.
int PathsOf(IDataObject* data, wchar_t (*paths)[MAX_PATH], int capacity) {
  if (!data) return 0;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return 0;
  int count = 0;
  if (HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    const UINT files = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < files && count < capacity; ++i)
      if (DragQueryFileW(drop, i, paths[count], MAX_PATH)) ++count;
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return count;
}

// A loop at the project's tempo is time-stretched as a loop; a one-shot keeps
// the default stretch method and modes every new audio event has.
void StretchAsLoop(QZEVENT* event, QZMEDIA* media) {
  QzLoopInfo info{};
  const MediaStream* stream = media ? media->FindStream(kMediaStreamAudio) : nullptr;
  if (!stream || media->ReadLoopInfo(&info) != S_OK) return;
  LoopInfo_Validate(&info, stream->sampleCount, stream->sampleRate, FALSE);
  if (LoopInfo_TypeOf(info) == kLoopTypeLoop) event->audio.stretch = (event->audio.stretch | kStretchLoop) & ~kStretchOneShot;
}

// As takes over an event: the items of the event's kind become its takes
// (on its track, at its start) and the others stay out of the drop.
void AimAtEventUnderPointer(TrackViewContext* ctx, DropPlan* plan) {
  if (TrackView_HitPane(ctx->hitCode) != kPaneEventArea) return;
  const EventHitRecord* hit = TrackView_GetHitRecord(ctx);
  QZEVENT* event = hit ? hit->event : nullptr;
  if (!event || hit->trackIndex < 0) return;
  bool any = false;
  for (int i = 0; i < plan->count; ++i) any = any || TrackTypeForStream(plan->items[i].streamType) == event->type;
  if (!any) return;
  plan->targetEvent = event;
  for (int i = 0; i < plan->count; ++i) {
    DropItem& item = plan->items[i];
    item.skipped = TrackTypeForStream(item.streamType) != event->type;
    if (item.skipped) continue;
    item.row = hit->trackIndex;
    item.start = event->start;
  }
}

// Whether the plan places any item of the file's media.
bool PlacesAnyOf(const DropPlan* plan, const QZMEDIA* media) {
  for (int i = 0; i < plan->count; ++i)
    if (plan->items[i].media == media && !plan->items[i].skipped) return true;
  return false;
}

// Whether the plan entered the file's media into the project's list (and so
// took the entry use the list keeps for it).
bool EnteredByPlan(const DropPlan* plan, const QZMEDIA* media) {
  for (int i = 0; i < plan->count; ++i)
    if (plan->items[i].media == media && plan->items[i].addedToList) return true;
  return false;
}

// The tracks the plan inserts between others: from the lowest row up, so
// that the rows above keep their places; at one row the audio track goes in
// first and the video track above it.
HRESULT InsertPlannedTracks(QZPROJECT* project, const DropPlan* plan, std::vector<QZTRACK*>* targets) {
  std::vector<int> order;
  for (int i = 0; i < plan->count; ++i)
    if (plan->items[i].insert && !plan->items[i].skipped) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const DropItem &x = plan->items[a], &y = plan->items[b];
    if (x.row != y.row) return x.row > y.row;
    return TrackTypeForStream(x.streamType) == QZTRACK_AUDIO && TrackTypeForStream(y.streamType) != QZTRACK_AUDIO;
  });
  for (int i : order) {
    const DropItem& item = plan->items[i];
    const int type = TrackTypeForStream(item.streamType);
    // The items of one kind share the track made for the first of them.
    QZTRACK* made = nullptr;
    for (int k : order)
      if ((*targets)[k] && plan->items[k].row == item.row && TrackTypeForStream(plan->items[k].streamType) == type)
        made = (*targets)[k];
    if (!made) {
      const HRESULT hr = Project_AddTrack(&made, project, type, item.row, nullptr, FALSE);
      if (FAILED(hr)) return hr;
      UndoRecordTrack(project, made, kUndoKindTrackAdded, 0);
    }
    (*targets)[i] = made;
  }
  return S_OK;
}

}  // namespace

// The strip window's OLE drop target.
class TimelineDropTarget : public QzComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit TimelineDropTarget(MainTimeline* timeline) : timeline_(timeline) {}
  virtual ~TimelineDropTarget() = default;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!timeline_) return S_OK;
    TimelineDrop_FreePlan(timeline_);
    rightDrag_ = (keys & MK_RBUTTON) != 0;
    // Plug-ins from the plug-in explorer go to the events and tracks they are dropped on.
    effects_ = FxDropData{};
    effectsDrag_ = FxDropData_Read(data, &effects_) == S_OK;
    if (effectsDrag_) return DragOver(keys, point, effect);
    wchar_t paths[16][MAX_PATH];
    const int count = PathsOf(data, paths, 16);
    if (count == 0) return S_OK;
    const wchar_t* list[16];
    for (int i = 0; i < count; ++i) list[i] = paths[i];
    DropPlan_Create(timeline_, list, count, &timeline_->dropPlan);
    // The key held as the drag comes in is no tap.
    keys_ = keys;
    return DragOver(keys, point, effect);
  }

  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (keys & MK_RBUTTON) rightDrag_ = true;
    if (timeline_ && effectsDrag_) {
      const POINT at = ClientPoint(point);
      const LRESULT cursor = TrackView_DropTrackFx(timeline_->ctx, effects_.entries.data(),
                                                   static_cast<int>(effects_.entries.size()), at.x, at.y, kFxDropOver);
      if (cursor != kFxDropRefuse) *effect = DROPEFFECT_COPY;
      return S_OK;
    }
    if (!timeline_ || !timeline_->dropPlan) return S_OK;
    // A tap of the cycle key takes the next layout (held down, it cycles once).
    const bool cycle = (keys & kDropCycleLayoutKey) && !(keys_ & kDropCycleLayoutKey);
    keys_ = keys;
    const POINT at = ClientPoint(point);
    const int allowed = cycle ? TrackView_DropCycleLayout(timeline_, timeline_->dropPlan, at)
                              : TrackView_DropLayout(timeline_, timeline_->dropPlan, at);
    if (allowed) *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (timeline_) {
      TimelineDrop_FreePlan(timeline_);
      timeline_->dropLayoutMode = g_appPrefs.editing.defaultDropLayout;
    }
    effectsDrag_ = false;
    rightDrag_ = false;
    keys_ = 0;
    effects_ = FxDropData{};
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!timeline_) return S_OK;
    if (!timeline_->dropPlan && !effectsDrag_) {
      DWORD ignored = 0;
      DragEnter(data, keys, point, &ignored);
    }
    // The drop comes as the button goes up: a right-button drag is known from its looks.
    const bool rightButton = rightDrag_ || (keys & MK_RBUTTON) != 0;
    rightDrag_ = false;
    if (effectsDrag_) {
      const POINT at = ClientPoint(point);
      const int count = static_cast<int>(effects_.entries.size());
      if (TrackView_DropTrackFx(timeline_->ctx, effects_.entries.data(), count, at.x, at.y, kFxDropOver) != kFxDropRefuse) {
        TrackView_DropTrackFx(timeline_->ctx, effects_.entries.data(), count, at.x, at.y,
                              rightButton ? kFxDropRightButton : kFxDropDrop);
        *effect = DROPEFFECT_COPY;
      }
      DragLeave();
      return S_OK;
    }
    DropPlan* plan = timeline_->dropPlan;
    if (!plan) return S_OK;
    const POINT at = ClientPoint(point);
    if (TrackView_DropLayout(timeline_, plan, at)) {
      plan->ripplesAfter = 1;
      if ((!rightButton || ChooseFromMenu(plan, at, point)) && SUCCEEDED(TrackView_DropOpDrop(timeline_, plan)))
        *effect = DROPEFFECT_COPY;
    } else if (FAILED(plan->refusal)) {
      TimelineDrop_ReportRefusal(timeline_, plan);
    }
    TimelineDrop_FreePlan(timeline_);
    timeline_->dropLayoutMode = g_appPrefs.editing.defaultDropLayout;
    return S_OK;
  }

  void Detach() { timeline_ = nullptr; }

 private:
  // The right-button drop's menu: the layout and the streams chosen there
  // hold for this drop; false when the user cancelled or nothing is left.
  bool ChooseFromMenu(DropPlan* plan, POINT at, POINTL screen) {
    // With a project file among the files, the menu may open it in place of
    // this project: no outline shows where the files would land meanwhile.
    if (plan->projectPath[0]) {
      plan->feedbackHidden = 1;
      DropPlan_EraseFeedback(timeline_, plan, nullptr);
    }
    const DropMenuChoice choice = TrackView_DropMenu(timeline_, plan, POINT{screen.x, screen.y});
    plan->feedbackHidden = 0;
    if (choice.command == kDropMenuOpenProject) {
      // The dropped project opens in place of this one; none of the files lands here.
      ITrackViewProjectOpener* opener = TrackView_ProjectOpener();
      const HRESULT hr = opener ? opener->OpenProject(plan->projectPath) : E_NOTIMPL;
      if (FAILED(hr)) QzErrorHandler_MsgBox(timeline_->ctx->window, kOpenProjectBoxStyle, 0, hr, nullptr, 0);
      return false;
    }
    if (choice.command == kDropMenuCancel) return false;
    plan->layoutMode = choice.layoutMode;
    if (DropPlan_KeepStreams(timeline_, plan, choice.filter) == 0) return false;
    return TrackView_DropLayout(timeline_, plan, at) != 0;
  }

  POINT ClientPoint(POINTL point) const {
    POINT p = {point.x, point.y};
    ScreenToClient(timeline_->ctx->window, &p);
    return p;
  }

  MainTimeline* timeline_;
  FxDropData effects_;
  bool effectsDrag_ = false;
  bool rightDrag_ = false;  // the drag runs with the right button: its drop asks how
  DWORD keys_ = 0;          // the drag's key state at its last look
};

HRESULT TimelineDrop_Register(MainTimeline* timeline) {
  if (timeline->dropTarget) return S_FALSE;
  auto* target = new (std::nothrow) TimelineDropTarget(timeline);
  if (!target) return E_OUTOFMEMORY;
  timeline->dropTarget = target;
  // OLE may be missing on a thread that never initialised it; the target then
  // still serves drags inside the program.
  RegisterDragDrop(timeline->ctx->window, target);
  return S_OK;
}

void TimelineDrop_Revoke(MainTimeline* timeline) {
  if (!timeline->dropTarget) return;
  if (timeline->ctx->window) RevokeDragDrop(timeline->ctx->window);
  timeline->dropTarget->Detach();
  timeline->dropTarget->Release();
  timeline->dropTarget = nullptr;
  TimelineDrop_FreePlan(timeline);
}

IDropTarget* TimelineDrop_GetTarget(MainTimeline* timeline) {
  if (!timeline || !timeline->dropTarget) return nullptr;
  timeline->dropTarget->AddRef();
  return timeline->dropTarget;
}

HRESULT DropPlan_Create(MainTimeline* timeline, const wchar_t* const* paths, int count, DropPlan** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  QZPROJECT* project = ProjectOf(timeline);
  if (!project) return E_FAIL;
  auto* plan = static_cast<DropPlan*>(calloc(1, sizeof(DropPlan)));
  if (!plan) return E_OUTOFMEMORY;
  plan->layoutMode = timeline->dropLayoutMode;
  plan->fileCount = count;
  if (ITrackViewProjectOpener* opener = TrackView_ProjectOpener())
    for (int f = 0; f < count && !plan->projectPath[0]; ++f)
      if (opener->IsProjectFile(paths[f])) lstrcpynW(plan->projectPath, paths[f], MAX_PATH);
  if (plan->projectPath[0] && plan->layoutMode == kDropAsTakes) plan->layoutMode = kDropAcrossTime;
  for (int f = 0; f < count && SUCCEEDED(plan->refusal); ++f) {
    QZMEDIA* media = nullptr;
    int added = 0;
    HRESULT hr = project->mediaList.FindOrCreate(paths[f], nullptr, &media, 0, &added, 0);
    if (SUCCEEDED(hr) && media && (media->flags & QZMEDIA_F_OFFLINE))
      hr = FAILED(media->lastResult) ? media->lastResult : QZ_E_MEDIAOPEN;
    int streams = 0;
    if (SUCCEEDED(hr)) {
      int audioOrdinal = 0, videoOrdinal = 0;
      int audioItems = 0, videoItems = 0;
      std::vector<AudioChannelGroup> groups;
      for (int s = 0; s < media->streamCount && SUCCEEDED(hr); ++s) {
        MediaStream& stream = media->streams[s];
        if (stream.type != kMediaStreamAudio && stream.type != kMediaStreamVideo) continue;
        const bool audio = stream.type == kMediaStreamAudio;
        // An audio stream with more channels than the project plays: one item per channel group.
        groups.assign(1, AudioChannelGroup{0, 0, 0.0f, 0.0f, 0});
        if (audio) hr = MediaStream_GetChannelGroups(project, &stream, &groups);
        const int streamIndex = audio ? audioOrdinal++ : videoOrdinal++;
        for (size_t g = 0; g < groups.size() && SUCCEEDED(hr); ++g) {
          DropItem item{};
          item.media = media;
          item.fileIndex = f;
          item.streamType = stream.type;
          item.streamIndex = streamIndex;
          item.ordinal = audio ? audioItems++ : videoItems++;
          item.length = stream.length > 0 ? MediaStream_GetDropLength(&stream, project->time.tempo, g_appPrefs.importAtProjectTempo)
                                          : Project_GetDefaultEventLength(project);
          if (stream.length > 0 && item.length != stream.length)
            item.rate = std::clamp(static_cast<double>(stream.length) / static_cast<double>(item.length), kLeastTempoRate,
                                   kMostTempoRate);
          item.addedToList = added && streams == 0;
          item.firstChannel = groups[g].firstChannel;
          item.channelCount = groups[g].channelCount;
          item.panX = groups[g].panX;
          item.panY = groups[g].panY;
          item.panMode = groups[g].panMode;
          if (!AddItem(plan, item)) hr = E_OUTOFMEMORY;
          ++streams;
        }
      }
      if (SUCCEEDED(hr) && streams == 0) hr = QZ_E_UNKNOWNFORMAT;
    }
    if (FAILED(hr)) {
      plan->refusal = hr;
      lstrcpynW(plan->refusedPath, paths[f], MAX_PATH);
      if (media && added && streams == 0) project->mediaList.Release(media, TRUE, nullptr, FALSE);
    }
  }
  if (FAILED(plan->refusal)) {
    // Nothing of a refused drop stays in the project.
    for (int i = 0; i < plan->count; ++i)
      if (plan->items[i].addedToList) project->mediaList.Release(plan->items[i].media, TRUE, nullptr, FALSE);
    plan->count = 0;
  }
  *out = plan;
  return plan->refusal;
}

int TrackView_DropKindFromHit(uint32_t hit) {
  switch (TrackView_HitPane(hit)) {
    case kPaneEventArea:
      return TrackView_DropEventAreaKind(hit & 0xffff);
    case kPaneTrackList:
      return TrackView_DropTrackListKind(hit);
    default:
      return TrackView_DropPaneIsAboveTracks(TrackView_HitPane(hit)) ? kDropKindAtTop : 0;
  }
}

int TrackView_DropSetLayout(MainTimeline* timeline, DropPlan* plan, POINT point, int32_t mode) {
  if (!timeline || !plan) return 0;
  // A project file among the files is no take of anything: that layout is not taken.
  if (mode >= kDropAcrossTime && mode <= kDropAsTakes && !(mode == kDropAsTakes && plan->projectPath[0])) {
    plan->layoutMode = mode;
    timeline->dropLayoutMode = mode;
  }
  return TrackView_DropLayout(timeline, plan, point);
}

int TrackView_DropCycleLayout(MainTimeline* timeline, DropPlan* plan, POINT point) {
  if (!timeline || !plan) return 0;
  int32_t next = (plan->layoutMode + 1) % (kDropAsTakes + 1);
  if (next == kDropAsTakes && plan->projectPath[0]) next = kDropAcrossTime;
  return TrackView_DropSetLayout(timeline, plan, point, next);
}

int TrackView_DropLayout(MainTimeline* timeline, DropPlan* plan, POINT point) {
  TrackViewContext* ctx = timeline->ctx;
  plan->point = point;
  DropPlan_EraseFeedback(timeline, plan, nullptr);
  // Nothing lands on the timeline while the recorder adds its takes.
  if (FAILED(plan->refusal) || plan->count == 0 || App_IsAddingRecordedTakes()) {
    plan->dropKind = 0;
    return 0;
  }
  // A drop on the right border of the track headers lands at the view start.
  const int areaLeft = ctx->panes[kPaneEventArea]->rect.left;
  if (point.x >= areaLeft - kHeaderBorderSnap && point.x < areaLeft) point.x = areaLeft;
  plan->dropKind = TrackView_DropKindFromHit(TrackView_HitTest(ctx, point.x, point.y));
  if (plan->dropKind == 0) return 0;
  plan->targetEvent = nullptr;
  for (int i = 0; i < plan->count; ++i) plan->items[i].skipped = plan->items[i].insert = 0;
  const int64_t pointer = std::max<int64_t>(TrackView_XToTime(ctx, point.x), 0);
  const int baseRow = std::max(TrackView_TrackIndexNearY(ctx, point.y), 0);
  QZTRACK* base = TrackView_TrackAt(ctx, baseRow);
  plan->startTime = TrackView_SnapRange(ctx, 1, base, pointer, plan->items[0].length);
  if (plan->dropKind == kDropKindAtTop) {
    const int placed = TrackView_DropLayoutAtTop(timeline, plan);
    DropPlan_LayoutFeedback(timeline, plan);
    DropPlan_DrawFeedback(timeline, plan, nullptr);
    return placed > 0 ? 1 : 0;
  }
  int newRows = 0;
  int64_t fileStart = plan->startTime;
  int64_t fileLength = 0;
  int previousFile = -1;
  for (int i = 0; i < plan->count; ++i) {
    DropItem& item = plan->items[i];
    if (item.fileIndex != previousFile) {
      if (plan->layoutMode == kDropAcrossTime && previousFile >= 0) fileStart += fileLength;
      fileLength = 0;
      previousFile = item.fileIndex;
    }
    fileLength = std::max(fileLength, item.length);
    const int type = TrackTypeForStream(item.streamType);
    const int nth = (plan->layoutMode == kDropAcrossTracks ? item.fileIndex : 0) * 1 + item.ordinal;
    // Rows of new tracks are shared by all files that need a track of that kind and ordinal.
    int before = newRows;
    item.row = NthRowOfType(ctx, type, baseRow, nth, &newRows);
    for (int k = 0; k < i && newRows > before; ++k) {
      const DropItem& other = plan->items[k];
      if (TrackTypeForStream(other.streamType) == type && other.row >= TrackView_TrackCount(ctx) &&
          (plan->layoutMode == kDropAcrossTracks ? other.fileIndex : 0) * 1 + other.ordinal == nth) {
        item.row = other.row;
        newRows = before;
      }
    }
    item.start = fileStart;
  }
  if (plan->layoutMode == kDropAcrossTime) DropPlan_PlaceAcrossTime(ctx, plan, baseRow);
  if (plan->layoutMode == kDropAsTakes) AimAtEventUnderPointer(ctx, plan);
  DropPlan_LayoutFeedback(timeline, plan);
  DropPlan_DrawFeedback(timeline, plan, nullptr);
  return plan->dropKind != 0 ? 1 : 0;
}

HRESULT TrackView_DropOpDrop(MainTimeline* timeline, DropPlan* plan) {
  TrackViewContext* ctx = timeline->ctx;
  QZPROJECT* project = ProjectOf(timeline);
  if (!project || FAILED(plan->refusal)) return E_FAIL;
  if (plan->count == 0) return S_FALSE;
  HRESULT hr = UndoBegin(project, kUndoOpDrop, nullptr);
  if (FAILED(hr)) return hr;
  // Media with more channels than the project plays: the project may switch
  // to 5.1 (once), so the channels placed at their speakers are heard there.
  for (int i = 0; i < plan->count; ++i)
    if (Media_HasMultichannelAudio(plan->items[i].media, project)) {
      Project_PromptSwitchToSurround(project);
      break;
    }
  // The dropped files enter the project's media as any added file does: that
  // starts their peaks.
  for (int i = 0; i < plan->count && SUCCEEDED(hr); ++i)
    if ((i == 0 || plan->items[i - 1].media != plan->items[i].media) && PlacesAnyOf(plan, plan->items[i].media))
      hr = Media_AddFileToList(plan->items[i].media->path, project, nullptr);
  const bool atTop = plan->dropKind == kDropKindAtTop;
  const int trackCount = atTop ? 0 : TrackView_TrackCount(ctx);
  // New tracks for rows past the end, in row order; above the tracks every
  // item goes onto a track inserted from the top row down.
  QZTRACK* newTracks[kMaxNewTracks] = {};
  if (atTop && SUCCEEDED(hr)) hr = DropPlan_InsertTopTracks(timeline, plan, newTracks, kMaxNewTracks);
  // The tracks the items land on, found before new tracks go in between.
  std::vector<QZTRACK*> targets(plan->count, nullptr);
  for (int i = 0; i < plan->count && !atTop; ++i)
    if (!plan->items[i].insert && plan->items[i].row < trackCount) targets[i] = TrackView_TrackAt(ctx, plan->items[i].row);
  if (SUCCEEDED(hr) && !atTop) hr = InsertPlannedTracks(project, plan, &targets);
  int highest = -1;
  for (int i = 0; i < plan->count && !atTop; ++i)
    if (!plan->items[i].skipped && !plan->items[i].insert) highest = std::max(highest, plan->items[i].row);
  for (int row = trackCount; row <= highest && SUCCEEDED(hr) && row - trackCount < kMaxNewTracks; ++row) {
    int type = -1;
    for (int i = 0; i < plan->count && type < 0; ++i)
      if (plan->items[i].row == row) type = TrackTypeForStream(plan->items[i].streamType);
    if (type < 0) type = QZTRACK_AUDIO;
    hr = Project_AddTrack(&newTracks[row - trackCount], project, type, -1, nullptr, FALSE);
    if (SUCCEEDED(hr)) UndoRecordTrack(project, newTracks[row - trackCount], kUndoKindTrackAdded, 0);
  }
  TrackView_ClearSelection(ctx);
  QZEVENT* takeEvents[2] = {};  // the event of each stream type that takes the files as takes
  if (QZEVENT* target = plan->targetEvent) takeEvents[target->type == QZTRACK_VIDEO ? 1 : 0] = target;
  // The events the drop makes (as takes none is made that moves anything):
  // with auto ripple on, what follows them moves on by their span.
  tQZLIST* madeEvents = nullptr;
  if (SUCCEEDED(hr) && plan->ripplesAfter && plan->layoutMode != kDropAsTakes) hr = QzList_CreateEx(&madeEvents, sizeof(QZEVENT*), 8, 8, 0);
  int64_t spanStart = INT64_MAX, spanEnd = INT64_MIN;
  QZEVENTGROUP* group = nullptr;
  int groupFile = -1;
  const QZMEDIA* recordedMedia = nullptr;
  for (int i = 0; i < plan->count && SUCCEEDED(hr); ++i) {
    const DropItem& item = plan->items[i];
    if (item.skipped) continue;
    const int newRow = item.row - (atTop ? plan->topRow : trackCount);
    QZTRACK* track = !atTop && (item.insert || item.row < trackCount) ? targets[i]
                     : newRow >= 0 && newRow < kMaxNewTracks ? newTracks[newRow]
                                                             : nullptr;
    if (!track) {
      hr = E_FAIL;
      break;
    }
    UndoRecordTrack(project, track, kUndoKindEventList, 0);
    // One record per file the plan entered into the list: undoing it gives
    // back the one entry use the plan took. A file the list held already
    // took none, and keeps the use it had.
    if (recordedMedia != item.media && EnteredByPlan(plan, item.media))
      UndoRecordMedia(project, kUndoKindMediaAdded, item.media);
    recordedMedia = item.media;
    QZEVENT*& shared = takeEvents[item.streamType == kMediaStreamVideo ? 1 : 0];
    QZEVENT* event = plan->layoutMode == kDropAsTakes ? shared : nullptr;
    if (plan->layoutMode != kDropAsTakes) DropItem_PanTrack(project, track, item);
    const bool made = !event;
    if (made) {
      hr = Track_AddEvent(&event, project, track, item.start, item.length);
      if (FAILED(hr)) break;
      if (plan->layoutMode == kDropAsTakes) shared = event;
      if (madeEvents) {
        hr = QzList_InsertList(madeEvents, madeEvents->count, &event, 1);
        if (FAILED(hr)) break;
      }
    }
    QZTAKE pattern{};
    pattern.length = item.length;
    pattern.streamIndex = item.streamIndex;
    hr = Event_AddTake(project, event, item.media, &pattern, TRUE, TRUE);
    if (FAILED(hr)) break;
    if (item.rate > 0.0 && item.rate != 1.0) {
      hr = Event_SetPlaybackRate(event, item.rate, FALSE);
      if (FAILED(hr)) break;
      if (item.streamType == kMediaStreamAudio) StretchAsLoop(event, item.media);
    }
    if (QZTAKE* take = event->activeTake) {
      take->firstChannel = item.firstChannel;
      take->channelCount = item.channelCount;
    }
    // A new event gets the automatic edge fades where its edges cut into the
    // media (a range of it added), as the quick-fade preferences say; later
    // takes of a drop as takes leave the event's fades as they are.
    if (made) {
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      Event_ApplyAutoFades(event, kDropBothEdges);
    }
    if (g_appPrefs.editing.cropAddedStills) CropStillToFrame(event);
    TrackView_AddToSelection(ctx, event);
    // The events of one file form a group that selects together.
    if (plan->layoutMode != kDropAsTakes) {
      if (groupFile != item.fileIndex) {
        group = nullptr;
        groupFile = item.fileIndex;
        bool several = false;
        for (int k = i + 1; k < plan->count; ++k) several = several || plan->items[k].fileIndex == item.fileIndex;
        if (several) {
          UndoRecordEventGroups(project);
          if (FAILED(Project_CreateEventGroup(project, g_appPrefs.defaultEventGroupFlags, &group, nullptr))) group = nullptr;
        }
      }
      if (group) EventGroup_AddEvent(project, group, event);
    }
  }
  if (SUCCEEDED(hr) && madeEvents) {
    auto** events = static_cast<QZEVENT**>(madeEvents->items);
    for (int i = 0; i < madeEvents->count; ++i) {
      spanStart = std::min(spanStart, events[i]->start);
      spanEnd = std::max(spanEnd, events[i]->start + events[i]->length);
    }
    if (madeEvents->count > 0 && spanEnd > spanStart) {
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      TrackView_RippleAfterAdd(project, madeEvents, spanStart, spanEnd - spanStart);
    }
  }
  if (madeEvents) QzList_Destroy(madeEvents);
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  plan->dropped = SUCCEEDED(hr) ? 1 : 0;
  if (FAILED(hr)) TrackView_SyncSelectedEvents(ctx);
  Project_SetChanged(project, kChangeTracks | kTimelineDropChangeEvents);
  Project_UpdateLength(project, TRUE, FALSE);
  MainTimeline_InvalidateEvents(ctx);
  TrackView_Invalidate(ctx, kBandsEverything);
  return hr;
}

void CropStillToFrame(QZEVENT* event) {
  const MediaStream* stream = event && event->activeTake ? Take_GetStream(event->activeTake) : nullptr;
  if (event->type != QZTRACK_VIDEO || !stream || stream->type != kMediaStreamVideo || stream->frameRate != 0.0) return;
  PanCropData& panCrop = event->video.panCrop;
  // A framing of the user's own stays as it is.
  if ((panCrop.flags & kPanCropInitialised) && PanCropData_NeedsSaving(&panCrop)) return;
  EventPanCrop_FreeData(&panCrop);
  if (FAILED(PanCropData_Init(&panCrop, event, TRUE))) {
    PanCropData_Init(&panCrop, event, FALSE);
    return;
  }
  PanCrop_FitToShownFrame(&panCrop, stream);
}

void DropItem_PanTrack(QZPROJECT* project, QZTRACK* track, const DropItem& item) {
  if (!g_appPrefs.editing.panNewTracksFromMultichannel || item.panMode == 0 || !track ||
      track->type != QZTRACK_AUDIO || (track->events && track->events->count > 0))
    return;
  UndoRecordTrack(project, track, kUndoKindAudioTrackData, 0);
  if (track->automation) {
    track->automation->StoreValue(kParamPanTrim, 0, kTouchNone, item.panX);
    track->automation->StoreValue(kParamSurroundFrontBackTrim, 0, kTouchNone, item.panY);
  } else {
    track->audio.params[0] = item.panX;
    track->audio.params[1] = item.panY;
  }
  track->audio.panMode = item.panMode;
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
}

void DropPlan_Free(MainTimeline* timeline, DropPlan** plan) {
  if (!plan || !*plan) return;
  QZPROJECT* project = ProjectOf(timeline);
  // Media that entered the list only for the look leave it again.
  for (int i = 0; project && i < (*plan)->count; ++i)
    if ((*plan)->items[i].addedToList && (!(*plan)->dropped || !PlacesAnyOf(*plan, (*plan)->items[i].media)))
      project->mediaList.Release((*plan)->items[i].media, TRUE, nullptr, FALSE);
  free((*plan)->items);
  free(*plan);
  *plan = nullptr;
}

void TimelineDrop_FreePlan(MainTimeline* timeline) {
  if (!timeline->dropPlan) return;
  DropPlan_EraseFeedback(timeline, timeline->dropPlan, nullptr);
  DropPlan_Free(timeline, &timeline->dropPlan);
  TrackView_ClearSnapIndicator(timeline->ctx);
  MainTimeline_InvalidateEvents(timeline->ctx);
}

void TimelineDrop_ReportRefusal(MainTimeline* timeline, const DropPlan* plan) {
  QzErrorHandler_MsgBox(timeline->ctx->window, MB_ICONWARNING, IDS_DROP_REFUSED, plan->refusal, plan->refusedPath, 0);
}

void TimelineDrop_PaintFeedback(MainTimeline* timeline, HDC dc) {
  DropPlan_RedrawFeedback(timeline, timeline->dropPlan, dc);
}
