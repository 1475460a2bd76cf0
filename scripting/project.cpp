/*
 * Answers a script's reads and changes of the current project, which is looked up again at each
 * call instead of being kept in the object. Call takes a member id and passes it to a handler, to
 * the preview or track group modules, or to a factory that makes a sub-object. The handlers here
 * that edit the model check their arguments first, then open a ScriptProjectChange, record undo,
 * edit and end with NotifyChange. That last call runs while the change object still holds the
 * lock, since a return value is computed before locals are destroyed. Plain reads skip the change
 * object and so work without an open undo step.
 */
#include "scripting/project.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/maths/qzexactvideo.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/metadataitems.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/edit/trackremoval.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/video/videocontext.h"
#include "scripting/application.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"
#include "scripting/projectgroups.h"
#include "scripting/projectpreview.h"
#include "scripting/projectslots.h"
#include "scripting/scriptfactories.h"
#include "scripting/scriptprogram.h"

namespace {

// The ids run on from kFirstMemberId, so inserting one in the middle shifts those after it. The
// three Lfe ids must stay adjacent and in this order, because Call turns them into an item number
// by subtracting kLfeLowPass.
enum : DISPID {
  kLength = kFirstMemberId,
  kIsUntitled,
  kFilePath,
  kTrackCount,
  kTrackId,
  kTrackType,
  kAddTrack,
  kWidth,
  kHeight,
  kFrameRate,
  kSummary,
  kMarkers,
  kOutputEffects,
  kBusEffects,
  kBusEnvelopes,
  kRemoveTrack,
  kPixelAspect,
  kFieldOrder,
  kRotation,
  kSampleRate,
  kBitDepth,
  kSetAudioFormat,
  kCdCatalog,
  kFirstCdTrack,
  kInsertTime,
  kEventGroupCount,
  kEventGroupId,
  kTimeFormat,
  kRulerOffset,
  kTempo,
  kBeatsPerMeasure,
  kBeatNoteValue,
  kSetTimeFormat,
  kMotionBlurType,
  kDeinterlaceMethod,
  kMasterBusMode,
  kResampleQuality,
  kPrerenderedFolder,
  kRecordedFolder,
  kSaveCopy,
  kStereoscopicMode,
  kStereoSwap,
  kStereoCrosstalk,
  kStereoCrosstalkOn,
  kBusCount,
  kBusKindAt,
  kBusNumberAt,
  kAddBus,
  kRemoveBus,
  kLfeLowPass,
  kLfeCutoff,
  kLfeFilterQuality,
  kMetadata,
  kShowBusMapping,
};

// Each name carries its own id, so the order here is free: ShowBusMapping stands before the Lfe
// names although its id is the last. A new member needs an entry here, an id above and a branch in
// Call.
constexpr ScriptMember kProjectMembers[] = {
    {L"Length", kLength},       {L"IsUntitled", kIsUntitled}, {L"FilePath", kFilePath},
    {L"TrackCount", kTrackCount}, {L"TrackId", kTrackId},     {L"TrackType", kTrackType},
    {L"AddTrack", kAddTrack},   {L"Width", kWidth},           {L"Height", kHeight},
    {L"FrameRate", kFrameRate}, {L"Summary", kSummary},     {L"Markers", kMarkers},
    {L"OutputEffects", kOutputEffects}, {L"BusEffects", kBusEffects},
    {L"BusEnvelopes", kBusEnvelopes}, {L"RemoveTrack", kRemoveTrack},
    {L"PixelAspect", kPixelAspect}, {L"FieldOrder", kFieldOrder}, {L"Rotation", kRotation},
    {L"SampleRate", kSampleRate},   {L"BitDepth", kBitDepth},     {L"SetAudioFormat", kSetAudioFormat},
    {L"CDCatalog", kCdCatalog},     {L"FirstCDTrack", kFirstCdTrack},
    {L"InsertTime", kInsertTime},   {L"EventGroupCount", kEventGroupCount}, {L"EventGroupId", kEventGroupId},
    {L"TimeFormat", kTimeFormat},   {L"RulerOffset", kRulerOffset}, {L"Tempo", kTempo},
    {L"BeatsPerMeasure", kBeatsPerMeasure}, {L"BeatNoteValue", kBeatNoteValue}, {L"SetTimeFormat", kSetTimeFormat},
    {L"MotionBlurType", kMotionBlurType}, {L"DeinterlaceMethod", kDeinterlaceMethod},
    {L"MasterBusMode", kMasterBusMode}, {L"ResampleQuality", kResampleQuality},
    {L"PrerenderedFolder", kPrerenderedFolder}, {L"RecordedFolder", kRecordedFolder},
    {L"SaveCopy", kSaveCopy},       {L"StereoscopicMode", kStereoscopicMode},
    {L"StereoSwap", kStereoSwap},   {L"StereoCrosstalk", kStereoCrosstalk}, {L"StereoCrosstalkOn", kStereoCrosstalkOn},
    {L"BusCount", kBusCount},       {L"BusKindAt", kBusKindAt},   {L"BusNumberAt", kBusNumberAt},
    {L"AddBus", kAddBus},         {L"RemoveBus", kRemoveBus},
    {L"ShowBusMapping", kShowBusMapping},
    {L"LfeLowPass", kLfeLowPass}, {L"LfeCutoff", kLfeCutoff}, {L"LfeFilterQuality", kLfeFilterQuality},
    {L"Metadata", kMetadata},
};

// Indexed by the item number a script passes, so the order is part of the script interface: 0 is
// INAM, 4 is ICMT. Five chars hold the four letters and the terminator.
constexpr char kSummaryCodes[kScriptSummaryItems][5] = {"INAM", "IART", "IENG", "ICOP", "ICMT"};

// The undo store's project parts a script changes.
constexpr int kUndoPartSummary = 24;

// A project without a track list counts as having no tracks, so a range check against this count
// also keeps callers from reaching a null list.
int TrackCount(const QZPROJECT* project) { return project->tracks ? project->tracks->count : 0; }
// Does no checking of its own: the list must exist and i must be below TrackCount.
QZTRACK* TrackAt(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }

}  // namespace

