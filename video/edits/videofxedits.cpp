/*
 * Adds video effects to the chains of events, tracks, media and the video output, from lists of
 * choices, from packages of saved effects, or singly for scripting. The adds run through EditStep,
 * which records the holder for undo before its chain is touched. Packages for events, tracks and
 * the output are first read into a staged chain, and what fits is moved over inside the step;
 * media packages are read straight into the media's chain. Events and tracks hand transition
 * choices to a handler instead of inserting them, and media skip them. Both chain loaders share
 * one stream reader and open no undo step.
 */
#include "video/edits/videofxedits.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "framework/streampeek.h"
#include "kernel/base/qzservice.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/media/mediafxchain.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/services/videoeffects.h"
#include "model/video/videocontext.h"
#include "video/edits/eventtransitions.h"

// Marks a stream entry whose plug-in id follows as counted text. Under any other GUID, the GUID's
// own text form is the id.
const GUID kVideoFxPlumeInstanceGuid = {0xa2fc1a41, 0x01f6, 0x460e, {0xae, 0x5a, 0x2b, 0xe4, 0xaf, 0x57, 0xb9, 0x2e}};

namespace {

constexpr UINT kStepTextId = 17196;
constexpr uint32_t kRefreshUiVideoFx = 0x10000;
constexpr uint32_t kChangeEventFx = QZCHANGE_EVENT_CONTENT;  // 0x8
constexpr uint32_t kChangeTrackFx = QZCHANGE_TRACK_FLAGS;    // 0x800000
constexpr int kLockModify = 1;
constexpr int kIdChars = 260;

QzService<IVideoFxTransitionHandler> g_transitionHandler;

// An installed handler takes the choice entirely; Transition_OnChoice runs only when none is
// installed. The handler is looked up on each call, so installing or removing one takes effect at
// the next choice.
HRESULT HandTransition(QZPROJECT* project, void* holder, int holderKind, const VideoFxChoice* choice, int64_t time) {
  if (IVideoFxTransitionHandler* handler = g_transitionHandler.Installed())
    return handler->OnChoice(project, holder, holderKind, choice, time);
  return Transition_OnChoice(project, holder, holderKind, choice, time);
}

// A missing or empty string resource falls back to the English text, so the undo step is never
// nameless.
const wchar_t* StepText() {
  const wchar_t* text = QzGetString(nullptr, kStepTextId);
  return text && *text ? text : L"Add Plug-In";
}

// The interlocked OR adds this bit without losing bits that other threads set in the same word at
// the same moment.
void MarkChange(QZPROJECT* project, uint32_t changeBits) {
  InterlockedOr(&RefreshFlags[REFRESH_WORD_UI], static_cast<LONG>(kRefreshUiVideoFx));
  Project_SetChanged(project, changeBits);
}

// Moves a revision on and keeps it at 1 or more: 7 becomes 8, 0 becomes 1, and -5 also becomes 1.
void RaiseRevision(int32_t* revision) { *revision = std::max(1, *revision + 1); }

// A null choice counts as unusable, so the loops below may meet gaps in a choice list and pass
// over them.
bool Usable(const VideoFxChoice* c) { return c && !(c->flags & kVideoFxChoiceSkip); }
bool IsTransition(const VideoFxChoice* c) { return c && c->descriptorKind == kVideoFxKindTransition; }

// The project lock in modify mode when asked for.
class OptionalLock {
 public:
  // A null project_ means that no lock was taken, so the destructor undoes exactly what the
  // constructor did.
  OptionalLock(QZPROJECT* project, BOOL take) : project_(take ? project : nullptr) {
    if (project_) Project_Lock(project_, kLockModify);
  }
  ~OptionalLock() {
    if (project_) Project_Unlock(project_, kLockModify);
  }
  // A copy would unlock the project a second time.
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  QZPROJECT* project_;
};

// The common frame: open the step, record the holder, run the body (under the
// lock when asked for), mark the step when the body succeeded, close it.
template <typename Record, typename Body>
HRESULT EditStep(QZPROJECT* project, Record record, BOOL lock, Body body) {
  // A failure here returns at once, with no step to close; every later way out goes through
  // UndoEnd.
  HRESULT hr = UndoBegin(project, kVideoFxUndoOpAdd, StepText());
  if (FAILED(hr)) return hr;
  // The holder must be recorded before the body runs, as the record has to show the chain as it
  // was. If recording fails, the body is not run and the step is closed unmarked.
  hr = record();
  if (FAILED(hr)) {
    UndoEnd(project, 0);
    return hr;
  }
  {
    // The guard's block ends before the step is marked and closed, so a lock taken here covers
    // only the body, not the recording or the undo calls around it.
    OptionalLock guard(project, lock);
    hr = body();
  }
  // S_FALSE also counts as success here, so a body that changes nothing still marks the step.
  // Callers that want no step in that case must find out before calling.
  if (SUCCEEDED(hr)) UndoMarkModified(project);
  UndoEnd(project, 0);
  return hr;
}

// How many of the offered effects the chain has room for, never below 0. With two places left and
// five offered the answer is 2; with a full chain it is 0.
int Taken(const CVideoEffectChain* chain, int offered) {
  return std::max(0, std::min(offered, kVideoFxChainMaxEffects - VideoEffectChain_Count(chain)));
}

}  // namespace

