/*
 * Resolves a pair of kind number and untyped owner pointer to the effect chain, time range,
 * project, undo record and remembered plug-in position that belong to it. The kind alone decides
 * what type the pointer is cast to, so the two must be set together. Events, tracks and the
 * project are read straight through the pointer and must be alive. Media records and generators
 * are looked up anew at each use, through the media list or the event's active take. Around an
 * edit, RecordUndo comes before the change and AfterEdit behind it. The one state shared between
 * calls is the index map, which lasts until ForgetCurrentIndexes.
 */
#include "effectsui/videofx/videofxowner.h"

#include <map>
#include <tuple>
#include <utility>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/videofx/videofxownerfind.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/media/generatedmedia.h"
#include "model/media/mediafxchain.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

struct Label {
  UINT id;
  const wchar_t* fallback;
};

// The event's effects and both of its fades share one label. A kind not listed gets the general
// one, so the result is usable for any number.
Label LabelOf(int32_t kind) {
  switch (kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: return {16809, L"Video Event FX"};
    case kVideoFxOwnerTrack: return {16806, L"Video Track FX"};
    case kVideoFxOwnerTrackMask: return {16807, L"Video Mask FX"};
    case kVideoFxOwnerProject: return {16812, L"Video Output FX"};
    case kVideoFxOwnerGenerator: return {33224, L"Video Media Generators"};  // a text id, not a command
    case kVideoFxOwnerMedia: return {16828, L"Media FX"};
    case kVideoFxOwnerCompositor: return {2038, L"Track Composite Mode"};
    case kVideoFxOwnerParentCompositor: return {2039, L"Parent Track Composite Mode"};
    default: return {16829, L"Video FX"};
  }
}

constexpr uint32_t kRefreshMedia = 0x20;  // idle refresh: media changed

QZTAKE* ActiveTake(const QZEVENT* event) {
  return event ? Event_GetTake(event, Event_GetActiveTakeIndex(event)) : nullptr;
}

// The generator of the medium the event's active take plays now, with no
// reference of its own (the medium keeps it), or null.
IQzVideoGeneratorPrivate* GeneratorOf(const QZEVENT* event) {
  QZTAKE* take = ActiveTake(event);
  IQzVideoGeneratorPrivate* generator = nullptr;
  if (!take || !take->media || FAILED(GeneratedMedia_GetPrivate(take->media, &generator)) || !generator)
    return nullptr;
  // GetPrivate hands out a counted reference, which is given back at once. Callers borrow the
  // pointer while the medium holds the generator and must not release it a second time.
  generator->Release();
  return generator;
}

// The chain holder of the generator of a bound generated-media owner, with
// no reference of its own. It is asked of the medium the event plays at each
// use, so that a take that now plays another medium is never read through
// the generator of the one before.
IVideoFxChainHolder* HolderOf(const VideoFxOwner& o) {
  // The stored generator pointer serves only as a sign that binding succeeded. It is never called
  // through here; the generator in use comes from GeneratorOf below.
  if (o.kind != kVideoFxOwnerGenerator || !o.generator) return nullptr;
  IQzVideoGeneratorPrivate* generator = GeneratorOf(static_cast<const QZEVENT*>(o.owner));
  IVideoFxChainHolder* holder = nullptr;
  if (!generator || FAILED(generator->QueryInterface(IID_IVideoFxChainHolder, reinterpret_cast<void**>(&holder))) ||
      !holder)
    return nullptr;
  holder->Release();  // the generator keeps it
  return holder;
}

// The remembered index per owner and kind. Events and tracks are named by
// their project and identity, which an undone deletion brings back and a new
// event or track made at a deleted one's address does not take; the other
// owners by their address.
using IndexKey = std::tuple<const void*, int64_t, int32_t>;
// The map is made on the first call and handed out by reference, so lookups, writes and the
// clearing all work on the same one.
std::map<IndexKey, int32_t>& Indexes() {
  static std::map<IndexKey, int32_t> indexes;
  return indexes;
}

