/*
 * Keeps media records listed by path and decides when a record is destroyed. Every list counts its
 * own uses per entry, while the record carries a total over the lists (useCount) and the number of
 * lists holding it (listUses). Lookups that may create go from this list to the program-wide one
 * and then to a new record; giving back the last use takes the reverse way, unlinking first and
 * destroying once no list is left. CreateTree has to run before a list can hold anything. The lock
 * guards the chain of lists, not changes to their entries.
 */
#include "media/medialist.h"

#include <atomic>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "media/mediaopen.h"
#include "media/readers/metamediapath.h"

namespace {

// Running totals over all lists, read by MediaList_GetWork. Relaxed order is enough because no
// other data depends on their values.
std::atomic<uint64_t> g_pathComparisons{0};
std::atomic<uint64_t> g_recordsVisited{0};

// Orders keys without regard to case, so C:\A.wav and c:\a.WAV share one entry. Everything that
// searches byPath inherits this, and each comparison is counted.
struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    g_pathComparisons.fetch_add(1, std::memory_order_relaxed);
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
  }
};

// The chain of all lists, so that a destroyed record leaves every list.
SRWLOCK g_chainLock = SRWLOCK_INIT;
MediaList* g_chain = nullptr;
MediaList* g_global = nullptr;
std::atomic<LONG> g_operationsInProgress{0};

}  // namespace

// The entries by path, and two indexes over them so that the lookups a
// project open makes per take cost no path comparisons: the entry of each
// listed record, and the records by id. Ids change under the list (a loaded
// record takes its stored id after it was listed), so the id index is built
// when first needed, checked on every use and built again when it is out of
// date.
struct MediaListTree {
  struct Entry {
    QZMEDIA* media;
    // Uses taken through this list alone. 0 is a valid state: the record is listed but unused
    // here, though other lists may still use it.
    int count;
  };
  using Entries = std::map<std::wstring, Entry, NoCaseLess>;
  Entries byPath;
  // Holding iterators works because std::map keeps them valid while other entries come and go. An
  // entry's iterator must leave this index before the entry itself is erased.
  std::unordered_map<const QZMEDIA*, Entries::iterator> byRecord;
  std::unordered_map<int32_t, QZMEDIA*> byId;
  bool byIdBuilt = false;
};