IVideoFxTransitionHandler* VideoFx_InstallTransitionHandler(IVideoFxTransitionHandler* handler) {
  return g_transitionHandler.Install(handler);
}

// Maps the owner of a chain to the kind of plug-in it holds; LoadFromStream looks up ids under
// this kind. An owner kind not listed gives 0.
int VideoFx_DescriptorKindForOwner(int ownerKind) {
  switch (ownerKind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerProject:
    case kVideoFxOwnerMedia: return kVideoFxKindEffect;
    case kVideoFxOwnerGenerator: return kVideoFxKindGenerator;
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: return kVideoFxKindTransition;
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: return kVideoFxKindCompositor;
    default: return 0;
  }
}

// All the choices go into one undo step. The loop stops at the first failed insert, and effects
// put in before it stay in the chain.
HRESULT VideoFx_AddToOutputChain(QZPROJECT* project, const VideoFxChoice* const* choices, int count,
                                 int firstPosition) {
  if (!project) return E_POINTER;
  // Fetched once, so that the chain is read from and put back to the same video context even
  // though the body runs later.
  const int context = Project_GetActiveVideoContext(project, FALSE);
  const HRESULT hr = EditStep(
      project, [&] { return UndoRecordProjectPart(project, kUndoKindVideoOutputFx, FALSE); }, TRUE,
      [&]() -> HRESULT {
        CVideoEffectChain* chain = Project_GetVideoOutputFX(project, context, 0);
        const int taken = Taken(chain, count);
        HRESULT result = S_OK;
        for (int i = 0; i < taken && SUCCEEDED(result); ++i) {
          if (!Usable(choices[i])) continue;
          CVideoPluginInstance* instance = nullptr;
          result = CVideoEffectChain::InsertCreating(&chain, choices[i]->descriptor, &instance, project,
                                                     kVideoFxOwnerProject, kVideoFxNoLength, firstPosition + i,
                                                     choices[i]->presetIndex);
        }
        // InsertCreating works on the local pointer and may change it, so the chain is handed back
        // to the project, after a failed insert too.
        Project_SetVideoOutputFX(project, context, chain, 0);
        return result;
      });
  MarkChange(project, kChangeTrackFx);
  // The video output's chain is the channel list's anchor's to the control surfaces.
  if (SUCCEEDED(hr))
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectVideoOutput,
                                ControlSurface_GetChannelListAnchor());
  return hr;
}

// Each call makes one undo step for one effect. A transition returns through the handler before
// the room check, so a full effect chain does not stop it here.
HRESULT VideoFx_AddOneToEventChain(QZPROJECT* project, QZEVENT* event, const VideoFxChoice* choice, int position,
                                   BOOL pinnedFirst, BOOL lock) {
  if (!project || !event || !choice) return E_POINTER;
  if (IsTransition(choice))
    return HandTransition(project, event, kVideoFxOwnerEvent, choice, 0);
  // No room is reported as plain success, with nothing added and no step opened.
  if (VideoEffectChain_Count(event->video.fxChain) >= kVideoFxChainMaxEffects) return 0;
  const HRESULT hr = EditStep(
      project, [&] { return UndoRecordEvent(project, event, kUndoKindEventVideoFx, 0); }, lock,
      [&]() -> HRESULT {
        CVideoPluginInstance* instance = nullptr;
        HRESULT result = CVideoEffectChain::InsertCreating(&event->video.fxChain, choice->descriptor, &instance, event,
                                                           kVideoFxOwnerEvent, event->length, position,
                                                           choice->presetIndex);
        // On failure there may be no instance to pin, and the event's revision stays as it was.
        if (FAILED(result)) return result;
        instance->SetPinnedFirst(pinnedFirst);
        RaiseRevision(&event->revision);
        return result;
      });
  return hr;
}

