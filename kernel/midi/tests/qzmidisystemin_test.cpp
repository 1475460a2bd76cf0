// The system's MIDI in devices as input ports: they are listed and found by
// name with an identity of their own, and the test prefix's loopback device
// delivers what its feed file plays as whole messages to the input listener:
// a running-status message completed, a system-exclusive message across the
// device's buffers with the clock inside it handed on first; a recording
// times each message where the device stamped its arrival, however late the
// port's thread hands it on. The engine's
// input takes the devices chosen for it; the devices are the kernel mixer's
// MIDI ports.
#include "kernel/midi/qzmidisystemin.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidirecordin.h"
#include "kernel/midi/qzmidisystemout.h"
#include "kernel/midi/qzmidimixerports.h"
#include "kernel/mixer/qzmixerengine.h"

namespace {

constexpr wchar_t kLoopback[] = L"Tavro Loopback 1";
constexpr DWORD kWaitMs = 10000;

using Bytes = std::vector<BYTE>;

struct QzMidiSystemInListener final : IQzMidiInputListener {
  void MidiInput(const GUID& port, const BYTE* data, DWORD size) override {
    std::lock_guard<std::mutex> guard(lock);
    ports.push_back(port);
    heard.emplace_back(data, data + size);
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return heard.size();
  }
  std::mutex lock;
  std::vector<GUID> ports;
  std::vector<Bytes> heard;
};

bool HasLoopbackInput() {
  const std::vector<std::wstring> names = QzMidiSystemIn_DeviceNames();
  return std::find(names.begin(), names.end(), kLoopback) != names.end();
}

TEST(MidiSystemIn, DevicesAreListedAndFoundByNameWithIdentitiesOfTheirOwn) {
  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(L"No such MIDI device"));
  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(nullptr));
  EXPECT_TRUE(QzMidiSystemIn_Listening().empty());
  const GUID a = QzMidiSystemIn_IdentityOf(L"Port A"), b = QzMidiSystemIn_IdentityOf(L"Port B");
  EXPECT_FALSE(IsEqualGUID(a, b));
  EXPECT_TRUE(IsEqualGUID(a, QzMidiSystemIn_IdentityOf(L"Port A")));
  GUID found = {};
  EXPECT_EQ(S_FALSE, QzMidiInput_FindByName(L"No such MIDI device", &found));
  for (const std::wstring& name : QzMidiSystemIn_DeviceNames()) {
    EXPECT_EQ(S_OK, QzMidiInput_FindByName(name.c_str(), &found));
    EXPECT_TRUE(IsEqualGUID(QzMidiSystemIn_IdentityOf(name.c_str()), found));
    const std::vector<std::wstring> inputs = QzMidiInput_Names();
    EXPECT_NE(inputs.end(), std::find(inputs.begin(), inputs.end(), name));
  }
}

