// Drum maps: the names of a drum kit's keys, the device the map is meant for
// and the program (patch) that selects the kit. The nine built-in maps are
// the General MIDI 2 percussion sets; they are read-only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct MidiDrumKey {
  int32_t note;
  const wchar_t* name;
};

// One built-in kit: its name, the program that selects it and its keys (one
// row per note of its range, ascending).
struct MidiDrumKit {
  const wchar_t* name;
  uint32_t program;
  const MidiDrumKey* keys;
  int32_t keyCount;
};

constexpr int32_t kMidiDrumKitCount = 9;
// The built-in kits in order: Standard, Room, Power, Electronic, Analog,
// Jazz, Brush, Orchestra, SFX.
const MidiDrumKit& MidiDrumKit_BuiltIn(int32_t kit);

enum : uint32_t {
  kMidiDrumMapBuiltIn = 0x1,
  kMidiDrumMapReadOnly = 0x4,
  kMidiDrumMapModified = 0x10,
};

class MidiDrumMap {
 public:
  // A built-in map over the kit: flags built-in and read-only, its summary
  // "Default General MIDI 2 <kit> Drum Kit", its device "GM2 Device".
  explicit MidiDrumMap(const MidiDrumKit& kit);

  bool IsReadOnly() const { return (flags_ & kMidiDrumMapReadOnly) != 0; }
  bool IsModified() const { return (flags_ & kMidiDrumMapModified) != 0; }
  const std::wstring& Name() const { return name_; }
  const std::wstring& DeviceName() const { return deviceName_; }
  const std::wstring& Summary() const { return summary_; }
  // The setters mark the map modified.
  void SetName(const std::wstring& text);
  void SetDeviceName(const std::wstring& text);
  void SetSummary(const std::wstring& text);

  // The patch value that selects the kit, with the drum-kit bit set.
  uint32_t KitPatch() const;
  // A built-in map's patch cannot change: S_FALSE.
  HRESULT SetKitPatch(uint32_t value);

  int32_t KeyCount() const { return kit_->keyCount; }
  // The first and last note of the kit.
  void KeyRange(int32_t* lowest, int32_t* highest) const;
  // The key's position, -1 when the kit lacks the note.
  int32_t FindKey(int32_t note) const;
  const MidiDrumKey* Key(int32_t index) const;

 private:
  const MidiDrumKit* kit_;
  uint32_t flags_;
  uint32_t patch_;
  std::wstring name_, deviceName_, summary_;
};
