// The host mixer's activation: the MIDI port settings stored per port name
// at the end and read back at start-up, the host's port lists from the
// kernel mixer's ports of the preferences' driver type, the master port
// named by its label, and the kernel mixer's option of bypassed effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixeractivate.h"
#include "audio/hostmixermidiports.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzdrivermodels.h"
#include "kernel/base/qzmetric.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/tests/debuglines.h"
#include "midi/devices/devicemanager.h"
#include "midi/timeservice.h"

namespace {

constexpr DWORD kVersion = 0x0A0001D5;

// A settings tree of its own per process, so that runs side by side keep apart.
std::wstring ProductName() { return L"Tavro MIDI Ports Test " + std::to_wstring(GetCurrentProcessId()); }

// A null port gives an empty name, so a missing list entry shows up as a failed comparison and
// needs no check of its own.
std::wstring NameOf(IQzMidiPort* port) {
  wchar_t name[kMidiPortNameChars] = {};
  if (port) port->GetName(name, kMidiPortNameChars);
  return name;
}

// Gives each test an engine under a host mixer and an empty settings tree. Ports are added by the
// tests themselves, before they activate or enumerate, because that is when the host reads the
// kernel's ports.
class HostMixerMidiPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appPrefs;
    // Deleted before the test as well as after it: a run that was broken off leaves its values
    // behind, and the tests count on finding nothing stored.
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    ASSERT_EQ(S_OK, QzMetric_Open(ProductName().c_str(), kVersion, L"Application", &key_));
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
  }
  void TearDown() override {
    // The null key makes this deactivation write nothing. Tests that have deactivated already get
    // a second call here.
    HostMixer_Deactivate(nullptr);
    HostMixer_Shutdown();
    engine_->Release();
    // The handle is closed before the tree it belongs to is deleted.
    QzMetric_Close(key_);
    QzMetric_DeleteUserMetrics(ProductName().c_str(), kVersion);
    g_appPrefs = saved_;
  }
  // The stored flag of a port, -1 when none is stored.
  int32_t Stored(const wchar_t* path) {
    HQZMETRIC port = nullptr;
    if (FAILED(QzMetric_OpenSubKey(key_, path, &port))) return -1;
    int32_t value = -1;
    // Opening a sub key also succeeds for a path not written before, so the metric's existence
    // decides: -1 means no flag is stored, while 0 means stored as off.
    if (QzDoesMetricExist(port, kMidiPortMetricEnabled)) value = QzGetMetric(port, kMidiPortMetricEnabled, -1);
    QzMetric_Close(port);
    return value;
  }

  AppPrefs saved_;
  HQZMETRIC key_ = nullptr;
  QzMixerEngine* engine_ = nullptr;
};