// Works on a copy, so asking for a key leaves the caller's record as it was. A track with id 7 in
// project P gives {P, 7, kind}, and as the kind is part of the key, its effects and its mask
// remember separate positions. The project's output has identity 0 and falls through to {address,
// 0, kind}; a key made from an identity never has 0 in the middle, so the two forms cannot meet.
IndexKey KeyOf(const VideoFxOwner& o) {
  VideoFxOwner named = o;
  VideoFxOwner_KeepIdentity(&named);
  if (named.identity && named.project) return {named.project, named.identity, o.kind};
  return {o.owner, 0, o.kind};
}

}  // namespace

BOOL VideoFxOwner_BindMedia(VideoFxOwner* o, QZPROJECT* project, QZMEDIA* media) {
  if (!o || !project || !media) return FALSE;
  QZMEDIA* listed = nullptr;
  // The list must return this very record for the id, not just one with an equal id. The fields
  // are written only after this check, so a refused binding leaves the owner unchanged.
  if (FAILED(project->mediaList.FindById(media->id, &listed)) || listed != media) return FALSE;
  o->kind = kVideoFxOwnerMedia;
  o->owner = media;
  o->mediaId = media->id;
  o->project = project;
  return TRUE;
}

QZMEDIA* VideoFxOwner_Media(const VideoFxOwner& o) {
  // Only the current project's list is read: a project that was closed may be gone.
  if (o.kind != kVideoFxOwnerMedia || !o.owner || !o.project || o.project != App_CurrentProject) return nullptr;
  QZMEDIA* media = nullptr;
  // The id has to lead back to the same address. The kept pointer is only compared, never read
  // through, which is what makes the lookup work for a record that is already gone.
  if (FAILED(o.project->mediaList.FindById(o.mediaId, &media)) || media != o.owner) return nullptr;
  return media;
}

// Returns the address of the pointer to the chain, so that a caller can put a new chain in place;
// the slot itself may still hold null. Generators end in the default case because their chain is
// reached through the holder, in GetChain.
CVideoEffectChain** VideoFxOwner_ChainSlot(const VideoFxOwner& o) {
  if (!o.owner) return nullptr;
  switch (o.kind) {
    case kVideoFxOwnerMedia: {
      QZMEDIA* media = VideoFxOwner_Media(o);
      return media ? Media_GetFxChainSlot(media) : nullptr;
    }
    case kVideoFxOwnerEvent: return &static_cast<QZEVENT*>(o.owner)->video.fxChain;
    case kVideoFxOwnerFadeIn: return &static_cast<QZEVENT*>(o.owner)->video.fadeInChain;
    case kVideoFxOwnerFadeOut: return &static_cast<QZEVENT*>(o.owner)->video.fadeOutChain;
    case kVideoFxOwnerTrack: return &static_cast<QZTRACK*>(o.owner)->video.fxChain;
    case kVideoFxOwnerTrackMask: return &static_cast<QZTRACK*>(o.owner)->video.secondChain;
    // The two compositing kinds differ only in the block they use: 0 for the track's own mode, 1
    // for the parent's.
    case kVideoFxOwnerCompositor: return &static_cast<QZTRACK*>(o.owner)->video.blocks[0].chain;
    case kVideoFxOwnerParentCompositor: return &static_cast<QZTRACK*>(o.owner)->video.blocks[1].chain;
    case kVideoFxOwnerProject: return &static_cast<QZPROJECT*>(o.owner)->videoOutputFx;
    default: return nullptr;
  }
}

BOOL VideoFxOwner_FindGenerator(VideoFxOwner* o) {
  if (!o) return FALSE;
  // Cleared first, so that each failing path leaves the owner without a generator.
  o->generator = nullptr;
  if (o->kind != kVideoFxOwnerGenerator) return FALSE;
  IQzVideoGeneratorPrivate* generator = GeneratorOf(static_cast<const QZEVENT*>(o->owner));
  int64_t number = 0;
  if (!generator || FAILED(generator->GetFileNumber(&number)) || number == 0) return FALSE;
  // Must be set before HolderOf is asked, as that returns null while the owner has no generator.
  o->generator = generator;
  if (!HolderOf(*o)) {
    o->generator = nullptr;  // a generator without a chain the window can show
    return FALSE;
  }
  return TRUE;
}

QZMEDIA* VideoFxOwner_GeneratedMedia(const VideoFxOwner& o) {
  if (o.kind != kVideoFxOwnerGenerator) return nullptr;
  QZTAKE* take = ActiveTake(static_cast<QZEVENT*>(o.owner));
  return take ? take->media : nullptr;
}

