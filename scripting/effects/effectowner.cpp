/*
 * Resolves a key to the live owner of an effect chain and carries an edit of that chain through
 * undo and notification. Find comes first: it fills in the pointers that fit the key's kind, and
 * the rest of the class works from them. An editing caller then calls BeforeChange, edits the
 * chain, and calls MarkChanged. Video owners are reached through holder_, a pointer to the field
 * that holds the chain pointer, so a chain can be made where there was none. Audio owners are
 * reached through graph_.
 */
#include "scripting/effects/effectowner.h"

#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/media/generatedmedia.h"
#include "model/media/mediafxchain.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/fxenvelopes.h"
#include "model/mixer/trackfx.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/video/videocontext.h"
#include "scripting/objectkeys.h"
#include "scripting/paths.h"
#include "video/edits/videofxedits.h"

namespace {

// The effect windows' refresh word: a chain changed.
constexpr uint32_t kRefreshUiVideoFx = 0x10000;

}  // namespace

// Gives back the two references Find may have taken. The other pointers are borrowed from the
// project, so an owner is meant to live for one call and not to be kept across edits that could
// remove the track, event or medium.
ScriptFxOwner::~ScriptFxOwner() {
  if (graph_) graph_->Release();
  if (generator_) generator_->Release();
}

// Expects a freshly made object: it sets the fields its kind needs and leaves the others at their
// defaults, and those defaults tell later methods what is absent. The key is stored before any
// check because OwnerLength, BeforeChange and MarkChanged choose their case by key_.kind.
HRESULT ScriptFxOwner::Find(const ScriptFxOwnerKey& key) {
  key_ = key;
  project_ = ScriptPath_CurrentProject();
  if (!project_) return E_FAIL;
  switch (key.kind) {
    case ScriptFxOwnerKind::kVideoOutput:
      outputContext_ = Project_GetActiveVideoContext(project_, FALSE);
      // The output chain is fetched as a pointer value, so holder_ points at this object's own
      // copy. A new chain made through Holder lands in outputChain_ and reaches the project only
      // when MarkChanged hands it back with the same outputContext_.
      outputChain_ = Project_GetVideoOutputFX(project_, outputContext_, 0);
      holder_ = &outputChain_;
      ownerObject_ = project_;
      ownerKind_ = kVideoFxOwnerProject;
      return S_OK;
    case ScriptFxOwnerKind::kVideoTrack:
      track_ = ScriptKey_Track(project_, key.trackId);
      if (!track_ || track_->type != QZTRACK_VIDEO) return E_FAIL;
      holder_ = &track_->video.fxChain;
      ownerObject_ = track_;
      ownerKind_ = kVideoFxOwnerTrack;
      return S_OK;
    case ScriptFxOwnerKind::kTrackCompositor:
    case ScriptFxOwnerKind::kTrackParentCompositor: {
      track_ = ScriptKey_Track(project_, key.trackId);
      if (!track_ || track_->type != QZTRACK_VIDEO) return E_FAIL;
      // The two compositors sit in neighbouring blocks of the track: block 0 for the track's own
      // compositing mode, block 1 for the one applied to its children. The owner kind has to match
      // the block.
      const bool peer = key.kind == ScriptFxOwnerKind::kTrackCompositor;
      holder_ = &track_->video.blocks[peer ? 0 : 1].chain;
      ownerObject_ = track_;
      ownerKind_ = peer ? kVideoFxOwnerCompositor : kVideoFxOwnerParentCompositor;
      return S_OK;
    }
    case ScriptFxOwnerKind::kVideoEvent:
    case ScriptFxOwnerKind::kVideoFadeIn:
    case ScriptFxOwnerKind::kVideoFadeOut:
      event_ = ScriptKey_Event(project_, key.trackId, key.eventId);
      if (!event_ || !event_->track || event_->track->type != QZTRACK_VIDEO) return E_FAIL;
      // The track is taken from the event found, not looked up by the key, so MarkChanged marks
      // the track the event is on now.
      track_ = event_->track;
      if (key.kind == ScriptFxOwnerKind::kVideoFadeIn) {
        holder_ = &event_->video.fadeInChain;
        ownerKind_ = kVideoFxOwnerFadeIn;
      } else if (key.kind == ScriptFxOwnerKind::kVideoFadeOut) {
        holder_ = &event_->video.fadeOutChain;
        ownerKind_ = kVideoFxOwnerFadeOut;
      } else {
        holder_ = &event_->video.fxChain;
        ownerKind_ = kVideoFxOwnerEvent;
      }
      ownerObject_ = event_;
      return S_OK;
    case ScriptFxOwnerKind::kMediaVideo:
      media_ = ScriptKey_Media(project_, key.mediaId);
      if (!media_) return E_FAIL;
      holder_ = Media_GetFxChainSlot(media_);
      ownerObject_ = media_;
      ownerKind_ = kVideoFxOwnerMedia;
      return holder_ ? S_OK : E_FAIL;
    case ScriptFxOwnerKind::kMediaGenerator: {
      media_ = ScriptKey_Media(project_, key.mediaId);
      // The generator reference is held in generator_ from here on, so the failing returns below
      // need no release of their own; the destructor does it.
      if (!media_ || FAILED(GeneratedMedia_GetPrivate(media_, &generator_)) || !generator_) return E_FAIL;
      IVideoFxChainHolder* holder = nullptr;
      if (FAILED(generator_->QueryInterface(IID_IVideoFxChainHolder, reinterpret_cast<void**>(&holder))) || !holder)
        return E_FAIL;
      outputChain_ = holder->GetEffectChain();
      generatorLength_ = holder->GetEffectLength();
      // Only the interface used for the query is released. generator_ still holds the object,
      // which keeps the chain pointer just read usable for the life of this owner.
      holder->Release();
      holder_ = &outputChain_;
      ownerObject_ = media_;
      ownerKind_ = kVideoFxOwnerGenerator;
      // Unlike a track, event or output, where a null chain means none yet, a generator without a
      // chain counts as not found.
      return outputChain_ ? S_OK : E_FAIL;
    }
    case ScriptFxOwnerKind::kAudioTrack:
      track_ = ScriptKey_Track(project_, key.trackId);
      if (!track_ || track_->type != QZTRACK_AUDIO) return E_FAIL;
      // A track without a chain gets one on its first plug-in (Graph stays null until then).
      if (Track_HasAudioFxChain(track_)) graph_ = Track_GetAudioFxChain(track_);
      return S_OK;
    case ScriptFxOwnerKind::kAudioBus:
      // The index is checked on every call because buses can come and go while a script keeps its
      // object. With three buses, 0 to 2 pass and 3 fails.
      if (key.busIndex < 0 || key.busIndex >= Project_GetBusCount(project_)) return E_FAIL;
      bus_ = Project_GetBus(project_, key.busIndex);
      if (!bus_) return E_FAIL;
      // A bus without a chain gets one on its first plug-in (Graph stays null until then).
      graph_ = Bus_GetFxChain(bus_);
      // This reference balances the Release in the destructor.
      if (graph_) graph_->AddRef();
      return S_OK;
  }
  return E_FAIL;
}

