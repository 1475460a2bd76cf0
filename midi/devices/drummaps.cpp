/*
 * Builds drum maps over shared kit tables: a map owns its texts and flags but only points at the
 * kit, which therefore must outlive it.
 */
#include "midi/devices/drummaps.h"

#include "midi/devices/patchdevice.h"

namespace {
constexpr wchar_t kBuiltInDeviceName[] = L"GM2 Device";
}

MidiDrumMap::MidiDrumMap(const MidiDrumKit& kit)
    : kit_(&kit),
      flags_(kMidiDrumMapBuiltIn | kMidiDrumMapReadOnly),
      patch_(patchvalue::Make(kit.program, 0, 0)),
      name_(kit.name),
      deviceName_(kBuiltInDeviceName),
      summary_(std::wstring(L"Default General MIDI 2 ") + kit.name + L" Drum Kit") {}

void MidiDrumMap::SetName(const std::wstring& text) {
  name_ = MidiDevice_Bounded(text, kMidiDeviceNameChars);
  flags_ |= kMidiDrumMapModified;
}
void MidiDrumMap::SetDeviceName(const std::wstring& text) {
  deviceName_ = MidiDevice_Bounded(text, kMidiDeviceNameChars);
  flags_ |= kMidiDrumMapModified;
}
void MidiDrumMap::SetSummary(const std::wstring& text) {
  summary_ = MidiDevice_Bounded(text, kMidiDeviceDescriptionChars);
  flags_ |= kMidiDrumMapModified;
}

// The bit is added on reading, so patch_ may be stored with or without it.
uint32_t MidiDrumMap::KitPatch() const { return patch_ | patchvalue::kDrumKit; }

HRESULT MidiDrumMap::SetKitPatch(uint32_t value) {
  if (flags_ & (kMidiDrumMapBuiltIn | kMidiDrumMapReadOnly)) return S_FALSE;
  patch_ = value;
  return S_OK;
}

// Relies on ascending rows and at least one key; the Standard kit gives 27 and 87.
void MidiDrumMap::KeyRange(int32_t* lowest, int32_t* highest) const {
  *lowest = kit_->keys[0].note;
  *highest = kit_->keys[kit_->keyCount - 1].note;
}

// Gives a row position, not a note: note 36 is row 9 of the Standard kit.
int32_t MidiDrumMap::FindKey(int32_t note) const {
  for (int32_t i = 0; i < kit_->keyCount; ++i)
    if (kit_->keys[i].note == note) return i;
  return -1;
}

const MidiDrumKey* MidiDrumMap::Key(int32_t index) const {
  return index >= 0 && index < kit_->keyCount ? &kit_->keys[index] : nullptr;
}
