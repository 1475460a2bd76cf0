// The renderer's upkeep of a project's prerendered video files.
#pragma once

#include <windows.h>

#include "model/core/prerendered.h"

// After an edit: the valid segments whose signatures no longer match the
// timeline over their range go to the stale list (a null track checks every
// video track; a track of another type none). With kPrerenderedCheckFiles a
// segment whose file changed on disk leaves its list (the file stays) and
// the stale segments that match again come back.
void PrerenderedFiles_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags);

// Segments read back from a project file (no file open yet): the ones whose
// file is there with the stored date take the timeline's signatures and
// open their file; the others leave the list (their files stay).
void PrerenderedFiles_AdmitLoaded(QZPROJECT* project);
// A rendered file of the project's range [start, start + length) becomes a
// valid segment: its signatures are taken now, the file is opened as media,
// and older segments it overlaps go stale for good. The segment in *added
// (may be null).
HRESULT PrerenderedFiles_AddFromRender(QZPROJECT* project, const wchar_t* path, int64_t start, int64_t length,
                                       uint32_t outputKinds, PrerenderedSegment** added);
// The valid segment whose range holds the time, with its file open; null.
const PrerenderedSegment* PrerenderedFiles_FindSegmentAt(QZPROJECT* project, int64_t time);
// Stale segments, from the last to the first, with their files.
HRESULT PrerenderedFiles_DeleteStale(QZPROJECT* project);
// Valid segments overlapping the range, with their files.
HRESULT PrerenderedFiles_DeleteRange(QZPROJECT* project, int64_t start, int64_t length);
// One valid segment leaves the list for good, with its files. E_INVALIDARG
// for a null project or segment, E_FAIL without a list, and
// kPrerenderedNotListed when the segment is not in the valid list.
HRESULT PrerenderedFiles_DeleteSegment(QZPROJECT* project, const PrerenderedSegment* segment);
// Lets go of the segment's file, and deletes it with its ".qzk" and ".qzl"
// companions when asked and the file's date is still the stored one.
void PrerenderedFiles_ReleaseSegment(PrerenderedSegment* segment, BOOL deleteFiles);
// The signature of a video track over a range: what shapes its picture there.
uint32_t PrerenderedFiles_TrackSignature(const QZPROJECT* project, const QZTRACK* track, int64_t start, int64_t end);
// Drops every rendered file whose stored DOS date and time no longer match
// the file on disk, and marks the views for refresh when any went.
void PrerenderedFiles_RecheckFiles(QZPROJECT* project);
constexpr uint32_t kPrerenderedInSavedFile = kPrerenderedSavedFlag;
// After the project is opened or saved, or loaded as a nested project: every
// valid segment is referred to by the file, no stale one is. E_FAIL when a
// list is missing.
HRESULT PrerenderedFiles_RevalidateOnLoad(QZPROJECT* project);
