#include "scripting/objects/media.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "mediapool/mediapoolwindow.h"
#include "model/core/project.h"
#include "model/edit/mediaadd.h"
#include "model/edit/mediaops.h"
#include "model/media/generatedmedia.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/application.h"
#include "scripting/bstr.h"
#include "scripting/effects/effectobject.h"
#include "scripting/objectkeys.h"
#include "scripting/objects/mediaedits.h"
#include "scripting/objects/mediainfo.h"
#include "scripting/objects/mediamarkerobject.h"
#include "scripting/objects/mediasequence.h"
#include "scripting/objects/mediastreams.h"
#include "scripting/paths.h"
#include "scripting/scriptprogram.h"

namespace {

enum : DISPID {
  kMediaCount = kFirstMemberId,
  kIdAt,
  kAdd,
  kFindByPath,
  kPath,
  kMediaLengthId,
  kStreamCount,
  kIsOffline,
  kComment,
  kGeneratorEffects,
  kMediaEffects,
  kMediaFileTitle,
  kMediaFileRating,
  kMediaFileComment,
  kAddImageSequence,
  kAddSubclip,
  kPoolSelection,
  kMediaMarkers,
};

constexpr ScriptMember kMediaMembers[] = {
    {L"Count", kMediaCount},       {L"IdAt", kIdAt},           {L"Add", kAdd},
    {L"FindByPath", kFindByPath}, {L"Path", kPath},       {L"Length", kMediaLengthId},
    {L"StreamCount", kStreamCount}, {L"IsOffline", kIsOffline}, {L"Comment", kComment},
    {L"GeneratorEffects", kGeneratorEffects},
    {L"Effects", kMediaEffects},
    {L"FileTitle", kMediaFileTitle},
    {L"FileRating", kMediaFileRating},
    {L"FileComment", kMediaFileComment},
    {L"AddImageSequence", kAddImageSequence},
    {L"AddSubclip", kAddSubclip},
    {L"PoolSelection", kPoolSelection},
    {L"Markers", kMediaMarkers},
};

void CollectId(QZMEDIA* media, void* context) { static_cast<std::vector<LONG>*>(context)->push_back(media->id); }

HRESULT FindMedia(const ScriptArgs& args, QZMEDIA** media) {
  *media = nullptr;
  LONG id = 0;
  const HRESULT hr = args.Long(0, &id);
  if (FAILED(hr)) return hr;
  *media = ScriptKey_Media(ScriptPath_CurrentProject(), id);
  return *media ? S_OK : E_FAIL;
}

// The index that takes the pool's selection anew.
constexpr LONG kTakePoolSelection = -1;

// Offline media: the span of their time codes (0 when the out comes first);
// else the longest of their streams.
int64_t MediaLength(const QZMEDIA* media) {
  if (media->flags & QZMEDIA_F_OFFLINE) return std::max<int64_t>(0, media->alternateTimeCode - media->timeCodeStart);
  int64_t longest = 0;
  for (int i = 0; i < media->streamCount; ++i) longest = std::max(longest, media->streams[i].length);
  return longest;
}

}  // namespace

// PoolSelection(-1) takes the media the Project Media window has selected
// (in its view's order) and gives their count; PoolSelection(i) the media id
// of the i-th of them. An index past them, or a media the project no longer
// holds, gives E_UNEXPECTED. Without the window, or while it shows another
// project, nothing is selected.
HRESULT ScriptMediaObject::PoolSelection(const ScriptArgs& args, VARIANT* result) {
  LONG index = 0;
  const HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (index == kTakePoolSelection) {
    selection_.clear();
    const MediaPoolWindow* pool = MediaPool_Current();
    if (pool && pool->project == project)
      for (const QZMEDIA* media : MediaPool_GetSelectedMedia(pool)) selection_.push_back(static_cast<LONG>(media->id));
    return ScriptResult_Long(result, static_cast<LONG>(selection_.size()));
  }
  if (index < 0 || index >= static_cast<LONG>(selection_.size())) return E_UNEXPECTED;
  if (!ScriptKey_Media(project, selection_[index])) return E_UNEXPECTED;
  return ScriptResult_Long(result, selection_[index]);
}

ScriptMediaObject* ScriptMediaObject::Create(ScriptRoot* root) { return new (std::nothrow) ScriptMediaObject(root); }

const ScriptMember* ScriptMediaObject::Members(int* count) const {
  // The media object's own members, then those that change the media list,
  // then the streams', then those that read the record's own state.
  static const std::vector<ScriptMember> all = [] {
    std::vector<ScriptMember> joined(std::begin(kMediaMembers), std::end(kMediaMembers));
    int editCount = 0;
    const ScriptMember* edits = ScriptMediaEdits_Members(&editCount);
    joined.insert(joined.end(), edits, edits + editCount);
    int streamCount = 0;
    const ScriptMember* streams = ScriptMediaStreams_Members(&streamCount);
    joined.insert(joined.end(), streams, streams + streamCount);
    int infoCount = 0;
    const ScriptMember* info = ScriptMediaInfo_Members(&infoCount);
    joined.insert(joined.end(), info, info + infoCount);
    return joined;
  }();
  *count = static_cast<int>(all.size());
  return all.data();
}

