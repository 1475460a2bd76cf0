// The host services a driver calls: the host's name, time bases, the records
// chosen by GUID and exact size (and random GUIDs, sizes and contents, which
// must never crash and leave nothing allocated), the posted position and edit
// commands, and the MIDI a driver sends, checked against a recording port;
// the MIDI ports a driver may use, and the MIDI of the ports it claimed.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "controlsurface/functions/functionlist.h"
#include "controlsurface/functions/functiontable.h"
#include "controlsurface/hostservices/hostservices.h"
#include "controlsurface/hostservices/surfacemidiinput.h"
#include "controlsurface/hostservices/surfaceports.h"
#include "controlsurface/hostservices/surfacesettings.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "controlsurface/tests/surfacefixture.h"
#include "controlsurface/tests/surfacetestframe.h"
#include "framework/engineprefs.h"
#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/midi/qzmidisystemin.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/commandids.h"
#include "midi/midiinput.h"

namespace {

// The records the host knows, by GUID and size.
struct KnownRecord {
  GUID id;
  uint32_t size;
};
const KnownRecord kKnown[] = {
    {kSurfaceDataHostVersion, sizeof(SurfaceHostVersion)},
    {kSurfaceDataFeature, sizeof(SurfaceFeatureQuery)},
    {kSurfaceDataTransportRate, sizeof(SurfaceJogRecord)},
    {kSurfaceDataEditState, sizeof(SurfaceEditState)},
    {kSurfaceDataMeterMode, sizeof(SurfaceMeterMode)},
    {kSurfaceDataTimeDisplay, kSurfaceTimeDisplaySize},
};

class HostServicesTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    surface->TearDown();
    surface->Release();
    ASSERT_EQ(CControlSurface::Create(frame.hwnd(), &surface), S_OK);
    ASSERT_EQ(surface->QueryInterface(IID_IOMPSClient, reinterpret_cast<void**>(&host)), S_OK);
  }
  void TearDown() override {
    host->Release();
    frame.Pump();
    SurfaceTest::TearDown();
  }
  SurfaceTestFrame frame;
  IOMPSClient* host = nullptr;
};

TEST_F(HostServicesTest, NamesTimeBasesAndTheServicesADriverFindsThroughTheHost) {
  wchar_t name[16];
  int required = 0;
  ASSERT_EQ(host->GetHostName(name, 4, &required), S_OK);
  EXPECT_STREQ(name, L"Tav");
  EXPECT_EQ(required, 10);
  ASSERT_EQ(host->GetHostName(name, 16, &required), S_OK);
  EXPECT_STREQ(name, L"Tavro Raz");
  int32_t value = 0;
  const struct {
    int kind;
    HRESULT hr;
    int32_t value;
  } bases[] = {{2, S_OK, 24576}, {4, S_OK, 44100}, {1, QZ_E_SURFACEUNKNOWNTIMEBASE, -1}, {3, S_FALSE, -1}};
  for (const auto& b : bases) {
    value = -1;
    EXPECT_EQ(host->GetTimeBase(b.kind, &value), b.hr) << b.kind;
    EXPECT_EQ(value, b.value) << b.kind;
  }
  // The channel list and the function list come through QueryService; nothing else.
  IUnknown* service = nullptr;
  ASSERT_EQ(host->QueryService(IID_IMPControlFunctionList, reinterpret_cast<void**>(&service)), S_OK);
  service->Release();
  ASSERT_EQ(host->QueryService(IID_IMPCtrlChannelList, reinterpret_cast<void**>(&service)), S_OK);
  service->Release();
  EXPECT_EQ(host->QueryService(IID_IOMPSClient, reinterpret_cast<void**>(&service)), E_NOINTERFACE);
  EXPECT_EQ(service, nullptr);
}

