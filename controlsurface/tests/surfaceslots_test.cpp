// The configured devices as the External control preferences see them: the
// "Control Plug-in" slots follow the devices in order as they are added and
// removed, a single-instance driver is offered only while it has no device,
// and the devices are made again from the slots.
#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

#include "controlsurface/manager/surfaceslots.h"
#include "controlsurface/tests/surfacefixture.h"

namespace {

const CLSID kFirst = {0x51D7A0E1, 0x2B44, 0x4C61, {0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01}};
const CLSID kSecond = {0x51D7A0E1, 0x2B44, 0x4C61, {0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02}};
const CLSID kSingle = {0x51D7A0E1, 0x2B44, 0x4C61, {0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x03}};
const CLSID kHidden = {0x51D7A0E1, 0x2B44, 0x4C61, {0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x04}};
constexpr wchar_t kNull[] = L"{00000000-0000-0000-0000-000000000000}";

// Every class of the test makes the fixture's recording device driver.
HRESULT __stdcall AnyClass(REFCLSID, REFIID iid, void** out) {
  // The class id asked for is ignored, so the drivers differ only in what their catalogue entries
  // say.
  return SurfaceFixture_GetClassObject(kDeviceSinkClass, iid, out);
}

std::wstring Text(const CLSID& id) {
  // The braced text form of an id takes 38 characters and the terminator one more, so 40 is
  // enough; StringFromGUID2 returns 0 for a buffer that is too small.
  wchar_t text[40];
  StringFromGUID2(id, text, 40);
  return text;
}

std::vector<std::wstring> Names(const std::vector<ExternalControlDriver>& drivers) {
  std::vector<std::wstring> names;
  for (const auto& d : drivers) names.push_back(d.name);
  return names;
}

class SurfaceSlotsTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    // The folder is one that should not exist, which leaves the four classes added below as the
    // whole catalogue. They are added in the order the second test expects them to be offered.
    ASSERT_EQ(surface->CreateDeviceHost(L"C:\\no such folder"), S_OK);
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kFirst, L"First", 0), &AnyClass);
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kSecond, L"Second", 0), &AnyClass);
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kSingle, L"Single", kExternalDriverSingleInstance), &AnyClass);
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kHidden, L"Hidden", kExternalDriverHidden), &AnyClass);
  }
  void TearDown() override {
    // Devices are removed while the surface still stands, before the base class has its turn.
    ExternalControl_RemoveAllDevices(surface);
    SurfaceTest::TearDown();
  }
  AppPrefs block;
};

TEST_F(SurfaceSlotsTest, RemovingTheSecondOfThreeMovesTheThirdUp) {
  for (const CLSID* id : {&kFirst, &kSecond, &kSingle}) ASSERT_EQ(ExternalControl_AddDevice(surface, *id), S_OK);
  ExternalControl_WriteSlots(surface, &block);
  EXPECT_EQ(block.controlPlugIn[2], Text(kSingle));
  ASSERT_EQ(ExternalControl_RemoveDevice(surface, 1), S_OK);
  ExternalControl_WriteSlots(surface, &block);
  EXPECT_EQ(block.controlPlugIn[0], Text(kFirst));
  EXPECT_EQ(block.controlPlugIn[1], Text(kSingle));
  // This slot held the third device's id after the first write, so a write must also clear the
  // places past the last device.
  EXPECT_STREQ(block.controlPlugIn[2], kNull);
  EXPECT_STREQ(block.controlPlugIn[5], kNull);
  EXPECT_EQ(ExternalControl_ActiveDevices(surface).size(), 2u);
}

TEST_F(SurfaceSlotsTest, ASingleInstanceDriverIsOfferedOnlyWithoutADevice) {
  const std::vector<std::wstring> all{L"First", L"Second", L"Single"};
  EXPECT_EQ(Names(ExternalControl_AvailableDrivers(surface)), all) << "the hidden driver is never offered";
  ASSERT_EQ(ExternalControl_AddDevice(surface, kSingle), S_OK);
  ASSERT_EQ(ExternalControl_AddDevice(surface, kFirst), S_OK);
  EXPECT_EQ(Names(ExternalControl_AvailableDrivers(surface)), (std::vector<std::wstring>{L"First", L"Second"}));
  // Device 0 is the single-instance one, since it was added first. First keeps its device and is
  // still offered, because its entry lacks the single-instance flag.
  ASSERT_EQ(ExternalControl_RemoveDevice(surface, 0), S_OK);
  EXPECT_EQ(Names(ExternalControl_AvailableDrivers(surface)), all);
}