TEST(MidiSystemIn, TheLoopbackDevicesFeedArrivesAsWholeMessagesInOrder) {
  if (!HasLoopbackInput()) GTEST_SKIP() << "no \"Tavro Loopback 1\" MIDI in device (scripts/lib.sh installs it)";
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring feed = std::wstring(folder) + L"tavro-midi-in-feed.txt", draft = feed + L".part";
  DeleteFileW(feed.c_str());
  SetEnvironmentVariableW(L"TAVRO_MIDI_FEED", feed.c_str());
  QzMidiSystemInListener listener;
  IQzMidiInputListener* before = QzMidiInput_InstallListener(&listener);
  ASSERT_EQ(S_OK, QzMidiSystemIn_Listen(kLoopback));
  EXPECT_EQ(S_OK, QzMidiSystemIn_Listen(kLoopback)) << "the same device again stays open";
  EXPECT_EQ(std::wstring(kLoopback), QzMidiSystemIn_Listening());

  // Longer than one of the port's buffers, with a clock in the middle.
  Bytes sysEx = {0xF0, 0x7D};
  for (int i = 0; i < 1500; ++i) sysEx.push_back(BYTE(i % 128));
  sysEx.push_back(0xF7);
  std::string text = "0 90 3C 64\n1000 3E 65\n2000";
  for (size_t i = 0; i < sysEx.size(); ++i) {
    char hex[8];
    snprintf(hex, sizeof hex, " %02X", sysEx[i]);
    text += hex;
    if (i == 700) text += " F8";
  }
  text += "\n3000 F1 25\n";
  FILE* file = _wfopen(draft.c_str(), L"wb");
  ASSERT_NE(nullptr, file);
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  ASSERT_TRUE(MoveFileExW(draft.c_str(), feed.c_str(), MOVEFILE_REPLACE_EXISTING));

  const DWORD start = GetTickCount();
  while (listener.Count() < 5 && GetTickCount() - start < kWaitMs) Sleep(5);
  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(nullptr));
  QzMidiInput_InstallListener(before);
  SetEnvironmentVariableW(L"TAVRO_MIDI_FEED", nullptr);
  DeleteFileW(feed.c_str());

  const std::vector<Bytes> expected = {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x65}, {0xF8}, sysEx, {0xF1, 0x25}};
  EXPECT_EQ(expected, listener.heard);
  for (const GUID& port : listener.ports) EXPECT_TRUE(IsEqualGUID(QzMidiSystemIn_IdentityOf(kLoopback), port));
}