// The embedded projectCom_ pairs the slot table with a pointer back to this object, so a call
// arriving through that second interface can be led to the same object.
ScriptProjectObject::ScriptProjectObject(ScriptRoot* root)
    : ScriptObject(root), projectCom_{ScriptProjectSlots_Table(), this} {}

// Hands out the address of the embedded projectCom_ for its own interface id and leaves other ids
// to the base class. The null check covers just the branch that writes to out here.
STDMETHODIMP ScriptProjectObject::QueryInterface(REFIID iid, void** out) {
  if (iid != kIidProjectCom) return ScriptObject::QueryInterface(iid, out);
  if (!out) return E_POINTER;
  *out = &projectCom_;
  // The embedded interface has no life of its own, so the reference is counted on the whole
  // object, which keeps projectCom_ valid while a client holds it.
  AddRef();
  return S_OK;
}

// Returns null when memory runs out instead of throwing, so the caller has to test the pointer.
ScriptProjectObject* ScriptProjectObject::Create(ScriptRoot* root) {
  return new (std::nothrow) ScriptProjectObject(root);
}

// The joined list is built on the first call and kept in a static, so the pointer handed out stays
// valid and later calls cost nothing more than the count.
const ScriptMember* ScriptProjectObject::Members(int* count) const {
  // The object's own members, then those of the preview and the track groups.
  static const std::vector<ScriptMember> all = [] {
    std::vector<ScriptMember> joined(std::begin(kProjectMembers), std::end(kProjectMembers));
    // Both functions have the same signature, so their addresses can be looped over. Another
    // module with project members would be added here and also in Call, which has to route its
    // ids.
    for (auto members : {&ScriptProjectPreview_Members, &ScriptProjectGroups_Members}) {
      int n = 0;
      const ScriptMember* more = members(&n);
      joined.insert(joined.end(), more, more + n);
    }
    return joined;
  }();
  *count = static_cast<int>(all.size());
  return all.data();
}

// The shared ending of FrameSize and FrameRate, called while their ScriptProjectChange is still
// alive. It marks the video format as changed, asks for the frame title to be redrawn and then
// reports the change to the caller's script side.
HRESULT ScriptProjectObject::VideoCommit(QZPROJECT* project) {
  Project_SetChanged(project, QZCHANGE_VIDEO_FORMAT);
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_FRAME_TITLE);
  return NotifyChange();
}