namespace {

using Entries = MediaListTree::Entries;

// Lists the record under the path, or finds the entry already there.
// `inserted` tells which. May throw std::bad_alloc; the list is then unchanged.
Entries::iterator Insert(MediaListTree* tree, const wchar_t* path, QZMEDIA* media, bool* inserted) {
  // A path already listed keeps its entry, which may belong to another record, so callers compare
  // the media pointer. When `inserted` comes back true the caller must also raise the record's
  // listUses, the counterpart of the decrement in Unlink.
  auto [it, added] = tree->byPath.try_emplace(path, MediaListTree::Entry{media, 0});
  *inserted = added;
  if (!added) return it;
  try {
    tree->byRecord.emplace(media, it);
  } catch (...) {
    // Without this step the path would stay listed with no byRecord entry, and EntryOf would not
    // find the record.
    tree->byPath.erase(it);
    throw;
  }
  tree->byIdBuilt = false;
  return it;
}

// Takes the record out of this list's map (the record stays).
void Unlink(MediaListTree* tree, Entries::iterator it) {
  // The record is fetched first because erasing the entry ends access through `it`. All uses of
  // this list leave the total at once: with useCount 5 and an entry count of 2, 3 remain.
  // Destroying the record is left to the caller, who follows with DestroyWhenUnlisted where that
  // is wanted.
  QZMEDIA* media = it->second.media;
  media->useCount -= it->second.count;
  if (media->useCount < 0) media->useCount = 0;
  --media->listUses;
  tree->byRecord.erase(media);
  tree->byIdBuilt = false;
  tree->byPath.erase(it);
}

// The records by id, the first in path order for an id held twice.
HRESULT BuildIdIndex(MediaListTree* tree) {
  try {
    tree->byId.clear();
    tree->byId.reserve(tree->byPath.size());
    for (auto& [key, entry] : tree->byPath) {
      g_recordsVisited.fetch_add(1, std::memory_order_relaxed);
      tree->byId.emplace(entry.media->id, entry.media);
    }
  } catch (const std::bad_alloc&) {
    // A partly filled index would report listed ids as missing, so it is emptied and marked as not
    // built.
    tree->byId.clear();
    tree->byIdBuilt = false;
    return E_OUTOFMEMORY;
  }
  tree->byIdBuilt = true;
  return S_OK;
}

// The record of the id through the index, or null.
QZMEDIA* IndexedRecord(const MediaListTree* tree, int32_t id) {
  auto it = tree->byId.find(id);
  // The id is compared again because the record may have changed it since the build. If the index
  // has a record under 7 whose id is now 9, a search for 7 gives null and FindById builds anew.
  return it != tree->byId.end() && it->second->id == id ? it->second : nullptr;
}

// Destroys the record once no list holds it.
void DestroyWhenUnlisted(QZMEDIA* media) {
  // Goes by listUses and not by useCount: a record with no uses lives on as long as one list still
  // holds it.
  if (media->listUses <= 0) Media_Destroy(media);
}

// The record's entry in the list (also when its path changed since it was listed), or end.
Entries::iterator EntryOf(MediaListTree* tree, const QZMEDIA* media) {
  auto it = tree->byRecord.find(media);
  return it == tree->byRecord.end() ? tree->byPath.end() : it->second;
}

// The source paths of a sub-clip.
std::vector<std::wstring> SourcesOf(const QZMEDIA* media) {
  std::vector<std::wstring> sources;
  MetaMediaDescriptor d;
  if (!IsMetaMediaPath(media->path) || FAILED(MetaMediaPath_Parse(media->path, &d)) || d.kind != kMetaMediaSubClip)
    return sources;
  std::wstring text = d.name;
  // Splits at each bar: "a.wav|b.wav" gives a.wav and b.wav. The last piece has no bar behind it
  // and ends the loop, so a name without bars gives exactly one source.
  for (size_t begin = 0;;) {
    const size_t bar = text.find(L'|', begin);
    sources.push_back(text.substr(begin, bar == std::wstring::npos ? std::wstring::npos : bar - begin));
    if (bar == std::wstring::npos) break;
    begin = bar + 1;
  }
  return sources;
}

bool IsSubClip(const QZMEDIA* media) {
  MetaMediaDescriptor d;
  // The flag alone is enough. SourcesOf goes by the path, so a flagged record whose path does not
  // parse as a sub-clip counts as one but has no sources.
  return (media->flags & QZMEDIA_F_SUBCLIP) ||
         (IsMetaMediaPath(media->path) && SUCCEEDED(MetaMediaPath_Parse(media->path, &d)) &&
          d.kind == kMetaMediaSubClip);
}

}  // namespace

HRESULT MediaList::CreateTree(void* ownerObject) {
  // A second call must not reach the chain code: linking the same list twice would make `next`
  // point back into the chain and the walks would not end.
  if (tree) return S_FALSE;
  tree = new (std::nothrow) MediaListTree();
  if (!tree) return E_OUTOFMEMORY;
  owner = ownerObject;
  AcquireSRWLockExclusive(&g_chainLock);
  next = g_chain;
  g_chain = this;
  ReleaseSRWLockExclusive(&g_chainLock);
  return S_OK;
}

// Finds the owner of a list that holds this very record. The preferred owner wins if its list has
// the record; otherwise the first match in the chain is returned. Lists without an owner, such as
// the program-wide one, are passed over.
void* MediaList_FindOwnerOf(const QZMEDIA* media, const void* preferred) {
  if (!media) return nullptr;
  void* found = nullptr;
  AcquireSRWLockShared(&g_chainLock);
  for (const MediaList* list = g_chain; list; list = list->next) {
    QZMEDIA* listed = nullptr;
    if (!list->owner || FAILED(list->FindByPath(media->path, &listed)) || listed != media) continue;
    if (!found || list->owner == preferred) found = list->owner;
    if (found == preferred) break;
  }
  ReleaseSRWLockShared(&g_chainLock);
  return found;
}

