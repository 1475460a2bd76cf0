// What the drivers keep between sessions (the "External Control" settings),
// the devices' switch across sessions and the Options menu's "External
// Control" item, through the program's calls.
#include <gtest/gtest.h>

#include <objbase.h>

#include <random>
#include <string>
#include <vector>

#include "controlsurface/controlsurface.h"
#include "controlsurface/manager/controlsurfaceentry.h"
#include "controlsurface/manager/devicestate.h"
#include "controlsurface/tests/surfacefixture.h"
#include "kernel/vocabulary/commandids.h"
#include "model/tests/mixer_fixture.h"

namespace {

constexpr DWORD kVersion = 0x0A000000;
// {5B1D7F20-3A44-4C9E-9E61-0D2B7C8A1F01}
const CLSID kKeeperClass = {0x5B1D7F20, 0x3A44, 0x4C9E, {0x9E, 0x61, 0x0D, 0x2B, 0x7C, 0x8A, 0x1F, 0x01}};
const CLSID kOtherKeeperClass = {0x5B1D7F20, 0x3A44, 0x4C9E, {0x9E, 0x61, 0x0D, 0x2B, 0x7C, 0x8A, 0x1F, 0x02}};

// A driver that keeps a text through IPersistStream; every object made is
// kept by the test so that it can read what each was given.
class Keeper final : public ISurfaceDriverSink, public IPersistStream {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISurfaceDriverSink))
      *out = static_cast<ISurfaceDriverSink*>(this);
    else if (IsEqualIID(iid, IID_IPersistStream))
      *out = static_cast<IPersistStream*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP OnMessage(const SurfaceDriverMessage*) override { return S_OK; }
  STDMETHODIMP OnTime(int64_t) override { return S_OK; }
  STDMETHODIMP GetClassID(CLSID* id) override {
    *id = kKeeperClass;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return S_OK; }
  STDMETHODIMP Load(IStream* stream) override {
    ++loads;
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    if (!bytes.empty()) stream->Read(&bytes[0], static_cast<ULONG>(bytes.size()), &read);
    text = bytes.substr(0, read);
    return S_OK;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override {
    if (throwOnSave) throw 1;
    ULONG written = 0;
    return text.empty() ? S_OK : stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    size->QuadPart = 1024;
    return S_OK;
  }
  ULONG refs = 0;
  int loads = 0;
  bool throwOnSave = false;
  std::string text;
};

std::vector<Keeper*> g_made;

class KeeperFactory final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override {
    g_made.push_back(new Keeper);
    return g_made.back()->QueryInterface(iid, out);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
KeeperFactory g_keeperFactory;

HRESULT __stdcall KeeperClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!IsEqualCLSID(clsid, kKeeperClass) && !IsEqualCLSID(clsid, kOtherKeeperClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_keeperFactory.QueryInterface(iid, out);
}

std::wstring ProductName() { return L"Tavro Surface State Test " + std::to_wstring(GetCurrentProcessId()); }

class DeviceStateTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    saved_ = g_appPrefs;
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    ASSERT_EQ(S_OK, QzMetric_Open(ProductName().c_str(), kVersion, L"Application", &key));
  }
  void TearDown() override {
    Drop();
    for (Keeper* k : g_made) delete k;
    g_made.clear();
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    g_appPrefs = saved_;
    MixerTest::TearDown();
  }
  // A manager whose device host knows the two keeper classes, with devices of
  // the classes given; the objects made for them are the last of g_made.
  void Make(const std::vector<CLSID>& devices) {
    Drop();
    ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);
    ASSERT_EQ(surface->CreateDeviceHost(L"C:\\no such folder"), S_OK);
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kKeeperClass, L"Keeper", 0), &KeeperClassObject);
    surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kOtherKeeperClass, L"Other Keeper", 0), &KeeperClassObject);
    for (const CLSID& id : devices) ASSERT_EQ(surface->AddDevice(id), S_OK);
  }
  void Drop() {
    if (!surface) return;
    surface->TearDown();
    surface->Release();
    surface = nullptr;
  }
  Keeper* Device(size_t fromEnd) { return g_made[g_made.size() - 1 - fromEnd]; }
  HQZMETRIC Subkey() {
    HQZMETRIC sub = nullptr;
    EXPECT_EQ(QzMetric_OpenSubKey(key, kSurfaceStateKey, &sub), S_OK);
    return sub;
  }

  HQZMETRIC key = nullptr;
  CControlSurface* surface = nullptr;

 private:
  AppPrefs saved_;
};

