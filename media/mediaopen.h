// Opening media records through the file-I/O manager: creation, the check of
// the file's time stamp, building the stream records from the reader, reopening
// after a change on disk, and releasing the readers.
#pragma once

#include <windows.h>

#include <string>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"

struct MediaList;

enum : UINT {
  IDS_MEDIA_OPEN_ERROR = 16924,       // error opening the media file
  IDS_MEDIA_NOT_FOUND = 16926,        // media file not found
  IDS_MEDIA_STREAMS_CHANGED = 16937,  // the number or types of streams changed
  IDS_STREAM_NO_VIDEO_CODEC = 17369,
  IDS_STREAM_NO_AUDIO_CODEC = 17381,
  IDS_STREAM_UNKNOWN_ERROR = 17382,
  IDS_STREAM_UNKNOWN_FORMAT = 17384,
};

// Creates the record of the path and opens it once through the file-I/O
// manager. The record comes back even when the file is missing or cannot be
// opened: offline, with its last result and message, and the result is
// QZ_E_MEDIANOTFOUND or QZ_E_MEDIAOPEN. Generated media and image sequences
// open through the program's own readers (an image sequence whose first image
// is missing comes back offline with QZ_E_MEDIANOTFOUND); a sub-clip is kept
// offline with the fields of its path until Media_InitSubclip gives it its source.
HRESULT Media_Create(const wchar_t* path, const GUID* classId, QZMEDIA** media, MediaList* list, int32_t detached);

// The words a record's message gives for a failed open with `hr` (the file
// not found, its streams changed, or any other failure to open it).
std::wstring Media_OpenFailureText(HRESULT hr);
// S_FALSE unchanged, S_OK changed, QZ_E_MEDIANOTFOUND not found; stores the
// time stamp and whether the file opened for writing.
HRESULT Media_CheckFileTime(QZMEDIA* media);
// The record's reader with a reference, opened through the manager when it
// holds none; a sub-clip makes its sub-clip reader over its sources in the
// program-wide list.
HRESULT Media_OpenReader(QZMEDIA* media, IQzReadFile** reader);
// A sub-clip record's reader over its sources in `list` (found or created
// there); the record keeps it and takes the quantized starts and length.
// QZ_E_MEDIANOTFOUND while a source is offline; S_FALSE when the record
// already holds a reader.
HRESULT Media_OpenSubClipReader(QZMEDIA* media, MediaList* list, IQzReadFile** reader);
// Builds (or verifies) one stream record per stream of the reader.
// QZ_E_STREAMSCHANGED when the number or types of streams changed since;
// QZ_S_STREAMSFAILED when some stream could not be opened.
HRESULT Media_BuildStreams(QZMEDIA* media);
// Sets the record's reader (a reference is taken; null clears it).
void Media_SetReader(QZMEDIA* media, IUnknown* reader);
// Builds the stream records again from the record's own reader (an in-program
// reader whose streams changed): streams of the same type and ordinal keep the
// user's flags and used ranges. E_UNEXPECTED without a reader, E_NOINTERFACE
// for one that is not a file reader; on failure the streams stay as they were.
HRESULT Media_RefreshFromReader(QZMEDIA* media);
// Rechecks the file and rebuilds the streams when it changed (or when forced).
// QZ_E_MEDIAHELD while the record is busy.
HRESULT Media_Reopen(QZMEDIA* media, BOOL force);
// Closes the streams' interfaces and the reader; the record goes offline.
// QZ_E_MEDIAHELD while the record is busy.
HRESULT Media_ReleaseReaders(QZMEDIA* media, BOOL sideReaders);
// Tells the main frame of a record newly added on the GUI thread.
void Media_NotifyAdded(QZMEDIA* media, WPARAM messageWord);
// The same for every record of the open project at once (media id 0), as
// after an undo that brought media back.
void Media_NotifyAllAdded(WPARAM messageWord);
// Sets the thread that counts as the GUI thread (0: none); returns the old one.
DWORD Media_SetGuiThread(DWORD threadId);
// Sets the main frame window that hears of added media (null: none); returns the old one.
HWND Media_SetMainFrame(HWND frame);
// Reader kinds and record types convert both ways; other values give 0.
int32_t MediaStream_TypeFromKind(int32_t kind);
int32_t MediaStream_KindFromType(int32_t type);
