// The manager's life: which instance owns the surfaces, the host states and
// the messages they send, modal dialogs, and drivers that load from the
// folder beside the test program, the broken ones among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "controlsurface/tests/surfacefixture.h"

namespace {

class ManagerTest : public SurfaceTest {};

std::wstring DriverFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + kSurfaceDriverFolder + L"\\";
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the recording driver hears, byte for byte, of the view host opening,
// the views switching on and a change of the track's volume.
std::string HeardByTheRecordingDriver(QZTRACK* track) {
  std::string expected;
  auto add = [&](SurfaceDriverMessage m) { expected.append(reinterpret_cast<const char*>(&m), sizeof m); };
  add(SurfaceMessage_Make(kSurfaceMsgHostOpen, 1));
  add(SurfaceMessage_Make(kSurfaceMsgActivate, 2));
  SurfaceDriverMessage volume = SurfaceMessage_Make(kSurfaceMsgObjectChanged, kChangeScopeValues, kChangeMaskVolume);
  volume.kind = 1;
  volume.even[0] = ChannelList_HandleOf(track);
  add(volume);
  return expected;
}

TEST_F(ManagerTest, OnlyTheFirstInstanceOwnsTheSurfacesAndALaterOneNeverDoes) {
  EXPECT_EQ(surface->IsOwnedElsewhere(), 0);
  CControlSurface* second = nullptr;
  ASSERT_EQ(CControlSurface::Create(nullptr, &second), S_OK);
  EXPECT_EQ(second->IsOwnedElsewhere(), 1);
  EXPECT_TRUE(second->Flags() & kSurfaceOwnedElsewhere);
  // The owner goes; the later manager still does not own them.
  surface->TearDown();
  surface->Release();
  surface = nullptr;
  EXPECT_EQ(second->IsOwnedElsewhere(), 1);
  second->TearDown();
  second->Release();
  // A manager made after both went owns them again.
  ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);
  EXPECT_EQ(surface->IsOwnedElsewhere(), 0);
}

TEST_F(ManagerTest, HostStatesAndTheirMessages) {
  EXPECT_EQ(surface->Flags(), kSurfaceInitialised | kSurfaceBothHostsClosed);
  surface->Suspend(true);  // before any host opened: nothing changes
  EXPECT_EQ(surface->Flags(), kSurfaceInitialised | kSurfaceBothHostsClosed);
  OpenBoth();
  EXPECT_EQ(surface->Flags() & 0x1BF, kSurfaceInitialised | kSurfaceDeviceHostOpen | kSurfaceViewHostOpen |
                                           kSurfaceDevicesActive | kSurfaceViewsActive);
  surface->Suspend(true);
  EXPECT_EQ(surface->Flags() & kSurfaceBothHostsClosed, kSurfaceBothHostsClosed);
  surface->Suspend(false);
  EXPECT_EQ(surface->Flags() & kSurfaceBothHostsClosed, 0u);
  surface->ActivateDevices(false);
  ASSERT_EQ(devices.Count(kSurfaceMsgActivate), 1);
  EXPECT_EQ(devices.messages.back().param0, 0u);
  // The view drivers hear of the devices' switch.
  EXPECT_EQ(views.Count(kSurfaceMsgPreferencesChanged), 1);
  surface->ActivateDevices(false);  // already off: nothing is sent
  EXPECT_EQ(devices.Count(kSurfaceMsgActivate), 1);
  surface->CloseDeviceHost();
  EXPECT_EQ(devices.messages.back().param0, 0u);
  EXPECT_TRUE(IsEqualGUID(devices.messages.back().id, kSurfaceMsgHostOpen));
}

TEST_F(ManagerTest, ModalDialogsAreAnnouncedOnceEachWay) {
  OpenBoth();
  surface->SetModalDialog(false, false);  // no open one: nothing
  EXPECT_EQ(devices.Count(kSurfaceMsgModalDialog), 0);
  surface->SetModalDialog(true, true);
  surface->SetModalDialog(true, false);  // already open
  EXPECT_TRUE(surface->Flags() & kSurfaceModalSecond);
  surface->SetModalDialog(false, false);
  ASSERT_EQ(devices.Count(kSurfaceMsgModalDialog), 2);
  ASSERT_EQ(views.Count(kSurfaceMsgModalDialog), 2);
  EXPECT_EQ(devices.messages[0].param0, 0x31u);
  EXPECT_EQ(devices.messages[1].param0, 0u);
  EXPECT_FALSE(surface->Flags() & (kSurfaceModalOpen | kSurfaceModalSecond));
}