// Inserts an audio or video track and returns its id, not its position. The id is what RemoveTrack
// expects, while TrackId and TrackType take a position.
HRESULT ScriptProjectObject::AddTrack(const ScriptArgs& args, VARIANT* result) {
  LONG type = 0;
  HRESULT hr = args.Long(0, &type);
  if (FAILED(hr)) return hr;
  // Stands for "no index given"; a negative index from the script is treated the same way.
  LONG index = -1;
  if (args.Has(1) && FAILED(hr = args.Long(1, &index))) return hr;
  if (type != QZTRACK_AUDIO && type != QZTRACK_VIDEO) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  // Counted under the lock, so the position fits the list being changed. With three tracks, index
  // 10 becomes 3 and index 1 stays 1; without an index a video track goes to 0 and an audio track
  // to 3.
  const int count = TrackCount(project);
  // Without an index video goes to the top and audio to the end.
  int at = index < 0 ? (type == QZTRACK_VIDEO ? 0 : count) : std::min<int>(index, count);
  // The headers are recorded before the insertion, while the list still has its old order. The
  // track itself can be recorded only after Project_AddTrack has made it.
  Project_UndoRecordTrackHeaderAt(project, at);
  QZTRACK* track = nullptr;
  hr = Project_AddTrack(&track, project, type, at, nullptr, TRUE);
  if (FAILED(hr)) return hr;
  if (!track) return E_FAIL;
  UndoRecordTrack(project, track, kUndoKindTrackAdded, 0);
  Project_SetChanged(project, QZCHANGE_EVENTS_ADDED | QZCHANGE_TRACK_LIST);
  hr = NotifyChange();
  if (FAILED(hr)) return hr;
  return ScriptResult_Long(result, track->id);
}

// Writes a copy through the program object. It opens no ScriptProjectChange, so a script may call
// it outside an undo step.
HRESULT ScriptProjectObject::SaveCopy(const ScriptArgs& args, VARIANT* result) {
  if (!args.Has(0) || args.IsNothing(0)) return E_POINTER;
  std::wstring path;
  HRESULT hr = ScriptArgs_CutText(args, 0, &path);
  if (FAILED(hr)) return hr;
  if (!ScriptPath_CurrentProject()) return E_UNEXPECTED;
  if (FAILED(hr = ScriptProgram().SaveProjectCopy(path.c_str()))) return hr;
  return ScriptResult_Bool(result, true);
}

// Reads or sets one metadata item by key. On a put the key stays argument 0 and the new text is
// argument 1.
HRESULT ScriptProjectObject::Metadata(bool put, const ScriptArgs& args, VARIANT* result) {
  // The key as a GUID text ("{...}"); the item's data the text's UTF-16
  // characters without a terminator, as the tracks' and events' items.
  std::wstring keyText, text;
  HRESULT hr = ScriptArgs_CutText(args, 0, &keyText);
  if (FAILED(hr)) return hr;
  GUID key{};
  // The empty test must come first, since front() on an empty string is undefined. Asking for the
  // brace up front limits keys to the written-out GUID form.
  if (keyText.empty() || keyText.front() != L'{' || FAILED(IIDFromString(keyText.c_str(), &key))) return E_INVALIDARG;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project || !project->metadata) return E_FAIL;
  if (!put) {
    const MetadataItem* item = project->metadata->FindItem(key);
    if (!item) {
      // A missing item gives a null object with S_FALSE. That is a success code, so the script
      // gets an empty answer instead of an error and can tell it from an item with empty text.
      ScriptResult_Object(result, nullptr);
      return S_FALSE;
    }
    // The size is in bytes and the data has no terminator, so the length must be passed: 10 bytes
    // give 5 characters.
    text.assign(reinterpret_cast<const wchar_t*>(item->data), item->size / sizeof(wchar_t));
    return ScriptResult_Text(result, text.c_str());
  }
  if (FAILED(hr = ScriptArgs_CutText(args, 1, &text))) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  // Recorded before SetItem, so that undo holds the metadata as it was.
  UndoRecordProjectPart(project, kScriptUndoPartProject, FALSE);
  const uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(wchar_t));  // none: the item goes
  if (FAILED(hr = project->metadata->SetItem(key, bytes, bytes ? text.data() : nullptr, nullptr))) return hr;
  return NotifyChange();
}