// Runs through the choices, sending the first usable transition to the handler and skipping later
// ones. Each effect goes through VideoFx_AddOneToEventChain and so through an EditStep of its own;
// the first failure ends the loop.
HRESULT VideoFx_AddToEventChain(QZPROJECT* project, QZEVENT* event, const VideoFxChoice* const* choices, int count,
                                BOOL lock, int firstPosition, int64_t time) {
  if (!project || !event) return E_POINTER;
  if (event->type != QZTRACK_VIDEO) return S_FALSE;
  const int taken = Taken(event->video.fxChain, count);
  bool transitionUsed = false;
  HRESULT hr = S_OK;
  int placed = 0;
  for (int i = 0; i < taken && SUCCEEDED(hr); ++i) {
    const VideoFxChoice* c = choices[i];
    if (!Usable(c)) continue;
    if (IsTransition(c)) {
      if (transitionUsed) continue;
      transitionUsed = true;
      hr = HandTransition(project, event, kVideoFxOwnerEvent, c, time);
      continue;
    }
    // A negative position is passed on unchanged for each effect. Otherwise only placed effects
    // advance it: from position 2, an effect, a transition and another effect put the two effects
    // at 2 and 3.
    const int position = firstPosition < 0 ? firstPosition : firstPosition + placed;
    hr = VideoFx_AddOneToEventChain(project, event, c, position, FALSE, lock);
    ++placed;
  }
  return hr;
}

// Opens one EditStep per effect, unlike the output chain, which takes all its choices in one.
// Effects added before a failure therefore remain, each in its own step.
HRESULT VideoFx_AddToTrackChain(QZPROJECT* project, QZTRACK* track, const VideoFxChoice* const* choices, int count,
                                int64_t time, BOOL lock, int ownerKind, int firstPosition, BOOL pinnedLast) {
  if (!project || !track) return E_POINTER;
  const int taken = Taken(track->video.fxChain, count);
  HRESULT hr = S_OK;
  for (int i = 0; i < taken && SUCCEEDED(hr); ++i) {
    const VideoFxChoice* c = choices[i];
    if (!Usable(c)) continue;
    if (IsTransition(c)) {
      hr = HandTransition(project, track, kVideoFxOwnerTrack, c, time);
      // A transition ends the list: choices after it are not looked at, whatever the handler
      // returned.
      break;
    }
    // For other owner kinds no effect is inserted, but a transition later in the list is still
    // handed on.
    if (ownerKind != kVideoFxOwnerTrack) continue;
    hr = EditStep(
        project, [&] { return UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0); }, lock,
        [&]() -> HRESULT {
          CVideoPluginInstance* instance = nullptr;
          HRESULT result = CVideoEffectChain::InsertCreating(&track->video.fxChain, c->descriptor, &instance, track,
                                                             kVideoFxOwnerTrack, kVideoFxNoLength, firstPosition + i,
                                                             c->presetIndex);
          if (FAILED(result)) return result;
          instance->SetPinnedLast(pinnedLast);
          RaiseRevision(&track->revision);
          return result;
        });
    MarkChange(project, kChangeTrackFx);
  }
  return hr;
}

namespace {

// A media chain edit changes every event that plays the media: the views
// and the caches built on the media see it.
void MarkMediaChanged(QZPROJECT* project, QZMEDIA* media) {
  // The flags go on the media itself, while the project is told of a change in event content,
  // because the events show the media's effects.
  media->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
  MarkChange(project, kChangeEventFx);
}

}  // namespace