// The flags are kept by the ports' names: a port that moves in the kernel's
// order keeps its flag, ports of another driver type keep theirs apart.
TEST_F(HostMixerMidiPortsTest, PortSettingsAreSavedAtTheEndAndReadBackAtStartUp) {
  g_appPrefs.midiDriverType = 1;
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 2, FALSE, nullptr, L"Other driver"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out C"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In B"));
  std::memset(g_enginePrefs.midiOutEnabled, 0, sizeof g_enginePrefs.midiOutEnabled);
  std::memset(g_enginePrefs.midiInEnabled, 0, sizeof g_enginePrefs.midiInEnabled);
  g_enginePrefs.midiOutEnabled[0] = 1;  // Out A
  // The index counts only ports of the chosen driver type. Out A is 0, Out B is 1 and Out C is 2,
  // although "Other driver" makes Out C the kernel's fourth output.
  g_enginePrefs.midiOutEnabled[2] = 1;  // Out C
  g_enginePrefs.midiInEnabled[1] = 1;   // In B

  ASSERT_EQ(S_OK, HostMixer_Activate(key_));
  EXPECT_EQ(0, g_enginePrefs.midiOutEnabled[0]) << "nothing stored yet: a port is off";
  EXPECT_EQ(0, HostMixerEngine_CountMIDIOutPorts(TRUE));
  // The activation read the empty settings and cleared the flags set before, so they are set again
  // for the deactivation to save.
  g_enginePrefs.midiOutEnabled[0] = 1;
  g_enginePrefs.midiOutEnabled[2] = 1;
  g_enginePrefs.midiInEnabled[1] = 1;
  ASSERT_EQ(S_OK, HostMixer_Deactivate(key_));
  struct StoredFlag {
    const wchar_t* path;
    int32_t flag;
  } stored[] = {{L"MIDI\\Outputs\\Out A", 1}, {L"MIDI\\Outputs\\Out B", 0}, {L"MIDI\\Outputs\\Out C", 1},
                {L"MIDI\\Inputs\\In A", 0},   {L"MIDI\\Inputs\\In B", 1},   {L"MIDI\\Outputs\\Other driver", -1}};
  // The port of the other driver type has to give -1 and not 0: nothing at all is written for it.
  for (const StoredFlag& s : stored) EXPECT_EQ(s.flag, Stored(s.path)) << std::string(s.path, s.path + wcslen(s.path));

  // The next start: another engine lists the ports in another order.
  HostMixer_Shutdown();
  // Comes after the shutdown, which gave up the host's reference. The new engine goes into the
  // same member, so teardown releases that one.
  engine_->Release();
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 2));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out C"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out New"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In B"));
  ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
  // Cleared so that a flag found after the activation can only have come from the settings.
  std::memset(g_enginePrefs.midiOutEnabled, 0, sizeof g_enginePrefs.midiOutEnabled);
  std::memset(g_enginePrefs.midiInEnabled, 0, sizeof g_enginePrefs.midiInEnabled);
  ASSERT_EQ(S_OK, HostMixer_Activate(key_));
  // The new order is Out C, Out New, Out A, Out B. The 1s stored for Out C and Out A land at 0 and
  // 2, Out New has nothing stored and is off, and Out B gets its stored 0.
  const uint8_t outFlags[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(outFlags[i], g_enginePrefs.midiOutEnabled[i]) << i;
  EXPECT_EQ(1, g_enginePrefs.midiInEnabled[0]);
  // The enabled ports are opened in the kernel mixer and join the host's lists in its order.
  ASSERT_EQ(2, HostMixerEngine_CountMIDIOutPorts(TRUE));
  EXPECT_EQ(L"Out C", NameOf(HostMixerEngine_GetMIDIOutPort(0)));
  EXPECT_EQ(L"Out A", NameOf(HostMixerEngine_GetMIDIOutPort(1)));
  ASSERT_EQ(1, HostMixerEngine_CountMIDIInPorts(TRUE));
  EXPECT_EQ(L"In B", NameOf(HostMixerEngine_GetMIDIInPort(0)));
  EXPECT_EQ(0, HostMixer_EnumerateMIDIPorts()) << "listed ports are not listed again";
  EXPECT_EQ(2, HostMixerEngine_CountMIDIOutPorts(TRUE));
  // The kernel's own view by index, unlike the host's lists, which hold only the two enabled ports
  // next to each other.
  const BOOL opened[] = {TRUE, FALSE, TRUE, FALSE};
  for (int i = 0; i < 4; ++i) {
    QzMixerMidiPort port = {};
    ASSERT_EQ(S_OK, engine_->GetMidiPort(TRUE, i, &port));
    EXPECT_EQ(opened[i], port.enabled) << i;
  }
  ASSERT_EQ(S_OK, HostMixer_Deactivate(key_));
  EXPECT_EQ(0, HostMixerEngine_CountMIDIOutPorts(TRUE)) << "the lists are emptied at the end";
  // A port first seen in this run is stored as off when it ends; -1 would mean it had not been
  // written.
  EXPECT_EQ(0, Stored(L"MIDI\\Outputs\\Out New"));
}

