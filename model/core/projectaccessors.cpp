/*
 * Reads and changes individual fields of the project record and answers small questions about its
 * tracks, markers and save state. The plain getters take no lock and hand out the record's own
 * pointers, while the preview override, the camera settings and the recorded-files confirmation
 * are handled under the project's lock. Several marks share saveStateBits; Project_IsDirty joins
 * some of them with the undo buffer's modified flag and the mute and solo comparison, and some
 * setters raise refresh bits so that the windows follow. The two compare functions at the end
 * order time-sorted lists.
 */
#include "model/core/projectaccessors.h"

#include <ole2.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernel/fileio/qzpathname.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/folderpaths.h"
#include "model/core/track.h"
#include "model/core/markers.h"
#include "framework/timeformat.h"
#include "model/core/captioncommand.h"
#include "model/core/commandmarker.h"

// Project_GetCDLayoutInfo hands out cdLayoutText and the number behind it as one QZCDLAYOUTINFO,
// so no member may be put between the two and neither record may change its layout alone.
static_assert(offsetof(QZPROJECT, cdFirstTrack) == offsetof(QZPROJECT, cdLayoutText) + sizeof(wchar_t) * 260,
              "the CD layout text and first track number are one record");
static_assert(offsetof(QZCDLAYOUTINFO, firstTrack) == sizeof(wchar_t) * 260, "CD layout record");

namespace {

constexpr int64_t kCdPregap = 20000000;  // 2 s
// Narrow enough to tell 23.976 from 24 and 29.97 from 30, which lie about 0.024 and 0.03 apart,
// yet wide enough for a rate rounded to two decimals, such as 23.98.
constexpr double kRateTolerance = 0.005;

bool RateNear(double a, double b) { return std::fabs(a - b) <= kRateTolerance; }

// Whether the rate, its double, half or quarter is the standard rate.
bool RateMatches(double rate, double standard) {
  // The tolerance applies after scaling. A rate of 60 matches 30 by its half, 12.5 matches 25 by
  // its double, and 100 matches 25 by its quarter.
  return RateNear(rate, standard) || RateNear(rate * 2.0, standard) || RateNear(rate / 2.0, standard) ||
         RateNear(rate / 4.0, standard);
}

// Picks out the formats Project_SetTimecodeFrameRate may replace; a project showing time in
// another format keeps that format when its rate changes.
bool IsSmpteCode(int32_t code) {
  switch (code) {
    case QZTIMEFORMAT_SMPTE_NONDROP:
    case QZTIMEFORMAT_SMPTE_30:
    case QZTIMEFORMAT_SMPTE_DROP:
    case QZTIMEFORMAT_SMPTE_EBU:
    case QZTIMEFORMAT_SMPTE_FILM:
    case QZTIMEFORMAT_SMPTE_FILM_IVTC:
      return true;
    default:
      return false;
  }
}

_qzmarker* MarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

}  // namespace

UndoBuffer* Project_GetUndoBuffer(const QZPROJECT* p) { return p->undoBuffer; }
void Project_SetUndoBuffer(QZPROJECT* p, UndoBuffer* buffer) { p->undoBuffer = buffer; }
tQZLIST* Project_GetTrackList(const QZPROJECT* p) { return p->tracks; }
int Project_GetTrackCount(const QZPROJECT* p) { return p->tracks->count; }
tQZLIST* Project_GetRemovedTrackList(const QZPROJECT* p) { return p->removedTracks; }
QZTRACK* Project_GetVideoBusTrack(const QZPROJECT* p) { return p->videoBusTrack; }
tQZLIST* Project_GetMarkerList(const QZPROJECT* p) { return p->markers; }
tQZLIST* Project_GetCommandMarkerList(const QZPROJECT* p) { return p->commandMarkers; }
tQZLIST* Project_GetKeyframeMarkerList(const QZPROJECT* p) { return p->keyframeMarkers; }
// Accepts a null project, unlike the getters above, which dereference it.
tQZLIST* Project_GetCDTrackList(const QZPROJECT* p) { return p ? p->cdTracks : nullptr; }

