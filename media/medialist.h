// Media lists: media records keyed by path (case-insensitive, in the order of
// lstrcmpiW) with a use count per entry. One list is program-wide; each project
// embeds one. A record lives in the program-wide list for as long as any
// project list holds it, so that projects share one record, one reader and one
// set of peaks per file. Each list counts its own uses of an entry (the entry
// count); each record counts its uses over all lists (QZMEDIA::useCount).
// The lists have no lock: they are changed on the GUI thread, and on the job
// thread under the project lock.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "media/mediarecord.h"

struct MediaListTree;

// MediaList::FindOrCreate flags.
enum : DWORD {
  MEDIALIST_KEEPFAILED = 0x1,     // keep a record that fails to open (offline)
  MEDIALIST_NOREOPEN = 0x4,       // do not reopen an offline record found in a list
  MEDIALIST_NOGLOBAL = 0x10,      // do not use the program-wide list
};

// MediaList::FindByRange flags.
enum : DWORD {
  MEDIALIST_RANGE_ANY = 0x1,
  MEDIALIST_RANGE_SPAN = 0x2,     // source count, first start and length
  MEDIALIST_RANGE_REVERSED = 0x4,
  MEDIALIST_RANGE_LAYOUT = 0x8,
};

// Posted to the main frame for a record newly added on the GUI thread
// (wParam the caller's message word, lParam the media id).
constexpr UINT WM_QZ_MEDIAADDED = 1863;

// Zero-filled storage is a constructed, empty list; CreateTree must run before use.
struct MediaList {
  MediaListTree* tree;
  void* owner;              // the owning project, null for the program-wide list
  MediaList* next;          // the program-wide chain of all lists

  // Creates the tree and links the list into the chain of all lists.
  HRESULT CreateTree(void* ownerObject);
  HRESULT Init(void* ownerObject) { return CreateTree(ownerObject); }
  // Drops every entry (records no list holds any more are destroyed) and unlinks the list.
  void DestroyTree();
  int GetCount() const;
  bool IsGlobal() const;

  // Finds the path in this list, then (for a project list) in the program-wide
  // list, else creates the record through the file-I/O manager. `added` gets 1
  // when a record entered this list. In a project list the record takes one
  // entry use. MEDIALIST_* flags.
  HRESULT FindOrCreate(const wchar_t* path, const GUID* classId, QZMEDIA** media, DWORD flags, int* added,
                       WPARAM messageWord);
  // The project model's form: finds the record, or lists a new bare record
  // (media/mediarecord.h) for its reader to fill, with no use taken.
  HRESULT FindOrCreate(const wchar_t* path, const GUID* key, DWORD flags, QZMEDIA** media);
  HRESULT FindOrCreateByPath(const wchar_t* path, QZMEDIA** media) {
    return FindOrCreate(path, nullptr, 0, media);
  }
  HRESULT FindByPath(const wchar_t* path, QZMEDIA** media) const;
  // QZ_E_MEDIANOTFOUND when no record has the id.
  HRESULT FindById(int32_t id, QZMEDIA** media) const;
  // Lists the record under its path with entry count 0; an existing key is no
  // error. Sets the record's changed flag.
  HRESULT Add(QZMEDIA* media);
  // Add for every record of the other list; stops at the first error.
  HRESULT AddAll(const MediaList* other);