// Acts for media records and generators only; for the other kinds it returns without doing
// anything.
void VideoFxOwner_AfterEdit(const VideoFxOwner& o) {
  if (QZMEDIA* media = VideoFxOwner_Media(o)) {
    // The pool shows the media's effects; its frames are drawn again.
    media->flags |= QZMEDIA_F_REFRESH;
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
    return;
  }
  if (o.kind != kVideoFxOwnerGenerator || !o.generator) return;
  // The generator is invalidated before the refresh is requested, so that its cached frame is
  // dropped by the time the views draw again.
  if (IQzVideoGeneratorPrivate* generator = GeneratorOf(static_cast<const QZEVENT*>(o.owner))) generator->Invalidate();
  if (QZMEDIA* media = VideoFxOwner_GeneratedMedia(o)) {
    media->flags |= QZMEDIA_F_REFRESH;
    RefreshFlags_Or(0, kRefreshMedia);
  }
}

void VideoFxOwner_AfterChainChange(const VideoFxOwner& o) {
  if (o.kind != kVideoFxOwnerProject || !o.owner) return;
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectVideoOutput,
                              ControlSurface_GetChannelListAnchor());
}

// Null covers both a missing slot and a slot that is still empty; callers that must tell them
// apart use ChainSlot.
CVideoEffectChain* VideoFxOwner_GetChain(const VideoFxOwner& o) {
  if (o.kind == kVideoFxOwnerGenerator) {
    IVideoFxChainHolder* holder = HolderOf(o);
    return holder ? holder->GetEffectChain() : nullptr;
  }
  CVideoEffectChain** slot = VideoFxOwner_ChainSlot(o);
  return slot ? *slot : nullptr;
}

int64_t VideoFxOwner_Length(const VideoFxOwner& o) {
  if (o.kind == kVideoFxOwnerGenerator) {
    IVideoFxChainHolder* holder = HolderOf(o);
    return holder ? holder->GetEffectLength() : 0;
  }
  // A record that left the list ends here with length 0, before its old pointer is passed on.
  if (o.kind == kVideoFxOwnerMedia && !VideoFxOwner_Media(o)) return 0;
  VideoFxOwnerRef ref{};
  ref.Set(o.kind, o.owner, 0);
  return ref.GetDuration();
}

int64_t VideoFxOwner_Start(const VideoFxOwner& o) {
  if (!o.owner) return 0;
  switch (o.kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerFadeIn: return static_cast<QZEVENT*>(o.owner)->start;
    case kVideoFxOwnerFadeOut: {
      const auto* e = static_cast<QZEVENT*>(o.owner);
      // The fade-out is placed by its end: an event at 1000 with length 500 and a fade-out of 100
      // starts it at 1400.
      return e->start + e->length - e->fade.fadeOut;
    }
    case kVideoFxOwnerGenerator: {
      // The medium's time 0, where the event would start playing it.
      const auto* e = static_cast<QZEVENT*>(o.owner);
      const QZTAKE* take = ActiveTake(e);
      // An event at 1000 whose take has offset 300 gives 700. The result can be negative: start
      // 100 with offset 300 gives -200.
      return e->start - (take ? take->offset : 0);
    }
    default: return 0;
  }
}

// Read from the owner itself rather than from the kept project field, which KeepIdentity fills
// from this result. Media records are the exception and return the field set when they were bound.
// An event that is on no track has no project.
QZPROJECT* VideoFxOwner_Project(const VideoFxOwner& o) {
  if (!o.owner) return nullptr;
  switch (o.kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut:
    case kVideoFxOwnerGenerator: {
      const auto* e = static_cast<QZEVENT*>(o.owner);
      return e->track ? e->track->project : nullptr;
    }
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: return static_cast<QZTRACK*>(o.owner)->project;
    case kVideoFxOwnerProject: return static_cast<QZPROJECT*>(o.owner);
    case kVideoFxOwnerMedia: return o.project;
    default: return nullptr;
  }
}

QZTRACK* VideoFxOwner_Track(const VideoFxOwner& o) {
  if (!o.owner) return nullptr;
  switch (o.kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut:
    case kVideoFxOwnerGenerator: return static_cast<QZEVENT*>(o.owner)->track;
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: return static_cast<QZTRACK*>(o.owner);
    default: return nullptr;
  }
}