TEST_F(ManagerTest, DevicesAreLimitedAndRenumbered) {
  OpenBoth();
  for (int i = 1; i < kSurfaceMaxDevices; ++i) EXPECT_EQ(surface->AddDevice(kDeviceSinkClass), S_OK);
  EXPECT_EQ(surface->GetDeviceCount(), kSurfaceMaxDevices);
  EXPECT_EQ(surface->AddDevice(kDeviceSinkClass), S_FALSE);
  EXPECT_EQ(surface->RemoveDevice(2), S_OK);
  EXPECT_EQ(surface->RemoveDevice(9), S_FALSE);
  for (int i = 0; i < surface->GetDeviceCount(); ++i) EXPECT_EQ(surface->GetDevice(i)->slot, i);
  const CLSID unknown = {1, 2, 3, {4}};
  EXPECT_EQ(surface->AddDevice(unknown), kSurfaceNoSuchPlugin);
}

TEST_F(ManagerTest, BrokenDriversAreLoggedAndSkippedAndTheOthersKeepWorking) {
  const std::wstring log = DriverFolder() + L"manager_test_recording";
  DeleteFileW((log + L".msg").c_str());
  DeleteFileW((log + L".txt").c_str());
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
  SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_DRIVERS", L"1");
  ASSERT_EQ(surface->CreateViewHost(DriverFolder()), S_OK);
  ASSERT_EQ(surface->LoadViewDrivers(), S_OK);
  // The recording driver and the one that throws are made; the others are not.
  EXPECT_EQ(surface->GetViewDeviceCount(), 2);
  const std::vector<std::wstring>& notes = surface->ViewHost()->Log();
  auto logged = [&](const wchar_t* part) {
    for (const std::wstring& line : notes)
      if (line.find(part) != std::wstring::npos) return true;
    return false;
  };
  EXPECT_TRUE(logged(L"no class object")) << "a class object that fails";
  EXPECT_TRUE(logged(L"catalogue of 1000000 classes refused")) << "nonsense sizes";
  surface->OpenViewHost();
  surface->ActivateViews(true);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, track);
  Refresh();
  // Thrown at each of the three messages, noted once: the log file does not grow with every message.
  EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                          [](const std::wstring& line) { return line.find(L"threw while it took") != std::wstring::npos; }),
            1);
  surface->TearDown();  // the driver lets go of its log
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
  SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_DRIVERS", nullptr);
  // The throwing driver did not stop the recording driver hearing them.
  const std::string heard = ReadAll(log + L".msg");
  const std::string expected = HeardByTheRecordingDriver(track);
  EXPECT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

TEST_F(ManagerTest, ADriverThatFaultsIsLoggedAndLeftOutAndTheOthersKeepWorking) {
  const std::wstring log = DriverFolder() + L"manager_test_faulting";
  for (const wchar_t* end : {L".msg", L".txt", L"-bad.txt"}) DeleteFileW((log + end).c_str());
  SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
  SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_DRIVERS", L"1");
  SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_FAULT", L"1");  // the throwing driver writes through null instead
  ASSERT_EQ(surface->CreateViewHost(DriverFolder()), S_OK);
  ASSERT_EQ(surface->LoadViewDrivers(), S_OK);
  ASSERT_EQ(surface->ViewHost()->PluginCount(), 2);
  surface->OpenViewHost();  // the faulting driver's first message
  EXPECT_EQ(surface->ViewHost()->PluginCount(), 1) << "the driver that faulted is still called";
  surface->ActivateViews(true);
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  Notify(kChangeKindObject, kChangeScopeValues, kChangeMaskVolume, track);
  Refresh();
  int named = 0;
  std::wstring notes;
  for (const std::wstring& line : surface->ViewHost()->Log())
    if (notes += line + L"\n";
        line.find(L"(Bad Driver) faulted while it took a message: an access violation (0xC0000005) writing 0x0") !=
            std::wstring::npos &&
        line.find(L"; left out") != std::wstring::npos)
      ++named;
  EXPECT_EQ(named, 1) << std::string(notes.begin(), notes.end());
  surface->TearDown();
  for (const wchar_t* name : {L"TAVRO_SURFACE_LOG", L"TAVRO_SURFACE_BAD_DRIVERS", L"TAVRO_SURFACE_BAD_FAULT"})
    SetEnvironmentVariableW(name, nullptr);
  EXPECT_EQ(ReadAll(log + L"-bad.txt"), "faulted\n") << "called again after it faulted";
  const std::string heard = ReadAll(log + L".msg");
  const std::string expected = HeardByTheRecordingDriver(track);
  EXPECT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

}  // namespace
