// The list of files to open, as the open dialog, the command line, a second
// instance's hand-over and a drop on the frame build it: each path with its
// open type, the classification into a mask of open types, and opening the
// list in one pass: project files become the current project, media go onto
// the timeline at the edit cursor, all media of one list in one undo step.
// Stands in for the open list of the project-file import layer with what
// those callers need of it; the import layer's own open list (scripts,
// interchange formats, archives, CD tracks, plug-in registration, queued
// opens behind a project's load job) replaces it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Open types.
enum : int {
  OPEN_TYPE_MEDIA = 1,           // media not yet probed
  OPEN_TYPE_MEDIA_NO_STREAMS = 2,
  OPEN_TYPE_MEDIA_AUDIO = 3,
  OPEN_TYPE_MEDIA_VIDEO = 4,
  OPEN_TYPE_MEDIA_AUDIO_VIDEO = 5,
  OPEN_TYPE_PROJECT = 6,
  OPEN_TYPE_PLUGIN = 7,
  OPEN_TYPE_UNOPENABLE = 22,
};

// The mask bit of an open type.
constexpr uint32_t OpenType_Bit(int type) { return type > 0 && type <= 32 ? 1u << (type - 1) : 0; }
constexpr bool OpenType_IsMedia(int type) { return type >= OPEN_TYPE_MEDIA_NO_STREAMS && type <= OPEN_TYPE_MEDIA_AUDIO_VIDEO; }

// The undo step that holds every media of one list.
constexpr int kUndoOpOpenList = 1144;
// Error-detail line of an entry that did not open: "The file %s could not be opened."
constexpr UINT IDS_OPEN_ENTRY_FAILED = 17116;

struct OpenListEntry {
  wchar_t path[MAX_PATH];
  int type;
  HRESULT status;  // of the classification: why a media entry does not open
};

struct OpenList {
  std::vector<OpenListEntry> entries;
};

// The open type a path has before its streams are known: 6 for project files
// (by name or by content), 22 for a path that is no file, else 1.
int GetFileOpenType(const wchar_t* path);
// Adds the path with its open type, creating the list on first use. A project
// goes first; a second project is not added (S_OK, the list unchanged). E_INVALIDARG for an
// empty path or one longer than MAX_PATH - 1.
HRESULT OpenList_Add(OpenList** list, const wchar_t* path);
// Adds the project a media file was made from, as the link beside it records
// it (the media path with ".qzl" appended). QZ_E_NOTFOUND when the file has
// no readable link or the linked project file does not exist, E_NOTIMPL for a
// link without a project path, E_INVALIDARG without a path or list.
HRESULT OpenList_AddLinkedProject(OpenList** list, const wchar_t* mediaPath);
void OpenList_Free(OpenList* list);
// Gives media entries their types by their streams (through the file-I/O
// manager; a file it cannot open is unopenable, its status says why) and
// returns the mask of types.
uint32_t OpenList_Classify(OpenList* list);
// Handles and removes the plug-in entries (none are registered from a drop
// yet: they are removed). Returns 0.
int OpenList_ProcessType7Entries(OpenList* list);
// Opens the first project entry as the project and removes it: its result
// (a failure is shown in the error box), or 0 when the list holds none.
HRESULT OpenList_OpenFirstDirect(OpenList* list);
bool OpenList_IsEmpty(const OpenList* list);

// Opens every entry in order: a project replaces the current project (after
// the save prompt), media are placed on the main timeline at the edit cursor,
// one after the other, all in one undo step. An entry that does not open adds
// its path and status to the kernel's error details and the list goes on.
// Returns the last entry's result, 1 when nothing was opened (an empty list).
HRESULT OpenList_OpenFiles(OpenList* list);
// One path through a one-entry list.
HRESULT OpenList_OpenPath(const wchar_t* path);