// Adds the usable effects to the media's own chain in one undo step and leaves transitions out.
// S_FALSE means that nothing was added.
HRESULT VideoFx_DropOnMedia(QZPROJECT* project, QZMEDIA* media, const VideoFxChoice* const* choices, int count,
                            BOOL lock, int firstPosition) {
  if (!project || !media || (count > 0 && !choices)) return E_POINTER;
  // Nothing to put in, or no room: no step.
  bool offered = false;
  // Looks ahead for one choice that can be inserted, because EditStep would otherwise mark a step
  // in which nothing changed.
  for (int i = 0; i < count && !offered; ++i) offered = Usable(choices[i]) && !IsTransition(choices[i]);
  if (!offered || Media_FxChainCount(media) >= kVideoFxChainMaxEffects) return S_FALSE;
  int placed = 0;
  const HRESULT hr = EditStep(
      project, [&] { return UndoRecordMedia(project, kUndoKindMedia, media); }, lock,
      [&]() -> HRESULT {
        CVideoEffectChain** slot = Media_GetFxChainSlot(media);
        const int64_t length = Media_FxOwnerLength(media);
        HRESULT result = S_OK;
        for (int i = 0; i < count && SUCCEEDED(result); ++i) {
          const VideoFxChoice* c = choices[i];
          if (!Usable(c) || IsTransition(c)) continue;
          // Room is checked against the live chain before each insert, so skipped choices use up
          // none of it.
          if (VideoEffectChain_Count(*slot) >= kVideoFxChainMaxEffects) break;
          // Counts placed effects, not list entries: from position 3 with one choice skipped
          // between two effects, they land at 3 and 4. A negative position stays as given.
          const int position = firstPosition < 0 ? firstPosition : firstPosition + placed;
          CVideoPluginInstance* instance = nullptr;
          result = CVideoEffectChain::InsertCreating(slot, c->descriptor, &instance, media, kVideoFxOwnerMedia, length,
                                                     position, c->presetIndex);
          if (SUCCEEDED(result)) ++placed;
        }
        return result;
      });
  // Marked on failure too, since effects inserted before the failing one stay in the chain.
  MarkMediaChanged(project, media);
  if (FAILED(hr)) return hr;
  return placed > 0 ? S_OK : S_FALSE;
}

// Reads the packages straight into the media's chain inside the step, appending to what is there.
// The loop stops at the first package that fails.
HRESULT VideoFx_DropPackageOnMedia(QZPROJECT* project, QZMEDIA* media, const HGLOBAL* packages, int count, BOOL lock) {
  if (!project || !media || (count > 0 && !packages)) return E_POINTER;
  // Kept apart from the step's own result, so the step can succeed while the caller still learns
  // of a bad package. If the first package adds two effects and the second fails at once, the step
  // is marked and the second's error is returned.
  HRESULT readError = S_OK;
  const HRESULT hr = EditStep(
      project, [&] { return UndoRecordMedia(project, kUndoKindMedia, media); }, lock,
      [&]() -> HRESULT {
        CVideoEffectChain** slot = Media_GetFxChainSlot(media);
        const int64_t length = Media_FxOwnerLength(media);
        const int before = VideoEffectChain_Count(*slot);
        for (int i = 0; i < count && SUCCEEDED(readError); ++i)
          readError = VideoFx_LoadChainData(slot, packages[i], media, kVideoFxOwnerMedia, length, FALSE, TRUE);
        // Effects read before a failing package are kept, and the step holds them.
        return VideoEffectChain_Count(*slot) != before ? S_OK : readError;
      });
  MarkMediaChanged(project, media);
  return FAILED(hr) ? hr : readError;
}