// The kernel mixer holds the MIDI engine's musical-time service while active,
// and the device manager gives each output port its device from the settings.
TEST_F(HostMixerMidiPortsTest, ActivationHandsOverTheMusicalTimeServiceAndBindsPortDevices) {
  // Uses the driver type of the preferences, because a port of another type would not be listed.
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, g_appPrefs.midiDriverType, FALSE, nullptr, L"Out A"));
  HQZMETRIC out = nullptr;
  ASSERT_EQ(S_OK, QzMetric_OpenSubKey(key_, L"MIDI\\Outputs\\Out A", &out));
  QzSetMetricString(out, kMidiPortMetricDisplayName, L"Desk Synth");
  QzMetric_Close(out);
  // The display name is stored and the manager exists before the activation, so both are there
  // when the port gets its device.
  ASSERT_EQ(S_OK, MIDIDeviceManager_Create());
  ASSERT_EQ(S_OK, HostMixer_Activate(key_));
  IUnknown* service = engine_->MusicalTimeService();
  ASSERT_NE(nullptr, service);
  IMIDIClassHostHelper* helper = nullptr;
  ASSERT_EQ(S_OK, service->QueryInterface(IID_IMIDIClassHostHelper, reinterpret_cast<void**>(&helper)));
  ULONG ppq = 0;
  EXPECT_EQ(S_OK, helper->GetResolution(&ppq));
  EXPECT_EQ(kMusicalTicksPerQuarter, ppq);
  // Given back before the deactivation, which takes the service away from the mixer.
  helper->Release();
  const MidiPatchDevice* device = MIDIDeviceManager_FindPortDevice(L"Out A");
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(L"Desk Synth", device->DisplayName());
  HostMixer_Deactivate(key_);
  EXPECT_EQ(nullptr, engine_->MusicalTimeService());
  MIDIDeviceManager_Destroy();
}

TEST_F(HostMixerMidiPortsTest, WithoutAKeyNothingIsReadOrWritten) {
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  g_enginePrefs.midiOutEnabled[0] = 1;
  // S_FALSE is a success code, so running without settings is not an error. The flag set by hand
  // stays 1 and the port is still listed below.
  EXPECT_EQ(S_FALSE, MidiPorts_LoadSettings(nullptr));
  EXPECT_EQ(S_FALSE, MidiPorts_SaveSettings(nullptr));
  EXPECT_EQ(1, g_enginePrefs.midiOutEnabled[0]);
  EXPECT_EQ(1, HostMixer_EnumerateMIDIPorts());
  HostMixer_Shutdown();
  EXPECT_EQ(S_FALSE, MidiPorts_LoadSettings(key_)) << "no host mixer";
  EXPECT_EQ(0, HostMixer_EnumerateMIDIPorts());
  // Of the calls made without a host, only the activation answers with an error; the others report
  // that there was nothing to do.
  EXPECT_EQ(E_UNEXPECTED, HostMixer_Activate(key_));
}

