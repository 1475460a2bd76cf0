// Getters and setters of the project record for the user interface, the
// engines and scripting. Unless noted they neither lock nor validate: the
// caller holds the project lock in the mode its work needs.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/core/project.h"

struct QZTEMPOMAP;
struct CompositeNode;

// Save-state bits.
enum : uint32_t {
  QZSAVESTATE_MEDIA_CHANGED = 0x1,
  QZSAVESTATE_PRERENDERED_CHANGED = 0x2,
  QZSAVESTATE_SURROUND_ANSWERED = 0x4,
  QZSAVESTATE_CD_LAYOUT_MOVED = 0x8,  // the file's CD entries were moved onto sectors when it was read
};

// Time-format codes the frame rate chooses between.
enum : int32_t {
  QZTIMEFORMAT_SMPTE_NONDROP = 6,
  QZTIMEFORMAT_SMPTE_30 = 7,
  QZTIMEFORMAT_SMPTE_DROP = 8,
  QZTIMEFORMAT_SMPTE_EBU = 9,
  QZTIMEFORMAT_SMPTE_FILM = 10,
  QZTIMEFORMAT_SMPTE_FILM_IVTC = 18,
};

// The CD layout information: a text and the number of the first CD track.
struct QZCDLAYOUTINFO {
  wchar_t text[260];
  int32_t firstTrack;
};

// Sub-objects and lists, owned by the project.
UndoBuffer* Project_GetUndoBuffer(const QZPROJECT* p);
void Project_SetUndoBuffer(QZPROJECT* p, UndoBuffer* buffer);
tQZLIST* Project_GetTrackList(const QZPROJECT* p);
int Project_GetTrackCount(const QZPROJECT* p);
tQZLIST* Project_GetRemovedTrackList(const QZPROJECT* p);
QZTRACK* Project_GetVideoBusTrack(const QZPROJECT* p);
tQZLIST* Project_GetMarkerList(const QZPROJECT* p);
tQZLIST* Project_GetCommandMarkerList(const QZPROJECT* p);
tQZLIST* Project_GetKeyframeMarkerList(const QZPROJECT* p);
tQZLIST* Project_GetCDTrackList(const QZPROJECT* p);  // null-safe
QZCDLAYOUTINFO* Project_GetCDLayoutInfo(QZPROJECT* p);
HRESULT Project_DeleteAllMarkers(tQZLIST* list);
tQZLIST** Project_GetPrerenderedFileList(QZPROJECT* p);  // the valid and the stale list
MediaList* Project_GetMediaList(QZPROJECT* p);
_summarylisttag* Project_GetSummaryInfo(const QZPROJECT* p);
EnvelopeList* Project_GetEnvelopeList(QZPROJECT* p);  // initialised on first use
QZTEMPOMAP* Project_GetTempoMap(QZPROJECT* p);
tQZLIST* Project_GetTrimmerHistory(const QZPROJECT* p);  // null-safe
tQZLIST* Project_SetTrimmerHistory(QZPROJECT* p, tQZLIST* list);  // the previous list
// The project keeps one output chain: the context index and flag are ignored.
CVideoEffectChain* Project_GetVideoOutputFX(const QZPROJECT* p, int contextIndex, int flag);
CVideoEffectChain* Project_SetVideoOutputFX(QZPROJECT* p, int contextIndex, CVideoEffectChain* chain, int flag);
int32_t Project_GetVideoOutputFXCurrent(const QZPROJECT* p, int ignored1, int ignored2);
int32_t Project_SetVideoOutputFXCurrent(QZPROJECT* p, int32_t index, int ignored1, int ignored2);
ProjectEngineLists* Project_GetEngineLists(const QZPROJECT* p);
// The root of the compositing tree; null until the hierarchy is first updated.
CompositeNode* Project_GetCompositingTree(const QZPROJECT* p);
uint8_t* Project_GetCaptionStreamState(QZPROJECT* p);
int32_t* Project_GetOutputFilterSettings(QZPROJECT* p);

