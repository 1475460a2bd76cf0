/*
 * Serves script calls on one kind of the current project's markers, the kind being fixed when the
 * object is made. Call answers the reads itself, sends new markers to Add, and sends puts,
 * SetCommand and Remove to Change. Plain markers and regions share one list, as do the two CD
 * kinds; Belongs tells them apart for counting and indexing, while a lookup by id covers the whole
 * shared list. Edits check their arguments, open a change, record undo, alter the list and end in
 * Commit. Add relies on the list being in position order, which is why a changed position sorts it
 * again.
 */
#include "scripting/objects/marker.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "scripting/bstr.h"
#include "scripting/paths.h"

namespace {

enum : DISPID {
  kKind = kFirstMemberId,
  kMarkerCount,
  kMarkerIdAt,
  kIndexOf,
  kMarkerPosition,
  kMarkerLength,
  kMarkerName,
  kNumber,
  kCommand,
  kParameter,
  kSetCommand,
  kMarkerAddId,
  kMarkerRemove,
};

// Position, Length and Name can also be assigned; Call refuses a put on the others.
constexpr ScriptMember kMarkerMembers[] = {
    {L"Kind", kKind},         {L"Count", kMarkerCount},         {L"IdAt", kMarkerIdAt},     {L"IndexOf", kIndexOf},
    {L"Position", kMarkerPosition}, {L"Length", kMarkerLength},       {L"Name", kMarkerName},     {L"Number", kNumber},
    {L"Command", kCommand},   {L"Parameter", kParameter}, {L"SetCommand", kSetCommand},
    {L"Add", kMarkerAddId},           {L"Remove", kMarkerRemove},
};

// The command text's buffers.
constexpr size_t kCommandChars = 1000, kParameterChars = 4000, kJoinedChars = 4000;
// The extra block of a CD index marker: 32 bytes, the first word 1.
constexpr uint32_t kCdExtraBytes = 32;

// The last id given out. It starts at 0 and is raised before use, so the first id is 1 and a
// scriptId of 0 can mean "none yet".
LONG g_lastMarkerId = 0;

// The list's items are themselves pointers, hence the extra dereference. The index is not checked;
// callers keep it below the count.
_qzmarker* At(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

// Null covers both a missing project and an unknown kind, so callers need a single check.
tQZLIST* ListOf(QZPROJECT* project, LONG kind) {
  if (!project) return nullptr;
  switch (kind) {
    case kScriptMarkers:
    case kScriptRegions:
      return project->markers;
    case kScriptCdMarkers:
    case kScriptCdRegions:
      return project->cdTracks;
    case kScriptCommandMarkers:
      return project->commandMarkers;
    default:
      return nullptr;
  }
}

// Follows the pairing in ListOf: kinds that share a list share an undo kind, and regions fall to
// the last case with the plain markers.
int UndoKind(LONG kind) {
  return kind == kScriptCommandMarkers                          ? kUndoKindCommandMarkers
         : kind == kScriptCdMarkers || kind == kScriptCdRegions ? kUndoKindCdMarkers
                                                                : kUndoKindMarkers;
}

// Gives the marker an id on first request and the same one from then on. Until then FindById
// cannot reach it.
uint32_t IdOf(_qzmarker* marker) {
  if (!marker->scriptId) marker->scriptId = ScriptMarker_NewId();
  return marker->scriptId;
}

// The first record of the list with the id, of any kind; -1 when none.
int FindById(const tQZLIST* list, LONG id) {
  // Markers without an id hold 0, so looking for 0 would otherwise match the first of them.
  if (id <= 0) return -1;
  for (int i = 0; i < list->count; ++i)
    if (At(list, i)->scriptId == static_cast<uint32_t>(id)) return i;
  return -1;
}

// Compares instead of subtracting, since a 64-bit difference may not fit an int: positions 0 and
// 4294967296 would come out equal once cut to 32 bits.
int ComparePositions(void*, const void* a, const void* b) {
  const int64_t x = (*static_cast<_qzmarker* const*>(a))->position, y = (*static_cast<_qzmarker* const*>(b))->position;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Copies the text into a block that std::free can release, as Change does with the old name or
// comment. The zeroed extra character ends the string: "AB" takes three.
HRESULT NewText(const wchar_t* text, wchar_t** out) {
  const size_t length = wcslen(text);
  auto* copy = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text, length * sizeof(wchar_t));
  *out = copy;
  return S_OK;
}

}  // namespace

// The increment is atomic, so callers on different threads do not draw the same id.
uint32_t ScriptMarker_NewId() { return static_cast<uint32_t>(InterlockedIncrement(&g_lastMarkerId)); }

HRESULT ScriptMarkerObject::Create(ScriptRoot* root, LONG kind, ScriptMarkerObject** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // The kinds run from 1 to 5 without gaps, so two comparisons cover them.
  if (kind < kScriptMarkers || kind > kScriptCommandMarkers) return E_FAIL;
  *out = new (std::nothrow) ScriptMarkerObject(root, kind);
  return *out ? S_OK : E_OUTOFMEMORY;
}

const ScriptMember* ScriptMarkerObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kMarkerMembers) / sizeof(kMarkerMembers[0]));
  return kMarkerMembers;
}

