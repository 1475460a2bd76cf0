// Video effect chain edits: putting video effects into the effect chains of an
// event, a track and the project's video output, each as one undoable step
// that keeps a chain at 32 effects at most and marks the change; reading saved
// chain data (effect packages) into a holder's chain.
//
// Not built here (see NOT-DONE.md): the effect window and the control-surface
// notices after an edit, the package store's data (VideoFx_GetPackageData) and
// the package variants of the event and track adds.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZEVENT;
struct QZTRACK;
struct QZMEDIA;
class CVideoEffectChain;
class CVideoPluginInstance;
class VideoPlugInDescriptor;

// The op code of an effect-adding undo step.
constexpr int kVideoFxUndoOpAdd = 1120;
// Choice flags.
enum : uint32_t {
  kVideoFxChoiceUsable = 0x1,  // the record names something usable
  kVideoFxChoiceSkip = 0x4,    // skip this item
};
// Descriptor kinds.
enum : int32_t {
  kVideoFxKindEffect = 2,
  kVideoFxKindCompositor = 3,
  kVideoFxKindTransition = 5,
  kVideoFxKindGenerator = 11,
};
// Owner length of the holders without a length of their own.
constexpr int64_t kVideoFxNoLength = INT64_MAX;
// Negative insert positions append at the end of the chain.
constexpr int kVideoFxAppend = -100;

// One plug-in the chooser or explorer hands over. The descriptor's kind is
// carried with it: the host's descriptor class is not visible here.
struct VideoFxChoice {
  uint32_t flags;
  const VideoPlugInDescriptor* descriptor;
  int32_t presetIndex;  // -1 none
  wchar_t name[260];
  uint32_t packageId[4];
  int32_t descriptorKind;
};

// What a transition choice is handed to: the holder (an event or a track),
// its owner kind (1 or 2), the choice and the caller's time. The transitions
// at event edges (Transition_OnChoice, video/edits/eventtransitions.h) take it
// unless a replacement is installed (tests).
struct IVideoFxTransitionHandler {
  virtual HRESULT OnChoice(QZPROJECT* project, void* holder, int holderKind, const VideoFxChoice* choice,
                           int64_t time) = 0;

 protected:
  ~IVideoFxTransitionHandler() = default;
};
// Installs the replacement (null takes it back); returns the one it replaces.
IVideoFxTransitionHandler* VideoFx_InstallTransitionHandler(IVideoFxTransitionHandler* handler);

// The project's video output chain, kind 4.
HRESULT VideoFx_AddToOutputChain(QZPROJECT* project, const VideoFxChoice* const* choices, int count, int firstPosition);
// A video event's chain, kind 1. A transition choice goes to the handler (the
// first one only); every other choice by VideoFx_AddOneToEventChain.
HRESULT VideoFx_AddToEventChain(QZPROJECT* project, QZEVENT* event, const VideoFxChoice* const* choices, int count,
                                BOOL lock, int firstPosition, int64_t time);
// One effect into an event's chain in its own undo step; 0 without adding
// when the chain holds 32 or more.
HRESULT VideoFx_AddOneToEventChain(QZPROJECT* project, QZEVENT* event, const VideoFxChoice* choice, int position,
                                   BOOL pinnedFirst, BOOL lock);
// A track's chain of the owner kind (2, 3, 9, 11): a transition choice goes to
// the handler with the track and ends the loop; only kind 2
// takes the other choices, each in its own undo step.
HRESULT VideoFx_AddToTrackChain(QZPROJECT* project, QZTRACK* track, const VideoFxChoice* const* choices, int count,
                                int64_t time, BOOL lock, int ownerKind, int firstPosition, BOOL pinnedLast);
// A media record's chain, kind 6: the dropped plug-ins other than transitions
// go in from `firstPosition` on (negative appends), as one undo step of the
// media record, up to 32 effects in all. S_FALSE, and no step, when nothing
// could go in.
HRESULT VideoFx_DropOnMedia(QZPROJECT* project, QZMEDIA* media, const VideoFxChoice* const* choices, int count,
                            BOOL lock, int firstPosition);
