/*
 * Finds the chain, duration, project and undo record that belong to an effect's owner, and
 * supplies the base behaviour of effect instances. VideoFxOwnerRef holds an untyped owner pointer
 * and a kind, and its methods choose their cast by the kind, so the two must match. AttachToOwner
 * fills that reference with the instance's chain id, and GetInstance uses the id to find the
 * instance again through GetChain. The base methods either read and write bits of one flag word,
 * through FlagWord and SetFlagWord, or give neutral answers for a class without the feature. Those
 * answers differ in kind: some report success and do nothing, others fail.
 */
#include "model/core/videoplugininstance.h"

#include "media/medialist.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

// {6C3A0F51-24B7-4E0C-9D2E-5A41C7E3B0F2}
const IID IID_IVideoFxChainHolder = {0x6c3a0f51, 0x24b7, 0x4e0c, {0x9d, 0x2e, 0x5a, 0x41, 0xc7, 0xe3, 0xb0, 0xf2}};

namespace {

// The duration of effects owned by tracks and the project output: the
// timeline's extent, which is never shorter than the project.
int64_t TimelineExtent(const QZPROJECT* project) {
  // Without a project the length counts as 0 and the timeline's length decides. A project of 500
  // in a timeline of 800 gives 800.
  const int64_t length = project ? Project_GetLength(project) : 0;
  return std::max(length, TrackView_GetTimelineLength());
}

// The longest video stream decides and other streams are ignored: video of 100 and 250 beside
// another stream of 400 gives 250. Media without video streams gives 0.
int64_t MediaDuration(const QZMEDIA* media) {
  int64_t longest = 0;
  // The test of the stream array lets media with a null array fall through to 0, whatever its
  // count says.
  for (int i = 0; media->streams && i < media->streamCount; ++i) {
    const MediaStream& stream = media->streams[i];
    if (stream.type == kMediaStreamVideo) longest = std::max(longest, stream.length);
  }
  return longest;
}

}  // namespace

// ---- Owner reference ----

CVideoEffectChain* VideoFxOwnerRef::GetChain() const {
  // The result can be null for a valid owner too, when its chain pointer is not set.
  if (!owner) return nullptr;
  switch (kind) {
    case kVideoFxOwnerEvent: return static_cast<QZEVENT*>(owner)->video.fxChain;
    case kVideoFxOwnerFadeIn: return static_cast<QZEVENT*>(owner)->video.fadeInChain;
    case kVideoFxOwnerFadeOut: return static_cast<QZEVENT*>(owner)->video.fadeOutChain;
    case kVideoFxOwnerTrack: return static_cast<QZTRACK*>(owner)->video.fxChain;
    case kVideoFxOwnerTrackMask: return static_cast<QZTRACK*>(owner)->video.secondChain;
    // The two compositor kinds differ only in the block: 0 for the compositor, 1 for the parent
    // compositor.
    case kVideoFxOwnerCompositor: return static_cast<QZTRACK*>(owner)->video.blocks[0].chain;
    case kVideoFxOwnerParentCompositor: return static_cast<QZTRACK*>(owner)->video.blocks[1].chain;
    case kVideoFxOwnerProject:
      // The output chain of the project that is open.
      return App_CurrentProject ? App_CurrentProject->videoOutputFx : nullptr;
    case kVideoFxOwnerGenerator: {
      IVideoFxChainHolder* holder = nullptr;
      // A generator is reached through COM, so its pointer must be a real IUnknown. One that does
      // not offer the interface counts as having no chain.
      if (FAILED(static_cast<IUnknown*>(owner)->QueryInterface(IID_IVideoFxChainHolder,
                                                              reinterpret_cast<void**>(&holder))))
        return nullptr;
      CVideoEffectChain* chain = holder->GetEffectChain();
      // Gives back the reference QueryInterface added. The chain is borrowed, so the caller
      // depends on the generator being kept alive by someone else.
      holder->Release();
      return chain;
    }
    case kVideoFxOwnerMedia: return static_cast<QZMEDIA*>(owner)->fxChain;
    default: return nullptr;  // kind 10 names none
  }
}