TEST_F(HostServicesTest, ARecordIsChosenByItsGuidAndItsExactSize) {
  std::vector<uint8_t> buffer(256, 0);
  for (const KnownRecord& r : kKnown) {
    EXPECT_EQ(host->GetData(r.id, r.size + 1, buffer.data()), E_INVALIDARG) << r.id.Data1;
    EXPECT_EQ(host->GetData(r.id, r.size - 1, buffer.data()), E_INVALIDARG) << r.id.Data1;
    EXPECT_NE(host->GetData(r.id, r.size, buffer.data()), E_INVALIDARG) << r.id.Data1;
  }
  SurfaceHostVersion version{sizeof version, 0};
  ASSERT_EQ(host->GetData(kSurfaceDataHostVersion, sizeof version, &version), S_OK);
  EXPECT_EQ(version.version, kSurfaceHostVersion);
  version.version = 0x80000001u;
  ASSERT_EQ(host->GetData(kSurfaceDataHostVersion, sizeof version, &version), S_OK);
  EXPECT_EQ(version.version, 0x80000001u | kSurfaceHostVersion);
  int32_t answer = 0;
  SurfaceFeatureQuery feature{{0x9DD48DD7, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}}, {}, &answer};
  EXPECT_EQ(host->GetData(kSurfaceDataFeature, sizeof feature, &feature), S_OK);
  EXPECT_EQ(answer, 28689);
  feature.feature = kSurfaceDataHostVersion;
  EXPECT_EQ(host->GetData(kSurfaceDataFeature, sizeof feature, &feature), S_FALSE);
  SurfaceJogRecord rate{};
  ASSERT_EQ(host->GetData(kSurfaceDataTransportRate, sizeof rate, &rate), S_OK);
  EXPECT_EQ(rate.mode, kSurfaceJogEnd) << "stopped: normal";
}

TEST_F(HostServicesTest, PositionAndEditRequestsArePostedToTheFrame) {
  ASSERT_EQ(host->SetPosition(0), S_OK);
  ASSERT_EQ(host->SetPosition(-5), S_OK);
  SurfaceEditState edit{sizeof edit, kSurfaceEditRedo | kSurfaceEditSave};
  ASSERT_EQ(host->SetData(kSurfaceDataEditState, sizeof edit, &edit), S_OK);
  edit.bits = kSurfaceEditNew;
  ASSERT_EQ(host->SetData(kSurfaceDataEditState, sizeof edit, &edit), S_OK);
  std::vector<uint8_t> display(kSurfaceTimeDisplaySize, 0);
  display[kSurfaceTimeDisplayMenuPosition] = 2;
  ASSERT_EQ(host->SetData(kSurfaceDataTimeDisplay, kSurfaceTimeDisplaySize, display.data()), S_OK);
  EXPECT_TRUE(frame.commands.empty()) << "nothing runs on the driver's thread";
  frame.Pump();
  EXPECT_EQ(frame.commands, (std::vector<WPARAM>{CMD_TRANSPORT_STEP_BACK, CMD_TRANSPORT_STEP_FORWARD, CMD_EDIT_REDO,
                                                 CMD_FILE_NEW_QUICK, CMD_OPTIONS_RULER_FORMAT_SECONDS}));
  // A jog record whose length word is 0 is refused; one too long is cut to the record.
  SurfaceJogRecord jog{};
  EXPECT_EQ(host->SetData(kSurfaceDataTransportRate, sizeof jog, &jog), E_INVALIDARG);
  jog.size = 4000;
  EXPECT_EQ(host->SetData(kSurfaceDataTransportRate, sizeof jog, &jog), S_OK);
  frame.Pump();
}

TEST_F(HostServicesTest, RandomGuidsSizesAndRecordsNeverCrashAndLeaveNothingAllocated) {
  CountingMallocSpy spy;
  ASSERT_TRUE(spy.registered());
  IMPControlFunctionList* functions = nullptr;
  ASSERT_EQ(host->QueryService(IID_IMPControlFunctionList, reinterpret_cast<void**>(&functions)), S_OK);
  for (uint32_t seed = 1; seed <= 1000; ++seed) {
    std::mt19937 random(seed);
    GUID id{};
    const bool known = random() % 2 == 0;
    const KnownRecord& pick = kKnown[random() % std::size(kKnown)];
    if (known) id = pick.id;
    else for (size_t i = 0; i < sizeof id; ++i) reinterpret_cast<uint8_t*>(&id)[i] = static_cast<uint8_t>(random());
    const uint32_t size = known && random() % 2 ? pick.size : random() % 130;
    std::vector<uint8_t> record(size + 8);
    for (uint8_t& b : record) b = static_cast<uint8_t>(random());
    // Pointer fields a driver fills must point somewhere: the feature answer at its place.
    if (known && IsEqualGUID(id, kSurfaceDataFeature) && size == sizeof(SurfaceFeatureQuery))
      reinterpret_cast<SurfaceFeatureQuery*>(record.data())->answer = nullptr;
    void* data = random() % 8 ? record.data() : nullptr;
    const HRESULT read = host->GetData(id, size, data);
    const HRESULT write = host->SetData(id, size, data);
    if (!known) {
      EXPECT_EQ(read, E_INVALIDARG) << "seed " << seed;
      EXPECT_EQ(write, E_INVALIDARG) << "seed " << seed;
    }
    // A random function id: outside the table it is unknown.
    const ControlFunctionId function{static_cast<int32_t>(random() % 20) - 2, static_cast<int32_t>(random() % 140) - 2};
    if (!ControlFunction_Row(function.group, function.row)) {
      EXPECT_EQ(functions->Execute(&function, 0), kSurfaceUnknownObject) << "seed " << seed;
    }
    frame.Pump();
  }
  functions->Release();
  frame.commands.clear();
  EXPECT_EQ(spy.Outstanding(), 0) << "every posted copy was freed";
}