// Removes the track with the given id; an id that matches no track gives E_FAIL.
HRESULT ScriptProjectObject::RemoveTrack(const ScriptArgs& args) {
  LONG id = 0;
  HRESULT hr = args.Long(0, &id);
  if (FAILED(hr)) return hr;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  QZTRACK* track = Project_FindTrackById(project, id);
  if (!track) return E_FAIL;
  // The record is made while the track is still in the project, the reverse of AddTrack, where the
  // track must exist before it can be recorded.
  UndoRecordTrack(project, track, kUndoKindTrackRemoved, 0);
  if (FAILED(Project_RemoveTrack(project, track, 0))) return E_FAIL;
  Project_SetChanged(project, QZCHANGE_EVENTS_ADDED | QZCHANGE_TRACK_LIST | QZCHANGE_TRACK_REMOVED);
  return NotifyChange();
}

// Turns a position in the track list into the track's id or type. Positions start at 0, so with
// three tracks 0 to 2 are accepted and 3 gives E_FAIL.
HRESULT ScriptProjectObject::TrackAt(const ScriptArgs& args, bool wantType, VARIANT* result) {
  LONG index = 0;
  const HRESULT hr = args.Long(0, &index);
  if (FAILED(hr)) return hr;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  if (index < 0 || index >= TrackCount(project)) return E_FAIL;
  // The leading :: is needed: inside the class the plain name finds this method and not the helper
  // at the top.
  const QZTRACK* track = ::TrackAt(project, index);
  if (!track) return E_FAIL;
  return ScriptResult_Long(result, wantType ? track->type : track->id);
}

// Handles Width and Height together, because the model takes the frame size as a pair.
HRESULT ScriptProjectObject::FrameSize(bool width, WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  int32_t size[2] = {};
  // Both sides are fetched even for a put, so the side not being set is written back unchanged:
  // setting width 1280 on a 1920 by 1080 frame passes 1280 and 1080.
  Project_GetVideoFormat(project, active, nullptr, nullptr, size, nullptr, nullptr, nullptr);
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Long(result, width ? size[0] : size[1]);
  LONG value = 0;
  HRESULT hr = args.Long(0, &value);
  if (FAILED(hr)) return hr;
  // A value out of range is moved to the nearest limit, not refused, so a script may read back
  // another number than it wrote.
  value = std::clamp(value, kScriptMinFrameSide, kScriptMaxFrameSide);
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kScriptUndoPartVideo, FALSE);
  (width ? size[0] : size[1]) = value;
  hr = Project_SetVideoFormat(project, active, 0, nullptr, size, nullptr, nullptr, nullptr, 0.0);
  if (FAILED(hr)) return E_FAIL;
  return VideoCommit(project);
}

// Reads or sets the rate of the active video context, with the same steps as FrameSize. The value
// is clamped before it is matched to a standard rate, so an extreme value ends at or near a limit.
HRESULT ScriptProjectObject::FrameRate(WORD flags, const ScriptArgs& args, VARIANT* result) {
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (flags != DISPATCH_PROPERTYPUT) return ScriptResult_Double(result, Project_GetVideoFrameRate(project, active));
  double rate = 0;
  HRESULT hr = args.Double(0, &rate);
  if (FAILED(hr)) return hr;
  // A rate close to a standard one is that rate exactly (29.97 is 30000/1001), as the project's properties take it.
  rate = QzVideo_ApproxFrameRateToExact(std::clamp(rate, kScriptMinFrameRate, kScriptMaxFrameRate));
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  UndoRecordProjectPart(project, kScriptUndoPartVideo, FALSE);
  hr = Project_SetVideoFormat(project, active, 0, nullptr, nullptr, nullptr, nullptr, nullptr, rate);
  if (FAILED(hr)) return E_FAIL;
  return VideoCommit(project);
}