TEST_F(DeviceStateTest, EachDeviceGetsBackWhatItSavedInItsPlace) {
  Make({kKeeperClass, kOtherKeeperClass});
  Device(1)->text = "first device";
  Device(0)->text = "second";
  ASSERT_EQ(SurfaceState_Save(surface, kSurfaceStateDevices, key), S_OK);
  HQZMETRIC sub = Subkey();
  EXPECT_EQ(QzGetMetric(sub, 1001, -1), 2);
  EXPECT_EQ(QzGetMetric(sub, 2200, -1), 12);
  QzMetric_Close(sub);

  Make({kKeeperClass, kOtherKeeperClass});
  ASSERT_EQ(SurfaceState_Restore(surface, kSurfaceStateDevices, key), S_OK);
  EXPECT_EQ(Device(1)->text, "first device");
  EXPECT_EQ(Device(0)->text, "second");
}

// Saved state is matched by class and name: a place that now holds another
// driver starts with its defaults; the view block is apart from the devices'.
TEST_F(DeviceStateTest, APlaceThatHoldsAnotherDriverNowKeepsItsDefaults) {
  Make({kKeeperClass, kOtherKeeperClass});
  Device(1)->text = "keeper";
  Device(0)->text = "other";
  ASSERT_EQ(SurfaceState_Save(surface, kSurfaceStateDevices, key), S_OK);
  Make({kOtherKeeperClass, kOtherKeeperClass});
  ASSERT_EQ(SurfaceState_Restore(surface, kSurfaceStateDevices, key), S_OK);
  EXPECT_EQ(Device(1)->loads, 0);
  EXPECT_EQ(Device(1)->text, "");
  EXPECT_EQ(Device(0)->text, "other");
  EXPECT_EQ(SurfaceState_Restore(surface, kSurfaceStateViews, key), S_FALSE) << "no view host";
}

// Fewer devices than were saved: the places left over are forgotten; a
// driver that throws while it saves is passed over and the others saved.
TEST_F(DeviceStateTest, PlacesLeftOverAreForgottenAndAThrowingDriverIsPassedOver) {
  Make({kKeeperClass, kKeeperClass, kKeeperClass});
  for (int i = 0; i < 3; ++i) Device(static_cast<size_t>(i))->text = "kept " + std::to_string(i);
  ASSERT_EQ(SurfaceState_Save(surface, kSurfaceStateDevices, key), S_OK);
  Make({kKeeperClass, kKeeperClass});
  Device(1)->throwOnSave = true;
  Device(0)->text = "still saved";
  EXPECT_EQ(SurfaceState_Save(surface, kSurfaceStateDevices, key), E_UNEXPECTED);
  HQZMETRIC sub = Subkey();
  EXPECT_EQ(QzGetMetric(sub, 1001, -1), 2);
  EXPECT_FALSE(QzDoesMetricExist(sub, 2002));
  EXPECT_FALSE(QzDoesMetricExist(sub, 2302));
  QzMetric_Close(sub);
  Make({kKeeperClass, kKeeperClass});
  ASSERT_EQ(SurfaceState_Restore(surface, kSurfaceStateDevices, key), S_OK);
  EXPECT_EQ(Device(0)->text, "still saved");
}

