/*
 * Keeps a device's patches in a vector sorted by value and its groups in a list that patches refer
 * to by position. Adding or changing a patch finds its place by binary search, and FindPatch
 * relies on that order when several entries match. Removing a patch, or moving it to another
 * group, can delete the group it left, which renumbers the later groups in the remaining patches.
 * Indexes and pointers a caller got earlier can therefore be out of date after an edit. Edits to
 * patches, groups and the display name set the modified flag; the other text setters leave it
 * alone.
 */
#include "midi/devices/patchdevice.h"

#include <algorithm>
#include <new>

std::wstring MidiDevice_Bounded(const std::wstring& text, size_t chars) {
  // The limit counts the terminator, so with 260 a text of 259 characters passes whole and one of
  // 260 loses its last. The limit must be at least 1, because chars - 1 would wrap around at 0.
  return text.size() < chars ? text : text.substr(0, chars - 1);
}

MidiPatchDevice::MidiPatchDevice(const wchar_t* portName)
    : flags_(portName ? (kMidiDevicePort | kMidiDeviceEmpty) : (kMidiDeviceUser | kMidiDeviceEmpty)) {
  if (portName) portName_ = MidiDevice_Bounded(portName, kMidiDeviceNameChars);
}

uint32_t MidiPatchDevice::Flags() const {
  // Both bits are masked out and then worked out from the lists, so a stale stored copy is not
  // reported.
  uint32_t flags = flags_ & ~(kMidiDeviceHasPatches | kMidiDeviceHasGroups);
  if (!patches_.empty()) flags |= kMidiDeviceHasPatches;
  if (!groups_.empty()) flags |= kMidiDeviceHasGroups;
  if (patches_.empty() && !(flags & kMidiDeviceKeepEmpty)) flags |= kMidiDeviceEmpty;
  return flags;
}

void MidiPatchDevice::SetModified(bool modified) {
  flags_ = modified ? (flags_ | kMidiDeviceModified) : (flags_ & ~kMidiDeviceModified);
}

void MidiPatchDevice::SetDisplayName(const std::wstring& text) {
  if (text.empty()) {
    name_.clear();
    displayName_.clear();
  } else {
    // The name stays as it is here, so DisplayName() goes on returning it until it is cleared.
    displayName_ = MidiDevice_Bounded(text, kMidiDeviceDescriptionChars);
  }
  SetModified(true);
}

void MidiPatchDevice::SetName(const std::wstring& text) { name_ = MidiDevice_Bounded(text, kMidiDeviceNameChars); }
void MidiPatchDevice::SetDescription(const std::wstring& text) {
  description_ = MidiDevice_Bounded(text, kMidiDeviceDescriptionChars);
}
void MidiPatchDevice::SetFilePath(const std::wstring& text) { path_ = MidiDevice_Bounded(text, kMidiDevicePathChars); }
void MidiPatchDevice::SetAttachedPortName(const std::wstring& text) {
  attachedPortName_ = MidiDevice_Bounded(text, kMidiDeviceNameChars);
}

const MidiPatch* MidiPatchDevice::Patch(int32_t index) const {
  return index >= 0 && index < PatchCount() ? &patches_[static_cast<size_t>(index)] : nullptr;
}

int32_t MidiPatchDevice::FindPatch(uint32_t value) const {
  using namespace patchvalue;
  for (size_t i = 0; i < patches_.size(); ++i) {
    // Only the low 24 bits take part in the match; the drum-kit flag and bits 24-30 are ignored on
    // both sides.
    const uint32_t stored = patches_[i].value;
    if (Program(stored) != Program(value)) continue;
    const bool anyBank = Msb(stored) == kAnyBank && Lsb(stored) == kAnyBank;
    // Among entries with the same top byte, one for a definite bank sorts before the any-bank one
    // and so wins. With 0x010005 and 0xFFFF05 stored, a search for 0x010005 gives the first, while
    // 0x020005 falls through to the second.
    if (anyBank || (Msb(stored) == Msb(value) && Lsb(stored) == Lsb(value))) return static_cast<int32_t>(i);
  }
  return -1;
}