// A driver's own settings, through GetData and SetData: every kind kept and
// read back under "External Control\External Control\<subkey>" of the
// program's settings; a number written by its id keeps its value; a deleted
// string is missing (the record unchanged); subkey names that would reach
// other keys are refused; without the program's key nothing is kept. Every
// string handed to the driver is the driver's to free.
TEST_F(HostServicesTest, ADriversSettingsAreKeptUnderItsOwnSubkey) {
  CountingMallocSpy spy;
  ASSERT_TRUE(spy.registered());
  const std::wstring product = L"Tavro Surface Settings Test " + std::to_wstring(GetCurrentProcessId());
  constexpr DWORD kVersion = 0x0A000000;
  QzMetric_DeleteUserMetrics(product.c_str(), kVersion);
  HQZMETRIC key = nullptr;
  ASSERT_EQ(QzMetric_Open(product.c_str(), kVersion, L"Application", &key), S_OK);
  auto record = [](uint32_t kind, const wchar_t* subkey, uint32_t id) {
    SurfaceSettingRecord r{};
    r.kind = kind;
    r.subkey = subkey;
    r.valueId = id;
    return r;
  };
  auto write = [&](SurfaceSettingRecord r) { return host->SetData(kSurfaceDataSetting, sizeof r, &r); };
  auto read = [&](SurfaceSettingRecord* r) { return host->GetData(kSurfaceDataSetting, sizeof *r, r); };

  SurfaceSettingRecord text = record(kSurfaceSettingString, L"Fader Box", 5);
  text.value.text = const_cast<wchar_t*>(L"Bank A");
  EXPECT_EQ(write(text), E_UNEXPECTED) << "no settings key yet";
  SurfaceSettings_SetKey(key);
  ASSERT_EQ(write(text), S_OK);
  SurfaceSettingRecord back = record(kSurfaceSettingString, L"Fader Box", 5);
  ASSERT_EQ(read(&back), S_OK);
  ASSERT_NE(back.value.text, nullptr);
  EXPECT_STREQ(back.value.text, L"Bank A");
  EXPECT_EQ(back.size, 7u);
  CoTaskMemFree(back.value.text);

  SurfaceSettingRecord named = record(kSurfaceSettingNumber, L"Fader Box", 0);
  named.valueName = L"Bank";
  named.value.number = 7;
  ASSERT_EQ(write(named), S_OK);
  named.value.number = -1;
  ASSERT_EQ(read(&named), S_OK);
  EXPECT_EQ(named.value.number, 7);
  SurfaceSettingRecord byId = record(kSurfaceSettingNumber, L"Fader Box", 9);
  byId.value.number = 42;
  ASSERT_EQ(write(byId), S_OK);
  byId.value.number = 0;
  ASSERT_EQ(read(&byId), S_OK);
  EXPECT_EQ(byId.value.number, 42) << "a number by its id is not cut to a boolean";
  SurfaceSettingRecord flag = record(kSurfaceSettingBoolean, L"Fader Box", 3);
  flag.value.number = 5;
  ASSERT_EQ(write(flag), S_OK);
  flag.value.number = 0;
  ASSERT_EQ(read(&flag), S_OK);
  EXPECT_EQ(flag.value.number, 1);
  SurfaceSettingRecord missing = record(kSurfaceSettingNumber, L"Fader Box", 77);
  missing.value.number = 123;
  ASSERT_EQ(read(&missing), S_OK);
  EXPECT_EQ(missing.value.number, 123) << "a missing number gives the default";

  const uint8_t bytes[] = {1, 2, 3};
  SurfaceSettingRecord raw = record(kSurfaceSettingBytes, L"Fader Box", 4);
  raw.value.bytes = const_cast<uint8_t*>(bytes);
  raw.size = sizeof bytes;
  ASSERT_EQ(write(raw), S_OK);
  uint8_t buffer[8] = {};
  raw.value.bytes = buffer;
  raw.size = sizeof buffer;
  ASSERT_EQ(read(&raw), S_OK);
  EXPECT_EQ(raw.size, 3u);
  EXPECT_EQ(memcmp(buffer, bytes, sizeof bytes), 0);

  // Deleted, the string is missing and the record is left as it was.
  SurfaceSettingRecord gone = record(kSurfaceSettingString, L"Fader Box", 5);
  gone.remove = 1;
  ASSERT_EQ(write(gone), S_OK);
  SurfaceSettingRecord after = record(kSurfaceSettingString, L"Fader Box", 5);
  wchar_t untouched[] = L"mine";
  after.value.text = untouched;
  EXPECT_EQ(read(&after), E_INVALIDARG);
  EXPECT_EQ(after.value.text, untouched);

  // The values are in the driver's own subkey.
  HKEY own = nullptr;
  const std::wstring path = std::wstring(QzMetric_GetPath(key)) + L"\\External Control\\External Control\\Fader Box";
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &own), ERROR_SUCCESS);
  RegCloseKey(own);

  const std::wstring tooLong(kSurfaceSettingSubkeyChars + 1, L'x');
  const struct {
    const wchar_t* subkey;
    uint32_t kind;
    HRESULT expected;
  } refused[] = {{L"..\\Application", kSurfaceSettingBoolean, E_INVALIDARG}, {L"a/b", kSurfaceSettingBoolean, E_INVALIDARG},
                 {L"", kSurfaceSettingBoolean, E_INVALIDARG},  {tooLong.c_str(), kSurfaceSettingBoolean, E_INVALIDARG},
                 {nullptr, kSurfaceSettingBoolean, E_UNEXPECTED}, {L"Fader Box", 0, E_INVALIDARG},
                 {L"Fader Box", 5, E_INVALIDARG}};
  for (const auto& r : refused) {
    SurfaceSettingRecord bad = record(r.kind, r.subkey, 1);
    EXPECT_EQ(write(bad), r.expected) << (r.subkey ? static_cast<int>(wcslen(r.subkey)) : -1);
    EXPECT_EQ(read(&bad), r.expected);
  }
  SurfaceSettingRecord sized = record(kSurfaceSettingBoolean, L"Fader Box", 3);
  EXPECT_EQ(host->GetData(kSurfaceDataSetting, 32, &sized), E_INVALIDARG) << "another size is another record";

  SurfaceSettings_SetKey(nullptr);
  QzMetric_Close(key);
  QzMetric_DeleteUserMetrics(product.c_str(), kVersion);
  EXPECT_EQ(spy.Outstanding(), 0);
}