// Looks the id up in the chain as it is now. A missing chain and an unknown id both give null, and
// `index` is then -1 whatever the search left in `at`.
CVideoPluginInstance* ScriptFxOwner::Effect(LONG effectId, int* index) const {
  int at = -1;
  CVideoPluginInstance* instance = Chain() ? Chain()->FindById(effectId, &at) : nullptr;
  if (index) *index = instance ? at : -1;
  return instance;
}

// The generator is tested first because its length was read from the effect chain holder in Find.
// A fade uses the fade's length and not the event's; owners with no event, such as tracks and the
// output, give kVideoFxNoLength.
int64_t ScriptFxOwner::OwnerLength() const {
  if (generator_) return generatorLength_;
  switch (key_.kind) {
    case ScriptFxOwnerKind::kMediaVideo:
      return Media_FxOwnerLength(media_);
    case ScriptFxOwnerKind::kVideoFadeIn:
      return event_->fade.fadeIn;
    case ScriptFxOwnerKind::kVideoFadeOut:
      return event_->fade.fadeOut;
    default:
      return event_ ? event_->length : kVideoFxNoLength;
  }
}

int ScriptFxOwner::AudioCount() const { return graph_ ? graph_->Count() : 0; }

// The window lets go of the chain even when no undo step is open, since the edit follows either
// way. Without an open step there is nothing to record and the answer is S_OK. The records store
// the state before the edit, so this has to run before the first write.
HRESULT ScriptFxOwner::BeforeChange() const {
  if (ownerObject_) VideoFxWindow_ReleaseOwner(ownerObject_);
  if (!ScriptPath_UndoOpen(project_)) return S_OK;
  switch (key_.kind) {
    case ScriptFxOwnerKind::kVideoOutput:
      return UndoRecordProjectPart(project_, kUndoKindVideoOutputFx, FALSE);
    case ScriptFxOwnerKind::kVideoTrack:
    case ScriptFxOwnerKind::kTrackCompositor:
    case ScriptFxOwnerKind::kTrackParentCompositor:
      return UndoRecordTrack(project_, track_, kUndoKindVideoTrackData, 0);
    case ScriptFxOwnerKind::kVideoEvent:
      return UndoRecordEvent(project_, event_, kUndoKindEventVideoFx, 0);
    case ScriptFxOwnerKind::kVideoFadeIn:
    case ScriptFxOwnerKind::kVideoFadeOut:
      // The transition chains are stored with the whole event.
      return UndoRecordEvent(project_, event_, kUndoKindEvent, 0);
    case ScriptFxOwnerKind::kMediaVideo:
    case ScriptFxOwnerKind::kMediaGenerator:
      return UndoRecordMedia(project_, kUndoKindMedia, media_);
    case ScriptFxOwnerKind::kAudioTrack: {
      // The plug-ins' parameter envelopes move with the chain.
      const HRESULT hr = UndoRecordTrack(project_, track_, kUndoKindEnvelopes, 0);
      // Two records are needed for one audio track change. If the envelopes can't be recorded, the
      // chain is not recorded either and the caller gets the first failure.
      return FAILED(hr) ? hr : UndoRecordTrack(project_, track_, kUndoKindTrackFx, 0);
    }
    case ScriptFxOwnerKind::kAudioBus:
      return UndoRecordMixerChannel(project_, bus_, kUndoChannelFxChain);
  }
  return E_FAIL;
}