namespace {

// Each package read aside into *staged (the owner's effects, not yet in its
// chain); the first package that does not read whole gives the answer, and
// the packages after it are still read.
HRESULT StagePackages(CVideoEffectChain** staged, const HGLOBAL* packages, int count, void* owner, int ownerKind,
                      int64_t length, BOOL scale) {
  HRESULT readError = S_OK;
  for (int i = 0; i < count; ++i) {
    // Replace is FALSE, so the first call makes the staged chain and later ones append to it. With
    // a count of 0, *staged stays as the caller set it.
    const HRESULT read = VideoFx_LoadChainData(staged, packages[i], owner, ownerKind, length, FALSE, scale);
    if (FAILED(read) && SUCCEEDED(readError)) readError = read;
  }
  return readError;
}

// The first `room` staged effects appended to the chain (made when missing).
HRESULT MoveStaged(CVideoEffectChain* staged, CVideoEffectChain** slot, int room) {
  if (!*slot) *slot = new (std::nothrow) CVideoEffectChain();
  if (!*slot || !(*slot)->IsValid()) {
    delete *slot;
    *slot = nullptr;
    return E_OUTOFMEMORY;
  }
  HRESULT result = S_OK;
  for (int i = 0; i < room && SUCCEEDED(result); ++i) {
    // Always taken from the front and appended at the end, which keeps the staged order. The
    // caller must see that room is no more than the staged count.
    CVideoPluginInstance* instance = staged->TakeAt(0);
    result = (*slot)->InsertInstance(instance, -1);
    // The instance has left the staged chain and did not enter the new one, so nothing else would
    // delete it.
    if (FAILED(result)) delete instance;
  }
  return result;
}

// The staged packages' effects put after the chain's own as one step made by
// `record`: S_FALSE, and no step, when there is nothing to add or no room.
// `marks` names the project's change bits of a step made.
template <typename Record, typename Store>
HRESULT ApplyStaged(QZPROJECT* project, CVideoEffectChain* staged, HRESULT readError, CVideoEffectChain* current,
                    BOOL lock, uint32_t marks, Record record, Store store) {
  // With five staged effects and two free places, room is 2: the first two are moved and the other
  // three are deleted with the staged chain.
  const int room = Taken(current, VideoEffectChain_Count(staged));
  if (room == 0) {
    delete staged;
    return FAILED(readError) ? readError : S_FALSE;
  }
  const HRESULT hr = EditStep(project, record, lock, [&] { return store(staged, room); });
  delete staged;  // with what did not fit
  MarkChange(project, marks);
  // A failed step outranks a read error. If the step went well, the first read error is still
  // returned, although the effects that could be read were added.
  return FAILED(hr) ? hr : readError;
}

}  // namespace

// Packages are read before the undo step opens, so reading that yields no effects makes no step.
// The output has no length of its own, so keyframe times are not scaled.
HRESULT VideoFx_DropPackageOnVideoOutput(QZPROJECT* project, const HGLOBAL* packages, int count, BOOL lock) {
  if (!project || (count > 0 && !packages)) return E_POINTER;
  CVideoEffectChain* staged = nullptr;
  const HRESULT readError =
      StagePackages(&staged, packages, count, project, kVideoFxOwnerProject, kVideoFxNoLength, FALSE);
  const int context = Project_GetActiveVideoContext(project, FALSE);
  const HRESULT hr = ApplyStaged(
      project, staged, readError, Project_GetVideoOutputFX(project, context, 0), lock, kChangeTrackFx,
      [&] { return UndoRecordProjectPart(project, kUndoKindVideoOutputFx, FALSE); },
      [&](CVideoEffectChain* from, int room) -> HRESULT {
        // Fetched again inside the step, after the undo record has been made, rather than reusing
        // the pointer that served to work out the room.
        CVideoEffectChain* chain = Project_GetVideoOutputFX(project, context, 0);
        const HRESULT result = MoveStaged(from, &chain, room);
        // MoveStaged may have made the chain, or left the pointer null when it could not; only a
        // real chain is put back.
        if (chain) Project_SetVideoOutputFX(project, context, chain, 0);
        return result;
      });
  // S_FALSE, when nothing was added, sends no notice.
  if (hr == S_OK)
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectVideoOutput,
                                ControlSurface_GetChannelListAnchor());
  return hr;
}

HRESULT VideoFx_DropPackageOnEvent(QZPROJECT* project, QZEVENT* event, const HGLOBAL* packages, int count, BOOL lock) {
  if (!project || !event || (count > 0 && !packages)) return E_POINTER;
  if (event->type != QZTRACK_VIDEO) return S_FALSE;
  CVideoEffectChain* staged = nullptr;
  // The event's length is passed with scaling on, so that keyframes saved for another length are
  // fitted to this event.
  const HRESULT readError = StagePackages(&staged, packages, count, event, kVideoFxOwnerEvent, event->length, TRUE);
  const HRESULT hr = ApplyStaged(
      project, staged, readError, event->video.fxChain, lock, kChangeEventFx,
      [&] { return UndoRecordEvent(project, event, kUndoKindEventVideoFx, 0); },
      [&](CVideoEffectChain* from, int room) -> HRESULT {
        const HRESULT result = MoveStaged(from, &event->video.fxChain, room);
        RaiseRevision(&event->revision);
        return result;
      });
  return hr;
}