void MediaList::DestroyTree() {
  if (!tree) return;
  // The records are released while the tree still exists. The list then leaves the chain before
  // the tree is deleted, so that MediaList_FindOwnerOf cannot reach a deleted tree through the
  // chain.
  ReleaseAll();
  AcquireSRWLockExclusive(&g_chainLock);
  for (MediaList** link = &g_chain; *link; link = &(*link)->next)
    if (*link == this) {
      *link = next;
      break;
    }
  ReleaseSRWLockExclusive(&g_chainLock);
  next = nullptr;
  delete tree;
  tree = nullptr;
}

MediaListWork MediaList_GetWork() {
  return {g_pathComparisons.load(std::memory_order_relaxed), g_recordsVisited.load(std::memory_order_relaxed)};
}

bool MediaList::IsGlobal() const { return this == g_global; }

void MediaList::RaiseRefresh() const {
  // Lists made without an owner raise nothing, so changes to the program-wide list alone cause no
  // refresh here.
  if (owner) RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
}

int MediaList::GetCount() const { return tree ? static_cast<int>(tree->byPath.size()) : 0; }

// Walks a copy of the record pointers in path order. Records the callback adds are not visited,
// and it must not destroy a record that is still to come.
void MediaList::ForEach(void (*function)(QZMEDIA*, void*), void* context) const {
  if (!tree || !function) return;
  std::vector<QZMEDIA*> records;  // the callback may change the list
  for (auto& [key, entry] : tree->byPath) records.push_back(entry.media);
  for (QZMEDIA* media : records) function(media, context);
}

HRESULT MediaList::ForEach(int (*callback)(QZMEDIA*, void*), void* context, QZMEDIA** found) const {
  if (found) *found = nullptr;
  if (!callback) return E_POINTER;
  if (!tree) return E_FAIL;
  std::vector<QZMEDIA*> records;
  for (auto& [key, entry] : tree->byPath) records.push_back(entry.media);
  for (QZMEDIA* media : records) {
    const int result = callback(media, context);
    // The callback's answer steers the walk: 1 goes on, a negative value is returned as the error,
    // and any other value, 0 included, ends the search with this record as the one found.
    if (result == 1) continue;
    if (result < 0) return static_cast<HRESULT>(result);
    if (found) *found = media;
    return S_OK;
  }
  return QZ_E_MEDIANOTFOUND;
}