int64_t VideoFxOwnerRef::GetDuration() const {
  if (!owner) return 0;
  switch (kind) {
    case kVideoFxOwnerEvent: return static_cast<const QZEVENT*>(owner)->length;
    // A transition lasts as long as its fade, not as long as the event.
    case kVideoFxOwnerFadeIn: return static_cast<const QZEVENT*>(owner)->fade.fadeIn;
    case kVideoFxOwnerFadeOut: return static_cast<const QZEVENT*>(owner)->fade.fadeOut;
    // Track effects have no length of their own, so all four track kinds span the timeline extent
    // of the track's project.
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: return TimelineExtent(static_cast<const QZTRACK*>(owner)->project);
    case kVideoFxOwnerProject: return TimelineExtent(static_cast<const QZPROJECT*>(owner));
    case kVideoFxOwnerMedia: return MediaDuration(static_cast<const QZMEDIA*>(owner));
    case kVideoFxOwnerGenerator: {
      IVideoFxChainHolder* holder = nullptr;
      if (FAILED(static_cast<IUnknown*>(owner)->QueryInterface(IID_IVideoFxChainHolder,
                                                              reinterpret_cast<void**>(&holder))))
        return 0;
      const int64_t length = holder->GetEffectLength();
      holder->Release();
      return length;
    }
    default: return 0;
  }
}

QZPROJECT* VideoFxOwnerRef::GetProject() const {
  if (!owner) return nullptr;
  switch (kind) {
    case kVideoFxOwnerEvent:
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: {
      const QZTRACK* track = static_cast<const QZEVENT*>(owner)->track;
      // An event that is not on a track has no project.
      return track ? track->project : nullptr;
    }
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor: return static_cast<const QZTRACK*>(owner)->project;
    case kVideoFxOwnerProject: return static_cast<QZPROJECT*>(owner);
    case kVideoFxOwnerMedia:
      // The project that lists the media, the open one first.
      return static_cast<QZPROJECT*>(MediaList_FindOwnerOf(static_cast<const QZMEDIA*>(owner), App_CurrentProject));
    // Generators end up here too, so null does not prove that the owner is missing.
    default: return nullptr;
  }
}

// The instance is looked up by id on each call instead of being kept as a pointer, so one that has
// left the chain gives null and not a stale address.
CVideoPluginInstance* VideoFxOwnerRef::GetInstance() const {
  CVideoEffectChain* chain = GetChain();
  return chain ? chain->FindById(chainId, nullptr) : nullptr;
}

HRESULT VideoFxOwnerRef::RecordUndo(QZPROJECT* project) const {
  // Having nothing to record counts as success, so callers can go on with their edit.
  if (!project || !owner) return S_OK;
  switch (kind) {
    case kVideoFxOwnerEvent: return UndoRecordEvent(project, static_cast<QZEVENT*>(owner), kUndoKindEventVideoFx, 0);
    // Fade chains are recorded with the general event kind, whereas the event's own chain has a
    // kind for its video effects.
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: return UndoRecordEvent(project, static_cast<QZEVENT*>(owner), kUndoKindEvent, 0);
    // One record kind serves all four chains a track can hold.
    case kVideoFxOwnerTrack:
    case kVideoFxOwnerTrackMask:
    case kVideoFxOwnerCompositor:
    case kVideoFxOwnerParentCompositor:
      return UndoRecordTrack(project, static_cast<QZTRACK*>(owner), kUndoKindVideoTrackData, 0);
    // Records on the project passed in; the owner pointer is only tested for null.
    case kVideoFxOwnerProject: return UndoRecordProjectPart(project, kUndoKindVideoOutputFx, FALSE);
    case kVideoFxOwnerMedia: return UndoRecordMedia(project, kUndoKindMedia, static_cast<QZMEDIA*>(owner));
    // Generators and unknown kinds record nothing and still report success.
    default: return S_OK;
  }
}