// Listing the ports again (a port switched on or off in the preferences)
// keeps a port a control-surface driver claimed that stays switched on: the
// same object, with its use bits and texts, so that the driver's release
// reaches it; a port switched off leaves with them, and a port no driver
// touched comes back as it was made.
TEST_F(HostMixerMidiPortsTest, ListingThePortsAgainKeepsWhatADriverLeftOnThem) {
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, g_appPrefs.midiDriverType, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, g_appPrefs.midiDriverType, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, g_appPrefs.midiDriverType, FALSE, nullptr, L"In A"));
  g_enginePrefs.midiOutEnabled[0] = g_enginePrefs.midiOutEnabled[1] = 1;
  g_enginePrefs.midiInEnabled[0] = 1;
  ASSERT_EQ(3, HostMixer_EnumerateMIDIPorts());
  struct Left {
    BOOL output;
    const wchar_t* name;
    uint32_t bits;
    const wchar_t* first;
    const wchar_t* label;
  };
  const Left left[] = {{TRUE, L"Out A", 0x9, L"Faders", L"Faders"}, {FALSE, L"In A", 0xB, L"Faders", nullptr}};
  // Gives the use interface of a listed port, or null when no port of that name is listed. The
  // caller releases the interface, but not the port: the find hands out no reference.
  auto useOf = [](BOOL output, const wchar_t* name) {
    IQzMidiPort* port = output ? HostMixer_FindMIDIOutPortByName(name) : HostMixer_FindMIDIInPortByName(name);
    IQzMidiPortUse* use = nullptr;
    if (port) port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use));
    return use;
  };
  auto text = [](IQzMidiPortUse* use, int32_t which) {
    wchar_t t[kMidiPortNameChars] = {};
    use->GetText(which, t, kMidiPortNameChars);
    return std::wstring(t);
  };
  for (const Left& l : left) {
    IQzMidiPortUse* use = useOf(l.output, l.name);
    ASSERT_NE(nullptr, use);
    use->SetUseBits(l.bits);
    use->SetText(kMidiPortFirstName, l.first);
    use->SetText(kMidiPortLabel, l.label);
    // Released before the ports are listed again, so that no reference of the test's own can be
    // what keeps the port alive.
    use->Release();
  }
  // Taken without a reference; only the address is compared after the refresh.
  IQzMidiPort* claimedOut = HostMixer_FindMIDIOutPortByName(L"Out A");
  EXPECT_EQ(3, HostMixer_RefreshMIDIPorts()) << "every port listed again";
  EXPECT_EQ(claimedOut, HostMixer_FindMIDIOutPortByName(L"Out A")) << "the claimed port is the same object";
  ASSERT_EQ(2, HostMixerEngine_CountMIDIOutPorts(TRUE));
  EXPECT_EQ(L"Out A", NameOf(HostMixerEngine_GetMIDIOutPort(0))) << "in the mixer's order";
  for (const Left& l : left) {
    SCOPED_TRACE(std::string(l.name, l.name + wcslen(l.name)));
    IQzMidiPortUse* use = useOf(l.output, l.name);
    ASSERT_NE(nullptr, use);
    EXPECT_EQ(l.bits, use->GetUseBits());
    EXPECT_EQ(l.first, text(use, kMidiPortFirstName));
    // A label set from null reads back as an empty text, which is the case of In A.
    EXPECT_EQ(l.label ? l.label : L"", text(use, kMidiPortLabel));
    EXPECT_EQ(L"", text(use, kMidiPortSecondName));
    use->Release();
  }
  IQzMidiPortUse* untouched = useOf(TRUE, L"Out B");
  ASSERT_NE(nullptr, untouched);
  // Listed again just like Out A, but no driver wrote to it, so its bits are still 0.
  EXPECT_EQ(0u, untouched->GetUseBits());
  untouched->Release();
  // Switched off: the port leaves, and what was left on it with it.
  g_enginePrefs.midiOutEnabled[0] = 0;
  EXPECT_EQ(2, HostMixer_RefreshMIDIPorts()) << "Out B and In A";
  EXPECT_EQ(nullptr, HostMixer_FindMIDIOutPortByName(L"Out A"));
  g_enginePrefs.midiOutEnabled[0] = 1;
  EXPECT_EQ(3, HostMixer_RefreshMIDIPorts());
  IQzMidiPortUse* back = useOf(TRUE, L"Out A");
  ASSERT_NE(nullptr, back);
  // The port is back under its old name but as a new one: 0 where the claimed port had 0x9.
  EXPECT_EQ(0u, back->GetUseBits());
  back->Release();
}

// A driver model with the playback ports it is made with.
class FakeModel final : public IQzDriverModel {
 public:
  explicit FakeModel(std::vector<std::wstring> names) : names_(std::move(names)) {}
  // Offers no further interface. The result is cleared as COM requires of a failed query.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the model lives on the test's stack: a Release must not delete
  // it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    lstrcpynW(buffer, L"Fake", capacity);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) override {
    *kind = 0;
    return S_OK;
  }
  // Names cannot be asked for by index, so a search for a port has to go through
  // EnumPlaybackPorts.
  HRESULT STDMETHODCALLTYPE GetPlaybackPortName(int32_t, int32_t, wchar_t*, int32_t) override { return E_NOTIMPL; }
  // Hands out a new enumerator with a count of 1, which belongs to the caller.
  HRESULT STDMETHODCALLTYPE EnumPlaybackPorts(IQzEnumDriverPorts** ports) override {
    *ports = new Ports(names_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumRecordPorts(IQzEnumDriverPorts** ports) override {
    *ports = nullptr;
    return E_NOTIMPL;
  }

 private:
  // Walks its own copy of the names, so it does not depend on the model that made it. It lives on
  // the heap and deletes itself at the last Release.
  class Ports final : public IQzEnumDriverPorts {
   public:
    explicit Ports(const std::vector<std::wstring>& names) : names_(names) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
      // Kept in a local because refs_ no longer exists once the object has deleted itself.
      const LONG left = --refs_;
      if (!left) delete this;
      return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, QzDriverPort* ports, ULONG* fetched) override {
      ULONG given = 0;
      // Stops at the caller's count or at the end of the names, and next_ keeps the place for the
      // following call. With four names, asking for three twice gives three with S_OK, then one
      // with S_FALSE.
      for (; given < count && next_ < names_.size(); ++given, ++next_) {
        // Cleared first, so the fields other than the name hold nothing from the caller's buffer.
        ports[given] = QzDriverPort{};
        // lstrcpynW cuts a name that is too long and still ends it with a zero.
        lstrcpynW(ports[given].name, names_[next_].c_str(), QZDRIVERMODEL_NAME_CHARS);
      }
      // The count may be null when the caller does not want it.
      if (fetched) *fetched = given;
      return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
      next_ = 0;
      return S_OK;
    }

   private:
    std::vector<std::wstring> names_;
    size_t next_ = 0;
    LONG refs_ = 1;
  };
  std::vector<std::wstring> names_;
};