// Reads or sets one of the summary texts. The item number is argument 0 in both directions, and a
// put has its text in argument 1.
HRESULT ScriptProjectObject::Summary(WORD flags, const ScriptArgs& args, VARIANT* result) {
  LONG item = 0;
  HRESULT hr = args.Long(0, &item);
  if (FAILED(hr)) return hr;
  // Guards the index into kSummaryCodes below.
  if (item < 0 || item >= kScriptSummaryItems) return E_INVALIDARG;
  QZPROJECT* project = ScriptPath_CurrentProject();
  if (!project) return E_FAIL;
  const DWORD code = QzSummaryCode(kSummaryCodes[item]);
  if (flags != DISPATCH_PROPERTYPUT) {
    if (!project->summary) return E_FAIL;
    return ScriptResult_Text(result, QzSummary_GetItem(project->summary, code));
  }
  BSTR text = nullptr;
  if (FAILED(hr = args.Text(1, &text))) return hr;
  // The text is moved into the buffer before the BSTR is freed, and from there on just the buffer
  // is read. The order matters, as the BSTR belongs to this method and is gone after the next
  // line.
  const BstrBuffer buffer(text);
  SysFreeString(text);
  wchar_t cut[kScriptSummaryChars + 1];
  // lstrcpynW counts the terminator in its limit, so at most kScriptSummaryChars characters are
  // kept and the result is terminated; longer text is cut without an error.
  lstrcpynW(cut, buffer.Text(), kScriptSummaryChars + 1);
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (!project->summary) return E_FAIL;
  UndoRecordProjectPart(project, kUndoPartSummary, FALSE);
  hr = QzSummary_SetItem(project->summary, code, cut);
  if (FAILED(hr)) return hr;
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_FRAME_TITLE);
  return NotifyChange();
}