QZCDLAYOUTINFO* Project_GetCDLayoutInfo(QZPROJECT* p) {
  return reinterpret_cast<QZCDLAYOUTINFO*>(p->cdLayoutText);
}

HRESULT Project_DeleteAllMarkers(tQZLIST* list) { return _qzmarker::MarkerListDeleteAll(list); }
tQZLIST** Project_GetPrerenderedFileList(QZPROJECT* p) { return p->prerendered; }
MediaList* Project_GetMediaList(QZPROJECT* p) { return &p->mediaList; }
_summarylisttag* Project_GetSummaryInfo(const QZPROJECT* p) { return p->summary; }

EnvelopeList* Project_GetEnvelopeList(QZPROJECT* p) {
  // A kind of 0 marks a list not yet set up, so the first request initialises it. The tag gets its
  // value before its address is passed on as the list's owner.
  if (p->envelopes.kind == 0) {
    p->envelopeOwnerTag = QZPROJECT_ENVELOPE_OWNER_TAG;
    EnvelopeList_Init(&p->envelopes, &p->envelopeOwnerTag);
  }
  return &p->envelopes;
}

QZTEMPOMAP* Project_GetTempoMap(QZPROJECT* p) { return &p->tempoMap; }
tQZLIST* Project_GetTrimmerHistory(const QZPROJECT* p) { return p ? p->trimmerHistory : nullptr; }

// Swaps the pointer only and frees nothing: the previous list goes back to the caller, who has to
// deal with it.
tQZLIST* Project_SetTrimmerHistory(QZPROJECT* p, tQZLIST* list) {
  tQZLIST* previous = p->trimmerHistory;
  p->trimmerHistory = list;
  return previous;
}

CVideoEffectChain* Project_GetVideoOutputFX(const QZPROJECT* p, int, int) { return p->videoOutputFx; }

// The integer arguments are ignored, since the record holds a single output chain. The chain
// replaced is returned, not destroyed.
CVideoEffectChain* Project_SetVideoOutputFX(QZPROJECT* p, int, CVideoEffectChain* chain, int) {
  CVideoEffectChain* previous = p->videoOutputFx;
  p->videoOutputFx = chain;
  return previous;
}

int32_t Project_GetVideoOutputFXCurrent(const QZPROJECT* p, int, int) { return p->currentOutputEffect; }

int32_t Project_SetVideoOutputFXCurrent(QZPROJECT* p, int32_t index, int, int) {
  int32_t previous = p->currentOutputEffect;
  p->currentOutputEffect = index;
  return previous;
}

ProjectEngineLists* Project_GetEngineLists(const QZPROJECT* p) { return p->engineLists; }
CompositeNode* Project_GetCompositingTree(const QZPROJECT* p) {
  return static_cast<CompositeNode*>(p->compositingRoot);
}
uint8_t* Project_GetCaptionStreamState(QZPROJECT* p) { return p->captionState; }
int32_t* Project_GetOutputFilterSettings(QZPROJECT* p) { return p->outputFilterSettings; }

int64_t Project_GetLength(const QZPROJECT* p) { return p->length; }
int64_t Project_GetRulerOffset(const QZPROJECT* p) { return p->time.rulerOffset; }
BOOL Project_IsUntitled(const QZPROJECT* p) { return p->untitled != 0; }

int32_t Project_SetUntitled(QZPROJECT* p, int32_t value) {
  p->untitled = value;
  return value;
}

// Null while the project is untitled, whatever path holds, so callers must test the result.
const wchar_t* Project_GetFilePath(const QZPROJECT* p) { return p->untitled ? nullptr : p->path; }

