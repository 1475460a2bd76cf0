// A transport on the silent clocked output with a frame window that replays
// the engine's posted events, as the main frame does, and a record of every
// block the clock ran (its timeline sample against the samples since the start).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/recorder.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/lifecycle/projectlifecycle.h"

constexpr DWORD kWaitMs = 60000;  // a guard against a hang, not a measure of pace
constexpr int64_t kSecond = 10000000;

struct BlockSeen {
  int64_t timeline;
  int64_t stream;
  uint32_t frames;
};

class TransportFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kFixtureRate = 48000;
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &TransportFixture::FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroTestTransportFrame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, frame_);
    self_ = this;
    Transport_SetAppGUIThreadID(GetCurrentThreadId());
    TransportClient_SetFrameWindow(frame_);
    TransportClient_SetShowErrors(TRUE);
    TransportSettings settings = TransportSettings_Default();
    settings.silentOutputOnly = TRUE;
    ASSERT_EQ(S_OK, TransportHost_Create(settings));
    Transport_InstallRenderSink(&blockSink_);
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(nullptr, project_);
    // The tests count in frames of 48 kHz, the rate the clock takes from
    // the project (a new project's comes from the preferences, which other
    // tests in this process may have changed).
    ASSERT_NE(nullptr, project_->audioProps);
    project_->audioProps->sampleRate = kFixtureRate;
  }

  void TearDown() override {
    if (TransportClient_GetState() & kTransportRecording) TransportClient_StopRecording(project_, TRUE, FALSE);
    else TransportClient_Stop(project_, -1, QZTF_TIME);
    WaitUntil([] { return !(TransportClient_GetState() & (kTransportPlaying | kTransportRecording)); });
    PumpPending();
    TransportHost_Destroy();
    TransportClient_SetFrameWindow(nullptr);
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    DestroyWindow(frame_);
    self_ = nullptr;
  }

  // Runs the frame's messages until the condition holds; false on the guard's time-out.
  bool WaitUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > kWaitMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      PumpPending();
    }
    return true;
  }
  void PumpPending() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  bool Playing() const { return (TransportClient_GetState() & kTransportPlaying) != 0; }
  // Waits for the frame to handle the engine's start (or stop) message.
  bool WaitStarted() {
    return WaitUntil([&] { return Count(WM_TRANSPORT_STARTED) > 0; });
  }
  bool WaitStopped() {
    return WaitUntil([&] { return Count(WM_TRANSPORT_STOPPED) > 0 && !Playing(); });
  }
  // Waits until the clock has run `n` more blocks of the running transport.
  bool WaitBlocks(size_t n) {
    const size_t target = Blocks().size() + n;
    return WaitUntil([&] { return Blocks().size() >= target; });
  }
  int Count(UINT message) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (UINT m : messages_) n += m == message;
    return n;
  }
  std::vector<UINT> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  std::vector<BlockSeen> Blocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
  }
  void ClearSeen() {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.clear();
    messages_.clear();
  }

  QZPROJECT* project_ = nullptr;
  HWND frame_ = nullptr;

 private:
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (self_ && message == WM_AUDIOENGINE_ERROR) {
      {
        std::lock_guard<std::mutex> lock(self_->mutex_);
        self_->messages_.push_back(message);
      }
      return AudioEngine_OnErrorMessage(wParam, lParam);  // as the main frame answers an engine error
    }
    if (self_ && message >= WM_TRANSPORT_STOP_REQUEST && message <= WM_RECORDER_NEW_MEDIA) {
      {
        std::lock_guard<std::mutex> lock(self_->mutex_);
        self_->messages_.push_back(message);
      }
      if (TransportClient_HandleFrameMessage(message, wParam, lParam)) return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Records every block the clock renders.
  struct BlockSink final : IQzTransportRenderSink {
    explicit BlockSink(TransportFixture* fixture) : self(fixture) {}
    void RenderBlock(float*, uint32_t frames, uint32_t, int64_t timeline, int64_t stream) override {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->blocks_.push_back({timeline, stream, frames});
    }
    TransportFixture* self;
  };
  BlockSink blockSink_{this};

  static inline TransportFixture* self_ = nullptr;
  std::mutex mutex_;
  std::vector<UINT> messages_;
  std::vector<BlockSeen> blocks_;
};
