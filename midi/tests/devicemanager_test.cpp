/*
 * Follows the one global device manager from creation to destruction: the list of soft synths, the
 * built-in simple device, and port devices that are filled from stored settings and definition
 * files and saved back. Each test creates the manager and destroys it again, since a second
 * creation answers S_FALSE and keeps the old state. The port tests share a fixture with a settings
 * key and a definition file named after the process. They put settings in place first, then bind
 * ports, then look at the devices or at what was saved.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <objidl.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiports.h"
#include "kernel/tests/debuglines.h"
#include "midi/devices/devicefile.h"
#include "midi/devices/devicemanager.h"
#include "midi/devices/deviceportsettings.h"

namespace {

// A plug-in that is only a class id.
class PlainPlugIn final : public IPersist {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both interfaces are served by the same pointer, and the result is already null when another
    // one is refused.
    if (iid != IID_IUnknown && iid != IID_IPersist) return E_NOINTERFACE;
    *out = static_cast<IPersist*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  // The object is a local variable of the test, so reaching zero deletes nothing; the count is
  // kept just to be compared.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = GUID_NULL;
    return S_OK;
  }
  // The first reference stands for the test itself, so a count of 1 at the end means that the
  // synth has given back what it took.
  volatile LONG refs = 1;
};

TEST(MIDIDeviceManager, SoftSynthsAreListedOnceAndOnlyWithAManager) {
  PlainPlugIn plugIn;
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(&plugIn, L"Keys", &synth), S_OK);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(synth), E_UNEXPECTED);  // no manager
  ASSERT_EQ(MIDIDeviceManager_Create(), S_OK);
  EXPECT_EQ(MIDIDeviceManager_Create(), S_FALSE);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(synth), S_OK);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(synth), S_FALSE);
  // The plug-in itself is passed here instead of the synth wrapped around it, and its
  // QueryInterface refuses everything but IUnknown and IPersist.
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(&plugIn), E_NOINTERFACE);  // no soft synth interface
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(nullptr), E_POINTER);
  ASSERT_EQ(MIDIDeviceManager_GetSoftSynthCount(), 1);
  // COM promises one IUnknown pointer per object, while other interface pointers to it may differ.
  // The list hands out that identity pointer, so the entry is compared with it and not with synth.
  IUnknown* identity = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(MIDIDeviceManager_GetSoftSynth(0), identity);
  EXPECT_EQ(MIDIDeviceManager_GetSoftSynth(1), nullptr);
  // This reference has to go before the final Release below, which expects to bring the count to
  // zero.
  identity->Release();
  MIDIDeviceManager_Destroy();
  EXPECT_FALSE(MIDIDeviceManager_IsPresent());
  // Zero comes back only if destroying the manager dropped the reference taken at registration;
  // the repeated registration must not have left one behind either.
  EXPECT_EQ(synth->Release(), 0u);  // the manager let its reference go
  EXPECT_EQ(plugIn.refs, 1);
}

TEST(MIDIDeviceManager, StartsWithTheSimplePatchDeviceAnsweringEveryBank) {
  ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
  ASSERT_EQ(1, MIDIDeviceManager_GetDeviceCount());
  const MidiPatchDevice* simple = MIDIDeviceManager_GetDevice(0);
  EXPECT_EQ(nullptr, MIDIDeviceManager_GetDevice(1));
  EXPECT_EQ(kSimplePatchDeviceName, simple->DisplayName());
  EXPECT_TRUE(IsEqualGUID(kSimplePatchDeviceIdentity, simple->Identity()));
  EXPECT_FALSE(simple->IsModified());
  ASSERT_EQ(128, simple->PatchCount());
  for (int32_t i = 0; i < 128; ++i) {
    EXPECT_EQ(std::to_wstring(i), simple->Patch(i)->name);
    // Both bank bytes are 0xFF, so patch 5 has the value 0x00FFFF05.
    EXPECT_EQ(patchvalue::Make(static_cast<uint32_t>(i), 0xFF, 0xFF), simple->Patch(i)->value);
  }
  // Bank 2, 3 is not stored anywhere, yet program 5 is found: a patch whose bank bytes are 0xFF
  // answers for banks that have no patch of their own here.
  const int32_t found = simple->FindPatch(patchvalue::Make(5, 2, 3));
  ASSERT_EQ(5, found);
  EXPECT_EQ(5u, patchvalue::Program(simple->Patch(found)->value));
  EXPECT_EQ(0xFFu, patchvalue::Msb(simple->Patch(found)->value));
  EXPECT_EQ(0xFFu, patchvalue::Lsb(simple->Patch(found)->value));
  MIDIDeviceManager_Destroy();
  MidiPatchDevice* none = nullptr;
  EXPECT_EQ(E_UNEXPECTED, MIDIDeviceManager_CreateUserDevice(L"x", &none));
}

constexpr DWORD kVersion = 0x0A0001D5;
// The process id gives each running test program its own settings, so clearing them does not
// disturb another run.
std::wstring ProductName() { return L"Tavro MIDI Devices Test " + std::to_wstring(GetCurrentProcessId()); }

class PortSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Clears what an interrupted run may have left under the same process id, because leftover
    // port settings would change what binding finds.
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    ASSERT_EQ(S_OK, QzMetric_Open(ProductName().c_str(), kVersion, L"Application", &key_));
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    file_ = std::wstring(folder) + L"tavro-portdevice-" + std::to_wstring(GetCurrentProcessId()) + L".xml";
    ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
  }
  void TearDown() override {
    // The manager goes while COM is still open, and the settings key is closed before the settings
    // under it are deleted.
    MIDIDeviceManager_Destroy();
    QzMetric_Close(key_);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    DeleteFileW(file_.c_str());
    CoUninitialize();
  }
  // Opens the settings of one port below key_. The caller owns the returned key and must close it
  // with QzMetric_Close.
  HQZMETRIC PortKey(const wchar_t* port) {
    HQZMETRIC key = nullptr;
    QzMetric_OpenSubKey(key_, (std::wstring(kMidiOutputsSettingsKey) + port).c_str(), &key);
    return key;
  }
  // Opens the port's key anew for each question, so it sees what was saved. The default text tells
  // a metric that is not stored from one stored as an empty text.
  std::wstring Stored(const wchar_t* port, int metric) {
    HQZMETRIC key = PortKey(port);
    wchar_t text[300] = {};
    QzGetMetricStringEx(key, metric, text, 300, L"<none>");
    QzMetric_Close(key);
    return text;
  }
  HQZMETRIC key_ = nullptr;
  std::wstring file_;
};

TEST_F(PortSettingsTest, PortDevicesComeFromTheSettingsAndGoBackToThem) {
  {
    // The definition lives only in this block, so what the port shows later must have come from
    // the file.
    MidiPatchDevice definition;
    definition.SetName(L"Rack Synth");
    definition.SetDescription(L"the rack");
    MidiPatch patch;
    patch.value = patchvalue::Make(3, 1, 0);
    patch.name = L"Bass";
    definition.AddPatch(patch, nullptr);
    ASSERT_EQ(S_OK, DeviceFile_Write(&definition, file_.c_str()));
  }
  HQZMETRIC key = PortKey(L"Out A");
  QzSetMetricString(key, kMidiPortMetricDefinitionFile, file_.c_str());
  QzSetMetricString(key, kMidiPortMetricAttachedPort, L"In A");
  QzMetric_Close(key);

  // Three names give two bound ports, because the empty name is passed over.
  EXPECT_EQ(2, MIDIDeviceManager_BindToOutputPorts(key_, {L"Out A", L"Out B", L""}));
  EXPECT_EQ(0, MIDIDeviceManager_BindToOutputPorts(key_, {L"Out A"})) << "a bound port is not bound twice";
  // The simple device, two port devices, and the user device of Out A's file.
  ASSERT_EQ(4, MIDIDeviceManager_GetDeviceCount());
  MidiPatchDevice* a = MIDIDeviceManager_FindPortDevice(L"Out A");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(L"Rack Synth", a->DisplayName());
  EXPECT_EQ(L"In A", a->AttachedPortName());
  EXPECT_EQ(1, a->PatchCount());
  EXPECT_FALSE(a->IsModified());
  MidiPatchDevice* b = MIDIDeviceManager_FindPortDevice(L"Out B");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(L"Out B", b->DisplayName());
  // The simple device is 0 and the two port devices come next, so the user device made from the
  // file stands last.
  const MidiPatchDevice* user = MIDIDeviceManager_GetDevice(3);
  EXPECT_TRUE(user->IsUser());
  EXPECT_EQ(L"Rack Synth", user->Name());
  EXPECT_EQ(L"the rack", user->Description());
  EXPECT_EQ(file_, user->FilePath());
  EXPECT_EQ(L"Bass", user->Patch(0)->name);

  b->SetDisplayName(L"Desk");
  ASSERT_EQ(S_OK, MIDIDeviceManager_SavePortSettings(key_));
  EXPECT_EQ(L"Rack Synth", Stored(L"Out A", kMidiPortMetricDisplayName));
  EXPECT_EQ(file_, Stored(L"Out A", kMidiPortMetricDefinitionFile));
  EXPECT_EQ(L"In A", Stored(L"Out A", kMidiPortMetricAttachedPort));
  EXPECT_EQ(L"Desk", Stored(L"Out B", kMidiPortMetricDisplayName));
  EXPECT_EQ(L"<none>", Stored(L"Out B", kMidiPortMetricDefinitionFile)) << "empty texts are not kept";
  EXPECT_EQ(S_FALSE, MIDIDeviceManager_SavePortSettings(nullptr));
}

// A name the user gave a port's definition is kept with the port's settings
// and wins over the name its file gives, at the next start too.
TEST_F(PortSettingsTest, ANameGivenToAPortsDefinitionOutlivesItsFilesName) {
  {
    MidiPatchDevice definition;
    definition.SetName(L"Rack Synth");
    ASSERT_EQ(S_OK, DeviceFile_Write(&definition, file_.c_str()));
  }
  HQZMETRIC key = PortKey(L"Out A");
  QzSetMetricString(key, kMidiPortMetricDefinitionFile, file_.c_str());
  QzSetMetricString(key, kMidiPortMetricDisplayName, L"Studio");
  QzMetric_Close(key);
  ASSERT_EQ(1, MIDIDeviceManager_BindToOutputPorts(key_, {L"Out A"}));
  MidiPatchDevice* a = MIDIDeviceManager_FindPortDevice(L"Out A");
  ASSERT_NE(nullptr, a);
  // The stored name replaces the definition's own name as well as the display name, and doing so
  // at binding does not count as a modification.
  EXPECT_EQ(L"Studio", a->Name());
  EXPECT_EQ(L"Studio", a->DisplayName());
  EXPECT_FALSE(a->IsModified());
  ASSERT_EQ(S_OK, MIDIDeviceManager_SavePortSettings(key_));
  EXPECT_EQ(L"Studio", Stored(L"Out A", kMidiPortMetricDisplayName));
}

TEST_F(PortSettingsTest, APortWhoseFileIsDamagedKeepsAnEmptyDevice) {
  HQZMETRIC key = PortKey(L"Out A");
  QzSetMetricString(key, kMidiPortMetricDefinitionFile, file_.c_str());
  QzMetric_Close(key);
  HANDLE f = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // Writes the 11 characters without the closing zero: a tag that is never finished, so the file
  // cannot be parsed.
  WriteFile(f, "<mididevice", 11, &written, nullptr);
  CloseHandle(f);
  // The port still counts as bound; a file that fails to read costs it its patches and the file's
  // name, not its device.
  EXPECT_EQ(1, MIDIDeviceManager_BindToOutputPorts(key_, {L"Out A"}));
  MidiPatchDevice* a = MIDIDeviceManager_FindPortDevice(L"Out A");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0, a->PatchCount());
  EXPECT_EQ(L"Out A", a->DisplayName());
}

// Damaged definition files of a port at start-up: each seed's file either
// reads (the port has what the reading rules keep, no log line) or leaves the
// port without patches under its own name and says so in a log line.
TEST_F(PortSettingsTest, SeededDamagedDefinitionFilesLeaveThePortEmptyWithALogLine) {
  {
    MidiPatchDevice definition;
    definition.SetName(L"Rack Synth");
    // Two patches go into the file, which is where the limit of 2 for files that still read comes
    // from.
    for (uint32_t program : {3u, 9u}) {
      MidiPatch patch;
      patch.value = patchvalue::Make(program, 1, 0);
      patch.name = L"Patch " + std::to_wstring(program);
      definition.AddPatch(patch, nullptr);
    }
    ASSERT_EQ(S_OK, DeviceFile_Write(&definition, file_.c_str()));
  }
  std::string original;
  {
    HANDLE f = CreateFileW(file_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[4096];
    DWORD read = 0;
    ReadFile(f, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(f);
    original.assign(buffer, read);
  }
  HQZMETRIC key = PortKey(L"Out A");
  QzSetMetricString(key, kMidiPortMetricDefinitionFile, file_.c_str());
  QzMetric_Close(key);
  const char* const pieces[] = {"<", ">", "\"", "&", "99999999999", "-3", "x", "</patch>", "<groups>", "\0"};
  int failed = 0;
  DebugLines log;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    std::string bytes = original;
    for (int e = 1 + static_cast<int>(random() % 3); e > 0 && !bytes.empty(); --e) {
      const size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random() & 0xFF); break;
        case 1: bytes.erase(at, 1 + random() % 40); break;
        default: bytes.insert(at, pieces[random() % (sizeof pieces / sizeof *pieces)]);
      }
    }
    HANDLE f = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    // A direct read of the same bytes decides what binding should do, so no expected result has to
    // be listed per seed.
    MidiPatchDevice probe;
    const bool reads = DeviceFile_Read(&probe, file_.c_str()) == S_OK;
    // A bound port is not bound twice, so without a fresh manager the second seed would bind 0
    // ports and keep the first seed's device.
    MIDIDeviceManager_Destroy();
    ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
    // Drops lines from the probe read and from earlier seeds, so that what is heard next belongs
    // to this binding.
    log.Clear();
    ASSERT_EQ(1, MIDIDeviceManager_BindToOutputPorts(key_, {L"Out A"})) << "seed " << seed;
    const MidiPatchDevice* port = MIDIDeviceManager_FindPortDevice(L"Out A");
    ASSERT_NE(nullptr, port) << "seed " << seed;
    // Checks both directions: a line must appear when the file fails to read and must be absent
    // when it reads.
    EXPECT_EQ(log.Heard("does not read"), !reads) << "seed " << seed;
    if (reads) {
      EXPECT_LE(port->PatchCount(), 2) << "seed " << seed;
      continue;
    }
    ++failed;
    EXPECT_EQ(0, port->PatchCount()) << "seed " << seed;
    EXPECT_EQ(L"Out A", port->DisplayName()) << "seed " << seed;
    EXPECT_FALSE(port->IsModified()) << "seed " << seed;
  }
  EXPECT_GT(failed, 50) << "the mutations damage most files";
}

}  // namespace
