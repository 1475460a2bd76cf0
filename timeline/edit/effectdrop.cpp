#include "timeline/edit/effectdrop.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/eventcommandtables.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/nonrealtimefxdrop.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/edit/transitionsatcuts.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/eventbuttonpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr uint32_t kPartMask = 0xffff;
// The class of an event's fade parts (the transition lane's end zones among them).
constexpr uint32_t kPartFadeClass = 0x300;
constexpr uint32_t kChangeVideoFx = 0x20000;
constexpr uint32_t kChangeAudioFx = 0x800000;
constexpr int kOwnerEvent = 1, kOwnerTrack = 2;
constexpr UINT kCmdAddAsEventFx = CMD_EVENT_DROP_AS_EVENT_FX;
constexpr UINT kCmdAddAsNonRealTimeFx = CMD_EVENT_DROP_AS_NONREALTIME_EVENT_FX;
constexpr int kEffectDropTextChars = 300;

// The classes of parts that lie on an event: its envelope points and fade
// handles, and the progress points of its transitions.
bool EventClass(uint32_t part) {
  const uint32_t c = part & ~kPartSubMask;
  return c == kPartEventEnvelope || c == kPartFadeClass || c == kPartTransitionInEnvelope ||
         c == kPartTransitionOutEnvelope;
}

// Whether `part` counts as over the hit event for the effect: the body, the
// edges, the snap offset and the event's buttons (for video the transition
// buttons, and while dragging the transition lane's pieces too: they have
// no event to take an effect on the drop), and the event classes.
bool OverEvent(uint32_t part, bool video, bool dropping) {
  if (EventClass(part)) return true;
  switch (part) {
    case kPartEventBody:
    case kPartEventLeftEdge:
    case kPartEventRightEdge:
    case kPartSnapOffset:
    case kPartFxButton:
    case kPartPanCropButton:
    case kPartGeneratedMediaButton:
    case kPartRegenerateButton:
      return true;
    case kPartTransitionInButton:
    case kPartTransitionOutButton:
      return video;
    case kPartTransition:
    case kPartTransitionCut:
      return video && !dropping;
    default:
      return false;
  }
}

bool Usable(const FxDropPlugIn* p) { return p && !(p->flags & kFxPlugInUnusable); }

bool IsGenerator(const FxDropPlugIn* p) {
  return Usable(p) && (p->flags & kFxPlugInVideo) && p->videoKind == kVideoPlugInKindGenerator;
}

// The plug-in that decides where a drop goes: the first one, or when the
// drag starts with media generators, the first plug-in after them (a
// generator goes into no chain, so it says nothing about the target; a
// drag of generators only has none). Null when the first entry is no plug-in.
const FxDropPlugIn* LeadPlugIn(const FxDropEntry* entries, int count) {
  for (int i = 0; entries && i < count && entries[i].kind == kFxEntryPlugIn; ++i)
    if (!IsGenerator(entries[i].plugIn)) return entries[i].plugIn;
  return nullptr;
}

// Applies a dropped plug-in's saved state to the plug-in it became.
void ApplyState(IQzAudioFilter* plugin, const FxDropPlugIn* p) {
  if (!plugin || !p->audioState || !p->audioStateBytes) return;
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
  ULONG written = 0;
  stream->Write(p->audioState, p->audioStateBytes, &written);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  AudioFx_LoadState(plugin, stream);
  stream->Release();
}

void AddDetail(HRESULT code, UINT stringId, const wchar_t* fallback, const wchar_t* name) {
  const wchar_t* format = QzGetString(nullptr, stringId);
  wchar_t text[kEffectDropTextChars];
  wsprintfW(text, format && *format ? format : fallback, name ? name : L"");
  QzErrorHandler_DetailsAddString(code, text);
}

bool IsTransition(const FxDropPlugIn* p) { return p->videoKind == kVideoPlugInKindTransition; }

// Whether a dropped plug-in goes into a video effect chain: compositors and
// generators never do, a transition goes to an edge instead.
bool ChainEffect(const FxDropPlugIn* p) {
  return Usable(p) && (p->flags & kFxPlugInVideo) && p->createVideo && !IsTransition(p) &&
         p->videoKind != kVideoPlugInKindCompositor && p->videoKind != kVideoPlugInKindGenerator;
}

const FxDropPlugIn* TransitionOf(const FxDropEntry& entry) {
  const FxDropPlugIn* p = entry.kind == kFxEntryPlugIn ? entry.plugIn : nullptr;
  return Usable(p) && (p->flags & kFxPlugInVideo) && IsTransition(p) ? p : nullptr;
}

