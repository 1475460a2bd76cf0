// Project media operations: sub-clips, removing unused media, resolving the
// paths of missing media, preparing audio for playback, refreshing events
// after their media changed, collecting the used parts of media for
// copy-and-trim, and small queries over effect chains and selections.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"
#include "media/readers/stereo3dlayout.h"
#include "model/media/mediaranges.h"
#include "model/services/undorecordkinds.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
struct QZMEDIA;
struct MediaList;
struct StabilizeSettings;
class CVideoEffectChain;

// The longest joined path the missing-media search tries.
constexpr int kMissingMediaPathChars = 518;
// Undo record kind: a media record was added to the project.
constexpr int kUndoMediaAdded = kUndoKindMediaAdded;
// Event second-flag bit: the audio engine must refresh the event's voice.
constexpr uint32_t QZEVENT_F2_ENGINE_REFRESH = 0x1000;

enum : UINT {
  IDS_TRIMMED_COPY_FAILED = 1565,  // "%s" the media file name
};

// The sub-clip's values: [0] the reverse flag; the others are kept as given.
// range: start and length in the source, length 0 up to the source's end.
HRESULT Project_AddSubclip(QZPROJECT* project, const wchar_t* sourcePath, const int64_t range[2],
                           const int32_t values[3], const wchar_t* name, QZMEDIA** media, BOOL recordUndo,
                           const StabilizeSettings* settings);
// E_POINTER for nulls, E_INVALIDARG for an empty or pseudo source path or a
// negative range. On failure nothing was added.
HRESULT Project_CreateSubclipMedia(QZPROJECT* project, const wchar_t* sourcePath, int32_t kind, const int64_t range[2],
                                   const int32_t values[3], int64_t extra, const wchar_t* name, QZMEDIA** media,
                                   BOOL recordUndo, const StabilizeSettings* settings);
// 1 + the largest number among the sub-clips of the source in the list
// (source compared case-insensitively); 1 when there are none.
int64_t Media_NextSubclipNumber(const wchar_t* sourcePath, const MediaList* list);
HRESULT MetaMediaPath_BuildSubclip(wchar_t* path, int size, const wchar_t* sourcePath, int32_t kind,
                                   const int64_t range[2], const int32_t values[3], int64_t extra, int64_t number,
                                   const StabilizeSettings* settings);
// A sub-clip of two sources played as one (the two views of a stereoscopic
// pair): each source from its start, both for the length; the layout (mode 0
// when null) goes into its path. Recorded for undo into the open step and
// named after both sources. E_POINTER for nulls, E_INVALIDARG for a pseudo
// source or a negative start or length; on failure nothing was added.
HRESULT Project_CreatePairedSubclip(QZPROJECT* project, QZMEDIA* const sources[2], const int64_t starts[2],
                                   int64_t length, const Stereo3DLayout* layout, QZMEDIA** media);
// Pseudo media: the project's record of its source. Other media: the sub-clip
// covering the whole stream, created when asked. Null when there is none.
QZMEDIA* Project_GetStreamSubclip(QZPROJECT* project, QZMEDIA* media, int streamType, int streamIndex, BOOL create);

// Removes every record nothing but the list uses, pseudo media first, and
// tells the media bins. S_FALSE when nothing was removed.
HRESULT Project_RemoveUnusedMedia(QZPROJECT* project);

// Finds a media file that is not at its stored path: the project folder +
// its file name, the path re-based from the old to the new base, the search
// folder + its file name. 0 with the found path stored in `path` (a buffer of
// `size` characters), QZ_S_MEDIANOTFOUND with the path unchanged when nothing
// opens, S_OK unchanged when the path opens or is a sub-clip of several sources.
HRESULT Media_ResolveMissingPath(wchar_t* path, int size, const wchar_t* projectFolder, const wchar_t* oldBase,
                                 const wchar_t* newBase, const wchar_t* searchFolder);

// The folders a move changed: the folders of the two files without the
// trailing folders they share, never less than their first component
// ("C:\a\proj\x.tav" moved to "D:\b\proj\y.tav" gives "C:\a" and "D:\b"),
// the bases Media_ResolveMissingPath moves a path by. S_OK with both filled
// (`size` characters each), S_FALSE with both empty when the folders are the
// same, E_INVALIDARG for a path without a folder or too long.
HRESULT MediaPath_MovedBases(const wchar_t* oldFile, const wchar_t* newFile, wchar_t* oldBase, wchar_t* newBase,
                             int size);

// Queues the background open of every online record whose first audio stream has no reader yet.
HRESULT Project_QueuePendingAudioOpens(QZPROJECT* project);
// Idle: events whose active take's media is marked changed (0x80) pick the change up.
void Project_RefreshEventsOfChangedMedia(QZPROJECT* project);
// The idle step after the views have read the marks: the events of changed
// media pick the change up (above), then every record of the project's media
// list loses its changed marks (0x10, 0x80), so that no change is picked up
// twice. Under the modify lock; when that lock cannot be had the marks stay
// for the next idle (the lock's failure is answered), nothing changes.
HRESULT Project_CatchUpChangedMedia(QZPROJECT* project);

// Builds the used-range lists of the streams and the merged list per media
// (handles widen each event's range before and after).
HRESULT Project_CollectUsedMediaRanges(QZPROJECT* project, int64_t handleBefore, int64_t handleAfter,
                                       UsedRangeWholeCallback callback);
// Moves every event to its trimmed copy. Events that could not be moved add a
// detail line (string 1565); a failure code stops the pass.
HRESULT Project_ReplaceTrimmedSources(QZPROJECT* project, BOOL deleteOtherTakes, UsedRangeWholeCallback callback);
// The whole-stream test copy-and-trim passes to the two above: audio streams
// marked to be copied whole, and video streams whose part cannot be copied.
BOOL MediaStream_CopyWholeCallback(MediaStream* stream);

// The multicamera event at the time on the shown video tracks, or null.
QZEVENT* Project_FindMulticamEventAt(QZPROJECT* project, int64_t time);
// The event under the time (looked up 30 units later) on the first video
// track that is not hidden, or null; a muted event counts.
QZEVENT* Project_FindFirstVisibleEventAt(QZPROJECT* project, int64_t time);
// Adds every event whose active take uses the media (tracks of the type, 0 all).
// The selection is a list of QZEVENT pointers; events in it already are not added twice.
HRESULT Selection_AddEventsUsingMedia(tQZLIST* selection, QZPROJECT* project, const QZMEDIA* media, int trackType);
bool Chain_HasActivePlugin(const CVideoEffectChain* chain);
bool Track_HasActiveFx(QZTRACK* track);