UINT VideoFxOwner_LabelId(int32_t kind) { return LabelOf(kind).id; }

const wchar_t* VideoFxOwner_Label(int32_t kind) {
  // The label is a local copy, but its fallback points to a string literal, which outlives this
  // call.
  const Label label = LabelOf(kind);
  return FxText(label.id, label.fallback);
}

// For these kinds the current index is fixed: GetCurrentIndex returns 0 and SetCurrentIndex
// ignores the call.
BOOL VideoFxOwner_IsSinglePlugin(int32_t kind) {
  return kind == kVideoFxOwnerGenerator || kind == kVideoFxOwnerFadeIn || kind == kVideoFxOwnerFadeOut ||
         kind == kVideoFxOwnerCompositor || kind == kVideoFxOwnerParentCompositor;
}

int32_t VideoFxOwner_PluginKind(int32_t kind) {
  switch (kind) {
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: return 5;  // transitions
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: return 3;  // compositors
    case kVideoFxOwnerGenerator: return 11;        // media generators
    default: return 2;  // effects
  }
}

// Kind 0 and unknown numbers give FALSE. A new kind has to be added here and in the other
// switches, whose default cases would otherwise take it silently.
BOOL VideoFxOwner_IsSupported(int32_t kind) {
  switch (kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerProject:
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor:
    case kVideoFxOwnerGenerator:
    case kVideoFxOwnerMedia: return TRUE;
    default: return FALSE;
  }
}

HRESULT VideoFxOwner_RecordUndo(const VideoFxOwner& o) {
  QZPROJECT* project = VideoFxOwner_Project(o);
  // S_FALSE means that nothing was recorded. It is a success code, so a test with FAILED does not
  // notice it.
  if (!project) return S_FALSE;
  switch (o.kind) {
    case kVideoFxOwnerEvent: return UndoRecordEvent(project, static_cast<QZEVENT*>(o.owner), kUndoKindEventVideoFx, 0);
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: return UndoRecordEvent(project, static_cast<QZEVENT*>(o.owner), kUndoKindEvent, 0);
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor:
      return UndoRecordTrack(project, static_cast<QZTRACK*>(o.owner), kUndoKindVideoTrackData, 0);
    case kVideoFxOwnerProject: return UndoRecordProjectPart(project, kUndoKindVideoOutputFx, TRUE);
    case kVideoFxOwnerMedia: {
      // The chain is stored with the media's record.
      QZMEDIA* media = VideoFxOwner_Media(o);
      return media ? UndoRecordMedia(project, kUndoKindMedia, media) : S_FALSE;
    }
    case kVideoFxOwnerGenerator: {
      // The generator's settings travel with the medium's record.
      QZMEDIA* media = VideoFxOwner_GeneratedMedia(o);
      return media ? UndoRecordMedia(project, kUndoKindMedia, media) : S_FALSE;
    }
    default: return S_FALSE;
  }
}

int32_t VideoFxOwner_GetCurrentIndex(const VideoFxOwner& o) {
  if (VideoFxOwner_IsSinglePlugin(o.kind)) return 0;
  if (o.kind == kVideoFxOwnerMedia) {
    // The media record keeps it (and stores it with its chain); none reads as the first.
    const QZMEDIA* media = VideoFxOwner_Media(o);
    // A negative stored value also reads as 0.
    return media && media->currentEffect > 0 ? media->currentEffect : 0;
  }

  // Looked up with find, so that reading never adds an entry. A null owner is never stored, so it
  // reads as 0.
  auto it = Indexes().find(KeyOf(o));
  return it == Indexes().end() ? 0 : it->second;
}

void VideoFxOwner_SetCurrentIndex(const VideoFxOwner& o, int32_t index) {
  if (VideoFxOwner_IsSinglePlugin(o.kind) || !o.owner) return;
  if (o.kind == kVideoFxOwnerMedia) {
    if (QZMEDIA* media = VideoFxOwner_Media(o)) media->currentEffect = index;
    return;
  }
  Indexes()[KeyOf(o)] = index;
}

// Media records are not affected, since their index is kept in the record and not in this map.
void VideoFxOwner_ForgetCurrentIndexes() { Indexes().clear(); }