// Writes the feed the loopback device plays into its input (it appears whole).
bool WriteFeed(const std::wstring& feed, const std::string& text) {
  const std::wstring draft = feed + L".part";
  FILE* file = _wfopen(draft.c_str(), L"wb");
  if (!file) return false;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  return MoveFileExW(draft.c_str(), feed.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// A sync listener that holds the port's thread on the first message, as a
// busy machine does, so that the next one is handed on long after it came.
struct HeldListener final : IQzMidiInputListener {
  void MidiInput(const GUID&, const BYTE*, DWORD) override {
    if (!held) Sleep(kHoldMs);
    held = true;
  }
  static constexpr DWORD kHoldMs = 500;
  bool held = false;  // the port's thread alone uses it
};

struct NoTarget final : IMidiInputTarget {
  void Commit() override {}
  void AcceptNrpn(const MidiNrpnRecord&) override {}
  void AcceptEvent(uint32_t, const MIDIEventRecord*) override {}
};

// The recording's times of the messages the port hands the engine.
struct TimedCapture {
  static HRESULT Heard(void* self, uint32_t code, uint32_t, IMidiInputTarget*, const QzMidiInputBuffer* buffer,
                       int64_t) {
    auto* capture = static_cast<TimedCapture*>(self);
    std::lock_guard<std::mutex> guard(capture->lock);
    if (code == kQzMidiInputLooped && buffer)
      for (const MidiTimedMessage& m : *buffer->events) capture->times.push_back(m.time);
    return S_OK;
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return times.size();
  }
  std::mutex lock;
  std::vector<int64_t> times;
};

TEST(MidiSystemIn, ARecordingTimesAMessageAtItsArrivalNotAtItsLateHandingOn) {
  if (!HasLoopbackInput()) GTEST_SKIP() << "no \"Tavro Loopback 1\" MIDI in device (scripts/lib.sh installs it)";
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring feed = std::wstring(folder) + L"tavro-midi-in-arrival.txt";
  DeleteFileW(feed.c_str());
  SetEnvironmentVariableW(L"TAVRO_MIDI_FEED", feed.c_str());
  const GUID port = QzMidiSystemIn_IdentityOf(kLoopback);
  HeldListener held;
  NoTarget target;
  TimedCapture capture;
  IQzMidiInputListener* before = QzMidiInput_InstallListener(&held);
  QzMidiRecordIn_InstallCallback(&TimedCapture::Heard, &capture);
  ASSERT_EQ(S_OK, QzMidiRecordIn_SetTarget(port, &target));
  ASSERT_EQ(S_OK, QzMidiRecordIn_Begin(0, MidiRecordLoop{}));
  ASSERT_EQ(S_OK, QzMidiSystemIn_Listen(kLoopback));
  constexpr int64_t kGapMs = 50, kUnitsPerMs = 10000;
  ASSERT_TRUE(WriteFeed(feed, "0 90 3C 64\n" + std::to_string(kGapMs * 1000) + " 90 3E 64\n"));

  const DWORD start = GetTickCount();
  while (capture.Count() < 2 && GetTickCount() - start < kWaitMs) Sleep(5);
  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(nullptr));
  QzMidiRecordIn_End();
  QzMidiRecordIn_SetTarget(port, nullptr);
  QzMidiRecordIn_InstallCallback(nullptr, nullptr);
  QzMidiInput_InstallListener(before);
  SetEnvironmentVariableW(L"TAVRO_MIDI_FEED", nullptr);
  DeleteFileW(feed.c_str());

  ASSERT_EQ(2u, capture.times.size());
  // The second came the gap after the first (a little more when the device
  // itself was late), whereas the port's thread handed both on after the hold.
  const int64_t apartMs = (capture.times[1] - capture.times[0]) / kUnitsPerMs;
  EXPECT_TRUE(apartMs >= kGapMs - 2 && apartMs < int64_t(HeldListener::kHoldMs) / 2)
      << "sent " << kGapMs << " ms apart, timed " << apartMs << " ms apart: timed when handed on, not when they came";
}

// The sync's device and every device for the engine's input: a device both
// want is opened once and stays open while either still wants it; the
// engine's listener hears what the sync's hears.
TEST(MidiSystemIn, EveryDeviceIsListenedToBesideTheSyncsOneAndOpenedOnce) {
  if (!HasLoopbackInput()) GTEST_SKIP() << "no \"Tavro Loopback 1\" MIDI in device (scripts/lib.sh installs it)";
  const std::vector<std::wstring> all = QzMidiSystemIn_DeviceNames();
  const std::vector<std::wstring> loopback = {kLoopback}, none;
  ASSERT_EQ(S_OK, QzMidiSystemIn_Listen(kLoopback));
  EXPECT_EQ(loopback, QzMidiSystemIn_OpenDevices());
  EXPECT_EQ(S_OK, QzMidiSystemIn_ListenToAll(TRUE)) << "the sync's device open already is not opened again";
  EXPECT_EQ(all, QzMidiSystemIn_OpenDevices());
  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(nullptr));
  EXPECT_TRUE(QzMidiSystemIn_Listening().empty());
  EXPECT_EQ(all, QzMidiSystemIn_OpenDevices()) << "the engine still listens";
  ASSERT_EQ(S_OK, QzMidiSystemIn_Listen(kLoopback)) << "taken by the sync while open for the engine";
  EXPECT_EQ(std::wstring(kLoopback), QzMidiSystemIn_Listening());
  EXPECT_EQ(S_OK, QzMidiSystemIn_ListenToAll(FALSE));
  EXPECT_EQ(loopback, QzMidiSystemIn_OpenDevices()) << "the sync's device stays";

  QzMidiSystemInListener sync, engine;
  IQzMidiInputListener* beforeSync = QzMidiInput_InstallListener(&sync);
  IQzMidiInputListener* beforeEngine = QzMidiInput_InstallEngineListener(&engine);
  const BYTE note[] = {0x90, 0x40, 0x50};
  QzMidiInput_Deliver(QzMidiSystemIn_IdentityOf(kLoopback), note, 3);
  QzMidiInput_InstallListener(beforeSync);
  QzMidiInput_InstallEngineListener(beforeEngine);
  EXPECT_EQ(1u, sync.Count());
  EXPECT_EQ(1u, engine.Count());

  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(nullptr));
  EXPECT_EQ(none, QzMidiSystemIn_OpenDevices());
}

