#include <gtest/gtest.h>

#include "midi/devices/patchdevice.h"

namespace {

using patchvalue::Make;

MidiPatch Patch(uint32_t value, const wchar_t* name, int32_t group = kMidiNoGroup) {
  MidiPatch p;
  p.value = value;
  p.name = name;
  p.group = group;
  return p;
}

TEST(MidiPatchDevice, PatchesStaySortedAndDuplicatesAreKeptWithTheFirstFound) {
  MidiPatchDevice device;
  int32_t at = -1;
  ASSERT_EQ(S_OK, device.AddPatch(Patch(Make(9, 1, 0), L"high"), &at));
  ASSERT_EQ(S_OK, device.AddPatch(Patch(Make(3, 0, 0), L"first"), &at));
  EXPECT_EQ(0, at);
  ASSERT_EQ(S_OK, device.AddPatch(Patch(Make(3, 0, 0), L"second"), &at));
  EXPECT_EQ(1, at) << "an equal value goes after the one there";
  ASSERT_EQ(3, device.PatchCount());
  EXPECT_EQ(L"first", device.Patch(device.FindPatch(Make(3, 0, 0)))->name);
  EXPECT_EQ(-1, device.FindPatch(Make(3, 0, 1)));
  EXPECT_EQ(2, device.FindPatch(Make(9, 1, 0)));
  EXPECT_TRUE(device.IsModified());

  // A patch of both bank bytes 0xFF answers every bank.
  ASSERT_EQ(S_OK, device.AddPatch(Patch(Make(5, 0xFF, 0xFF), L"any"), &at));
  EXPECT_EQ(L"any", device.Patch(device.FindPatch(Make(5, 2, 3)))->name);
  EXPECT_EQ(L"any", device.Patch(device.FindPatch(Make(5, 0, 0)))->name);

  // A changed value moves the patch to its sorted place.
  int32_t moved = -1;
  ASSERT_EQ(S_OK, device.SetPatch(0, Patch(Make(100, 0, 0), L"moved"), &moved));
  EXPECT_EQ(1, moved) << "after program 3, before bank MSB 1";
  EXPECT_EQ(L"moved", device.Patch(moved)->name);
  EXPECT_EQ(S_FALSE, device.SetPatch(device.PatchCount(), Patch(0, L"x")));
}

TEST(MidiPatchDevice, GroupsGoWithTheirLastPatchAndLaterGroupsFollow) {
  MidiPatchDevice device;
  int32_t pianos = -1, organs = -1, strings = -1;
  ASSERT_EQ(S_OK, device.AddGroup(L"Pianos", &pianos));
  ASSERT_EQ(S_OK, device.AddGroup(L"Organs", &organs));
  ASSERT_EQ(S_OK, device.AddGroup(L"Strings", &strings));
  int32_t again = -1;
  EXPECT_EQ(S_OK, device.AddGroup(L"Organs", &again));
  EXPECT_EQ(organs, again);
  EXPECT_EQ(3, device.GroupCount()) << "an existing name adds nothing";
  EXPECT_EQ(S_FALSE, device.AddGroup(L"   ", &again));
  EXPECT_EQ(S_FALSE, device.SetGroup(organs, L"Organs")) << "a name some group has already";
  EXPECT_EQ(S_OK, device.SetGroup(organs, L"Organ"));

  device.AddPatch(Patch(Make(0, 0, 0), L"Piano", pianos), nullptr);
  device.AddPatch(Patch(Make(16, 0, 0), L"Organ", organs), nullptr);
  device.AddPatch(Patch(Make(48, 0, 0), L"Strings", strings), nullptr);

  // The last organ goes, and its group; the strings' group moved one forward.
  ASSERT_EQ(S_OK, device.DeletePatch(device.FindPatch(Make(16, 0, 0))));
  ASSERT_EQ(2, device.GroupCount());
  EXPECT_EQ(L"Strings", *device.Group(1));
  EXPECT_EQ(1, device.Patch(device.FindPatch(Make(48, 0, 0)))->group);

  // Deleting a group leaves its patches without one.
  ASSERT_EQ(S_OK, device.DeleteGroup(0));
  EXPECT_EQ(kMidiNoGroup, device.Patch(device.FindPatch(Make(0, 0, 0)))->group);
  EXPECT_EQ(0, device.Patch(device.FindPatch(Make(48, 0, 0)))->group);
  EXPECT_EQ(S_FALSE, device.DeleteGroup(5));
}

TEST(MidiPatchDevice, EmptyDevicesReportEmptyUnlessKeptFromIt) {
  MidiPatchDevice user;
  EXPECT_TRUE(user.IsUser());
  EXPECT_TRUE(user.Flags() & kMidiDeviceEmpty);
  user.AddPatch(Patch(0, L"a"), nullptr);
  EXPECT_FALSE(user.Flags() & kMidiDeviceEmpty);
  EXPECT_TRUE(user.Flags() & kMidiDeviceHasPatches);
  EXPECT_EQ(S_OK, user.DeletePatch(-1));
  EXPECT_TRUE(user.Flags() & kMidiDeviceEmpty);
  EXPECT_EQ(S_FALSE, user.DeletePatch(0)) << "no patches";

  MidiPatchDevice port(L"Out A");
  EXPECT_TRUE(port.IsPort());
  EXPECT_EQ(L"Out A", port.PortName());

  // Texts are cut to their fields.
  user.SetName(std::wstring(400, L'n'));
  EXPECT_EQ(kMidiDeviceNameChars - 1, user.Name().size());
  user.SetDisplayName(L"");
  EXPECT_TRUE(user.Name().empty());
}

}  // namespace