const wchar_t* Project_GetProjectGuidString(QZPROJECT* p) {
  // The text is made on first request and then stays the same. Its 38 characters and terminator
  // fit the buffer of 40. If creation fails, guidText stays empty, an empty string is returned and
  // the next call tries again.
  if (!p->guidText[0]) {
    GUID guid{};
    wchar_t text[40];
    if (SUCCEEDED(CoCreateGuid(&guid)) && StringFromGUID2(guid, text, 40) > 0) lstrcpynW(p->guidText, text, 40);
  }
  return p->guidText;
}

BOOL Project_IsMulticamEditing(const QZPROJECT* p) { return p->multicamera != 0; }

void Project_SetMulticamEditing(QZPROJECT* p, BOOL on) {
  p->multicamera = on ? 1 : 0;
  RefreshFlags_Or(REFRESH_WORD_UI, 0x18000);
}

int32_t Project_BumpFormatGeneration(QZPROJECT* p, int32_t delta) {
  // The sum is taken in 64 bits so that it cannot overflow, then held between 1 and 0x7FFFFFFF: a
  // generation of 5 with a delta of -10 becomes 1. At the upper end it stays put and does not
  // wrap.
  int64_t value = static_cast<int64_t>(p->formatGeneration) + delta;
  if (value < 1) value = 1;
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  p->formatGeneration = static_cast<int32_t>(value);
  return p->formatGeneration;
}

int32_t Project_NextMarkerId(QZPROJECT* p) {
  // Ids run from 1 and start again at 1 after 0x7FFFFFFF; a negative counter also restarts there,
  // so 0 is never handed out.
  p->markerIdCounter = p->markerIdCounter >= 0x7FFFFFFF || p->markerIdCounter < 0 ? 1 : p->markerIdCounter + 1;
  return p->markerIdCounter;
}
int32_t Project_GetInsertVideoTracksAtTop(const QZPROJECT* p) { return p->insertVideoTracksAtTop; }
int32_t Project_GetAudioEngineSetting(const QZPROJECT* p) { return p->audioEngineSetting; }

void Project_SetAudioEngineSetting(QZPROJECT* p, int32_t value) {
  p->audioEngineSetting = value;
  Project_SetChanged(p, QZCHANGE_BUSES);
}

BOOL Project_GetRenderFinishedFlag(const QZPROJECT* p) { return p->renderFinished != 0; }
void Project_ClearRenderFinishedFlag(QZPROJECT* p) { p->renderFinished = 0; }

BOOL Project_GetProxyRenderFailed(const QZPROJECT* p) {
  // Exchanging 0 for 0 never alters the word, which makes this an atomic read. The cast is there
  // because the call takes a pointer to non-const.
  return p && InterlockedCompareExchange(const_cast<volatile LONG*>(&p->proxyRenderFailed), 0, 0) != 0;
}
void Project_SetProxyRenderFailed(QZPROJECT* p) {
  if (p) InterlockedExchange(&p->proxyRenderFailed, 1);
}
void Project_ClearProxyRenderFailed(QZPROJECT* p) {
  if (p) InterlockedExchange(&p->proxyRenderFailed, 0);
}
int32_t Project_GetPreviewAdjustEnabled(const QZPROJECT* p) { return p->previewAdjustment; }
double Project_GetPreviewAdjustValue(const QZPROJECT*) { return 0.0; }

// The four values are copied under one read lock, so they belong to the same
// Project_SetPreviewOverride call. They are written even when the result is FALSE; a negative time
// means that no override is set, while time 0 counts as one.
BOOL Project_GetPreviewOverride(QZPROJECT* p, int64_t* time, int32_t* flag, int64_t* time2, int32_t* flag2) {
  ProjectLockGuard lock(p, QZLOCK_READ);
  const QZPREVIEWOVERRIDE& record = p->previewOverride;
  if (time) *time = record.time;
  if (flag) *flag = record.flag;
  if (time2) *time2 = record.secondTime;
  if (flag2) *flag2 = record.secondFlag;
  return record.time >= 0;
}

