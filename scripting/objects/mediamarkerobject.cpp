/*
 * Answers a script's questions about one kind of marker from a list copied out of a media file.
 * Create checks the kind and Load fills and sorts the list once; Call then works on that copy and
 * never goes back to the file. The list mixes plain markers, regions and command markers, so
 * counts and indexes pass each entry through KindOf. The ids run parallel to the list, which
 * therefore must not be reordered or resized after Load.
 */
#include "scripting/objects/mediamarkerobject.h"

#include <algorithm>
#include <new>

#include "media/mediarecord.h"
#include "model/core/commandmarker.h"
#include "scripting/objectkeys.h"
#include "scripting/objects/marker.h"
#include "scripting/paths.h"

namespace {

enum : DISPID {
  kMediaMarkerKind = kFirstMemberId,
  kMediaMarkerCount,
  kMediaMarkerIdAt,
  kMediaMarkerIndexOf,
  kMediaMarkerPosition,
  kMediaMarkerLength,
  kMediaMarkerName,
  kMediaMarkerCommand,
  kMediaMarkerParameter,
  kMediaMarkerSetCommand,
  kMediaMarkerAdd,
  kMediaMarkerRemove,
};

constexpr ScriptMember kMediaMarkerMembers[] = {
    {L"Kind", kMediaMarkerKind},         {L"Count", kMediaMarkerCount},         {L"IdAt", kMediaMarkerIdAt},       {L"IndexOf", kMediaMarkerIndexOf},
    {L"Position", kMediaMarkerPosition}, {L"Length", kMediaMarkerLength},       {L"Name", kMediaMarkerName},       {L"Command", kMediaMarkerCommand},
    {L"Parameter", kMediaMarkerParameter}, {L"SetCommand", kMediaMarkerSetCommand}, {L"Add", kMediaMarkerAdd},     {L"Remove", kMediaMarkerRemove},
};

// The command text's buffers, as the project's command markers split it.
constexpr size_t kMediaCommandChars = 1000, kMediaParameterChars = 4000;

}  // namespace

HRESULT ScriptMediaMarkerObject::Create(ScriptRoot* root, LONG mediaId, LONG kind, ScriptMediaMarkerObject** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (kind < kScriptMediaMarkers || kind > kScriptMediaCommandMarkers) return E_FAIL;
  auto* made = new (std::nothrow) ScriptMediaMarkerObject(root, kind);
  if (!made) return E_OUTOFMEMORY;
  // A failed load does not fail the creation: the result stays in loaded_, where IdAt and IndexOf
  // return it, while Count answers 0.
  made->Load(mediaId);
  *out = made;
  return S_OK;
}

// The file's markers, regions and caption markers, in position order.
void ScriptMediaMarkerObject::Load(LONG mediaId) {
  QZMEDIA* media = ScriptKey_Media(ScriptPath_CurrentProject(), mediaId);
  // Leaves loaded_ at its initial E_FAIL.
  if (!media || (media->flags & QZMEDIA_F_OFFLINE)) return;
  loaded_ = media->ReadMediaMarkers(&list_, TRUE);
  if (FAILED(loaded_)) {
    // Drops entries read before the failure, so the list stays as empty as the ids.
    list_.clear();
    return;
  }
  // Other success codes become S_OK, because Call takes anything else in loaded_ as a reason to
  // stop.
  loaded_ = S_OK;
  // Entries at the same position keep the order they were read in, which keeps their indexes
  // predictable.
  std::stable_sort(list_.begin(), list_.end(),
                   [](const MediaMarkerEntry& a, const MediaMarkerEntry& b) { return a.position < b.position; });
  // Sized after the sort, so that ids_[i] belongs to list_[i].
  ids_.assign(list_.size(), 0);
}

const ScriptMember* ScriptMediaMarkerObject::Members(int* count) const {
  *count = static_cast<int>(sizeof(kMediaMarkerMembers) / sizeof(kMediaMarkerMembers[0]));
  return kMediaMarkerMembers;
}