HRESULT MidiPatchDevice::AddPatch(const MidiPatch& patch, int32_t* index) {
  // The upper bound puts a duplicate after its equals: adding 5 to the values 1, 5, 5, 9 gives
  // index 3.
  const auto at = std::upper_bound(patches_.begin(), patches_.end(), patch.value,
                                   [](uint32_t v, const MidiPatch& p) { return v < p.value; });
  try {
    MidiPatch stored = patch;
    stored.name = MidiDevice_Bounded(patch.name, kMidiPatchNameChars);
    const auto placed = patches_.insert(at, std::move(stored));
    if (index) *index = static_cast<int32_t>(placed - patches_.begin());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // A count of one means the device was empty until now, so both empty-state bits go together.
  if (patches_.size() == 1) flags_ &= ~(kMidiDeviceEmpty | kMidiDeviceKeepEmpty);
  SetModified(true);
  return S_OK;
}

void MidiPatchDevice::DropGroupIfUnused(int32_t group) {
  // This range test also keeps kMidiNoGroup (-1) away from DeleteGroup, which would take a
  // negative index as a request to remove every group.
  if (group < 0 || group >= GroupCount()) return;
  for (const MidiPatch& p : patches_)
    if (p.group == group) return;
  DeleteGroup(group);
}

HRESULT MidiPatchDevice::DeletePatch(int32_t index) {
  if (patches_.empty()) return S_FALSE;
  if (index < 0) {
    patches_.clear();
    groups_.clear();
    flags_ |= kMidiDeviceEmpty;
    SetModified(true);
    return S_OK;
  }
  if (index >= PatchCount()) return S_FALSE;
  // The group number has to be read before the erase, as the index then names another patch or
  // none.
  const int32_t group = patches_[static_cast<size_t>(index)].group;
  patches_.erase(patches_.begin() + index);
  SetModified(true);
  if (patches_.empty()) flags_ |= kMidiDeviceEmpty;
  // This runs after the erase so that the deleted patch no longer counts as a user of its group.
  DropGroupIfUnused(group);
  return S_OK;
}

HRESULT MidiPatchDevice::SetPatch(int32_t index, const MidiPatch& patch, int32_t* newIndex) {
  if (index < 0 || index >= PatchCount()) return S_FALSE;
  const int32_t formerGroup = patches_[static_cast<size_t>(index)].group;
  // Starting from the stored patch keeps its reserved field, which the caller's patch does not
  // replace.
  MidiPatch changed = patches_[static_cast<size_t>(index)];
  changed.value = patch.value;
  changed.name = MidiDevice_Bounded(patch.name, kMidiPatchNameChars);
  changed.group = patch.group;
  patches_.erase(patches_.begin() + index);
  // The search runs on the list without the old entry, so the position found is already the final
  // one and a patch with an unchanged value lands after its equals.
  const auto at = std::upper_bound(patches_.begin(), patches_.end(), changed.value,
                                   [](uint32_t v, const MidiPatch& p) { return v < p.value; });
  const auto placed = patches_.insert(at, std::move(changed));  // the erase left the room
  if (newIndex) *newIndex = static_cast<int32_t>(placed - patches_.begin());
  SetModified(true);
  // The patch already carries its new group here, so the scan sees the final state. Dropping the
  // former group can lower the patch's own group number by one.
  if (formerGroup != patch.group) DropGroupIfUnused(formerGroup);
  return S_OK;
}

const std::wstring* MidiPatchDevice::Group(int32_t index) const {
  return index >= 0 && index < GroupCount() ? &groups_[static_cast<size_t>(index)] : nullptr;
}

int32_t MidiPatchDevice::FindGroup(const std::wstring& name) const {
  for (size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i] == name) return static_cast<int32_t>(i);
  return -1;
}

HRESULT MidiPatchDevice::AddGroup(const std::wstring& name, int32_t* index) {
  // The name is cut before the search, so a text that is too long matches the cut form stored
  // earlier instead of being added twice.
  const std::wstring bounded = MidiDevice_Bounded(name, kMidiGroupNameChars);
  if (bounded.find_first_not_of(L" \t") == std::wstring::npos) return S_FALSE;
  const int32_t existing = FindGroup(bounded);
  if (existing >= 0) {
    if (index) *index = existing;
    return S_OK;
  }
  try {
    groups_.push_back(bounded);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (index) *index = GroupCount() - 1;
  SetModified(true);
  return S_OK;
}

HRESULT MidiPatchDevice::DeleteGroup(int32_t index) {
  if (groups_.empty()) return S_FALSE;
  if (index < 0) {
    groups_.clear();
    SetModified(true);
    return S_OK;
  }
  if (index >= GroupCount()) return S_FALSE;
  groups_.erase(groups_.begin() + index);
  // With groups 0, 1 and 2, deleting 1 leaves its patches without a group and turns 2 into 1, so
  // each patch still names the same text.
  for (MidiPatch& p : patches_) {
    if (p.group == index) p.group = kMidiNoGroup;
    else if (p.group > index) --p.group;  // later groups moved one forward
  }
  SetModified(true);
  return S_OK;
}

HRESULT MidiPatchDevice::SetGroup(int32_t index, const std::wstring& name) {
  const std::wstring bounded = MidiDevice_Bounded(name, kMidiGroupNameChars);
  // The search covers the group itself too, so giving a group the name it already has returns
  // S_FALSE and does not mark the device modified.
  if (index < 0 || index >= GroupCount() || FindGroup(bounded) >= 0) return S_FALSE;
  groups_[static_cast<size_t>(index)] = bounded;
  SetModified(true);
  return S_OK;
}