TEST_F(HostMixerMidiPortsTest, TheMasterPortLabelNamesTheFirstPlaybackPortOfThatName) {
  // Two ports share a name: index 1 for it shows that the first match wins and not the last.
  FakeModel model({L"Speakers", L"Line Out 3/4", L"Line Out 3/4", L"Headphones"});
  // A named port the model lacks gives the first port and a log line.
  struct Case {
    const wchar_t* label;
    int32_t index;
    // Needed because index 0 is ambiguous: it is the match for "Speakers" and also the answer when
    // nothing matches. An empty or null label names no port, so it gives 0 without a log line,
    // while "headphones" fails on its case alone and is logged.
    bool logged;
  } cases[] = {{L"Speakers", 0, false}, {L"Line Out 3/4", 1, false}, {L"Headphones", 3, false},
               {L"headphones", 0, true}, {L"", 0, false},           {L"Gone", 0, true},
               {nullptr, 0, false}};
  DebugLines log;
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(c.index, HostMixer_FindMasterPort(&model, c.label)) << (c.label ? c.label[0] : '-');
    EXPECT_EQ(log.Heard("is not among the device's ports"), c.logged) << (c.label ? c.label[0] : '-');
  }
  // Without a model there are no ports to search, and the answer is the first port again.
  EXPECT_EQ(0, HostMixer_FindMasterPort(nullptr, L"Speakers"));

  // At activation: the label from the settings, matched among the playing model's ports.
  ASSERT_EQ(S_OK, engine_->AddDriver(1, L"Silent output (clocked)"));
  ASSERT_EQ(S_OK, engine_->SelectDriver(1, L"Silent output (clocked)"));
  for (const wchar_t* label : {L"Silent output", L"No such port"}) {
    ASSERT_EQ(S_OK, QzSetMetricString(key_, kMetricDefaultMasterPortLabel, label));
    // A value that neither label leads to, so the 0 found afterwards was set by the activation.
    g_appPrefs.defaultMasterPort = 5;
    ASSERT_EQ(S_OK, HostMixer_Activate(key_));
    EXPECT_EQ(0, g_appPrefs.defaultMasterPort);
    // The stored label is kept and handed to the mixer as it stands, even when no port bears it;
    // only the index falls back to 0.
    EXPECT_STREQ(label, HostMixer_GetMasterPortLabel());
    EXPECT_STREQ(label, engine_->GetMasterPortLabel()) << "the mixer is told the master port";
    EXPECT_EQ(0, engine_->GetMasterPort());
    // Each pass ends deactivated, so that the next activation reads the other label.
    ASSERT_EQ(S_OK, HostMixer_Deactivate(key_));
  }
}