HRESULT VideoFx_DropPackageOnTrack(QZPROJECT* project, QZTRACK* track, const HGLOBAL* packages, int count, BOOL lock) {
  if (!project || !track || (count > 0 && !packages)) return E_POINTER;
  // The slot's address is kept, not the chain's, because MoveStaged may have to make the chain and
  // store it there.
  CVideoEffectChain** slot = &track->video.fxChain;
  CVideoEffectChain* staged = nullptr;
  const HRESULT readError =
      StagePackages(&staged, packages, count, track, kVideoFxOwnerTrack, kVideoFxNoLength, FALSE);
  const HRESULT hr = ApplyStaged(
      project, staged, readError, *slot, lock, kChangeTrackFx,
      [&] { return UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0); },
      [&](CVideoEffectChain* from, int room) -> HRESULT {
        const HRESULT result = MoveStaged(from, slot, room);
        RaiseRevision(&track->revision);
        return result;
      });
  return hr;
}

// Refuses every call; no effects are added to a generator through here.
HRESULT VideoFx_AddToGeneratorChain(void*, const VideoFxChoice* const*, int, BOOL) { return E_INVALIDARG; }

HRESULT VideoFx_AddToSelectedEvents(QZPROJECT* project, QZEVENT* const* selected, int selectedCount,
                                    const VideoFxChoice* const* choices, int count, QZEVENT* skip, BOOL lock) {
  if (!project) return E_POINTER;
  // Taken once around the whole loop, which is why the adds below are told not to lock. The lock
  // is held across all the events' undo steps as well.
  OptionalLock guard(project, lock);
  for (int i = 0; i < selectedCount; ++i) {
    QZEVENT* e = selected[i];
    if (!e || e == skip || e->type != QZTRACK_VIDEO) continue;
    // The result is dropped, so one event that fails or has no room does not keep the others from
    // getting the effects.
    VideoFx_AddToEventChain(project, e, choices, count, FALSE, kVideoFxAppend, 0);
  }
  return 0;
}

namespace {

// The scripting single add on a holder's chain.
template <typename Record>
HRESULT AddOneScripted(QZPROJECT* project, CVideoEffectChain** holder, void* owner, int ownerKind,
                       const VideoPlugInDescriptor* descriptor, CVideoPluginInstance** out, Record record,
                       uint32_t changeBits) {
  // Cleared first, so that the caller holds null after every way out that adds nothing.
  if (out) *out = nullptr;
  // Held for the whole call, so the count and the insert see the same chain; EditStep is therefore
  // passed FALSE. Here the undo record is made under the lock too.
  ProjectLockGuard lock(project, kLockModify);
  if (VideoEffectChain_Count(*holder) + 1 >= kVideoFxChainMaxEffects) return QZ_E_VIDEOFXCHAINFULL;
  const HRESULT hr = EditStep(project, record, FALSE, [&]() -> HRESULT {
    CVideoPluginInstance* instance = nullptr;
    const HRESULT result =
        CVideoEffectChain::InsertCreating(holder, descriptor, &instance, owner, ownerKind, kVideoFxNoLength, -1, 0);
    if (SUCCEEDED(result) && out) *out = instance;
    return result;
  });
  MarkChange(project, changeBits);
  return hr;
}

}  // namespace

HRESULT VideoFx_AddOneToTrackChain(QZPROJECT* project, QZTRACK* track, const VideoPlugInDescriptor* descriptor,
                                   CVideoPluginInstance** instance) {
  if (!project || !track) return E_POINTER;
  return AddOneScripted(
      project, &track->video.fxChain, track, kVideoFxOwnerTrack, descriptor, instance,
      [&] { return UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0); }, kChangeTrackFx);
}

