// The list of files to open, as the open dialog, the command line, a second
// instance's hand-over and a drop on the frame build it: each path with its
// open type (kernel/vocabulary/opentypes.h), the classification of media by
// their streams into a mask of open types, and opening the list in one pass:
// a project becomes the current project, media go onto the timeline at the
// edit cursor of the project current then, all media of one list in one undo
// step. An entry that does not open adds its path and why to the error
// details, and the list goes on.
// An edit list (the EDL table, the CMX and edit-controller dialects) is
// queued for import into the project current then.
// A CD track file is extracted first (through the host) and opens as the
// audio file made of it.
// A ZIP archive is extracted where the user says and its project opened
// (interchange/open/archiveopen.h).
// Asked to, a project followed by media is loaded by a job of the job manager
// and the media after it are opened by jobs queued behind that load, so that
// they land in the loaded project once it is current (a drop on the frame);
// a lone project loads by a job too where the caller asks (File > Open, a
// recent file).
// Not yet here: device entries (they report that nothing opens them),
// plug-in self-registration from a drop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/opentypes.h"

// The undo step that holds every media of one list.
constexpr int kUndoOpOpenList = 1144;
// Error-detail line of an entry that did not open: "The file %s could not be opened."
constexpr UINT IDS_OPEN_ENTRY_FAILED = 17116;

struct OpenListEntry {
  wchar_t path[MAX_PATH];
  int type;
  HRESULT status;  // of the classification: why a media entry does not open
  uint32_t flags;  // OPENF_* (kernel/vocabulary/opentypes.h): the undo step's first and last entry
};

// Options of OpenList_OpenFiles.
enum : uint32_t {
  // A project followed by other entries is loaded by a queued job (the
  // call returns once it is queued); the media after it are opened by jobs
  // queued behind the load, all of them in one undo step of the loaded project.
  OPENLIST_QUEUE_AFTER_PROJECT = 0x1,
  // A project entry with nothing after it is loaded by a queued job too
  // (File > Open, a recent file, a lone drop): the call returns once it is queued.
  OPENLIST_QUEUE_PROJECT = 0x2,
};

struct OpenList {
  std::vector<OpenListEntry> entries;
  // Set by OpenList_OpenFiles when a project's load was queued as a job: the
  // job reports its failure and adds the loaded project to the recent files.
  bool loadQueued = false;
};

// Adds the path with its open type (GetFileOpenType), creating the list on
// first use. A project goes first; a second project is not added (S_OK, the
// list unchanged); text EDLs go right after the leading project. E_INVALIDARG
// for an empty path or one longer than MAX_PATH - 1.
HRESULT OpenList_Add(OpenList** list, const wchar_t* path);
// Adds the project a media file was made from, as the link beside it records
// it (the media path with ".qzl" appended). QZ_E_NOTFOUND when the file has
// no readable link or the linked project file does not exist, E_NOTIMPL for a
// link without a project path, E_INVALIDARG without a path or list.
HRESULT OpenList_AddLinkedProject(OpenList** list, const wchar_t* mediaPath);
void OpenList_Free(OpenList* list);
// Gives file entries their media types by their streams (a file no reader
// opens stays OPENTYPE_FILE, its status says why) and returns the mask of types.
uint32_t OpenList_Classify(OpenList* list);
// The open type of one path as an entry of the list gets it: its media type
// by its streams, OPENTYPE_FILE for a file no reader opens.
int OpenList_ClassifyPath(const wchar_t* path);
// Handles and removes the plug-in entries (none are registered from a drop
// yet: they are removed). Returns 0.
int OpenList_ProcessType7Entries(OpenList* list);
// Opens the first project entry as the project and removes it: its result
// (a failure is shown in the error box, naming the file), or 0 when the list holds none.
// With OPENLIST_QUEUE_PROJECT its load is queued as a job where the program
// can (the call returns once it is queued; loadQueued tells); with
// OPENLIST_QUEUE_AFTER_PROJECT too, the caller then queuing the jobs that
// must follow it (they are discarded when the load fails).
HRESULT OpenList_OpenFirstDirect(OpenList* list, uint32_t options = 0);
bool OpenList_IsEmpty(const OpenList* list);

// Opens every entry in order. Returns the last entry's result, 1 when nothing
// was opened (an empty list); an entry that did not open keeps why in its status.
// With OPENLIST_QUEUE_AFTER_PROJECT the result of a queued media entry is
// 0 (its job reports a failure itself).
HRESULT OpenList_OpenFiles(OpenList* list, uint32_t options = 0);
// The paths opened as File > Open opens them (a project's load queued as a
// job, the media after it following): a list made of them, opened and freed.
HRESULT OpenList_OpenPaths(const wchar_t* const* paths, int count);
// The GUI phase of a queued media entry's job: opens the copy of the entry
// into the project current now, opening the list's undo step with
// OPENF_UNDO_BEGIN and closing it with OPENF_UNDO_END. A cancelled job
// (the load before it failed or was cancelled) opens nothing and only closes
// a step it would close. The open's result (a failure adds its line to the
// error details), QZ_E_CANCELLED when cancelled.
HRESULT OpenList_OpenQueuedEntry(OpenListEntry* entry, BOOL cancelled);
// One path through a one-entry list, with OpenList_OpenFiles' options;
// `loadQueued`, when given, tells whether a project's load was queued.
HRESULT OpenList_OpenPath(const wchar_t* path, uint32_t options = 0, BOOL* loadQueued = nullptr);
