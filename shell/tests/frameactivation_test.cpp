// The frame's WM_ACTIVATEAPP with real WAV media open: while another program
// is active the media files can be written by it, and the program reads the
// new content once it is active again.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/base/qzmemorytoken.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "media/mediastreamopen.h"
#include "audio/mixerhold.h"
#include "media/tests/wavfile.h"
#include "model/services/transport.h"
#include "shell/app/refresh.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/tests/framefixture.h"

namespace {

constexpr uint32_t kRate = 8000;

// A mono 16-bit WAV of `frames` samples of one value.
void FrameActivationWriteWav(const std::wstring& path, uint32_t frames, int16_t value) {
  const std::vector<uint8_t> wav = test_wav::PcmBytesOf(kRate, 1, std::vector<int16_t>(frames, value));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  WriteFile(file, wav.data(), static_cast<DWORD>(wav.size()), &written, nullptr);
  // An hour back, so that writing the file again is seen as a change.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= 36000000000ull;
  FILETIME earlier{t.LowPart, t.HighPart};
  SetFileTime(file, nullptr, nullptr, &earlier);
  CloseHandle(file);
}

// Another program could open the file for itself alone (no sharing).
bool OthersCanTakeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The first sample of the record's audio, read through its reader.
int16_t FirstSample(QZMEDIA* media) {
  MediaStream* stream = media->FindStream(kMediaStreamAudio);
  if (!stream) return 0;
  IQzReadAudioStream* audio = nullptr;
  if (FAILED(MediaStream_GetAudioStream(stream, &audio))) return 0;
  int16_t sample = 0;
  _qzmemorytoken token{};
  QzMemoryToken_Init(&token, &sample, sizeof(sample));
  int32_t read = 0;
  audio->ReadSamples(0, token, 1, &read);
  audio->Release();
  return sample;
}

// The transport as the frame sees it: what plays, and the stops asked for.
struct FakeTransport : IModelTransport {
  BOOL playing = FALSE, recording = FALSE, active = FALSE;
  int stops = 0;
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return playing; }
  BOOL IsPlayingAny() override { return playing; }
  BOOL IsRecording() override { return recording; }
  BOOL IsAnyActive() override { return active || playing || recording; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override { ++stops; }
  HRESULT Suspend() override { return S_FALSE; }
  HRESULT ResumeHeld() override { return S_FALSE; }
};

class FrameActivationTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    files.Install();
    App_SetFlag(APPF_INIT_COMPLETE, true);
    App_SetFlag(APPF_APP_ACTIVE, true);
    previousTransport = ModelServices_GetTransport();
    ModelServices_SetTransport(&transport);
    usedPath = TempPath(L"used tone.wav");
    unusedPath = TempPath(L"preview only.wav");
    FrameActivationWriteWav(usedPath, kRate, 1000);
    FrameActivationWriteWav(unusedPath, kRate, 3000);
    // The project's media, and one only the program-wide list holds (as a
    // preview of a file does).
    int added = 0;
    ASSERT_EQ(App_CurrentProject->mediaList.FindOrCreate(usedPath.c_str(), nullptr, &used, 0, &added, 0), S_OK);
    QZMEDIA* unused = nullptr;
    ASSERT_EQ(MediaList_GetGlobal()->FindOrCreate(unusedPath.c_str(), nullptr, &unused, 0, &added, 0), S_OK);
    ASSERT_EQ(FirstSample(used), 1000);
    ASSERT_EQ(FirstSample(unused), 3000);
    // A thread of another program: a copy of this test program, held suspended.
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    STARTUPINFOW si{sizeof(si)};
    std::wstring line = L"\"" + std::wstring(exe) + L"\" --gtest_list_tests";
    ASSERT_TRUE(CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                               &other));
  }

  void TearDown() override {
    if (other.hProcess) {
      TerminateProcess(other.hProcess, 0);
      WaitForSingleObject(other.hProcess, 30000);
      CloseHandle(other.hThread);
      CloseHandle(other.hProcess);
    }
    ModelServices_SetTransport(previousTransport);
    App_CurrentProject->mediaList.ReleaseAll();
    MediaList_GetGlobal()->ReleaseAllReaders();
    MediaList_GetGlobal()->Clear();
    files.Restore();
    FrameTest::TearDown();
  }

  bool UnusedListed() {
    QZMEDIA* found = nullptr;
    return SUCCEEDED(MediaList_GetGlobal()->FindByPath(unusedPath.c_str(), &found));
  }

  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  framefixture::FileIOManagerScope files;
  std::wstring usedPath, unusedPath;
  QZMEDIA* used = nullptr;
  PROCESS_INFORMATION other{};
  FakeTransport transport;
  IModelTransport* previousTransport = nullptr;
};

