// Stand-ins for the services the model asks of later subsystems, for tests
// that install them in place of the real ones: a transport that plays,
// records or previews as the test sets it, a host mixer with no engine
// behind it, an audio engine that has nothing to give (its levels are the
// test's to override), the frame's tool windows and a wait cursor that
// count what they are asked.
#pragma once

#include <windows.h>

#include <vector>

#include "model/services/audioengine.h"
#include "model/services/hostmixer.h"
#include "model/services/toolwindows.h"
#include "model/services/transport.h"
#include "model/services/waitcursor.h"

// Timeline playback, a recording and a media preview run as the switches
// say; stopping the preview clears its switch. There is no engine to hold.
struct FakeTransport : IModelTransport {
  bool playing = false;
  bool recording = false;
  bool previewing = false;
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return playing || recording; }
  BOOL IsPlayingAny() override { return playing || recording || previewing; }
  BOOL IsRecording() override { return recording; }
  BOOL IsAnyActive() override { return playing || recording || previewing; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return previewing; }
  void StopPreview() override { previewing = false; }
  HRESULT Suspend() override { return S_FALSE; }
  HRESULT ResumeHeld() override { return S_FALSE; }
};

// Runs while `running` says so and keeps the live switches its graph is
// given; it has no kernel mixer engine, ports or soft synths.
struct FakeHostMixer : IModelHostMixer {
  bool running = true;
  std::vector<BOOL> liveCalls;
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  BOOL IsMixerRunning() override { return running; }
  HRESULT SetGraphLive(BOOL live, int32_t, int32_t) override {
    liveCalls.push_back(live);
    return S_OK;
  }
  HRESULT SetDriver(int32_t, const wchar_t*, int) override { return E_NOTIMPL; }
  int32_t CountSoftSynthsOfClass(const CLSID&) override { return 0; }
  HRESULT SetPreviewLevel(double) override { return S_FALSE; }
  QzMixer* GetMixer() override { return nullptr; }
  int32_t CountMIDIOutPorts(BOOL) override { return 0; }
  int32_t CountMIDIInPorts(BOOL) override { return 0; }
  IQzMidiPort* GetMIDIOutPort(int32_t) override { return nullptr; }
  IQzMidiPort* GetMIDIInPort(int32_t) override { return nullptr; }
  BOOL IsHeld() override { return FALSE; }
  HRESULT ReapplyInputsBegin() override { return S_OK; }
  HRESULT ReapplyInputsEnd() override { return S_OK; }
  HRESULT ResetPlayingState() override { return S_OK; }
  HRESULT BeginMixdownRouting(QZPROJECT*, const WAVEFORMATEX*, int64_t, int64_t, int32_t, BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT EndMixdownRouting(QZPROJECT*, int32_t, BOOL) override { return E_NOTIMPL; }
};

// Makes no streams and has no readings; a test that wants levels overrides
// GetStreamLevels or GetBusLevels.
class QuietAudioEngine : public IModelAudioEngine {
 public:
  HRESULT HoldTrack(QZTRACK*, int) override { return S_FALSE; }
  HRESULT CreateTrackStream(QZTRACK*, AudioEngineStream** stream) override {
    *stream = nullptr;
    return S_FALSE;
  }
  HRESULT ReleaseTrackStream(AudioEngineStream*) override { return S_FALSE; }
  HRESULT GetStreamLevels(AudioEngineStream*, int, int64_t, float[2], int32_t[2]) override { return S_FALSE; }
  HRESULT GetStreamPeaks(AudioEngineStream*, int, int64_t, float[2]) override { return S_FALSE; }
  HRESULT GetBusLevels(int32_t, int, int64_t, float[2], int32_t[2]) override { return S_FALSE; }
  HRESULT RebuildTrackStream(QZPROJECT*, QZTRACK*) override { return S_FALSE; }
  void OnTrackFxGraph(void*, CQzAudioGraph*, int) override {}
  HRESULT CreateReaderConverter(CQzReaderDataConverter** converter) override {
    *converter = nullptr;
    return S_FALSE;
  }
  void DestroyReaderConverter(CQzReaderDataConverter*) override {}
  const AudioProps_EngineHooks& DefaultHooks() override { return hooks_; }
  const AudioEngine_RenderCallbacks* RenderCallbacks() override { return nullptr; }
  int32_t MixerGeneration() override { return 0; }
  BOOL ReadsEnvelopes() override { return FALSE; }
  void SyncTempo(const QZTEMPOMAP*) override {}
  void FlushStream(MediaStream*) override {}
  HRESULT SetRenderMode(int32_t) override { return S_FALSE; }

 private:
  AudioProps_EngineHooks hooks_{};
};

// A frame the test names and tool windows that count what they are told;
// installed for the life of the object (the previous service comes back).
class FakeToolWindows : public IModelToolWindows {
 public:
  explicit FakeToolWindows(HWND frame = nullptr) : frame(frame), previous_(ModelServices_GetToolWindows()) {
    ModelServices_SetToolWindows(this);
  }
  ~FakeToolWindows() { ModelServices_SetToolWindows(previous_); }
  FakeToolWindows(const FakeToolWindows&) = delete;
  FakeToolWindows& operator=(const FakeToolWindows&) = delete;
  HWND GetMainFrame() override { return frame; }
  void CloseProjectToolWindows() override { ++closes; }
  void NotifyEventChanged(QZEVENT* event) override { changedEvents.push_back(event); }

  HWND frame;
  int closes = 0;
  std::vector<QZEVENT*> changedEvents;

 private:
  IModelToolWindows* previous_;
};

// A wait cursor that keeps a log of its shows and restores ("show", then
// "restore" with the token Show gave); installed for the life of the object.
class FakeWaitCursor : public IModelWaitCursor {
 public:
  FakeWaitCursor() : previous_(ModelServices_GetWaitCursor()) { ModelServices_SetWaitCursor(this); }
  ~FakeWaitCursor() { ModelServices_SetWaitCursor(previous_); }
  FakeWaitCursor(const FakeWaitCursor&) = delete;
  FakeWaitCursor& operator=(const FakeWaitCursor&) = delete;
  void* Show() override {
    ++shown;
    return &token;
  }
  void Restore(void* previous) override {
    ++restored;
    restoredToken = previous == &token;
  }

  int shown = 0;
  int restored = 0;
  bool restoredToken = false;

 private:
  int token = 0;
  IModelWaitCursor* previous_;
};
