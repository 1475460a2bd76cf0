#include "scripting/objects/mediaedits.h"

#include <iterator>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/stereopair.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/media/projectproxies.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/objectkeys.h"
#include "scripting/objects/metadata.h"
#include "scripting/paths.h"

namespace {

enum : DISPID {
  kRemoveUnused = kScriptMediaEditsFirstId,
  kRemove,
  kReplace,
  kTapeName,
  kCanPairAsStereoscopic3D,
  kPairAsStereoscopic3DSubclip,
  kTimeCodeIn,
  kResetTimeCodeIn,
  kReopenOffline,
  kMediaMetadata,
  kTimeCodeOut,
};

constexpr ScriptMember kMediaEditsMembers[] = {
    {L"RemoveUnused", kRemoveUnused},
    {L"Remove", kRemove},
    {L"Replace", kReplace},
    {L"TapeName", kTapeName},
    {L"CanPairAsStereoscopic3D", kCanPairAsStereoscopic3D},
    {L"PairAsStereoscopic3DSubclip", kPairAsStereoscopic3DSubclip},
    {L"TimeCodeIn", kTimeCodeIn},
    {L"ResetTimeCodeIn", kResetTimeCodeIn},
    {L"ReopenOffline", kReopenOffline},
    {L"Metadata", kMediaMetadata},
    {L"TimeCodeOut", kTimeCodeOut},
};


// The takes of the track that play the media.
int TakesPlaying(const QZTRACK* track, const QZMEDIA* media) {
  int takes = 0;
  for (int e = 0; track->events && e < track->events->count; ++e) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
    for (int k = 0; k < Event_GetTakeCount(event); ++k) {
      const QZTAKE* take = Event_GetTake(event, k);
      if (take && take->media == media) ++takes;
    }
  }
  return takes;
}

int TakesPlaying(const QZPROJECT* project, const QZMEDIA* media) {
  int takes = 0;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t)
    takes += TakesPlaying(*QzList_Item<QZTRACK*>(project->tracks, t), media);
  return takes;
}

// Remove(id): 0 when the media left the project; the count of the takes
// that play it (and nothing removed) while there are any.
HRESULT Remove(QZMEDIA* media, VARIANT* result, bool* changed) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  const int uses = TakesPlaying(project, media);
  if (uses > 0) return ScriptResult_Long(result, uses);
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
  }
  // No take plays it, so the pool's removal asks nothing.
  const HRESULT hr = MediaPool_RemoveMediaFromProject(project, nullptr, std::vector<QZMEDIA*>{media});
  if (FAILED(hr)) return hr;
  *changed = true;
  return ScriptResult_Long(result, 0);
}

// Replace(id, replacementId): every take of the first plays the second, each
// keeping its range; the tracks are recorded so that undo gives them back.
HRESULT Replace(QZMEDIA* media, const ScriptArgs& args, bool* changed) {
  LONG otherId = 0;
  HRESULT hr = args.Long(1, &otherId);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  QZMEDIA* replacement = ScriptKey_Media(project, otherId);
  if (!replacement) return E_FAIL;
  if (replacement == media) return S_FALSE;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    if (TakesPlaying(track, media) > 0 && ScriptPath_UndoOpen(project)) UndoRecordTrack(project, track, kUndoKindEventList, 0);
  }
  hr = Project_ReplaceMediaInTakes(project, media, replacement);
  if (FAILED(hr)) return hr;
  if (hr == S_OK) {
    Project_SetMediaChangedFlag(project, TRUE);
    Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
    RefreshFlags_Or(REFRESH_WORD_PROJECT, QZCHANGE_EVENT_CONTENT);
    *changed = true;
  }
  return hr;
}