// Routes a member id in three stages: the time members, the ids owned by the preview and group
// modules, then the switch. A put on a member that refuses it gives DISP_E_MEMBERNOTFOUND, the
// same answer as an unknown id.
HRESULT ScriptProjectObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  struct TimeMember {
    DISPID id;
    TimeItem item;
  };
  // These five can be read one by one but not put; SetTimeFormat is the member for changing them.
  static constexpr TimeMember kTimeMembers[] = {{kTimeFormat, TimeItem::kFormat},
                                                {kRulerOffset, TimeItem::kRulerOffset},
                                                {kTempo, TimeItem::kTempo},
                                                {kBeatsPerMeasure, TimeItem::kBeatsPerMeasure},
                                                {kBeatNoteValue, TimeItem::kBeatNoteValue}};
  for (const TimeMember& member : kTimeMembers)
    if (member.id == id) return put ? DISP_E_MEMBERNOTFOUND : TimeFormatItem(member.item, result);
  // Must come before the switch, which has no cases for these ids and would answer that the member
  // is not found.
  if (ScriptProjectPreview_Owns(id) || ScriptProjectGroups_Owns(id)) {
    bool changed = false;
    const HRESULT hr = ScriptProjectPreview_Owns(id) ? ScriptProjectPreview_Call(id, flags, args, result, &changed)
                                                     : ScriptProjectGroups_Call(id, flags, args, result, &changed);
    // The modules only report that they changed something; the notification is sent from here, and
    // not after a failure. Without a change their own result goes back untouched, including
    // success codes other than S_OK.
    return SUCCEEDED(hr) && changed ? NotifyChange() : hr;
  }
  switch (id) {
    case kLength: {
      if (put) return DISP_E_MEMBERNOTFOUND;
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      // The update comes before the read, so the length returned is the one it leaves.
      Project_UpdateLength(project, FALSE, TRUE);
      return ScriptResult_Int64(result, Project_GetLength(project));
    }
    case kIsUntitled: {
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      return ScriptResult_Bool(result, Project_IsUntitled(project) != FALSE);
    }
    case kFilePath: {
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      return ScriptResult_Text(result, Project_GetFilePath(project));
    }
    case kTrackCount: {
      QZPROJECT* project = ScriptPath_CurrentProject();
      if (!project) return E_FAIL;
      return ScriptResult_Long(result, TrackCount(project));
    }
    case kTrackId:
      return TrackAt(args, false, result);
    case kTrackType:
      return TrackAt(args, true, result);
    case kAddTrack:
      return AddTrack(args, result);
    case kWidth:
      return FrameSize(true, flags, args, result);
    case kHeight:
      return FrameSize(false, flags, args, result);
    case kFrameRate:
      return FrameRate(flags, args, result);
    case kSummary:
      return Summary(flags, args, result);
    case kMarkers:
      // Sub-objects are made by name through the factories, which receive the script's arguments
      // as they came.
      return put ? DISP_E_MEMBERNOTFOUND : ScriptFactories_Create(L"Markers", Root(), args, result);
    case kOutputEffects:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptFactories_Create(L"OutputEffects", Root(), args, result);
    case kBusEffects:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptFactories_Create(L"BusEffects", Root(), args, result);
    case kBusEnvelopes:
      return put ? DISP_E_MEMBERNOTFOUND : ScriptFactories_Create(L"BusEnvelopes", Root(), args, result);
    case kRemoveTrack:
      return put ? DISP_E_MEMBERNOTFOUND : RemoveTrack(args);
    case kPixelAspect:
      return VideoExtension(VideoItem::kPixelAspect, flags, args, result);
    case kFieldOrder:
      return VideoExtension(VideoItem::kFieldOrder, flags, args, result);
    case kRotation:
      return VideoExtension(VideoItem::kRotation, flags, args, result);
    case kStereoscopicMode:
      return VideoExtension(VideoItem::kStereoscopicMode, flags, args, result);
    case kStereoSwap:
      return StereoSetting(StereoItem::kSwap, flags, args, result);
    case kStereoCrosstalk:
      return StereoSetting(StereoItem::kCrosstalk, flags, args, result);
    case kStereoCrosstalkOn:
      return StereoSetting(StereoItem::kCrosstalkOn, flags, args, result);
    case kSampleRate:
    case kBitDepth:
      return put ? DISP_E_MEMBERNOTFOUND : AudioFormat(id == kSampleRate, result);
    case kSetAudioFormat:
      return put ? DISP_E_MEMBERNOTFOUND : SetAudioFormat(args);
    case kCdCatalog:
      return CdCatalog(flags, args, result);
    case kFirstCdTrack:
      return FirstCdTrack(flags, args, result);
    case kInsertTime:
      return put ? DISP_E_MEMBERNOTFOUND : InsertTime(args);
    case kEventGroupCount:
    case kEventGroupId:
      return put ? DISP_E_MEMBERNOTFOUND : EventGroups(id == kEventGroupId, args, result);
    case kShowBusMapping:
      return put ? DISP_E_MEMBERNOTFOUND : ShowBusMapping(result);
    case kSetTimeFormat:
      return put ? DISP_E_MEMBERNOTFOUND : SetTimeFormat(args);
    case kMotionBlurType:
      return RenderOption(RenderItem::kMotionBlurType, flags, args, result);
    case kDeinterlaceMethod:
      return RenderOption(RenderItem::kDeinterlaceMethod, flags, args, result);
    case kMasterBusMode:
      return MasterBusMode(flags, args, result);
    case kResampleQuality:
      return ResampleQuality(flags, args, result);
    case kPrerenderedFolder:
    case kRecordedFolder:
      return Folder(id == kRecordedFolder, flags, args, result);
    case kSaveCopy:
      return put ? DISP_E_MEMBERNOTFOUND : SaveCopy(args, result);
    case kBusCount:
      return put ? DISP_E_MEMBERNOTFOUND : BusCount(args, result);
    case kBusKindAt:
    case kBusNumberAt:
      return put ? DISP_E_MEMBERNOTFOUND : BusListEntry(id == kBusNumberAt, args, result);
    case kAddBus:
      return put ? DISP_E_MEMBERNOTFOUND : AddBus(args, result);
    case kRemoveBus:
      return put ? DISP_E_MEMBERNOTFOUND : RemoveBus(args);
    case kLfeLowPass:
    case kLfeCutoff:
    case kLfeFilterQuality:
      // The difference gives the item number: 0 for the low pass, 1 for the cutoff and 2 for the
      // filter quality.
      return SurroundFilter(id - kLfeLowPass, flags, args, result);
    case kMetadata:
      return Metadata(put, args, result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
