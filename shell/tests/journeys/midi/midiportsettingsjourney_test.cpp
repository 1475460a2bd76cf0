// What the program keeps of a MIDI port between runs of tavro.exe, below the
// port's own key: the loopback device's output is given an identifier at the
// first run, which the next run keeps; the output's link and display name
// and the input's identifier stored before the runs come through both runs
// as they were, and an empty display name is not written.
#include <windows.h>

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kMidiPortSettingsJourneyDevice[] = L"Tavro Loopback 1";
constexpr wchar_t kOutputKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Outputs\\Tavro Loopback 1";
constexpr wchar_t kInputKey[] = L"Software\\Tavro Raz\\10.0\\Application\\MIDI\\Inputs\\Tavro Loopback 1";
constexpr wchar_t kIdentity[] = L"11", kLink[] = L"12", kDisplayName[] = L"13";
constexpr GUID kLinkGuid = {0x5a17c0de, 0x1234, 0x4321, {0x90, 0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20}};

bool MidiPortSettingsJourneyHasLoopback() {
  for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
        lstrcmpW(caps.szPname, kMidiPortSettingsJourneyDevice) == 0)
      return true;
  }
  return false;
}

std::vector<BYTE> StoredBytes(const wchar_t* key, const wchar_t* value) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_BINARY, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
  std::vector<BYTE> bytes(size);
  if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_BINARY, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
    return {};
  bytes.resize(size);
  return bytes;
}

std::wstring StoredString(const wchar_t* key, const wchar_t* value) {
  wchar_t text[300] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return L"<none>";
  return text;
}

void Store(const wchar_t* key, const wchar_t* value, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
  RegSetValueExW(k, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
}

std::vector<BYTE> BytesOf(const GUID& id) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&id);
  return std::vector<BYTE>(p, p + sizeof(GUID));
}

// The two ports' keys, as the journey stores them and takes them away after.
struct StoredPorts {
  StoredPorts() {
    Forget();
    Store(kOutputKey, kLink, REG_BINARY, &kLinkGuid, sizeof(GUID));
    const std::wstring name = L"Journey Synth";
    Store(kOutputKey, kDisplayName, REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    Store(kInputKey, kIdentity, REG_BINARY, &kLinkGuid, sizeof(GUID));
  }
  ~StoredPorts() { Forget(); }
  static void Forget() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kOutputKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kInputKey);
  }
};

void MidiPortSettingsJourneyRun() {
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(MidiPortSettingsJourney, APortsIdentifierMadeAtTheFirstRunAndItsStoredLinkAndNamesSurviveRestarts) {
  const KeyTreeSnapshot midiPorts(L"MIDI");  // the ports' stored settings put back as they came
  if (!MidiPortSettingsJourneyHasLoopback()) GTEST_SKIP() << "no loopback MIDI device";
  const StoredPorts ports;
  ASSERT_NO_FATAL_FAILURE(MidiPortSettingsJourneyRun());
  const std::vector<BYTE> made = StoredBytes(kOutputKey, kIdentity);
  ASSERT_EQ(made.size(), sizeof(GUID)) << "the output got an identifier";
  EXPECT_NE(made, BytesOf(GUID{}));
  EXPECT_NE(made, BytesOf(kLinkGuid)) << "its own, not the link";

  ASSERT_NO_FATAL_FAILURE(MidiPortSettingsJourneyRun());
  EXPECT_EQ(StoredBytes(kOutputKey, kIdentity), made) << "the next run keeps the identifier";
  EXPECT_EQ(StoredBytes(kOutputKey, kLink), BytesOf(kLinkGuid));
  EXPECT_EQ(StoredString(kOutputKey, kDisplayName), L"Journey Synth");
  EXPECT_EQ(StoredBytes(kInputKey, kIdentity), BytesOf(kLinkGuid));
  EXPECT_EQ(StoredString(kInputKey, kDisplayName), L"<none>") << "an input without a display name has none stored";
}

}  // namespace
}  // namespace journey