HRESULT VideoFx_AddOneToOutputChain(QZPROJECT* project, const VideoPlugInDescriptor* descriptor,
                                    CVideoPluginInstance** instance) {
  if (!project) return E_POINTER;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  CVideoEffectChain* chain = Project_GetVideoOutputFX(project, context, 0);
  const HRESULT hr = AddOneScripted(
      project, &chain, project, kVideoFxOwnerProject, descriptor, instance,
      [&] { return UndoRecordProjectPart(project, kUndoKindVideoOutputFx, FALSE); }, kChangeTrackFx);
  // AddOneScripted works on the address of a local pointer, so a chain made there reaches the
  // project only through this call.
  Project_SetVideoOutputFX(project, context, chain, 0);
  return hr;
}

// An index out of range does nothing and returns success: with three presets, 0 to 2 are accepted.
// Presets load by name, so the index is turned into a name first. No undo step is opened here.
HRESULT VideoFx_ApplyPresetByIndex(QZPROJECT* project, CVideoPluginInstance* instance, int presetIndex) {
  if (!instance || presetIndex < 0 || presetIndex >= instance->GetPresetCount()) return 0;
  wchar_t name[kIdChars] = {};
  instance->GetPresetName(presetIndex, name, kIdChars);
  const HRESULT hr = instance->LoadPreset(name);
  MarkChange(project, kChangeTrackFx);
  return hr;
}

namespace {

// Fades count towards their event, and masks and compositors towards their track. The casts rely
// on ownerKind matching what owner points to; other kinds are left alone.
void RaiseOwnerRevision(void* owner, int ownerKind) {
  if (!owner) return;
  switch (ownerKind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: RaiseRevision(&static_cast<QZEVENT*>(owner)->revision); break;
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: RaiseRevision(&static_cast<QZTRACK*>(owner)->revision); break;
    default: break;
  }
}

// Tells a real length from 0 and the no-length value. Scaling asks this of both lengths, which
// also keeps 0 out of the division.
bool IsLength(int64_t length) { return length != 0 && length != kVideoFxNoLength; }

// Reads two 32-bit words, the second being the entry count, then the entries, then the 64-bit
// length the effects were saved for. An entry is a GUID, an optional counted id text, a stored
// flag and, when that is set, the instance's data. Effects already inserted stay in the chain when
// a later read fails, so callers must expect a partly filled chain along with an error.
HRESULT LoadFromStream(CVideoEffectChain** holder, IStream* stream, void* owner, int ownerKind, int64_t targetLength,
                       BOOL scale) {
  const int kind = VideoFx_DescriptorKindForOwner(ownerKind);
  int32_t head[2] = {};
  if (FAILED(Stream_ReadExact(stream, head, sizeof(head), QZ_E_SHORTRECORD))) return QZ_E_SHORTRECORD;
  const int32_t entries = head[1];
  for (int32_t e = 0; e < entries; ++e) {
    GUID guid{};
    if (FAILED(Stream_ReadExact(stream, &guid, sizeof(guid), QZ_E_SHORTRECORD))) return QZ_E_SHORTRECORD;
    wchar_t id[kIdChars + 1] = {};
    if (IsEqualGUID(guid, kVideoFxPlumeInstanceGuid)) {
      uint32_t bytes = 0;
      if (FAILED(Stream_ReadExact(stream, &bytes, sizeof(bytes), QZ_E_SHORTRECORD))) return QZ_E_SHORTRECORD;
      // The string is read whole; at most 260 characters of it are used.
      std::vector<uint8_t> text(bytes);
      if (bytes && FAILED(Stream_ReadExact(stream, text.data(), bytes, QZ_E_SHORTRECORD))) return QZ_E_SHORTRECORD;
      // An odd byte count is rounded down to whole characters, so 7 bytes give three. The buffer
      // starts zeroed, which ends a shorter string.
      memcpy(id, text.data(), std::min<size_t>(bytes & ~1u, kIdChars * sizeof(wchar_t)));
      id[kIdChars - 1] = 0;
    } else {
      StringFromGUID2(guid, id, kIdChars);
    }
    int32_t stored = 0;
    if (FAILED(Stream_ReadExact(stream, &stored, sizeof(stored), QZ_E_SHORTRECORD))) return QZ_E_SHORTRECORD;
    CVideoPluginInstance* instance = nullptr;
    // A stored instance is rebuilt from the stream alone; the id was read only to get past it.
    // Without stored data the id must name an installed plug-in, which is inserted fresh.
    if (stored) {
      HRESULT result = S_OK;
      wchar_t name[kIdChars] = {};
      instance = (*holder)->LoadInstance(stream, 0, &result, name, kIdChars, TRUE);
      // Ends the load, because the place in the stream after a failed instance is not known. The
      // skips below can go on, as such an entry has no more data to read.
      if (!instance) return FAILED(result) ? result : E_FAIL;
    } else {
      const VideoPlugInDescriptor* descriptor = VideoPluginList_FindById(id, kind);
      if (!descriptor) continue;  // not installed: skipped
      instance = (*holder)->Insert(descriptor, -1, 0);
      if (!instance) continue;
    }
    // Stored and fresh instances alike are attached to the new owner, with the length they will
    // now run for.
    instance->AttachToOwner(owner, ownerKind, targetLength);
    RaiseOwnerRevision(owner, ownerKind);
  }
  int64_t saved = 0;
  if (FAILED(Stream_ReadExact(stream, &saved, sizeof(saved), QZ_E_SHORTRECORD))) return QZ_E_SHORTRECORD;
  // Effects saved for a length of 100 and loaded for 250 get a factor of 2.5; the casts keep the
  // fraction that integer division would lose.
  if (scale && IsLength(saved) && IsLength(targetLength) && saved != targetLength)
    return (*holder)->ScaleKeyframeTimes(static_cast<double>(targetLength) / static_cast<double>(saved));
  return S_OK;
}

// Makes sure that there is a chain to read into. With replace set, the old chain is deleted before
// anything is read, so a load that then fails does not bring it back.
HRESULT PrepareHolder(CVideoEffectChain** holder, BOOL replace) {
  if (!holder) return E_POINTER;
  if (replace) {
    delete *holder;
    *holder = nullptr;
  }
  if (!*holder) {
    auto* chain = new (std::nothrow) CVideoEffectChain();
    if (!chain || !chain->IsValid()) {
      delete chain;
      return E_OUTOFMEMORY;
    }
    *holder = chain;
  }
  return S_OK;
}

}  // namespace

