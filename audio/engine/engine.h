// The audio engine object: its disk reader (playback or render mode), the
// converter pool of its mix context and its output.
//
// Stand-in parts: until the kernel mixer graph drives the device streams, the
// engine opens the output itself (the system output, or the silent clocked
// output when that fails) and each block comes from the block source set on
// it, silence without one. The stream workers, engine mixer,
// recorder and preroll thread join it as they are built.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "audio/engine/graph/converterpool.h"
#include "audio/engine/graph/diskreader.h"
#include "audio/engine/graph/enginehost.h"
#include "audio/engine/metronome.h"
#include "kernel/audio/qzaudiooutput.h"
#include "kernel/base/qzrefcounted.h"

// Fills one output block; the engine's mix once the engine mixer is built.
using AudioEngineBlockSource = void (*)(void* context, float* buffer, uint32_t frames, int64_t position);

struct AudioMixer;

struct AudioEngineSettings {
  DiskReaderSettings reader;
  WAVEFORMATEX outputFormat;  // 32-bit float
  uint32_t blockFrames;
  bool systemOutput;          // try the system output before the silent one
};
AudioEngineSettings AudioEngineSettings_Default();

class CQZAudio5Engine : private QzRefCounted {
 public:
  LONG AddRef() { return LONG(Add()); }
  LONG Release();
  // Creates the parts in order: disk reader (playback mode), converter pool, output.
  HRESULT Init(const AudioEngineSettings& settings);
  void Teardown();
  // Re-creates the disk reader in render (1) or playback (0) mode, once
  // nothing of the engine holds a block of the old one: every media stream
  // is released first (AudioEngine_ReleaseMediaStream) and the peak readers
  // move to the new reader. On failure the old reader stays.
  HRESULT RestartReader(int32_t mode);
  // RestartReader when the mode changes; S_FALSE when it is the mode already.
  HRESULT SetRenderMode(int32_t render);
  int32_t GetRenderMode() const { return renderMode_; }
  HRESULT StartOutput();
  HRESULT StopOutput();
  void SetBlockSource(AudioEngineBlockSource source, void* context);

  DiskReader* GetDiskReader() const { return reader_.load(); }
  // A hold against a restart of the reader (a render's switch on the job's
  // thread): the reader got inside it is not destroyed until it ends.
  void HoldReader() const { AcquireSRWLockShared(&readerLock_); }
  void ReleaseReader() const { ReleaseSRWLockShared(&readerLock_); }
  ConverterPool* GetConverterPool() const { return pool_; }
  Metronome* GetMetronome() const { return metronome_; }
  // The mixer that answers the kernel graph's node messages (audiomixer.h).
  AudioMixer* GetMixer() const { return mixer_; }
  IQzAudioOutput* GetOutput() const { return output_; }
  // What the system output answered (QZ_E_NOAUDIODEVICE on a machine without one).
  HRESULT GetSystemOutputResult() const { return systemResult_; }
  CQZTavroInterface* GetHost() const { return host_; }
  // The output's latency (100-ns) and buffer count as the kernel's playback
  // graph last reported them (messages 0 and 3); false before a report. Any thread.
  void SetOutputLatency(int64_t latency, int32_t bufferCount);
  bool GetOutputLatency(int64_t* latency, int32_t* bufferCount) const;

 private:
  friend HRESULT AudioEngine_Create(CQZTavroInterface* host, CQZAudio5Engine** out);
  explicit CQZAudio5Engine(CQZTavroInterface* host) : host_(host) { host_->AddRef(); }
  ~CQZAudio5Engine();
  static void Render(void* context, void* buffer, uint32_t frames, int64_t position);

  CQZTavroInterface* host_;
  AudioEngineSettings settings_ = {};
  std::atomic<DiskReader*> reader_{nullptr};  // read by the previews and peak readers on their threads
  mutable SRWLOCK readerLock_ = SRWLOCK_INIT;  // exclusive while the reader is exchanged
  ConverterPool* pool_ = nullptr;
  Metronome* metronome_ = nullptr;
  AudioMixer* mixer_ = nullptr;
  IQzAudioOutput* output_ = nullptr;
  HRESULT systemResult_ = E_FAIL;
  int32_t renderMode_ = 0;
  std::atomic<int64_t> outputLatency_{-1};  // -1 before a report
  std::atomic<int32_t> outputBuffers_{0};
  CRITICAL_SECTION sourceLock_;
  AudioEngineBlockSource source_ = nullptr;
  void* sourceContext_ = nullptr;
};

HRESULT AudioEngine_Create(CQZTavroInterface* host, CQZAudio5Engine** out);

// The program's one engine: created with its host at start-up, released at shutdown.
HRESULT AudioEngine_Startup(HWND notifyWindow, const AudioEngineSettings* settings);
void AudioEngine_Shutdown();
CQZAudio5Engine* AudioEngine_Current();
// Reports an asynchronous engine error through the host (the first of a
// burst reaches the main frame). FALSE when there is no host to report to.
BOOL AudioEngine_ReportError(HRESULT hr);
// The error the host latched and has not cleared yet; S_OK when none is (or
// there is no engine).
HRESULT AudioEngine_GetPendingError();
// The main frame's handling of message 1937 (the host's OnErrorMessage); 0 without an engine.
LRESULT AudioEngine_OnErrorMessage(WPARAM wParam, LPARAM lParam);