// A region by its region bit, else a command marker by its command text, else a marker.
LONG ScriptMediaMarkerObject::KindOf(const MediaMarkerEntry& entry) const {
  // The region test goes first: a region that also has comment text counts as a region, and each
  // entry has exactly one kind.
  if (entry.region) return kScriptMediaRegions;
  return entry.comment.empty() ? kScriptMediaMarkers : kScriptMediaCommandMarkers;
}

int ScriptMediaMarkerObject::FindById(LONG id) const {
  // Zero marks an entry without an id, so searching for it would wrongly match the first such
  // entry.
  if (id <= 0) return -1;
  for (size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == static_cast<uint32_t>(id)) return static_cast<int>(i);
  return -1;
}

uint32_t ScriptMediaMarkerObject::IdOf(size_t entry) {
  // An id is drawn once and kept, so asking again for the same entry gives the same id.
  if (!ids_[entry]) ids_[entry] = ScriptMarker_NewId();
  return ids_[entry];
}

HRESULT ScriptMediaMarkerObject::Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) {
  // The markers of a file are not a script's to change.
  if (flags == DISPATCH_PROPERTYPUT || id == kMediaMarkerSetCommand || id == kMediaMarkerAdd || id == kMediaMarkerRemove) return E_NOTIMPL;
  switch (id) {
    case kMediaMarkerKind:
      return ScriptResult_Long(result, kind_);
    case kMediaMarkerCount: {
      LONG count = 0;
      for (const MediaMarkerEntry& entry : list_) count += KindOf(entry) == kind_ ? 1 : 0;
      return ScriptResult_Long(result, count);
    }
    case kMediaMarkerIdAt: {
      if (loaded_ != S_OK) return loaded_;
      LONG wanted = 0;
      const HRESULT hr = args.Long(0, &wanted);
      if (FAILED(hr)) return hr;
      LONG seen = 0;
      // The counter moves on entries of this kind only. With marker, region, marker and index 1
      // wanted in a markers object, the third entry is answered. A negative or too large index
      // runs off the end to E_FAIL.
      for (size_t i = 0; i < list_.size(); ++i)
        if (KindOf(list_[i]) == kind_ && seen++ == wanted) return ScriptResult_Long(result, static_cast<LONG>(IdOf(i)));
      return E_FAIL;
    }
    default:
      break;
  }
  // From here on, argument 0 of every remaining member is a marker id, and IdAt must have given it
  // out for FindById to know it.
  if (id == kMediaMarkerIndexOf && loaded_ != S_OK) return loaded_;
  LONG markerId = 0;
  const HRESULT hr = args.Long(0, &markerId);
  if (FAILED(hr)) return hr;
  const int at = FindById(markerId);
  if (id == kMediaMarkerIndexOf) {
    if (at < 0 || KindOf(list_[at]) != kind_) return E_FAIL;
    LONG before = 0;
    // The reverse of IdAt: the index is the number of earlier entries of the same kind.
    for (int i = 0; i < at; ++i) before += KindOf(list_[i]) == kind_ ? 1 : 0;
    return ScriptResult_Long(result, before);
  }
  // An unknown id gives E_UNEXPECTED here but E_FAIL from IndexOf.
  if (at < 0) return E_UNEXPECTED;
  const MediaMarkerEntry& entry = list_[at];
  switch (id) {
    case kMediaMarkerPosition:
      return ScriptResult_Int64(result, entry.position);
    case kMediaMarkerLength:
      return ScriptResult_Int64(result, entry.length);
    case kMediaMarkerName:
      return ScriptResult_Text(result, entry.name.c_str());
    case kMediaMarkerCommand:
    case kMediaMarkerParameter: {
      wchar_t command[kMediaCommandChars], parameter[kMediaParameterChars];
      // Both parts come from the one comment text, split anew on each call; the member asked for
      // picks the buffer returned.
      CommandMarker_SplitText(command, kMediaCommandChars, parameter, kMediaParameterChars, entry.comment.c_str());
      return ScriptResult_Text(result, id == kMediaMarkerCommand ? command : parameter);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