// ---- The instance's operations where a class has nothing of its own ----

void CVideoPluginInstance::SetBypassFor(BOOL on, int view) {
  uint32_t word = FlagWord();
  // A view outside the range sets no bit, but the call still clears the general bypass below.
  if (view >= 0 && view < kVideoFxViewCount) {
    const uint32_t bit = 1u << (kVideoFxViewBypassShift + view);
    word = on ? word | bit : word & ~bit;
  }
  // The general bypass is cleared whether the view is switched on or off, because IsBypassedFor
  // tests it first and it would hide the view's own bit.
  SetFlagWord(word & ~kVideoFxFlagBypass);
}
// The view bits are left alone, so switching the general bypass off brings back each view's
// earlier state.
void CVideoPluginInstance::SetBypass(BOOL on) {
  SetFlagWord(on ? FlagWord() | kVideoFxFlagBypass : FlagWord() & ~kVideoFxFlagBypass);
}
BOOL CVideoPluginInstance::IsBypassedFor(int view) const {
  const uint32_t word = FlagWord();
  // The general bit overrides the views. With it clear and only view 2's bit set, view 2 answers
  // TRUE and view 0 answers FALSE.
  if (word & kVideoFxFlagBypass) return TRUE;
  if (view < 0 || view >= kVideoFxViewCount) return FALSE;
  return (word >> (kVideoFxViewBypassShift + view)) & 1;
}
// Looks at the general bit alone; an effect bypassed in a single view answers FALSE.
BOOL CVideoPluginInstance::IsBypassed() const { return (FlagWord() & kVideoFxFlagBypass) != 0; }
// Changes only the flag. The instance keeps its place until the chain runs ReorderPinned, and a
// pinned-last flag already set stays set.
void CVideoPluginInstance::SetPinnedFirst(BOOL on) {
  SetFlagWord(on ? FlagWord() | kVideoFxFlagPinnedFirst : FlagWord() & ~kVideoFxFlagPinnedFirst);
}
void CVideoPluginInstance::SetPinnedLast(BOOL on) {
  SetFlagWord(on ? FlagWord() | kVideoFxFlagPinnedLast : FlagWord() & ~kVideoFxFlagPinnedLast);
}
BOOL CVideoPluginInstance::IsPinnedFirst() const { return (FlagWord() & kVideoFxFlagPinnedFirst) != 0; }
BOOL CVideoPluginInstance::IsPinnedLast() const { return (FlagWord() & kVideoFxFlagPinnedLast) != 0; }
BOOL CVideoPluginInstance::ProducesAlpha() const { return (FlagWord() & kVideoFxFlagAlpha) != 0; }
BOOL CVideoPluginInstance::GetFlagBit2() const { return (FlagWord() & kVideoFxFlagBit2) != 0; }
BOOL CVideoPluginInstance::IsFrameVarying() const { return (FlagWord() & kVideoFxFlagFrameVarying) != 0; }
BOOL CVideoPluginInstance::GetFlagBit5() const { return (FlagWord() & kVideoFxFlagBit5) != 0; }
BOOL CVideoPluginInstance::HasUI() const { return FALSE; }
BOOL CVideoPluginInstance::HasUIPage() const { return FALSE; }
BOOL CVideoPluginInstance::IsThreadSafe() const { return (FlagWord() & kVideoFxFlagThreadSafe) != 0; }
BOOL CVideoPluginInstance::RendersFieldsTwice() const { return (FlagWord() & kVideoFxFlagFieldsTwice) != 0; }
BOOL CVideoPluginInstance::SupportsFloatPixels() const { return (FlagWord() & kVideoFxFlagFloatPixels) != 0; }
BOOL CVideoPluginInstance::HasStateObject() const { return FALSE; }
int CVideoPluginInstance::GetName(wchar_t* buffer, int size) const {
  // The buffer is ended at once so that the caller reads an empty name, and the size test keeps a
  // zero-length buffer from being written.
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}
// Failing, and not quietly succeeding, makes CVideoEffectChain::PersistAll report an effect that
// cannot be stored.
HRESULT CVideoPluginInstance::Persist(IStream*, DWORD) { return E_NOTIMPL; }
HRESULT CVideoPluginInstance::CreateUI(HWND, int, LPARAM) { return 0; }
HRESULT CVideoPluginInstance::DestroyUI() { return 0; }
// The size queries here write nothing, so callers must initialise their variables first.
void CVideoPluginInstance::GetUISize(int*, int*) {}
void CVideoPluginInstance::GetUIAltSize(int*, int*) {}
void CVideoPluginInstance::NextUISize(int*, int*) {}
void CVideoPluginInstance::GetUISizeDelta(int*, int*) {}
void CVideoPluginInstance::SetUISizeDelta(int, int) {}
HRESULT CVideoPluginInstance::MoveUI(const RECT*) { return 0; }
HRESULT CVideoPluginInstance::ShowUI() { return 0; }
int CVideoPluginInstance::GetUIKindCount() { return 0; }
// An empty name comes back with success here, while GetPresetName gives an empty name with E_FAIL.
HRESULT CVideoPluginInstance::GetUIKindName(int, wchar_t* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}
BOOL CVideoPluginInstance::GetNotFlagBit5() const { return !GetFlagBit5(); }
BOOL CVideoPluginInstance::HasUIPageObject() const { return FALSE; }
BOOL CVideoPluginInstance::IsUIArgumentZero(LPARAM) const { return FALSE; }
LPARAM CVideoPluginInstance::GetUIDefault() const { return 0; }
void CVideoPluginInstance::NotifyUI(LPARAM) {}
HRESULT CVideoPluginInstance::SetTimeContext(int64_t, const VideoFxFormat*) { return 0; }
HRESULT CVideoPluginInstance::SetVideoFormat(const VideoFxFormat*) { return 0; }
int CVideoPluginInstance::GetHelpDirectory(wchar_t* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}
HRESULT CVideoPluginInstance::InvokeHelp(LPARAM) { return E_NOTIMPL; }
HRESULT CVideoPluginInstance::GetHelpFile(wchar_t* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  // The empty string and the failure go together, so the buffer is readable even if the result is
  // ignored.
  return E_FAIL;
}
int CVideoPluginInstance::GetHelpContextId() { return 0; }
// Loading, saving and deleting presets fail by default, which agrees with a preset count of 0.
HRESULT CVideoPluginInstance::LoadPreset(const wchar_t*) { return E_NOTIMPL; }
// Succeeds without doing anything, unlike the preset operations around it.
HRESULT CVideoPluginInstance::KeepLoadedPresetAt(int64_t) { return S_OK; }
HRESULT CVideoPluginInstance::SavePreset(const wchar_t*) { return E_NOTIMPL; }
HRESULT CVideoPluginInstance::DeletePreset(const wchar_t*) { return E_NOTIMPL; }
int CVideoPluginInstance::GetPresetCount() { return 0; }
HRESULT CVideoPluginInstance::GetPresetName(int, wchar_t* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return E_FAIL;
}
BOOL CVideoPluginInstance::IsPluginPreset(int) { return FALSE; }
HRESULT CVideoPluginInstance::CallFilterOption(LPARAM, LPARAM) { return 0; }
HRESULT CVideoPluginInstance::CopyKeyframesFrom(const tQZVIDEOFILTERCACHE*) { return 0; }
HRESULT CVideoPluginInstance::AttachToOwner(void* owner, int kind, int64_t) {
  // Copies the chain id as it is now, so the instance must already have been inserted. An id
  // assigned later does not reach the reference until the instance is attached again. The owner's
  // length is ignored here.
  ownerRef.Set(kind, owner, chainId);
  return 0;
}
// With this answer CVideoEffectChain::GetSoleBuiltInFilter gives null; a built-in filter's class
// has to override it.
BOOL CVideoPluginInstance::IsBuiltInFilter() const { return FALSE; }
tQZVIDEOFILTERCACHE* CVideoPluginInstance::GetFilterCache() const { return nullptr; }
CPlumePlugIn* CVideoPluginInstance::GetPlumePlugIn() const { return nullptr; }
// The keyframe edits from here on mostly return 0, which is S_OK, so a chain's broadcast passes
// over an effect without keyframes and sees no error.
HRESULT CVideoPluginInstance::InsertKeyframe(int64_t) { return 0; }
int CVideoPluginInstance::CopyKeyframe(int, int64_t, BOOL) { return 0; }
// Hands back the index it was given, since no keyframe has moved.
int CVideoPluginInstance::MoveKeyframe(int64_t, int index, int64_t, int64_t) { return index; }
HRESULT CVideoPluginInstance::ScaleKeyframeTimes(double) { return 0; }
HRESULT CVideoPluginInstance::ShiftKeyframeTimes(int64_t) { return 0; }
HRESULT CVideoPluginInstance::TrimKeyframes(int64_t, int64_t, int64_t) { return 0; }
HRESULT CVideoPluginInstance::EditKeyframesInRange(int64_t, int64_t, int, BOOL) { return 0; }
HRESULT CVideoPluginInstance::CollapseKeyframes(int64_t) { return 0; }
int CVideoPluginInstance::DeleteKeyframe(int) { return 0; }
void CVideoPluginInstance::SortKeyframes(int) {}
// With a count of 0 no index is valid, so the query fails and the caller's structure is not
// written.
HRESULT CVideoPluginInstance::GetKeyframeInfo(VideoFxKeyframeInfo*, int) { return E_INVALIDARG; }
HRESULT CVideoPluginInstance::SetKeyframeInfo(const VideoFxKeyframeInfo*, int) { return 0; }
int CVideoPluginInstance::GetKeyframeCount() { return 0; }
int64_t CVideoPluginInstance::GetKeyframeTime(int) { return 0; }
int CVideoPluginInstance::GetKeyframeCurve(int) { return 0; }
HRESULT CVideoPluginInstance::SetKeyframeCurve(int, int) { return 0; }
HRESULT CVideoPluginInstance::PersistKeyframes(tQZLIST*, IStream*) { return 0; }
HRESULT CVideoPluginInstance::LoadKeyframes(tQZLIST*, IStream*) { return 0; }
int64_t CVideoPluginInstance::InsertKeyframeRecord(int64_t, int, const void*) { return 0; }
HRESULT CVideoPluginInstance::GetKeyframeRecord(void*, int, int) { return E_INVALIDARG; }
HRESULT CVideoPluginInstance::FreeKeyframeRecord(void*) { return 0; }
int CVideoPluginInstance::GetKeyframeRecordSize() const { return 0; }
int64_t CVideoPluginInstance::GetLastKeyframeTime() {
  const int count = GetKeyframeCount();
  // Fewer than two keyframes give the default time. With three, the time at index 2 is returned,
  // which is the latest one only while the keyframes are in time order. Both calls can land in a
  // derived class, so this works for any class that supplies its count and times.
  return count < 2 ? kVideoFxDefaultLastKeyframeTime : GetKeyframeTime(count - 1);
}
void CVideoPluginInstance::SwapKeyframes(int, int) {}
HRESULT CVideoPluginInstance::SetParamsFromTime(int64_t) { return 0; }
BOOL CVideoPluginInstance::HasAnimatedParams() { return FALSE; }
int CVideoPluginInstance::GetAnimatedParamCount() { return 0; }
// Queries about parameters fail because the default count is 0, while most of the key edits below
// return 0 and change nothing.
HRESULT CVideoPluginInstance::GetParamInfo(int, int*, int*, wchar_t*, int, wchar_t*, int) { return E_FAIL; }
HRESULT CVideoPluginInstance::GetParamRange(int, double*) { return E_FAIL; }
HRESULT CVideoPluginInstance::GetParamDisplayRange(int, double*) { return E_FAIL; }
HRESULT CVideoPluginInstance::GetParamChoiceText(int, int, wchar_t* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return E_FAIL;
}
HRESULT CVideoPluginInstance::GetParamKeyInfo(int, int, int64_t*, int*) { return E_FAIL; }
// Returns 0 without writing the value, so the caller's variable keeps what it held; the tangent
// query below does the same.
HRESULT CVideoPluginInstance::GetParamKeyValue(int, int, double*) { return 0; }
HRESULT CVideoPluginInstance::GetParamKeyTangents(int, int, int, int64_t*, double*, int64_t*, double*) { return 0; }
HRESULT CVideoPluginInstance::SetParamKeyValue(int, int, int64_t, int64_t, double, double) { return 0; }
HRESULT CVideoPluginInstance::SetParamKeyInterpolation(int, int, int) { return 0; }
HRESULT CVideoPluginInstance::MoveParamKey(int, int64_t, int64_t) { return 0; }
HRESULT CVideoPluginInstance::CopyParamKey(int, int64_t, int64_t) { return 0; }
HRESULT CVideoPluginInstance::SetParamKeyTangent(int, int, int, int, int64_t, double) { return 0; }
HRESULT CVideoPluginInstance::DeleteParamKey(int, int64_t) { return 0; }
HRESULT CVideoPluginInstance::ClearParamKeys(int) { return 0; }
HRESULT CVideoPluginInstance::KeyParamAtTime(int, int64_t) { return 0; }
HRESULT CVideoPluginInstance::KeyParamByNameAtTime(const wchar_t*, int64_t) { return 0; }
HRESULT CVideoPluginInstance::PersistParamKey(int, int, IStream*) { return 0; }
HRESULT CVideoPluginInstance::LoadParamKey(int64_t, IStream*) { return 0; }
HRESULT CVideoPluginInstance::SetOutputSize(int, int) { return 0; }
HRESULT CVideoPluginInstance::SetRenderDuration(int64_t, LPARAM, LPARAM) { return 0; }
HRESULT CVideoPluginInstance::CreateCooked(CVideoPluginCookedInfo** cooked, BOOL, int64_t, int64_t, int64_t, double) {
  // Cleared before failing, so the caller does not go on with an uninitialised pointer.
  if (cooked) *cooked = nullptr;
  return E_NOTIMPL;
}
// There is no pass-through rendering: a class that filters must override this, or the output image
// stays untouched and the call fails.
HRESULT CVideoPluginInstance::ApplyFilter(const VideoFxImage&, const VideoFxImage&, double, const DWORD*) {
  return E_NOTIMPL;
}
HRESULT CVideoPluginInstance::ApplyTransition(const VideoFxImage&, const VideoFxImage&, const VideoFxImage&, double,
                                              const DWORD*) {
  return E_NOTIMPL;
}

HRESULT CVideoPluginInstance_Create(IStream*, DWORD, CVideoEffectChain*, const GUID*, int, const GUID*, IUnknown*) {
  return S_OK;
}

// Presets load by name, so the index is first turned into a name and that name is passed to
// LoadPreset. An instance with only the base methods stops at the first step with E_FAIL.
HRESULT VideoPluginInstance_ApplyPresetByIndex(CVideoPluginInstance* instance, int presetIndex) {
  if (!instance) return E_POINTER;
  wchar_t name[kVideoFxPresetNameChars] = {};
  HRESULT hr = instance->GetPresetName(presetIndex, name, kVideoFxPresetNameChars);
  // Returning here keeps LoadPreset from being called with an empty or partial name.
  if (FAILED(hr)) return hr;
  return instance->LoadPreset(name);
}
