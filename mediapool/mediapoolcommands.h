// The media pool's commands on media: removing the selected media from the
// project (asking about media the timeline uses), removing unused media,
// removing media from a bin, adding media to a bin, searching. Each change
// is one undo step.
#pragma once

#include <windows.h>

#include <vector>

#include <string>

#include "mediapool/mediasearch.h"

struct MediaPoolWindow;
struct QZMEDIA;
struct QZPROJECT;
struct MediaBinNode;

// Removes the media from the project in one undo step. For a media that
// events play, the user is asked first (yes removes it with those takes and
// events, no keeps it, cancel stops everything: QZ_E_CANCELLED). With
// `deleteFiles` the question asks to remove and delete (its check box answers
// yes for the media after it), and once the step is done the files of the
// media that left the project are deleted (MediaPool_DeleteMediaFiles).
// Media a running stabilization reads stay, named in a box first.
HRESULT MediaPool_RemoveMediaFromProject(QZPROJECT* project, HWND owner, const std::vector<QZMEDIA*>& media,
                                         bool deleteFiles = false);
// Deletes each file, its companion files (peaks, audio proxies, captions,
// project links) first, after asking (yes deletes, no keeps it, cancel stops;
// the check box answers yes for the files after it); a file that is gone
// already counts as deleted; one that cannot be deleted is named in an error
// box and kept. S_OK, S_FALSE when the user cancelled, or the first failure.
HRESULT MediaPool_DeleteMediaFiles(HWND owner, const std::vector<std::wstring>& paths);
// Removes every media nothing uses, in one undo step; S_FALSE when there was none.
HRESULT MediaPool_RemoveUnusedMediaUndoable(QZPROJECT* project);
// The media leave the node's bin (one undo step).
HRESULT MediaPool_RemoveFromBin(QZPROJECT* project, MediaBinNode* node, const std::vector<QZMEDIA*>& media);
// The media go into the node's bin (one undo step); S_FALSE when all were there.
HRESULT MediaPool_AddToBin(QZPROJECT* project, MediaBinNode* node, const std::vector<QZMEDIA*>& media);
// Turns every enabled video stream of the online media a quarter turn
// (clockwise or counter-clockwise) in one undo step; S_FALSE when nothing
// turned.
HRESULT MediaPool_RotateBy90Degrees(QZPROJECT* project, const std::vector<QZMEDIA*>& media, bool clockwise);
// Selects on the pool's timeline every event whose active take plays one of
// the selected media (the other events leave the selection unless `add`).
// S_FALSE when the pool has no timeline or no media is selected.
HRESULT MediaPool_SelectTimelineEvents(MediaPoolWindow* pool, bool add);
// Searches the media of the node (all media for the all-media node and the
// bins root, else the node's bins below it) and shows the matches as a
// search-results node, selected (none when nothing matched). The number of matches.
int MediaPool_Search(MediaPoolWindow* pool, const MediaSearchCriteria& criteria, const wchar_t* label);