// A port that keeps what it is sent; it fails after `failAfter` messages.
class RecordingPort final : public ISurfaceMidiOutPort {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_ISurfaceMidiOutPort)) return E_NOINTERFACE;
    *out = static_cast<ISurfaceMidiOutPort*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP SendShort(uint32_t, uint32_t message) override {
    if (shorts.size() + longs.size() >= failAfter) return E_FAIL;
    shorts.push_back(message);
    return S_OK;
  }
  STDMETHODIMP SendLong(uint32_t, const uint8_t* bytes, uint32_t length) override {
    longs.emplace_back(bytes, bytes + length);
    return S_OK;
  }
  std::vector<uint32_t> shorts;
  std::vector<std::vector<uint8_t>> longs;
  size_t failAfter = 100;
};

TEST_F(HostServicesTest, EachMidiKindSendsItsMessagesInOrder) {
  const struct {
    uint32_t kind;
    uint32_t length;
    std::vector<uint32_t> sent;
    HRESULT hr;
  } cases[] = {
      {kSurfaceMidiNrpn, 0, {0x0163B3, 0x0262B3, 0x0306B3, 0x0426B3}, S_OK},
      {kSurfaceMidiRpn, 0, {0x0165B3, 0x0264B3, 0x0306B3, 0x0426B3}, S_OK},
      {kSurfaceMidiBankProgram, 0, {0x0100B3, 0x0220B3, 0x03C3}, S_OK},
      {kSurfaceMidiRaw, 2, {0x0201}, S_OK},
      {kSurfaceMidiRaw, 4, {}, S_OK},
      {kSurfaceMidiRaw, 0, {}, S_OK},
      {kSurfaceMidiNoteOff, 0, {0x020183}, S_OK},
      {kSurfaceMidiNoteOn, kSurfaceMidiNoDuration, {0x03020193}, S_OK},
      {kSurfaceMidiControl, 0, {0x0201B3}, S_OK},
      {kSurfaceMidiProgram, 0, {0x01C3}, S_OK},
      {kSurfaceMidiChannelPressure, 0, {0x01D3}, S_OK},
      {kSurfaceMidiPitchBend, 0, {0x0201E3}, S_OK},
      {0x4000, 0, {}, QZ_E_SURFACEUNKNOWNMIDIKIND},
  };
  for (const auto& c : cases) {
    RecordingPort port;
    SurfaceMidiEvent event{};
    event.kind = c.kind;
    event.port = &port;
    event.channel = 3;
    event.length = c.length;
    event.data[0] = 1, event.data[1] = 2, event.data[2] = 3, event.data[3] = 4;
    EXPECT_EQ(host->SendMidi(&event), c.hr) << c.kind;
    EXPECT_EQ(port.shorts, c.sent) << c.kind << " length " << c.length;
  }
  // System exclusive with its lead byte; a null port sends nothing.
  RecordingPort port;
  const uint8_t data[] = {0x7E, 0x7F, 0x09, 0x01};
  SurfaceMidiEvent sysex{kSurfaceMidiSysex, &port, 0, 4, {}, data};
  ASSERT_EQ(host->SendMidi(&sysex), S_OK);
  ASSERT_EQ(port.longs.size(), 1u);
  EXPECT_EQ(port.longs[0], (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01}));
  sysex.port = nullptr;
  EXPECT_EQ(host->SendMidi(&sysex), S_OK);
  // Sending stops at the port's first failure, which is returned.
  RecordingPort failing;
  failing.failAfter = 2;
  SurfaceMidiEvent nrpn{kSurfaceMidiNrpn, &failing, 0, 0, {1, 2, 3, 4}, nullptr};
  EXPECT_EQ(host->SendMidi(&nrpn), E_FAIL);
  EXPECT_EQ(failing.shorts.size(), 2u);
}