// The engine's input takes the devices of the input ports switched on: none
// chosen opens nothing, the loopback chosen opens it alone, a device taken
// out of the choice while listened to is let go; null gives every device
// back; the sync's own device stays open whatever the engine chose.
TEST(MidiSystemIn, TheEnginesInputTakesOnlyTheDevicesChosenForIt) {
  if (!HasLoopbackInput()) GTEST_SKIP() << "no \"Tavro Loopback 1\" MIDI in device (scripts/lib.sh installs it)";
  const std::vector<std::wstring> all = QzMidiSystemIn_DeviceNames();
  const std::vector<std::wstring> loopback = {kLoopback}, none;
  ASSERT_EQ(S_OK, QzMidiSystemIn_SetEngineDevices(&none));
  ASSERT_EQ(S_OK, QzMidiSystemIn_ListenToAll(TRUE));
  EXPECT_EQ(none, QzMidiSystemIn_OpenDevices()) << "nothing chosen, nothing opened";
  EXPECT_EQ(S_OK, QzMidiSystemIn_SetEngineDevices(&loopback));
  EXPECT_EQ(loopback, QzMidiSystemIn_OpenDevices()) << "chosen while listening: opened at once";
  const std::vector<std::wstring> unknown = {L"No such MIDI device"};
  EXPECT_EQ(S_OK, QzMidiSystemIn_SetEngineDevices(&unknown));
  EXPECT_EQ(none, QzMidiSystemIn_OpenDevices()) << "taken out of the choice: let go";
  ASSERT_EQ(S_OK, QzMidiSystemIn_Listen(kLoopback));
  EXPECT_EQ(loopback, QzMidiSystemIn_OpenDevices()) << "the sync's device whatever the engine chose";
  EXPECT_EQ(S_FALSE, QzMidiSystemIn_Listen(nullptr));
  EXPECT_EQ(S_OK, QzMidiSystemIn_SetEngineDevices(nullptr));
  EXPECT_EQ(all, QzMidiSystemIn_OpenDevices()) << "null: every device";
  EXPECT_EQ(S_OK, QzMidiSystemIn_ListenToAll(FALSE));
  EXPECT_EQ(none, QzMidiSystemIn_OpenDevices());
}

// The system's MIDI devices join the kernel mixer as ports of their driver
// type, switched off, named as the system names them, each once however
// often they are added; ports of another type beside them are kept.
TEST(MidiMixerPorts, TheSystemsDevicesAreTheMixersPortsOnce) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, engine->AddMidiPort(TRUE, kMixerMidiDriverSystem + 1, TRUE, nullptr, L"Another driver's port"));
  int32_t added = -1;
  EXPECT_EQ(E_POINTER, QzMixer_AddSystemMidiPorts(nullptr, &added));
  EXPECT_EQ(0, added);
  ASSERT_EQ(S_OK, QzMixer_AddSystemMidiPorts(engine, &added));
  const std::vector<std::wstring> outs = QzMidiSystemOut_DeviceNames(), ins = QzMidiSystemIn_DeviceNames();
  EXPECT_EQ(int32_t(outs.size() + ins.size()), added);
  for (BOOL output : {TRUE, FALSE}) {
    const std::vector<std::wstring>& names = output ? outs : ins;
    const int32_t first = output ? 1 : 0;  // after the other driver's output
    ASSERT_EQ(int32_t(names.size()) + first, engine->CountMidiPorts(output));
    for (size_t i = 0; i < names.size(); ++i) {
      QzMixerMidiPort port = {};
      ASSERT_EQ(S_OK, engine->GetMidiPort(output, first + int32_t(i), &port));
      EXPECT_EQ(kMixerMidiDriverSystem, port.driverType);
      EXPECT_FALSE(port.enabled);
      EXPECT_TRUE(IsEqualGUID(GUID_NULL, port.synthClass));
      EXPECT_EQ(names[i], std::wstring(port.name));
    }
  }
  ASSERT_EQ(S_OK, QzMixer_AddSystemMidiPorts(engine, &added));
  EXPECT_EQ(0, added) << "listed already";
  EXPECT_EQ(int32_t(outs.size()) + 1, engine->CountMidiPorts(TRUE));
  engine->Release();
}

}  // namespace
