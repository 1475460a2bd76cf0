// A patch device: the programs a MIDI instrument offers, each addressed by
// bank select MSB, bank select LSB and program number, with a name and an
// optional group, plus the device's name, description and definition file.
// The device manager owns every device; the device editor and the device
// files change them. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The 32-bit patch value: program in bits 0-7, bank select LSB in 8-15, bank
// select MSB in 16-23, bits 24-30 kept as given, the drum-kit flag in bit 31.
// A stored patch whose two bank bytes are 0xFF answers for every bank.
namespace patchvalue {
constexpr uint32_t kDrumKit = 0x80000000u;
constexpr uint32_t kAnyBank = 0xFF;
constexpr uint32_t kMaxNumber = 127;
constexpr uint32_t Program(uint32_t v) { return v & 0xFF; }
constexpr uint32_t Lsb(uint32_t v) { return (v >> 8) & 0xFF; }
constexpr uint32_t Msb(uint32_t v) { return (v >> 16) & 0xFF; }
constexpr bool IsDrumKit(uint32_t v) { return (v & kDrumKit) != 0; }
constexpr uint32_t Make(uint32_t program, uint32_t msb, uint32_t lsb, bool drumKit = false) {
  return (program & 0xFF) | ((lsb & 0xFF) << 8) | ((msb & 0xFF) << 16) | (drumKit ? kDrumKit : 0);
}
}  // namespace patchvalue

// Device flags.
enum : uint32_t {
  kMidiDevicePort = 0x2,        // built for a MIDI output port
  kMidiDeviceLocked = 0x4,      // a reset leaves it alone
  kMidiDeviceHasPatches = 0x10, // reported
  kMidiDeviceDrumMapName = 0x20,// reported: its name is a drum map's device name
  kMidiDeviceHasGroups = 0x40,  // reported
  kMidiDeviceEmpty = 0x80,      // no patches
  kMidiDeviceKeepEmpty = 0x100, // keeps 0x80 from being reported
  kMidiDeviceModified = 0x200,  // changed since the last load or save
  kMidiDeviceUser = 0x400,      // a free-standing definition
};

// The texts' fields, terminator included; longer texts are cut to fit.
constexpr size_t kMidiDeviceNameChars = 260;
constexpr size_t kMidiDeviceDescriptionChars = 520;
constexpr size_t kMidiDevicePathChars = 260;
constexpr size_t kMidiPatchNameChars = 256;
constexpr size_t kMidiGroupNameChars = 260;

constexpr int32_t kMidiNoGroup = -1;

struct MidiPatch {
  uint32_t value = 0;
  std::wstring name;
  int32_t group = kMidiNoGroup;  // position in the device's group list
  uint32_t reserved = 0;
};

class MidiPatchDevice {
 public:
  // A port device (flags 0x2 and 0x80) for the named output, or a user
  // device (0x400 and 0x80) when portName is null.
  explicit MidiPatchDevice(const wchar_t* portName = nullptr);

  uint32_t Flags() const;  // the reported flags (0x10, 0x40, 0x80 worked out)
  uint32_t StoredFlags() const { return flags_; }
  bool IsModified() const { return (flags_ & kMidiDeviceModified) != 0; }
  void SetModified(bool modified);
  bool IsUser() const { return (flags_ & kMidiDeviceUser) != 0; }
  bool IsPort() const { return (flags_ & kMidiDevicePort) != 0; }

  const GUID& Identity() const { return identity_; }
  void SetIdentity(const GUID& identity) { identity_ = identity; }

  // The name when set, else the display name.
  std::wstring DisplayName() const { return name_.empty() ? displayName_ : name_; }
  // Non-empty text becomes the display name; empty clears the name and the
  // display name. Marks the device modified either way.
  void SetDisplayName(const std::wstring& text);

  // The texts; no flag change. Each is cut to its field.
  const std::wstring& Name() const { return name_; }
  void SetName(const std::wstring& text);
  const std::wstring& Description() const { return description_; }
  void SetDescription(const std::wstring& text);
  const std::wstring& FilePath() const { return path_; }
  void SetFilePath(const std::wstring& text);
  const std::wstring& PortName() const { return portName_; }
  const std::wstring& AttachedPortName() const { return attachedPortName_; }
  void SetAttachedPortName(const std::wstring& text);

  // Patches, kept in ascending order of their value (unsigned).
  int32_t PatchCount() const { return static_cast<int32_t>(patches_.size()); }
  const MidiPatch* Patch(int32_t index) const;
  // The first patch of that program whose bank bytes equal the value's, or
  // that answers every bank; -1 when none.
  int32_t FindPatch(uint32_t value) const;
  // Adds at the sorted position (duplicates kept, after their equals); the
  // position; E_OUTOFMEMORY.
  HRESULT AddPatch(const MidiPatch& patch, int32_t* index);
  // A negative index deletes every patch and then every group. S_FALSE out
  // of range or with no patches. A group no patch uses any more goes.
  HRESULT DeletePatch(int32_t index);
  // The patch takes the value, name and group; it moves to its sorted place
  // (the new index comes back when asked). S_FALSE out of range.
  HRESULT SetPatch(int32_t index, const MidiPatch& patch, int32_t* newIndex = nullptr);

  // Groups in insertion order; patches name them by position.
  int32_t GroupCount() const { return static_cast<int32_t>(groups_.size()); }
  const std::wstring* Group(int32_t index) const;
  int32_t FindGroup(const std::wstring& name) const;  // exact, -1 when none
  // S_FALSE for an empty or blank name; an existing name gives its position.
  HRESULT AddGroup(const std::wstring& name, int32_t* index);
  // A negative index removes every group (patches keep their numbers).
  // Otherwise the group goes, its patches get no group and the patches of
  // later groups follow their group's move. S_FALSE out of range or none.
  HRESULT DeleteGroup(int32_t index);
  // S_FALSE out of range or when some group has that name already.
  HRESULT SetGroup(int32_t index, const std::wstring& name);

 private:
  void DropGroupIfUnused(int32_t group);
  uint32_t flags_;
  GUID identity_{};
  std::wstring name_, description_, path_, portName_, attachedPortName_, displayName_;
  std::vector<MidiPatch> patches_;
  std::vector<std::wstring> groups_;
};

// Cuts a text to a field of `chars` characters, the terminator included.
std::wstring MidiDevice_Bounded(const std::wstring& text, size_t chars);