// The place of the drop's first transition (`count` when there is none).
int FirstTransitionAt(const FxDropEntry* entries, int count) {
  int at = 0;
  while (at < count && !TransitionOf(entries[at])) ++at;
  return at;
}

// Adds instances of the dropped effects to the chain, creating it when
// missing, in the drop's order and as many as the chain has room for (the
// rest are left out without a word). S_FALSE when none went in.
HRESULT AddToChain(CVideoEffectChain** chain, void* owner, int ownerKind, const FxDropEntry* entries, int count) {
  const size_t room = static_cast<size_t>(std::max(0, kVideoFxChainMaxEffects - VideoEffectChain_Count(*chain)));
  std::vector<CVideoPluginInstance*> made;
  for (int i = 0; i < count && made.size() < room; ++i) {
    const FxDropPlugIn* p = entries[i].kind == kFxEntryPlugIn ? entries[i].plugIn : nullptr;
    if (!ChainEffect(p)) continue;
    CVideoPluginInstance* instance = p->createVideo(p);
    if (!instance) {
      for (CVideoPluginInstance* m : made) delete m;
      return E_OUTOFMEMORY;
    }
    made.push_back(instance);
  }
  if (made.empty()) return S_FALSE;
  if (!*chain) *chain = new (std::nothrow) CVideoEffectChain();
  if (!*chain || !(*chain)->IsValid()) {
    delete *chain;
    *chain = nullptr;
    for (CVideoPluginInstance* m : made) delete m;
    return E_OUTOFMEMORY;
  }
  for (CVideoPluginInstance* instance : made) {
    (*chain)->InsertInstance(instance);
    instance->AttachToOwner(owner, ownerKind, 0);
  }
  return S_OK;
}

HRESULT DropVideoOnEvent(TrackViewContext* ctx, QZEVENT* event, const FxDropEntry* entries, int count) {
  QZPROJECT* project = ctx->project;
  std::vector<QZEVENT*> targets{event};
  if (event->flags & QZEVENT_F_SELECTED)
    for (int i = 0, n = TrackView_GetSelectedEventCount(ctx); i < n; ++i) {
      QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
      if (e != event && e->type == QZTRACK_VIDEO) targets.push_back(e);
    }
  HRESULT hr = UndoBegin(project, kUndoOpVideoFxToSelected, nullptr);
  if (FAILED(hr)) return hr;
  bool added = false;
  for (QZEVENT* e : targets) {
    hr = UndoRecordEvent(project, e, kUndoKindEventVideoFx, 0);
    if (FAILED(hr)) break;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = AddToChain(&e->video.fxChain, e, kOwnerEvent, entries, count);
    if (FAILED(hr)) break;
    added |= hr == S_OK;
  }
  if (SUCCEEDED(hr) && added) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr) || !added);
  if (added) Project_SetChanged(project, kChangeVideoFx);
  return FAILED(hr) ? hr : added ? S_OK : S_FALSE;
}

// The effects before the drop's first transition go on the track's chain
// (the transition ends the list: it goes to an edge, not to a track).
HRESULT DropVideoOnTrack(TrackViewContext* ctx, QZTRACK* track, const FxDropEntry* entries, int count) {
  QZPROJECT* project = ctx->project;
  const int taken = FirstTransitionAt(entries, count);
  HRESULT hr = UndoBegin(project, kUndoOpVideoFxToSelected, nullptr);
  if (FAILED(hr)) return hr;
  hr = UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
  if (SUCCEEDED(hr)) {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = AddToChain(&track->video.fxChain, track, kOwnerTrack, entries, taken);
  }
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, hr != S_OK);
  if (hr == S_OK) Project_SetChanged(project, kChangeVideoFx);
  return hr;
}

void OpenTrackFxWindow(TrackViewContext* ctx, QZTRACK* track) {
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  RECT anchor = header ? header->trackFx : RECT{};
  if (ctx->window) MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  FxView_ShowTrackFx(nullptr, track, &anchor, 0, 0, 0, 0, -1);
}