void Project_SetPreviewOverride(QZPROJECT* p, int64_t time, int32_t flag, int64_t time2, int32_t flag2) {
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  p->previewOverride = {time, flag, time2, flag2};
}

BOOL Project_IsRecordFolderConfirmed(QZPROJECT* p) {
  ProjectLockGuard lock(p, QZLOCK_READ);
  return (p->recordFolderConfirmed & 1) != 0;
}

void Project_SetRecordFolderConfirmed(QZPROJECT* p) {
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  p->recordFolderConfirmed |= 1;
}

BOOL Project_IsRecordFolderUsable(QZPROJECT* p) {
  ProjectLockGuard lock(p, QZLOCK_READ);
  // The confirmation is tested first, so an unconfirmed folder is neither looked up nor probed on
  // disk. After that, a failed lookup, an empty path and a folder that cannot be written all give
  // FALSE.
  if (!(p->recordFolderConfirmed & 1)) return FALSE;
  wchar_t folder[260] = {};
  if (FAILED(Project_GetFolderPath(folder, 260, p, FALSE, QZFOLDER_RECORD)) || !folder[0]) return FALSE;
  return QzIsDirectoryWritable(folder);
}

void Project_GetCameraSettings(QZPROJECT* p, QZCAMERASETTINGS* out, int, int) {
  if (!out) return;
  ProjectLockGuard lock(p, QZLOCK_READ);
  *out = p->camera;
}

void Project_SetCameraSettings(QZPROJECT* p, const QZCAMERASETTINGS* in) {
  if (!in) return;
  ProjectLockGuard lock(p, QZLOCK_MODIFY);
  p->camera = *in;
}

void Project_ClearAutosavePending(QZPROJECT* p) {
  if (p->undoBuffer) p->undoBuffer->autosaveFlag = 0;
}

// A project without an undo buffer never has an autosave pending.
BOOL Project_IsAutosavePending(const QZPROJECT* p) { return p->undoBuffer && p->undoBuffer->autosaveFlag; }

QZPROJECT* Project_SetMediaChangedFlag(QZPROJECT* p, BOOL on) {
  if (p) p->saveStateBits = on ? p->saveStateBits | QZSAVESTATE_MEDIA_CHANGED : p->saveStateBits & ~QZSAVESTATE_MEDIA_CHANGED;
  return p;
}

// This bit counts in Project_IsDirty, which is why the title and command state are refreshed with
// it. The refresh is raised even if the bit already had the value.
void Project_SetPrerenderedChangedFlag(QZPROJECT* p, BOOL on) {
  if (p)
    p->saveStateBits =
        on ? p->saveStateBits | QZSAVESTATE_PRERENDERED_CHANGED : p->saveStateBits & ~QZSAVESTATE_PRERENDERED_CHANGED;
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_FRAME_TITLE | REFRESH_UI_COMMAND_STATE);
}

// Shares the word with the change marks but is not among the bits Project_IsDirty tests, so
// answering the prompt does not make the project modified.
void Project_SetSurroundPromptAnswered(QZPROJECT* p, BOOL on) {
  if (p)
    p->saveStateBits =
        on ? p->saveStateBits | QZSAVESTATE_SURROUND_ANSWERED : p->saveStateBits & ~QZSAVESTATE_SURROUND_ANSWERED;
}

BOOL Project_WasSurroundPromptAnswered(const QZPROJECT* p) {
  return p && (p->saveStateBits & QZSAVESTATE_SURROUND_ANSWERED) != 0;
}

void Project_SetCdLayoutMovedFlag(QZPROJECT* p, BOOL on) {
  if (p)
    p->saveStateBits = on ? p->saveStateBits | QZSAVESTATE_CD_LAYOUT_MOVED : p->saveStateBits & ~QZSAVESTATE_CD_LAYOUT_MOVED;
}

BOOL Project_WasCdLayoutMoved(const QZPROJECT* p) { return p && (p->saveStateBits & QZSAVESTATE_CD_LAYOUT_MOVED) != 0; }