// The chain data of dropped FX packages (as the package store gives it,
// read by VideoFx_LoadChainData) appended to the media record's chain, their
// keyframes scaled to the media's length, as one undo step of the record. The
// first package that cannot be read ends the step with its error; what was
// read before it stays (and is undone with the step).
HRESULT VideoFx_DropPackageOnMedia(QZPROJECT* project, QZMEDIA* media, const HGLOBAL* packages, int count, BOOL lock);
// The chain data of dropped FX packages applied to the project's video
// output chain: their effects go after the chain's own, up to 32 in all, as
// one undo step of the output chain. A package that does not read whole adds
// the effects read before its damage and the answer is its error (the
// packages after it are still read). S_FALSE, and no step, when the packages
// hold nothing to add or the chain is full.
HRESULT VideoFx_DropPackageOnVideoOutput(QZPROJECT* project, const HGLOBAL* packages, int count, BOOL lock);
// The same for a video event's chain (one undo step of the event, the
// packages' keyframes scaled to the event's length; S_FALSE for an event of
// another track type) and for a video track's effect chain (one step of
// the track's video data).
HRESULT VideoFx_DropPackageOnEvent(QZPROJECT* project, QZEVENT* event, const HGLOBAL* packages, int count, BOOL lock);
HRESULT VideoFx_DropPackageOnTrack(QZPROJECT* project, QZTRACK* track, const HGLOBAL* packages, int count, BOOL lock);
// Effects are not added to a generator's chain this way: E_INVALIDARG.
HRESULT VideoFx_AddToGeneratorChain(void* generator, const VideoFxChoice* const* choices, int count, BOOL flag);
// Every selected video event except `skip`, appended, under one lock.
HRESULT VideoFx_AddToSelectedEvents(QZPROJECT* project, QZEVENT* const* selected, int selectedCount,
                                    const VideoFxChoice* const* choices, int count, QZEVENT* skip, BOOL lock);
// Scripting single adds: refused (QZ_E_VIDEOFXCHAINFULL, nothing changed)
// unless the chain holds fewer than 31; inserted at the end with the default preset. A holder without a chain
// gets one.
HRESULT VideoFx_AddOneToTrackChain(QZPROJECT* project, QZTRACK* track, const VideoPlugInDescriptor* descriptor,
                                   CVideoPluginInstance** instance);
HRESULT VideoFx_AddOneToOutputChain(QZPROJECT* project, const VideoPlugInDescriptor* descriptor,
                                    CVideoPluginInstance** instance);
// The instance's preset at the index (0 outside the instance's presets).
HRESULT VideoFx_ApplyPresetByIndex(QZPROJECT* project, CVideoPluginInstance* instance, int presetIndex);

// Reads saved chain data from the memory into the holder's chain (created
// when missing; destroyed first with `replace`). Short data: QZ_E_SHORTRECORD
// (0x8004E008) with the effects read before the cut kept. With `scale`, the
// keyframe times are scaled by target / saved length when both are lengths.
HRESULT VideoFx_LoadChainData(CVideoEffectChain** holder, HGLOBAL memory, void* owner, int ownerKind,
                              int64_t targetLength, BOOL replace, BOOL scale);
// The same from bytes in memory.
HRESULT VideoFx_LoadChainBytes(CVideoEffectChain** holder, const void* data, size_t size, void* owner, int ownerKind,
                               int64_t targetLength, BOOL replace, BOOL scale);
// The descriptor kind a chain of the owner kind takes: 2 for owner kinds 1 to
// 4 and 6, 11 for 5, 5 for 7 and 8, 3 for 9 and 11; 0 otherwise.
int VideoFx_DescriptorKindForOwner(int ownerKind);
// The GUID a Plume plug-in's entry starts with.
extern const GUID kVideoFxPlumeInstanceGuid;