// The event's FX window, anchored at the event's FX button (none shown: no anchor).
void OpenEventFxWindow(TrackViewContext* ctx, QZEVENT* event) {
  RECT anchor{};
  const RECT* at = nullptr;
  if (ctx->window &&
      EventButtons_Square(ctx, event, Project_FindTrackIndex(ctx->project, event->track), kPartFxButton, &anchor)) {
    MapWindowPoints(ctx->window, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    at = &anchor;
  }
  FxView_ShowEventFx(ctx, event, at, 0, 0, 1, 0, -1);
}

// Audio plug-ins on an audio track: one undo step; those that cannot go there are listed in the error box.
HRESULT DropAudioOnTrack(TrackViewContext* ctx, QZTRACK* track, const FxDropEntry* entries, int count) {
  QZPROJECT* project = ctx->project;
  QzErrorHandler_DetailsInit();
  HRESULT hr = UndoBegin(project, kUndoOpTrackFxDrop, L"Track FX Drop");
  if (FAILED(hr)) return hr;
  UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
  UndoRecordTrack(project, track, kUndoKindTrackFx, 0);
  AudioEngine_HoldTrack(track, 1);
  int added = 0;
  HRESULT last = S_OK;
  for (int i = 0; i < count; ++i) {
    const FxDropPlugIn* p = entries[i].kind == kFxEntryPlugIn ? entries[i].plugIn : nullptr;
    if (!Usable(p) || (p->flags & kFxPlugInVideo)) continue;
    if (!(p->audioFlags & kFxAudioTrackInsert) && !g_appPrefs.editing.allowAnyFxAsTrackInsert) {
      last = kFxNotTrackInsert;
      AddDetail(last, IDS_FXDROP_NOT_TRACK_INSERT, L"%s is not meant to be a track effect.", p->name);
      continue;
    }
    if (track->type != QZTRACK_AUDIO) {
      last = kFxWrongTrackType;
      AddDetail(last, IDS_FXDROP_WRONG_TRACK, L"%s: audio effects go on audio tracks only.", p->name);
      continue;
    }
    const HRESULT result = Track_AddAudioFxByClassId(project, track, p->audioClass, FALSE, FALSE);
    if (FAILED(result)) {
      last = result;
      if (result == kFxChainFull) AddDetail(result, IDS_FXDROP_CHAIN_FULL, L"%s: the track's FX chain is full.", p->name);
      else AddDetail(result, IDS_FXDROP_ADD_FAILED, L"%s could not be added to the track.", p->name);
      continue;
    }
    IQzAudioFilter* plugin = nullptr;
    if (SUCCEEDED(Track_GetAudioFx(track, &plugin, Track_GetAudioFxCount(track) - 1)) && plugin) {
      ApplyState(plugin, p);
      plugin->Release();
      Track_CommitAudioFxChain(track);
    }
    ++added;
    Project_SetChanged(project, kChangeAudioFx);
  }
  AudioEngine_HoldTrack(track, 0);
  if (added) UndoMarkModified(project);
  UndoEnd(project, added ? FALSE : TRUE);
  if (!added) QzErrorHandler_DetailsAddString(last, QzGetString(nullptr, IDS_FXDROP_NONE_ADDED));
  if (FAILED(last) && ctx->window) QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, last, nullptr, 0);
  // Every plug-in went in: the track's FX window shows them, at the header's FX button.
  if (added && SUCCEEDED(last)) OpenTrackFxWindow(ctx, track);
  return added ? S_OK : last;
}

// A transition plug-in dropped on an overlap or on a cut between two
// touching video events: the transition module makes it the transition there
// (a cut first becomes an overlap of the default transition size) and, when
// the event is selected, at the same edge of every selected video event
// that overlaps there; one undo step.
HRESULT DropTransition(TrackViewContext* ctx, QZTRACK* track, int64_t time, const FxDropPlugIn* plugIn) {
  if (!plugIn->idString || !*plugIn->idString) return S_FALSE;
  std::vector<QZEVENT*> selected;
  for (int i = 0, n = TrackView_GetSelectedEventCount(ctx); i < n; ++i)
    if (QZEVENT* e = TrackView_SelectedEventAt(ctx, i)) selected.push_back(e);
  const TransitionView view = TrackView_GetTransitionView(ctx);
  const HRESULT hr = VideoTransitions_ApplyPlugIn(ctx->project, &view, track, time, plugIn->idString,
                                                  plugIn->presetIndex, selected.data(),
                                                  static_cast<int>(selected.size()));
  Project_SetChanged(ctx->project, kChangeVideoFx);
  return hr;
}

