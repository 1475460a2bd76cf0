/*
 * Serves the timeline's requests about transitions at event edges by passing them to the
 * Transition_ functions and the video plug-in list. The edits are given a view, a track and a time
 * rather than an edge, so ApplyPlugIn and SetAtPosition first find the edge by hit test and return
 * S_FALSE when there is none. Each edit updates the project length before it looks at the track
 * and again after its change. The single instance holds no state of its own.
 */
#include "video/edits/transitionsmodelservice.h"

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/videoeffects.h"
#include "plumeengine/videopluginlist.h"
#include "video/edits/eventtransitions.h"

namespace {

class VideoTransitionsModelService final : public IModelVideoTransitions {
 public:
  int HitTest(const TransitionView* view, const QZTRACK* track, int64_t time, BOOL allowCut,
              TransitionHit* hit) override {
    *hit = {};
    // The pointers fill the fields of hit while the edge comes back as the result, 0 for none; the
    // crossfade record is not asked for here.
    hit->edge = Transition_HitTest(view, track, time, FALSE, &hit->hasTransition, &hit->event, nullptr,
                                   &hit->edgeKind, allowCut);
    return hit->edge;
  }

  HRESULT ApplyPlugIn(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time, const wchar_t* id,
                      int presetIndex, QZEVENT* const* selected, int selectedCount) override {
    Project_UpdateLength(project, FALSE, FALSE);  // the segments of edited tracks first
    BOOL has = FALSE;
    QZEVENT* event = nullptr;
    CrossfadeRecord record{};
    int kind = 0;
    const int edge = Transition_HitTest(view, track, time, FALSE, &has, &event, &record, &kind, TRUE);
    if (!edge || !event || event->type != QZTRACK_VIDEO) return S_FALSE;
    VideoFxChoice choice{};
    // Looked up before the undo step opens, so an unknown id returns with no step begun.
    choice.descriptor = VideoPluginList_FindById(id, kVideoFxKindTransition);
    if (!choice.descriptor) return QZ_E_NOTFOUND;  // no transition of that id is installed
    choice.flags = kVideoFxChoiceUsable;
    choice.presetIndex = presetIndex;
    choice.descriptorKind = kVideoFxKindTransition;
    lstrcpynW(choice.name, id, kTransitionIdChars);
    // The dropped-on edge and the selected events' edges are one undo step.
    HRESULT hr = UndoBegin(project, kTransitionUndoOp, nullptr);
    if (FAILED(hr)) return hr;
    hr = Transition_AddFromChoice(project, event, edge, &choice, TRUE, &record);
    // The choice spreads to the selection only when the event dropped on is itself selected. The
    // result kept in hr is that of the dropped-on edge.
    if (SUCCEEDED(hr) && (event->flags & QZEVENT_F_SELECTED))
      Transition_ApplyToSelectedEvents(project, view, selected, selectedCount, event, edge, &choice,
                                       kTransitionModeOverlaps);
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    // Reached on success and failure alike, since the step opened above must be closed; the flag
    // tells UndoEnd which it was.
    UndoEnd(project, FAILED(hr));
    Project_UpdateLength(project, FALSE, FALSE);  // the new overlap's segments
    return hr;
  }

  HRESULT SetAtPosition(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time,
                        const wchar_t* id) override {
    Project_UpdateLength(project, FALSE, FALSE);
    BOOL has = FALSE;
    QZEVENT* event = nullptr;
    CrossfadeRecord record{};
    int kind = 0;
    const int edge = Transition_HitTest(view, track, time, FALSE, &has, &event, &record, &kind, TRUE);
    if (!edge || !event) return S_FALSE;
    // The edge becomes a flag here: TRUE for a fade-out, FALSE for every other edge found.
    const HRESULT hr = Transition_SetById(project, &record, event, edge == kTransitionFadeOut, id);
    Project_UpdateLength(project, FALSE, FALSE);
    return hr;
  }

  HRESULT ConvertToCut(QZPROJECT* project, const TransitionView* view, QZTRACK* track, int64_t time) override {
    Project_UpdateLength(project, FALSE, FALSE);
    const HRESULT hr = Transition_ConvertToCut(project, view, track, time);
    Project_UpdateLength(project, FALSE, FALSE);
    return hr;
  }

  // Writes at most size - 1 characters and a terminator; an unknown id leaves name untouched.
  BOOL NameOf(const wchar_t* id, wchar_t* name, int size) override {
    const VideoPlugInDescriptor* d = VideoPluginList_FindById(id, kVideoFxKindTransition);
    if (!d) return FALSE;
    lstrcpynW(name, d->GetName(), size);
    return TRUE;
  }
};

VideoTransitionsModelService g_service;

}  // namespace

IModelVideoTransitions* VideoTransitions_ModelService() { return &g_service; }