// Command markers have a list to themselves and need no test. Otherwise the region bit must agree
// with the kind: a record with the bit set belongs to a regions object and not to a markers
// object.
bool ScriptMarkerObject::Belongs(const _qzmarker* marker) const {
  if (kind_ == kScriptCommandMarkers) return true;
  const bool region = (marker->flags & QZMARKER_F_REGION) != 0;
  return region == (kind_ == kScriptRegions || kind_ == kScriptCdRegions);
}

// The common end of every edit; its result becomes the script call's result, or for Add decides
// whether the id is returned.
HRESULT ScriptMarkerObject::Commit(QZPROJECT* project) {
  Project_SetChanged(project, QZCHANGE_MARKERS);
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);
  return NotifyChange();
}

// Takes a position, then an optional length and an optional name; a missing length counts as 0.
HRESULT ScriptMarkerObject::Add(const ScriptArgs& args, VARIANT* result) {
  int64_t position = 0, length = 0;
  HRESULT hr = args.Int64(0, &position);
  if (FAILED(hr)) return hr;
  if (args.Has(1) && FAILED(hr = args.Int64(1, &length))) return hr;
  BSTR name = nullptr;
  if (args.Has(2) && FAILED(hr = args.Text(2, &name))) return hr;
  const BstrBuffer buffer(name);
  SysFreeString(name);
  // Checked only after the name is freed, so this return leaks nothing.
  if (position < 0 || length < 0) return E_INVALIDARG;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  QZPROJECT* project = change.Project();
  tQZLIST* list = ListOf(project, kind_);
  if (!list) return E_FAIL;
  if (ScriptPath_UndoOpen(project)) UndoRecordMarker(project, nullptr, UndoKind(kind_));
  _qzmarker* marker = nullptr;
  // A length makes a region, whichever kind adds it.
  const uint16_t flags = length > 0 ? QZMARKER_F_REGION : 0;
  if (FAILED(hr = Marker_Create(&marker, position, length, flags, buffer.Text(), nullptr))) return hr;
  // Plain markers and regions draw from one set of numbers because they share the list. The search
  // runs before the new marker is in it.
  marker->number = kind_ == kScriptMarkers || kind_ == kScriptRegions ? MarkerList_FindFreeNumber(list) : 0;
  if (kind_ == kScriptCdMarkers) {
    // The block comes zeroed, so only its first word needs a value. CD regions get no such block.
    marker->extra = std::calloc(1, kCdExtraBytes);
    if (!marker->extra) {
      Marker_Free(marker);
      return E_OUTOFMEMORY;
    }
    *static_cast<uint32_t*>(marker->extra) = 1;
    marker->extraSize = kCdExtraBytes;
    marker->tag = QZMARKER_TAG_CDTRACK;
  }
  // Gives the new marker its id and keeps a copy, so the marker is not read again after Commit.
  const LONG id = static_cast<LONG>(IdOf(marker));
  // After the markers at or before its position.
  int at = 0;
  while (at < list->count && At(list, at)->position <= position) ++at;
  // With positions 10, 20, 20 and 30, a new 20 goes in at index 3, before the 30. The list stores
  // the pointer, so the marker is this method's to free only while the insert has not succeeded.
  if (FAILED(hr = QzList_InsertList(list, at, &marker, 1))) {
    Marker_Free(marker);
    return hr;
  }
  if (FAILED(hr = Commit(project))) return hr;
  return ScriptResult_Long(result, id);
}