HRESULT ScriptMediaObject::Add(const ScriptArgs& args, VARIANT* result) {
  BSTR path = nullptr;
  HRESULT hr = args.Text(0, &path);
  if (FAILED(hr)) return hr;
  const BstrBuffer buffer(path);
  SysFreeString(path);
  if (buffer.Empty()) return E_INVALIDARG;
  QZMEDIA* media = nullptr;
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
    // A generator's medium draws in the project's format, as the program's
    // own generated media do.
    MetaMediaDescriptor meta{};
    if (IsMetaMediaPath(buffer.Text()) && SUCCEEDED(MetaMediaPath_Parse(buffer.Text(), &meta)) &&
        meta.kind == kMetaMediaGenerator)
      GeneratedMedia_UseProjectFormat(change.Project());
    // The add is its own step inside the script's: undoing the run takes the
    // media out. A file that does not open joins as offline media.
    hr = Media_AddFileToList(buffer.Text(), change.Project(), &media, MEDIALIST_KEEPFAILED);
    if (FAILED(hr)) return hr;
    // A path that makes no record: id 0, which no media takes.
    if (!media) return ScriptResult_Long(result, 0);
  }
  // The media's background open ends before the script goes on.
  if (Root() && Root()->Running()) ScriptProgram().WaitForJobs();
  const LONG id = media->id;
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_Long(result, id);
}

HRESULT ScriptMediaObject::AddImageSequence(const ScriptArgs& args, VARIANT* result) {
  std::wstring path;
  int64_t first = -1;
  double rate = 0;
  HRESULT hr = ScriptArgs_CutText(args, 0, &path);
  if (SUCCEEDED(hr)) hr = args.Int64(1, &first);
  if (SUCCEEDED(hr)) hr = args.Double(2, &rate);
  if (FAILED(hr)) return hr;
  std::wstring pseudo;
  if (FAILED(hr = ScriptImageSequence_Path(path, first, &pseudo))) return hr;
  QZMEDIA* media = nullptr;
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
    if (FAILED(hr = ScriptImageSequence_Add(change.Project(), pseudo, rate, &media))) return hr;
  }
  if (Root() && Root()->Running()) ScriptProgram().WaitForJobs();
  const LONG id = media->id;
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_Long(result, id);
}