// CanPairAsStereoscopic3D(id, otherId): whether the two pair as the two
// views of a sub-clip (the project shows more than one view, both have
// video whose spans overlap on their time codes).
// PairAsStereoscopic3DSubclip(id, otherId): the new sub-clip's media id, in
// one undo step of its own; nothing (and no step) while the project shows
// one view.
HRESULT Pair(DISPID id, QZMEDIA* media, const ScriptArgs& args, VARIANT* result, bool* changed) {
  LONG otherId = 0;
  HRESULT hr = args.Long(1, &otherId);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  QZMEDIA* other = ScriptKey_Media(project, otherId);
  if (!other) return E_INVALIDARG;
  const std::vector<QZMEDIA*> both{media, other};
  if (id == kCanPairAsStereoscopic3D) return ScriptResult_Bool(result, S3D_CanPairAsSubclip(project, both, nullptr));
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
  }
  if (!S3D_CanPairAsSubclip(project, both, nullptr)) return S_FALSE;
  QZMEDIA* made = nullptr;
  hr = S3D_PairAsSubclip(project, both, &made);
  if (FAILED(hr) || !made) return E_INVALIDARG;
  *changed = true;
  return ScriptResult_Long(result, made->id);
}

HRESULT TapeName(QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Text(result, media->tapeName);
  const HRESULT hr = ScriptMedia_SetText(media, args, &QZMEDIA::SetTapeName);
  *changed = SUCCEEDED(hr);
  return hr;
}

// The media's time code in (100 ns), read, set (argument 1) or given back
// from the file, as the media properties dialog's own time code: a time set
// on online media overrides the file's, and on offline media becomes the
// file's too. Written straight into the record, with no undo step of its
// own, as any change: refused outside a step unless edits outside one are
// allowed, and the project counts as modified; the media pool is told.
HRESULT TimeCodeIn(DISPID id, QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (id == kTimeCodeIn && !put) return ScriptResult_Int64(result, media->timeCodeStart);
  int64_t time = 0;
  if (id == kTimeCodeIn) {
    const HRESULT hr = args.Int64(1, &time);
    if (FAILED(hr)) return hr;
  }
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (id == kTimeCodeIn) {
    media->timeCodeStart = time;
    if (media->flags & QZMEDIA_F_OFFLINE) {
      media->fileTimeCode = time;
      media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_TIMECODEOVERRIDE);
    } else {
      media->flags |= QZMEDIA_F_TIMECODEOVERRIDE;
    }
  } else {
    media->timeCodeStart = media->fileTimeCode;
    media->flags &= ~static_cast<uint32_t>(QZMEDIA_F_TIMECODEOVERRIDE);
  }
  media->flags |= QZMEDIA_F_REFRESH;
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  *changed = true;
  return S_OK;
}

// The media's time code out (100 ns): the file's end time code as it was
// read, or a time a script set (argument 1). Written straight into the
// record and kept with it in the project file, as the time code in (refused
// outside a step unless allowed, the project modified); the media pool is told.
HRESULT TimeCodeOut(QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Int64(result, media->alternateTimeCode);
  int64_t time = 0;
  const HRESULT hr = args.Int64(1, &time);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  media->alternateTimeCode = time;
  media->flags |= QZMEDIA_F_REFRESH;
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  *changed = true;
  return S_OK;
}

// Metadata(id, key): the media's text item of the GUID key, kept with the
// media in the project file and recorded into the run's step. The items the
// program keeps for itself under their own keys (the recapture UMID, a
// sub-clip's stabilization data) are not a script's to write.
HRESULT Metadata(QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  GUID key{};
  HRESULT hr = ScriptMetadata_Key(args, 1, &key);
  if (FAILED(hr)) return hr;
  if (flags != DISPATCH_PROPERTYPUT) return ScriptMetadata_Read(media, key, result);
  if (IsEqualGUID(key, MEDIAITEM_RECAPTURE) || IsEqualGUID(key, MEDIAITEM_STABILIZATION)) return E_INVALIDARG;
  std::wstring text;
  if (FAILED(hr = ScriptArgs_CutText(args, 2, &text))) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(change.Project())) UndoRecordMedia(change.Project(), kUndoKindMedia, media);
  if (FAILED(hr = ScriptMetadata_Write(media, key, text))) return hr;
  Project_SetMediaChangedFlag(change.Project(), TRUE);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  *changed = true;
  return S_OK;
}