// The transition at the drop time, when the edge there belongs to a video
// event (wherever on the track it was let go: the inside of an overlap is
// its transition's band or progress points); S_FALSE when none is there.
HRESULT DropTransitionOnEdge(TrackViewContext* ctx, QZTRACK* track, int64_t time, const FxDropPlugIn* plugIn) {
  TransitionHit edge{};
  if (!track || track->type != QZTRACK_VIDEO || !TrackView_FindTransitionAt(ctx, track, time, &edge) || !edge.event ||
      edge.event->type != QZTRACK_VIDEO)
    return S_FALSE;
  return DropTransition(ctx, track, time, plugIn);
}

// The cursor code of plug-ins over the hit.
LRESULT Over(TrackViewContext* ctx, const FxDropPlugIn* first, const FxDropEntry* entries, int count,
             const EventHitRecord& hit, bool overEvent, int64_t time) {
  if (first->flags & kFxPlugInVideo) {
    if (overEvent && hit.event) {
      if (hit.event->type != QZTRACK_VIDEO || FxDrop_Classify(entries, count, true) != 1) return kFxDropRefuse;
      if (IsTransition(first)) {
        // A transition needs an overlap or a cut at the pointer; the edge it goes to is the hit event's.
        TransitionHit edge{};
        if (!TrackView_FindTransitionAt(ctx, hit.event->track, time, &edge) || !edge.event) return kFxDropRefuse;
        return edge.event->flags & QZEVENT_F_SELECTED ? kFxDropAcceptSelected : kFxDropAccept;
      }
      return hit.event->flags & QZEVENT_F_SELECTED ? kFxDropAcceptSelected : kFxDropAccept;
    }
    return hit.track && hit.track->type == QZTRACK_VIDEO && FxDrop_Classify(entries, count, false) == 1
               ? kFxDropAccept
               : kFxDropRefuse;
  }
  if (overEvent && hit.event)
    return hit.event->type == QZTRACK_AUDIO && Event_GetTakeCount(hit.event) > 0 ? kFxDropAccept : kFxDropRefuse;
  if (!hit.track || hit.track->type != QZTRACK_AUDIO || Track_GetAudioFxCount(hit.track) >= kTrackFxDropLimit)
    return kFxDropRefuse;
  return g_appPrefs.editing.allowAnyFxAsTrackInsert || (first->audioFlags & kFxAudioTrackInsert) ? kFxDropAccept
                                                                                          : kFxDropRefuse;
}

}  // namespace


int FxDrop_Classify(const FxDropEntry* entries, int count, bool forEvents) {
  const FxDropPlugIn* p = LeadPlugIn(entries, count);
  if (!Usable(p) || !(p->flags & kFxPlugInVideo) || p->videoKind == kVideoPlugInKindCompositor) return 0;
  // Transitions go to an overlap of two events, never to a track.
  if (p->videoKind == kVideoPlugInKindTransition && !forEvents) return 0;
  return 1;
}

HRESULT FxDrop_MakeAudioGraph(const FxDropEntry* entries, int count, CQzAudioGraph** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = QzAudio_CreateGraphObject(&graph);
  if (FAILED(hr)) return hr;
  hr = graph->Init();
  int plugIns = 0;
  for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
    const FxDropPlugIn* p = entries[i].kind == kFxEntryPlugIn ? entries[i].plugIn : nullptr;
    if (!Usable(p) || (p->flags & kFxPlugInVideo)) continue;
    hr = graph->AddByClassId(p->audioClass, p->name ? p->name : L"", -1);
    if (SUCCEEDED(hr)) {
      IQzAudioFilter* plugin = nullptr;
      if (SUCCEEDED(Graph_GetPlugIn(graph, &plugin, plugIns)) && plugin) {
        ApplyState(plugin, p);
        plugin->Release();
      }
      ++plugIns;
    }
  }
  if (FAILED(hr) || plugIns == 0) {
    graph->Release();
    return FAILED(hr) ? hr : S_FALSE;
  }
  *out = graph;
  return S_OK;
}

HRESULT TrackView_DropEventFxOffline(TrackViewContext* ctx, QZEVENT* event, const FxDropEntry* entries, int count) {
  if (!event || event->type != QZTRACK_AUDIO || Event_GetTakeCount(event) == 0) return S_FALSE;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = FxDrop_MakeAudioGraph(entries, count, &graph);
  if (hr != S_OK) return hr;
  hr = NonRealTimeFxDrop_Post(ctx, event, graph);
  graph->Release();
  return hr;
}