// The main path: the file is given up, written by another program, and read
// anew, in the same record, once the program is active again.
TEST_F(FrameActivationTest, ReleasedFileIsWrittenElsewhereAndReadAnewOnActivation) {
  g_appPrefs.startup.releaseMediaWhenInactive = 1;
  ASSERT_FALSE(OthersCanTakeFile(usedPath)) << "the open record holds its file";
  SendMessageW(frame, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(other.dwThreadId));
  EXPECT_FALSE(App_HasFlag(APPF_APP_ACTIVE));
  ASSERT_TRUE(OthersCanTakeFile(usedPath));
  EXPECT_TRUE(OthersCanTakeFile(unusedPath));
  EXPECT_FALSE(UnusedListed());
  FrameActivationWriteWav(usedPath, 2 * kRate, -2000);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  HANDLE file = CreateFileW(usedPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFileTime(file, nullptr, nullptr, &now);
  CloseHandle(file);

  SendMessageW(frame, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(other.dwThreadId));
  EXPECT_TRUE(App_HasFlag(APPF_APP_ACTIVE));
  QZMEDIA* listed = nullptr;
  ASSERT_EQ(App_CurrentProject->mediaList.FindByPath(usedPath.c_str(), &listed), S_OK);
  EXPECT_EQ(listed, used);
  EXPECT_FALSE(used->flags & QZMEDIA_F_OFFLINE);
  ASSERT_NE(used->FindStream(kMediaStreamAudio), nullptr);
  EXPECT_EQ(used->FindStream(kMediaStreamAudio)->sampleCount, 2 * kRate);
  EXPECT_EQ(FirstSample(used), -2000);
  EXPECT_FALSE(OthersCanTakeFile(usedPath)) << "the record holds its file again";
}

// What deactivation gives up, by the preference and by who takes over.
TEST_F(FrameActivationTest, DeactivationReleasesByPreferenceAndByTheActivatedProgram) {
  struct Case {
    const char* name;
    bool releasePreference;
    bool ownThread;       // the activated thread is one of this program's
    bool mediaOperation;  // a project is being read meanwhile
    bool transportActive;
    bool usedReleased;
    bool unusedDropped;
  };
  const Case cases[] = {
      {"another program, preference on", true, false, false, false, true, true},
      {"another program, preference off", false, false, false, false, false, true},
      {"a window of this program", true, true, false, false, false, false},
      {"while a project is being read", true, false, true, false, false, false},
      {"while the transport runs", true, false, false, true, false, false},
  };
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD ownThreadId = 0;
  HANDLE ownThread = CreateThread(
      nullptr, 0, [](void* event) -> DWORD { return WaitForSingleObject(event, INFINITE); }, stop, 0, &ownThreadId);
  ASSERT_NE(ownThread, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!UnusedListed()) {
      QZMEDIA* unused = nullptr;
      int added = 0;
      ASSERT_EQ(MediaList_GetGlobal()->FindOrCreate(unusedPath.c_str(), nullptr, &unused, 0, &added, 0), S_OK);
      ASSERT_EQ(FirstSample(unused), 3000);
    }
    g_appPrefs.startup.releaseMediaWhenInactive = c.releasePreference ? 1 : 0;
    if (c.mediaOperation) Media_BeginOperation();
    transport.active = c.transportActive;
    const DWORD thread = c.ownThread ? ownThreadId : other.dwThreadId;
    SendMessageW(frame, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(thread));
    if (c.mediaOperation) Media_EndOperation();
    transport.active = FALSE;
    EXPECT_EQ(OthersCanTakeFile(usedPath), c.usedReleased);
    EXPECT_EQ(UnusedListed(), !c.unusedDropped);
    EXPECT_EQ(OthersCanTakeFile(unusedPath), c.unusedDropped);

    SendMessageW(frame, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(thread));
    EXPECT_FALSE(used->flags & QZMEDIA_F_OFFLINE);
    EXPECT_EQ(FirstSample(used), 1000);
    EXPECT_FALSE(OthersCanTakeFile(usedPath));
  }
  SetEvent(stop);
  WaitForSingleObject(ownThread, 30000);
  CloseHandle(ownThread);
  CloseHandle(stop);
}

// Activated while a modal job shows the busy overlay: the media open again
// only once the overlay has gone.
TEST_F(FrameActivationTest, ActivationDuringBusyOverlayReopensWhenItEnds) {
  g_appPrefs.startup.releaseMediaWhenInactive = 1;
  SendMessageW(frame, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(other.dwThreadId));
  ASSERT_TRUE(OthersCanTakeFile(usedPath));
  FrameContext* context = Frame_GetContext();
  Frame_BeginBusy(context);
  SendMessageW(frame, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(other.dwThreadId));
  Pump();
  EXPECT_TRUE(OthersCanTakeFile(usedPath)) << "nothing reopens under the overlay";
  Frame_EndBusy(context);
  Pump();
  EXPECT_FALSE(used->flags & QZMEDIA_F_OFFLINE);
  EXPECT_FALSE(OthersCanTakeFile(usedPath));
  EXPECT_EQ(FirstSample(used), 1000);
}

