/*
 * Hands two static recording sinks to the surface under test as its drivers and frames each test
 * with set-up and teardown. A class ID passed to SurfaceFixture_GetClassObject picks a static
 * class factory, whose CreateInstance returns the one sink behind it, so what a host sends lands
 * where the test reads it. SetUp must run before OpenBoth, which needs the surface. The audio and
 * timeline services are installed once, around the whole test run.
 */
#include "controlsurface/tests/surfacefixture.h"

#include "shell/startup/programservices.h"

// {6A2E90C1-0F1D-4B7A-8C3E-5D4F2A1B0C01}
const CLSID kDeviceSinkClass = {0x6A2E90C1, 0x0F1D, 0x4B7A, {0x8C, 0x3E, 0x5D, 0x4F, 0x2A, 0x1B, 0x0C, 0x01}};
const CLSID kViewSinkClass = {0x6A2E90C1, 0x0F1D, 0x4B7A, {0x8C, 0x3E, 0x5D, 0x4F, 0x2A, 0x1B, 0x0C, 0x02}};

namespace {

RecordingSink g_deviceSink, g_viewSink;

class SinkFactory final : public IClassFactory {
 public:
  explicit SinkFactory(RecordingSink* sink) : sink_(sink) {}
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // The factories are static, so fixed non-zero counts do: no Release ever destroys one.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Each call gives the same sink with one more reference; the sink itself rejects interfaces it
  // lacks.
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return sink_->QueryInterface(iid, out); }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  RecordingSink* sink_;
};
SinkFactory g_deviceFactory(&g_deviceSink), g_viewFactory(&g_viewSink);

}  // namespace

SurfaceDriverClass SurfaceFixture_Entry(const CLSID& clsid, const wchar_t* name, uint32_t flags) {
  SurfaceDriverClass entry{};
  entry.size = sizeof entry;
  entry.clsid = clsid;
  // Copies at most kSurfaceDriverNameChars - 1 characters and terminates the name.
  lstrcpynW(entry.name, name, kSurfaceDriverNameChars);
  entry.flags = flags;
  return entry;
}

RecordingSink* SurfaceFixture_DeviceSink() { return &g_deviceSink; }
RecordingSink* SurfaceFixture_ViewSink() { return &g_viewSink; }

HRESULT __stdcall SurfaceFixture_GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (IsEqualCLSID(clsid, kDeviceSinkClass)) return g_deviceFactory.QueryInterface(iid, out);
  if (IsEqualCLSID(clsid, kViewSinkClass)) return g_viewFactory.QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

void SurfaceTest::SetUp() {
  ModelTest::SetUp();
  savedCurrent = App_CurrentProject;
  App_CurrentProject = project;
  // Assigning in place empties the records and zeroes refs, while the factories' pointers stay
  // valid.
  devices = RecordingSink{};
  views = RecordingSink{};
  ASSERT_EQ(CControlSurface::Create(nullptr, &surface), S_OK);
}

void SurfaceTest::OpenBoth() {
  // Folders that hold no driver DLL: the fixture's drivers are added by hand.
  ASSERT_EQ(surface->CreateViewHost(L"C:\\no such folder"), S_OK);
  ASSERT_EQ(surface->CreateDeviceHost(L"C:\\no such folder"), S_OK);
  // The auto-load flag lets LoadViewDrivers pick this class up; the device class has no flags and
  // is added by AddDevice.
  surface->ViewHost()->AddClass(SurfaceFixture_Entry(kViewSinkClass, L"", kSurfaceDriverAutoLoad), &SurfaceFixture_GetClassObject);
  surface->DeviceHost()->AddClass(SurfaceFixture_Entry(kDeviceSinkClass, L"", 0), &SurfaceFixture_GetClassObject);
  ASSERT_EQ(surface->LoadViewDrivers(), S_OK);
  ASSERT_EQ(surface->AddDevice(kDeviceSinkClass), S_OK);
  surface->OpenViewHost();
  surface->OpenDeviceHost();
  surface->ActivateViews(true);
  surface->ActivateDevices(true);
  // Drops whatever opening and activating sent, so a test counts only messages it caused.
  devices.messages.clear();
  views.messages.clear();
}

void SurfaceTest::TearDown() {
  if (surface) {
    surface->TearDown();
    surface->Release();
  }
  // Checked after the surface is released: a count left over means a host kept its driver.
  EXPECT_EQ(devices.refs, 0u);
  EXPECT_EQ(views.refs, 0u);
  App_CurrentProject = savedCurrent;
  ModelTest::TearDown();
}

namespace {

// The surfaces' tests run against the program's audio and timeline services,
// installed through the same wiring as the program's start-up.
class SurfaceServices : public ::testing::Environment {
 public:
  void SetUp() override {
    ProgramServices_InstallAudioServices();
    ProgramServices_InstallTimelineServices();
  }
  void TearDown() override {
    ProgramServices_UninstallTimelineServices();
    ProgramServices_UninstallAudioServices();
  }
};

::testing::Environment* const kSurfaceServices = ::testing::AddGlobalTestEnvironment(new SurfaceServices);

}  // namespace
