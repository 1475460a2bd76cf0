// The system's MIDI in devices as input ports: they are listed and found by
// name with an identity of their own, and the test prefix's loopback device
// delivers what its feed file plays as whole messages to the input listener:
// a running-status message completed, a system-exclusive message across the
// device's buffers with the clock inside it handed on first.
#include "kernel/midi/qzmidisystemin.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"

namespace {

constexpr wchar_t kLoopback[] = L"Tavro Loopback 1";
constexpr DWORD kWaitMs = 10000;

using Bytes = std::vector<BYTE>;

struct Listener final : IQzMidiInputListener {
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
  Listener listener;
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

  Listener sync, engine;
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

}  // namespace