  // One entry use: entry count and use count plus one; with sources, outside
  // the program-wide list, a sub-clip also adds a use to each source's entry
  // here. The new entry count, -1 when the record is not listed.
  int AddUse(QZMEDIA* media, BOOL withSources);
  // The project model's form: adds `count` uses, listing the record when it is
  // not listed yet.
  HRESULT AddRef(QZMEDIA* media, int count = 1);
  // Gives one use back (see ReleaseEntry). E_INVALIDARG for null.
  HRESULT Release(QZMEDIA* media, BOOL remove, int* count, BOOL withSources);
  // E_FAIL when the list has no tree, QZ_E_MEDIANOTFOUND when the path is absent.
  HRESULT ReleaseByPath(const wchar_t* path, BOOL remove, int* count, BOOL withSources);
  // The project model's form: one use off; the entry stays listed at 0.
  HRESULT Release(QZMEDIA* media);
  // The project model's form: one use off; at 0 the entry is removed and the
  // record destroyed when no list holds it any more.
  HRESULT ReleaseEntry(QZMEDIA* media);
  // Entry count, -1 when the record is not listed.
  int GetRefCount(const QZMEDIA* media) const;
  // Removes the entry of the path (E_FAIL while it has uses, QZ_E_MEDIANOTFOUND when absent).
  HRESULT RemoveByPath(const wchar_t* path);
  // Removes every entry whose entry count is 0; stops at the first error.
  HRESULT Clear();
  // Drops every use and entry.
  HRESULT ReleaseAll();

  // Calls the function with every listed record, in path order.
  void ForEach(void (*function)(QZMEDIA* media, void* context), void* context) const;
  // Walks in order: a callback result of 1 continues, 0 stops and returns that
  // record (S_OK), a negative result is returned; QZ_E_MEDIANOTFOUND at the end.
  HRESULT ForEach(int (*callback)(QZMEDIA* media, void* context), void* context, QZMEDIA** found) const;
  // An existing sub-clip of the source text; E_NOTIMPL for flags without
  // MEDIALIST_RANGE_ANY, QZ_E_MEDIANOTFOUND when none matches.
  HRESULT FindByRange(const wchar_t* sourceText, int64_t start, int64_t length, int64_t tolerance, int32_t reversed,
                      const Stereo3DLayout* layout, QZMEDIA** media, DWORD flags) const;
  // Calls the callback for each sub-clip that has the path among its sources;
  // stops at and returns the first non-zero result.
  HRESULT ForEachSubClipOf(const wchar_t* sourcePath, HRESULT (*callback)(QZMEDIA* media, void* context),
                           void* context) const;
  // Appends each such sub-clip to the target list once.
  HRESULT CollectSubClipsOf(const wchar_t* sourcePath, MediaList* target) const;

  // Reopens every offline record in use; QZ_S_SOMEOFFLINE when any stayed offline.
  HRESULT ReopenOffline();
  HRESULT ReleaseAllReaders();
  // Checks the file of every record again (write access and time stamp),
  // in list order; generated media and sub-clips are skipped. A file that
  // changed marks its record changed for the views.
  HRESULT RecheckAll();
  // Clears the changed marks (0x10, 0x80) of every record once the views and
  // the events have taken the change up (the idle refresh); a record whose
  // picture had changed counts it in pictureChanges.
  void ClearChangedFlags();

 private:
  HRESULT ReleaseEntry(const wchar_t* key, BOOL remove, int* count, BOOL withSources);
  HRESULT RemoveEntry(const wchar_t* key);
  void RaiseRefresh() const;
};

// The work every list's lookups did since the process started: path
// comparisons, and records visited by walks over a list's entries. Tests
// read it to see that a lookup stays cheap however long the list is.
struct MediaListWork {
  uint64_t pathComparisons;
  uint64_t recordsVisited;
};
MediaListWork MediaList_GetWork();

// The program-wide count of media operations in progress (a project being
// read, media being replaced): media must not be purged meanwhile.
void Media_BeginOperation();
void Media_EndOperation();
LONG Media_OperationsInProgress();

// The program-wide list, created and initialised on first use; null when that fails.
MediaList* MediaList_GetGlobal();
// The owner of a project list that holds the record: `preferred` when its
// list does, else the first such owner; null when only the program-wide list
// holds it.
void* MediaList_FindOwnerOf(const QZMEDIA* media, const void* preferred);
// TRUE when no record of the program-wide list is in use (also without the
// list): View > Rebuild Audio Peaks is grayed then.
BOOL MediaList_NoneInUse();
// Clears the program-wide list and destroys it.
void MediaList_DestroyGlobal();
