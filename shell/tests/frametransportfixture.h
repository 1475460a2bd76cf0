// The frame over the real transport on the clocked silent output.
// FrameOnTransportTest: the transport host reporting to the frame, a message
// pump with a guard against a hang, and the frame photographed on request.
// FrameTransportFixture adds a kernel mixer engine under the host mixer and
// the audio services the program installs, and a track playing a half-scale
// 1 kHz tone from the start when a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/hostmixer.h"
#include "audio/recordedfilesdialog.h"
#include "framework/appprefs.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransportclock.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "shell/startup/programservices.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/tests/paintbitmap.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace framefixture {

// The frame with the transport host on the silent output; the fixtures built
// on it start and end the transport where their own set-up needs it.
class FrameOnTransportTest : public FrameTest {
 protected:
  static constexpr int64_t kSecond = 10000000;
  static constexpr DWORD kGuardMs = 60000;  // a guard against a hang, not a measure of pace

  // The transport host on the clocked silent output, its notices going to the
  // frame's thread and window.
  void StartTransport() {
    Transport_SetAppGUIThreadID(GetCurrentThreadId());
    TransportSettings settings = TransportSettings_Default();
    settings.silentOutputOnly = TRUE;
    ASSERT_EQ(S_OK, TransportHost_Create(settings));
    TransportClient_SetFrameWindow(frame);
    project = App_CurrentProject;
  }
  // Stops the recording or the playback and runs the frame until the transport is still.
  void StopTransport() {
    if (TransportClient_GetState() & kTransportRecording) TransportClient_StopRecording(project, TRUE, FALSE);
    else TransportClient_Stop(project, -1, QZTF_TIME);
    Pump([] { return !(TransportClient_GetState() & (kTransportPlaying | kTransportRecording)); });
  }
  void EndTransport() {
    TransportHost_Destroy();
    TransportClient_SetFrameWindow(nullptr);
  }

  // Runs the frame's messages until the condition holds; false on the guard's time-out.
  bool Pump(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > kGuardMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return true;
  }
  TrackViewContext* Strip() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

  // With TAVRO_FRAME_SHOT naming a folder: shows the frame for a moment and
  // saves there what the screen shows of it (and of `alsoShown`, a window of
  // its own beside the frame) as the named bitmap.
  void Photograph(const wchar_t* name, HWND alsoShown = nullptr) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TAVRO_FRAME_SHOT", folder, MAX_PATH)) return;
    ShowWindow(frame, SW_SHOW);
    SetForegroundWindow(frame);
    const DWORD until = GetTickCount() + 1500;
    Pump([&] { return static_cast<int>(until - GetTickCount()) <= 0; });
    // What the program's idle refresh would repaint: the growing or new take.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    TransportClient_IdleUpdate(TransportClient_GetPlayContext());
    RECT r{};
    GetWindowRect(frame, &r);
    if (alsoShown) {
      RECT other{};
      GetWindowRect(alsoShown, &other);
      UnionRect(&r, &r, &other);
    }
    PaintBitmap shot(r.right - r.left, r.bottom - r.top);
    HDC screen = GetDC(nullptr);
    BitBlt(shot.dc(), 0, 0, shot.width(), shot.height(), screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(shot.Save(std::wstring(folder) + L"\\" + name));
  }

  QZPROJECT* project = nullptr;
};

class FrameTransportFixture : public FrameOnTransportTest {
 protected:
  static constexpr uint32_t kRate = 48000;

  void SetUp() override {
    FrameTest::SetUp();
    ProgramServices_InstallAudioServices();
    // A take's end offers no recorded files dialog (its own tests drive it).
    savedShowRecorded_ = g_appPrefs.general.showPostRecordDialog;
    g_appPrefs.general.showPostRecordDialog = 0;
    // The engine answers the playback graph's node calls, as at program start.
    AudioEngineSettings engineSettings = AudioEngineSettings_Default();
    engineSettings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &engineSettings));
    ASSERT_NO_FATAL_FAILURE(StartTransport());
    project->audioProps->sampleRate = int32_t(kRate);
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    ASSERT_EQ(S_OK, Project_BuildChannelLists(project, 0));
  }
  void TearDown() override {
    StopTransport();
    EndTransport();
    EngineTransport_EndPlayback();
    AudioEngine_Shutdown();
    EngineMixdown_Reset();
    if (stream && stream->typedInterface) stream->typedInterface->Release();
    if (stream) stream->typedInterface = nullptr;
    if (project) Project_ReleaseChannelLists(project, 0, TRUE);
    HostMixer_Shutdown();
    if (engine) engine->Release();
    ProgramServices_UninstallAudioServices();
    g_appPrefs.general.showPostRecordDialog = savedShowRecorded_;
    MediaList_GetGlobal()->Clear();
    FrameTest::TearDown();
  }
  int32_t savedShowRecorded_ = 1;
  // Runs the frame until the clock has played `blocks` more blocks.
  bool PumpBlocks(int64_t blocks) {
    const int64_t until = Transport_GetClockBlocks() + blocks;
    return Pump([&] { return Transport_GetClockBlocks() >= until; });
  }
  static bool Playing() { return (TransportClient_GetState() & kTransportPlaying) != 0; }
  // Stopped, and the stop's own part on this thread has run: a start now is not refused.
  static bool Stopped() {
    return !Playing() && !InterlockedCompareExchange(&TransportClient_GetPlayContext()->stopPending, 0, 0);
  }

  // A 1 kHz sine of half full scale on both channels.
  static int16_t HalfScaleTone(int64_t frame, int) {
    constexpr double kTwoPi = 6.283185307179586;
    return int16_t(std::lround(16384.0 * std::sin(kTwoPi * double(frame % 48) / 48.0)));
  }
  // A track of the project playing the tone from the start for `frames` frames.
  QZTRACK* ToneTrack(int64_t frames) {
    tone.sample = &HalfScaleTone;
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Tone", FALSE)));
    if (!track) return nullptr;
    QZMEDIA* media = nullptr;
    EXPECT_EQ(S_OK, project->mediaList.FindOrCreateByPath(L"C:\\render\\tone.wav", &media));
    const int64_t length = frames * kSecond / kRate;
    stream = !media ? nullptr : media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    if (!stream) return nullptr;
    stream->typedInterface = &tone;
    tone.AddRef();
    QZEVENT* event = nullptr;
    EXPECT_EQ(S_OK, Track_AddEvent(&event, project, track, 0, length));
    QZTAKE pattern{};
    pattern.length = length;
    EXPECT_EQ(S_OK, Event_AddTake(project, event, media, &pattern, TRUE, TRUE));
    EXPECT_EQ(S_OK, Project_UpdateLength(project, TRUE, FALSE));
    return track;
  }

  QzMixerEngine* engine = nullptr;
  FakeAudioStream tone{10 * int64_t(kRate), kRate, 2};
  MediaStream* stream = nullptr;
};

}  // namespace framefixture