BOOL Project_IsDirty(QZPROJECT* p) {
  // A project loaded as nested media never counts as modified, whatever its marks say. For others
  // one reason is enough, and the mute and solo comparison runs only when the undo buffer and the
  // save-state bits give none.
  if (p->detachedLevel != 0) return FALSE;
  if (p->undoBuffer && p->undoBuffer->modifiedFlag) return TRUE;
  if (p->saveStateBits & (QZSAVESTATE_MEDIA_CHANGED | QZSAVESTATE_PRERENDERED_CHANGED | QZSAVESTATE_CD_LAYOUT_MOVED))
    return TRUE;
  return UndoBuffer_MuteSoloDiffers(p);
}

// Sets no modified mark; it only raises the refresh, and only while the project is still clean. A
// call made after the change has been recorded as a modification therefore does nothing.
void Project_TouchIfUnmodified(QZPROJECT* p) {
  if (!p || Project_IsDirty(p)) return;
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_FRAME_TITLE | REFRESH_UI_MENU_BAR);
}

void Project_MarkModifiedWithoutUndo(QZPROJECT* p) {
  if (!p || !p->undoBuffer) return;
  // Sampled before the flag is set, because Project_IsDirty would afterwards report TRUE and the
  // title would not be refreshed. Nested media reports FALSE each time, so there every call raises
  // the refresh.
  const bool was = Project_IsDirty(p) != FALSE;
  p->undoBuffer->modifiedFlag = 1;
  if (!was) RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_FRAME_TITLE | REFRESH_UI_MENU_BAR);
}

HRESULT Project_SetTimecodeFrameRate(QZPROJECT* p, double rate) {
  // Written as a negated comparison so that NaN is refused too; infinity fails the second test.
  if (!(rate > 0.0) || !std::isfinite(rate)) return E_INVALIDARG;  // would divide by zero downstream
  p->time.frameRate = rate;
  int32_t code = p->time.timeFormat;
  if (IsSmpteCode(code)) {
    static const struct {
      int32_t code;
      double rate;
    } kCandidates[] = {
        {QZTIMEFORMAT_SMPTE_FILM_IVTC, 24000.0 / 1001.0}, {QZTIMEFORMAT_SMPTE_FILM, 24.0},
        {QZTIMEFORMAT_SMPTE_EBU, 25.0},                  {QZTIMEFORMAT_SMPTE_DROP, 30000.0 / 1001.0},
        {QZTIMEFORMAT_SMPTE_30, 30.0},
    };
    // The loop compares with the format held on entry, not with one it has just stored. A non-drop
    // project set to 25 becomes EBU, and one set to 59.94 stays non-drop, as its half is 29.97. A
    // rate that matches no candidate, such as 10, leaves the format as it was.
    int32_t original = code;
    for (const auto& candidate : kCandidates) {
      if (!RateMatches(rate, candidate.rate)) continue;
      // A non-drop project stays non-drop at 29.97.
      if (original == QZTIMEFORMAT_SMPTE_NONDROP && candidate.code == QZTIMEFORMAT_SMPTE_DROP) continue;
      p->time.timeFormat = candidate.code;
      p->time.frameRate = rate;
    }
  }
  if (RateNear(rate, App_TimeFormat.frameRate)) {
    App_TimeFormat.timeFormat = p->time.timeFormat;
    App_TimeFormat.frameRate = rate;
  }
  return 0;
}

// Uses the first region in list order and skips plain markers. The result is never above 0: a
// region at 30000000 gives 0, one at 5000000 gives -15000000. Without a list or a region it is 0.
int64_t Project_GetFirstCDTrackPregapStart(const QZPROJECT* p) {
  const tQZLIST* list = Project_GetCDTrackList(p);
  if (!list) return 0;
  for (int i = 0; i < list->count; ++i) {
    const _qzmarker* marker = MarkerAt(list, i);
    if (!marker || !(marker->flags & QZMARKER_F_REGION)) continue;
    return marker->position >= kCdPregap ? 0 : marker->position - kCdPregap;
  }
  return 0;
}