// The ports a driver may use are the host mixer's ports switched on, soft
// synths' aside, in the host's order, each with its identity and a copy of
// its name the driver frees; none without a host mixer.
TEST_F(HostServicesTest, TheMidiPortsADriverMayUseAreTheHostsPortsSwitchedOn) {
  EXPECT_EQ(host->GetMidiPorts(TRUE, nullptr), E_POINTER);
  SurfacePortList list = {7, reinterpret_cast<SurfacePortEntry*>(&list)};
  ASSERT_EQ(host->GetMidiPorts(TRUE, &list), S_OK);
  EXPECT_EQ(list.count, 0u) << "no host mixer";
  EXPECT_EQ(list.entries, nullptr);

  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  IQzMidiPort* a = nullptr;
  IQzMidiPort* b = nullptr;
  ASSERT_EQ(QzMidiPort_CreateDevicePort(kMidiPortHardware, 0, L"Port A", &a), S_OK);
  ASSERT_EQ(QzMidiPort_CreateDevicePort(kMidiPortSystem, 1, L"Port B", &b), S_OK);
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(nullptr, L"Synth", &synth), S_OK);
  ASSERT_EQ(HostMixerEngine_UpdateMIDIOutPort(a, TRUE), S_OK);
  ASSERT_EQ(HostMixer_AddSoftSynthPorts(synth), S_OK);
  ASSERT_EQ(HostMixerEngine_UpdateMIDIOutPort(b, TRUE), S_OK);
  ASSERT_EQ(host->GetMidiPorts(TRUE, &list), S_OK);
  ASSERT_EQ(list.count, 2u) << "the soft synth's port is not offered";
  EXPECT_EQ(list.entries[0].port, a);
  EXPECT_STREQ(list.entries[0].name, L"Port A");
  EXPECT_EQ(list.entries[1].port, b);
  EXPECT_STREQ(list.entries[1].name, L"Port B");
  EXPECT_TRUE(IsEqualGUID(list.entries[0].identity, QzMidiSystemIn_IdentityOf(L"Port A"))) << "no settings: the name's";
  EXPECT_FALSE(IsEqualGUID(list.entries[0].identity, list.entries[1].identity));
  for (uint32_t i = 0; i < list.count; ++i) CoTaskMemFree(list.entries[i].name);
  CoTaskMemFree(list.entries);
  ASSERT_EQ(host->GetMidiPorts(FALSE, &list), S_OK);
  EXPECT_EQ(list.count, 0u) << "no input port listed";

  ASSERT_EQ(HostMixerEngine_UpdateMIDIOutPort(a, FALSE), S_OK);
  ASSERT_EQ(host->GetMidiPorts(TRUE, &list), S_OK);
  ASSERT_EQ(list.count, 1u) << "a port switched off leaves the host's list";
  EXPECT_EQ(list.entries[0].port, b);
  CoTaskMemFree(list.entries[0].name);
  CoTaskMemFree(list.entries);
  HostMixer_RemoveSoftSynthPorts(synth);
  HostMixerEngine_UpdateMIDIOutPort(b, FALSE);
  HostMixer_Shutdown();
  synth->Release();
  a->Release();
  b->Release();
  engine->Release();
}