// Run after the edit, on the same object that Find filled. Each kind sets the project change word
// that fits it, and the kinds that share a case share the mark.
void ScriptFxOwner::MarkChanged() {
  switch (key_.kind) {
    case ScriptFxOwnerKind::kVideoOutput:
      // Hands back the chain pointer, which may have been null in Find and been filled in through
      // Holder since.
      Project_SetVideoOutputFX(project_, outputContext_, outputChain_, 0);
      Project_SetChanged(project_, QZCHANGE_TRACK_FLAGS);
      break;
    case ScriptFxOwnerKind::kVideoTrack:
    case ScriptFxOwnerKind::kTrackCompositor:
    case ScriptFxOwnerKind::kTrackParentCompositor:
      track_->flags |= QZTRACK_F_DIRTY;
      Project_SetChanged(project_, QZCHANGE_TRACK_FLAGS);
      break;
    case ScriptFxOwnerKind::kVideoEvent:
    case ScriptFxOwnerKind::kVideoFadeIn:
    case ScriptFxOwnerKind::kVideoFadeOut:
      ScriptKey_MarkEventsChanged(project_, track_, QZCHANGE_EVENT_CONTENT);
      break;
    case ScriptFxOwnerKind::kMediaVideo:
      // Every event that plays the media draws it again.
      media_->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
      Project_SetChanged(project_, QZCHANGE_EVENT_CONTENT);
      break;
    case ScriptFxOwnerKind::kMediaGenerator:
      // The medium draws its frames again.
      generator_->Invalidate();
      media_->flags |= QZMEDIA_F_REFRESH;
      Project_SetChanged(project_, QZCHANGE_EVENT_CONTENT);
      break;
    case ScriptFxOwnerKind::kAudioTrack:
      Project_SetChanged(project_, QZCHANGE_TRACK_FLAGS | QZCHANGE_AUDIO_FX_REMOVED);
      break;
    case ScriptFxOwnerKind::kAudioBus:
      Project_SetChanged(project_, QZCHANGE_BUS_SETTING);
      break;
  }
  // Reached for every kind, audio included, so that effect windows reread the chain.
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshUiVideoFx);
}