// "keep bypassed effects running" (metric 10681, off by default) is the
// negation of the mixer's option; the option is set only when it changes.
TEST_F(HostMixerMidiPortsTest, TheBypassedEffectsOptionIsTheNegatedPreferenceAndSetOnlyWhenItChanges) {
  for (int32_t keepRunning : {0, 1}) {
    g_enginePrefs.trackGraphSwitchOff = keepRunning;
    // With a null key no settings are read, so the preference set just above is the one applied.
    ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
    EXPECT_EQ(keepRunning ? FALSE : TRUE, engine_->IsStopBypassedFx()) << keepRunning;
    ASSERT_EQ(S_OK, HostMixer_Deactivate(nullptr));
  }
  ASSERT_EQ(S_OK, engine_->SetStopBypassedFx(TRUE));
  // The forced failure shows whether the mixer is called at all: S_FALSE means the call was
  // spared, E_FAIL that it was made.
  engine_->FailCallsAfter(0);
  EXPECT_EQ(S_FALSE, HostMixer_ApplyMixerOption(TRUE)) << "no call when it is so already";
  EXPECT_EQ(E_FAIL, HostMixer_ApplyMixerOption(FALSE)) << "the mixer is called when it differs";
  engine_->FailCallsAfter(-1);
  EXPECT_EQ(S_OK, HostMixer_ApplyMixerOption(FALSE));
  EXPECT_FALSE(engine_->IsStopBypassedFx());
  HostMixer_Shutdown();
  EXPECT_EQ(S_FALSE, HostMixer_ApplyMixerOption(TRUE)) << "no kernel mixer";
}

}  // namespace

namespace {

// Gives the null GUID whenever nothing usable is stored: no sub key, no metric or a value of the
// wrong size. A comparison with GUID{} thus asks whether the port has none.
GUID StoredGuid(HQZMETRIC key, const wchar_t* path, int metric) {
  HQZMETRIC port = nullptr;
  GUID id{};
  if (FAILED(QzMetric_OpenSubKey(key, path, &port))) return id;
  DWORD size = sizeof(id);
  // A failed read may leave something in id, so the whole value is put back to null.
  if (QzGetMetricBinary(port, metric, &id, &size) != S_OK || size != sizeof(id)) id = GUID{};
  QzMetric_Close(port);
  return id;
}

// Returns true only when the metric exists and can be read. If the sub key does not open, *text is
// left as it was, so look at the result before the text.
bool StoredText(HQZMETRIC key, const wchar_t* path, int metric, std::wstring* text) {
  HQZMETRIC port = nullptr;
  if (FAILED(QzMetric_OpenSubKey(key, path, &port))) return false;
  wchar_t buffer[260] = {};
  // The read falls back to an empty text, so existence is asked for separately to tell a stored
  // empty text from none.
  const bool exists = QzDoesMetricExist(port, metric) && QzGetMetricStringEx(port, metric, buffer, 260, L"") == S_OK;
  QzMetric_Close(port);
  *text = buffer;
  return exists;
}

}  // namespace

