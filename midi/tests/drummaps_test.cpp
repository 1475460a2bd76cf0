/*
 * Checks the built-in drum kits twice: first as single maps built from their definitions, then as
 * the list the manager holds and searches by device name and program. The table of shapes follows
 * the order of the kits, so its row number serves as kit number and as index in the manager's
 * list.
 */
#include <gtest/gtest.h>

#include "midi/devices/devicemanager.h"
#include "midi/devices/drummaps.h"

namespace {

struct KitShape {
  uint32_t program;
  int32_t lowest, highest;
};
// The General MIDI 2 percussion sets: their programs and note ranges.
constexpr KitShape kShapes[kMidiDrumKitCount] = {{0, 27, 87},  {8, 27, 87},  {16, 27, 87}, {24, 27, 87}, {25, 27, 87},
                                                 {32, 27, 87}, {40, 27, 87}, {48, 27, 88}, {56, 39, 84}};

TEST(MidiDrumMaps, TheNineKitsHaveTheirRangesProgramsAndOneKeyPerNote) {
  for (int32_t kit = 0; kit < kMidiDrumKitCount; ++kit) {
    SCOPED_TRACE(kit);
    MidiDrumMap map(MidiDrumKit_BuiltIn(kit));
    int32_t lowest = 0, highest = 0;
    map.KeyRange(&lowest, &highest);
    EXPECT_EQ(kShapes[kit].lowest, lowest);
    EXPECT_EQ(kShapes[kit].highest, highest);
    EXPECT_EQ(highest - lowest + 1, map.KeyCount());
    for (int32_t i = 0; i < map.KeyCount(); ++i) {
      // Keys run without gaps, so a note's index is its distance from the lowest note: note 36 in
      // a kit from 27 is key 9.
      EXPECT_EQ(lowest + i, map.Key(i)->note);
      EXPECT_TRUE(map.Key(i)->name && map.Key(i)->name[0]);
    }
    EXPECT_EQ(kShapes[kit].program | 0x80000000u, map.KitPatch());
    EXPECT_TRUE(map.IsReadOnly());
    // Changing the patch of a read-only map is refused with S_FALSE and leaves the map unmodified,
    // while the summary of such a map can still be changed, as shown below.
    EXPECT_EQ(S_FALSE, map.SetKitPatch(1));
    EXPECT_FALSE(map.IsModified());
  }
  MidiDrumMap standard(MidiDrumKit_BuiltIn(0));
  EXPECT_EQ(9, standard.FindKey(36));
  EXPECT_EQ(-1, standard.FindKey(20));
  EXPECT_EQ(-1, standard.FindKey(88));
  EXPECT_EQ(L"GM2 Device", standard.DeviceName());
  EXPECT_EQ(L"Default General MIDI 2 Standard Drum Kit", standard.Summary());
  standard.SetSummary(L"changed");
  EXPECT_TRUE(standard.IsModified());
}

TEST(MidiDrumMaps, TheManagerHoldsTheKitsForTheirDevice) {
  ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
  ASSERT_EQ(kMidiDrumKitCount, MIDIDeviceManager_GetDrumMapCount());
  // The search includes the index it starts from, so starting at 3 gives map 3 itself.
  int32_t index = 3;
  EXPECT_EQ(MIDIDeviceManager_GetDrumMap(3), MIDIDeviceManager_NextDrumMapOfDevice(&index, L"GM2 Device"));
  index = 0;
  EXPECT_EQ(nullptr, MIDIDeviceManager_NextDrumMapOfDevice(&index, L"Other"));
  index = -1;
  EXPECT_EQ(nullptr, MIDIDeviceManager_NextDrumMapOfDevice(&index, nullptr));

  MidiPatchDevice* device = nullptr;
  ASSERT_EQ(S_OK, MIDIDeviceManager_CreateUserDevice(L"GM2 Device", &device));
  EXPECT_EQ(nullptr, MIDIDeviceManager_FindDrumMap(device, 48)) << "a display name is not the definition's name";
  device->SetName(L"GM2 Device");
  // Program 48 is row 7 of the table. The top bit that marks a drum patch may be present or not.
  EXPECT_EQ(MIDIDeviceManager_GetDrumMap(7), MIDIDeviceManager_FindDrumMap(device, 48));
  EXPECT_EQ(MIDIDeviceManager_GetDrumMap(7), MIDIDeviceManager_FindDrumMap(device, 48 | 0x80000000u));
  EXPECT_EQ(nullptr, MIDIDeviceManager_FindDrumMap(device, 1));
  MIDIDeviceManager_Destroy();
}

}  // namespace