// A driver claims a port and lets go of it through SetData: the use bits and
// the texts as the claim's flags say; a release naming another label leaves
// the port claimed; a port that keeps no use is refused.
TEST_F(HostServicesTest, ADriverClaimsAPortAndLetsGoOfItUnderItsName) {
  IQzMidiPort* port = nullptr;
  ASSERT_EQ(QzMidiPort_CreateDevicePort(kMidiPortHardware, 0, L"Port A", &port), S_OK);
  IQzMidiPortUse* use = nullptr;
  ASSERT_EQ(port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use)), S_OK);
  auto text = [&](int32_t which) {
    wchar_t t[kMidiPortNameChars] = {};
    use->GetText(which, t, kMidiPortNameChars);
    return std::wstring(t);
  };
  constexpr uint32_t kSize = sizeof(SurfaceMidiPortClaim);
  const struct {
    int32_t output;
    uint32_t flags;
    const wchar_t* name;
    uint32_t bits;
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* label;
  } claims[] = {
      {1, 0, nullptr, 9, L"", L"", L""},
      {1, kSurfaceClaimShared, L"Faders", 9 + 2, L"Faders", L"", L"Faders"},
      {1, kSurfaceClaimNamed, L"Mixer", 0xC + 2, L"Mixer", L"Mixer", L"Mixer"},
      {0, 0, L"Keys", 0xB, L"Keys", L"", L""},
      {0, 0, nullptr, 9, L"", L"", L""},
  };
  for (const auto& c : claims) {
    SCOPED_TRACE(c.name ? c.name : L"(no name)");
    use->SetUseBits(0);
    for (int32_t which : {kMidiPortFirstName, kMidiPortSecondName, kMidiPortLabel}) use->SetText(which, nullptr);
    SurfaceMidiPortClaim claim = {c.output, port, c.flags, c.name};
    ASSERT_EQ(host->SetData(kSurfaceDataClaimPort, kSize, &claim), S_OK);
    EXPECT_EQ(use->GetUseBits(), c.bits);
    EXPECT_EQ(text(kMidiPortFirstName), c.first);
    EXPECT_EQ(text(kMidiPortSecondName), c.second);
    EXPECT_EQ(text(kMidiPortLabel), c.label);
  }
  // Claimed as "Faders": another name does not let go, its own does.
  use->SetUseBits(0);
  SurfaceMidiPortClaim claim = {1, port, kSurfaceClaimShared, L"Faders"};
  ASSERT_EQ(host->SetData(kSurfaceDataClaimPort, kSize, &claim), S_OK);
  SurfaceMidiPortClaim other = {1, port, 0, L"Other"};
  EXPECT_EQ(host->SetData(kSurfaceDataReleasePort, kSize, &other), S_FALSE);
  EXPECT_EQ(use->GetUseBits(), 11u);
  EXPECT_EQ(host->SetData(kSurfaceDataReleasePort, kSize, &claim), S_OK);
  EXPECT_EQ(use->GetUseBits(), 0u);
  EXPECT_EQ(text(kMidiPortLabel), L"");
  EXPECT_EQ(text(kMidiPortFirstName), L"");
  wchar_t name[kMidiPortNameChars] = {};
  port->GetName(name, kMidiPortNameChars);
  EXPECT_STREQ(name, L"Port A") << "the device's own name stays";
  // Nothing to claim.
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(nullptr, L"Synth", &synth), S_OK);
  SurfaceMidiPortClaim onSynth = {1, synth, 0, nullptr};
  EXPECT_EQ(host->SetData(kSurfaceDataClaimPort, kSize, &onSynth), E_INVALIDARG);
  EXPECT_EQ(host->SetData(kSurfaceDataReleasePort, kSize, nullptr), E_INVALIDARG);
  synth->Release();
  use->Release();
  port->Release();
}

}  // namespace

// A device driver's MIDI input: the messages of the ports it claimed, with the port's object.
class HearingDriver final : public ISurfaceMidiInput {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ISurfaceMidiInput)) return E_NOINTERFACE;
    *out = static_cast<ISurfaceMidiInput*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  STDMETHODIMP OnMidiIn(IUnknown* port, const uint8_t* bytes, uint32_t length) override {
    heard.push_back({port, std::vector<uint8_t>(bytes, bytes + length)});
    return S_OK;
  }
  struct Heard {
    IUnknown* port;
    std::vector<uint8_t> bytes;
  };
  std::vector<Heard> heard;  // the loopback delivers on the sending thread: the test's
  std::atomic<LONG> refs{1};
};