// Scalars and flags.
int64_t Project_GetLength(const QZPROJECT* p);
int64_t Project_GetRulerOffset(const QZPROJECT* p);
BOOL Project_IsUntitled(const QZPROJECT* p);
int32_t Project_SetUntitled(QZPROJECT* p, int32_t value);  // the value stored
const wchar_t* Project_GetFilePath(const QZPROJECT* p);  // null while untitled
// Created once per project on the first call (GUI thread), never changed afterwards.
const wchar_t* Project_GetProjectGuidString(QZPROJECT* p);
BOOL Project_IsMulticamEditing(const QZPROJECT* p);
void Project_SetMulticamEditing(QZPROJECT* p, BOOL on);
int32_t Project_BumpFormatGeneration(QZPROJECT* p, int32_t delta);
int32_t Project_NextMarkerId(QZPROJECT* p);
int32_t Project_GetInsertVideoTracksAtTop(const QZPROJECT* p);
int32_t Project_GetAudioEngineSetting(const QZPROJECT* p);
void Project_SetAudioEngineSetting(QZPROJECT* p, int32_t value);
BOOL Project_GetRenderFinishedFlag(const QZPROJECT* p);
void Project_ClearRenderFinishedFlag(QZPROJECT* p);
int32_t Project_GetPreviewAdjustEnabled(const QZPROJECT* p);
double Project_GetPreviewAdjustValue(const QZPROJECT* p);
// Under the read lock; time2 and flag2 may be null. True when the first time is not negative.
BOOL Project_GetPreviewOverride(QZPROJECT* p, int64_t* time, int32_t* flag, int64_t* time2, int32_t* flag2);
// Under the modify lock.
void Project_SetPreviewOverride(QZPROJECT* p, int64_t time, int32_t flag, int64_t time2, int32_t flag2);
BOOL Project_IsRecordFolderConfirmed(QZPROJECT* p);
void Project_SetRecordFolderConfirmed(QZPROJECT* p);
BOOL Project_IsRecordFolderUsable(QZPROJECT* p);
void Project_GetCameraSettings(QZPROJECT* p, QZCAMERASETTINGS* out, int ignored1, int ignored2);
void Project_SetCameraSettings(QZPROJECT* p, const QZCAMERASETTINGS* in);
void Project_ClearAutosavePending(QZPROJECT* p);
BOOL Project_IsAutosavePending(const QZPROJECT* p);

// Save-state bits.
QZPROJECT* Project_SetMediaChangedFlag(QZPROJECT* p, BOOL on);  // null-safe
void Project_SetPrerenderedChangedFlag(QZPROJECT* p, BOOL on);  // refreshes even for null
void Project_SetSurroundPromptAnswered(QZPROJECT* p, BOOL on);  // null-safe
BOOL Project_WasSurroundPromptAnswered(const QZPROJECT* p);     // null-safe
// The project as read differs from its file: CD entries were moved onto sectors.
void Project_SetCdLayoutMovedFlag(QZPROJECT* p, BOOL on);  // null-safe
BOOL Project_WasCdLayoutMoved(const QZPROJECT* p);         // null-safe

// Derived queries.
BOOL Project_IsDirty(QZPROJECT* p);
// After a change that no undo step counts (a switch of the project's state):
// while the project has no counted changes the title and the menus refresh.
void Project_TouchIfUnmodified(QZPROJECT* p);  // null-safe
// After a change kept with the project that no undo step holds (a view
// setting saved in the file): the project counts as changed.
void Project_MarkModifiedWithoutUndo(QZPROJECT* p);  // null-safe
HRESULT Project_SetTimecodeFrameRate(QZPROJECT* p, double rate);
int64_t Project_GetFirstCDTrackPregapStart(const QZPROJECT* p);  // null-safe
int32_t Project_GetTrackLimit(const QZPROJECT* p, int type);
int32_t Project_GetTrackLimitForAdd(const QZPROJECT* p, int type);
int Project_CountTracksOfType(const QZPROJECT* p, int type);
QZTRACK* Project_FindTrackByIdLocked(QZPROJECT* p, int32_t id);
QZTRACK* Project_GetTrackAt(const QZPROJECT* p, int index);
int Project_CountCaptionCommandMarkers(const QZPROJECT* p);
int64_t Project_GetMarkerListEnd(const tQZLIST* list);

// The mark of a failed background render of the project's audio proxy (null-safe).
BOOL Project_GetProxyRenderFailed(const QZPROJECT* p);
void Project_SetProxyRenderFailed(QZPROJECT* p);
void Project_ClearProxyRenderFailed(QZPROJECT* p);

// Program-wide.
void Project_RememberAsLastOpen(const QZPROJECT* p);
// Sorted-insert comparisons over lists ordered by a 64-bit time: 1 when the
// key is at or after the item's time, -1 before; never 0.
int TimeList_CompareAfter(void* ignored, const void* key, const void* item);
int MidiEventList_CompareAfter(void* ignored, const void* key, const void* item);