HRESULT MediaList::FindByPath(const wchar_t* path, QZMEDIA** media) const {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (!tree) return E_FAIL;
  if (!path) return E_INVALIDARG;
  auto it = tree->byPath.find(path);
  if (it == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  *media = it->second.media;
  return S_OK;
}

// Though const, this may rebuild the id index. The first try uses the index as it is; a miss leads
// to one rebuild and a second try. An id that is not listed therefore costs a pass over all
// entries on each call.
HRESULT MediaList::FindById(int32_t id, QZMEDIA** media) const {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (!tree) return E_FAIL;
  QZMEDIA* found = tree->byIdBuilt ? IndexedRecord(tree, id) : nullptr;
  if (!found) {
    // Not there, or the index is out of date: built again from the entries.
    HRESULT hr = BuildIdIndex(tree);
    if (FAILED(hr)) return hr;
    found = IndexedRecord(tree, id);
  }
  if (!found) return QZ_E_MEDIANOTFOUND;
  *media = found;
  return S_OK;
}

// Lists the record without taking a use. Adding a listed record again changes no counts but still
// asks for a refresh.
HRESULT MediaList::Add(QZMEDIA* media) {
  if (!media) return E_INVALIDARG;
  if (!tree) return E_FAIL;
  try {
    bool inserted = false;
    auto it = EntryOf(tree, media);
    if (it == tree->byPath.end()) it = Insert(tree, media->path, media, &inserted);
    // Another record holds the path here. The caller gets S_OK although its own record was not
    // listed, so success does not prove that this list holds it.
    if (!inserted && it->second.media != media) return S_OK;  // the key is listed: not an error
    if (inserted) ++media->listUses;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  media->flags |= QZMEDIA_F_REFRESH;
  RaiseRefresh();
  return S_OK;
}

// Takes over the records but not their use counts. It stops at the first failure, and what was
// added before that stays listed.
HRESULT MediaList::AddAll(const MediaList* other) {
  if (!other) return E_POINTER;
  if (!other->tree) return E_FAIL;
  std::vector<QZMEDIA*> records;
  for (auto& [key, entry] : other->tree->byPath) records.push_back(entry.media);
  for (QZMEDIA* media : records) {
    HRESULT hr = Add(media);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Counts a use of a record that is already listed and returns this list's new count, or -1 if it
// is not listed. Unlike AddRef it does not insert.
int MediaList::AddUse(QZMEDIA* media, BOOL withSources) {
  if (!media || !tree) return -1;
  auto it = EntryOf(tree, media);
  if (it == tree->byPath.end()) return -1;
  ++it->second.count;
  ++media->useCount;
  media->flags |= QZMEDIA_F_REFRESH;
  RaiseRefresh();
  const int count = it->second.count;
  // A sub-clip also takes a use of each source listed here, and those that are sub-clips
  // themselves pass it on. ReleaseEntry with `withSources` gives these uses back, so both calls
  // need the same setting.
  if (withSources && !IsGlobal() && IsSubClip(media))
    for (const std::wstring& source : SourcesOf(media)) {
      QZMEDIA* found = nullptr;
      if (SUCCEEDED(FindByPath(source.c_str(), &found)) && found != media) AddUse(found, TRUE);
    }
  return count;
}

// Lists the record if needed and adds `count` uses. A count of 0 just lists it, which is how
// records enter the program-wide list without being used there. The total is raised last, so a
// failed insertion leaves both counts as they were.
HRESULT MediaList::AddRef(QZMEDIA* media, int count) {
  if (!media || count < 0) return E_INVALIDARG;
  if (!tree) return E_FAIL;
  try {
    // A listed record is found without comparing paths: a project open counts one use per take.
    bool inserted = false;
    auto it = EntryOf(tree, media);
    if (it == tree->byPath.end()) it = Insert(tree, media->path, media, &inserted);
    if (it->second.media != media) return E_INVALIDARG;  // another record owns the path here
    if (inserted) ++media->listUses;
    it->second.count += count;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  media->useCount += count;
  return S_OK;
}

// Gives back one use but keeps the entry, even at 0. The overload with `remove` and the
// one-argument ReleaseEntry go further and may unlink the record.
HRESULT MediaList::Release(QZMEDIA* media) {
  if (!media) return E_INVALIDARG;
  if (!tree) return E_FAIL;
  auto it = EntryOf(tree, media);
  if (it == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  if (it->second.count > 0) {
    --it->second.count;
    if (media->useCount > 0) --media->useCount;
  }
  return S_OK;
}

// Undoes one use directly, without touching sources, readers or the program-wide list. At 0 the
// entry goes, and the record with it if no other list holds it, so the caller must not rely on the
// pointer afterwards.
HRESULT MediaList::ReleaseEntry(QZMEDIA* media) {
  HRESULT hr = Release(media);
  if (FAILED(hr)) return hr;
  auto it = EntryOf(tree, media);
  if (it->second.count == 0) {
    Unlink(tree, it);
    DestroyWhenUnlisted(media);
  }
  return S_OK;
}

HRESULT MediaList::Release(QZMEDIA* media, BOOL remove, int* count, BOOL withSources) {
  // -1 is set before any check, so a caller can tell a failed call from a count that really
  // dropped to 0.
  if (count) *count = -1;
  if (!media) return E_INVALIDARG;
  if (!tree) return E_FAIL;
  auto it = EntryOf(tree, media);
  if (it == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  // The key is copied because it belongs to the map entry, which the call below may erase while
  // the text is still in use.
  const std::wstring key = it->first;
  return ReleaseEntry(key.c_str(), remove, count, withSources);
}

HRESULT MediaList::ReleaseByPath(const wchar_t* path, BOOL remove, int* count, BOOL withSources) {
  if (count) *count = -1;
  if (!tree) return E_FAIL;
  if (!path) return E_INVALIDARG;
  if (tree->byPath.find(path) == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  return ReleaseEntry(path, remove, count, withSources);
}

// Gives back one use by path and settles what follows. With a count of 2 the entry stays at 1 and
// the call ends; with 1 it reaches 0, and a list other than the program-wide one removes the entry
// whatever `remove` says.
HRESULT MediaList::ReleaseEntry(const wchar_t* key, BOOL remove, int* count, BOOL withSources) {
  auto it = tree->byPath.find(key);
  if (it == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  QZMEDIA* media = it->second.media;
  if (it->second.count > 0) {  // an entry without uses has nothing to give back
    --it->second.count;
    if (media->useCount > 0) --media->useCount;
  }
  const int left = it->second.count;
  if (count) *count = left;
  media->flags |= QZMEDIA_F_REFRESH;
  RaiseRefresh();
  // Counterpart of the source handling in AddUse. A source with the same path as the entry is
  // skipped, as it would give back a second use of the same entry.
  if (withSources && !IsGlobal() && IsSubClip(media))
    for (const std::wstring& source : SourcesOf(media))
      if (lstrcmpiW(source.c_str(), key) != 0 && tree->byPath.find(source) != tree->byPath.end())
        ReleaseEntry(source.c_str(), remove, nullptr, TRUE);
  if (left > 0) return S_OK;
  if (IsGlobal()) {
    // The program-wide list keeps a record that other lists still use. Once the total is 0,
    // `remove` decides between dropping the record and just releasing its readers, which leaves it
    // listed for a later lookup.
    if (media->useCount != 0) return S_OK;
    if (!remove) {
      Media_ReleaseReaders(media, FALSE);
      return S_OK;
    }
  }
  return RemoveEntry(key);
}

HRESULT MediaList::RemoveEntry(const wchar_t* key) {
  auto it = tree->byPath.find(key);
  if (it == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  // An entry with uses left is refused with E_FAIL. In the program-wide list a record used through
  // other lists is kept too, but the answer is then S_OK, so S_OK does not prove removal there.
  if (it->second.count != 0) return E_FAIL;
  QZMEDIA* media = it->second.media;
  if (IsGlobal()) {
    if (media->useCount != 0) return S_OK;
    Unlink(tree, it);
    DestroyWhenUnlisted(media);
    return S_OK;
  }
  Unlink(tree, it);
  // When the last use anywhere is gone, the idle entry in the program-wide list is taken out as
  // well. Otherwise its listUses would keep the record alive after the last list that used it let
  // go.
  if (media->useCount == 0 && g_global && g_global->tree) {
    auto global = EntryOf(g_global->tree, media);
    if (global != g_global->tree->byPath.end() && global->second.count == 0) Unlink(g_global->tree, global);
  }
  RaiseRefresh();
  DestroyWhenUnlisted(media);
  return S_OK;
}

// -1 means not listed, while 0 means listed without uses.
int MediaList::GetRefCount(const QZMEDIA* media) const {
  if (!tree || !media) return -1;
  auto it = EntryOf(tree, media);
  return it == tree->byPath.end() ? -1 : it->second.count;
}

HRESULT MediaList::RemoveByPath(const wchar_t* path) {
  if (!tree) return E_FAIL;
  if (!path) return E_INVALIDARG;
  if (tree->byPath.find(path) == tree->byPath.end()) return QZ_E_MEDIANOTFOUND;
  return RemoveEntry(path);
}

HRESULT MediaList::Clear() {
  if (!tree) return E_FAIL;
  // Paths are collected first because RemoveEntry erases entries and may destroy records, which
  // would break a walk over the map.
  std::vector<std::wstring> unused;
  for (auto& [key, entry] : tree->byPath)
    if (entry.count == 0) unused.push_back(key);
  for (const std::wstring& key : unused) {
    if (tree->byPath.find(key) == tree->byPath.end()) continue;  // gone with an earlier one
    HRESULT hr = RemoveEntry(key.c_str());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MediaList::ReleaseAll() {
  if (!tree) return S_FALSE;
  // Takes the first entry anew on each pass, since Unlink erases it. Uses do not hold anything
  // back here: the counts are subtracted, and only records held by other lists survive.
  while (!tree->byPath.empty()) {
    QZMEDIA* media = tree->byPath.begin()->second.media;
    Unlink(tree, tree->byPath.begin());
    DestroyWhenUnlisted(media);
  }
  return S_OK;
}

// Returns the first sub-clip in path order whose path starts with the prefix for these sources and
// passes the tests chosen by `flags`. With flags of 0 the prefix alone decides.
HRESULT MediaList::FindByRange(const wchar_t* sourceText, int64_t start, int64_t length, int64_t tolerance,
                               int32_t reversed, const Stereo3DLayout* layout, QZMEDIA** media, DWORD flags) const {
  if (media) *media = nullptr;
  if (!sourceText || !media) return E_POINTER;
  if (flags && !(flags & MEDIALIST_RANGE_ANY)) return E_NOTIMPL;
  if (!tree) return E_FAIL;
  wchar_t prefix[520];
  if (MetaMediaPath_SubClipPrefix(prefix, ARRAYSIZE(prefix), sourceText) != S_OK) return QZ_E_MEDIANOTFOUND;
  const int prefixChars = lstrlenW(prefix);
  int sources = 1;
  // Counts the sources by their bars: "a.wav|b.wav" has one bar and so two sources.
  for (const wchar_t* p = sourceText; *p; ++p) sources += *p == L'|';
  const int64_t slack = tolerance < 0 ? 0 : tolerance;
  for (auto& [key, entry] : tree->byPath) {
    // The length test comes first so that the comparison does not run past the end of a shorter
    // key.
    if (static_cast<int>(key.size()) < prefixChars ||
        CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, key.c_str(), prefixChars, prefix, prefixChars) != CSTR_EQUAL)
      continue;
    MetaMediaDescriptor d;
    if (FAILED(MetaMediaPath_Parse(key.c_str(), &d))) continue;
    // The number of ranges must equal the number of sources, and start and length may each be off
    // by the tolerance. With start 1000 and tolerance 10, first starts from 990 to 1010 pass. A
    // negative tolerance counts as 0, and only the first range's start is compared.
    if (flags & MEDIALIST_RANGE_SPAN) {
      const int count = d.rangeCount > 0 ? d.rangeCount : 1;
      if (count != sources || d.starts[0] < start - slack || d.starts[0] > start + slack ||
          d.length < length - slack || d.length > length + slack)
        continue;
    }
    if ((flags & MEDIALIST_RANGE_REVERSED) && (d.reversed != 0) != (reversed != 0)) continue;
    // Without a layout to compare with, the flag has no effect.
    if ((flags & MEDIALIST_RANGE_LAYOUT) && layout && Stereo3DLayout::Differs(&d.layout, layout)) continue;
    *media = entry.media;
    return S_OK;
  }
  return QZ_E_MEDIANOTFOUND;
}

HRESULT MediaList::ForEachSubClipOf(const wchar_t* sourcePath, HRESULT (*callback)(QZMEDIA*, void*),
                                    void* context) const {
  if (!sourcePath || !callback) return E_POINTER;
  if (!tree) return E_FAIL;
  std::vector<QZMEDIA*> matches;
  for (auto& [key, entry] : tree->byPath) {
    if (!IsSubClip(entry.media)) continue;
    for (const std::wstring& source : SourcesOf(entry.media))
      if (lstrcmpiW(source.c_str(), sourcePath) == 0) {
        // The break keeps a sub-clip that names the same source twice from being reported twice.
        matches.push_back(entry.media);
        break;
      }
  }
  for (QZMEDIA* media : matches) {
    HRESULT hr = callback(media, context);
    // Any answer but S_OK ends the walk and is passed on, S_FALSE included.
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

// Add serves as the callback, so the target lists the sub-clips without taking uses, and a failed
// Add stops the collection.
HRESULT MediaList::CollectSubClipsOf(const wchar_t* sourcePath, MediaList* target) const {
  if (!target) return E_POINTER;
  return ForEachSubClipOf(
      sourcePath, [](QZMEDIA* media, void* context) { return static_cast<MediaList*>(context)->Add(media); }, target);
}

// Entries and use counts stay as they are; only the readers are released.
HRESULT MediaList::ReleaseAllReaders() {
  if (!tree) return E_FAIL;
  for (auto& [key, entry] : tree->byPath) Media_ReleaseReaders(entry.media, FALSE);
  RaiseRefresh();
  return S_OK;
}

HRESULT MediaList::RecheckAll() {
  if (!tree) return E_FAIL;
  std::vector<QZMEDIA*> records;
  for (auto& [key, entry] : tree->byPath)
    if (!IsMetaMediaPath(entry.media->path)) records.push_back(entry.media);
  // Generated and other meta paths were left out above. S_OK from Media_CheckFileTime is the one
  // answer that marks a record as changed; failures pass without a report.
  for (QZMEDIA* media : records)
    if (Media_CheckFileTime(media) == S_OK) media->flags |= QZMEDIA_F_CHANGED | QZMEDIA_F_REFRESH;
  RaiseRefresh();
  return S_OK;
}

void MediaList::ClearChangedFlags() {
  if (!tree) return;
  for (auto& [key, entry] : tree->byPath) {
    QZMEDIA* media = entry.media;
    // The change is counted before its flag is cleared, once per record however often it was
    // marked. A record with the refresh flag alone does not count.
    if (media->flags & QZMEDIA_F_CHANGED) ++media->pictureChanges;
    media->flags &= ~(QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED);
  }
}

HRESULT MediaList::ReopenOffline() {
  if (!tree) return E_FAIL;
  std::vector<QZMEDIA*> offline;
  for (auto& [key, entry] : tree->byPath)
    if ((entry.media->flags & QZMEDIA_F_OFFLINE) && entry.media->useCount > 0) offline.push_back(entry.media);
  // Failures do not stop the loop, so every offline record in use gets its try. The result is
  // chosen at the end, and failed streams take precedence over media that stayed offline.
  bool failed = false, streamsFailed = false;
  for (QZMEDIA* media : offline) {
    HRESULT hr = Media_Reopen(media, FALSE);
    if (hr == QZ_S_STREAMSFAILED) streamsFailed = true;
    // A held medium or one already flagged as reopened does not count as a failure.
    if (FAILED(hr) && hr != QZ_E_MEDIAHELD && !(media->flags & QZMEDIA_F_REOPENED)) failed = true;
  }
  RaiseRefresh();
  if (streamsFailed) return QZ_S_STREAMSFAILED;
  return failed ? QZ_S_SOMEOFFLINE : S_OK;
}

// Gives the record of a path without taking a use. A record known program-wide is shared instead
// of made twice, and a new one is listed in both lists.
HRESULT MediaList::FindOrCreate(const wchar_t* path, const GUID* /*key*/, DWORD /*flags*/, QZMEDIA** media) {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  if (!tree) return E_FAIL;
  if (SUCCEEDED(FindByPath(path, media))) return S_OK;
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* record = nullptr;
  if (global && global != this) global->FindByPath(path, &record);
  bool created = false;
  if (!record) {
    record = Media_Create(path);
    if (!record) return E_OUTOFMEMORY;
    created = true;
  }
  HRESULT hr = AddRef(record, 0);
  if (SUCCEEDED(hr) && global && global != this && created) hr = global->AddRef(record, 0);
  if (FAILED(hr)) {
    // Undoes only what this call made: a new record is unlinked from both lists before it is
    // destroyed, while a record found in the program-wide list is left alone.
    if (created) {
      if (global && global != this && global->tree) {
        auto it = EntryOf(global->tree, record);
        if (it != global->tree->byPath.end()) Unlink(global->tree, it);
      }
      auto it = EntryOf(tree, record);
      if (it != tree->byPath.end()) Unlink(tree, it);
      DestroyWhenUnlisted(record);
    }
    return hr;
  }
  *media = record;
  return S_OK;
}

// A record already in this list is returned without a further use and with `added` at 0. One that
// enters the list here starts with one use, or with none in the program-wide list, and is
// announced through Media_NotifyAdded.
HRESULT MediaList::FindOrCreate(const wchar_t* path, const GUID* classId, QZMEDIA** media, DWORD flags, int* added,
                                WPARAM messageWord) {
  if (media) *media = nullptr;
  if (added) *added = 0;
  if (!media) return E_POINTER;
  if (!path || !*path) return E_INVALIDARG;
  if (!tree) return E_FAIL;
  const bool keepFailed = (flags & MEDIALIST_KEEPFAILED) != 0;
  // Tries to reopen an offline record unless MEDIALIST_NOREOPEN is given. With
  // MEDIALIST_KEEPFAILED a failed try still counts as success, and the caller gets the record
  // offline.
  auto reopenIfOffline = [&](QZMEDIA* record) -> HRESULT {
    if (!(record->flags & QZMEDIA_F_OFFLINE) || (flags & MEDIALIST_NOREOPEN)) return S_OK;
    HRESULT hr = Media_Reopen(record, FALSE);
    // Open again on this use: its events take up the real frame on the next idle.
    if (!(record->flags & QZMEDIA_F_OFFLINE)) RaiseRefresh();
    return FAILED(hr) && !keepFailed ? hr : S_OK;
  };

  // 1. This list.
  QZMEDIA* record = nullptr;
  if (SUCCEEDED(FindByPath(path, &record))) {
    HRESULT hr = reopenIfOffline(record);
    if (FAILED(hr)) return hr;
    *media = record;
    return S_OK;
  }
  MediaList* global = MediaList_GetGlobal();
  const bool project = !IsGlobal();
  bool wasAdded = false;
  // 2. The program-wide list.
  if (project && !(flags & MEDIALIST_NOGLOBAL) && global && SUCCEEDED(global->FindByPath(path, &record))) {
    HRESULT hr = AddRef(record, 1);
    if (FAILED(hr)) return hr;
    record->flags |= QZMEDIA_F_REFRESH;
    RaiseRefresh();
    wasAdded = true;
    hr = reopenIfOffline(record);
    if (FAILED(hr)) {
      // Takes back the use and the entry made above. The record itself survives because the
      // program-wide list still holds it.
      ReleaseEntry(record);
      return hr;
    }
  } else {
    // 3. A new record.
    HRESULT hr = Media_Create(path, classId, &record, this, 0);
    // With MEDIALIST_KEEPFAILED a failed open is accepted if it left a record; without a record
    // the error is returned in either case.
    if (FAILED(hr) && !(keepFailed && record)) {
      if (record) Media_Destroy(record);
      return hr;
    }
    hr = AddRef(record, project ? 1 : 0);
    if (SUCCEEDED(hr) && project && !(flags & MEDIALIST_NOGLOBAL)) {
      // Listed with 0 uses, so that the total comes from the lists that really use the record. If
      // this fails, the entry made just before is unlinked, and the record is then destroyed.
      hr = global ? global->AddRef(record, 0) : E_FAIL;
      if (FAILED(hr)) {
        auto it = EntryOf(tree, record);
        if (it != tree->byPath.end()) Unlink(tree, it);
      }
    }
    if (FAILED(hr)) {
      DestroyWhenUnlisted(record);
      return hr;
    }
    record->flags |= QZMEDIA_F_REFRESH;
    if (!project)
      for (int i = 0; i < record->streamCount; ++i) {
        MediaStream& s = record->streams[i];
        if ((s.flags & MEDIASTREAM_F_PROXYHINTS) && !(s.flags & MEDIASTREAM_F_OPENFAILED))
          s.flags &= ~(MEDIASTREAM_F_NOTOPENED | MEDIASTREAM_F_OPENFAILED);
      }
    RaiseRefresh();
    wasAdded = true;
  }
  if (wasAdded) {
    if (added) *added = 1;
    Media_NotifyAdded(record, messageWord);
  }
  *media = record;
  return S_OK;
}

// Begin and end calls must be paired. The counter is atomic and operations may nest: two begun and
// one ended leave 1.
void Media_BeginOperation() { ++g_operationsInProgress; }
void Media_EndOperation() { --g_operationsInProgress; }
LONG Media_OperationsInProgress() { return g_operationsInProgress.load(); }

// Created on first use and published only once its tree exists. It has no owner. After
// MediaList_DestroyGlobal the next call builds a new tree in the same storage.
MediaList* MediaList_GetGlobal() {
  if (g_global) return g_global;
  static MediaList storage{};
  if (FAILED(storage.CreateTree(nullptr))) return nullptr;
  g_global = &storage;
  return g_global;
}

// Goes by the records' totals, not by the program-wide list's own counts, which may be 0 for a
// medium in use elsewhere. Without a list nothing counts as used.
BOOL MediaList_NoneInUse() {
  if (!g_global) return TRUE;
  bool used = false;
  g_global->ForEach(
      [](QZMEDIA* media, void* context) {
        if (media && media->useCount > 0) *static_cast<bool*>(context) = true;
      },
      &used);
  return used ? FALSE : TRUE;
}

void MediaList_DestroyGlobal() {
  if (!g_global) return;
  // Clear runs while the list is still the program-wide one, so it skips records in use elsewhere.
  // DestroyTree then unlinks the rest, and records held by other lists outlive it.
  g_global->Clear();
  MediaList* list = g_global;
  g_global = nullptr;
  list->DestroyTree();
}
