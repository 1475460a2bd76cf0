/*
 * Takes the error host and the whole engine through start, use and shutdown, with real
 * message-only windows and a real output. The host tests report errors, count what reaches each
 * window's queue, and answer by calling the message handler directly. The engine tests start it,
 * let the output pull blocks from a callback, switch render mode and shut down. The notify window,
 * the installed stop and the current engine are shared by the process, so each test puts back what
 * it set.
 */
#include "audio/engine/engine.h"

#include "audio/engine/audiomixer.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <vector>

namespace {

constexpr DWORD kWatchdogMs = 20000;  // a guard against a hang, not a measure of pace

// Takes the counted messages off the queue, so a second call counts only what was posted since.
// PeekMessage sees windows of the calling thread only, so count on the thread that made the
// window.
int CountPosted(HWND window, UINT message) {
  int n = 0;
  MSG m;
  while (PeekMessageW(&m, window, message, message, PM_REMOVE)) ++n;
  return n;
}

struct NotifyWindow {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ~NotifyWindow() { DestroyWindow(hwnd); }
};

TEST(AudioEngineHost, TheFirstErrorIsLatchedAndPostedOnceUntilCleared) {
  NotifyWindow window;
  ASSERT_NE(nullptr, window.hwnd);
  auto* host = new CQZTavroInterface(window.hwnd);
  host->ReportError(E_OUTOFMEMORY);
  // The latch already holds E_OUTOFMEMORY, so this one neither replaces the code nor posts a
  // second message.
  host->ReportError(E_FAIL);
  EXPECT_EQ(1, host->IsErrorPending());
  EXPECT_EQ(E_OUTOFMEMORY, host->GetPendingError());
  EXPECT_EQ(1, CountPosted(window.hwnd, WM_AUDIOENGINE_ERROR));
  EXPECT_EQ(S_OK, host->ClearError());
  EXPECT_EQ(0, host->IsErrorPending());
  host->ReportError(QZ_E_NOAUDIODEVICE);
  EXPECT_EQ(QZ_E_NOAUDIODEVICE, host->GetPendingError());
  EXPECT_EQ(1, CountPosted(window.hwnd, WM_AUDIOENGINE_ERROR));
  // Zero shows that the reference from construction was the last one.
  EXPECT_EQ(0, host->Release());
}

struct CountStop final : IAudioEngineStop {
  void StopAll() override { ++stops; }
  int stops = 0;
};

// The main frame, once it exists, gets the message in place of the window the
// host was made with; its answer stops the transport and clears the latch.
TEST(AudioEngineHost, TheFramesAnswerStopsTheTransportAndClearsTheLatch) {
  NotifyWindow first, frame;
  auto* host = new CQZTavroInterface(first.hwnd);
  AudioEngineHost_SetNotifyWindow(frame.hwnd);
  CountStop stop;
  // The host side keeps a pointer to this stack object, so it is uninstalled below before the test
  // returns.
  AudioEngineHost_InstallStop(&stop);
  host->ReportError(E_OUTOFMEMORY);
  EXPECT_EQ(0, CountPosted(first.hwnd, WM_AUDIOENGINE_ERROR));
  EXPECT_EQ(1, CountPosted(frame.hwnd, WM_AUDIOENGINE_ERROR));
  EXPECT_EQ(1, host->OnErrorMessage(0, 0));
  EXPECT_EQ(1, stop.stops);
  EXPECT_EQ(0, host->IsErrorPending());
  // The next error of a later burst is told again.
  AudioEngineHost_SetNotifyWindow(nullptr);
  host->ReportError(E_FAIL);
  EXPECT_EQ(1, CountPosted(first.hwnd, WM_AUDIOENGINE_ERROR));
  AudioEngineHost_InstallStop(nullptr);
  // With no stop installed the message is still answered with 1, and the count stays where it was.
  EXPECT_EQ(1, host->OnErrorMessage(0, 0));
  EXPECT_EQ(1, stop.stops);
  EXPECT_EQ(0, host->Release());
}

// Fill appends without a lock, so positions is read only after StopOutput has returned.
struct Blocks {
  std::vector<int64_t> positions;
  // Manual reset: once the fourth block sets it, it stays set however late the test waits.
  HANDLE enough = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Blocks() { CloseHandle(enough); }
  static void Fill(void* context, float* buffer, uint32_t frames, int64_t position) {
    auto* self = static_cast<Blocks*>(context);
    for (uint32_t i = 0; i < 2 * frames; ++i) buffer[i] = 0.25f;
    self->positions.push_back(position);
    if (self->positions.size() == 4) SetEvent(self->enough);
  }
};

TEST(AudioEngine, StartsWithItsPartsFallsBackToTheSilentOutputAndShutsDownForAnotherStart) {
  NotifyWindow window;
  AudioEngineSettings settings = AudioEngineSettings_Default();
  // The two block sizes differ so that GetBlockSize tells which mode the reader was made for.
  settings.reader.bufferBytes = 4096;
  settings.reader.renderBufferBytes = 8192;
  settings.reader.poolMinBytes = 65536;
  settings.blockFrames = 256;
  // The second round shows that a shutdown leaves nothing that blocks another start.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(S_OK, AudioEngine_Startup(window.hwnd, &settings));
    EXPECT_EQ(E_UNEXPECTED, AudioEngine_Startup(window.hwnd, &settings));
    CQZAudio5Engine* engine = AudioEngine_Current();
    ASSERT_NE(nullptr, engine);
    ASSERT_NE(nullptr, engine->GetDiskReader());
    ASSERT_NE(nullptr, engine->GetConverterPool());
    ASSERT_NE(nullptr, engine->GetOutput());
    // The mixer that answers the kernel graph's node messages is installed.
    ASSERT_NE(nullptr, engine->GetMixer());
    EXPECT_EQ(engine->GetMixer(), AudioMixer_Current());
    if (waveOutGetNumDevs() == 0) {
      EXPECT_EQ(QZ_E_NOAUDIODEVICE, engine->GetSystemOutputResult());
      EXPECT_EQ(QZAUDIOOUTPUT_SILENT, engine->GetOutput()->GetKind());
    }
    Blocks blocks;
    engine->SetBlockSource(&Blocks::Fill, &blocks);
    ASSERT_EQ(S_OK, engine->StartOutput());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(blocks.enough, kWatchdogMs));
    ASSERT_EQ(S_OK, engine->StopOutput());
    // Positions must run 0, 256, 512 and so on without gap or repeat, including blocks that came
    // after the fourth.
    for (size_t i = 0; i < blocks.positions.size(); ++i) EXPECT_EQ(int64_t(i) * 256, blocks.positions[i]);
    // Detached before blocks goes out of scope at the end of the round.
    engine->SetBlockSource(nullptr, nullptr);
    // Render mode re-creates the disk reader with the render block size, and back.
    EXPECT_EQ(4096, DiskReader_GetBlockSize(engine->GetDiskReader()));
    EXPECT_EQ(S_OK, engine->SetRenderMode(1));
    EXPECT_EQ(8192, DiskReader_GetBlockSize(engine->GetDiskReader()));
    EXPECT_EQ(S_FALSE, engine->SetRenderMode(1));
    EXPECT_EQ(E_INVALIDARG, engine->SetRenderMode(2));
    EXPECT_EQ(S_OK, engine->SetRenderMode(0));
    EXPECT_EQ(4096, DiskReader_GetBlockSize(engine->GetDiskReader()));
    AudioEngine_Shutdown();
    EXPECT_EQ(nullptr, AudioEngine_Current());
    EXPECT_EQ(nullptr, AudioMixer_Current());
  }
}

TEST(AudioEngine, AStartThatFailsLeavesNoEngineBehind) {
  AudioEngineSettings settings = AudioEngineSettings_Default();
  settings.outputFormat.wFormatTag = WAVE_FORMAT_PCM;
  settings.outputFormat.wBitsPerSample = 16;
  EXPECT_EQ(E_INVALIDARG, AudioEngine_Startup(nullptr, &settings));
  EXPECT_EQ(nullptr, AudioEngine_Current());
  settings = AudioEngineSettings_Default();
  settings.blockFrames = 4;
  settings.systemOutput = false;
  EXPECT_EQ(E_INVALIDARG, AudioEngine_Startup(nullptr, &settings));
  EXPECT_EQ(nullptr, AudioEngine_Current());
  // A non-null start value, so the null below proves that a failed create writes its out
  // parameter.
  CQZAudio5Engine* engine = reinterpret_cast<CQZAudio5Engine*>(1);
  EXPECT_EQ(E_INVALIDARG, AudioEngine_Create(nullptr, &engine));
  EXPECT_EQ(nullptr, engine);
}

}  // namespace