// Suspend queries, session disconnects and device changes through the frame.
TEST_F(FrameActivationTest, SystemMessagesFollowTheTransport) {
  struct Case {
    const char* name;
    BOOL playing, recording;
    bool engineHeld;
    LRESULT suspendAnswer;
  };
  const Case cases[] = {
      {"idle", FALSE, FALSE, false, TRUE},
      {"playing", TRUE, FALSE, false, 0x424D5144},
      {"recording", FALSE, TRUE, false, 0x424D5144},
      {"engine held", FALSE, FALSE, true, 0x424D5144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport.playing = c.playing;
    transport.recording = c.recording;
    if (c.engineHeld) HostMixer_SetEngineHold(1);
    EXPECT_EQ(SendMessageW(frame, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), c.suspendAnswer);
    if (c.engineHeld) HostMixer_SetEngineHold(0);
  }
  transport.playing = transport.recording = FALSE;
  constexpr UINT kSessionChange = 0x02B1;
  const struct {
    WPARAM code;
    LRESULT answer;
    int stops;
  } sessions[] = {{1, 1, 0}, {2, 1, 1}, {3, 1, 0}, {4, 1, 1}, {5, 0, 0}, {6, 1, 0}, {7, 0, 0}};
  for (const auto& session : sessions) {
    SCOPED_TRACE(testing::Message() << "session change " << session.code);
    transport.stops = 0;
    EXPECT_EQ(SendMessageW(frame, kSessionChange, session.code, 0), session.answer);
    EXPECT_EQ(transport.stops, session.stops);
  }
  InterlockedAnd(&RefreshFlags[REFRESH_WORD_UI], ~0x2L);
  DEV_BROADCAST_HDR volume{sizeof(volume), DBT_DEVTYP_VOLUME, 0};
  EXPECT_EQ(SendMessageW(frame, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume)), 1);
  EXPECT_EQ(RefreshFlags[REFRESH_WORD_UI] & 0x2, 0);
  DEV_BROADCAST_HDR device{sizeof(device), DBT_DEVTYP_DEVICEINTERFACE, 0};
  EXPECT_EQ(SendMessageW(frame, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&device)), 1);
  EXPECT_EQ(RefreshFlags[REFRESH_WORD_UI] & 0x2, 0x2);
}

}  // namespace

// A job's busy overlay takes the focus while it runs and gives it back to the
// window that had it: a docked child of the frame, or a list in a floating
// tool window the frame owns (not the main pane, where the next key would
// land on the timeline). A window the job hid or disabled meanwhile takes no
// keys: the frame gets the focus, which its main pane takes.
TEST_F(FrameActivationTest, BusyOverlayGivesTheFocusBackToTheWindowThatHadIt) {
  enum Meanwhile { kKept, kHidden, kDisabled };
  struct Case {
    const char* name;
    bool floating;
    Meanwhile meanwhile;
  };
  const Case cases[] = {{"docked child", false, kKept},
                        {"floating tool window", true, kKept},
                        {"docked child hidden by the job", false, kHidden},
                        {"floating tool window's list disabled by the job", true, kDisabled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND tool = c.floating ? CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"tool", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                             frame, nullptr, nullptr, nullptr)
                           : nullptr;
    HWND parent = tool ? tool : frame;
    HWND list = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 50, parent, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    if (tool) SetActiveWindow(tool);
    SetFocus(list);
    Pump();
    ASSERT_EQ(GetFocus(), list);
    FrameContext* context = Frame_GetContext();
    Frame_BeginBusy(context);
    Pump();
    EXPECT_NE(GetFocus(), list) << "the overlay holds the keys while the job runs";
    if (c.meanwhile == kHidden) ShowWindow(list, SW_HIDE);
    if (c.meanwhile == kDisabled) EnableWindow(list, FALSE);
    Frame_EndBusy(context);
    Pump();
    if (c.meanwhile == kKept) {
      EXPECT_EQ(GetFocus(), list);
    } else {
      EXPECT_NE(GetFocus(), list);
      EXPECT_TRUE(GetFocus() == frame || IsChild(frame, GetFocus())) << "the frame has the focus";
    }
    DestroyWindow(list);
    if (tool) DestroyWindow(tool);
    SetActiveWindow(frame);
    context->savedFocus = nullptr;
    Pump();
  }
}