// Beside its flag a port keeps its identifier (made once, then kept), an
// output its link to inputs and its instrument texts, each its display name;
// an input whose identifier is an output's link belongs to that output.
TEST_F(HostMixerMidiPortsTest, PortIdentifiersLinksNamesAndInstrumentTextsAreKept) {
  g_appPrefs.midiDriverType = 1;
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out A"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(TRUE, 1, FALSE, nullptr, L"Out B"));
  ASSERT_EQ(S_OK, engine_->AddMidiPort(FALSE, 1, FALSE, nullptr, L"In A"));
  // Stored below both as Out A's link and as In A's identifier; this equality is what makes the
  // input belong to the output.
  const GUID link = {0x1234abcd, 0x11, 0x22, {1, 2, 3, 4, 5, 6, 7, 8}};
  {
    HQZMETRIC out = nullptr, in = nullptr;
    ASSERT_EQ(S_OK, QzMetric_OpenSubKey(key_, L"MIDI\\Outputs\\Out A", &out));
    QzSetMetricBinary(out, kMidiPortMetricLink, &link, sizeof(link));
    QzSetMetricString(out, kMidiPortMetricDisplayName, L"Synth");
    QzSetMetricString(out, kMidiPortMetricInstrument1, L"Bank 2");
    const GUID nullId{};
    QzSetMetricBinary(out, kMidiPortMetricIdentity, &nullId, sizeof(nullId));  // a null one is made anew
    ASSERT_EQ(S_OK, QzMetric_OpenSubKey(key_, L"MIDI\\Inputs\\In A", &in));
    QzSetMetricBinary(in, kMidiPortMetricIdentity, &link, sizeof(link));
    QzMetric_Close(out);
    QzMetric_Close(in);
  }
  ASSERT_EQ(S_OK, HostMixer_Activate(key_));
  const MidiPortSettings* outA = MidiPorts_FindSettings(TRUE, L"Out A");
  const MidiPortSettings* outB = MidiPorts_FindSettings(TRUE, L"Out B");
  const MidiPortSettings* inA = MidiPorts_FindSettings(FALSE, L"In A");
  // Stops the test before the pointers are used: each is null when no settings are found for the
  // name.
  ASSERT_TRUE(outA && outB && inA);
  EXPECT_EQ(nullptr, MidiPorts_FindSettings(FALSE, L"Out A")) << "outputs and inputs are apart";
  EXPECT_EQ(L"Synth", outA->displayName);
  EXPECT_EQ(L"Bank 2", outA->instrument[0]);
  EXPECT_EQ(L"", outA->instrument[1]);
  // The null identifier stored above has been replaced, and by one that differs from Out B's,
  // which had none stored.
  EXPECT_FALSE(IsEqualGUID(outA->identity, GUID{}));
  EXPECT_FALSE(IsEqualGUID(outA->identity, outB->identity));
  EXPECT_TRUE(IsEqualGUID(inA->identity, link));
  EXPECT_EQ(std::vector<std::wstring>{L"Out A"}, inA->linkedOutputs);
  // Copied by value, because the checks after the deactivation no longer use the settings
  // pointers.
  const GUID madeA = outA->identity, madeB = outB->identity;
  EXPECT_EQ(S_OK, MidiPorts_SetDisplayName(TRUE, L"Out A", L""));
  EXPECT_EQ(S_OK, MidiPorts_SetDisplayName(FALSE, L"In A", L"Keys"));
  // An unknown port name is answered with S_FALSE, which FAILED does not catch.
  EXPECT_EQ(S_FALSE, MidiPorts_SetDisplayName(TRUE, L"Nowhere", L"x"));
  // Writes the changed names. The checks that follow read the stored values directly and not
  // through the host's settings.
  ASSERT_EQ(S_OK, HostMixer_Deactivate(key_));

  std::wstring text;
  EXPECT_FALSE(StoredText(key_, L"MIDI\\Outputs\\Out A", kMidiPortMetricDisplayName, &text)) << "an empty name goes";
  EXPECT_TRUE(StoredText(key_, L"MIDI\\Inputs\\In A", kMidiPortMetricDisplayName, &text));
  EXPECT_EQ(L"Keys", text);
  EXPECT_TRUE(StoredText(key_, L"MIDI\\Outputs\\Out A", kMidiPortMetricInstrument1, &text));
  EXPECT_EQ(L"Bank 2", text);
  // The second instrument text was empty while active, and an empty text leaves no metric behind.
  EXPECT_FALSE(StoredText(key_, L"MIDI\\Outputs\\Out A", kMidiPortMetricInstrument2, &text));
  EXPECT_TRUE(IsEqualGUID(madeA, StoredGuid(key_, L"MIDI\\Outputs\\Out A", kMidiPortMetricIdentity)));
  EXPECT_TRUE(IsEqualGUID(link, StoredGuid(key_, L"MIDI\\Outputs\\Out A", kMidiPortMetricLink)));
  // Out B was given no link, and none is made up for it, unlike its identifier.
  EXPECT_TRUE(IsEqualGUID(GUID{}, StoredGuid(key_, L"MIDI\\Outputs\\Out B", kMidiPortMetricLink)));

  // The next start finds the same identifiers.
  ASSERT_EQ(S_OK, HostMixer_Activate(key_));
  ASSERT_NE(nullptr, MidiPorts_FindSettings(TRUE, L"Out B"));
  // Out B had no stored identifier before the first activation, so an equal one here was saved and
  // read back and not made a second time.
  EXPECT_TRUE(IsEqualGUID(madeB, MidiPorts_FindSettings(TRUE, L"Out B")->identity));
  EXPECT_EQ(L"Keys", MidiPorts_FindSettings(FALSE, L"In A")->displayName);
}