// The media views' refresh bits after offline media open again, and the
// project's change bit for its media.
constexpr uint32_t kReopenRefreshBits = 0x20 | 0x8041;
constexpr uint32_t kReopenProjectChange = 0x400;

// Every offline media the project still uses opened again (their files may
// be back), under the busy cursor; the audio proxies are built for what
// opened. Media whose files are still missing stay offline (no question is
// asked: the script can read IsOffline).
HRESULT ReopenOffline(QZPROJECT* project) {
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const HRESULT hr = project->mediaList.ReopenOffline();
  SetCursor(previous);
  if (FAILED(hr)) return hr;
  Project_BuildAudioProxies(project);
  RefreshFlags_Or(kMediaPoolRefreshMask, kReopenRefreshBits);
  Project_SetChanged(project, kReopenProjectChange);
  return S_OK;
}

}  // namespace

HRESULT ScriptMedia_SetText(QZMEDIA* media, const ScriptArgs& args, HRESULT (QZMEDIA::*setter)(const wchar_t*)) {
  BSTR text = nullptr;
  HRESULT hr = args.Text(1, &text);
  if (FAILED(hr)) return hr;
  const BstrBuffer buffer(text);
  SysFreeString(text);
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(change.Project())) UndoRecordMedia(change.Project(), kUndoKindMedia, media);
  if (FAILED(hr = (media->*setter)(buffer.Text()))) return hr;
  Project_SetMediaChangedFlag(change.Project(), TRUE);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  return S_OK;
}

const ScriptMember* ScriptMediaEdits_Members(int* count) {
  *count = static_cast<int>(std::size(kMediaEditsMembers));
  return kMediaEditsMembers;
}

bool ScriptMediaEdits_Owns(DISPID id) {
  return id >= kScriptMediaEditsFirstId && id < kScriptMediaEditsFirstId + static_cast<DISPID>(std::size(kMediaEditsMembers));
}

HRESULT ScriptMediaEdits_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed) {
  *changed = false;
  if (flags == DISPATCH_PROPERTYPUT && id != kTapeName && id != kTimeCodeIn && id != kTimeCodeOut &&
      id != kMediaMetadata)
    return DISP_E_MEMBERNOTFOUND;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (id == kReopenOffline) return ReopenOffline(project);
  if (id == kRemoveUnused) {
    {
      ScriptProjectChange change;
      if (FAILED(change.Result())) return change.Result();
    }
    const HRESULT hr = MediaPool_RemoveUnusedMediaUndoable(project);
    if (FAILED(hr)) return hr;
    *changed = hr == S_OK;
    return S_OK;
  }
  LONG mediaId = 0;
  HRESULT hr = args.Long(0, &mediaId);
  if (FAILED(hr)) return hr;
  QZMEDIA* media = ScriptKey_Media(project, mediaId);
  const bool pairing = id == kCanPairAsStereoscopic3D || id == kPairAsStereoscopic3DSubclip;
  if (!media) return pairing ? E_INVALIDARG : E_FAIL;
  switch (id) {
    case kRemove:
      return Remove(media, result, changed);
    case kReplace:
      return Replace(media, args, changed);
    case kTapeName:
      return TapeName(media, flags, args, result, changed);
    case kCanPairAsStereoscopic3D:
    case kPairAsStereoscopic3DSubclip:
      return Pair(id, media, args, result, changed);
    case kTimeCodeIn:
    case kResetTimeCodeIn:
      return TimeCodeIn(id, media, flags, args, result, changed);
    case kTimeCodeOut:
      return TimeCodeOut(media, flags, args, result, changed);
    case kMediaMetadata:
      return Metadata(media, flags, args, result, changed);
  }
  return DISP_E_MEMBERNOTFOUND;
}