HRESULT TrackView_DropEventFx(TrackViewContext* ctx, QZEVENT* event, const FxDropEntry* entries, int count) {
  QZPROJECT* project = ctx->project;
  if (!event || event->type != QZTRACK_AUDIO || Event_GetTakeCount(event) == 0) return S_FALSE;
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = FxDrop_MakeAudioGraph(entries, count, &graph);
  if (hr != S_OK) return hr;
  hr = UndoBegin(project, kUndoOpEventFxDrop, L"Event FX Drop");
  if (SUCCEEDED(hr)) hr = UndoRecordEvent(project, event, kUndoKindEvent, 0);
  if (SUCCEEDED(hr)) {
    AudioEngine_HoldTrack(event->track, 1);
    {
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      AudioGraph_Release(event->audio.fxGraph);
      event->audio.fxGraph = graph;  // the event owns the reference now
      graph = nullptr;
    }
    AudioEngine_HoldTrack(event->track, 0);
    UndoMarkModified(project);
    event->track->flags |= QZTRACK_F_DIRTY;
    Project_SetChanged(project, kChangeAudioFx);
  }
  UndoEnd(project, FAILED(hr));
  if (graph) graph->Release();
  // The event's FX window shows the effects it now holds.
  if (SUCCEEDED(hr)) OpenEventFxWindow(ctx, event);
  return hr;
}

LRESULT TrackView_DropTrackFx(TrackViewContext* ctx, const FxDropEntry* entries, int count, int x, int y, int mode) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  const FxDropPlugIn* first = LeadPlugIn(entries, count);
  if (!timeline || !ctx->project || !Usable(first)) return mode == kFxDropOver ? kFxDropRefuse : 0;
  const uint32_t part = TrackView_HitTest(ctx, x, y) & kPartMask;
  const EventHitRecord hit = timeline->hit;
  const bool overEvent = OverEvent(part, (first->flags & kFxPlugInVideo) != 0, mode != kFxDropOver) && hit.event;
  const int64_t time = TrackView_XToTime(ctx, x);
  if (mode == kFxDropOver) return Over(ctx, first, entries, count, hit, overEvent, time);
  HRESULT hr = S_FALSE;
  if (mode == kFxDropRightButton) {
    // The real-time event FX, or the effects applied once into a new take
    // (take render's dialog, which runs once the drop has returned).
    if (overEvent && !(first->flags & kFxPlugInVideo) && hit.event->type == QZTRACK_AUDIO) {
      HMENU menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, kCmdAddAsEventFx, L"Add as &Event FX...");
      AppendMenuW(menu, MF_STRING | (TrackView_HasTakeRenderer() ? 0u : MF_GRAYED), kCmdAddAsNonRealTimeFx,
                  L"Add as &Non-Real-Time Event FX...");
      POINT at{x, y};
      ClientToScreen(ctx->window, &at);
      const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
      DestroyMenu(menu);
      if (chosen == kCmdAddAsEventFx) hr = TrackView_DropEventFx(ctx, hit.event, entries, count);
      else if (chosen == kCmdAddAsNonRealTimeFx) hr = TrackView_DropEventFxOffline(ctx, hit.event, entries, count);
    }
  } else if (first->flags & kFxPlugInVideo) {
    if (IsTransition(first)) {
      hr = DropTransitionOnEdge(ctx, hit.track, time, first);
    } else if (overEvent && hit.event->type == QZTRACK_VIDEO && FxDrop_Classify(entries, count, true) == 1) {
      // The effects go on the event's chain; the first transition among
      // them (a later one is left out) goes to the edge at the drop time.
      hr = DropVideoOnEvent(ctx, hit.event, entries, count);
      if (const int at = FirstTransitionAt(entries, count); SUCCEEDED(hr) && at < count)
        if (const HRESULT edge = DropTransitionOnEdge(ctx, hit.event->track, time, TransitionOf(entries[at]));
            edge != S_FALSE)
          hr = edge;
    } else if (!overEvent && hit.track && hit.track->type == QZTRACK_VIDEO &&
               FxDrop_Classify(entries, count, false) == 1) {
      hr = DropVideoOnTrack(ctx, hit.track, entries, count);
    }
  } else if (overEvent) {
    hr = TrackView_DropEventFx(ctx, hit.event, entries, count);
  } else if (hit.track && hit.track->type == QZTRACK_AUDIO) {
    hr = DropAudioOnTrack(ctx, hit.track, entries, count);
    if (FAILED(hr)) hr = S_FALSE;  // shown in the box already
  }
  if (FAILED(hr) && ctx->window) QzErrorHandler_MsgBox(ctx->window, MB_OK | MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
  MainTimeline_InvalidateEvents(ctx);
  return 1;
}