TEST_F(SurfaceSlotsTest, DevicesAreMadeAgainFromTheSlotsAndTheLimitHolds) {
  // Slots 0 and 3 name installed drivers, slot 1 does not parse and slot 2 parses but matches no
  // class. The two bad ones are skipped without leaving gaps, so First goes from slot 3 to device
  // 1.
  lstrcpyW(block.controlPlugIn[0], Text(kSecond).c_str());
  lstrcpyW(block.controlPlugIn[1], L"{not an identifier}");
  lstrcpyW(block.controlPlugIn[2], L"{51D7A0E1-2B44-4C61-9E10-112233445599}");  // no longer installed
  lstrcpyW(block.controlPlugIn[3], Text(kFirst).c_str());
  // None of the slots names this device, so the reload has to remove it.
  ASSERT_EQ(ExternalControl_AddDevice(surface, kSingle), S_OK);
  EXPECT_EQ(ExternalControl_ReloadDevices(surface, &block), 2);
  const auto devices = ExternalControl_ActiveDevices(surface);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, L"Second");
  EXPECT_EQ(devices[1].name, L"First");
  // Two devices stand here and six more are asked for, eight in all. The results are ignored
  // because requests past the limit are refused.
  for (int i = 0; i < 6; ++i) ExternalControl_AddDevice(surface, kFirst);
  EXPECT_EQ(ExternalControl_ActiveDevices(surface).size(), size_t(kExternalControlSlots));
  // A full list answers S_FALSE, which SUCCEEDED accepts, so a caller must compare with S_OK to
  // know that a device was added.
  EXPECT_EQ(ExternalControl_AddDevice(surface, kFirst), S_FALSE);
  EXPECT_EQ(ExternalControl_ReloadDevices(nullptr, &block), 0);
  EXPECT_TRUE(ExternalControl_AvailableDrivers(nullptr).empty());
}

// Slots read again after the preferences are applied: the devices that stand
// in their places are the same driver objects (what the user set in them is
// kept); from the first changed place on they are made again.
TEST_F(SurfaceSlotsTest, DevicesThatStandInTheirPlacesStayWhenTheSlotsAreReadAgain) {
  ASSERT_EQ(ExternalControl_AddDevice(surface, kFirst), S_OK);
  ASSERT_EQ(ExternalControl_AddDevice(surface, kSecond), S_OK);
  // The instance number tells driver objects apart: the same number after a reload means that the
  // object was kept.
  const int first = surface->GetDevice(0)->instance, second = surface->GetDevice(1)->instance;
  ExternalControl_WriteSlots(surface, &block);
  EXPECT_EQ(ExternalControl_ReloadDevices(surface, &block), 2);
  EXPECT_EQ(surface->GetDevice(0)->instance, first);
  EXPECT_EQ(surface->GetDevice(1)->instance, second);
  // The slots now read First, Single, Second. Place 1 differs from the standing devices, so Second
  // is made anew at place 2 although it already had an object.
  lstrcpyW(block.controlPlugIn[1], Text(kSingle).c_str());
  lstrcpyW(block.controlPlugIn[2], Text(kSecond).c_str());
  EXPECT_EQ(ExternalControl_ReloadDevices(surface, &block), 3);
  ASSERT_EQ(surface->GetDeviceCount(), 3);
  EXPECT_EQ(surface->GetDevice(0)->instance, first);
  EXPECT_NE(surface->GetDevice(2)->instance, second) << "made again after the changed place";
  const auto devices = ExternalControl_ActiveDevices(surface);
  EXPECT_EQ(devices[1].name, L"Single");
  EXPECT_EQ(devices[2].name, L"Second");
}

}  // namespace