// Handles the puts, SetCommand and Remove. Argument 0 is the marker id and the new value follows;
// all arguments are read before the list is searched.
HRESULT ScriptMarkerObject::Change(DISPID id, const ScriptArgs& args) {
  LONG markerId = 0;
  HRESULT hr = args.Long(0, &markerId);
  if (FAILED(hr)) return hr;
  int64_t value = 0;
  BSTR first = nullptr, second = nullptr;
  if (id == kMarkerPosition || id == kMarkerLength) {
    if (FAILED(hr = args.Int64(1, &value))) return hr;
    if (value < 0) return E_INVALIDARG;
  } else if (id == kMarkerName || id == kSetCommand) {
    if (FAILED(hr = args.Text(1, &first))) return hr;
    if (id == kSetCommand && args.Has(2) && FAILED(hr = args.Text(2, &second))) {
      // The common release below is not reached from here, so the first text is freed now.
      SysFreeString(first);
      return hr;
    }
  }
  const BstrBuffer firstText(first), secondText(second);
  // Either may be null, which SysFreeString accepts. Both are freed before the kind and lookup
  // checks, so those can return directly.
  SysFreeString(first);
  SysFreeString(second);
  if (id == kSetCommand && kind_ != kScriptCommandMarkers) return E_FAIL;
  QZPROJECT* project = ScriptPath_CurrentProject();
  tQZLIST* list = ListOf(project, kind_);
  if (!list) return E_FAIL;
  // Belongs is not asked, so a markers object can also change a region of the shared list when
  // given its id.
  const int index = FindById(list, markerId);
  if (index < 0) return E_FAIL;
  ScriptProjectChange change;
  if (FAILED(change.Result())) return change.Result();
  if (ScriptPath_UndoOpen(project)) UndoRecordMarker(project, nullptr, UndoKind(kind_));
  _qzmarker* marker = At(list, index);
  switch (id) {
    case kMarkerPosition:
      marker->position = value;
      // Sorting moves the pointers within the list, so index may no longer fit this marker
      // afterwards; the marker pointer still does.
      if (FAILED(hr = QzList_Sort(list, nullptr, &ComparePositions))) return hr;
      break;
    case kMarkerLength:
      // The region bit stays as it is.
      marker->length = value;
      break;
    case kMarkerName: {
      wchar_t* copy = nullptr;
      // The copy is made before the old name is freed, so running out of memory leaves the marker
      // with its old name.
      if (FAILED(hr = NewText(firstText.Text(), &copy))) return hr;
      std::free(marker->name);
      marker->name = copy;
      break;
    }
    case kSetCommand: {
      wchar_t joined[kJoinedChars];
      // Command and parameter are kept as one joined text in the marker's comment, which the
      // Command and Parameter reads split again. Any failure to join is reported as E_FAIL.
      if (FAILED(CommandMarker_JoinText(joined, kJoinedChars, firstText.Text(), secondText.Text()))) return E_FAIL;
      wchar_t* copy = nullptr;
      if (FAILED(hr = NewText(joined, &copy))) return hr;
      std::free(marker->comment);
      marker->comment = copy;
      break;
    }
    case kMarkerRemove:
      // Taken out of the list before it is freed, so the list does not hold a freed pointer; if
      // the removal fails, the marker stays.
      if (FAILED(hr = QzList_DeleteList(list, index, 1, 0))) return hr;
      Marker_Free(marker);
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  return Commit(project);
}

HRESULT ScriptMarkerObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && id != kMarkerPosition && id != kMarkerLength && id != kMarkerName) return DISP_E_MEMBERNOTFOUND;
  if (put || id == kSetCommand || id == kMarkerRemove) return Change(id, args);
  if (id == kMarkerAddId) return Add(args, result);
  if (id == kKind) return ScriptResult_Long(result, kind_);
  tQZLIST* list = ListOf(ScriptPath_CurrentProject(), kind_);
  if (!list) return E_FAIL;
  if (id == kMarkerCount || id == kMarkerIdAt) {
    // Stays -1 for Count, which no position equals, so the loop runs through the whole list and
    // seen ends as the total.
    LONG wanted = -1;
    HRESULT hr = S_OK;
    if (id == kMarkerIdAt && FAILED(hr = args.Long(0, &wanted))) return hr;
    LONG seen = 0;
    for (int i = 0; i < list->count; ++i) {
      if (!Belongs(At(list, i))) continue;
      // Compares the position among this kind, then counts it. In a list of marker, region,
      // marker, IdAt(1) on a markers object skips the region and gives the third record. A
      // negative or too large index matches nothing and ends as E_FAIL.
      if (seen++ == wanted) return ScriptResult_Long(result, static_cast<LONG>(IdOf(At(list, i))));
    }
    return id == kMarkerCount ? ScriptResult_Long(result, seen) : E_FAIL;
  }
  LONG markerId = 0;
  const HRESULT hr = args.Long(0, &markerId);
  if (FAILED(hr)) return hr;
  const int index = FindById(list, markerId);
  if (index < 0) return E_FAIL;
  const _qzmarker* marker = At(list, index);
  switch (id) {
    case kIndexOf: {
      // Among the markers of this kind only.
      if (!Belongs(marker)) return E_FAIL;
      LONG before = 0;
      // Counts the earlier records of the same kind: in marker, region, marker, the last has list
      // index 2 but gives 1, the index IdAt takes.
      for (int i = 0; i < index; ++i) before += Belongs(At(list, i)) ? 1 : 0;
      return ScriptResult_Long(result, before);
    }
    case kMarkerPosition:
      return ScriptResult_Int64(result, marker->position);
    case kMarkerLength:
      return ScriptResult_Int64(result, marker->length);
    case kMarkerName:
      return ScriptResult_Text(result, marker->name);
    case kNumber:
      return ScriptResult_Long(result, static_cast<LONG>(marker->number));
    case kCommand:
    case kParameter: {
      if (kind_ != kScriptCommandMarkers) return E_FAIL;
      wchar_t command[kCommandChars], parameter[kParameterChars];
      CommandMarker_SplitText(command, kCommandChars, parameter, kParameterChars, marker->comment);
      return ScriptResult_Text(result, id == kCommand ? command : parameter);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