int32_t Project_GetTrackLimit(const QZPROJECT*, int type) {
  // Audio and video tracks are in effect unlimited; any other type gets 0, so none may be added.
  return type == QZTRACK_AUDIO || type == QZTRACK_VIDEO ? 0x7FFFFFFF : 0;
}

int32_t Project_GetTrackLimitForAdd(const QZPROJECT* p, int type) { return Project_GetTrackLimit(p, type); }

int Project_CountTracksOfType(const QZPROJECT* p, int type) {
  int count = 0;
  for (int i = 0; p->tracks && i < p->tracks->count; ++i)
    if ((*QzList_Item<QZTRACK*>(p->tracks, i))->type == type) ++count;
  return count;
}

QZTRACK* Project_FindTrackByIdLocked(QZPROJECT* p, int32_t id) {
  // The lock covers the search only and is released on return, before the caller uses the track.
  ProjectLockGuard lock(p, QZLOCK_READ);
  for (int i = 0; p->tracks && i < p->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(p->tracks, i);
    if (track->id == id) return track;
  }
  return nullptr;
}

QZTRACK* Project_GetTrackAt(const QZPROJECT* p, int index) {
  if (!p->tracks || index < 0 || index >= p->tracks->count) return nullptr;
  return *QzList_Item<QZTRACK*>(p->tracks, index);
}

int Project_CountCaptionCommandMarkers(const QZPROJECT* p) {
  const tQZLIST* list = p->commandMarkers;
  int count = 0;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* marker = MarkerAt(list, i);
    if (!marker) continue;
    wchar_t command[260];
    wchar_t parameter[4000];
    // A command marker keeps its command and parameter together in the comment text, so they are
    // split before the command is tested. The channel is required by the call but not used; only
    // whether the command has one matters.
    CommandMarker_SplitText(command, 260, parameter, 4000, marker->comment);
    int channel = 0;
    if (CaptionCommand_GetChannel(command, &channel)) ++count;
  }
  return count;
}

// Looks at every entry, because the last marker need not reach furthest: a region at 30 with
// length 40 ends at 70, beyond a marker at 50. Length counts for regions only, and a null or empty
// list gives 0.
int64_t Project_GetMarkerListEnd(const tQZLIST* list) {
  int64_t end = 0;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* marker = MarkerAt(list, i);
    if (!marker) continue;
    int64_t reach = marker->position;
    if (marker->flags & QZMARKER_F_REGION) reach += marker->length;
    if (reach > end) end = reach;
  }
  return end;
}

// An untitled project, or one whose file is gone, clears the preference, so the path of an earlier
// project does not linger there.
void Project_RememberAsLastOpen(const QZPROJECT* p) {
  if (!p) return;
  if (!p->untitled && QzDoesFileExist(p->path))
    lstrcpynW(g_appPrefs.lastOpenProject, p->path, 260);
  else
    g_appPrefs.lastOpenProject[0] = 0;
}

// Never returns 0, so a search finds a place to insert and not a match. Equal times count as
// after: key 100 against 50, 100 and 150 gives 1, 1 and -1, which puts it behind the existing 100.
// The list holds pointers to records that begin with their time, hence the double indirection.
int TimeList_CompareAfter(void*, const void* key, const void* item) {
  int64_t time = *static_cast<const int64_t*>(key);
  const auto* record = *static_cast<const int64_t* const*>(item);
  return time >= *record ? 1 : -1;
}

// Same ordering for a list that stores the records themselves, so the item is read directly as a
// time; the two functions cannot be exchanged.
int MidiEventList_CompareAfter(void*, const void* key, const void* item) {
  int64_t time = *static_cast<const int64_t*>(key);
  return time >= *static_cast<const int64_t*>(item) ? 1 : -1;
}