// The holder is prepared before the memory is checked, so null memory returns an error but still
// leaves a chain, emptied if replace was set.
HRESULT VideoFx_LoadChainData(CVideoEffectChain** holder, HGLOBAL memory, void* owner, int ownerKind,
                              int64_t targetLength, BOOL replace, BOOL scale) {
  HRESULT hr = PrepareHolder(holder, replace);
  if (FAILED(hr)) return hr;
  if (!memory) return QZ_E_SHORTRECORD;
  IStream* stream = nullptr;
  // FALSE leaves the memory with the caller: releasing the stream does not free it.
  hr = CreateStreamOnHGlobal(memory, FALSE, &stream);
  if (FAILED(hr)) return hr;
  hr = LoadFromStream(holder, stream, owner, ownerKind, targetLength, scale);
  stream->Release();
  return hr;
}

HRESULT VideoFx_LoadChainBytes(CVideoEffectChain** holder, const void* data, size_t size, void* owner, int ownerKind,
                               int64_t targetLength, BOOL replace, BOOL scale) {
  // At least one byte is asked for, since a movable block of size 0 would come back discarded,
  // with no memory to stream from.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!memory) return E_OUTOFMEMORY;
  if (size) {
    void* at = GlobalLock(memory);
    memcpy(at, data, size);
    GlobalUnlock(memory);
  }
  // A stream on an HGLOBAL reports the allocation's size; cut it to the data's.
  IStream* stream = nullptr;
  // TRUE passes the memory to the stream, whose release frees it. Only when the stream cannot be
  // made must it be freed by hand.
  HRESULT hr = CreateStreamOnHGlobal(memory, TRUE, &stream);
  if (FAILED(hr)) {
    GlobalFree(memory);
    return hr;
  }
  ULARGE_INTEGER length;
  length.QuadPart = size;
  stream->SetSize(length);
  // From here on failures fall through to the one Release below, which frees the stream and the
  // copied bytes together.
  hr = PrepareHolder(holder, replace);
  if (SUCCEEDED(hr)) hr = LoadFromStream(holder, stream, owner, ownerKind, targetLength, scale);
  stream->Release();
  return hr;
}