HRESULT ScriptMediaObject::AddSubclip(const ScriptArgs& args, VARIANT* result) {
  std::wstring source, name;
  int64_t range[2] = {};
  LONG reversed = 0;
  HRESULT hr = ScriptArgs_CutText(args, 0, &source);
  if (SUCCEEDED(hr)) hr = args.Int64(1, &range[0]);
  if (SUCCEEDED(hr)) hr = args.Int64(2, &range[1]);
  if (SUCCEEDED(hr) && args.Has(3)) hr = args.Long(3, &reversed);
  if (SUCCEEDED(hr) && args.Has(4)) hr = ScriptArgs_CutText(args, 4, &name);
  if (FAILED(hr)) return hr;
  // A sub-clip of a sub-clip or of other pseudo media, or a span before the
  // source's start, is no sub-clip.
  if (source.empty() || IsMetaMediaPath(source.c_str()) || range[0] < 0 || range[1] < 0) return E_INVALIDARG;
  QZMEDIA* media = nullptr;
  {
    ScriptProjectChange change;
    if (FAILED(change.Result())) return change.Result();
    // The trimmer's sub-clip values: the reverse flag, then two words it leaves 0.
    const int32_t values[3] = {reversed != 0 ? 1 : 0, 0, 0};
    QZPROJECT* project = change.Project();
    // A source not in the project joins it first as a file added by the
    // script does (its own step inside the script's; a file that does not
    // open joins as offline media), so that undoing the run takes it out too.
    QZMEDIA* listed = nullptr;
    if (FAILED(project->mediaList.FindByPath(source.c_str(), &listed)) || !listed) {
      if (FAILED(hr = Media_AddFileToList(source.c_str(), project, &listed, MEDIALIST_KEEPFAILED))) return hr;
      if (!listed) return E_FAIL;
    }
    // Recorded into the run's step when one is open; on failure nothing was added.
    hr = Project_AddSubclip(project, source.c_str(), range, values, name.empty() ? nullptr : name.c_str(), &media,
                            ScriptPath_UndoOpen(project) ? TRUE : FALSE, nullptr);
    if (FAILED(hr)) return hr;
    if (!media) return E_UNEXPECTED;
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  // The source's background open ends before the script goes on.
  if (Root() && Root()->Running()) ScriptProgram().WaitForJobs();
  const LONG id = media->id;
  if (FAILED(hr = NotifyChange())) return hr;
  return ScriptResult_Long(result, id);
}

HRESULT ScriptMediaObject::IdAt(const ScriptArgs& args, VARIANT* result) {
  LONG index = 0;
  const HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int count = project->mediaList.GetCount();
  if (index < 0 || index >= count) return E_INVALIDARG;
  if (index == 0 || walk_.size() != static_cast<size_t>(count)) {
    walk_.clear();
    try {
      walk_.reserve(static_cast<size_t>(count));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    project->mediaList.ForEach(&CollectId, &walk_);
    if (walk_.size() != static_cast<size_t>(count)) return E_FAIL;
  }
  return ScriptResult_Long(result, walk_[static_cast<size_t>(index)]);
}

HRESULT ScriptMediaObject::Comment(QZMEDIA* media, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Text(result, media->comment);
  const HRESULT hr = ScriptMedia_SetText(media, args, &QZMEDIA::SetComment);
  return FAILED(hr) ? hr : NotifyChange();
}

HRESULT ScriptMediaObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  if (ScriptMediaEdits_Owns(id)) {
    bool changed = false;
    const HRESULT hr = ScriptMediaEdits_Call(id, flags, args, result, &changed);
    return SUCCEEDED(hr) && changed ? NotifyChange() : hr;
  }
  if (ScriptMediaStreams_Owns(id)) {
    bool changed = false;
    const HRESULT hr = ScriptMediaStreams_Call(id, flags, args, result, &changed);
    return SUCCEEDED(hr) && changed ? NotifyChange() : hr;
  }
  if (ScriptMediaInfo_Owns(id)) {
    QZMEDIA* media = nullptr;
    const HRESULT hr = FindMedia(args, &media);
    return FAILED(hr) ? hr : ScriptMediaInfo_Call(id, media, flags, args, result);
  }
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kComment) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case kMediaCount: {
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      return ScriptResult_Long(result, project->mediaList.GetCount());
    }
    case kIdAt:
      return IdAt(args, result);
    case kAdd:
      return Add(args, result);
    case kAddImageSequence:
      return AddImageSequence(args, result);
    case kAddSubclip:
      return AddSubclip(args, result);
    case kPoolSelection:
      return PoolSelection(args, result);
    case kMediaMarkers: {
      // Markers(m, kind): the file's markers (6), regions (7) or command markers (8).
      LONG mediaId = 0, kind = 0;
      HRESULT hr = args.Long(0, &mediaId);
      if (SUCCEEDED(hr)) hr = args.Long(1, &kind);
      if (FAILED(hr)) return hr;
      ScriptMediaMarkerObject* markers = nullptr;
      if (FAILED(hr = ScriptMediaMarkerObject::Create(Root(), mediaId, kind, &markers))) return hr;
      return ScriptResult_Object(result, markers);
    }
    case kFindByPath: {
      BSTR path = nullptr;
      const HRESULT hr = args.Text(0, &path);
      if (FAILED(hr)) return hr;
      const BstrBuffer buffer(path);
      SysFreeString(path);
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      QZMEDIA* media = nullptr;
      // Not in the project: -1, not a failure.
      if (FAILED(project->mediaList.FindByPath(buffer.Text(), &media)) || !media) return ScriptResult_Long(result, -1);
      return ScriptResult_Long(result, media->id);
    }
    default:
      break;
  }
  QZMEDIA* media = nullptr;
  HRESULT hr = FindMedia(args, &media);
  if (FAILED(hr)) return hr;
  switch (id) {
    case kPath:
      return ScriptResult_Text(result, media->path);
    case kMediaLengthId:
      return ScriptResult_Int64(result, MediaLength(media));
    case kStreamCount: {
      LONG type = 0;
      if (args.Has(1) && FAILED(hr = args.Long(1, &type))) return hr;
      return ScriptResult_Long(result, type == 0 ? media->streamCount : media->CountStreamsOfType(type));
    }
    case kIsOffline:
      return ScriptResult_Bool(result, (media->flags & QZMEDIA_F_OFFLINE) != 0);
    case kComment:
      return Comment(media, flags, args, result);
    // The texts read from the file's own metadata when it opened (its title,
    // rating and comment, not the media's comment); empty when it has none.
    case kMediaFileTitle:
      return ScriptResult_Text(result, media->fileTitle);
    case kMediaFileRating:
      return ScriptResult_Text(result, media->rateText);
    case kMediaFileComment:
      return ScriptResult_Text(result, media->fileComment);
    case kGeneratorEffects: {
      // The chain of a generated medium's generator: its parameters, not a chain to add to.
      ScriptFxOwnerKey owner;
      owner.kind = ScriptFxOwnerKind::kMediaGenerator;
      owner.mediaId = media->id;
      ScriptFxOwner found;
      if (FAILED(hr = found.Find(owner))) return hr;
      ScriptEffectObject* effects = ScriptEffectObject::Create(Root(), owner);
      if (!effects) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, effects);
    }
    case kMediaEffects: {
      // The record's own video effects, played by every event that uses it.
      ScriptFxOwnerKey owner;
      owner.kind = ScriptFxOwnerKind::kMediaVideo;
      owner.mediaId = media->id;
      ScriptEffectObject* effects = ScriptEffectObject::Create(Root(), owner);
      if (!effects) return E_OUTOFMEMORY;
      return ScriptResult_Object(result, effects);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