// A driver claims both sides of a MIDI port (a loopback port of the
// program's, whose output comes back at its input): what arrives at the
// input reaches it with the input's object, what it sends to the claimed
// output goes out of the port and comes back; the input let go, it hears
// nothing; an output it did not claim (an object that is no sender) is
// refused; taken off the listeners, it keeps no reference.
TEST_F(HostServicesTest, ADriverHearsTheInputItClaimedAndSendsThroughTheOutputItClaimed) {
  constexpr wchar_t kPortName[] = L"Surface Loopback";
  IMIDIOut* cable = nullptr;
  ASSERT_EQ(QzMidiLoopback_Create(kPortName, &cable), S_OK);
  IQzMidiPort* input = nullptr;
  IQzMidiPort* output = nullptr;
  ASSERT_EQ(QzMidiPort_CreateDevicePort(kMidiPortHardware, 0, kPortName, &input), S_OK);
  ASSERT_EQ(QzMidiPort_CreateDevicePort(kMidiPortHardware, 0, kPortName, &output), S_OK);
  ASSERT_EQ(MidiInput_Start(), S_OK);
  ASSERT_EQ(SurfaceMidiInput_Register(), S_OK);
  HearingDriver driver;
  ASSERT_EQ(SurfaceMidiInput_AddDriver(&driver), S_OK);
  SurfaceMidiPortClaim inClaim{0, input, 0, L"Faders"}, outClaim{1, output, 0, L"Faders"};
  ASSERT_EQ(host->SetData(kSurfaceDataClaimPort, sizeof inClaim, &inClaim), S_OK);

  // The gear moves a fader: the driver hears it from the claimed input.
  ASSERT_EQ(cable->SendShortNow(0x6407B0, 0), S_OK);
  ASSERT_EQ(driver.heard.size(), 1u);
  EXPECT_EQ(driver.heard[0].port, input);
  EXPECT_EQ(driver.heard[0].bytes, (std::vector<uint8_t>{0xB0, 0x07, 0x64}));

  // Sent to the output before it is claimed: refused; claimed: out of the port and back.
  SurfaceMidiEvent event{};
  event.kind = kSurfaceMidiControl;
  event.port = output;
  event.data[0] = 7, event.data[1] = 99;
  EXPECT_EQ(host->SendMidi(&event), E_INVALIDARG);
  ASSERT_EQ(host->SetData(kSurfaceDataClaimPort, sizeof outClaim, &outClaim), S_OK);
  ASSERT_EQ(host->SendMidi(&event), S_OK);
  ASSERT_EQ(driver.heard.size(), 2u);
  EXPECT_EQ(driver.heard[1].bytes, (std::vector<uint8_t>{0xB0, 0x07, 0x63}));

  // The input let go: nothing more is heard; the output let go: sends are refused.
  ASSERT_EQ(host->SetData(kSurfaceDataReleasePort, sizeof inClaim, &inClaim), S_OK);
  ASSERT_EQ(cable->SendShortNow(0x6407B0, 0), S_OK);
  EXPECT_EQ(driver.heard.size(), 2u);
  ASSERT_EQ(host->SetData(kSurfaceDataReleasePort, sizeof outClaim, &outClaim), S_OK);
  EXPECT_EQ(host->SendMidi(&event), E_INVALIDARG);

  SurfaceMidiInput_RemoveDriver(&driver);
  EXPECT_EQ(driver.refs, 1);
  SurfaceMidiInput_Unregister();
  MidiInput_Stop();
  frame.Pump();  // the posted port changes
  QzMidiLoopback_Remove(cable);
  cable->Release();
  input->Release();
  output->Release();
}

// A driver whose MIDI input faults in the processor (a write through a null pointer).
class FaultingDriver final : public ISurfaceMidiInput {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ISurfaceMidiInput)) return E_NOINTERFACE;
    *out = static_cast<ISurfaceMidiInput*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
  STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
  STDMETHODIMP OnMidiIn(IUnknown*, const uint8_t*, uint32_t) override {
    ++calls;
    *nowhere = 1;  // an access violation writing 0x0
    return S_OK;
  }
  std::atomic<LONG> refs{1};
  std::atomic<int> calls{0};
  static inline int* volatile nowhere = nullptr;
};