// A damaged store (seeds 1-200: the stored length and bytes agree, disagree,
// or the length is huge; the count of places is sometimes nonsense): nothing
// crashes, and a driver is given the stored bytes whole when they agree with
// their length and nothing otherwise.
TEST_F(DeviceStateTest, DamagedSavedStateIsNeverHandedOnPartly) {
  Make({kKeeperClass});
  Device(0)->text = std::string(40, 'x');
  ASSERT_EQ(SurfaceState_Save(surface, kSurfaceStateDevices, key), S_OK);
  int given = 0, refused = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    const int way = static_cast<int>(random() % 3);  // 0 agree, 1 disagree, 2 huge
    std::string bytes(1 + random() % 79, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    int32_t size = static_cast<int32_t>(bytes.size());
    if (way == 1) size = static_cast<int32_t>((bytes.size() + 1 + random() % 78) % 80);
    if (way == 2) size = static_cast<int32_t>(random() | 0x00200000u);
    HQZMETRIC sub = Subkey();
    QzSetMetric(sub, 2200, size);
    QzSetMetricBinary(sub, 2300, bytes.data(), static_cast<DWORD>(bytes.size()));
    QzSetMetric(sub, 1001, random() % 4 == 0 ? static_cast<int32_t>(random()) : 1);
    QzMetric_Close(sub);
    Make({kKeeperClass});
    SurfaceState_Restore(surface, kSurfaceStateDevices, key);
    const bool agrees = way == 0 || static_cast<size_t>(size) == bytes.size();
    if (agrees) {
      EXPECT_EQ(Device(0)->text, bytes) << "seed " << seed;
      ++given;
    } else {
      EXPECT_EQ(Device(0)->loads, 0) << "seed " << seed;
      ++refused;
    }
  }
  EXPECT_GT(given, 0);
  EXPECT_GT(refused, 0);
}

// The program's calls: the Options menu's item goes in once, before the
// separator above Preferences, and is checked while the devices are on; at
// shutdown the preference records how they were left.
TEST_F(DeviceStateTest, TheOptionsMenuItemSwitchesTheDevicesAndShutdownRecordsTheSwitch) {
  IControlSurfaceManager* previous = ControlSurface_InstallManager(ControlSurface_ManagerService());
  ASSERT_EQ(ControlSurface_StartViews(nullptr, L"C:\\no such folder"), S_OK);
  ASSERT_EQ(ControlSurface_StartDevices(L"C:\\no such folder"), S_OK);
  CControlSurface* global = ControlSurface_Manager();
  global->DeviceHost()->AddClass(SurfaceFixture_Entry(kKeeperClass, L"Keeper", 0), &KeeperClassObject);
  ASSERT_EQ(global->AddDevice(kKeeperClass), S_OK);

  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, CMD_OPTIONS_MIDI_DEVICES, L"MIDI Devices...");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_OPTIONS_PREFERENCES, L"Preferences...");
  ControlSurface_UpdateMenu(menu);
  ControlSurface_UpdateMenu(menu);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 1), static_cast<UINT>(CMD_EXTERNAL_CONTROL_FIRST));
  wchar_t text[64] = {};
  GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"E&xternal Control");
  EXPECT_FALSE(GetMenuState(menu, CMD_EXTERNAL_CONTROL_FIRST, MF_BYCOMMAND) & MF_CHECKED);

  EXPECT_EQ(ControlSurface_OnCommand(CMD_EXTERNAL_CONTROL_FIRST), S_OK);
  EXPECT_EQ(ControlSurface_IsActive(), -1);
  ControlSurface_UpdateMenu(menu);
  EXPECT_TRUE(GetMenuState(menu, CMD_EXTERNAL_CONTROL_FIRST, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, CMD_EXTERNAL_CONTROL_FIRST, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);

  // Another menu with the toolbar's customisation: the item and a separator before it.
  menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, CMD_OPTIONS_CUSTOMIZE_TOOLBAR, L"Customize Toolbar...");
  ControlSurface_UpdateMenu(menu);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(CMD_EXTERNAL_CONTROL_FIRST));
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  DestroyMenu(menu);

  g_appPrefs.externalControlActiveOnStartup = 0;
  g_made.back()->text = "on at exit";
  EXPECT_EQ(ControlSurface_SaveDeviceState(key), S_OK);
  EXPECT_EQ(ControlSurface_Shutdown(), 0);
  EXPECT_EQ(g_appPrefs.externalControlActiveOnStartup, -1);
  HQZMETRIC sub = Subkey();
  EXPECT_EQ(QzGetMetric(sub, 1001, -1), 1);
  EXPECT_EQ(QzGetMetric(sub, 3000, -1), 0) << "no view devices";
  QzMetric_Close(sub);
  ControlSurface_InstallManager(previous);
}

}  // namespace