// A driver that faults while it takes MIDI input was left mid-call: it hears
// no more input (the drivers after it still hear each message) and, taken
// off the listeners or forgotten by the device host, it is not called again
// (its reference is not given back). A driver forgotten hears nothing more.
TEST_F(HostServicesTest, ADriverThatFaultsOnMidiInputHearsNoMore) {
  constexpr wchar_t kPortName[] = L"Surface Fault Loopback";
  IMIDIOut* cable = nullptr;
  ASSERT_EQ(QzMidiLoopback_Create(kPortName, &cable), S_OK);
  IQzMidiPort* input = nullptr;
  ASSERT_EQ(QzMidiPort_CreateDevicePort(kMidiPortHardware, 0, kPortName, &input), S_OK);
  ASSERT_EQ(MidiInput_Start(), S_OK);
  ASSERT_EQ(SurfaceMidiInput_Register(), S_OK);
  FaultingDriver faulting;
  HearingDriver hearing;
  ASSERT_EQ(SurfaceMidiInput_AddDriver(&faulting), S_OK);
  ASSERT_EQ(SurfaceMidiInput_AddDriver(&hearing), S_OK);
  SurfaceMidiPortClaim claim{0, input, 0, L"Faders"};
  ASSERT_EQ(host->SetData(kSurfaceDataClaimPort, sizeof claim, &claim), S_OK);

  const LONG before = SurfaceMidiInput_Delivered();
  ASSERT_EQ(cable->SendShortNow(0x6407B0, 0), S_OK);
  ASSERT_EQ(cable->SendShortNow(0x6307B0, 0), S_OK);
  EXPECT_EQ(faulting.calls, 1);
  ASSERT_EQ(hearing.heard.size(), 2u);
  EXPECT_EQ(hearing.heard[1].bytes, (std::vector<uint8_t>{0xB0, 0x07, 0x63}));
  EXPECT_EQ(SurfaceMidiInput_Delivered() - before, 3);

  const LONG faultingRefs = faulting.refs;
  SurfaceMidiInput_RemoveDriver(&faulting);
  EXPECT_EQ(faulting.refs, faultingRefs);  // not called, not even to let go
  SurfaceMidiInput_ForgetDriver(&hearing);
  ASSERT_EQ(cable->SendShortNow(0x6207B0, 0), S_OK);
  EXPECT_EQ(hearing.heard.size(), 2u);
  EXPECT_EQ(hearing.refs, 2);

  ASSERT_EQ(host->SetData(kSurfaceDataReleasePort, sizeof claim, &claim), S_OK);
  SurfaceMidiInput_Unregister();
  MidiInput_Stop();
  frame.Pump();  // the posted port changes
  QzMidiLoopback_Remove(cable);
  cable->Release();
  input->Release();
}

// The meter mode a driver reads is the preferences' ("VU Meter Type" only
// when it is 1 or 2); one it writes is stored on the GUI thread (posted, so
// a driver's thread may write it) and reaches the mixer; a type above 2
// leaves the type as it was.
TEST_F(HostServicesTest, ADriverReadsTheMeterModeAndItsWriteIsStoredOnTheGuiThread) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  const AppEnginePrefs before = g_enginePrefs;
  const struct {
    int32_t storedType;
    uint32_t readType;
  } reads[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
  for (const auto& r : reads) {
    g_enginePrefs.vuMeterType = r.storedType;
    g_enginePrefs.rmsVuMeterMode = 0;
    SurfaceMeterMode mode{sizeof mode, 7, 7};
    ASSERT_EQ(host->GetData(kSurfaceDataMeterMode, sizeof mode, &mode), S_OK);
    EXPECT_EQ(mode.meterType, r.readType) << r.storedType;
    EXPECT_EQ(mode.rmsMode, 0u);
  }
  EXPECT_EQ(host->GetData(kSurfaceDataMeterMode, sizeof(SurfaceMeterMode), nullptr), E_INVALIDARG);
  const struct {
    uint32_t rms, type;
    int32_t storedType;
  } writes[] = {{1, 2, 2}, {0, 1, 1}, {1, 9, 1}, {0, 0, 0}};
  for (const auto& w : writes) {
    SurfaceMeterMode mode{sizeof mode, w.rms, w.type};
    ASSERT_EQ(host->SetData(kSurfaceDataMeterMode, sizeof mode, &mode), S_OK);
    frame.Pump();
    EXPECT_EQ(g_enginePrefs.vuMeterType, w.storedType) << w.type;
    EXPECT_EQ(g_enginePrefs.rmsVuMeterMode, int32_t(w.rms)) << w.type;
  }
  EXPECT_EQ(host->SetData(kSurfaceDataMeterMode, sizeof(SurfaceMeterMode), nullptr), E_INVALIDARG);
  g_enginePrefs = before;
  HostMixer_Shutdown();
  engine->Release();
}
